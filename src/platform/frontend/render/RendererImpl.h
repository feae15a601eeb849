#pragma once
// The renderer's state, shared by the files of its passes: Renderer.cpp (set-up, the light and
// the frame's order), WorldPass.cpp (the level's batch, the shadow map, props, the sky),
// CharacterPuppet.cpp (the figures), Guns.cpp (guns on show and in hand), Effects.cpp (what the
// frame's feedback leaves in the world: puffs, sparks, tracers, casings, flashes) and
// UiPass.cpp (the UI and the overlays).
#include "platform/frontend/render/Gl.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Camera.h"
#include "platform/frontend/render/Font.h"
#include "platform/frontend/render/Meshes.h"
#include "platform/frontend/render/Renderer.h"
#include "platform/frontend/render/Shaders.h"
#include "platform/frontend/render/StaticWorld.h"
#include "platform/frontend/render/Textures.h"
#include "platform/frontend/view/Matrix.h"
#include "platform/fx/Feedback.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/fx/Scenery.h"
#include "platform/physics/Physics.h"

namespace eng::desktop {

struct UiVertex {
  float x, y, u, v, r, g, b, a, kind;
};

struct FxVertex {
  float p[3];
  float uv[3];  // across, along, FxShape
  float c[4];
};
// Camera-facing quads, drawn blended in one call.
struct FxBatch {
  std::vector<FxVertex> v;
  void clear() { v.clear(); }
  // A round quad of `radius` at `p`, facing the camera (`right`, `up` its axes).
  void sprite(Vec3 p, float radius, Vec3 right, Vec3 up, Rgb c, float alpha, FxShape shape = kFxSoft);
  // A soft round patch lying in the plane of `along` and `across` (its half axes) round `centre`.
  void flat(Vec3 centre, Vec3 along, Vec3 across, Rgb c, float alpha);
  // A streak from its tail `a` to its head `b`, `width` across, turned to face `eye`.
  void streak(Vec3 a, Vec3 b, float width, Vec3 eye, Rgb c, float alpha);
};

// Whether `name` is the gun model's name (followed by digits when numbered); the number is the variant.
bool gun_name(const std::string& name, const GunModel& g, int& variant);
// A colour "#rrggbb[aa]", or `fallback`.
Rgb paint_rgb(const std::string& text, Rgb fallback);

// What a figure remembers between frames: how far its feet have walked, how fast it goes, when it
// last fired and was hit.
struct Figure {
  Vec3 last_at;
  double last_time = -1;
  float speed = 0;   // units a second over the ground, smoothed
  float stride = 0;  // the gait's phase, in cycles
  double shot_at = -10, hit_at = -10, seen_at = 0;
  Vec3 hit_from;  // the way the last hit came from, in the figure's own axes
};

// Particles: each moves along its own curve from its birth, so that a frame drawn twice (for a
// screenshot) shows the same.
struct Particle {
  Particle(Vec3 at_, Vec3 velocity_, double born_, float life_, float size0_, float size1_, float alpha_,
           float gravity_, float drag_, Rgb color_)
      : at(at_),
        velocity(velocity_),
        born(born_),
        life(life_),
        size0(size0_),
        size1(size1_),
        alpha(alpha_),
        gravity(gravity_),
        drag(drag_),
        color(color_) {}
  Vec3 at, velocity;
  double born = 0;
  float life = 1, size0 = 0.1f, size1 = 0.1f, alpha = 1, gravity = 0, drag = 0;
  Rgb color;
  FxShape shape = kFxSoft;
  bool additive = false;
  bool casing = false;  // a spent case from the rifle: a little brass box, drawn lit by the weapon's camera
  float spin = 0;
};

struct Renderer::Impl {
  SceneLook look;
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
  bool offscreen = false;  // the last frame went to the offscreen frame
  GLuint shadow_fbo = 0, shadow_tex = 0;
  int shadow_size = 0;
  MaterialTextures materials;
  Font fonts[2];  // regular, bold
  std::vector<UiVertex> ui;

