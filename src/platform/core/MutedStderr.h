#pragma once
// Points the process's stderr at /dev/null for the life of the object, to hide what a library prints
// straight to file descriptor 2 while it probes hardware (a sound card, a display) that may not be
// there. Nothing of ours may be written meanwhile: it would be lost too. Main thread only.
namespace tether {

class MutedStderr {
  public:
    // `mute` false: does nothing (a verbose run, or the user asked for the library's own log).
    explicit MutedStderr(bool mute);
    ~MutedStderr();
    MutedStderr(const MutedStderr&) = delete;
    MutedStderr& operator=(const MutedStderr&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace tether
