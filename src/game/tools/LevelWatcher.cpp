/*
 * Rebuilds the running level when the text of its template file changes on disk. LateUpdate
 * decides when to look, and Poll compares a hash of the file with the one last acted on and with
 * the one seen at the previous poll. A changed, settled file is either loaded and swapped into the
 * level list or, if it has errors, reported through Show while the level stays as it is.
 */
#include "game/tools/LevelWatcher.h"

#include <filesystem>
#include <functional>

#include "game/flow/LevelManager.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/DataLoader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextRaster.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiSystem.h"

namespace tether::game {

void LevelWatcher::LateUpdate(World& world) {
    // A level that starts playing is baselined at once, so that an edit made soon after still counts.
    const LevelManager* levels = world.FindObjectOfType<LevelManager>();
    // path_ changes only after Poll has read the file, so while a new level's file can't be read
    // this stays true and the poll repeats every frame.
    const bool newLevel = levels && levels->CurrentTemplatePath() != path_;
    if (!newLevel && ++frames_ < kPollFrames) return;
    frames_ = 0;
    Poll(world);
}

std::string LevelWatcher::FilePath(const World& world, const std::string& relPath) {
    const DataLoader* loader = world.GetSystem<DataLoader>();
    if (!loader || loader->sources().assetsDir.empty()) return relPath;
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing; the directory is
    // then used as configured.
    std::filesystem::path dir = std::filesystem::absolute(loader->sources().assetsDir, ec);
    if (ec) dir = loader->sources().assetsDir;
    return (dir / relPath).lexically_normal().string();
}

bool LevelWatcher::Poll(World& world) {
    LevelManager* levels = world.FindObjectOfType<LevelManager>();
    DataLoader* loader = world.GetSystem<DataLoader>();
    if (!levels || !loader || levels->CurrentTemplatePath().empty()) return false;
    const std::string path = levels->CurrentTemplatePath();
    std::string text, problem;
    if (!loader->ReadAssetText(path, text, problem)) return false;  // mid-save: try again next time
    const size_t hash = std::hash<std::string>{}(text);
    if (path != path_) {  // a new level is playing: its file as it is now is the baseline
        path_ = path;
        textHash_ = pendingHash_ = hash;
        return false;
    }
    // A change counts once two polls in a row read the same text. With A loaded, a poll that reads
    // B only stores it as pending; if the next reads B again the reload runs, but if it reads C
    // the wait starts over.
    const bool settled = hash == pendingHash_;
    pendingHash_ = hash;
    if (hash == textHash_ || !settled) return false;  // unchanged, or still being written
    // Set before the reload, so a file with errors is reported once and not at each poll; the next
    // edit gives a new hash and another try.
    textHash_ = hash;
    const std::string file = FilePath(world, path);
    DataErrors errors;
    TemplateRef fresh = loader->ReloadTemplate(path, errors);
    if (!errors.ok()) {
        // The data module names files as "assets/<path>"; the author wants the file they edit.
        const std::string label = "assets/" + path;
        std::string shown = file + " has errors; the last good version keeps running:";
        const std::vector<std::string> lines = errors.lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string line = lines[i];
            if (line.compare(0, label.size(), label) == 0) line.replace(0, label.size(), file);
            Log::Write(line);
            if (i < kShownLines) shown += "\n" + line;
        }
        Show(world, shown);
        // True means the change was dealt with, whether by a reload or by showing its errors.
        return true;
    }
    // Replaces every entry with this path, so a level listed twice gets the new template in both
    // places.
    for (TemplateRef& ref : levels->levelTemplates)
        if (ref.path == path) ref = fresh;
    levels->RebuildLevel();
    Log::Write("watch: " + file + " reloaded");
    Show(world, {});
    return true;
}

void LevelWatcher::Show(World& world, const std::string& text) {
    shown_ = text;
    if (text.empty()) {
        if (GameObject* o = overlay_.Get()) world.Destroy(o);
        overlay_ = {};
        return;
    }
    constexpr float kPad = 24;
    const float textWidth = kPanelWidth - 2 * kPad;
    // Wrapped to the panel at full size: a long line shrunk to fit would be too small to read.
    std::string wrapped = text;
    // Starts at 1 because the loop counts line breaks: two breaks make three lines.
    int lineCount = 1;
    if (UiSystem* ui = world.GetSystem<UiSystem>())
        if (Font* font = ui->fonts().Default().get())
            wrapped = TextRaster::Wrap(*font, text, kFontSize, int(textWidth));
    for (const char c : wrapped) lineCount += c == '\n';
    // Each line takes 1.2 font sizes, plus 48 for the two pads. At the cap of 1800 the label gets
    // 1752.
    const float height = std::min(1800.0f, float(lineCount) * float(kFontSize) * 1.2f + 2 * kPad);
    // Built on the first error and reused for later ones; an empty text destroys it, so the next
    // error builds it anew.
    if (!overlay_) {
        Canvas* canvas = CreateCanvas(world, "Watch Errors", nullptr, 1000);
        overlay_ = &canvas->gameObject();
        world.KeepAcrossLoads(&canvas->gameObject());
        Image* panel = CreateImage(world, "Panel", &canvas->transform(), {0.1f, 0.02f, 0.02f, 0.9f});
        Text* label = CreateText(world, "Errors", &panel->transform(), "", kFontSize, {1, 0.85f, 0.85f, 1},
                                 TextAlignment::TopLeft);
        overlayText_ = label;
    }
    if (Text* label = overlayText_.Get()) {
        if (Image* panel = label->transform().parent()->gameObject().GetComponent<Image>())
            RectOf(*panel).Place({0.5f, 0.5f}, {0, 0}, {kPanelWidth, height});
        RectOf(*label).Place({0.5f, 0.5f}, {0, 0}, {textWidth, height - 2 * kPad});
        label->SetText(wrapped);
    }
}

}  // namespace tether::game
