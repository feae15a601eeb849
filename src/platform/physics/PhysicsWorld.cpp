// The physics phase: keeps the Bullet world in step with the scene's nodes, moves bodies,
// sweeps fast colliders and reports new touches once Bullet is done.
#include <algorithm>
#include <cmath>

#include "platform/physics/Internal.h"

namespace eng {
namespace {

constexpr float kGravity = -9.81f;
// Longer frames are split so a slow frame does not let bodies jump through each other.
constexpr double kLongestSubstep = 1.0 / 60.0 + 1e-6;
// Two colliders start touching when their surfaces come this close; they stay touching until
// Bullet drops their contact (a few centimetres apart), so resting contact cannot flicker.
constexpr float kEnterGap = 1e-3f;

// A swept sphere this small (a bullet) is not swept through the whole world: the broadphase
// holds the bounds of its path, and each pair found is tested as its centre's path against the
// other shape grown by its radius. The same answer as a shape sweep for spheres and capsules,
// a hair generous at box corners, and many times cheaper.
constexpr float kRaySweepRadius = 0.1f;

constexpr int kSolidGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;

// Bullet's own blocks (a collision object, its broadphase proxy, its tree node) come from the
// pool: a bullet's body is made and ended every few frames. Each block starts with a header
// holding what it takes to give it back; Bullet asks for 16-byte alignment.
constexpr size_t kBulletHeader = 16;
struct BulletHeader {
  size_t total;
  size_t alignment;  // above the header's own: taken from the heap's aligned path
};
static_assert(sizeof(BulletHeader) <= kBulletHeader);

void* bullet_alloc(size_t size, int alignment) {
  const size_t a = alignment > static_cast<int>(kBulletHeader) ? static_cast<size_t>(alignment) : kBulletHeader;
  const size_t total = size + a;
  void* block = a == kBulletHeader ? pool::allocate(total) : ::operator new (total, std::align_val_t{a});
  char* base = static_cast<char*>(block);
  char* user = base + a;
  *reinterpret_cast<BulletHeader*>(user - kBulletHeader) = {total, a == kBulletHeader ? 0 : a};
  return user;
}

void bullet_free(void* p) {
  if (!p) return;
  char* user = static_cast<char*>(p);
  const BulletHeader h = *reinterpret_cast<BulletHeader*>(user - kBulletHeader);
  if (h.alignment == 0) pool::release(user - kBulletHeader, h.total);
  else ::operator delete (user - h.alignment, std::align_val_t{h.alignment});
}

// Before the first world makes anything, and never changed again: every block Bullet frees
// was made by the same allocator.
void route_bullet_allocations() {
  static const bool routed = (btAlignedAllocSetCustomAligned(bullet_alloc, bullet_free), true);
  (void)routed;
}

uint64_t pair_key(uint32_t a, uint32_t b) { return a < b ? (uint64_t{a} << 32) | b : (uint64_t{b} << 32) | a; }

std::unique_ptr<btConvexShape> make_shape(Collider::Shape kind, Vec3 d) {
  switch (kind) {
    case Collider::Shape::Box:
      return std::make_unique<btBoxShape>(btVector3(std::max(std::fabs(d.x), kMinSize) * 0.5f,
                                                    std::max(std::fabs(d.y), kMinSize) * 0.5f,
                                                    std::max(std::fabs(d.z), kMinSize) * 0.5f));
    case Collider::Shape::Sphere:
      return std::make_unique<btSphereShape>(std::max(std::fabs(d.x), kMinSize));
    case Collider::Shape::Capsule: {
      float r = std::max(std::fabs(d.x), kMinSize);
      return std::make_unique<btCapsuleShape>(r, std::max(0.0f, std::fabs(d.y) - 2 * r));
    }
  }
  return nullptr;
}

// The collider a Rigidbody drives: the object's first solid, non-static one.
bool drives_body(const Collider& c, const Rigidbody* rb) {
  if (!rb || c.is_trigger || c.is_static) return false;
  for (auto& comp : c.object().components())
    if (auto* other = dynamic_cast<const Collider*>(comp.get()); other && !other->is_trigger && !other->is_static)
      return other == &c;
  return false;
}

void notify(ObjectRef who, const Collision& what) {
  Object* o = who.get();
  if (!o || !o->active_in_hierarchy()) return;
  // Index loop over the components there now: a report may add components.
  size_t n = o->components().size();
  for (size_t i = 0; i < n && i < o->components().size(); ++i) {
    Component* c = o->components()[i].get();
    if (c->enabled && c->alive()) c->on_collision_enter(what);
  }
}

}  // namespace

// --- The world ------------------------------------------------------------------------

bool PhysicsWorldImpl::parts_of_one(const Body& a, const Body& b) {
  if (a.object == b.object) return true;
  if (a.dynamic || b.dynamic) return false;
  const Engine& e = a.object->engine();
  const Object* pa = e.resolve(a.object->parent());
  const Object* pb = e.resolve(b.object->parent());
  if (pa && pa == pb) return true;
  for (const Object* x = pa; x; x = e.resolve(x->parent()))
    if (x == b.object) return true;
  for (const Object* x = pb; x; x = e.resolve(x->parent()))
    if (x == a.object) return true;
  return false;
}

bool PhysicsWorldImpl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  const Body* a = body_of(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const Body* b = body_of(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (!a || !b) return true;
  return !(a->config.is_static && b->config.is_static) && !parts_of_one(*a, *b);
}

PhysicsWorldImpl::Dispatcher::Dispatcher(btCollisionConfiguration* c, PhysicsWorldImpl* i)
    : btCollisionDispatcher(c), impl(i) {
  setNearCallback(&near_callback);
}

bool PhysicsWorldImpl::Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  if (!a->checkCollideWith(b) || !b->checkCollideWith(a)) return false;
  const Body* x = body_of(a);
  const Body* y = body_of(b);
  auto busy = [](const Body* body, const btCollisionObject* o) {
    return body->moved || (body->dynamic && o->isActive());
  };
  return busy(x, a) || busy(y, b);
}

void PhysicsWorldImpl::Dispatcher::near_callback(btBroadphasePair& pair, btCollisionDispatcher& d,
                                                 const btDispatcherInfo& info) {
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  Body* x = body_of(a);
  Body* y = body_of(b);
  // A collider moved by its node pushes a resting body: wake it, or the solver leaves it be.
  for (auto [mover, rest] : {std::pair{x, y}, std::pair{y, x}})
    if (mover->moved && !mover->dynamic && !mover->config.trigger && rest->dynamic && !rest->rigid->isActive())
      rest->rigid->activate(true);
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

PhysicsWorldImpl::PhysicsWorldImpl(Engine& e) : engine(e) {
  world.setGravity(btVector3(0, kGravity, 0));
  // Bodies that do not move keep their bounds; the sync updates those that do.
  world.setForceUpdateAllAabbs(false);
  engine.set_changes_watched(true);
  // A walker's bounds in the broadphase tree reach half its size ahead along its way, so the
  // tree is reworked every few frames instead of every frame; pairs come a little earlier.
  broadphase.setVelocityPrediction(1);
  world.getPairCache()->setOverlapFilterCallback(&filter);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  // Colliders outlive a world that its engine replaces: detach their bodies here, so their
  // destructors find nothing to undo; the next world takes them up from the scene.
  for (Body* b : bodies)
    if (b->in_world && !b->ray_swept) world.removeCollisionObject(b->object_bt.get());
  for (Body* b : bodies) b->collider->body_.reset();
  for (Collider* c : waiting) c->waiting_in_ = nullptr;
  bodies.clear();
  engine.set_changes_watched(false);
}

PhysicsWorldImpl::Body* PhysicsWorldImpl::create(Collider& c) {
  auto owned = std::make_unique<Body>();
  Body* b = owned.get();
  b->world = this;
  b->collider = &c;
  b->object = &c.object();
  b->id = next_id++;
  b->world_slot = bodies.size();
  b->rigidbody = c.object().get<Rigidbody>();
  bodies.push_back(b);
  c.body_ = std::move(owned);
  rebuild(*b);
  return b;
}

SharedShape* PhysicsWorldImpl::acquire_shape(const BodyConfig& cfg) {
  for (auto& s : shapes)
    if (s->kind == cfg.kind && s->dims == cfg.dims) {
      ++s->users;
      return s.get();
    }
  auto s = std::make_unique<SharedShape>();
  s->kind = cfg.kind;
  s->dims = cfg.dims;
  s->shape = make_shape(cfg.kind, cfg.dims);
  s->users = 1;
  shapes.push_back(std::move(s));
  return shapes.back().get();
}

void PhysicsWorldImpl::rebuild(Body& b) {
  bool was_in = b.in_world;
  if (was_in) remove_from_world(b);
  if (b.shape) --b.shape->users;
  Collider& c = *b.collider;
  b.config = config_of(c, b.rigidbody);
  b.shape = acquire_shape(b.config);
  btConvexShape* shape = b.shape->shape.get();
  b.rigid = nullptr;
  b.dynamic = false;
  if (drives_body(c, b.rigidbody)) {
    const Rigidbody& rb = *b.rigidbody;
    b.dynamic = !rb.is_kinematic;
    btScalar mass = b.dynamic ? std::max(rb.mass, 1e-4f) : 0;
    btVector3 inertia(0, 0, 0);
    if (b.dynamic) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    auto body = std::make_unique<btRigidBody>(info);
    if (b.dynamic) {
      if (!rb.use_gravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      if (c.swept) {
        // Bullet's own continuous collision keeps a fast falling or pushed body from tunnelling.
        btVector3 centre;
        btScalar radius;
        shape->getBoundingSphere(centre, radius);
        body->setCcdMotionThreshold(radius * 0.5f);
        body->setCcdSweptSphereRadius(radius * 0.8f);
      }
    } else {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setActivationState(DISABLE_DEACTIVATION);
    }
    b.rigid = body.get();
    b.object_bt = std::move(body);
  } else {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(shape);
    if (c.is_static) {
      obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      // Asleep: Bullet neither refreshes its bounds nor tests it against other sleepers.
      obj->setActivationState(ISLAND_SLEEPING);
    } else {
      // Moved by its node: kinematic to the solver. Asleep like the static ones: the sync keeps
      // its bounds, and the dispatcher tests its pairs when it moves.
      obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
      obj->setActivationState(ISLAND_SLEEPING);
    }
    b.object_bt = std::move(obj);
  }
  if (c.is_trigger)
    b.object_bt->setCollisionFlags(b.object_bt->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  b.ray_swept = c.swept && !b.dynamic && !c.is_static && b.config.kind == Collider::Shape::Sphere &&
                std::fabs(b.config.dims.x) <= kRaySweepRadius;
  b.object_bt->setUserPointer(&b);
  if (was_in) add_to_world(b, b.position, b.rotation);
}

void PhysicsWorldImpl::add_to_world(Body& b, Vec3 p, Quat q) {
  btTransform t(to_bt(q), to_bt(p));
  b.object_bt->setWorldTransform(t);
  b.object_bt->setInterpolationWorldTransform(t);
  b.position = p;
  b.rotation = q;
  b.last_step_position = p;  // a collider that (re)appears is not swept from where it was
  if (b.ray_swept) {
    // Bullets stay out of Bullet's world: each step tests their paths against what the
    // broadphase holds there (sweep_bullets).
    bullets.push_back(&b);
  } else {
    int group = b.config.trigger ? kTriggerGroup : b.config.is_static ? kStaticGroup : kSolidGroup;
    int mask = btBroadphaseProxy::AllFilter;
    if (b.config.is_static) mask ^= kStaticGroup;
    if (b.rigid) {
      b.rigid->setLinearVelocity(btVector3(0, 0, 0));
      b.rigid->setAngularVelocity(btVector3(0, 0, 0));
      world.addRigidBody(b.rigid, group, mask);
      if (b.dynamic && !b.config.gravity) b.rigid->setGravity(btVector3(0, 0, 0));
    } else {
      world.addCollisionObject(b.object_bt.get(), group, mask);
    }
    if (b.dynamic) dynamic.push_back(&b);
  }
  if (b.rigid && !b.dynamic) kinematic.push_back(&b);
  b.in_world = true;
  b.present_slot = present.size();
  present.push_back(&b);
  mark_moved(b);
}

void PhysicsWorldImpl::remove_from_world(Body& b) {
  if (b.ray_swept) {
    std::erase(bullets, &b);
  } else {
    btBroadphaseProxy* gone = b.object_bt->getBroadphaseHandle();
    if (!b.dynamic) {
      // Bodies resting on it would otherwise sleep on in mid-air.
      for (Body* other : dynamic)
        if (!other->rigid->isActive()) {
          btBroadphaseProxy* p = other->rigid->getBroadphaseHandle();
          if (TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, gone->m_aabbMin, gone->m_aabbMax))
            other->rigid->activate(true);
        }
    }
    if (b.rigid) world.removeRigidBody(b.rigid);
    else world.removeCollisionObject(b.object_bt.get());
    if (b.dynamic) std::erase(dynamic, &b);
  }
  if (b.rigid && !b.dynamic) std::erase(kinematic, &b);
  b.in_world = false;
  Body* last = present.back();
  present[b.present_slot] = last;
  last->present_slot = b.present_slot;
  present.pop_back();
}

void PhysicsWorldImpl::mark_moved(Body& b) {
  if (b.moved) return;
  b.moved = true;
  moved.push_back(&b);
}

void PhysicsWorldImpl::move(Body& b, Vec3 p, Quat q) {
  b.position = p;
  b.rotation = q;
  mark_moved(b);
  if (b.ray_swept) return;  // its path is swept at the step
  btTransform t(to_bt(q), to_bt(p));
  if (b.dynamic) {
    // The game placed a dynamic body: it continues from there.
    b.rigid->setWorldTransform(t);
    b.rigid->setInterpolationWorldTransform(t);
    b.rigid->activate(true);
  } else {
    // Kinematic bodies keep their old interpolation pose: Bullet takes their velocity from it.
    b.object_bt->setWorldTransform(t);
  }
  world.updateSingleAabb(b.object_bt.get());
}

void PhysicsWorldImpl::release(Body& b) {
  if (b.in_world) remove_from_world(b);
  if (b.moved) std::erase(moved, &b);
  if (b.shape) --b.shape->users;
  Body* last = bodies.back();
  bodies[b.world_slot] = last;
  last->world_slot = b.world_slot;
  bodies.pop_back();
  b.world = nullptr;
}

void PhysicsWorldImpl::rigidbody_added(Rigidbody& rb) {
  for (auto& comp : rb.object().components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->body_ && c->body_->world == this)
      c->body_->recheck_rigidbody = true;
}

void PhysicsWorldImpl::wait(Collider& c) {
  c.waiting_in_ = this;
  c.waiting_slot_ = waiting.size();
  waiting.push_back(&c);
}

void PhysicsWorldImpl::stop_waiting(Collider& c) {
  Collider* last = waiting.back();
  waiting[c.waiting_slot_] = last;
  last->waiting_slot_ = c.waiting_slot_;
  waiting.pop_back();
  c.waiting_in_ = nullptr;
}

void PhysicsWorldImpl::sync_body(Body& b) {
  const Collider& c = *b.collider;
  if (!c.is_active_and_enabled()) {
    if (b.in_world) remove_from_world(b);
    return;
  }
  if (b.recheck_rigidbody) {
    b.recheck_rigidbody = false;
    b.rigidbody = c.object().get<Rigidbody>();
    rebuild(b);
  } else if (!config_holds(c, b.rigidbody, b.config)) {
    rebuild(b);
  }
  Vec3 p;
  Quat q;
  collider_pose(c, p, q);
  if (!b.in_world) add_to_world(b, p, q);
  else if (!(p == b.position) || !(q == b.rotation)) move(b, p, q);
}

void PhysicsWorldImpl::sync() {
  // New colliders first: one made this frame is hit at once.
  for (size_t i = 0; i < waiting.size();) {
    Collider* c = waiting[i];
    // Already destroyed: left waiting until it is freed at the end of the frame.
    if (!c->alive() || !c->object_ref()) {
      ++i;
      continue;
    }
    stop_waiting(*c);  // the last one moves into slot i
    sync_body(*create(*c));
  }
  // Then the bodies of every object whose node or collider changed since the last look.
  for (Object* o : engine.changed_nodes()) {
    if (!o->mirrored()) continue;
    for (auto& comp : o->components())
      if (Collider* c = as_collider(*comp); c && c->body_) sync_body(*c->body_);
  }
  engine.clear_changed_nodes();
}

void PhysicsWorldImpl::DynamicsWorld::updateAabbs() {
  // Of our objects only these are ever active (static and node-moved ones sleep for good).
  for (Body* b : impl->dynamic)
    if (b->rigid->isActive()) updateSingleAabb(b->rigid);
  for (Body* b : impl->kinematic)
    if (!b->ray_swept && b->rigid->isActive()) updateSingleAabb(b->rigid);
}

void PhysicsWorldImpl::substep(btScalar h) {
  // Once more after the last dynamic body has gone: the step drops the contacts Bullet
  // predicted for fast bodies, which still name it.
  if (!dynamic.empty() || solver_ran) {
    solver_ran = !dynamic.empty();
    world.stepSimulation(h, 0, h);
    return;
  }
  // Nothing for the solver to move: the collision detection of Bullet's step alone, and the
  // kinematic bodies' poses kept for the velocities the solver takes from them, as its step
  // keeps them.
  for (Body* b : kinematic)
    if (b->rigid->getBroadphaseHandle()) b->rigid->saveKinematicState(h);
  btDispatcherInfo& info = world.getDispatchInfo();
  info.m_timeStep = h;
  info.m_stepCount = 0;
  world.performDiscreteCollisionDetection();
}

void PhysicsWorldImpl::apply_forces() {
  for (Body* b : dynamic) {
    Vec3& f = b->rigidbody->pending_force_;
    if (f == Vec3{}) continue;
    b->rigid->activate(true);
    b->rigid->applyCentralImpulse(to_bt(f));
    f = {};
  }
}

namespace {
// A shape sweep collects every collider it meets; what lies beyond the first solid one is
// dropped when the hits are settled.
struct ShapeSweep : btCollisionWorld::ConvexResultCallback {
  using Body = PhysicsWorldImpl::Body;
  Body* self = nullptr;
  std::vector<PhysicsWorldImpl::SweepHit>* hits = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ConvexResultCallback::needsCollision(proxy)) return false;
    const Body* other = PhysicsWorldImpl::body_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return other && other->object != self->object;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    Body* other = PhysicsWorldImpl::body_of(r.m_hitCollisionObject);
    hits->push_back({self, other, r.m_hitFraction, from_bt(r.m_hitPointLocal), from_bt(r.m_hitNormalLocal)});
    if (PhysicsWorldImpl::ends_sweep(*self, *other)) m_closestHitFraction = r.m_hitFraction;
    return m_closestHitFraction;
  }
};
}  // namespace

void PhysicsWorldImpl::sweep() {
  // Larger swept shapes, through Bullet's world; bullets come after (sweep_bullets).
  for (Body* b : moved) {
    if (!b->config.swept || b->ray_swept || b->dynamic || b->config.is_static) continue;
    if (b->position == b->last_step_position) continue;
    ShapeSweep cb;
    cb.self = b;
    cb.hits = &sweep_hits;
    btQuaternion q = to_bt(b->rotation);
    world.convexSweepTest(b->shape->shape.get(), btTransform(q, to_bt(b->last_step_position)),
                          btTransform(q, to_bt(b->position)), cb);
  }
}

bool PhysicsWorldImpl::ends_sweep(const Body& self, const Body& other) {
  if (const auto* d = self.object->get<DestroyOnImpact>(); d && d->enabled && d->alive())
    return d->ends_at(other.config.trigger, other.config.is_static);
  return false;  // moved by its node, it flies on through whatever it meets
}

void PhysicsWorldImpl::sweep_bullets() {
  struct Gather : btBroadphaseAabbCallback {
    std::vector<Body*>* out;
    bool process(const btBroadphaseProxy* p) override {
      if (Body* b = body_of(static_cast<const btCollisionObject*>(p->m_clientObject))) out->push_back(b);
      return true;
    }
  } gather;
  gather.out = &near_path;
  for (Body* s : bullets) {
    // The whole path since the last step, grown by the bullet's radius and the contact margin.
    const btScalar grow = std::fabs(s->config.dims.x) + gContactBreakingThreshold;
    const btVector3 from = to_bt(s->last_step_position), to = to_bt(s->position), g(grow, grow, grow);
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    near_path.clear();
    broadphase.aabbTest(lo - g, hi + g, gather);
    for (Body* other : near_path) {
      if (parts_of_one(*s, *other)) continue;
      // Only when a side moved since the last step (or is a body the solver moves).
      if (!s->moved && !other->moved && !(other->dynamic && other->rigid->isActive())) continue;
      sweep_pair(*s, *other);
    }
  }
}

void PhysicsWorldImpl::sweep_pair(Body& bullet, Body& other) {
  btVector3 from = to_bt(bullet.last_step_position), to = to_bt(bullet.position);
  btVector3 delta = to - from;
  float r = std::max(std::fabs(bullet.config.dims.x), kMinSize);
  float t;
  btVector3 n;
  if (segment_hits(other, from, delta, r, 1, t, n)) {
    sweep_hits.push_back({&bullet, &other, t, from_bt(from + delta * t), from_bt(n)});
  } else if (contains(other, to, r)) {
    // Ends inside it without having entered on the way: it started there, or the other came.
    Vec3 away = normalize(bullet.position - other.position);
    sweep_hits.push_back({&bullet, &other, 1, bullet.position, away});
  }
}

void PhysicsWorldImpl::settle_sweeps() {
  if (sweep_hits.empty()) return;
  std::sort(sweep_hits.begin(), sweep_hits.end(), [](const SweepHit& x, const SweepHit& y) {
    return x.self->id != y.self->id ? x.self->id < y.self->id : x.fraction < y.fraction;
  });
  const Body* stopped = nullptr;  // the sweeper whose path has ended at a hit taken
  for (const SweepHit& h : sweep_hits) {
    Body* self = h.self;
    if (self == stopped) continue;
    // Whichever way a normal came, the report's points back against the motion.
    Vec3 motion = self->position - self->last_step_position;
    Vec3 n = normalize(h.normal);
    if (dot(n, motion) > 0) n = -n;
    Touch t{pair_key(self->id, h.body->id), self, h.body, h.point, n};
    if (h.body->id < self->id) std::swap(t.a, t.b), t.normal = -t.normal;
    touches.push_back(t);
    if (ends_sweep(*self, *h.body)) stopped = self;  // what lies beyond is not reached
  }
  sweep_hits.clear();
}

void PhysicsWorldImpl::collect_contacts() {
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    if (points == 0) continue;
    int deepest = 0;
    for (int j = 1; j < points; ++j)
      if (m->getContactPoint(j).getDistance() < m->getContactPoint(deepest).getDistance()) deepest = j;
    const btManifoldPoint& pt = m->getContactPoint(deepest);
    Body* a = body_of(m->getBody0());
    Body* b = body_of(m->getBody1());
    if (!a || !b) continue;
    uint64_t key = pair_key(a->id, b->id);
    if (pt.getDistance() > kEnterGap && !std::binary_search(touching.begin(), touching.end(), key)) continue;
    // Bullet's normal is on body 1, facing body 0.
    Vec3 normal = from_bt(pt.m_normalWorldOnB);
    if (b->id < a->id) std::swap(a, b), normal = -normal;
    touches.push_back({key, a, b, from_bt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), normal});
  }
}

