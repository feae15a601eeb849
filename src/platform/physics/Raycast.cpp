// Queries: ray casts and the nearest collider by tag.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/Internal.h"

namespace eng {
namespace {

// "Infinitely far" from game code still needs an end point Bullet can work with.
constexpr float kLongestRay = 1e5f;

}  // namespace

PhysicsWorldImpl::Body* PhysicsWorldImpl::nearest_solid(const btVector3& from, const btVector3& to, btScalar& fraction,
                                                        btVector3& normal) {
  struct Gather : btBroadphaseRayCallback {
    std::vector<Candidate>* out;
    btVector3 from, delta;
    bool process(const btBroadphaseProxy* p) override {
      btScalar t;
      if (segment_enters_box(from, delta, 1, p->m_aabbMin, p->m_aabbMax, t))
        out->push_back({t, static_cast<btCollisionObject*>(p->m_clientObject)});
      return true;
    }
  } gather;
  btVector3 delta = to - from;
  btScalar length = delta.length();
  if (!(length > 0)) return nullptr;
  btVector3 dir = delta / length;
  for (int i = 0; i < 3; ++i) {
    gather.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    gather.m_signs[i] = gather.m_rayDirectionInverse[i] < 0;
  }
  gather.m_lambda_max = length;
  gather.out = &candidates;
  gather.from = from;
  gather.delta = delta;
  candidates.clear();
  broadphase.rayTest(from, to, gather);
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.enter < b.enter; });
  Body* nearest = nullptr;
  fraction = 1;
  auto consider = [&](Body* b) {
    if (!b || b->config.trigger) return;
    float t;
    btVector3 n;
    if (segment_hits(*b, from, delta, 0, fraction, t, n) && (!nearest || t < fraction)) {
      nearest = b;
      fraction = t;
      normal = n;
    }
  };
  for (const Candidate& c : candidates) {
    if (c.enter > fraction) break;  // every later candidate starts beyond the nearest hit
    consider(body_of(c.object));
  }
  // Bullets are not in the broadphase; one that is not a trigger still stops a ray.
  for (Body* b : bullets) consider(b);
  return nearest;
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, RayHit& hit) {
  Vec3 dir = normalize(direction);
  if (dir == Vec3{} || !(max_distance > 0)) return false;
  float reach = std::min(max_distance, kLongestRay);
  PhysicsWorldImpl& m = *impl_;
  m.sync();  // nodes may have moved since the last step
  btScalar fraction;
  btVector3 normal;
  const PhysicsWorldImpl::Body* b = m.nearest_solid(to_bt(origin), to_bt(origin + dir * reach), fraction, normal);
  if (!b) return false;
  ObjectRef o = b->object->ref();
  hit.collider = ComponentRef<Collider>{o, b->collider};
  hit.object = o;
  hit.tag = b->object->tag();
  hit.distance = fraction * reach;
  hit.point = origin + dir * hit.distance;
  hit.normal = normalize(from_bt(normal));
  hit.rigidbody = b->rigidbody ? ComponentRef<Rigidbody>{o, b->rigidbody} : ComponentRef<Rigidbody>{};
  return true;
}

bool raycast(const Engine& e, Vec3 origin, Vec3 direction, float max_distance, RayHit& hit) {
  PhysicsWorld* w = e.system<PhysicsWorld>();
  return w && w->raycast(origin, direction, max_distance, hit);
}

Collider* nearest_collider_with_tag(const Engine& e, std::string_view tag, Vec3 from) {
  Collider* best = nullptr;
  float best_d = std::numeric_limits<float>::infinity();
  for (ObjectRef r : e.tagged(tag)) {
    const Object* o = e.resolve(r);
    if (!o || !o->active_in_hierarchy()) continue;
    for (const auto& comp : o->components()) {
      auto* c = dynamic_cast<Collider*>(comp.get());
      if (!c || !c->is_active_and_enabled()) continue;
      float d = distance(c->world_center(), from);
      // Ties go to the older collider, so the answer does not depend on the list's order.
      if (d < best_d || (d == best_d && c->creation_seq() < best->creation_seq())) {
        best = c;
        best_d = d;
      }
    }
  }
  return best;
}

}  // namespace eng
