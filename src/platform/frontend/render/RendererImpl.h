#pragma once
// The renderer's state, shared by the files of its passes: Renderer.cpp (set-up, the frame's
// order and its world drawn from the scene description), WorldPass.cpp (the level's batch, the
// shadow map, the sky) and UiPass.cpp (the UI and the overlays). What the frame shows is the
// scene builder's (view/SceneBuilder.h): the renderer keeps only GL objects and what it built
// from the description, and never reads a game object for the world.
#include "platform/frontend/render/Gl.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/render/Font.h"
#include "platform/frontend/render/Renderer.h"
#include "platform/frontend/render/Shaders.h"
#include "platform/frontend/render/StaticWorld.h"
#include "platform/frontend/render/Textures.h"
#include "platform/frontend/view/Matrix.h"
#include "platform/frontend/view/Meshes.h"
#include "platform/frontend/view/SceneBuilder.h"
#include "platform/frontend/view/SceneDescription.h"

namespace eng::desktop {

struct UiVertex {
  float x, y, u, v, r, g, b, a, kind;
};

struct Renderer::Impl {
  explicit Impl(const SceneLook& l) : look(l), builder(l) {}
  SceneLook look;  // the UI's icons
  SceneBuilder builder;
  SceneDescription scene;           // the last frame's, as the builder filled it
  std::vector<Footstep> footsteps;  // since they were last taken
  Programs programs;
  Quality quality = Quality::Low;
  std::filesystem::path texture_dir;

  GLuint static_vao = 0, static_vbo = 0, static_ibo = 0;
  GLuint dyn_vao = 0, dyn_vbo = 0, dyn_ibo = 0;
  GLuint held_vao = 0, held_vbo = 0, held_ibo = 0;
  GLuint caster_vao = 0, caster_vbo = 0, caster_ibo = 0;
  GLuint fx_vao = 0, fx_vbo = 0;
  GLuint line_vao = 0, line_vbo = 0;
  GLuint ui_vao = 0, ui_vbo = 0;
  GLuint empty_vao = 0;
  GLuint font_tex[2] = {0, 0};
  GLuint fbo = 0, fbo_color = 0, fbo_depth = 0;
  int fbo_w = 0, fbo_h = 0;
  // The 3D at a lower render scale, drawn up to the frame before the UI goes over it sharp.
  GLuint world_fbo = 0, world_color = 0, world_depth = 0;
  int world_w = 0, world_h = 0;
  bool offscreen = false;  // the last frame went to the offscreen frame
  GLuint shadow_fbo = 0, shadow_tex = 0;
  int shadow_size = 0;
  MaterialTextures materials;
  PictureAtlas pictures;
  Font fonts[2];  // regular, bold
  std::vector<UiVertex> ui;

  // The light: the sun's way and the muzzle's flash are the frame's (the description's).
  Vec3 sun = normalize(Vec3{0.45f, 0.8f, 0.3f});
  Rgb sun_col{1.0f, 0.92f, 0.78f}, sky_col{0.43f, 0.5f, 0.62f}, ground_col{0.3f, 0.27f, 0.22f};
  Rgb horizon{0.74f, 0.8f, 0.86f}, zenith{0.24f, 0.44f, 0.78f}, below{0.42f, 0.4f, 0.34f};
  float fog_density = 0.0065f;
  float view_aspect = 1;  // the main view's width over its height
  M4 shadow_vp, shadow_tex_mat;
  float shadow_texel_world = 0.1f;
  MuzzleLight flash;

  // The level's geometry.
  uint64_t static_signature = 0;
  bool static_built_low = false;  // the batch was built for Low
  StaticWorldMesh static_ranges;  // as built, its vertices and indices let go once uploaded
  GLsizei caster_count = 0;
  Vec3 caster_min{1, 1, 1}, caster_max{0, 0, 0};
  bool shadows_stale = true;
  bool eye_in_sun = true;

  // This frame's.
  LitBatch held;  // the description's, its weapon lit by the sun where the eye stands
  FxBatch fx_sky;
  M4 viewproj, held_viewproj;
  Vec3 eye, cam_right{1, 0, 0}, cam_up{0, 1, 0};

  bool init(const std::string& font_dir, std::string& err);
  bool load_fonts(const std::string& font_dir, std::string& err);
  void ensure_target(int w, int h);
  void ensure_world(int w, int h);
  void ensure_shadow_map(int size);
  void set_quality(Quality q);

  // The frame.
  void world(const SceneDescription& d, int w, int h, const DrawState& s);
  void prepare_world(const SceneDescription& d, float aspect);
  void draw_world(const SceneDescription& d);
  void draw_scenery(const SceneDescription& d, const std::function<void(const StaticWorldMesh::Range&)>& draw) const;
  void rebuild_static(const std::vector<StaticBox>& boxes, uint64_t signature);
  void fit_shadow();
  void shadow_pass(GLsizei figures);  // how many of the figures' indices cast (High)
  void use_lit(LitProgram which, const M4& vp, Vec3 from, float fog, bool baked);
  void upload(GLuint vao, GLuint vbo, GLuint ibo, const LitBatch& b);
  void draw_lit(GLuint vao, GLsizei count, uint32_t first = 0);
  void sky(const ViewPoint& view, float aspect);
  void draw_fx(const FxBatch& b, const M4& vp, Vec3 from, float fog, bool additive);
  void lines(const std::vector<DebugLines::Line>& l);

  // UI
  void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Rgba c, UiKind k,
            const Rect& clip);
  void rect(const Rect& r, Rgba c, const Rect& clip, UiKind k = kSolid) {
    quad(r.x0, r.y0, r.x1, r.y1, -1, -1, 1, 1, c, k, clip);
  }
  void text(std::string_view s, const Rect& r, float size_px, Rgba c, bool bold, const Rect& clip);
  void image(const UiItem& it, const Rect& r, Rgba tintc, const Rect& clip);
  void lock(float cx, float cy, float size, Rgba c, const Rect& clip);  // a padlock, `size` across
  void hud_icon(Icon icon, float cx, float cy, float size, float alpha, const Rect& clip);
  // Any four corners (window pixels), each with its colour: slanted strokes and fades.
  void corners(const float (&xy)[8], const Rgba (&c)[4]);
  void stroke(float ax, float ay, float bx, float by, float width, Rgba c);
  void hud_effects(const HudEffects& fx, int w, int h);
  void draw_ui(const DrawState& s);
  void focus_ring(const Rect& r, float thickness, const Rect& clip);
  void flush_ui(int w, int h);
};

}  // namespace eng::desktop