void PhysicsWorldImpl::write_back(double dt) {
  for (Body* b : dynamic) {
    if (b->rigid->isActive()) {
      const btTransform& t = b->rigid->getWorldTransform();
      Quat q = from_bt(t.getRotation());
      Object& o = *b->object;
      o.set_rotation(q);
      o.set_position(from_bt(t.getOrigin()) - q * b->collider->center);
      // Read back through the node so the next sync does not take rounding for a move.
      collider_pose(*b->collider, b->position, b->rotation);
      b->rigidbody->velocity_ = from_bt(b->rigid->getLinearVelocity());
    }
    b->last_step_position = b->position;
  }
  for (Body* b : kinematic) b->rigidbody->velocity_ = (b->position - b->last_step_position) / static_cast<float>(dt);
  for (Body* b : moved) {
    b->last_step_position = b->position;
    b->moved = false;
  }
  moved.clear();
}

void PhysicsWorldImpl::find_enters() {
  // By pair, then in the order found (sweeps first: their point is where the path met it).
  // Not std::stable_sort: it allocates.
  for (size_t i = 0; i < touches.size(); ++i) touches[i].order = static_cast<uint32_t>(i);
  std::sort(touches.begin(), touches.end(),
            [](const Touch& x, const Touch& y) { return x.key != y.key ? x.key < y.key : x.order < y.order; });
  touching_next.clear();
  size_t count = 0;
  for (const Touch& t : touches) {
    if (!touching_next.empty() && touching_next.back() == t.key) continue;  // seen in an earlier pass
    touching_next.push_back(t.key);
    if (std::binary_search(touching.begin(), touching.end(), t.key)) continue;
    if (reports.size() <= count) reports.emplace_back();
    Report& r = reports[count++];
    r.a = t.a->object->ref();
    r.b = t.b->object->ref();
    r.tag_a = t.a->object->tag();
    r.tag_b = t.b->object->tag();
    r.point = t.point;
    r.normal = t.normal;
    r.trigger_a = t.a->config.trigger;
    r.trigger_b = t.b->config.trigger;
    r.static_a = t.a->config.is_static;
    r.static_b = t.b->config.is_static;
    r.order = t.order;
  }
  // Told in the order found, so a bullet meets what lies on its path in the order it lies
  // there: one that is removed on the way has been told of all it met before.
  std::sort(reports.begin(), reports.begin() + static_cast<std::ptrdiff_t>(count),
            [](const Report& x, const Report& y) { return x.order < y.order; });
  report_count = count;  // the rest are kept, tags and all, for later frames
  touches.clear();
  touching.swap(touching_next);
}

