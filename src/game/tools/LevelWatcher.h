#pragma once
// A level author's loop (`--watch`): twice a second the file of the level being played is read again;
// when its text has changed, the level is rebuilt from it in place (the camera and the rest of the
// scene stay as they are). A file that does not build is reported in the log and on screen, with file,
// object path and field, and the last good version keeps running.
//
// A System of the World (added by the app); it only reads the level manager of the running scene.
#include <cstdint>
#include <string>

#include "platform/core/Handle.h"
#include "platform/core/System.h"

namespace tether {
class GameObject;
class Text;
}  // namespace tether

namespace tether::game {

class LevelWatcher : public System {
  public:
    static constexpr int kPollFrames = 30;
    static constexpr size_t kShownLines = 6;

    void LateUpdate(World& world) override;
    // Checks the level's file now; true when it changed (rebuilt, or reported).
    bool Poll(World& world);
    // The errors shown on screen, empty when the last change built.
    const std::string& shownErrors() const { return shown_; }

  private:
    void Show(World& world, const std::string& text);

    int frames_ = 0;
    std::string path_;
    size_t textHash_ = 0;
    std::string shown_;
    Ref<GameObject> overlay_;
    Ref<Text> overlayText_;
};

}  // namespace tether::game
