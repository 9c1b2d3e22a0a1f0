#pragma once
// The GL entry points of the render module: libepoxy's loader on the desktop; on the web, the
// browser's WebGL2 (OpenGL ES 3.0) through emscripten's own headers, with no loader at all.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace tether {

// The context's version times ten (33 for 3.3) and whether it is desktop GL rather than ES.
inline int GlContextVersion() {
#ifdef __EMSCRIPTEN__
    return 30;  // WebGL2 is ES 3.0
#else
    return epoxy_gl_version();
#endif
}

inline bool GlContextIsDesktop() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

}  // namespace tether
