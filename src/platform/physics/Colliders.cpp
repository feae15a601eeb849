// The components: colliders, rigidbodies, lifetimes and impact removal, and their fields.
#include <algorithm>
#include <cmath>

#include "platform/data/Describe.h"
#include "platform/physics/Internal.h"

namespace eng {

// --- Colliders ------------------------------------------------------------------------

void Collider::on_attach() {
  if (PhysicsWorld* w = engine().system<PhysicsWorld>()) w->impl_->wait(*this);
}

Collider::~Collider() {
  // Both a body and the waiting list hold a raw pointer to this collider, so whichever has it must
  // drop it before the memory goes. With neither, as when the engine has no PhysicsWorld, there is
  // nothing to undo.
  if (body_ && body_->world) body_->world->release(*body_);
  else if (waiting_in_) waiting_in_->stop_waiting(*this);
}

// Carries the point and the rotation from the object's own frame out through each parent's. A
// centre of {0, 1, 0} on an object at {5, 0, 0}, under a parent at {0, 0, 10} turned half round
// about y, goes to {5, 1, 0} and then {-5, 1, 10}.
void collider_pose(const Collider& c, Vec3& position, Quat& rotation) {
  // One walk up the parents; Object::position() would walk them again for every level.
  const Object& o = c.object();
  Vec3 p = o.local_position() + o.local_rotation() * c.center;
  Quat q = o.local_rotation();
  // A null reference needs no lookup: most colliders sit on top-level objects.
  const Engine& e = o.engine();
  for (ObjectRef r = o.parent(); r.index != 0;) {
    const Object* a = e.resolve(r);
    // A parent that no longer resolves ends the walk, and the pose reached so far is taken as the
    // world pose.
    if (!a) break;
    p = a->local_position() + a->local_rotation() * p;
    // The parent's rotation goes on the left because it applies after the child's; swapped, nested
    // rotations would come out wrong.
    q = a->local_rotation() * q;
    r = a->parent();
  }
  position = p;
  rotation = q;
}

Vec3 Collider::world_center() const {
  Vec3 p;
  Quat q;
  collider_pose(*this, p, q);
  return p;
}

// Worked out from the component's current fields and nodes, not from its body, so it holds before
// a body exists or a sync has run.
void Collider::world_bounds(Vec3& min, Vec3& max) const {
  Vec3 p;
  Quat q;
  collider_pose(*this, p, q);
  Vec3 extent;
  switch (shape()) {
    case Shape::Box: {
      Vec3 h = static_cast<const BoxCollider*>(this)->size * 0.5f;
      Vec3 ax = q * Vec3{1, 0, 0}, ay = q * Vec3{0, 1, 0}, az = q * Vec3{0, 0, 1};
      // The box's reach along one world axis: each half size times how far its own axis leans that
      // way, summed. A 2 x 2 x 2 box turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 along
      // x. The absolute values keep min below max even for a negative size.
      auto span = [&](float a, float b, float c) {
        return std::fabs(a) * std::fabs(h.x) + std::fabs(b) * std::fabs(h.y) + std::fabs(c) * std::fabs(h.z);
      };
      extent = {span(ax.x, ay.x, az.x), span(ax.y, ay.y, az.y), span(ax.z, ay.z, az.z)};
      break;
    }
    case Shape::Sphere: {
      float r = std::fabs(static_cast<const SphereCollider*>(this)->radius);
      extent = {r, r, r};
      break;
    }
    case Shape::Capsule: {
      auto& cap = *static_cast<const CapsuleCollider*>(this);
      float r = std::fabs(cap.radius);
      // From the centre to the middle of one end cap; height counts both caps. Height 2 with
      // radius 0.5 gives 0.5 here and 1 in all when upright. A height under twice the radius gives
      // 0, which leaves a sphere's bounds.
      Vec3 half = q * Vec3{0, std::max(0.0f, cap.height * 0.5f - r), 0};
      extent = {std::fabs(half.x) + r, std::fabs(half.y) + r, std::fabs(half.z) + r};
      break;
    }
  }
  min = p - extent;
  max = p + extent;
}

// Boxes are appended, so what `out` already holds stays. Spheres and capsules become the boxes
// round them, turned with their object.
void static_boxes(const Engine& e, std::vector<OrientedBox>& out) {
  e.for_each_object([&](Object& o) {
    if (!o.active_in_hierarchy()) return true;
    for (auto& comp : o.components()) {
      auto* c = dynamic_cast<const Collider*>(comp.get());
      if (!c || !c->is_static || !c->walked_round || c->is_trigger || !c->enabled) continue;
      Vec3 half;
      if (auto* b = dynamic_cast<const BoxCollider*>(c)) half = b->size * 0.5f;
      else if (auto* s = dynamic_cast<const SphereCollider*>(c)) half = {s->radius, s->radius, s->radius};
      else if (auto* k = dynamic_cast<const CapsuleCollider*>(c))
        half = {k->radius, std::max(k->height * 0.5f, k->radius), k->radius};
      else continue;
      const Quat r = o.rotation();
      out.push_back({o.position() + r * c->center, r, half});
    }
    return true;
  });
}

// config_holds compares these same fields in place, so a field added here must be added there too,
// or a change to it would go unnoticed. Without a Rigidbody its fields keep their defaults, which
// config_holds expects.
BodyConfig config_of(const Collider& c, const Rigidbody* rb) {
  BodyConfig k;
  k.kind = c.shape();
  switch (k.kind) {
    case Collider::Shape::Box:
      k.dims = static_cast<const BoxCollider&>(c).size;
      break;
    case Collider::Shape::Sphere:
      // The unused sizes must be zero, since config_holds compares all three.
      k.dims = {static_cast<const SphereCollider&>(c).radius, 0, 0};
      break;
    case Collider::Shape::Capsule: {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      k.dims = {cap.radius, cap.height, 0};
      break;
    }
  }
  k.trigger = c.is_trigger;
  k.is_static = c.is_static;
  k.swept = c.swept;
  if (rb) {
    k.has_rigidbody = true;
    k.kinematic = rb->is_kinematic;
    k.gravity = rb->use_gravity;
    k.mass = rb->mass;
  }
  return k;
}

template <class T>
static void describe_common(TypeBuilder<T>& t) {
  t.mirrors_node();
  // Explicit field types: the members are Collider's, the builder wants T's.
  t.template field<Vec3>("center", &T::center);
  t.template field<bool>("is_trigger", &T::is_trigger);
  t.template field<bool>("is_static", &T::is_static);
  t.template field<bool>("swept", &T::swept);
  t.template field<bool>("walked_round", &T::walked_round);
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  describe_common(t);
  t.field("size", &BoxCollider::size);
}
// as_collider knows colliders by their registered types, so a new shape has to be added there as
// well as to the shape switches.
ENG_COMPONENT(BoxCollider);

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
  describe_common(t);
  t.field("radius", &SphereCollider::radius);
}
ENG_COMPONENT(SphereCollider);

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
  describe_common(t);
  t.field("radius", &CapsuleCollider::radius);
  t.field("height", &CapsuleCollider::height);
}
ENG_COMPONENT(CapsuleCollider);

