#include "platform/ui/Font.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/Log.h"

namespace tether {

Font::~Font() {
    // Faces cannot be closed once the rasteriser has stopped; they went with it.
    if (TTF_WasInit() > 0)
        for (SizedFace& f : faces_) TTF_CloseFont(f.face);
}

TTF_Font* Font::Face(int pixelSize) {
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    for (const SizedFace& f : faces_)
        if (f.size == pixelSize) return f.face;
    if (failed_ || TTF_WasInit() <= 0) return nullptr;
    TTF_Font* face = TTF_OpenFont(path_.c_str(), pixelSize);
    if (!face) {
        failed_ = true;
        Log::Write("Font: cannot open " + path_ + ": " + TTF_GetError());
        return nullptr;
    }
    faces_.push_back({pixelSize, face});
    return face;
}

FontLibrary::~FontLibrary() {
    // Close the faces of fonts that nobody else holds; fonts still held elsewhere keep theirs open
    // only while the rasteriser runs (see Font::~Font).
    fonts_.clear();
    if (rasteriserStarted_) TTF_Quit();
}

std::shared_ptr<Font> FontLibrary::Get(std::string_view name, std::string* error) {
    for (const auto& f : fonts_)
        if (f->name() == name) return f;
    const std::string path = folder_ + "/" + std::string(name) + ".ttf";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (error) *error = "font '" + std::string(name) + "': no file " + path;
        return nullptr;
    }
    fonts_.push_back(std::make_shared<Font>(std::string(name), path));
    return fonts_.back();
}

std::shared_ptr<Font> FontLibrary::Default() {
    std::string error;
    auto font = Get(kDefaultFontName, &error);
    if (!font && !defaultMissingLogged_) {
        defaultMissingLogged_ = true;
        Log::Write("FontLibrary: the default font is missing: " + error);
    }
    return font;
}

bool FontLibrary::EnsureRasteriser() {
    if (rasteriserStarted_) return true;
    if (rasteriserFailed_) return false;
    if (TTF_Init() != 0) {
        rasteriserFailed_ = true;
        Log::Write(std::string("FontLibrary: text rasteriser does not start: ") + TTF_GetError());
        return false;
    }
    rasteriserStarted_ = true;
    return true;
}

}  // namespace tether
