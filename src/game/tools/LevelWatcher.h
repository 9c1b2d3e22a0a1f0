#pragma once
// A level author's loop (`--watch`): four times a second the file of the level being played is read
// again; when its text has changed and then stayed the same for one more look, the level is rebuilt
// from it in place (the camera and the rest of the scene stay as they are). Waiting for the text to
// settle makes one save one rebuild, though an editor may write a file in more than one go (the text,
// then a final newline; or an emptied file, then its text). A file that does not build is reported in
// the log and on screen, with file, object path and field, and the last good version keeps running.
// Both name the file where it really is (under the `--assets` folder), and the screen's text is
// wrapped to its panel at a size that reads in a small window.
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
    static constexpr int kPollFrames = 15;
    static constexpr size_t kShownLines = 6;
    static constexpr int kFontSize = 36;        // virtual pixels: 18 window pixels in a 540-wide window
    static constexpr float kPanelWidth = 1040;  // of the 1080 of the screen

    void LateUpdate(World& world) override;
    // Checks the level's file now; true when a settled change was acted on (rebuilt, or reported).
    bool Poll(World& world);
    // Where the level's file `relPath` (relative to the assets folder) is on disk, as the author knows it.
    static std::string FilePath(const World& world, const std::string& relPath);
    // The errors shown on screen, empty when the last change built.
    const std::string& shownErrors() const { return shown_; }

  private:
    void Show(World& world, const std::string& text);

    int frames_ = 0;
    std::string path_;
    size_t textHash_ = 0;     // of the text the running level was built from (or last reported)
    size_t pendingHash_ = 0;  // of the text seen at the last look
    std::string shown_;
    Ref<GameObject> overlay_;
    Ref<Text> overlayText_;
};

}  // namespace tether::game
