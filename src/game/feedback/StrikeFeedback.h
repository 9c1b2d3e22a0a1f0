#pragma once
// What the player sees of a blocked turn, besides the piece snapping back: the hit marker pulses at
// the contact, and the move counter flashes red and swells once.
//
// Both run as tweens targeted at the marker's and the counter's objects, so that a new strike (or
// the objects' destruction) ends the previous one; each ends at the object's resting look (scale 1,
// the counter's own colour).
#include "platform/core/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tether::game {

struct StrikeFeedback {
    // The marker grows from kMarkerStartScale and throbs kMarkerPulses times within kMarkerSeconds.
    static constexpr float kMarkerStartScale = 0.5f;
    static constexpr float kMarkerPeakScale = 1.3f;
    static constexpr float kMarkerSeconds = 0.9f;
    static constexpr int kMarkerPulses = 5;
    // The counter turns kFlashColor and back kFlashCycles times (odd: it ends on its own colour).
    static constexpr float kFlashSeconds = 0.6f;
    static constexpr int kFlashCycles = 3;
    static constexpr Color kFlashColor{1.0f, 0.30f, 0.26f, 1};

    // Starts both; either may be null. The marker must already be active and placed.
    static void Play(World& world, Image* marker, Text* counter);
};

}  // namespace tether::game
