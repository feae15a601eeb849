/*
 * Holds the GLSL bodies of the four programs and turns them into linked OpenGL programs.
 * Programs::build links each pair through link_program, which has compile_shader put the current
 * context's prelude before each body, so a context must be current. A failure travels back up as 0
 * with the log in `err`, and the shader or program that failed is deleted. Attribute locations
 * here must match the vertex arrays set up in Renderer::Impl::init, and uniform names the strings
 * the passes look up.
 */
#include "platform/desktop/Shaders.h"

#include <cstring>

namespace eng::desktop {
namespace {

// The normal is passed on without being normalised, since interpolation would shorten it anyway;
// the fragment shader does it. The world position goes along for the checker and the fog.
const char* const kMeshVs = R"(layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_nrm;
uniform mat4 u_model;
uniform mat4 u_viewproj;
uniform mat3 u_normal;
out vec3 v_world;
out vec3 v_nrm;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  v_world = w.xyz;
  v_nrm = u_normal * a_nrm;
  gl_Position = u_viewproj * w;
})";
// The checker takes the parity of 4-unit cells: the point x = 5, z = 9 lies in cell (1, 2), sum 3,
// and keeps its full colour, while (1, 1) lies in cell (0, 0) and is darkened to 0.86. Ambient
// light blends from a warm tone on faces looking down to a bluish one on faces looking up. Glowing
// meshes skip the light but not the fog.
const char* const kMeshFs = R"(in vec3 v_world;
in vec3 v_nrm;
uniform vec4 u_color;
uniform vec3 u_sun;
uniform vec3 u_eye;
uniform vec3 u_fog;
uniform float u_fog_density;
uniform int u_mode;  // Shading: 0 lit, 1 glowing (unlit), 2 lit and checkered
out vec4 o_color;
void main() {
  vec3 base = u_color.rgb;
  vec3 col;
  if (u_mode == 1) {
    col = base;
  } else {
    if (u_mode == 2) {
      vec2 cell = floor(v_world.xz / 4.0);
      base *= mix(0.86, 1.0, mod(cell.x + cell.y, 2.0));
    }
    vec3 n = normalize(v_nrm);
    float diff = max(dot(n, u_sun), 0.0);
    vec3 amb = mix(vec3(0.30, 0.28, 0.26), vec3(0.46, 0.52, 0.60), n.y * 0.5 + 0.5);
    col = base * (amb + diff * vec3(1.0, 0.95, 0.85) * 0.8);
  }
  vec3 to_eye = v_world - u_eye;
  float dd = dot(to_eye, to_eye) * (u_fog_density * u_fog_density);  // (distance x density) squared
  col = mix(col, u_fog, 1.0 - exp(-dd));
  o_color = vec4(col, u_color.a);
})";
const char* const kSkyVs = R"(uniform ivec2 u_cells;
uniform vec3 u_fwd;
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec2 u_tan;  // tan(fov/2) x aspect, tan(fov/2)
uniform vec3 u_sun;
uniform vec3 u_fog;
out vec3 v_col;
const ivec2 kCorner[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(1, 1), ivec2(0, 0), ivec2(1, 1), ivec2(0, 1));
void main() {
  int cell = gl_VertexID / 6;
  ivec2 at = ivec2(cell % u_cells.x, cell / u_cells.x) + kCorner[gl_VertexID % 6];
  vec2 p = vec2(at) / vec2(u_cells) * 2.0 - 1.0;
  vec3 d = normalize(u_fwd + u_right * p.x * u_tan.x + u_up * p.y * u_tan.y);
  vec3 zenith = vec3(0.26, 0.47, 0.80);
  vec3 col = mix(u_fog, zenith, pow(clamp(d.y, 0.0, 1.0), 0.6));
  if (d.y < 0.0) col = mix(u_fog, vec3(0.42, 0.40, 0.34), clamp(-d.y * 4.0, 0.0, 1.0));
  float s = max(dot(d, u_sun), 0.0);
  col += vec3(1.0, 0.9, 0.7) * (pow(s, 64.0) * 0.5 + pow(s, 12.0) * 0.18);
  v_col = col;
  gl_Position = vec4(p, 0.9999, 1.0);
})";
const char* const kSkyFs = R"(in vec3 v_col;
out vec4 o_color;
void main() { o_color = vec4(v_col, 1.0); })";
const char* const kLineVs = R"(layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_col;
uniform mat4 u_viewproj;
out vec3 v_col;
void main() { v_col = a_col; gl_Position = u_viewproj * vec4(a_pos, 1.0); })";
const char* const kLineFs = R"(in vec3 v_col;
out vec4 o_color;
void main() { o_color = vec4(v_col, 1.0); })";
// Turns window pixels with y down into clip space with y up: at a width of 1280, x = 320 becomes
// -0.5, and y = 0 becomes 1, the top edge.
const char* const kUiVs = R"(layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_col;
layout(location = 3) in float a_kind;
uniform vec2 u_size;
out vec2 v_uv;
out vec4 v_col;
out float v_kind;
void main() {
  v_uv = a_uv;
  v_col = a_col;
  v_kind = a_kind;
  gl_Position = vec4(a_pos.x / u_size.x * 2.0 - 1.0, 1.0 - a_pos.y / u_size.y * 2.0, 0.0, 1.0);
})";
// The kind arrives as an interpolated float, so it is compared with half-unit margins instead of
// for equality. Kind 0 matches no branch and stays solid. For the scope and the disc, v_uv is the
// offset from the centre, with the rim at length 1.
const char* const kUiFs = R"(in vec2 v_uv;
in vec4 v_col;
in float v_kind;
uniform sampler2D u_font;
uniform sampler2D u_bold;
out vec4 o_color;
void main() {
  float a = 1.0;
  if (v_kind > 0.5 && v_kind < 1.5) a = texture(u_font, v_uv).r;
  else if (v_kind > 1.5 && v_kind < 2.5) a = texture(u_bold, v_uv).r;
  else if (v_kind > 2.5 && v_kind < 3.5) a = smoothstep(0.985, 1.0, length(v_uv));  // outside the scope's circle
  else if (v_kind > 3.5) a = 1.0 - smoothstep(0.9, 1.0, length(v_uv));             // a disc
  o_color = vec4(v_col.rgb, v_col.a * a);
})";

