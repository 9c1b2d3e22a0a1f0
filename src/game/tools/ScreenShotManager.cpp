/*
 * Turns a key press into a queued screen capture under a numbered file name. A press first passes
 * a check for a drawing renderer and a writable folder; only after that is the stored number
 * advanced and the path handed to the render system, so a refused press uses up no number. The
 * output folder is settled at creation and serves as a plain text prefix from then on.
 */
#include "game/tools/ScreenShotManager.h"

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/store/StoreSystem.h"

namespace tether::game {

namespace {

constexpr int32_t kNumberWhenAbsent = 1;

// The folder that a capture path is written into (the path may glue the name onto a folder prefix).
std::filesystem::path FolderOf(const std::string& path) {
    // "shots/ScreenShot_" gives "shots", while "shotsScreenShot_" has no parent and means the
    // working directory.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

void ScreenShotManager::OnCreated() {
    // A folder that is already set wins. If the store offers none either, the path stays empty and
    // CannotCapture refuses.
    if (!pathToYourFile.empty()) return;
    auto* store = world().GetSystem<StoreSystem>();
    if (store && !store->dataFolder().empty()) {
        pathToYourFile = store->dataFolder();
        if (pathToYourFile.back() != '/') pathToYourFile += '/';
    }
}

void ScreenShotManager::OnUpdate() {
    auto* input = world().GetSystem<InputSystem>();
    if (input && input->KeyWentDown(Key::J)) CaptureScreenShot();
}

int32_t ScreenShotManager::GetNumber() {
    SaveStore& store = world().GetSystem<StoreSystem>()->store();
    // An absent key reads as 1, so the first call stores 2 and the next one 3.
    const int32_t last = store.GetInt(kNumberKey, kNumberWhenAbsent);
    // A hand-edited store at the top of the range keeps its number rather than wrapping to negative.
    _number = last == std::numeric_limits<int32_t>::max() ? last : last + 1;
    store.SetInt(kNumberKey, _number);
    return _number;
}

std::string ScreenShotManager::CannotCapture() const {
    auto* render = world().GetSystem<RenderSystem>();
    if (!render || render->headless()) return "headless run, nothing is drawn";
    if (pathToYourFile.empty()) return "this run keeps no files (no data folder)";
    const std::filesystem::path folder = FolderOf(pathToYourFile + fileName);
    std::error_code ec;
    // The error_code form reports failure without throwing, and a folder that already exists is no
    // error. The access test then catches one that exists but is closed to this process.
    std::filesystem::create_directories(folder, ec);
    if (ec || ::access(folder.c_str(), W_OK) != 0) return "folder " + folder.string() + " cannot be written";
    return {};
}

void ScreenShotManager::CaptureScreenShot() {
    if (std::string why = CannotCapture(); !why.empty()) {
        Log::Write("CaptureScreenShot: no screenshot saved: " + why);
        return;
    }
    Log::Write("CaptureScreenShot");
    const int32_t r = world().random().Range(1, 99999999);
    const int32_t n = GetNumber();
    // With r = 512 and n = 7 the default fields give ScreenShot_512_7.png behind the folder
    // prefix.
    std::string path = pathToYourFile + fileName + std::to_string(r) + "_" + std::to_string(n) + fileType;
    Log::Write(path);
    world().GetSystem<RenderSystem>()->RequestCapture(std::move(path));
}

}  // namespace tether::game
