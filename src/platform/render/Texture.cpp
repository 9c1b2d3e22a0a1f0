/*
 * Releases a texture's GPU side through its device, if that still exists.
 */
#include "platform/render/Texture.h"

#include "platform/render/GlDevice.h"

namespace tether {

Texture::~Texture() {
    if (GlDevice* device = device_.Get()) device->ReleaseTexture(*this);
}

}  // namespace tether
