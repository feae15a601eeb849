#include "platform/frontend/render/Shaders.h"

#include <cstring>
#include <iterator>

namespace eng::desktop {
namespace {

// The world: lit per vertex (every face of the world is flat, so a directional sun, the sky's
// ambient and the fog come out exact at the corners and cost nothing per pixel); per pixel only
// the material's texture (TEXTURED) and the sun's shadow (SHADOWS), the quality's choices. Where
// the level's cells are wholly lit or shaded, the sun baked at their corners stands in for the
// shadow map (u_baked 1). SOFT_SHADOWS reads the map four times round each point.
const char* const kLitVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_nrm;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_col;  // the paint; alpha: how open the place is to the sky
layout(location = 4) in float a_layer;
layout(location = 5) in float a_sun;  // whether the sun reaches the corner, as baked
uniform mat4 u_viewproj;
uniform float u_baked;
uniform vec3 u_sun_dir;
uniform vec3 u_sky_col;
uniform vec3 u_ground_col;
uniform vec3 u_eye;
uniform float u_fog_density;
uniform vec4 u_flash;  // a muzzle's light: where, and its reach (0: none)
uniform vec3 u_flash_col;
out vec3 v_tint;
out vec4 v_light;  // the ambient light, and how much of the sun's
out float v_fog;
#ifdef TEXTURED
out vec2 v_uv;
flat out float v_layer;
#endif
#ifdef SHADOWS
uniform mat4 u_shadow_mat;  // world to the shadow map's texture space
uniform float u_shadow_lift;
out vec3 v_shadow;
#endif
void main() {
  vec3 n = a_nrm;
  float ao = a_col.a;
  vec3 amb = mix(u_ground_col, u_sky_col, n.y * 0.5 + 0.5) * ao;
  if (u_flash.w > 0.0) {
    vec3 d = u_flash.xyz - a_pos;
    float dist = max(length(d), 0.001);
    float k = clamp(1.0 - dist / u_flash.w, 0.0, 1.0);
    amb += u_flash_col * (k * k * max(dot(n, d / dist), 0.0));
  }
  float sun = max(dot(n, u_sun_dir), 0.0) * (0.6 + 0.4 * ao) * mix(1.0, a_sun, u_baked);
  vec3 e = a_pos - u_eye;
  float f = 1.0 - exp(-dot(e, e) * u_fog_density * u_fog_density);
  v_light = vec4(amb, sun) * (1.0 - f);
  v_fog = f;
  v_tint = a_col.rgb;
#ifdef TEXTURED
  v_uv = a_uv;
  v_layer = a_layer;
#endif
#ifdef SHADOWS
  // Lifted off the surface along its normal, so that a face in the sun does not shade itself.
  v_shadow = (u_shadow_mat * vec4(a_pos + n * u_shadow_lift, 1.0)).xyz;
#endif
  gl_Position = u_viewproj * vec4(a_pos, 1.0);
})";
const char* const kLitFs = R"(
in vec3 v_tint;
in vec4 v_light;
in float v_fog;
uniform vec3 u_sun_col;
uniform vec3 u_fog_col;
#ifdef TEXTURED
in vec2 v_uv;
flat in float v_layer;
uniform mediump sampler2DArray u_materials;
#endif
#ifdef SHADOWS
in vec3 v_shadow;
uniform highp sampler2DShadow u_shadow;
uniform vec2 u_shadow_texel;
#endif
out vec4 o_color;
void main() {
#ifdef TEXTURED
  // Where the texel's alpha is 1 it is a shade the paint colours; where 0, its own colour.
  vec4 t = texture(u_materials, vec3(v_uv, v_layer));
  vec3 albedo = t.rgb * mix(vec3(1.0), v_tint * 2.0, t.a);
#else
  vec3 albedo = v_tint;
#endif
#ifdef SOFT_SHADOWS
  // Four filtered lookups round the point: each blends four comparisons, so the edge of a
  // shadow fades over a few texels.
  vec2 o = u_shadow_texel;
  float lit = 0.25 * (texture(u_shadow, v_shadow + vec3(-o.x, -0.4 * o.y, 0.0)) +
                      texture(u_shadow, v_shadow + vec3(0.4 * o.x, -o.y, 0.0)) +
                      texture(u_shadow, v_shadow + vec3(o.x, 0.4 * o.y, 0.0)) +
                      texture(u_shadow, v_shadow + vec3(-0.4 * o.x, o.y, 0.0)));
#elif defined(SHADOWS)
  // One filtered lookup: four comparisons blended, the edge a texel wide.
  float lit = texture(u_shadow, v_shadow);
#else
  float lit = 1.0;
#endif
  o_color = vec4(albedo * (v_light.rgb + u_sun_col * (v_light.a * lit)) + u_fog_col * v_fog, 1.0);
})";

