/*
 * Polls the playing level's file, compares a hash of its text with the last one seen and, on a
 * change, reloads the template and rebuilds the level. The stored path and hash form the baseline,
 * which is reset whenever another level starts. Errors go to an overlay that stays until a later
 * change loads without errors.
 */
#include "game/tools/LevelWatcher.h"

#include <functional>

#include "game/flow/LevelManager.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/DataLoader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"

namespace tether::game {

void LevelWatcher::LateUpdate(World& world) {
    // A level that starts playing is baselined at once, so that an edit made soon after still counts.
    const LevelManager* levels = world.FindObjectOfType<LevelManager>();
    const bool newLevel = levels && levels->CurrentTemplatePath() != path_;
    // Calls 1 to 29 return and call 30 polls; a new level skips the wait and leaves the counter to
    // be reset below.
    if (!newLevel && ++frames_ < kPollFrames) return;
    frames_ = 0;
    Poll(world);
}

bool LevelWatcher::Poll(World& world) {
    LevelManager* levels = world.FindObjectOfType<LevelManager>();
    DataLoader* loader = world.GetSystem<DataLoader>();
    if (!levels || !loader || levels->CurrentTemplatePath().empty()) return false;
    const std::string path = levels->CurrentTemplatePath();
    std::string text, problem;
    // Path and hash are untouched on a failed read, so the change is still noticed at a later
    // poll.
    if (!loader->ReadAssetText(path, text, problem)) return false;  // mid-save: try again next time
    const size_t hash = std::hash<std::string>{}(text);
    if (path != path_) {  // a new level is playing: its file as it is now is the baseline
        path_ = path;
        textHash_ = hash;
        return false;
    }
    if (hash == textHash_) return false;
    // Stored before the reload, so a broken file is reported once and not again at each poll until
    // its text changes.
    textHash_ = hash;
    DataErrors errors;
    TemplateRef fresh = loader->ReloadTemplate(path, errors);
    // Returning here leaves levelTemplates and the running level as they were.
    if (!errors.ok()) {
        errors.WriteToLog();
        std::string shown = path + " has errors; the last good version keeps running:";
        const std::vector<std::string> lines = errors.lines();
        for (size_t i = 0; i < lines.size() && i < kShownLines; ++i) shown += "\n" + lines[i];
        Show(world, shown);
        return true;
    }
    // Each entry with this path is replaced, as the list may hold the same level more than once,
    // and this is done before the rebuild.
    for (TemplateRef& ref : levels->levelTemplates)
        if (ref.path == path) ref = fresh;
    levels->RebuildLevel();
    Log::Write("watch: " + path + " reloaded");
    Show(world, {});
    return true;
}

// Empty text removes the overlay; other text reuses the existing one or builds it first.
void LevelWatcher::Show(World& world, const std::string& text) {
    shown_ = text;
    if (text.empty()) {
        if (GameObject* o = overlay_.Get()) world.Destroy(o);
        overlay_ = {};
        return;
    }
    if (!overlay_) {
        Canvas* canvas = CreateCanvas(world, "Watch Errors", nullptr, 1000);
        overlay_ = &canvas->gameObject();
        // The overlay outlives scene loads, so it is removed explicitly through the empty-text
        // branch above.
        world.KeepAcrossLoads(&canvas->gameObject());
        Image* panel = CreateImage(world, "Panel", &canvas->transform(), {0.1f, 0.02f, 0.02f, 0.9f});
        RectOf(*panel).Place({0.5f, 0.5f}, {0, 0}, {1040, 560});
        Text* label = CreateText(world, "Errors", &panel->transform(), "", 30, {1, 0.85f, 0.85f, 1},
                                 TextAlignment::TopLeft);
        RectOf(*label).Place({0.5f, 0.5f}, {0, 0}, {1000, 520});
        overlayText_ = label;
    }
    if (Text* label = overlayText_.Get()) label->SetText(text);
}

}  // namespace tether::game