  // The light. The sun stands behind the player's right shoulder as a level starts, so what he
  // faces is lit and casts its shadows away from him.
  Vec3 sun = normalize(Vec3{0.45f, 0.8f, 0.3f});
  Rgb sun_col{1.0f, 0.92f, 0.78f}, sky_col{0.43f, 0.5f, 0.62f}, ground_col{0.3f, 0.27f, 0.22f};
  Rgb horizon{0.74f, 0.8f, 0.86f}, zenith{0.24f, 0.44f, 0.78f}, below{0.42f, 0.4f, 0.34f};
  float fog_density = 0.0065f;
  float sun_height = 38, sun_turn = 125;  // degrees: over the horizon, from the way the player faces
  M4 shadow_vp, shadow_tex_mat;
  float shadow_texel_world = 0.1f;
  Vec3 flash_at;  // the muzzle's light this frame: where, how far it reaches (0: none), its colour
  float flash_reach = 0;
  Rgb flash_col;

  // The level's geometry.
  uint64_t static_signature = 0;
  bool static_built_low = false;  // the batch was built for Low
  struct {
    StaticWorldMesh::Range walls_baked, walls_edged, tops_baked, tops_edged, floors_baked, floors_edged;
    StaticWorldMesh::Range near_scenery, scenery[StaticWorldMesh::kSectors];
  } static_ranges;
  GLsizei caster_count = 0;
  Vec3 caster_min{1, 1, 1}, caster_max{0, 0, 0};
  bool shadows_stale = true;
  bool eye_in_sun = true;

  // This frame's geometry.
  LitBatch dyn;   // characters, props, guns on show: in the world
  LitBatch held;  // the weapon in hand and its spent cases: by the weapon's camera
  FxBatch fx_smoke, fx_light, fx_held, fx_sky;
  std::vector<const Object*> bullets;
  M4 viewproj, held_viewproj;
  Vec3 eye, cam_right{1, 0, 0}, cam_up{0, 1, 0}, cam_fwd{0, 0, 1};
  double now = 0;

  std::unordered_map<uint64_t, Figure> figures;
  std::unordered_map<uint64_t, Vec3> bullets_from;  // where each bullet was first seen
  std::vector<Particle> particles;
  uint64_t fed_frame = ~uint64_t{0};  // the feedback frame last taken
  double player_shot_at = -10;        // game time of the player's last shot
  int scene_seen = -1;
  uint32_t noise = 1;

  bool init(const std::string& font_dir, std::string& err);
  void ensure_target(int w, int h);
  void ensure_shadow_map(int size);
  void set_quality(Quality q);

  // The frame.
  void take_feedback(const Engine& e);
  void collect(const Engine& e, const Camera& main);
  void rebuild_static(const std::vector<StaticBox>& boxes, uint64_t signature);
  void aim_sun(const Camera& main);
  void atmosphere(const Atmosphere& a);  // the light, sky and haze of the level's place
  void scenery(const Scenery& sc, std::vector<StaticBox>& out) const;
  void fit_shadow();
  void shadow_pass();
  void use_lit(LitProgram which, const M4& vp, Vec3 from, float fog, bool baked);
  void upload(GLuint vao, GLuint vbo, GLuint ibo, const LitBatch& b);
  void draw_lit(GLuint vao, GLsizei count, uint32_t first = 0);
  void sky(const Camera& cam, const Object& pose, float aspect);
  void draw_fx(FxBatch& b, const M4& vp, Vec3 from, float fog, bool additive);
  void lines(const std::vector<DebugLines::Line>& l);
  M4 view_projection(const Camera& cam, const Object& pose, float aspect, float near_plane, float far_plane) const;

  // What goes into the batches.
  SurfaceStyle surface_of(const Object& o) const;
  void collider(const Collider& c);
  void character(const Object& root, const Animator& anim, bool civilian);
  void gun(LitBatch& b, const M4& at, GunStyle style, int variant, float kick);
  void weapons(const Camera& main);
  void effects(const Camera& main);
  void spawn_impact(const FeedbackEvent& ev);
  void spawn_spark(const FeedbackEvent& ev);
  void spawn_flash(Vec3 at, Vec3 dir, bool player);
  float random();  // 0..1, the effects' own sequence
  Figure& figure_of(const Object& root);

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

inline uint64_t key_of(ObjectRef r) { return static_cast<uint64_t>(r.index) << 32 | r.gen; }

}  // namespace eng::desktop
