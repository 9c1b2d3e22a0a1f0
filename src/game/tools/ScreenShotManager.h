#pragma once
// Developer key J: saves the screen as a numbered PNG. The sequence number lives under the persistent
// key "ScreenShot" and survives restarts; it advances only for a capture that can be saved (a drawn
// frame and a folder that can be written).
#include <cstdint>
#include <string>

#include "platform/core/World.h"

namespace tether::game {

class ScreenShotManager : public Component {
  public:
    static constexpr const char* kTypeName = "ScreenShotManager";
    static constexpr const char* kNumberKey = "ScreenShot";
    static void Describe(FieldBuilder<ScreenShotManager>& b) {
        b.Field<&ScreenShotManager::pathToYourFile>("pathToYourFile");
        b.Field<&ScreenShotManager::fileName>("fileName");
        b.Field<&ScreenShotManager::fileType>("fileType");
    }

    // Output folder, ending with a path separator; empty: the data folder of the run.
    std::string pathToYourFile;
    std::string fileName = "ScreenShot_";
    std::string fileType = ".png";
    int32_t _number = 0;

    void CaptureScreenShot();
    // The next sequence number, stored before it is returned; 2 on a fresh install.
    int32_t GetNumber();

  protected:
    void OnCreated() override;
    void OnUpdate() override;

  private:
    // Why a capture cannot be saved now, or empty when it can.
    std::string CannotCapture() const;
};

}  // namespace tether::game
