// Text rasterised with the bundled font, without GL: sizes, line placement, kerning, bad UTF-8 and bad
// font files. Pixels are read from the raster itself; what the screen shows is in UiDrawTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextRaster.h"
#include "support/TempFolder.h"

namespace tether {
namespace {

namespace fs = std::filesystem;

class TextRasterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        font = fonts.Default();
        ASSERT_NE(font, nullptr);
    }
    TextImage Raster(std::string_view text, int size, LineAlignment align = LineAlignment::Center) {
        TextImage image;
        EXPECT_TRUE(TextRaster::Rasterise(*font, text, size, align, image)) << text;
        return image;
    }
    int WidthOf(std::string_view text, int size) { return Raster(text, size).width; }

    FontLibrary fonts{test::FontsFolder()};
    std::shared_ptr<Font> font;
};

// The leftmost and rightmost columns with any coverage in rows [y0, y1); -1, -1 when there is none.
struct Ink {
    int first = -1, last = -1;
};
Ink InkColumns(const TextImage& image, int y0, int y1) {
    Ink ink;
    for (int x = 0; x < image.width; ++x)
        for (int y = y0; y < y1; ++y)
            if (image.Alpha(x, y) > 0) {
                if (ink.first < 0) ink.first = x;
                ink.last = x;
                break;
            }
    return ink;
}

int CoveredPixels(const TextImage& image) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) n += image.Alpha(x, y) > 0;
    return n;
}

// UI layout sizes boxes and shrinks labels to fit from these sizes: they stay what labels measured
// before (the widths then came from hinted advances, within a pixel or two per glyph).
TEST_F(TextRasterTest, ALineIsAsWideAsItsAdvanceAndLinesStackAtTheFontsLineHeight) {
    struct Case {
        const char* text;
        int size;
        int width, height;
    };
    for (const Case& c : {Case{"GO", 100, 167, 117}, Case{"Level 1", 100, 404, 117},
                          Case{"Level 1", 48, 194, 56}, Case{"Tap a shape to turn it \u21bb", 60, 808, 70},
                          Case{"a\nb", 100, 72, 234}, Case{"Short\nA much longer line\nmid", 48, 507, 168}}) {
        const TextImage image = Raster(c.text, c.size);
        EXPECT_EQ(image.height, c.height) << c.text << " at " << c.size;
        EXPECT_NEAR(image.width, c.width, std::max(2, c.width / 50)) << c.text << " at " << c.size;
        EXPECT_EQ(image.rgba.size(), size_t(image.width) * size_t(image.height) * 4);
    }
    const FontFace face = font->Face(60);
    EXPECT_EQ(Raster("Moves", 60).height, face.lineHeight);
    EXPECT_EQ(Raster("Moves\nleft\n3", 60).height, 3 * face.lineHeight);
    EXPECT_EQ(Raster("\n\nx", 60).height, 3 * face.lineHeight) << "empty lines count";
    int previous = 0;
    for (const char* text : {"M", "Mo", "Mov", "Move", "Moves", "Moves left"}) {
        const int width = WidthOf(text, 60);
        EXPECT_GT(width, previous) << text;
        previous = width;
    }
    EXPECT_NEAR(WidthOf("Moves", 120), 2 * WidthOf("Moves", 60), 2) << "the pixel size is pixels per em";
    EXPECT_EQ(Raster("x", 0).height, font->Face(Font::kMinPixelSize).lineHeight) << "sizes are clamped";
}

TEST_F(TextRasterTest, GlyphsSitOnTheBaselineWithDescendersBelowIt) {
    const FontFace face = font->Face(100);
    const TextImage caps = Raster("HH", 100);
    int top = caps.height, bottom = -1;
    for (int y = 0; y < caps.height; ++y)
        if (InkColumns(caps, y, y + 1).first >= 0) top = std::min(top, y), bottom = y;
    EXPECT_NEAR(bottom, face.ascent - 1, 1) << "capitals end on the baseline";
    EXPECT_NEAR(bottom - top, 73, 2) << "the font's cap height";
    const TextImage descender = Raster("Hp", 100);
    EXPECT_GE(InkColumns(descender, face.ascent + 15, descender.height).first, 0) << "p reaches below";
}

