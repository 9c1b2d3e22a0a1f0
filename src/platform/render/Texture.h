#pragma once
// A 2D RGBA image for the overlay and world quad passes (UI images, text).
//
// Ownership: whoever makes a Texture owns it (a UI label keeps the texture of its text). Uploading
// goes through RenderSystem::UploadTexture (or GlDevice::UploadTexture); headless, an upload only
// records the size. The GL texture is released with the Texture, if its device still exists.
#include <cstdint>

#include "platform/core/Handle.h"

namespace tether {

class GlDevice;

class Texture : public Referenceable {
public:
    Texture() = default;
    ~Texture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    // True once pixels are on the GPU; false headless.
    bool IsUploaded() const { return glName_ != 0; }
    // Changes with every upload of new pixels: the renderer redraws a frame only when something in it changed.
    uint32_t revision() const { return revision_; }

private:
    friend class GlDevice;
    friend class RenderSystem;
    int width_ = 0, height_ = 0;
    uint32_t glName_ = 0;
    uint32_t revision_ = 0;
    Ref<GlDevice> device_;
};

}  // namespace tether
