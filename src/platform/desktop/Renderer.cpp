#include "platform/desktop/Renderer.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/anim/Animator.h"
#include "platform/core/Camera.h"
#include "platform/core/Object.h"
#include "platform/desktop/Font.h"
#include "platform/fx/Paint.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Widgets.h"

namespace eng::desktop {

void DebugLines::sphere(Vec3 c, float r, DebugColor col) {
  constexpr int kSegments = 24;
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < kSegments; ++i) {
      auto at = [&](int k) {
        float a = 2 * kPi * static_cast<float>(k) / kSegments;
        float u = std::cos(a) * r, v = std::sin(a) * r;
        return axis == 0 ? c + Vec3{u, v, 0} : axis == 1 ? c + Vec3{u, 0, v} : c + Vec3{0, u, v};
      };
      lines_.push_back({at(i), at(i + 1), col});
    }
}

namespace {

// --- Small matrix maths (column-major, as OpenGL reads it) -------------------------------

struct M4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
M4 operator*(const M4& a, const M4& b) {
  M4 r;
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 4; ++i) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + i] * b.m[c * 4 + k];
      r.m[c * 4 + i] = s;
    }
  return r;
}
M4 translate(Vec3 t) {
  M4 r;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}
M4 scale(Vec3 s) {
  M4 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}
M4 rotate(Quat q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  M4 r;
  r.m[0] = 1 - 2 * (y * y + z * z);
  r.m[1] = 2 * (x * y + w * z);
  r.m[2] = 2 * (x * z - w * y);
  r.m[4] = 2 * (x * y - w * z);
  r.m[5] = 1 - 2 * (x * x + z * z);
  r.m[6] = 2 * (y * z + w * x);
  r.m[8] = 2 * (x * z + w * y);
  r.m[9] = 2 * (y * z - w * x);
  r.m[10] = 1 - 2 * (x * x + y * y);
  return r;
}
M4 rot_x(float deg) { return rotate(Quat::axis_angle({1, 0, 0}, deg2rad(deg))); }
M4 rot_y(float deg) { return rotate(Quat::axis_angle({0, 1, 0}, deg2rad(deg))); }
M4 rot_z(float deg) { return rotate(Quat::axis_angle({0, 0, 1}, deg2rad(deg))); }
M4 pose_of(const Object& o) { return translate(o.position()) * rotate(o.rotation()); }
M4 perspective(float fovy_deg, float aspect, float n, float f) {
  M4 r;
  const float t = 1.0f / std::tan(deg2rad(fovy_deg) / 2);
  r.m[0] = t / aspect;
  r.m[5] = t;
  r.m[10] = (f + n) / (n - f);
  r.m[11] = -1;
  r.m[14] = 2 * f * n / (n - f);
  r.m[15] = 0;
  return r;
}
// The engine looks along +z with y up; OpenGL's view space looks along -z.
M4 view_of(Vec3 eye, Quat q) { return scale({1, 1, -1}) * rotate(q.inverse()) * translate(-eye); }
// Normals under a transform with non-uniform scale: the cofactors of its 3x3 part.
void normal_matrix(const M4& a, float out[9]) {
  auto e = [&](int r, int c) { return a.m[c * 4 + r]; };
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      out[c * 3 + r] = e(r1, c1) * e(r2, c2) - e(r1, c2) * e(r2, c1);
    }
}

// --- Shaders ----------------------------------------------------------------------------

const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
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
const char* kMeshFs = R"(#version 330 core
in vec3 v_world;
in vec3 v_nrm;
uniform vec4 u_color;
uniform vec3 u_sun;
uniform vec3 u_eye;
uniform vec3 u_fog;
uniform float u_fog_density;
uniform int u_mode;  // 0 lit, 1 unlit (glowing), 2 lit with a ground grid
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
// The sky is a smooth gradient, so it is worked out at the corners of a coarse screen grid
// and only blended across each cell: a software renderer pays for every instruction of a
// fragment shader at every pixel of the sky.
constexpr int kSkyCellsX = 32, kSkyCellsY = 18;
const char* kSkyVs = R"(#version 330 core
uniform ivec2 u_cells;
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
const char* kSkyFs = R"(#version 330 core
in vec3 v_col;
out vec4 o_color;
void main() { o_color = vec4(v_col, 1.0); })";
const char* kLineVs = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_col;
uniform mat4 u_viewproj;
out vec3 v_col;
void main() { v_col = a_col; gl_Position = u_viewproj * vec4(a_pos, 1.0); })";
const char* kLineFs = R"(#version 330 core
in vec3 v_col;
out vec4 o_color;
void main() { o_color = vec4(v_col, 1.0); })";
const char* kUiVs = R"(#version 330 core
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
const char* kUiFs = R"(#version 330 core
in vec2 v_uv;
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

GLuint compile(GLenum kind, const char* src, std::string& err) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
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
GLuint program(const char* vs, const char* fs, std::string& err) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, err);
  if (!v) return 0;
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, err);
  if (!f) return 0;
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
    err = std::string("shader link: ") + log;
    return 0;
  }
  return p;
}

// --- Meshes -----------------------------------------------------------------------------

struct Vertex {
  float p[3], n[3];
};
struct MeshRange {
  GLint first = 0;  // index offset
  GLsizei count = 0;
};
struct MeshBuilder {
  std::vector<Vertex> v;
  std::vector<uint32_t> i;
  MeshRange begin() const { return {static_cast<GLint>(i.size()), 0}; }
  void end(MeshRange& r) const { r.count = static_cast<GLsizei>(i.size()) - r.first; }
  uint32_t add(Vec3 p, Vec3 n) {
    v.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
    return static_cast<uint32_t>(v.size() - 1);
  }
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { i.insert(i.end(), {a, b, c, a, c, d}); }
};

