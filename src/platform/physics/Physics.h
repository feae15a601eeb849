#pragma once
// Colliders, rigid bodies, ray casts and collision reports. Bullet does the work inside
// this folder; nothing outside it sees Bullet's headers.
//
// Odd corners, honestly:
// - Colliders need no registration: one put on an object joins its engine's physics world, which
//   takes it up at its next step or ray cast and drops it when its object is destroyed or
//   deactivated. A world added to an engine takes up the colliders already there.
// - The world follows its engine's change list: a node moved, switched or reparented (or one
//   above it), or a collider enabled or disabled, shows at the next step or ray cast, so
//   moving a node and casting at once sees the new pose. Shape fields (center, size, radius,
//   is_trigger, mass, ...) are read when the body is made and after note_fields_changed()
//   (scene data and scripted `set` call it themselves).
// - A Rigidbody drives the first non-trigger, non-static collider of its object; the object's
//   other colliders follow its node.
// - A ray that starts inside a collider does not hit that collider.
// - Parts of one thing never touch each other: colliders of one object, of an object and one
//   below it, or of sibling objects (an enemy's head and body), unless one is a dynamic body.
//   Nor do two small swept spheres (radius up to 0.1: bullets).
// - A frame longer than 1/60 s of game time is stepped in equal parts of at most 1/60 s, and
//   in no more than kMaxSubsteps parts: beyond that (a huge time scale) the parts grow, so no
//   frame takes long. Touches are still reported once per frame, after the last part.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace eng {

class Rigidbody;
struct PhysicsWorldImpl;  // physics/Internal.h

// A collision shape on a scene object. Its pose is the object's node; `center` offsets it
// in the object's own axes. Every hit reports the collider's object and that object's tag.
//
// Collision reports (Component::on_collision_enter) go to every enabled component of both
// objects when two colliders first touch, and again only after they have separated. The
// report's normal points from the other collider towards this one.
class Collider : public Component {
 public:
  Vec3 center;
  bool is_trigger = false;  // reports touches, never blocks rays or bodies
  // Level geometry that never moves: walls, floors, crates. Navigation builds its mesh from it.
  // Two static colliders never report touching each other.
  bool is_static = false;
  // Off for a static prop that stands clear of every walk: the mesh is built as if it were not
  // there, so dressing a level never moves anyone on it.
  bool walked_round = true;
  // A small fast body moved by its node (a bullet): swept from its old to its new position
  // each frame, so it cannot pass through anything between two frames.
  bool swept = false;

  // World-space bounds centre, for aiming at a collider.
  Vec3 world_center() const;
  // Axis-aligned world bounds.
  void world_bounds(Vec3& min, Vec3& max) const;

  enum class Shape { Box, Sphere, Capsule };
  virtual Shape shape() const = 0;
  ~Collider() override;
  void on_attach() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  struct Body;
  std::unique_ptr<Body> body_;  // the physics world's state for this collider
  // The world whose list of colliders to take up it is on (none once it has a body).
  PhysicsWorldImpl* waiting_in_ = nullptr;
  size_t waiting_slot_ = 0;  // its place there
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  Shape shape() const override { return Shape::Box; }
  static void describe(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  Shape shape() const override { return Shape::Sphere; }
  static void describe(TypeBuilder<SphereCollider>& t);
};

// Upright along the object's y axis; `height` includes both caps.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;
  Shape shape() const override { return Shape::Capsule; }
  static void describe(TypeBuilder<CapsuleCollider>& t);
};

// Makes the object's colliders a body: dynamic bodies fall and are pushed, kinematic ones
// follow their node.
class Rigidbody : public Component {
 public:
  float mass = 1;
  bool is_kinematic = false;
  bool use_gravity = true;
  // An impulse-like push applied at the next physics step (units: mass x velocity). Pushes
  // given while the game is frozen wait until it runs again.
  void add_force(Vec3 force);
  // As of the last physics step.
  Vec3 velocity() const;
  void on_attach() override;
  static void describe(TypeBuilder<Rigidbody>& t);

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  Vec3 pending_force_;
  Vec3 velocity_;
};

struct RayHit {
  ComponentRef<Collider> collider;
  ObjectRef object;
  std::string tag;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  ComponentRef<Rigidbody> rigidbody;  // empty when the hit object has none
};

// The nearest non-trigger collider of `e`'s scene along the ray within `max_distance`; false
// if none (or when `e` has no physics world).
bool raycast(const Engine& e, Vec3 origin, Vec3 direction, float max_distance, RayHit& hit);

// The nearest active collider of `e`'s scene carrying `tag` (by its object) to `from`, or null.
Collider* nearest_collider_with_tag(const Engine& e, std::string_view tag, Vec3 from);

// The level's solid static geometry in `e`'s scene, as navigation builds its mesh from it:
// every enabled, non-trigger collider with `is_static` and `walked_round` on an active object, in scene order;
// boxes as they are, spheres and capsules as the boxes around them. Appended to `out`.
void static_boxes(const Engine& e, std::vector<OrientedBox>& out);

// How many equal sub-steps a physics step of `game_dt` seconds of game time takes: one per
// 1/60 s, at least one, at most kMaxSubsteps. The time beyond 8/60 s is not dropped: the
// sub-steps grow to cover it, because the game's own logic has already moved its nodes,
// timers and agents through all of it, and physics must stay on the same clock (kinematic
// bodies' velocities and bullets' paths are taken over the whole frame anyway). 0 for no
// step (no time passed, or not a number).
inline constexpr int kMaxSubsteps = 8;
int substeps_for(double game_dt);

// Removes its object after `seconds` of game time (bullets, effects).
class Lifetime : public Component {
 public:
  float seconds = 5;
  void on_start() override;
  static void describe(TypeBuilder<Lifetime>& t);

 private:
  void Expire();
};

// Removes its object at its first touch of a solid (non-trigger) collider, or with
// `static_only` of level geometry alone (a bullet that flies through people and stops at
// walls). A swept collider carrying it meets nothing beyond the collider it ends at, within a
// frame as across frames, and is told of what it met on the way in the order it met them.
// Without one, nothing cuts a swept collider's path short: it meets everything on its way.
// Either way what it meets never depends on how its path is cut into frames.
class DestroyOnImpact : public Component {
 public:
  bool static_only = false;
  bool ends_at(bool other_is_trigger, bool other_is_static) const {
    return !other_is_trigger && (other_is_static || !static_only);
  }
  void on_collision_enter(const Collision& c) override;
  static void describe(TypeBuilder<DestroyOnImpact>& t);
};

// The physics phase of the frame: the Bullet world of one engine, made by it
// (Engine::add_system<PhysicsWorld>()) and reached through it (Engine::system<PhysicsWorld>()).
class PhysicsWorld : public FrameSystem {
 public:
  static constexpr Phase kPhase = Phase::Physics;
  explicit PhysicsWorld(Engine& e);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  // At `game_dt` 0 nothing moves and nothing is reported.
  void step(double game_dt) override;
  void scene_built() override;
  void scene_ended() override;

  bool raycast(Vec3 origin, Vec3 direction, float max_distance, RayHit& hit);
  // Colliders currently in the Bullet world (live, on active objects), for diagnostics.
  size_t body_count() const;
  // Sub-steps the last step took (substeps_for its game time), for diagnostics.
  int last_substeps() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  std::unique_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace eng
