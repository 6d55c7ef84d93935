#pragma once
// The OpenGL entry points of the platform: OpenGL 3.3 core on the desktop, linked directly from
// the system's libGL (glvnd exports every core function); OpenGL ES 3.0 (WebGL 2) in the browser.
// The renderer uses only what both have, and asks here which kind of context it runs on.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace engine::platform {

#ifdef __EMSCRIPTEN__
inline constexpr bool kGlEs = true;
inline constexpr int kGlMinimumVersion = 30;  // major * 10 + minor
#else
inline constexpr bool kGlEs = false;
inline constexpr int kGlMinimumVersion = 33;
#endif

}  // namespace engine::platform
