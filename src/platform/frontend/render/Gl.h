#pragma once
// OpenGL for the renderer: desktop OpenGL 3.3 through libepoxy, or OpenGL ES 3.0 in the web
// build, where emscripten maps it onto WebGL2. The renderer keeps to what both have.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

// The depth range: OpenGL ES names it by its float arguments.
inline void depth_range(float near_value, float far_value) {
#ifdef __EMSCRIPTEN__
  glDepthRangef(near_value, far_value);
#else
  glDepthRange(near_value, far_value);
#endif
}
