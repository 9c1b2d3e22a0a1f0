#pragma once
// A PNG file read back for checks: its size and RGBA bytes, rows top first (the engine's own decoder).
#include <stb_image.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tether::test {

struct PngFile {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    std::string error;  // why it did not load; empty when it did

    explicit operator bool() const { return error.empty(); }
    const uint8_t* At(int x, int y) const {
        return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    }

    static PngFile Load(const std::string& path) {
        PngFile png;
        int channels = 0;
        stbi_uc* pixels = stbi_load(path.c_str(), &png.width, &png.height, &channels, 4);
        if (!pixels) {
            png.error = path + ": " + stbi_failure_reason();
            return png;
        }
        png.rgba.assign(pixels, pixels + size_t(png.width) * size_t(png.height) * 4);
        stbi_image_free(pixels);
        return png;
    }
};

}  // namespace tether::test
