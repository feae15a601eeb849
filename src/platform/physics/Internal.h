#pragma once
// What the physics folder shares inside itself: the Bullet world, the per-collider body and
// the lists of live components. Never included from outside src/platform/physics.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Pool.h"
#include "platform/physics/Physics.h"

namespace eng {

// The smallest size a shape is given, so a zero in scene data cannot make a degenerate one.
constexpr float kMinSize = 1e-3f;

inline btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat from_bt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// The component as a collider, or null; by its registered type, without a dynamic_cast (the
// sync asks it of every component of every changed object).
inline Collider* as_collider(Component& c) {
  const TypeInfo* t = &c.type();
  return t == type_info_of<BoxCollider> || t == type_info_of<SphereCollider> || t == type_info_of<CapsuleCollider>
             ? static_cast<Collider*>(&c)
             : nullptr;
}

// The collider's pose in the world: its node's pose with `center` applied in its own axes.
void collider_pose(const Collider& c, Vec3& position, Quat& rotation);

// What a body was built from; a change rebuilds it when the sync next looks at the collider.
struct BodyConfig {
  Collider::Shape kind = Collider::Shape::Box;
  Vec3 dims;  // box size; sphere (radius); capsule (radius, height)
  bool trigger = false;
  bool is_static = false;
  bool swept = false;
  bool has_rigidbody = false;
  bool kinematic = false;
  bool gravity = false;
  float mass = 0;
  bool operator==(const BodyConfig&) const = default;
};
BodyConfig config_of(const Collider& c, const Rigidbody* rb);
// config_of(c, rb) == k, for a collider whose body was built from `k`: read in place, without
// the virtual shape() (a collider's shape is its class's) or a copy, for every collider the
// sync looks at.
inline bool config_holds(const Collider& c, const Rigidbody* rb, const BodyConfig& k) {
  switch (k.kind) {
    case Collider::Shape::Box:
      if (!(static_cast<const BoxCollider&>(c).size == k.dims)) return false;
      break;
    case Collider::Shape::Sphere:
      if (!(Vec3{static_cast<const SphereCollider&>(c).radius, 0, 0} == k.dims)) return false;
      break;
    case Collider::Shape::Capsule: {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      if (!(Vec3{cap.radius, cap.height, 0} == k.dims)) return false;
      break;
    }
  }
  if (c.is_trigger != k.trigger || c.is_static != k.is_static || c.swept != k.swept) return false;
  if (!rb) return !k.has_rigidbody && !k.kinematic && !k.gravity && k.mass == 0;
  return k.has_rigidbody && rb->is_kinematic == k.kinematic && rb->use_gravity == k.gravity && rb->mass == k.mass;
}

// Shapes are shared: every bullet of one size uses one sphere.
struct SharedShape {
  Collider::Shape kind;
  Vec3 dims;
  std::unique_ptr<btConvexShape> shape;
  int users = 0;
};

}  // namespace eng

// Pooled: a bullet's body is made and ended every few frames.
struct eng::Collider::Body : eng::pool::Pooled {
  Object* object = nullptr;
  Collider* collider = nullptr;
  PhysicsWorldImpl* world = nullptr;
  bool in_world = false;
  uint32_t id = 0;  // never reused, so a pair key cannot outlive its pair
  size_t world_slot = 0;
  size_t present_slot = 0;         // in `present`, while in the world
  Rigidbody* rigidbody = nullptr;  // the object's, if any
  // The Bullet object: a btRigidBody when this collider is the one its Rigidbody drives.
  std::unique_ptr<btCollisionObject> object_bt;
  btRigidBody* rigid = nullptr;
  SharedShape* shape = nullptr;
  BodyConfig config;
  bool dynamic = false;  // moved by the solver, its node follows
  // A small swept sphere (a bullet): kept out of Bullet's world; each step its path is tested
  // against each shape the broadphase holds along it (sweep_bullets).
  bool ray_swept = false;
  bool moved = false;  // since the last step: only pairs with a moved side are re-tested
  bool recheck_rigidbody = false;
  Vec3 position;  // pose last given to (or taken from) Bullet
  Quat rotation;
  Vec3 last_step_position;  // where it was at the end of the last step: sweeps start here
};