// The context's own version: desktop OpenGL says "4.6 (Core Profile) ...", OpenGL ES and
// WebGL2 (through emscripten) say "OpenGL ES 3.0 ...".
bool es_context() {
  // glGetString returns null without a current context; that counts as desktop OpenGL.
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return version && std::strncmp(version, "OpenGL ES", 9) == 0;
}

}  // namespace

const char* shader_prelude() {
  // #line 1: the compiler's messages count the body's lines.
  static const char* const kDesktop = "#version 330 core\n#line 1\n";
  // GLSL ES has no default float precision in fragment shaders, so the bodies would not compile
  // without these lines.
  static const char* const kEs = "#version 300 es\nprecision highp float;\nprecision highp int;\n#line 1\n";
  return es_context() ? kEs : kDesktop;
}

GLuint compile_shader(GLenum kind, const char* body, std::string& err) {
  GLuint s = glCreateShader(kind);
  // OpenGL joins the two strings in order; the prelude must be first because #version has to
  // precede everything but comments and white space.
  const char* parts[2] = {shader_prelude(), body};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    err = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link_program(const char* vs_body, const char* fs_body, std::string& err) {
  GLuint v = compile_shader(GL_VERTEX_SHADER, vs_body, err);
  if (!v) return 0;
  GLuint f = compile_shader(GL_FRAGMENT_SHADER, fs_body, err);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // A shader that is still attached is only marked for deletion here and goes away with its
  // program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    err = std::string("shader link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// The chain stops at the first failure, so `err` describes that program and the ones after it are
// not attempted.
bool Programs::build(std::string& err) {
  return (mesh = link_program(kMeshVs, kMeshFs, err)) && (sky = link_program(kSkyVs, kSkyFs, err)) &&
         (line = link_program(kLineVs, kLineFs, err)) && (ui = link_program(kUiVs, kUiFs, err));
}

}  // namespace eng::desktop