// A unit cube (-0.5..0.5), a sphere of diameter 1 and a cylinder of diameter 1 and height 1.
MeshRange build_cube(MeshBuilder& b) {
  MeshRange r = b.begin();
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (Vec3 n : normals) {
    Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 w = cross(n, u);
    Vec3 c = n * 0.5f;
    uint32_t a = b.add(c - u * 0.5f - w * 0.5f, n), bb = b.add(c + u * 0.5f - w * 0.5f, n),
             cc = b.add(c + u * 0.5f + w * 0.5f, n), d = b.add(c - u * 0.5f + w * 0.5f, n);
    // Counter-clockwise seen from outside.
    if (dot(cross(u, w), n) > 0) b.quad(a, bb, cc, d);
    else b.quad(a, d, cc, bb);
  }
  b.end(r);
  return r;
}
MeshRange build_sphere(MeshBuilder& b) {
  MeshRange r = b.begin();
  constexpr int kSeg = 18, kRings = 12;
  uint32_t base = static_cast<uint32_t>(b.v.size());
  for (int y = 0; y <= kRings; ++y)
    for (int x = 0; x <= kSeg; ++x) {
      float th = kPi * static_cast<float>(y) / kRings, ph = 2 * kPi * static_cast<float>(x) / kSeg;
      Vec3 n{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
      b.add(n * 0.5f, n);
    }
  for (int y = 0; y < kRings; ++y)
    for (int x = 0; x < kSeg; ++x) {
      uint32_t a = base + y * (kSeg + 1) + x, c = a + kSeg + 1;
      b.quad(a, a + 1, c + 1, c);
    }
  b.end(r);
  return r;
}
MeshRange build_cylinder(MeshBuilder& b) {
  MeshRange r = b.begin();
  constexpr int kSeg = 18;
  for (int x = 0; x < kSeg; ++x) {
    float a0 = 2 * kPi * static_cast<float>(x) / kSeg, a1 = 2 * kPi * static_cast<float>(x + 1) / kSeg;
    Vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
    uint32_t p = b.add(n0 * 0.5f + Vec3{0, -0.5f, 0}, n0), q = b.add(n1 * 0.5f + Vec3{0, -0.5f, 0}, n1),
             s = b.add(n1 * 0.5f + Vec3{0, 0.5f, 0}, n1), t = b.add(n0 * 0.5f + Vec3{0, 0.5f, 0}, n0);
    b.quad(p, t, s, q);
    for (float cap : {0.5f, -0.5f}) {
      Vec3 n{0, cap * 2, 0};
      uint32_t c = b.add({0, cap, 0}, n), e0 = b.add(n0 * 0.5f + Vec3{0, cap, 0}, n),
               e1 = b.add(n1 * 0.5f + Vec3{0, cap, 0}, n);
      if (cap > 0) b.i.insert(b.i.end(), {c, e1, e0});
      else b.i.insert(b.i.end(), {c, e0, e1});
    }
  }
  b.end(r);
  return r;
}

enum class Mesh { Cube, Sphere, Cylinder };

struct Color3 {
  float r, g, b;
};
Color3 tint(Color3 c, float k) { return {c.r * k, c.g * k, c.b * k}; }

// --- The UI batch -------------------------------------------------------------------------

struct UiVertex {
  float x, y, u, v, r, g, b, a, kind;
};
enum Kind { kSolid = 0, kText = 1, kBold = 2, kScope = 3, kDisc = 4 };

}  // namespace

struct Renderer::Impl {
  SceneLook look;
  GLuint mesh_prog = 0, sky_prog = 0, line_prog = 0, ui_prog = 0;
  GLuint mesh_vao = 0, mesh_vbo = 0, mesh_ibo = 0;
  GLuint line_vao = 0, line_vbo = 0;
  GLuint ui_vao = 0, ui_vbo = 0;
  GLuint empty_vao = 0;
  GLuint font_tex[2] = {0, 0};
  GLuint fbo = 0, fbo_color = 0, fbo_depth = 0;
  int fbo_w = 0, fbo_h = 0;
  bool offscreen = false;  // the last frame went to the offscreen frame
  MeshRange meshes[3];
  Font fonts[2];  // regular, bold
  std::vector<UiVertex> ui;
  Vec3 sun = normalize(Vec3{0.45f, 0.8f, 0.3f});
  Vec3 fog{0.72f, 0.8f, 0.88f};
  M4 viewproj;
  Vec3 eye;
  double now = 0;

  // Uniform locations of the mesh program.
  GLint u_model = -1, u_viewproj = -1, u_normal = -1, u_color = -1, u_sun = -1, u_eye = -1, u_fog = -1,
        u_fog_density = -1, u_mode = -1;

  bool init(const std::string& font_dir, std::string& err);
  void ensure_target(int w, int h);
  void draw_mesh(Mesh m, const M4& model, Color3 c, int mode = 0);
  void box(const M4& base, Vec3 centre, Vec3 size, Color3 c, int mode = 0) {
    draw_mesh(Mesh::Cube, base * translate(centre) * scale(size), c, mode);
  }
  void capsule(const M4& base, float radius, float height, Color3 c) {
    const float mid = std::max(0.0f, height - 2 * radius);
    draw_mesh(Mesh::Cylinder, base * scale({2 * radius, mid, 2 * radius}), c);
    draw_mesh(Mesh::Sphere, base * translate({0, mid / 2, 0}) * scale(Vec3{1, 1, 1} * (2 * radius)), c);
    draw_mesh(Mesh::Sphere, base * translate({0, -mid / 2, 0}) * scale(Vec3{1, 1, 1} * (2 * radius)), c);
  }
  void begin_pass(const Camera& cam, const Object& pose, float aspect, float near_plane, float far_plane,
                  float fog_density);
  void sky(const Camera& cam, const Object& pose, float aspect);
  void world(const Engine& e, const Camera& main);
  void collider(const Collider& c, bool static_look);
  void character(const Object& root, const Animator& anim, bool civilian);
  void gun(const M4& at, GunStyle style, int variant, float kick, float scale_by);
  void flash(const ParticleEffect& fx, float size);
  void weapons(const Engine& e, const Camera& main);
  void lines(const std::vector<DebugLines::Line>& l);

