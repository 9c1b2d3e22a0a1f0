#include "platform/ui/ShapeTextures.h"

#include <algorithm>
#include <cmath>

#include "platform/render/RenderSystem.h"

namespace tether {

namespace {

float BoxDistance(Vec2 p, Vec2 halfSize, float radius) {
    const Vec2 q = glm::abs(p) - halfSize + Vec2(radius);
    return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Five-pointed star, one point straight up, outer points at `radius`, inner corners at `radius * inner`.
float StarDistance(Vec2 p, float radius, float inner) {
    const Vec2 k1{0.809016994375f, -0.587785252292f};
    const Vec2 k2{-k1.x, k1.y};
    p.x = std::abs(p.x);
    p -= 2.0f * std::max(glm::dot(k1, p), 0.0f) * k1;
    p -= 2.0f * std::max(glm::dot(k2, p), 0.0f) * k2;
    p.x = std::abs(p.x);
    p.y -= radius;
    const Vec2 ba = inner * Vec2(-k1.y, k1.x) - Vec2(0, 1);
    const float h = std::clamp(glm::dot(p, ba) / glm::dot(ba, ba), 0.0f, radius);
    const float s = p.y * ba.x - p.x * ba.y;
    return glm::length(p - ba * h) * (s < 0 ? -1.0f : 1.0f);
}

// Equilateral triangle of side 2 * halfSide, point up, centred on its circumcentre's y lowered so that
// its bounding box is centred.
float TriangleDistance(Vec2 p, float halfSide) {
    const float k = std::sqrt(3.0f);
    const float h = halfSide * k;    // height
    p.y += h * 0.5f - halfSide / k;  // the centroid sits h/3 above the base; the box centre h/2
    p.x = std::abs(p.x) - halfSide;
    p.y = p.y + halfSide / k;
    if (p.x + k * p.y > 0) p = Vec2(p.x - k * p.y, -k * p.x - p.y) * 0.5f;
    p.x -= std::clamp(p.x, -2 * halfSide, 0.0f);
    return -glm::length(p) * (p.y < 0 ? -1.0f : 1.0f);
}

float DiamondDistance(Vec2 p, Vec2 half) {
    // Signed distance to a rhombus with half-diagonals `half`.
    p = glm::abs(p);
    const Vec2 b = half;
    const auto ndot = [](Vec2 a, Vec2 c) { return a.x * c.x - a.y * c.y; };
    const float h = std::clamp(ndot(b - 2.0f * p, b) / glm::dot(b, b), -1.0f, 1.0f);
    const float d = glm::length(p - 0.5f * b * Vec2(1 - h, 1 + h));
    return d * (p.x * b.y + p.y * b.x - b.x * b.y < 0 ? -1.0f : 1.0f);
}

float CrossDistance(Vec2 p, float halfSize, float halfBar) {
    return std::min(BoxDistance(p, {halfSize, halfBar}, 0), BoxDistance(p, {halfBar, halfSize}, 0));
}

}  // namespace

float ShapeCoverage(ImageShape shape, Vec2 size, float cornerRadius, float outlineWidth, Vec2 p) {
    const Vec2 half = size * 0.5f;
    const float shortHalf = std::min(half.x, half.y);
    float d = 0;
    switch (shape) {
        case ImageShape::Rectangle:
            d = BoxDistance(p, half, 0);
            break;
        case ImageShape::RoundedRectangle:
            d = BoxDistance(p, half, std::clamp(cornerRadius, 0.0f, shortHalf));
            break;
        case ImageShape::Circle:
            d = glm::length(p) - shortHalf;
            break;
        case ImageShape::Star: {
            // The points reach the circle's top, the two lower points sit at cos 36° of the radius:
            // lower the star by half the difference so that it looks centred in its box.
            const float r = shortHalf;
            d = StarDistance(p + Vec2(0, r * 0.0955f), r, 0.5f);
            break;
        }
        case ImageShape::Triangle:
            d = TriangleDistance(p, shortHalf);
            break;
        case ImageShape::Diamond:
            d = DiamondDistance(p, half);
            break;
        case ImageShape::Cross:
            d = CrossDistance(p, shortHalf, shortHalf / 3);
            break;
    }
    if (outlineWidth > 0) d = std::abs(d + outlineWidth * 0.5f) - outlineWidth * 0.5f;
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

const Texture* ShapeTextures::Get(RenderSystem& render, ImageShape shape, Vec2 size, float cornerRadius,
                                  float outlineWidth, uint64_t frame) {
    const Key key{shape, std::clamp(int(std::lround(size.x)), 0, kMaxSide),
                  std::clamp(int(std::lround(size.y)), 0, kMaxSide),
                  int(std::lround(std::max(0.0f, cornerRadius))),
                  int(std::lround(std::max(0.0f, outlineWidth)))};
    if (key.width <= 0 || key.height <= 0) return nullptr;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!(it->key == key)) continue;
        if (it->ok && !render.HasPixels(*it->texture)) {  // uploaded to a device since replaced
            entries_.erase(it);
            break;
        }
        it->lastUsed = frame;
        return it->ok ? it->texture.get() : nullptr;
    }
    const Vec2 px{float(key.width), float(key.height)};
    pixels_.resize(size_t(key.width) * size_t(key.height));
    // Rows top first, as textures are stored; byte order R, G, B, A.
    for (int y = 0; y < key.height; ++y) {
        const float py = (px.y * 0.5f) - (float(y) + 0.5f);
        for (int x = 0; x < key.width; ++x) {
            const Vec2 p{float(x) + 0.5f - px.x * 0.5f, py};
            const float c = ShapeCoverage(shape, px, float(key.radius), float(key.outline), p);
            const uint32_t a = uint32_t(std::lround(c * 255.0f));
            uint8_t* out = reinterpret_cast<uint8_t*>(&pixels_[size_t(y) * size_t(key.width) + size_t(x)]);
            out[0] = out[1] = out[2] = 255;
            out[3] = uint8_t(a);
        }
    }
    Entry e{key, std::make_unique<Texture>(), frame, false};
    e.ok = render.UploadTexture(*e.texture, key.width, key.height,
                                reinterpret_cast<const uint8_t*>(pixels_.data()));
    entries_.push_back(std::move(e));
    return entries_.back().ok ? entries_.back().texture.get() : nullptr;
}

void ShapeTextures::Evict(uint64_t frame) {
    std::erase_if(entries_, [frame](const Entry& e) { return frame > e.lastUsed + kEvictAfterFrames; });
}

}  // namespace tether
