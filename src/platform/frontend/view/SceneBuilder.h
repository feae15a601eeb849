#pragma once
// The scene builder: each frame it walks the engine's scene and the game's look and fills a
// SceneDescription, which the renderer only uploads and draws (the renderer never reads a game
// object). It keeps what a frame's picture needs from the frames before: each figure's walk and
// the hits it took, the effects' particles, where each bullet was first seen. All of it runs on
// game time, so a paused game holds it and a frame built twice (for a screenshot) is the same.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/Fields.h"
#include "platform/exports/Look.h"
#include "platform/frontend/view/Figures.h"
#include "platform/frontend/view/Guns.h"
#include "platform/frontend/view/SceneDescription.h"
#include "platform/frontend/view/UiLayout.h"
#include "platform/fx/Feedback.h"
#include "platform/fx/Scenery.h"

namespace eng {
class Collider;
}

namespace eng::desktop {

// Whether `name` is the gun model's name (followed by digits when numbered); the number is the variant.
bool gun_name(const std::string& name, const GunModel& g, int& variant);
// A colour "#rrggbb[aa]", or `fallback`.
Rgb paint_rgb(const std::string& text, Rgb fallback);

inline uint64_t key_of(ObjectRef r) { return static_cast<uint64_t>(r.index) << 32 | r.gen; }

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

class SceneBuilder {
 public:
  explicit SceneBuilder(SceneLook look);
  const SceneLook& look() const { return look_; }
  // Low's static batch differs (checkered floors), and only High's shadow map holds the figures.
  void set_quality(Quality q) { quality_ = q; }

  // `out` filled with the frame of `e` as its main camera sees it in a drawable of `width` x
  // `height` pixels. A camera bound to a UI object draws into that object's rect on `ui`, and
  // not at all while it is not shown.
  void build(const Engine& e, const UiFrame* ui, int width, int height, SceneDescription& out);

 private:
  // The frame, in its order (SceneBuilder.cpp, Effects.cpp, Guns.cpp).
  bool view(const Engine& e, const UiFrame* ui, int width, int height, SceneDescription& d) const;
  void take_feedback(const Engine& e, SceneDescription& d);
  void walk_scene(const Engine& e, const Object& camera, SceneDescription& d);
  void weapons(const Engine& e, const Object& camera, SceneDescription& d);
  void effects(SceneDescription& d);

  // What goes into the batches.
  SurfaceStyle surface_of(const Object& o) const;
  void figure(const Object& root, const Animator& anim, std::string_view theme, SceneDescription& d);
  void collider(const Collider& c, SceneDescription& d) const;
  void static_box(const Object& o, const Collider& c, SceneDescription& d) const;
  void scenery(ObjectRef at, const Scenery& sc, SceneDescription& d);
  void held_gun(const Object& o, const Object& camera, const GunModel& g, int variant, SceneDescription& d,
                Vec3& muzzle);
  void follow_view(const Engine& e, const Object& camera, double now);
  // A shop's gun on its stand, and the stand's light once the frame's sun is set.
  void show_gun(const Object& o, const GunModel& g, int variant, SceneDescription& d);
  void light_showcase(SceneDescription& d) const;
  void spawn_impact(const FeedbackEvent& ev, double now);
  void spawn_spark(const FeedbackEvent& ev, const SceneDescription& d);
  void spawn_casing(const Object& camera, double now);
  void spawn_flash(Vec3 at, Vec3 dir, bool player, SceneDescription& d);
  float random();  // 0..1, the effects' own sequence
  Figure& figure_of(const Object& root, double now);

  SceneLook look_;
  Quality quality_ = Quality::Low;
  std::unordered_map<uint64_t, Figure> figures_;
  std::unordered_map<uint64_t, Vec3> bullets_from_;  // where each bullet was first seen
  std::vector<const Object*> bullets_;               // this frame's
  std::vector<Particle> particles_;
  uint64_t fed_frame_ = ~uint64_t{0};  // the feedback frame last taken
  double player_shot_at_ = -10;        // game time of the player's last shot
  // The weapon in hand's motion: what it follows from frame to frame (on game time).
  struct HeldMotion {
    std::vector<double> shots;  // the player's recent shots
    double reload_at = -10;     // the last reload's press
    bool scoping = false;
    double scope_changed_at = -10;
    float raised_when_lowered = 0;
    double seen_at = -1;  // the view's last distinct time
    float yaw = 0, pitch = 0;
    Vec3 at;
    float sway_x = 0, sway_y = 0, sway_turn = 0;  // metres, degrees
    float walking = 0, stride = 0;                // 0..1; cycles walked
  } held_;
  NumberRead scoping_;
  std::vector<std::pair<int, GunFrame>> gun_frames_;  // by style and variant, as first built
  LitBatch scratch_;
  const Object* showcase_ = nullptr;  // this frame's gun on show
  int scene_seen_ = -1;
  uint32_t noise_ = 1;
  uint64_t signature_ = 0;  // of the fixed boxes the sun was last aimed for
  Vec3 sun_ = normalize(Vec3{0.45f, 0.8f, 0.3f});
  SkyLight light_;
  // The boxes of each Scenery in the scene, placed (by its object's key_of); `seen` this frame.
  struct KeptScenery {
    uint64_t key = 0;
    std::vector<StaticBox> boxes;
    bool seen = false;
  };
  std::vector<KeptScenery> scenery_;
};

}  // namespace eng::desktop