  // UI
  void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Rgba c, Kind k,
            const Rect& clip);
  void rect(const Rect& r, Rgba c, const Rect& clip, Kind k = kSolid) {
    quad(r.x0, r.y0, r.x1, r.y1, -1, -1, 1, 1, c, k, clip);
  }
  void text(std::string_view s, const Rect& r, float size_px, Rgba c, bool bold, const Rect& clip);
  void image(const UiItem& it, const Rect& r, Rgba tintc, const Rect& clip);
  void draw_ui(const DrawState& s);
  void flush_ui(int w, int h);
};

bool Renderer::Impl::init(const std::string& font_dir, std::string& err) {
  if (!(mesh_prog = program(kMeshVs, kMeshFs, err)) || !(sky_prog = program(kSkyVs, kSkyFs, err)) ||
      !(line_prog = program(kLineVs, kLineFs, err)) || !(ui_prog = program(kUiVs, kUiFs, err)))
    return false;
  u_model = glGetUniformLocation(mesh_prog, "u_model");
  u_viewproj = glGetUniformLocation(mesh_prog, "u_viewproj");
  u_normal = glGetUniformLocation(mesh_prog, "u_normal");
  u_color = glGetUniformLocation(mesh_prog, "u_color");
  u_sun = glGetUniformLocation(mesh_prog, "u_sun");
  u_eye = glGetUniformLocation(mesh_prog, "u_eye");
  u_fog = glGetUniformLocation(mesh_prog, "u_fog");
  u_fog_density = glGetUniformLocation(mesh_prog, "u_fog_density");
  u_mode = glGetUniformLocation(mesh_prog, "u_mode");

  MeshBuilder b;
  meshes[0] = build_cube(b);
  meshes[1] = build_sphere(b);
  meshes[2] = build_cylinder(b);
  glGenVertexArrays(1, &mesh_vao);
  glBindVertexArray(mesh_vao);
  glGenBuffers(1, &mesh_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, mesh_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.v.size() * sizeof(Vertex)), b.v.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &mesh_ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh_ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.i.size() * sizeof(uint32_t)), b.i.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(3 * sizeof(float)));

  glGenVertexArrays(1, &line_vao);
  glBindVertexArray(line_vao);
  glGenBuffers(1, &line_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

  glGenVertexArrays(1, &ui_vao);
  glBindVertexArray(ui_vao);
  glGenBuffers(1, &ui_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  const GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  glGenVertexArrays(1, &empty_vao);
  glBindVertexArray(0);

  const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  for (int k = 0; k < 2; ++k) {
    if (!fonts[k].load(font_dir + "/" + files[k], 96, err)) return false;
    glGenTextures(1, &font_tex[k]);
    glBindTexture(GL_TEXTURE_2D, font_tex[k]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, fonts[k].atlas_width(), fonts[k].atlas_height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 fonts[k].atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return true;
}

void Renderer::Impl::ensure_target(int w, int h) {
  if (fbo && w == fbo_w && h == fbo_h) return;
  if (fbo) {
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &fbo_color);
    glDeleteRenderbuffers(1, &fbo_depth);
  }
  fbo_w = w;
  fbo_h = h;
  glGenTextures(1, &fbo_color);
  glBindTexture(GL_TEXTURE_2D, fbo_color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenRenderbuffers(1, &fbo_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, fbo_depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fbo_color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fbo_depth);
}

void Renderer::Impl::draw_mesh(Mesh m, const M4& model, Color3 c, int mode) {
  float nm[9];
  normal_matrix(model, nm);
  glUniformMatrix4fv(u_model, 1, GL_FALSE, model.m);
  glUniformMatrix3fv(u_normal, 1, GL_FALSE, nm);
  glUniform4f(u_color, c.r, c.g, c.b, 1);
  glUniform1i(u_mode, mode);
  const MeshRange& r = meshes[static_cast<int>(m)];
  glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(r.first * sizeof(uint32_t)));
}

void Renderer::Impl::begin_pass(const Camera& cam, const Object& pose, float aspect, float near_plane, float far_plane,
                                float fog_density) {
  eye = pose.position();
  viewproj = perspective(std::clamp(cam.field_of_view, 1.0f, 170.0f), aspect, near_plane, far_plane) *
             view_of(eye, pose.rotation());
  glUseProgram(mesh_prog);
  glBindVertexArray(mesh_vao);
  glUniformMatrix4fv(u_viewproj, 1, GL_FALSE, viewproj.m);
  glUniform3f(u_sun, sun.x, sun.y, sun.z);
  glUniform3f(u_eye, eye.x, eye.y, eye.z);
  glUniform3f(u_fog, fog.x, fog.y, fog.z);
  glUniform1f(u_fog_density, fog_density);
}

void Renderer::Impl::sky(const Camera& cam, const Object& pose, float aspect) {
  glUseProgram(sky_prog);
  glBindVertexArray(empty_vao);
  const Quat q = pose.rotation();
  const Vec3 f = q * Vec3{0, 0, 1}, r = q * Vec3{1, 0, 0}, u = q * Vec3{0, 1, 0};
  const float t = std::tan(deg2rad(std::clamp(cam.field_of_view, 1.0f, 170.0f)) / 2);
  glUniform3f(glGetUniformLocation(sky_prog, "u_fwd"), f.x, f.y, f.z);
  glUniform3f(glGetUniformLocation(sky_prog, "u_right"), r.x, r.y, r.z);
  glUniform3f(glGetUniformLocation(sky_prog, "u_up"), u.x, u.y, u.z);
  glUniform2f(glGetUniformLocation(sky_prog, "u_tan"), t * aspect, t);
  glUniform3f(glGetUniformLocation(sky_prog, "u_sun"), sun.x, sun.y, sun.z);
  glUniform3f(glGetUniformLocation(sky_prog, "u_fog"), fog.x, fog.y, fog.z);
  glUniform2i(glGetUniformLocation(sky_prog, "u_cells"), kSkyCellsX, kSkyCellsY);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDrawArrays(GL_TRIANGLES, 0, kSkyCellsX * kSkyCellsY * 6);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

// Wide flat slabs are ground.
static bool is_ground(const Collider& c) {
  if (c.shape() != Collider::Shape::Box) return false;
  const Vec3 size = static_cast<const BoxCollider&>(c).size;
  return size.y < 2 && size.x * size.z > 400;
}

void Renderer::Impl::collider(const Collider& c, bool static_look) {
  const Object& o = c.object();
  const M4 base = pose_of(o) * translate(c.center);
  switch (c.shape()) {
    case Collider::Shape::Box: {
      const Vec3 size = static_cast<const BoxCollider&>(c).size;
      // Wide flat slabs are ground: brown with a faint grid so distance and motion read.
      const bool ground = is_ground(c);
      Color3 col = !static_look ? Color3{0.5f, 0.55f, 0.62f}
                   : ground     ? Color3{0.42f, 0.4f, 0.29f}
                                : Color3{0.58f, 0.58f, 0.6f};
      if (const Paint* paint = o.get<Paint>()) {
        Rgba painted{col.r, col.g, col.b, 1};
        if (parse_color(paint->color, painted)) col = {painted.r, painted.g, painted.b};
      }
      draw_mesh(Mesh::Cube, base * scale(size), col, ground ? 2 : 0);
      break;
    }
    case Collider::Shape::Sphere: {
      const float r = static_cast<const SphereCollider&>(c).radius;
      draw_mesh(Mesh::Sphere, base * scale(Vec3{1, 1, 1} * (2 * r)), {0.55f, 0.55f, 0.58f});
      break;
    }
    case Collider::Shape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      capsule(base, cap.radius, cap.height, {0.55f, 0.55f, 0.58f});
      break;
    }
  }
}

// A character built on its hit shapes, posed by its animator's state: enemies red with a
// helmet and a gun; civilians blue, taller, with a brimmed hat and empty hands.
void Renderer::Impl::character(const Object& root, const Animator& anim, bool civilian) {
  const std::string& state = anim.current_state_name();
  const float t = static_cast<float>(now);
  const float in_state = static_cast<float>(now - anim.state_entered_at());
  const Quat inv = root.rotation().inverse();
  const Vec3 origin = root.position();

  // The body capsule and the head sphere, in the root's own axes.
  Vec3 body_at{0, 0.9f, 0}, head_at{0, 1.7f, 0};
  float body_r = 0.35f, body_h = 1.6f, head_r = 0.22f;
  bool has_head = false, has_body = false;
  std::vector<ObjectRef> nodes;
  root.active_nodes(nodes);
  for (ObjectRef n : nodes) {
    const Object* o = n.get();
    if (!o) continue;
    for (auto& comp : o->components()) {
      auto* col = dynamic_cast<const Collider*>(comp.get());
      if (!col) continue;
      const Vec3 at = inv * (o->position() + o->rotation() * col->center - origin);
      if (auto* cap = dynamic_cast<const CapsuleCollider*>(col); cap && !has_body) {
        body_at = at;
        body_r = cap->radius;
        body_h = cap->height;
        has_body = true;
      } else if (auto* sph = dynamic_cast<const SphereCollider*>(col); sph && !has_head) {
        head_at = at;
        head_r = sph->radius;
        has_head = true;
      }
    }
  }
  const float body_top = body_at.y + body_h / 2, body_bottom = body_at.y - body_h / 2;
  if (!has_head) head_at = {body_at.x, body_top + 0.2f, body_at.z}, head_r = 0.2f;

  // The pose: the whole figure tilts and bobs; limbs swing about hips and shoulders.
  M4 pose;
  float swing = 0, arm_lift = 0;
  const bool dead = state == "Dead", running = state == "Run", walking = state == "Walk", shooting = state == "Shoot";
  if (dead) {
    const float k = std::clamp(in_state / 0.6f, 0.0f, 1.0f);
    pose = translate({0, 0.18f * k, 0}) * rot_x(-88 * k * k);
  } else if (running || walking) {
    const float rate = running ? 11.0f : 6.0f, phase = t * rate;
    swing = std::sin(phase) * (running ? 38.0f : 22.0f);
    pose = translate({0, std::fabs(std::sin(phase)) * (running ? 0.08f : 0.03f), 0}) * rot_x(running ? 8.0f : 2.0f);
  } else if (!shooting) {
    pose = translate({0, std::sin(t * 2) * 0.008f, 0});
  }
  if (shooting && !civilian) arm_lift = 85;
  if (civilian && running) arm_lift = 160;  // hands up: fleeing

  const M4 base = pose_of(root) * pose;
  const Color3 skin{0.86f, 0.7f, 0.56f};
  const Color3 cloth = civilian ? Color3{0.22f, 0.45f, 0.88f} : Color3{0.74f, 0.17f, 0.13f};
  const Color3 legs = civilian ? Color3{0.24f, 0.26f, 0.38f} : Color3{0.26f, 0.2f, 0.17f};

  capsule(base * translate(body_at), body_r, body_h, cloth);
  const float hip = std::max(0.45f, body_bottom + body_r * 0.9f);
  for (int side : {-1, 1}) {
    const float a = swing * static_cast<float>(side);
    box(base * translate({body_at.x + 0.14f * side, hip, body_at.z}) * rot_x(a), {0, -hip / 2, 0}, {0.17f, hip, 0.19f},
        legs);
  }
  const float shoulder = body_top - body_r * 0.7f;
  for (int side : {-1, 1}) {
    const float a = arm_lift > 0 ? -arm_lift : -swing * static_cast<float>(side);
    box(base * translate({body_at.x + (body_r + 0.07f) * side, shoulder, body_at.z}) * rot_x(a), {0, -0.3f, 0},
        {0.12f, 0.62f, 0.13f}, tint(cloth, 0.85f));
  }
  draw_mesh(Mesh::Sphere, base * translate(head_at) * scale(Vec3{1, 1, 1} * (2 * head_r)), skin);
  if (civilian) {
    const Color3 straw{0.9f, 0.78f, 0.36f};
    draw_mesh(Mesh::Cylinder,
              base * translate(head_at + Vec3{0, head_r * 0.7f, 0}) * scale({head_r * 3.4f, 0.035f, head_r * 3.4f}),
              straw);
    draw_mesh(
        Mesh::Cylinder,
        base * translate(head_at + Vec3{0, head_r * 1.2f, 0}) * scale({head_r * 2.0f, head_r * 1.1f, head_r * 2.0f}),
        tint(straw, 0.8f));
  } else {
    const Color3 helmet{0.33f, 0.09f, 0.07f};
    draw_mesh(
        Mesh::Sphere,
        base * translate(head_at + Vec3{0, head_r * 0.35f, 0}) * scale({head_r * 2.3f, head_r * 1.6f, head_r * 2.3f}),
        helmet);
    draw_mesh(Mesh::Cylinder,
              base * translate(head_at + Vec3{0, head_r * 0.2f, 0}) * scale({head_r * 2.6f, 0.03f, head_r * 2.6f}),
              tint(helmet, 0.8f));
    // The gun: aimed forward at the shoulder when shooting, slung low otherwise.
    const float kick = shooting ? std::max(0.0f, std::sin(t * 9)) * 0.05f : 0;
    const M4 g = shooting ? base * translate({body_at.x + 0.2f, shoulder - 0.02f, body_at.z + 0.38f - kick})
                          : base * translate({body_at.x + 0.26f, hip + 0.35f, body_at.z + 0.22f}) * rot_x(35);
    box(g, {0, 0, 0}, {0.08f, 0.1f, 0.7f}, {0.1f, 0.1f, 0.11f});
  }
}

void Renderer::Impl::gun(const M4& at, GunStyle style, int variant, float kick, float scale_by) {
  static const Color3 kFinish[4] = {
      {0.2f, 0.2f, 0.22f}, {0.55f, 0.45f, 0.3f}, {0.3f, 0.36f, 0.2f}, {0.3f, 0.35f, 0.43f}};
  const Color3 body = kFinish[std::max(0, variant - 1) % 4], metal{0.07f, 0.07f, 0.08f};
  M4 b = at * scale(Vec3{1, 1, 1} * scale_by) * translate({0, 0, -kick}) * rot_x(-kick * 60);
  if (style == GunStyle::Sniper) {
    const Color3 wood{0.24f, 0.26f, 0.2f};
    box(b, {0, 0, 0.1f}, {0.065f, 0.09f, 0.5f}, wood);
    box(b, {0, 0.02f, 0.6f}, {0.025f, 0.025f, 0.52f}, metal);
    draw_mesh(Mesh::Cylinder, b * translate({0, 0.09f, 0.12f}) * rot_x(90) * scale({0.07f, 0.3f, 0.07f}), metal);
    box(b, {0, -0.03f, -0.26f}, {0.06f, 0.11f, 0.26f}, wood);
    box(b, {0.05f, 0.03f, 0}, {0.05f, 0.02f, 0.02f}, metal);
    box(b, {0, -0.09f, -0.02f}, {0.045f, 0.11f, 0.05f}, metal);
    return;
  }
  box(b, {0, 0, 0.12f}, {0.07f, 0.1f, 0.42f}, body);
  box(b, {0, 0.005f, 0.33f}, {0.078f, 0.08f, 0.18f}, tint(body, 1.2f));
  box(b, {0, 0.02f, 0.46f}, {0.03f, 0.03f, 0.28f}, metal);
  box(b * translate({0, -0.11f, 0.16f}) * rot_x(12), {0, 0, 0}, {0.05f, 0.15f, 0.07f}, metal);
  box(b * translate({0, -0.09f, -0.02f}) * rot_x(-15), {0, 0, 0}, {0.045f, 0.11f, 0.05f}, metal);
  box(b, {0, -0.02f, -0.2f}, {0.06f, 0.09f, 0.2f}, body);
  box(b, {0, 0.07f, 0.1f}, {0.02f, 0.04f, 0.05f}, metal);
}

void Renderer::Impl::flash(const ParticleEffect& fx, float size) {
  Rgba c{1, 0.82f, 0.48f, 1};
  parse_color(fx.color, c);
  const Color3 col{c.r, c.g, c.b};
  const M4 b = pose_of(fx.object()) * scale(Vec3{1, 1, 1} * size);
  const float spin = static_cast<float>(std::fmod(now * 997.0, 90.0));
  draw_mesh(Mesh::Sphere, b * scale(Vec3{1, 1, 1} * 0.09f), {1, 1, 0.85f}, 1);
  for (int k = 0; k < 2; ++k)
    draw_mesh(Mesh::Cube, b * rot_z(spin + 45.0f * k) * translate({0, 0, 0.05f}) * scale({0.24f, 0.03f, 0.1f}), col, 1);
  draw_mesh(Mesh::Cube, b * translate({0, 0, 0.1f}) * scale({0.04f, 0.04f, 0.22f}), col, 1);
}

namespace {
bool under(const Object* o, const Object* ancestor) {
  for (; o; o = o->parent().get())
    if (o == ancestor) return true;
  return false;
}
// Whether `name` is `base` followed by digits (when numbered); the number is the variant.
bool gun_name(const std::string& name, const GunModel& g, int& variant) {
  if (name.compare(0, g.name.size(), g.name) != 0) return false;
  std::string rest = name.substr(g.name.size());
  if (!g.numbered) {
    variant = 1;
    return rest.empty();
  }
  if (rest.empty() || rest.size() > 3 ||
      !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  variant = std::stoi(rest);
  return true;
}
}  // namespace

void Renderer::Impl::world(const Engine& e, const Camera& main) {
  const Object* cam_obj = &main.object();
  std::vector<ObjectRef> nodes;
  for (ObjectRef r : e.roots())
    if (Object* o = r.get()) o->active_nodes(nodes);
  std::vector<const Object*> characters;
  std::vector<const Collider*> grounds;
  for (ObjectRef n : nodes) {
    const Object* o = n.get();
    if (!o || under(o, cam_obj) || o->get<RectLayout>()) continue;
    // The player's own body would fill the view.
    if (under(cam_obj, o)) continue;
    bool in_character = false;
    for (const Object* c : characters)
      if (under(o, c)) in_character = true;
    if (in_character) continue;
    if (auto* anim = o->get<Animator>(); anim && anim->is_active_and_enabled()) {
      characters.push_back(o);
      character(*o, *anim, o->tag() == look.civilian_tag);
      continue;
    }
    if (!look.bullet_tag.empty() && o->tag() == look.bullet_tag) {
      // A bright streak trailing behind the bullet along its flight.
      draw_mesh(Mesh::Cube, pose_of(*o) * translate({0, 0, -0.7f}) * scale({0.05f, 0.05f, 1.4f}), {1, 0.86f, 0.4f}, 1);
      continue;
    }
    for (auto& comp : o->components()) {
      if (auto* c = dynamic_cast<const Collider*>(comp.get()); c && c->enabled && !c->is_trigger) {
        if (is_ground(*c)) grounds.push_back(c);
        else collider(*c, c->is_static);
      } else if (auto* fx = dynamic_cast<const ParticleEffect*>(comp.get()); fx && fx->enabled && fx->showing())
        flash(*fx, 1);
    }
    int variant = 1;
    for (const GunModel& g : look.guns)
      if (gun_name(o->name(), g, variant)) {
        // Shop display: turned slowly on its stand.
        gun(pose_of(*o) * rot_y(static_cast<float>(std::fmod(now * 25.0, 360.0))), g.style, variant, 0, 2.2f);
      }
  }
  // The ground last: what stands on it has set the depth, so the pixels it hides are not shaded.
  for (const Collider* c : grounds) collider(*c, c->is_static);
}

void Renderer::Impl::weapons(const Engine& e, const Camera& main) {
  std::vector<ObjectRef> nodes;
  main.object().active_nodes(nodes);
  for (ObjectRef n : nodes) {
    const Object* o = n.get();
    if (!o) continue;
    int variant = 1;
    for (const GunModel& g : look.guns) {
      if (!gun_name(o->name(), g, variant)) continue;
      float kick = 0;
      for (const Object* p = o; p && p != &main.object(); p = p->parent().get())
        if (auto* a = p->get<Animator>(); a && a->current_state_name() == look.firing_state)
          kick = 0.03f * (0.6f + 0.4f * std::sin(static_cast<float>(now) * 70));
      for (ObjectRef c : o->children())
        if (const Object* child = c.get(); child && child->active_self())
          if (auto* fx = child->get<ParticleEffect>(); fx && fx->showing()) kick = std::max(kick, 0.035f);
      gun(pose_of(*o), g.style, variant, kick, 0.8f);
    }
    // Close to the eye: a small flash fills enough of the view.
    if (auto* fx = o->get<ParticleEffect>(); fx && fx->enabled && fx->showing()) flash(*fx, 0.45f);
  }
  (void)e;
}

void Renderer::Impl::lines(const std::vector<DebugLines::Line>& l) {
  if (l.empty()) return;
  std::vector<float> v;
  v.reserve(l.size() * 12);
  for (auto& s : l)
    v.insert(v.end(), {s.a.x, s.a.y, s.a.z, s.c.r, s.c.g, s.c.b, s.b.x, s.b.y, s.b.z, s.c.r, s.c.g, s.c.b});
  glUseProgram(line_prog);
  glUniformMatrix4fv(glGetUniformLocation(line_prog, "u_viewproj"), 1, GL_FALSE, viewproj.m);
  glBindVertexArray(line_vao);
  glBindBuffer(GL_ARRAY_BUFFER, line_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(l.size() * 2));
}

// --- UI -------------------------------------------------------------------------------------

void Renderer::Impl::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Rgba c,
                          Kind k, const Rect& clip) {
  if (x1 <= clip.x0 || x0 >= clip.x1 || y1 <= clip.y0 || y0 >= clip.y1 || x1 <= x0 || y1 <= y0) return;
  // Cut to the clip, carrying the texture coordinates along.
  auto cut = [](float& a0, float& a1, float& t0, float& t1, float lo, float hi) {
    const float span = a1 - a0, ts = t1 - t0;
    if (a0 < lo) {
      t0 += (lo - a0) / span * ts;
      a0 = lo;
    }
    if (a1 > hi) {
      t1 -= (a1 - hi) / span * ts;
      a1 = hi;
    }
  };
  cut(x0, x1, u0, u1, clip.x0, clip.x1);
  cut(y0, y1, v0, v1, clip.y0, clip.y1);
  const float kind = static_cast<float>(k);
  UiVertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, kind}, b{x1, y0, u1, v0, c.r, c.g, c.b, c.a, kind},
      d{x1, y1, u1, v1, c.r, c.g, c.b, c.a, kind}, e{x0, y1, u0, v1, c.r, c.g, c.b, c.a, kind};
  ui.insert(ui.end(), {a, b, d, a, d, e});
}

void Renderer::Impl::text(std::string_view s, const Rect& r, float size_px, Rgba c, bool bold, const Rect& clip) {
  if (s.empty() || size_px <= 0.5f) return;
  const Font& f = fonts[bold ? 1 : 0];
  float k = size_px / f.baked_height();
  const float width = f.layout(s, k, 0, 0, nullptr);
  if (width > r.w() * 0.96f && width > 0) k *= r.w() * 0.96f / width;  // shrink to fit, never overflow
  const float w = f.layout(s, k, 0, 0, nullptr);
  const float baseline = r.cy() + (f.ascent() + f.descent()) / 2 * k;
  std::vector<Font::Quad> qs;
  f.layout(s, k, r.cx() - w / 2, baseline, &qs);
  for (const Font::Quad& q : qs) quad(q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, c, bold ? kBold : kText, clip);
}

void Renderer::Impl::image(const UiItem& it, const Rect& r, Rgba c, const Rect& clip) {
  const std::string& sprite = it.image->sprite;
  const float s = std::min(r.w(), r.h());
  if (!look.scope_sprite.empty() && sprite == look.scope_sprite) {
    // Black all round a clear circle, with the reticle across it.
    const float R = std::min(r.w(), r.h()) * 0.46f, cx = r.cx(), cy = r.cy();
    quad(r.x0, r.y0, r.x1, r.y1, (r.x0 - cx) / R, (r.y0 - cy) / R, (r.x1 - cx) / R, (r.y1 - cy) / R, {0, 0, 0, 1},
         kScope, clip);
    const Rgba ink{0, 0, 0, 0.9f};
    rect({cx - R, cy - 1, cx + R, cy + 1}, ink, clip);
    rect({cx - 1, cy - R, cx + 1, cy + R}, ink, clip);
    rect({cx - R, cy - 3, cx - R * 0.3f, cy + 3}, ink, clip);
    rect({cx + R * 0.3f, cy - 3, cx + R, cy + 3}, ink, clip);
    rect({cx - 3, cy + R * 0.3f, cx + 3, cy + R}, ink, clip);
    for (int k = 1; k <= 4; ++k) {
      const float y = cy + R * 0.06f * static_cast<float>(k);
      rect({cx - 6, y - 1, cx + 6, y + 1}, ink, clip);
    }
    rect({cx - 2.5f, cy - 2.5f, cx + 2.5f, cy + 2.5f}, {0.9f, 0.1f, 0.1f, 1}, clip);
    return;
  }
  if (sprite == "lock") {
    const Rgba gold{0.93f * c.r, 0.72f * c.g, 0.25f * c.b, c.a}, dark{0.2f, 0.15f, 0.05f, c.a};
    const float cx = r.cx(), cy = r.cy();
    rect({cx - s * 0.32f, cy - s * 0.38f, cx + s * 0.32f, cy + s * 0.08f}, gold, clip);
    rect({cx - s * 0.24f, cy + s * 0.08f, cx - s * 0.14f, cy + s * 0.36f}, gold, clip);
    rect({cx + s * 0.14f, cy + s * 0.08f, cx + s * 0.24f, cy + s * 0.36f}, gold, clip);
    rect({cx - s * 0.24f, cy + s * 0.28f, cx + s * 0.24f, cy + s * 0.38f}, gold, clip);
    rect({cx - s * 0.04f, cy - s * 0.22f, cx + s * 0.04f, cy - s * 0.04f}, dark, clip);
    return;
  }
  if (sprite.rfind("sound", 0) == 0) {
    const bool off = sprite.find("off") != std::string::npos;
    const float cx = r.cx() - s * 0.12f, cy = r.cy();
    rect({cx - s * 0.26f, cy - s * 0.12f, cx - s * 0.1f, cy + s * 0.12f}, c, clip);
    rect({cx - s * 0.1f, cy - s * 0.24f, cx + s * 0.02f, cy + s * 0.24f}, c, clip);
    if (off)
      text("\xE2\x9C\x95", {cx + s * 0.05f, cy - s * 0.25f, cx + s * 0.45f, cy + s * 0.25f}, s * 0.45f,
           {0.95f, 0.3f, 0.3f, c.a}, true, clip);
    else text(")))", {cx + s * 0.05f, cy - s * 0.25f, cx + s * 0.45f, cy + s * 0.25f}, s * 0.42f, c, true, clip);
    return;
  }
  // A plain picture: its colour, filled from the left (the health bar).
  const float fill = std::clamp(it.image->fill, 0.0f, 1.0f);
  rect({r.x0, r.y0, r.x0 + r.w() * fill, r.y1}, c, clip);
}

void Renderer::Impl::draw_ui(const DrawState& s) {
  const UiFrame& f = *s.ui;
  for (const UiItem& it : f.items) {
    const Rect r = f.to_window(it.rect), clip = f.to_window(it.clip);
    Rgba fill = it.fill;
    const float dim = it.dimmed ? 0.5f : 1.0f;
    if (it.button && !it.dimmed) {
      const float k = it.object == s.held ? 0.78f : it.object == s.hovered ? 1.18f : 1.0f;
      fill.r = std::min(1.0f, fill.r * k);
      fill.g = std::min(1.0f, fill.g * k);
      fill.b = std::min(1.0f, fill.b * k);
    }
    fill = {fill.r * dim, fill.g * dim, fill.b * dim, fill.a * (it.dimmed ? 0.8f : 1.0f)};
    if (fill.a > 0) rect(r, fill, clip);
    if (it.image) {
      Rgba c{1, 1, 1, 1};
      parse_color(it.image->color, c);
      image(it, r, {c.r * dim, c.g * dim, c.b * dim, c.a}, clip);
    }
    if (it.text) {
      Rgba c{1, 1, 1, 1};
      parse_color(it.text->color, c);
      if (it.dimmed) c.a *= 0.55f;
      text(it.text->text, r, it.text->size * f.scale, c,
           it.text->size >= 56 || (it.parent >= 0 && f.items[it.parent].button), clip);
    }
  }
  const Rect screen{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  if (s.crosshair) {
    const float cx = s.width / 2.0f, cy = s.height / 2.0f, g = 6, l = 12;
    const Rgba shade{0, 0, 0, 0.55f}, white{1, 1, 1, 0.95f};
    for (int pass = 0; pass < 2; ++pass) {
      const float o = pass == 0 ? 1.5f : 0.0f;
      const Rgba c = pass == 0 ? shade : white;
      rect({cx - g - l - o, cy - 1 - o, cx - g + o, cy + 1 + o}, c, screen);
      rect({cx + g - o, cy - 1 - o, cx + g + l + o, cy + 1 + o}, c, screen);
      rect({cx - 1 - o, cy - g - l - o, cx + 1 + o, cy - g + o}, c, screen);
      rect({cx - 1 - o, cy + g - o, cx + 1 + o, cy + g + l + o}, c, screen);
    }
    rect({cx - 1, cy - 1, cx + 1, cy + 1}, white, screen);
  }
  if (s.overlays)
    for (const OverlayWidget& w : *s.overlays) {
      const Rect r = f.to_window(w.rect);
      Rgba fill = w.fill;
      if (!w.enabled) fill = {fill.r * 0.7f, fill.g * 0.7f, fill.b * 0.7f, fill.a};
      if (fill.a > 0) {
        Rect bar = r;
        if (w.progress >= 0) bar.x1 = r.x0 + r.w() * std::clamp(w.progress, 0.0f, 1.0f);
        rect(bar, fill, screen);
      }
      if (!w.text.empty()) {
        Rgba c = w.text_color;
        if (!w.enabled) c.a *= 0.6f;
        text(w.text, r, w.text_size * f.scale, c, w.bold, screen);
      }
    }
  if (!s.debug_text.empty()) {
    const float h = 30;
    rect({8, 8, 8 + 12 * h, 8 + h * 1.3f}, {0, 0, 0, 0.6f}, screen);
    text(s.debug_text, {8, 8, 8 + 12 * h, 8 + h * 1.3f}, h * 0.8f, {0.6f, 1, 0.6f, 1}, false, screen);
  }
}

void Renderer::Impl::flush_ui(int w, int h) {
  if (ui.empty()) return;
  glUseProgram(ui_prog);
  glUniform2f(glGetUniformLocation(ui_prog, "u_size"), static_cast<float>(w), static_cast<float>(h));
  glUniform1i(glGetUniformLocation(ui_prog, "u_font"), 0);
  glUniform1i(glGetUniformLocation(ui_prog, "u_bold"), 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, font_tex[0]);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, font_tex[1]);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.size() * sizeof(UiVertex)), ui.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ui.size()));
  ui.clear();
}

