#pragma once
// The GL API the renderer uses: OpenGL 3.3 core on the desktop, OpenGL ES 3.0 / WebGL 2 in the
// browser. Only calls both have are used.

#if defined(__EMSCRIPTEN__) || defined(NANADAY_GLES3)
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
