#pragma once
// The renderer's state, shared by the files of its passes: Renderer.cpp (set-up and the frame),
// WorldPass.cpp (the scene's colliders, floors, effects and the sky), CharacterPuppet.cpp (characters),
// Guns.cpp (guns on show and in hand) and UiPass.cpp (the UI and the overlays).
#include "platform/desktop/Gl.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Camera.h"
#include "platform/desktop/Font.h"
#include "platform/desktop/Matrix.h"
#include "platform/desktop/Meshes.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Shaders.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/physics/Physics.h"

namespace eng::desktop {

struct Color3 {
  float r, g, b;
};
inline Color3 tint(Color3 c, float k) { return {c.r * k, c.g * k, c.b * k}; }

struct UiVertex {
  float x, y, u, v, r, g, b, a, kind;
};

// Whether `name` is the gun model's name (followed by digits when numbered); the number is the variant.
bool gun_name(const std::string& name, const GunModel& g, int& variant);

struct Renderer::Impl {
  SceneLook look;
  Programs programs;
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
  void draw_mesh(Mesh m, const M4& model, Color3 c, Shading shading = Shading::Lit);
  void box(const M4& base, Vec3 centre, Vec3 size, Color3 c) {
    draw_mesh(Mesh::Cube, base * translate(centre) * scale(size), c);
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
  SurfaceStyle surface_of(const Object& o) const;
  void collider(const Collider& c, bool static_look);
  void character(const Object& root, const Animator& anim, bool civilian);
  void gun(const M4& at, GunStyle style, int variant, float kick, float scale_by);
  void flash(const ParticleEffect& fx, float size);
  void weapons(const Engine& e, const Camera& main);
  void lines(const std::vector<DebugLines::Line>& l);

  // UI
  void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Rgba c, UiKind k,
            const Rect& clip);
  void rect(const Rect& r, Rgba c, const Rect& clip, UiKind k = kSolid) {
    quad(r.x0, r.y0, r.x1, r.y1, -1, -1, 1, 1, c, k, clip);
  }
  void text(std::string_view s, const Rect& r, float size_px, Rgba c, bool bold, const Rect& clip);
  void image(const UiItem& it, const Rect& r, Rgba tintc, const Rect& clip);
  // Any four corners (window pixels), each with its colour: slanted strokes and fades.
  void corners(const float (&xy)[8], const Rgba (&c)[4]);
  void stroke(float ax, float ay, float bx, float by, float width, Rgba c);
  void hud_effects(const HudEffects& fx, int w, int h);
  void draw_ui(const DrawState& s);
  void flush_ui(int w, int h);
};

}  // namespace eng::desktop