// --- Rigidbody ------------------------------------------------------------------------

void Rigidbody::on_attach() {
  if (PhysicsWorld* w = engine().system<PhysicsWorld>()) w->impl_->rigidbody_added(*this);
}

// Only adds to the sum: two calls with {0, 5, 0} leave {0, 10, 0} more pending.
void Rigidbody::add_force(Vec3 force) { pending_force_ += force; }

Vec3 Rigidbody::velocity() const { return velocity_; }

void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
  t.mirrors_node();
  t.field("mass", &Rigidbody::mass);
  t.field("is_kinematic", &Rigidbody::is_kinematic);
  t.field("use_gravity", &Rigidbody::use_gravity);
}
ENG_COMPONENT(Rigidbody);

// --- Lifetime -------------------------------------------------------------------------

void Lifetime::on_start() { invoke("Expire", seconds); }

void Lifetime::Expire() { engine().destroy(object_ref()); }

void Lifetime::describe(TypeBuilder<Lifetime>& t) {
  t.field("seconds", &Lifetime::seconds);
  // The same name on_start hands to invoke as a string; rename both together.
  t.op("Expire", &Lifetime::Expire);
}
ENG_COMPONENT(Lifetime);

// --- DestroyOnImpact ------------------------------------------------------------------

void DestroyOnImpact::on_collision_enter(const Collision& c) {
  // The whole object goes, not just this component.
  if (ends_at(c.other_is_trigger, c.other_is_static)) engine().destroy(object_ref());
}

void DestroyOnImpact::describe(TypeBuilder<DestroyOnImpact>& t) {
  t.field("static_only", &DestroyOnImpact::static_only);
}
ENG_COMPONENT(DestroyOnImpact);

}  // namespace eng
