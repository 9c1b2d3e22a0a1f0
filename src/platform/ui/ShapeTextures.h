#pragma once
// Anti-aliased white shape masks (rounded rectangles, circles, rings, stars) made on the CPU from
// signed distances at the exact pixel size an Image is laid out at, and kept as textures for the
// overlay pass. Images of equal shape and size share one texture (a row of stars costs one).
//
// Internal to the UI module; owned by the UiSystem and used in its draw submission, with the GL
// context current. A texture that no image has used for kEvictAfterFrames frames is released, so a
// resized element leaves nothing behind for long. Steady frames allocate nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/ui/Image.h"

namespace tether {

class RenderSystem;

// Coverage (0..1) of the pixel whose centre is `p` (pixels from the shape's centre, y up) for a shape of
// `size` pixels. Exposed for tests.
float ShapeCoverage(ImageShape shape, Vec2 size, float cornerRadius, float outlineWidth, Vec2 p);

class ShapeTextures {
  public:
    static constexpr uint64_t kEvictAfterFrames = 300;
    static constexpr int kMaxSide = 2048;

    // The mask for this shape at this size (rounded to whole pixels), made on first use; null when the
    // size is empty or the upload failed.
    const Texture* Get(RenderSystem& render, ImageShape shape, Vec2 size, float cornerRadius,
                       float outlineWidth, uint64_t frame);
    void Evict(uint64_t frame);
    size_t size() const { return entries_.size(); }

  private:
    struct Key {
        ImageShape shape;
        int width, height, radius, outline;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Entry {
        Key key;
        std::unique_ptr<Texture> texture;
        uint64_t lastUsed;
        bool ok;
    };
    std::vector<Entry> entries_;
    std::vector<uint32_t> pixels_;
};

}  // namespace tether
