# The web build's libraries: built from Debian's source packages by scripts/web-deps.sh into
# TETHER_WEB_PREFIX, and given here the target names the native build gets from find_package and
# pkg-config, so the modules' CMakeLists are the same for both builds.
set(TETHER_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Where scripts/web-deps.sh installed the web libraries")
set(_inc "${TETHER_WEB_PREFIX}/include")
set(_lib "${TETHER_WEB_PREFIX}/lib")
if(NOT EXISTS "${_lib}/libSDL2.a")
  message(FATAL_ERROR "no web libraries under ${TETHER_WEB_PREFIX}: run scripts/web-deps.sh (./web.sh does)")
endif()

# tether_web_library(<target> <include dirs> <archives...>): an imported static target whose headers are
# system headers (no warnings from them).
function(tether_web_library target includes)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${includes}")
  set(archives)
  foreach(a IN LISTS ARGN)
    list(APPEND archives "${_lib}/${a}")
  endforeach()
  set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES "${archives}")
endfunction()

# SDL's headers are included both as <SDL.h> and <SDL2/SDL.h>; emcc would otherwise find its own SDL 1.
tether_web_library(SDL2::SDL2 "${_inc}/SDL2;${_inc}" libSDL2.a)
# The stb image and font headers, alone in their folder (the host's other headers stay out).
tether_web_library(tether_stb "${_inc}/stb")
tether_web_library(SQLite::SQLite3 "${_inc}" libsqlite3.a)
tether_web_library(PkgConfig::BULLET "${_inc}/bullet" libBulletDynamics.a libBulletCollision.a libLinearMath.a)
tether_web_library(glm::glm "${_inc}")
tether_web_library(nlohmann_json::nlohmann_json "${_inc}")
# The page is downloaded before it plays: its code is optimised for size (with -Os the wasm is 11%
# smaller than with -O2, 6% once compressed); the link's wasm-opt pass takes the same level.
set(TETHER_WEB_OPT "-Os" CACHE STRING "The web build's optimisation level")
set(CMAKE_CXX_FLAGS_RELEASE "${TETHER_WEB_OPT} -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "${TETHER_WEB_OPT} -DNDEBUG")
# The web compiler's libc++ still names the coroutine traits std::experimental (its own header, not ours).
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>")
# The browser's WebGL2 is the GL: there is no loader to link (see platform/render/GlApi.h).
add_library(PkgConfig::EPOXY INTERFACE IMPORTED GLOBAL)
add_link_options(-sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
# emscripten's own OpenAL, over Web Audio.
add_library(tether_openal INTERFACE)
target_link_options(tether_openal INTERFACE -lopenal)

# emcc does not catch C++ exceptions unless asked, and the data loader and the analytics services catch
# the JSON parser's: without this, a broken data file would stop the page instead of being reported.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# libc++ 13 gaps: a <coroutine> shim on the include path and the floating-point charconv shim before
# every source (platform/compat/).
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/src/platform/compat")
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-include${CMAKE_SOURCE_DIR}/src/platform/compat/StdCompat.h>")
