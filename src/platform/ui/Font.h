#pragma once
// Fonts for UI text: a TrueType file, opened at each pixel size that a label asks for.
//
// Fonts are shared assets (kAssetType "font"): FontLibrary makes one Font per name and hands out
// shared pointers; labels keep theirs. Faces are opened only when text is rasterised, which needs a
// GL device: headless runs never open the file. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace tether {

class Font {
  public:
    static constexpr const char* kAssetType = "font";
    // Pixel sizes a face is made at; Face() clamps into this range.
    static constexpr int kMinPixelSize = 1;
    static constexpr int kMaxPixelSize = 512;

    Font(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }

    // The face at `pixelSize` (clamped to 1..512), opened on first use. Null when the file cannot be
    // opened or the rasteriser is not initialised (FontLibrary::EnsureRasteriser); the failure is logged
    // once, naming the file.
    TTF_Font* Face(int pixelSize);

  private:
    struct SizedFace {
        int size;
        TTF_Font* face;
    };
    std::string name_;
    std::string path_;
    std::vector<SizedFace> faces_;
    bool failed_ = false;
};

class FontLibrary {
  public:
    static constexpr const char* kDefaultFontName = "DejaVuSans-Bold";

    // `folder` holds NAME.ttf files (the game's assets/fonts).
    explicit FontLibrary(std::string folder) : folder_(std::move(folder)) {}
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    const std::string& folder() const { return folder_; }
    // The font NAME, from folder/NAME.ttf. Null when there is no such file, with `error` (when given)
    // naming the file; the same Font for every call with the same name.
    std::shared_ptr<Font> Get(std::string_view name, std::string* error = nullptr);
    // The bundled default font; null (logged) if the folder lacks it.
    std::shared_ptr<Font> Default();

    // Starts the text rasteriser (SDL_ttf) once; false, logged, when it cannot start. The library
    // stops it again when it is destroyed, after closing its own fonts' faces.
    bool EnsureRasteriser();

  private:
    std::string folder_;
    std::vector<std::shared_ptr<Font>> fonts_;
    bool rasteriserStarted_ = false;
    bool rasteriserFailed_ = false;
    bool defaultMissingLogged_ = false;
};

}  // namespace tether
