#pragma once
// Scripted input: touches and keys at given frames, read from a text file (`--input FILE`), and the
// same format written by InputRecorder (`--record FILE`).
//
// Format, one event per line:
//   FRAME PHASE X Y [FINGER]          a touch event at virtual screen pixels (X, Y)
//   FRAME PHASE ground X Z [FINGER]   a touch event at the world point (X, 0, Z), turned into screen
//                                     pixels at that frame through the caller's world-to-screen
//   FRAME key NAME                    a key going down
//   seed N                            the random seed of the recorded run (once, anywhere)
// FRAME    frame number counted from 0 (the run's first frame), a decimal integer; lines must not go
//          back in frame order; several lines may share a frame (taken in file order).
// PHASE    down, move, up or cancel.
// X Y, X Z decimal numbers (e.g. 540, 960.5, -3.25e1), finite.
// FINGER   0 to kMaxScriptFingerId, default 0 (0 is also the mouse's finger).
// NAME     a key name as KeyName gives it: A..Z, 0..9, Escape, Space, Return, Tab, Backspace, Left,
//          Right, Up, Down (any case).
// Words are separated by spaces or tabs; `#` starts a comment to the end of the line; blank lines are
// allowed. A down for a finger already down, or a move, up or cancel of a finger not down, is an error.
// Errors name the file and the line: "play.txt:4: unknown phase 'dwn' (...)"; a bad word is quoted
// at most kExcerptMax bytes long.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/InputEvent.h"

namespace tether {

class InputState;

constexpr int kMaxScriptFingerId = 63;

struct ScriptEvent {
    int frame = 0;
    int line = 0;  // 1-based line of the file
    // For a ground event, event.position holds the world (x, z); otherwise screen pixels.
    InputEvent event;
    bool onGround = false;
};

// World point to virtual screen pixels; the render module's camera provides it.
using WorldToScreen = std::function<Vec2(const Vec3& world)>;

class InputScript {
  public:
    // Parses `text`; `fileName` is only used in error messages. On error returns false, sets `error`
    // and leaves `out` empty.
    static bool Parse(std::string_view text, std::string_view fileName, InputScript& out, std::string& error);
    static bool Load(const std::string& path, InputScript& out, std::string& error);

    const std::vector<ScriptEvent>& events() const { return events_; }
    const std::string& fileName() const { return fileName_; }
    bool finished() const { return next_ >= events_.size(); }
    // The `seed` line's value, when the script has one.
    const std::optional<uint32_t>& seed() const { return seed_; }

    // Queues into `state` every event not yet played whose frame is `frame` or earlier, in file order.
    // Ground events go through `worldToScreen` now; without one they are skipped with a log line.
    // Call once per frame, before state.BeginFrame(frame).
    void QueueFrame(int frame, InputState& state, const WorldToScreen& worldToScreen);
    void Rewind() { next_ = 0; }

  private:
    std::vector<ScriptEvent> events_;
    std::string fileName_;
    std::optional<uint32_t> seed_;
    size_t next_ = 0;
};

// Appends one line of the format (with '\n') for a screen-pixel event. Numbers are written in their
// shortest form that reads back to the same float, so a replay sees exactly the recorded positions.
void AppendScriptLine(std::string& out, int frame, const InputEvent& event);
// The `seed` line, with '\n'.
std::string ScriptSeedLine(uint32_t seed);

}  // namespace tether
