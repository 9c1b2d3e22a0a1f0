// The font rasteriser's implementation, compiled once for the engine (Font and TextRaster include only
// its declarations).
#include "platform/core/ForeignCodeWarnings.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
