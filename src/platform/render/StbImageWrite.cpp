// The PNG writer's implementation, compiled once for the engine (screen captures).
#include "platform/core/ForeignCodeWarnings.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
