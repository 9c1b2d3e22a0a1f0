/*
 * Opens a TrueType file on first demand, checks its tables and turns its line metrics into whole
 * pixels. Face() triggers Load(), which sets the file bytes, their size and the parser state
 * together; Unload() clears them after a failure or at destruction. The parser state reads from
 * those bytes, so both live and end together. FontLibrary creates one shared Font per name,
 * checking only that the file exists.
 */
#include "platform/ui/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/Log.h"

#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define TETHER_FONT_MMAP 1
#endif

namespace tether {

namespace {

// TrueType numbers are big-endian, so they are assembled byte by byte: 0x01 0x02 gives 258 on any
// machine.
uint16_t ReadU16(const unsigned char* p) {
    return uint16_t((p[0] << 8) | p[1]);
}
uint32_t ReadU32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The font parser trusts every offset it reads, so the parts it reads before any glyph is drawn are
// checked against the file's size first: the table directory, and the fixed-size heads of the tables
// it needs. A file of garbage, a truncated font or an outline format it cannot draw is refused here.
// Glyph data itself is trusted: fonts are the game's own assets.
bool TablesInBounds(const unsigned char* data, size_t size) {
    if (size < 12) return false;
    const uint32_t version = ReadU32(data);
    if (version != 0x00010000u && version != 0x74727565u /* 'true' */) return false;
    const size_t count = ReadU16(data + 4);
    // A 12-byte header is followed by 16 bytes per table record, so 10 tables need 172 bytes.
    if (12 + count * 16 > size) return false;
    struct Need {
        const char* tag;
        size_t minLength;
        bool found;
    };
    // "maxp" starts as found, so a font without it passes, but one that is present must still hold
    // 6 bytes.
    Need needs[] = {{"cmap", 4, false}, {"head", 54, false}, {"hhea", 36, false}, {"hmtx", 0, false},
                    {"loca", 0, false}, {"glyf", 0, false},  {"maxp", 6, true}};
    size_t cmap = 0, cmapLength = 0, head = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* entry = data + 12 + i * 16;
        const size_t offset = ReadU32(entry + 8), length = ReadU32(entry + 12);
        // Subtracting avoids an overflow in offset + length where size_t is 32 bits. With size
        // 1000 and offset 900, a length of 101 is refused.
        if (offset > size || length > size - offset) return false;
        for (Need& n : needs) {
            if (std::memcmp(entry, n.tag, 4) != 0) continue;
            if (length < n.minLength) return false;
            n.found = true;
        }
        if (std::memcmp(entry, "cmap", 4) == 0) cmap = offset, cmapLength = length;
        if (std::memcmp(entry, "head", 4) == 0) head = offset;
    }
    for (const Need& n : needs)
        if (!n.found) return false;
    // Reading at head + 18 is in bounds because the loop accepted "head" only with at least 54
    // bytes.
    if (ReadU16(data + head + 18) == 0) return false;  // units per em: every scale divides by it
    // The encoding records, and where each says its subtable starts.
    const size_t encodings = ReadU16(data + cmap + 2);
    if (4 + encodings * 8 > cmapLength) return false;
    // Subtable offsets count from the start of "cmap", not of the file, hence the comparison with
    // cmapLength.
    for (size_t i = 0; i < encodings; ++i)
        if (ReadU32(data + cmap + 4 + i * 8 + 4) + size_t(6) > cmapLength) return false;
    return true;
}

}  // namespace

Font::Font(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}

Font::~Font() {
    Unload();
}

FontFace Font::Face(int pixelSize) {
    // failed_ makes a failure final: later calls return an empty face without opening the file or
    // logging again.
    if (!loaded_ && (failed_ || !Load())) return {};
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(info_.get(), &ascent, &descent, &lineGap);
    FontFace face;
    face.info = info_.get();
    // pixelSize is the height of the em square, so a font with 2048 units per em at size 64 gets a
    // scale of 1/32.
    face.scale = stbtt_ScaleForMappingEmToPixels(info_.get(), float(pixelSize));
    // Rounded up, less a hair, so that a metric of exactly whole pixels is not pushed one further.
    const auto up = [](float v) { return int(std::ceil(v - 1e-3f)); };
    // With the hair of 0.001 taken off, 45.0004 stays 45 while 45.2 becomes 46.
    face.ascent = up(float(ascent) * face.scale);
    // Descent is normally negative, so subtracting it adds the depth below the baseline: 1900,
    // -500 and a gap of 0 give 2400 units. The minimum of 1 keeps lines advancing at tiny sizes.
    face.lineHeight = std::max(1, up(float(ascent - descent + lineGap) * face.scale));
    return face;
}

bool Font::Load() {
    const auto fail = [this](const std::string& reason) {
        Unload();
        failed_ = true;
        Log::Write("Font: cannot open " + path_ + ": " + reason);
        return false;
    };
#if defined(TETHER_FONT_MMAP)
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    // An empty file is caught here because mmap refuses a length of zero with a less helpful
    // error.
    const char* bad = ::fstat(fd, &st) != 0  ? std::strerror(errno)
                      : !S_ISREG(st.st_mode) ? "not a regular file"
                      : st.st_size == 0      ? "the file is empty"
                                             : nullptr;
    if (bad) {
        ::close(fd);
        return fail(bad);
    }
    void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // Saved before close(), which may overwrite errno.
    const int mapError = errno;
    ::close(fd);  // the mapping keeps the file
    if (map == MAP_FAILED) return fail(std::strerror(mapError));
    // Set before the font is parsed, so that a failure below lets Unload() release the mapping.
    bytes_ = static_cast<const unsigned char*>(map);
    size_ = size_t(st.st_size);
    mapped_ = true;
#else
    std::ifstream in(path_, std::ios::binary);
    if (!in) return fail(std::strerror(errno));
    owned_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("read error");
    if (owned_.empty()) return fail("the file is empty");
    bytes_ = owned_.data();
    size_ = owned_.size();
#endif
    info_ = std::make_unique<stbtt_fontinfo>();
    // The bounds check must run first, since stbtt_InitFont follows the file's offsets without
    // knowing its size.
    if (!TablesInBounds(bytes_, size_) || !stbtt_InitFont(info_.get(), bytes_, 0))
        return fail("not a TrueType font");
    loaded_ = true;
    return true;
}

void Font::Unload() {
#if defined(TETHER_FONT_MMAP)
    // munmap needs the original pointer and size, so this comes before they are cleared. Clearing
    // mapped_ afterwards makes a second Unload() harmless.
    if (mapped_) ::munmap(const_cast<unsigned char*>(bytes_), size_);
#endif
    mapped_ = false;
    bytes_ = nullptr;
    size_ = 0;
    owned_ = {};
    info_.reset();
    loaded_ = false;
}

std::shared_ptr<Font> FontLibrary::Get(std::string_view name, std::string* error) {
    for (const auto& f : fonts_)
        if (f->name() == name) return f;
    const std::string path = folder_ + "/" + std::string(name) + ".ttf";
    std::error_code ec;
    // A missing file is not remembered, so a later call with the same name looks on disk again.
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
    // The flag limits the message to one per library, though each call still retries the lookup.
    if (!font && !defaultMissingLogged_) {
        defaultMissingLogged_ = true;
        Log::Write("FontLibrary: the default font is missing: " + error);
    }
    return font;
}

}  // namespace tether
