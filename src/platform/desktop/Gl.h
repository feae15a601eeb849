#pragma once
// OpenGL for the renderer: desktop OpenGL 3.3 through libepoxy, or OpenGL ES 3.0 in the web
// build, where emscripten maps it onto WebGL2. The renderer keeps to what both have.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
