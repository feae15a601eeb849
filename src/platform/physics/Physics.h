#pragma once
// Colliders, rigid bodies, ray casts and collision reports. Bullet does the work inside
// this folder; nothing outside it sees Bullet's headers.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace eng {

class Rigidbody;

// A collision shape on a scene object. Its pose is the object's node; `center` offsets it
// in the object's own axes. Every hit reports the collider's object and that object's tag.
class Collider : public Component {
 public:
  Vec3 center;
  bool is_trigger = false;  // reports touches, never blocks rays or bodies
  // Level geometry that never moves: walls, floors, crates. Navigation builds its mesh from it.
  bool is_static = false;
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

 private:
  friend class PhysicsWorld;
  struct Body;
  std::unique_ptr<Body> body_;  // the physics world's state for this collider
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
  // An impulse-like push applied at the next physics step (units: mass x velocity).
  void add_force(Vec3 force);
  Vec3 velocity() const;
  static void describe(TypeBuilder<Rigidbody>& t);

 private:
  friend class PhysicsWorld;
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

// The nearest non-trigger collider along the ray within `max_distance`; false if none.
bool raycast(Vec3 origin, Vec3 direction, float max_distance, RayHit& hit);

// The nearest active collider carrying `tag` (by its object) to `from`, or null.
Collider* nearest_collider_with_tag(std::string_view tag, Vec3 from);

// Removes its object after `seconds` of game time (bullets, effects).
class Lifetime : public Component {
 public:
  float seconds = 5;
  void on_start() override;
  static void describe(TypeBuilder<Lifetime>& t);

 private:
  void Expire();
};

// The physics phase of the frame. Owns the Bullet world for the current scene.
class PhysicsWorld : public FrameSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  void step(double game_dt) override;
  void scene_built() override;
  void scene_ended() override;
  static PhysicsWorld* current();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