namespace eng {

// Where the segment from + t * delta, t in [0, t_max], enters the box; false if it misses.
inline bool segment_enters_box(const btVector3& from, const btVector3& delta, btScalar t_max, const btVector3& lo,
                               const btVector3& hi, btScalar& t_enter) {
  btScalar t0 = 0, t1 = t_max;
  for (int i = 0; i < 3; ++i) {
    if (delta[i] == 0) {
      if (from[i] < lo[i] || from[i] > hi[i]) return false;
      continue;
    }
    btScalar inv = 1 / delta[i];
    btScalar a = (lo[i] - from[i]) * inv, b = (hi[i] - from[i]) * inv;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  t_enter = t0;
  return true;
}

struct PhysicsWorldImpl {
  using Body = Collider::Body;

  struct Touch {
    uint64_t key;  // lower id in the high half
    Body* a;       // the lower id
    Body* b;
    Vec3 point;
    Vec3 normal;  // from b towards a
    uint32_t order = 0;
  };
  struct Report {
    ObjectRef a, b;
    std::string tag_a, tag_b;
    Vec3 point;
    Vec3 normal;  // from b towards a
    bool trigger_a = false, trigger_b = false;
    bool static_a = false, static_b = false;
    uint32_t order = 0;  // of its touch, as found
  };
  struct SweepHit {
    Body* self;  // the swept one
    Body* body;  // what it met
    float fraction;
    Vec3 point;
    Vec3 normal;
  };

  // Rejects pairs that must never touch: two static colliders, or parts of one thing.
  struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
  };

  // Narrow-phase tests only pairs with a side that moved since the last step (the rest keep
  // their contacts as they were).
  struct Dispatcher : btCollisionDispatcher {
    PhysicsWorldImpl* impl;
    Dispatcher(btCollisionConfiguration* c, PhysicsWorldImpl* i);
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
    static void near_callback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
  };

  static Body* body_of(const btCollisionObject* o) { return static_cast<Body*>(o->getUserPointer()); }
  // Parts of one thing: colliders of one object, of an object and one below it, or of sibling
  // objects (an enemy's head and body). Unless one is a dynamic body, they never touch.
  static bool parts_of_one(const Body& a, const Body& b);

  // Closed-form tests of a body's shape at its synced pose, grown by `inflate`. The segment is
  // from + t * delta, t in [0, t_max]; a hit gives where it enters and the outward normal
  // there. A segment that starts inside the shape does not hit it.
  static bool segment_hits(const Body& b, const btVector3& from, const btVector3& delta, float inflate, float t_max,
                           float& t, btVector3& normal);
  static bool contains(const Body& b, const btVector3& point, float inflate);

  explicit PhysicsWorldImpl(Engine& e);
  ~PhysicsWorldImpl();

  // Brings the Bullet world up to the nodes: new colliders get a body; of the objects on the
  // engine's change list, gone or inactive ones leave, moved ones move and those whose fields
  // changed are rebuilt.
  void sync();
  void rebuild(Body& b);
  void add_to_world(Body& b, Vec3 p, Quat q);
  void remove_from_world(Body& b);
  void move(Body& b, Vec3 p, Quat q);
  void mark_moved(Body& b);
  // Each bullet's path since the last step against what the broadphase holds along it.
  void sweep_bullets();
  void sweep_pair(Body& bullet, Body& other);
  void settle_sweeps();
  // Whether a swept body's path ends, within a frame, at `other`: where its DestroyOnImpact
  // removes it; without one, never.
  static bool ends_sweep(const Body& self, const Body& other);
  // Brings one body up to its collider and node: in the world, moved, rebuilt, or out.
  void sync_body(Body& b);
  // Colliders put on objects since the world last looked: each becomes a body at the next sync.
  void wait(Collider& c);
  void stop_waiting(Collider& c);
  Body* create(Collider& c);
  void release(Body& b);  // the collider is going away
  SharedShape* acquire_shape(const BodyConfig& cfg);
  // A Rigidbody joined an object: the object's colliders become (or stop being) its body.
  void rigidbody_added(Rigidbody& rb);

  // The nearest non-trigger body on the segment, and where (as a fraction of it) and with what
  // normal the segment meets it. Bullet's broadphase finds the candidates; they are tried
  // nearest bounds first with segment_hits, so the search stops at the first bounds beyond
  // the nearest hit (Bullet's own ray test tries every candidate along the whole ray with an
  // iterative convex cast, about a microsecond each).
  Body* nearest_solid(const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal);

  void apply_forces();
  void substep(btScalar h);
  void sweep();
  void collect_contacts();
  void write_back(double dt);
  void find_enters();
  void deliver();

  // Bullet's world with its refresh of bounds narrowed to the bodies the solver moves: the
  // sync refreshes those of every body it moves, and the others do not move.
  struct DynamicsWorld : btDiscreteDynamicsWorld {
    PhysicsWorldImpl* impl;
    DynamicsWorld(PhysicsWorldImpl* i, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                  btCollisionConfiguration* c)
        : btDiscreteDynamicsWorld(d, b, s, c), impl(i) {}
    void updateAabbs() override;
  };

  Engine& engine;
  PairFilter filter;  // before the world, which points at it
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config, this};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld world{this, &dispatcher, &broadphase, &solver, &config};

  std::vector<Collider*> waiting;  // see wait()
  std::vector<Body*> bodies;       // every body this world made
  std::vector<Body*> present;      // those in the world now (bullets outside Bullet's)
  std::vector<Body*> dynamic;      // present and moved by the solver
  std::vector<Body*> kinematic;    // present and driven by a kinematic Rigidbody
  std::vector<Body*> bullets;      // present and ray_swept
  std::vector<Body*> moved;        // those with `moved` set
  bool solver_ran = false;         // the last substep was Bullet's whole step (see substep)
  int substeps = 0;                // the last step's
  std::vector<std::unique_ptr<SharedShape>> shapes;
  uint32_t next_id = 1;

  // Reused every step so a steady frame allocates nothing.
  std::vector<Touch> touches;
  std::vector<uint64_t> touching;  // pairs touching after the last step, sorted
  std::vector<uint64_t> touching_next;
  std::vector<Report> reports;
  size_t report_count = 0;
  std::vector<SweepHit> sweep_hits;
  std::vector<Body*> near_path;  // sweep_bullets' candidates
  struct Candidate {
    btScalar enter;
    btCollisionObject* object;
  };
  std::vector<Candidate> candidates;
};

}  // namespace eng
