/*
 * Starts the tweens of a strike after ending older ones on the same targets. The marker's old
 * tween is just killed, since its start scale is given afresh; the counter's are completed, since
 * its colour is read back as the resting value.
 */
#include "game/feedback/StrikeFeedback.h"

#include "platform/tween/TweenSystem.h"

namespace tether::game {

void StrikeFeedback::Play(World& world, Image* marker, Text* counter) {
    auto* tweens = world.GetSystem<TweenSystem>();
    if (!tweens) return;
    if (marker) {
        Transform& t = marker->transform();
        tweens->Kill(t);
        // The duration is that of one cycle: 0.9 s over 5 pulses gives 0.18 s each.
        TweenSettings pulse(kMarkerSeconds / kMarkerPulses, Ease::OutQuad);
        pulse.cycles = kMarkerPulses;
        pulse.cycleMode = CycleMode::BackAndForth;
        tweens->Scale(t, Vec3(kMarkerStartScale), Vec3(kMarkerPeakScale), pulse);
    }
    if (counter) {
        // A flash under way is finished first, so that its end (the counter's own look) is what the
        // new one returns to.
        tweens->Kill(counter, /*complete=*/true);
        tweens->Kill(counter->transform(), /*complete=*/true);
        const Color resting = counter->color;
        // The callback runs on later frames, so it holds a Ref and checks it rather than trusting
        // the raw pointer.
        Ref<Text> text(counter);
        TweenSettings flash(kFlashSeconds / kFlashCycles, Ease::InOutSine);
        flash.cycles = kFlashCycles;
        flash.cycleMode = CycleMode::BackAndForth;
        tweens->ColorValue(counter, kFlashColor, resting, flash, [text](const Color& c) {
            if (Text* t = text.Get()) t->color = c;
        });
        // Two cycles of 0.3 s: up to 1.25, then back to 1.
        TweenSettings swell(kFlashSeconds / 2, Ease::OutQuad);
        swell.cycles = 2;
        swell.cycleMode = CycleMode::BackAndForth;
        tweens->Scale(counter->transform(), Vec3(1), Vec3(1.25f), swell);
    }
}

}  // namespace tether::game
