#include "platform/ui/TextRaster.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/render/RenderSystem.h"
#include "platform/ui/Font.h"

namespace tether {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point at text[pos], moving pos past it. A sequence that is not well-formed UTF-8 (a stray
// continuation byte, an overlong form, a surrogate, past U+10FFFF, or cut short) reads as one U+FFFD
// for the bytes it took, so reading never passes the end and always moves on.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
    const unsigned char lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t cp = 0, least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, least = 0x10000;
    } else {
        return kReplacementCharacter;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80)
            return kReplacementCharacter;
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacementCharacter;
    return cp;
}

struct PlacedGlyph {
    int glyph;
    float x;   // pen position on its line, in pixels from the line's origin
    int line;  // index into the lines
};

struct LineExtent {
    int left = 0;   // leftmost pixel column relative to the origin (0, or less when ink hangs left)
    int right = 0;  // one past the rightmost: the advance, or further when ink hangs right
};

// Lays `text` out on one line per '\n': glyphs at their advances with the font's pair kerning. A code
// point the font lacks gets glyph 0, the font's missing-glyph box.
void Layout(const FontFace& face, std::string_view text, std::vector<PlacedGlyph>& glyphs,
            std::vector<LineExtent>& lines) {
    lines.assign(1, LineExtent{});
    float pen = 0;
    int previous = -1;
    const auto endLine = [&] { lines.back().right = std::max(lines.back().right, int(std::ceil(pen))); };
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = NextCodePoint(text, pos);
        if (cp == U'\n') {
            endLine();
            lines.push_back({});
            pen = 0;
            previous = -1;
            continue;
        }
        if (cp == U'\r') continue;
        const int glyph = stbtt_FindGlyphIndex(face.info, int(cp));
        if (previous >= 0) pen += face.scale * float(stbtt_GetGlyphKernAdvance(face.info, previous, glyph));
        int advance = 0;
        stbtt_GetGlyphHMetrics(face.info, glyph, &advance, nullptr);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const float whole = std::floor(pen);
        stbtt_GetGlyphBitmapBoxSubpixel(face.info, glyph, face.scale, face.scale, pen - whole, 0, &x0, &y0,
                                        &x1, &y1);
        if (x1 > x0) {
            LineExtent& line = lines.back();
            line.left = std::min(line.left, int(whole) + x0);
            line.right = std::max(line.right, int(whole) + x1);
        }
        glyphs.push_back({glyph, pen, int(lines.size()) - 1});
        pen += face.scale * float(advance);
        previous = glyph;
    }
    endLine();
}

// Puts each glyph's coverage into the alpha of `rgba` (width x height, rows top first), over what is
// there already: neighbours whose boxes overlap add up instead of cutting each other off.
void Draw(const FontFace& face, const std::vector<PlacedGlyph>& glyphs, const std::vector<int>& origins,
          int width, int height, std::vector<uint8_t>& rgba) {
    std::vector<unsigned char> coverage;
    for (const PlacedGlyph& g : glyphs) {
        const float whole = std::floor(g.x);
        const float shift = g.x - whole;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(face.info, g.glyph, face.scale, face.scale, shift, 0, &x0, &y0, &x1,
                                        &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) continue;
        coverage.assign(size_t(w) * size_t(h), 0);
        stbtt_MakeGlyphBitmapSubpixel(face.info, coverage.data(), w, h, w, face.scale, face.scale, shift, 0,
                                      g.glyph);
        const int left = origins[size_t(g.line)] + int(whole) + x0;
        const int top = g.line * face.lineHeight + face.ascent + y0;
        for (int y = std::max(0, -top); y < h && top + y < height; ++y) {
            const unsigned char* src = coverage.data() + size_t(y) * size_t(w);
            uint8_t* row = rgba.data() + (size_t(top + y) * size_t(width)) * 4 + 3;
            for (int x = std::max(0, -left); x < w && left + x < width; ++x) {
                const unsigned a = src[x];
                if (a == 0) continue;
                uint8_t& out = row[size_t(left + x) * 4];
                out = uint8_t(a + out - (a * out + 127) / 255);
            }
        }
    }
}

}  // namespace