TEST_F(TextRasterTest, PairsTheFontKernsSitCloser) {
    EXPECT_LT(WidthOf("AV", 100), WidthOf("A", 100) + WidthOf("V", 100) - 3);
    EXPECT_NEAR(WidthOf("HH", 100), 2 * WidthOf("H", 100), 1) << "a pair without kerning";
}

// A short line under a long one made of the same letter: where the short line's ink starts and ends
// tells its alignment.
TEST_F(TextRasterTest, EachLineIsAlignedWithinTheWidestLine) {
    const FontFace face = font->Face(60);
    for (LineAlignment align : {LineAlignment::Left, LineAlignment::Center, LineAlignment::Right}) {
        const TextImage image = Raster("HHHHHHHH\nHH", 60, align);
        const Ink wide = InkColumns(image, 0, face.lineHeight);
        const Ink narrow = InkColumns(image, face.lineHeight, 2 * face.lineHeight);
        ASSERT_GE(narrow.first, 0);
        EXPECT_LT(narrow.last - narrow.first, (wide.last - wide.first) / 2);
        switch (align) {
            case LineAlignment::Left:
                EXPECT_NEAR(narrow.first, wide.first, 1);
                break;
            case LineAlignment::Center:
                EXPECT_NEAR(narrow.first + narrow.last, wide.first + wide.last, 2);
                break;
            case LineAlignment::Right:
                EXPECT_NEAR(narrow.last, wide.last, 1);
                break;
        }
    }
}

// Bytes that are not UTF-8 draw the replacement character, one for each bad sequence, and reading
// never runs past the end of the text.
// Wrapping: every line fits, the words come back in order with the spaces at the breaks dropped, a word
// too long for a line breaks after a '/', and breaks already there stay.
TEST_F(TextRasterTest, WrapBreaksAtSpacesThenAtSlashesAndEveryLineFits) {
    struct Case {
        std::string text;
        int width;
    } cases[] = {
        {"the last good version keeps running on while the file is fixed", 300},
        {"/home/author/my_levels/levels/line_04.json: Level: Movez: unknown field", 320},
        {"first line\nsecond line that is a good deal longer than the first", 260},
        {"short", 400},
    };
    for (const Case& c : cases) {
        const std::string wrapped = TextRaster::Wrap(*font, c.text, 32, c.width);
        EXPECT_EQ(TextRaster::MeasureWidth(*font, wrapped, 32), Raster(wrapped, 32).width);
        EXPECT_LE(TextRaster::MeasureWidth(*font, wrapped, 32), c.width) << wrapped;
        std::string joined = wrapped;
        std::string original = c.text;
        std::erase_if(joined, [](char ch) { return ch == ' ' || ch == '\n'; });
        std::erase_if(original, [](char ch) { return ch == ' ' || ch == '\n'; });
        EXPECT_EQ(joined, original) << "nothing lost or added";
        EXPECT_GE(std::count(wrapped.begin(), wrapped.end(), '\n'),
                  std::count(c.text.begin(), c.text.end(), '\n'));
    }
    EXPECT_EQ(TextRaster::Wrap(*font, "short", 32, 400), "short");
    const std::string path = TextRaster::Wrap(*font, "/home/author/my_levels/levels/line_04.json", 32, 320);
    ASSERT_NE(path.find('\n'), std::string::npos);
    EXPECT_EQ(path[path.find('\n') - 1], '/') << path;
    // Narrower than one character: one per line, and it still ends.
    EXPECT_EQ(TextRaster::Wrap(*font, "abc", 32, 1), "a\nb\nc");
}

