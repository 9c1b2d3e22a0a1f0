/*
 * Turns each frame's input events into script lines and appends them to a file. Open starts a
 * recording and resets its state, RecordFrame filters the events and writes the rest, and Close or
 * the destructor ends it. The filter keeps the output acceptable to InputScript::Parse, which
 * refuses a move, up or cancel of a finger that is not down.
 */
#include "platform/input/InputRecorder.h"

#include "platform/core/Log.h"
#include "platform/input/InputState.h"

namespace tether {

InputRecorder::~InputRecorder() {
    Close();
}

bool InputRecorder::Open(const std::string& path, std::string& error, std::optional<uint32_t> seed) {
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = path + ": cannot create the input recording";
        return false;
    }
    path_ = path;
    down_.reset();
    failed_ = false;
    text_.reserve(4096);
    static const char kHeader[] =
        "# input recording: FRAME down|move|up|cancel X Y [FINGER] in virtual screen pixels; FRAME key "
        "NAME\n";
    const std::string seedLine = seed ? ScriptSeedLine(*seed) : std::string();
    if (std::fputs(kHeader, file_) < 0 || std::fputs(seedLine.c_str(), file_) < 0 ||
        std::fflush(file_) != 0) {
        error = path + ": cannot write the input recording";
        Close();
        return false;
    }
    return true;
}

void InputRecorder::RecordFrame(const InputState& state) {
    if (!file_) return;
    auto events = state.FrameEvents();
    text_.clear();
    for (size_t i = 0; i < events.size(); ++i) {
        const InputEvent& e = events[i];
        if (e.IsTouch()) {
            // Such an id would fall outside down_, and the parser would refuse it.
            if (e.fingerId < 0 || e.fingerId > kMaxScriptFingerId) continue;
            size_t f = static_cast<size_t>(e.fingerId);
            if (e.kind == InputEventKind::Down) {
                down_.set(f);
            } else if (!down_.test(f)) {
                continue;  // its down came before recording started
            }
            if (e.kind == InputEventKind::Move) {
                // Down, move, move, up of one finger in a frame is written as down, up. The last
                // event carries the final position.
                bool later = false;
                for (size_t j = i + 1; j < events.size() && !later; ++j)
                    later = events[j].IsTouch() && events[j].fingerId == e.fingerId;
                if (later) continue;
            }
            // From here on the finger's moves count as hovering and are dropped until its next
            // down.
            if (e.kind == InputEventKind::Up || e.kind == InputEventKind::Cancel) down_.reset(f);
        }
        AppendScriptLine(text_, state.frame(), e);
    }
    // After a failed write nothing more is written, so the log gets one line, not one per frame.
    // The loop above still keeps down_ current.
    if (text_.empty() || failed_) return;
    if (std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size() || std::fflush(file_) != 0) {
        failed_ = true;
        Log::Write("input: cannot write the input recording " + path_);
    }
}

void InputRecorder::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace tether
