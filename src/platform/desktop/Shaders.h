#pragma once
// The renderer's programs: lit meshes, the sky, debug lines and the UI batch, with the numbers
// their sources share with the code that feeds them.
//
// Each shader is written once, as a body in the common subset of GLSL 3.30 core and GLSL ES 3.00
// (no #version line, no precision statements): compile_shader puts the prelude of the context
// it runs in before it, "#version 330 core" for desktop OpenGL 3.3, "#version 300 es" with
// highp precision for OpenGL ES 3.0 and WebGL2.
#include "platform/desktop/Gl.h"

#include <string>

namespace eng::desktop {

// How the mesh program shades a mesh (its u_mode).
enum class Shading {
  Lit = 0,
  Glowing = 1,    // unlit: muzzle flashes and bullet streaks
  Checkered = 2,  // lit, with a faint 4-unit checker (floors)
};

// What a UI vertex draws (the UI program's a_kind).
enum UiKind { kSolid = 0, kText = 1, kBold = 2, kScope = 3, kDisc = 4 };

// The sky is a smooth gradient, so it is worked out at the corners of a coarse screen grid
// and only blended across each cell: a software renderer pays for every instruction of a
// fragment shader at every pixel of the sky.
constexpr int kSkyCellsX = 32, kSkyCellsY = 18;

// The #version and precision lines for the current context, chosen from its GL_VERSION.
const char* shader_prelude();
// A shader from its body, after the prelude; 0 with the compiler's log in `err`.
GLuint compile_shader(GLenum kind, const char* body, std::string& err);
// A program from its two bodies; 0 with the compiler's or linker's log in `err`.
GLuint link_program(const char* vertex_body, const char* fragment_body, std::string& err);

struct Programs {
  GLuint mesh = 0, sky = 0, line = 0, ui = 0;
  // Compiles and links them all; false with the compiler's log in `err`.
  bool build(std::string& err);
};

}  // namespace eng::desktop
