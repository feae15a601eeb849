#pragma once
// The renderer's shader programs and the numbers their sources share with the code that feeds
// them. The bodies are written in what GLSL 3.30 core and GLSL ES 3.00 have in common (explicit
// precision where ES asks for it, float literals, no implicit conversions), so the desktop
// (OpenGL 3.3) and the browser (WebGL2) compile the same text: only the prelude differs, the
// first lines that name the language and its default precision.
#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace eng::desktop {

enum class Dialect { Glsl330, Essl300 };
// The lines before every body: the version, and for ES the default precision.
std::string shader_prelude(Dialect d);

// What a UI vertex draws (the UI program's a_kind).
enum UiKind { kSolid = 0, kText = 1, kBold = 2, kScope = 3, kDisc = 4 };

// What an effect vertex draws (the effect program's third texture coordinate).
enum FxShape { kFxSoft = 0, kFxStreak = 1, kFxSolid = 2, kFxSun = 3 };

// The sky is a smooth gradient, so it is worked out at the corners of a coarse screen grid
// and only blended across each cell: a software renderer pays for every instruction of a
// fragment shader at every pixel of the sky.
constexpr int kSkyCellsX = 32, kSkyCellsY = 18;

// Texture units the world's programs sample from (the UI's fonts take 0 and 1).
constexpr int kMaterialUnit = 2, kShadowUnit = 3;

// One stage of one program, as the renderer compiles it; `defines` come between the prelude
// and the body. Listed so that a test can compile every one in both dialects.
struct ShaderSource {
  std::string program;  // "lit", "sky", ...
  GLenum stage;         // GL_VERTEX_SHADER or GL_FRAGMENT_SHADER
  std::string defines;
  const char* body;
};
// Every stage of every program and variant the renderer builds.
std::vector<ShaderSource> shader_sources();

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
  // Compiles and links them all; false with the compiler's log in `err`.
  bool build(std::string& err);
};

}  // namespace eng::desktop
