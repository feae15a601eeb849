#pragma once
// The renderer's shader programs and the numbers their sources share with the code that feeds
// them. The bodies are written in what GLSL 3.30 core and GLSL ES 3.00 have in common (explicit
// precision where ES asks for it, float literals, no implicit conversions), so the desktop
// (OpenGL 3.3) and the browser (WebGL2) compile the same text: only the prelude differs, the
// first lines that name the language and its default precision.
#include "platform/frontend/render/Gl.h"

#include <string>

namespace eng::desktop {

// The #version and precision lines for the current context, chosen from its GL_VERSION.
const char* shader_prelude();
// A shader from its body, after the prelude and `defines`; 0 with the compiler's log in `err`.
GLuint compile_shader(GLenum kind, const char* body, std::string& err, const std::string& defines = "");
// A program from its two bodies; 0 with the compiler's or linker's log in `err`.
GLuint link_program(const char* vertex_body, const char* fragment_body, std::string& err,
                    const std::string& defines = "");

// What a UI vertex draws (the UI program's a_kind); solids and pictures are drawn by programs of
// their own (ui_program_of).
// kPicture samples the pictures' atlas; kPictureShut draws it greyed, for a control that is shut.
enum UiKind { kSolid = 0, kText = 1, kBold = 2, kScope = 3, kDisc = 4, kPicture = 5, kPictureShut = 6 };

// Which of the UI's programs draws a kind: 0 the flat one, 1 text, masks and discs, 2 pictures.
constexpr int ui_program_of(float kind) { return kind < 0.5f ? 0 : kind > 4.5f ? 2 : 1; }

// The sky is a smooth gradient, so it is worked out at the corners of a coarse screen grid
// and only blended across each cell: a software renderer pays for every instruction of a
// fragment shader at every pixel of the sky.
constexpr int kSkyCellsX = 32, kSkyCellsY = 18;

// Texture units the world's programs sample from (the UI's fonts take 0 and 1).
constexpr int kMaterialUnit = 2, kShadowUnit = 3;

// The lit program's variants: what it reads per pixel besides the paint.
enum LitProgram {
  kLitFlat = 0,
  kLitTextured = 1,
  kLitShadowed = 2,  // textured, one filtered lookup of the shadow map
  kLitFlatShadowed = 3,
  kLitSoftShadowed = 4,  // textured, four lookups round each point
};

struct Programs {
  GLuint lit[5] = {0, 0, 0, 0, 0};  // by LitProgram
  GLuint depth = 0, sky = 0, fx = 0, line = 0, ui = 0;
  GLuint ui_solid = 0, ui_picture = 0;  // the UI's flat colours and its pictures (ui: text, masks, discs)
  // Compiles and links them all; false with the compiler's log in `err`.
  bool build(std::string& err);
};

}  // namespace eng::desktop