void PhysicsWorldImpl::deliver() {
  for (size_t i = 0; i < report_count; ++i) {
    const Report& r = reports[i];
    notify(r.a, Collision{r.b, r.tag_b, r.point, r.normal, r.trigger_b, r.static_b});
    notify(r.b, Collision{r.a, r.tag_a, r.point, -r.normal, r.trigger_a, r.static_a});
  }
}

// --- PhysicsWorld ---------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& e) {
  route_bullet_allocations();
  impl_ = std::make_unique<PhysicsWorldImpl>(e);
  // Colliders already in the scene (a world added late, or one replacing another), oldest first
  // as if each had joined when it was made.
  std::vector<Collider*> found;
  e.for_each_object([&](Object& o) {
    for (auto& comp : o.components())
      if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->alive()) found.push_back(c);
    return true;
  });
  std::sort(found.begin(), found.end(),
            [](const Collider* a, const Collider* b) { return a->creation_seq() < b->creation_seq(); });
  for (Collider* c : found) impl_->wait(*c);
}

PhysicsWorld::~PhysicsWorld() = default;

size_t PhysicsWorld::body_count() const { return impl_->present.size(); }

int PhysicsWorld::last_substeps() const { return impl_->substeps; }

int substeps_for(double game_dt) {
  if (!(game_dt > 0)) return 0;
  // Compared as a double: the count of 1/60 s in a huge step does not fit an int.
  const double parts = std::ceil(game_dt / kLongestSubstep);
  return parts >= kMaxSubsteps ? kMaxSubsteps : std::max(1, static_cast<int>(parts));
}

void PhysicsWorld::step(double game_dt) {
  PhysicsWorldImpl& m = *impl_;
  m.substeps = 0;
  if (!(game_dt > 0)) return;
  m.sync();
  m.apply_forces();
  m.sweep();
  m.sweep_bullets();
  const int steps = substeps_for(game_dt);
  m.substeps = steps;
  const btScalar h = static_cast<btScalar>(game_dt / steps);
  for (int i = 0; i < steps; ++i) {
    m.substep(h);
    if (i == 0) m.settle_sweeps();
    m.collect_contacts();
  }
  m.write_back(game_dt);
  m.find_enters();
  // Bullet is done: game code may now move, make and destroy whatever it likes.
  m.deliver();
}

void PhysicsWorld::scene_built() {
  std::erase_if(impl_->shapes, [](const std::unique_ptr<SharedShape>& s) { return s->users == 0; });
}

void PhysicsWorld::scene_ended() {
  impl_->touching.clear();
  impl_->report_count = 0;
}

}  // namespace eng