// --- The frame --------------------------------------------------------------------------------

Renderer::Renderer(SceneLook look) : impl_(std::make_unique<Impl>()) { impl_->look = std::move(look); }
Renderer::~Renderer() = default;

bool Renderer::init(const std::string& font_dir, std::string& err) { return impl_->init(font_dir, err); }

void Renderer::draw(const Engine& e, const DrawState& s) {
  Impl& d = *impl_;
  const int w = std::max(1, s.width), h = std::max(1, s.height);
  d.offscreen = s.offscreen;
  if (s.offscreen) d.ensure_target(w, h);
  d.now = e.time();
  glBindFramebuffer(GL_FRAMEBUFFER, s.offscreen ? d.fbo : 0);
  glViewport(0, 0, w, h);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Meshes wind counter-clockwise in the engine's left-handed axes; the view's mirror to
  // OpenGL's right-handed ones turns that clockwise on screen.
  glFrontFace(GL_CW);
  glClearColor(0.08f, 0.1f, 0.13f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const float aspect = static_cast<float>(w) / static_cast<float>(h);

  if (const Camera* main = Camera::main_camera(e)) {
    const Object& pose = main->object();
    d.begin_pass(*main, pose, aspect, std::max(0.05f, main->near_plane), 700, 0.0065f);
    d.world(e, *main);
    // The sky last, behind everything by its depth: only the pixels the world left are shaded
    // (software OpenGL is bound by how many pixels it shades).
    d.sky(*main, pose, aspect);
    d.begin_pass(*main, pose, aspect, std::max(0.05f, main->near_plane), 700, 0.0065f);
    if (s.debug) d.lines(s.debug->lines());
    // The weapon in hand: its own camera (the one drawn after the main one), fresh depth, so
    // it never sinks into a wall.
    const Camera* weapon = nullptr;
    std::vector<ObjectRef> nodes;
    pose.active_nodes(nodes);
    for (ObjectRef n : nodes)
      if (const Object* o = n.get())
        if (auto* c = o->get<Camera>(); c && c != main && c->is_active_and_enabled() && c->depth > main->depth)
          weapon = c;
    if (weapon) {
      glClear(GL_DEPTH_BUFFER_BIT);
      d.begin_pass(*weapon, weapon->object(), aspect, 0.02f, 20, 0);
      d.weapons(e, *main);
    }
  }

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (s.ui) d.draw_ui(s);
  d.flush_ui(w, h);
  glBindVertexArray(0);
}

void Renderer::present(int window_w, int window_h) {
  Impl& d = *impl_;
  if (!d.fbo || !d.offscreen) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, window_w, window_h);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBlitFramebuffer(0, 0, d.fbo_w, d.fbo_h, 0, 0, window_w, window_h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool Renderer::read(std::vector<uint8_t>& rgba, int& w, int& h) {
  Impl& d = *impl_;
  if (!d.fbo) return false;
  w = d.fbo_w;
  h = d.fbo_h;
  rgba.resize(static_cast<size_t>(w) * h * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // OpenGL reads bottom row first.
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = rgba.data() + row * y;
    uint8_t* b = rgba.data() + row * (h - 1 - y);
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the frame is opaque
  return true;
}

bool Renderer::write_png(const std::string& file, std::string& err) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!read(px, w, h)) {
    err = "no frame has been drawn yet";
    return false;
  }
  if (!stbi_write_png(file.c_str(), w, h, 4, px.data(), w * 4)) {
    err = "cannot write " + file;
    return false;
  }
  return true;
}

}  // namespace eng::desktop
