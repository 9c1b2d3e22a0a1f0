#pragma once
// The texture of one label's text: white glyphs with coverage in alpha, tinted when drawn, so a colour
// change costs nothing. Remade only when the text, the font, the size or the line alignment change;
// a frame that shows the same text as the last one allocates nothing.
//
// Text is UTF-8 (bytes that are not read as U+FFFD), one line per '\n'. The pixel size is pixels per
// em. The texture is as wide as the widest line's advance (more where ink hangs past it) and as high
// as the lines at the font's line height; each line is placed left, centred or right within it.
//
// Owned by its label (Text, WorldText). Used by the UiSystem in the frame's draw submission, with the
// GL context current; never headless.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Texture.h"

namespace tether {

class Font;
class RenderSystem;

enum class LineAlignment { Left, Center, Right };

// Pixels of rasterised text: RGBA rows top first, white, with the glyphs' coverage in alpha.
struct TextImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint8_t Alpha(int x, int y) const { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3]; }
};

class TextRaster {
  public:
    // The pixels of `text` in `font` at `pixelSize`, into `image` (its storage reused). False, with the
    // image emptied, when there is nothing to draw: empty text, only line breaks, or a font without a
    // usable file (logged once by the font). Needs no GL.
    static bool Rasterise(Font& font, std::string_view text, int pixelSize, LineAlignment align,
                          TextImage& image);
    // The width in pixels Rasterise would give `text` (its widest line); 0 when it draws nothing.
    static int MeasureWidth(Font& font, std::string_view text, int pixelSize);
    // `text` with line breaks put in so that no line is wider than `maxWidth` pixels: at the last space
    // that fits, else after the last '/' that fits (a long path), else between two characters. Breaks
    // already there stay; a space a break replaces is dropped. Unchanged when the font is unusable.
    static std::string Wrap(Font& font, std::string_view text, int pixelSize, int maxWidth);

    // Brings the texture up to date and returns it, or null when there is nothing to draw (empty text,
    // a font without a usable file, a failed upload; failures are logged by the font or the render
    // system).
    const Texture* Update(RenderSystem& render, Font& font, const std::string& text, int pixelSize,
                          LineAlignment align);
    // Pixel size of the texture (0 x 0 before the first raster).
    int width() const { return texture_ ? texture_->width() : 0; }
    int height() const { return texture_ ? texture_->height() : 0; }
    // Number of times the pixels were made: lets tests see that unchanged text is not redone.
    int rasterCount() const { return rasterCount_; }

  private:
    std::string content_;
    const Font* font_ = nullptr;
    int size_ = 0;
    LineAlignment align_ = LineAlignment::Center;
    bool valid_ = false;
    bool drawable_ = false;
    int rasterCount_ = 0;
    std::unique_ptr<Texture> texture_;
};

}  // namespace tether
