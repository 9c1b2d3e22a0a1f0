#pragma once
// Writes the input a run takes, in the input script format, so that any play can be replayed with
// `--input`.
//
// Contract: call RecordFrame once per frame after InputState::BeginFrame (the InputSystem does, in frame
// phase 1). It writes the state's FrameEvents() at state.frame(): downs, moves, ups, cancels in screen
// pixels, claimed and hidden touches included (on replay the same filter and switch hide them again),
// and key downs. Moves are thinned to at most one per finger per frame: a move is left out when the
// same finger has a later event in the frame, which changes no touch's phase, position or delta.
// Events of a finger whose down came before recording started are left out. Hover moves are not
// written, so PointerPosition() with nothing down may differ on replay. The file is flushed after each
// frame that wrote something; the recorder owns the file until Close or destruction.
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/input/InputScript.h"

namespace tether {

class InputState;

class InputRecorder {
  public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Creates (or truncates) the file and writes a comment line naming the format, then the run's
    // random seed when given (a replay with --input draws the same numbers).
    bool Open(const std::string& path, std::string& error, std::optional<uint32_t> seed = std::nullopt);
    bool isOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }
    void RecordFrame(const InputState& state);
    void Close();

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string text_;  // one frame's lines, reused
    std::bitset<kMaxScriptFingerId + 1> down_;
    bool failed_ = false;
};

}  // namespace tether