// The shadow map: depth alone.
const char* const kDepthVs = R"(
layout(location = 0) in vec3 a_pos;
uniform mat4 u_viewproj;
void main() { gl_Position = u_viewproj * vec4(a_pos, 1.0); })";
const char* const kDepthFs = R"(
void main() {})";

const char* const kSkyVs = R"(
uniform ivec2 u_cells;
uniform vec3 u_fwd;
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec2 u_tan;  // tan(fov/2) x aspect, tan(fov/2)
uniform vec3 u_sun_dir;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
uniform vec3 u_below;
uniform float u_covered;  // the height (of a unit direction) below which the land hides the sky
out vec3 v_col;
const ivec2 kCorner[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(1, 1), ivec2(0, 0), ivec2(1, 1), ivec2(0, 1));
vec3 towards(ivec2 at) {
  vec2 p = vec2(at) / vec2(u_cells) * 2.0 - 1.0;
  return normalize(u_fwd + u_right * p.x * u_tan.x + u_up * p.y * u_tan.y);
}
void main() {
  int cell = gl_VertexID / 6;
  ivec2 base = ivec2(cell % u_cells.x, cell / u_cells.x), at = base + kCorner[gl_VertexID % 6];
  vec2 p = vec2(at) / vec2(u_cells) * 2.0 - 1.0;
  vec3 d = towards(at);
  // A cell wholly under the land's horizon is never seen: it folds to a point, and its pixels
  // (which a software renderer would test against the depth one by one) are never visited.
  float top = max(max(towards(base).y, towards(base + ivec2(1, 0)).y),
                  max(towards(base + ivec2(0, 1)).y, towards(base + ivec2(1, 1)).y));
  if (top < u_covered) {
    v_col = vec3(0.0);
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  vec3 col = mix(u_horizon, u_zenith, pow(clamp(d.y, 0.0, 1.0), 0.55));
  if (d.y < 0.0) col = mix(u_horizon, u_below, clamp(-d.y * 5.0, 0.0, 1.0));
  // The glow round the sun, and the haze that brightens the horizon beneath it.
  float s = max(dot(d, u_sun_dir), 0.0);
  col += vec3(1.0, 0.88, 0.68) * (pow(s, 24.0) * 0.35 + pow(s, 4.0) * 0.1 * (1.0 - abs(d.y)));
  v_col = col;
  gl_Position = vec4(p, 0.9999, 1.0);
})";
// The sky's and the debug lines' pixels: the colour their vertices worked out.
const char* const kColourFs = R"(
in vec3 v_col;
out vec4 o_color;
void main() { o_color = vec4(v_col, 1.0); })";

// Effects: camera-facing quads (puffs, sparks, tracers, flashes, the sun's disc), blended; the
// fog takes them with distance. The third texture coordinate is the FxShape.
const char* const kFxVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_uv;
layout(location = 2) in vec4 a_col;
uniform mat4 u_viewproj;
uniform vec3 u_eye;
uniform vec3 u_fog_col;
uniform float u_fog_density;
uniform float u_additive;  // 1: light added to the scene, which the fog dims; 0: smoke, which it tints
out vec3 v_uv;
out vec4 v_col;
void main() {
  vec3 e = a_pos - u_eye;
  float f = 1.0 - exp(-dot(e, e) * u_fog_density * u_fog_density);
  vec3 rgb = mix(mix(a_col.rgb, u_fog_col, f), a_col.rgb * (1.0 - f), u_additive);
  v_col = vec4(rgb, a_col.a);
  v_uv = a_uv;
  gl_Position = u_viewproj * vec4(a_pos, 1.0);
})";
const char* const kFxFs = R"(
in vec3 v_uv;
in vec4 v_col;
out vec4 o_color;
void main() {
  float a;
  if (v_uv.z < 0.5) {  // a soft round puff
    float r = max(1.0 - dot(v_uv.xy, v_uv.xy), 0.0);
    a = r * r;
  } else if (v_uv.z < 1.5) {  // a streak: bright along its middle, fading to its tail (y 0)
    a = max(1.0 - v_uv.x * v_uv.x, 0.0) * v_uv.y;
  } else if (v_uv.z < 2.5) {
    a = 1.0;
  } else {  // the sun: a hard bright disc in a soft ring of glare
    float r = length(v_uv.xy);
    float g = max(1.0 - r, 0.0);
    a = clamp((0.3 - r) * 60.0, 0.0, 1.0) + 0.55 * g * g * g;
  }
  o_color = vec4(v_col.rgb, v_col.a * a);
})";

