#pragma once
// Fonts for UI text: a TrueType file, read once and used at every pixel size a label asks for.
//
// Fonts are shared assets (kAssetType "font"): FontLibrary makes one Font per name and hands out
// shared pointers; labels keep theirs. The file is opened only when text is first rasterised, which
// needs a GL device: headless runs never open it. On POSIX the file is mapped read-only, so only the
// pages of the glyphs drawn become resident; elsewhere it is read into memory. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct stbtt_fontinfo;

namespace tether {

// A font at one pixel size: the font's tables and the scale from font units to pixels, with the line
// metrics in whole pixels. Borrowed from its Font and valid while the Font lives; empty (false) when the
// font has no usable file.
struct FontFace {
    const stbtt_fontinfo* info = nullptr;
    float scale = 0;     // pixels per font unit
    int ascent = 0;      // baseline below the top of a line, rounded up
    int lineHeight = 0;  // top of one line to the top of the next, rounded up
    explicit operator bool() const { return info != nullptr; }
};

class Font {
  public:
    static constexpr const char* kAssetType = "font";
    // Pixel sizes (pixels per em) a face is made at; Face() clamps into this range.
    static constexpr int kMinPixelSize = 1;
    static constexpr int kMaxPixelSize = 512;

    Font(std::string name, std::string path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }

    // The face at `pixelSize` (clamped to 1..512); the file is opened on the first call. Empty when the
    // file cannot be opened or is not a font; that is logged once, naming the file.
    FontFace Face(int pixelSize);

  private:
    bool Load();
    void Unload();

    std::string name_;
    std::string path_;
    std::unique_ptr<stbtt_fontinfo> info_;
    const unsigned char* bytes_ = nullptr;  // the whole file: mapped_ or owned_
    size_t size_ = 0;
    bool mapped_ = false;
    std::vector<unsigned char> owned_;
    bool loaded_ = false;
    bool failed_ = false;
};

class FontLibrary {
  public:
    static constexpr const char* kDefaultFontName = "DejaVuSans-Bold";

    // `folder` holds NAME.ttf files (the game's assets/fonts).
    explicit FontLibrary(std::string folder) : folder_(std::move(folder)) {}
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    const std::string& folder() const { return folder_; }
    // The font NAME, from folder/NAME.ttf. Null when there is no such file, with `error` (when given)
    // naming the file; the same Font for every call with the same name.
    std::shared_ptr<Font> Get(std::string_view name, std::string* error = nullptr);
    // The bundled default font; null (logged) if the folder lacks it.
    std::shared_ptr<Font> Default();

  private:
    std::string folder_;
    std::vector<std::shared_ptr<Font>> fonts_;
    bool defaultMissingLogged_ = false;
};

}  // namespace tether