TEST_F(TextRasterTest, BadUtf8DrawsReplacementCharacters) {
    struct Case {
        const char* name;
        std::string text, readAs;
    };
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    const std::vector<Case> cases = {
        {"a byte no UTF-8 has", "x\xFFy", "x" + r + "y"},
        {"stray continuation bytes", "\x80\xBFx", r + r + "x"},
        {"an overlong slash", "x\xC0\xAFy", "x" + r + "y"},
        {"a surrogate", "x\xED\xA0\x80y", "x" + r + "y"},
        {"past U+10FFFF", "x\xF4\x90\x80\x80y", "x" + r + "y"},
        {"cut short at the end", "x\xE2\x86", "x" + r},
        {"cut short before a letter",
         "\xF0\x9F"
         "a",
         r + "a"},
        {"only a lead byte", "\xE2", r},
    };
    for (const Case& c : cases) {
        const TextImage bad = Raster(c.text, 40);
        const TextImage expected = Raster(c.readAs, 40);
        EXPECT_GT(CoveredPixels(bad), 0) << c.name;
        EXPECT_EQ(bad.width, expected.width) << c.name;
        EXPECT_TRUE(bad.rgba == expected.rgba) << c.name << ": not drawn as " << c.readAs;
    }
}

TEST_F(TextRasterTest, ACharacterTheFontLacksDrawsItsMissingGlyphBox) {
    const TextImage missing = Raster("\xE4\xB8\x80", 60);  // U+4E00: no CJK in the bundled font
    EXPECT_GT(CoveredPixels(missing), 20);
    const TextImage other = Raster("\xE4\xB8\x81", 60);  // U+4E01: the same box
    EXPECT_TRUE(missing.rgba == other.rgba);
}

// A folder of bad font files, each logged once by name and drawing nothing.
class BadFontTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(temp.path.empty()); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string BundledFontBytes() {
        std::ifstream in(std::string(test::FontsFolder()) + "/DejaVuSans-Bold.ttf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    test::TempFolder temp{"tether_fonts"};
    const std::string& folder = temp.path;
    RenderSystem render;  // headless: an upload would only record the size
};

TEST_F(BadFontTest, AFileThatIsNotAFontIsLoggedOnceAndDrawsNothing) {
    const std::string font = BundledFontBytes();
    ASSERT_GT(font.size(), 100000u);
    // A TrueType header with one table that lies past the end of the file.
    std::string lying("\x00\x01\x00\x00\x00\x01\x00\x10\x00\x00\x00\x00", 12);
    lying += std::string("cmap\x00\x00\x00\x00\xff\xff\xff\x00\x00\x00\x00\x40", 16);
    struct Case {
        std::string path;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {TETHER_SOURCE_DIR "/tests/platform/ui/fonts/NotAFont.ttf", "not a TrueType font"},
        {Write("Truncated.ttf", font.substr(0, 4096)), "not a TrueType font"},
        {Write("Lying.ttf", lying), "not a TrueType font"},
        {Write("Empty.ttf", ""), "the file is empty"},
        {folder + "/Missing.ttf", "No such file or directory"},
        {folder, "not a regular file"},
    };
    for (const Case& c : cases) {
        RecordingLogSink log;
        Font bad("Bad", c.path);
        TextRaster raster;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(raster.Update(render, bad, "Level 1", 40 + i, LineAlignment::Center), nullptr)
                << c.path;
            EXPECT_FALSE(bad.Face(40)) << c.path;
        }
        TextImage image;
        EXPECT_FALSE(TextRaster::Rasterise(bad, "x", 40, LineAlignment::Left, image));
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(raster.rasterCount(), 0);
        EXPECT_EQ(log.Count("Font: cannot open " + c.path + ": " + c.reason), 1) << c.path;
        EXPECT_EQ(log.lines.size(), 1u) << c.path;
    }
}

TEST_F(BadFontTest, NothingToDrawGivesNoTextureAndNoLogLine) {
    FontLibrary fonts(test::FontsFolder());
    RecordingLogSink log;
    TextRaster raster;
    EXPECT_EQ(raster.Update(render, *fonts.Default(), "", 60, LineAlignment::Center), nullptr);
    EXPECT_EQ(raster.Update(render, *fonts.Default(), "\n\n", 60, LineAlignment::Center), nullptr);
    EXPECT_EQ(raster.rasterCount(), 0);
    EXPECT_EQ(raster.width(), 0);
    EXPECT_TRUE(log.lines.empty());
    // The same font still draws.
    const Texture* texture = raster.Update(render, *fonts.Default(), "12", 60, LineAlignment::Center);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->height(), fonts.Default()->Face(60).lineHeight);
    EXPECT_EQ(raster.rasterCount(), 1);
}

}  // namespace
}  // namespace tether