const char* const kLineVs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_col;
uniform mat4 u_viewproj;
out vec3 v_col;
void main() { v_col = a_col; gl_Position = u_viewproj * vec4(a_pos, 1.0); })";

const char* const kUiVs = R"(
layout(location = 0) in vec2 a_pos;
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
// The UI in three programs, each drawing its own runs of the batch: a software renderer runs
// every branch of a shader at every pixel, so a plate's flat colour must not pay for the
// fonts' and the pictures' lookups. UI_SOLID: a flat colour; UI_PICTURE: the pictures' atlas
// (greyed for a control that is shut); else text, the scope's mask and discs.
const char* const kUiFs = R"(
in vec2 v_uv;
in vec4 v_col;
in float v_kind;
out vec4 o_color;
#if defined(UI_SOLID)
void main() { o_color = v_col; }
#elif defined(UI_PICTURE)
uniform mediump sampler2D u_pictures;
void main() {
  vec4 t = texture(u_pictures, v_uv);
  vec3 rgb = t.rgb;
  if (v_kind > 5.5) rgb = vec3(dot(rgb, vec3(0.3, 0.55, 0.15))) * 0.6;
  o_color = vec4(rgb * v_col.rgb, t.a * v_col.a);
}
#else
uniform mediump sampler2D u_font;
uniform mediump sampler2D u_bold;
void main() {
  float a = 1.0;
  if (v_kind < 1.5) a = texture(u_font, v_uv).r;
  else if (v_kind < 2.5) a = texture(u_bold, v_uv).r;
  else if (v_kind < 3.5) a = smoothstep(0.985, 1.0, length(v_uv));  // outside the scope's circle
  else a = 1.0 - smoothstep(0.9, 1.0, length(v_uv));                // a disc
  o_color = vec4(v_col.rgb, v_col.a * a);
}
#endif
)";

// The variants, as LitProgram numbers them.
const char* const kLitDefines[5] = {"", "#define TEXTURED\n", "#define TEXTURED\n#define SHADOWS\n",
                                    "#define SHADOWS\n", "#define TEXTURED\n#define SHADOWS\n#define SOFT_SHADOWS\n"};

struct ProgramText {
  const char* name;
  const char* vs;
  const char* fs;
};
const ProgramText kOthers[] = {{"depth", kDepthVs, kDepthFs},
                               {"sky", kSkyVs, kColourFs},
                               {"fx", kFxVs, kFxFs},
                               {"line", kLineVs, kColourFs},
                               {"ui", kUiVs, kUiFs}};

// The context's own version: desktop OpenGL says "4.6 (Core Profile) ...", OpenGL ES and
// WebGL2 (through emscripten) say "OpenGL ES 3.0 ...".
bool es_context() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return version && std::strncmp(version, "OpenGL ES", 9) == 0;
}

}  // namespace

const char* shader_prelude() {
  static const char* const kDesktop = "#version 330 core\n";
  static const char* const kEs = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  return es_context() ? kEs : kDesktop;
}

GLuint compile_shader(GLenum kind, const char* body, std::string& err, const std::string& defines) {
  GLuint s = glCreateShader(kind);
  // #line 0 after the defines, and every body starts on a new line: the compiler's messages
  // count the body's lines.
  const char* parts[4] = {shader_prelude(), defines.c_str(), "#line 0\n", body};
  glShaderSource(s, 4, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    err = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + defines + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link_program(const char* vs_body, const char* fs_body, std::string& err, const std::string& defines) {
  GLuint v = compile_shader(GL_VERTEX_SHADER, vs_body, err, defines);
  if (!v) return 0;
  GLuint f = compile_shader(GL_FRAGMENT_SHADER, fs_body, err, defines);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    err = std::string("shader link: ") + defines + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

bool Programs::build(std::string& err) {
  for (int q = 0; q < 5; ++q)
    if (!(lit[q] = link_program(kLitVs, kLitFs, err, kLitDefines[q]))) return false;
  GLuint* slots[] = {&depth, &sky, &fx, &line, &ui};
  for (size_t i = 0; i < std::size(kOthers); ++i)
    if (!(*slots[i] = link_program(kOthers[i].vs, kOthers[i].fs, err))) {
      err = std::string(kOthers[i].name) + " " + err;
      return false;
    }
  if (!(ui_solid = link_program(kUiVs, kUiFs, err, "#define UI_SOLID\n"))) return false;
  if (!(ui_picture = link_program(kUiVs, kUiFs, err, "#define UI_PICTURE\n"))) return false;
  return true;
}

}  // namespace eng::desktop
