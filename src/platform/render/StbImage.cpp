// The image decoder's implementation, compiled once for the engine (RenderSystem::LoadTexture; tests
// decode captures with it). Failure reasons are the long, readable ones: they go into log lines.
#include "platform/core/ForeignCodeWarnings.h"

#define STBI_FAILURE_USERMSG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