bool TextRaster::Rasterise(Font& font, std::string_view text, int pixelSize, LineAlignment align,
                           TextImage& image) {
    image.width = image.height = 0;
    image.rgba.clear();
    if (text.empty()) return false;
    const FontFace face = font.Face(pixelSize);
    if (!face) return false;
    std::vector<PlacedGlyph> glyphs;
    std::vector<LineExtent> lines;
    Layout(face, text, glyphs, lines);
    int width = 0;
    for (const LineExtent& l : lines) width = std::max(width, l.right - l.left);
    if (width <= 0) return false;
    // Each line's origin: its extent placed left, centred or right within the widest line.
    std::vector<int> origins;
    origins.reserve(lines.size());
    for (const LineExtent& l : lines) {
        const int room = width - (l.right - l.left);
        const int start = align == LineAlignment::Left ? 0 : align == LineAlignment::Right ? room : room / 2;
        origins.push_back(start - l.left);
    }
    image.width = width;
    image.height = int(lines.size()) * face.lineHeight;
    image.rgba.assign(size_t(image.width) * size_t(image.height) * 4, 255);
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 0;
    Draw(face, glyphs, origins, image.width, image.height, image.rgba);
    return true;
}

int TextRaster::MeasureWidth(Font& font, std::string_view text, int pixelSize) {
    if (text.empty()) return 0;
    const FontFace face = font.Face(pixelSize);
    if (!face) return 0;
    std::vector<PlacedGlyph> glyphs;
    std::vector<LineExtent> lines;
    Layout(face, text, glyphs, lines);
    int width = 0;
    for (const LineExtent& l : lines) width = std::max(width, l.right - l.left);
    return width;
}

std::string TextRaster::Wrap(Font& font, std::string_view text, int pixelSize, int maxWidth) {
    if (!font.Face(pixelSize)) return std::string(text);
    std::string out;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view rest = text.substr(start, end - start);
        // Greedy: the longest head of `rest` that fits, cut at the best place it offers.
        while (MeasureWidth(font, rest, pixelSize) > maxWidth) {
            size_t fit = 0;  // bytes of the longest head that fits, at a code point boundary
            for (size_t i = 1; i <= rest.size(); ++i) {
                if (i < rest.size() && (static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80) continue;
                if (MeasureWidth(font, rest.substr(0, i), pixelSize) > maxWidth) break;
                fit = i;
            }
            if (fit == 0) {  // not even one character fits: one per line, whole code points
                fit = 1;
                while (fit < rest.size() && (static_cast<unsigned char>(rest[fit]) & 0xC0) == 0x80) ++fit;
            }
            if (fit >= rest.size()) break;
            size_t cut = rest.substr(0, fit + 1).find_last_of(' ');
            size_t next = cut + 1;  // the space goes
            if (cut == std::string_view::npos || cut == 0) {
                cut = rest.substr(0, fit).find_last_of('/');
                cut = cut == std::string_view::npos || cut == 0 ? fit : cut + 1;
                next = cut;
            }
            out.append(rest.substr(0, cut));
            out += '\n';
            rest = rest.substr(next);
        }
        out.append(rest);
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

const Texture* TextRaster::Update(RenderSystem& render, Font& font, const std::string& text, int pixelSize,
                                  LineAlignment align) {
    // A label's pixels also go when the device they were uploaded to is replaced (a lost GL context).
    if (valid_ && content_ == text && font_ == &font && size_ == pixelSize && align_ == align &&
        (!drawable_ || render.HasPixels(*texture_)))
        return drawable_ ? texture_.get() : nullptr;
    content_ = text;  // reuses the string's storage once it is large enough
    font_ = &font;
    size_ = pixelSize;
    align_ = align;
    valid_ = true;
    drawable_ = false;
    TextImage image;  // only while it is uploaded: a label keeps no copy of its pixels
    if (!Rasterise(font, text, pixelSize, align, image)) return nullptr;
    ++rasterCount_;
    if (!texture_) texture_ = std::make_unique<Texture>();
    drawable_ = render.UploadTexture(*texture_, image.width, image.height, image.rgba.data());
    return drawable_ ? texture_.get() : nullptr;
}

}  // namespace tether
