/*
 * Keeps the object tree, its cached world state and the engine's lists in step. The local pose is
 * what is stored; world poses and the active state are worked out through the parents on demand
 * and cached. Changes to either go through node_changed, which drops those caches downwards, while
 * touch_tree stamps new versions upwards.
 */
#include "platform/core/Object.h"

#include <cstring>
#include <memory>
#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng {
namespace {
// Shared by all engines, so no two touches give out the same version.
uint64_t g_tree_clock = 0;
}  // namespace

void Object::touch_tree() {
  const uint64_t v = ++g_tree_clock;
  for (Object* o = this; o; o = engine_->resolve(o->parent_)) o->tree_version_ = v;
}

void Object::set_tag(std::string t) {
  if (t == tag_) return;
  std::string old = std::exchange(tag_, std::move(t));
  // The new tag is already stored here, so the old one has to be passed along.
  engine_->retag(*this, old);
}

void Object::node_changed(uint8_t what) {
  // Nothing cached below where nothing is cached here, and all of it listed already.
  if (!(cached_ & what) && listed_below_) return;
  cached_ &= static_cast<uint8_t>(~what);
  engine_->list_changed(*this);
  listed_below_ = true;
  for (ObjectRef c : children_)
    if (Object* o = engine_->resolve(c)) o->node_changed(what);
}

void Object::set_active(bool a) {
  if (a == active_) return;
  active_ = a;
  node_changed(kActiveCached);
  touch_tree();
  engine_->activation_changed();
}

bool Object::find_active_in_hierarchy() const {
  const Object* p = engine_->resolve(parent_);
  // An object that is itself off or dead never asks its parent, so it can be cached while the
  // parent is not. Its false stays right whatever changes above.
  active_in_ = active_ && !dead_ && (!p || p->active_in_hierarchy());
  cached_ |= kActiveCached;
  return active_in_;
}

// Position and rotation in one walk up, the same arithmetic as composing them one by one.
void Object::cache_world_pose() const {
  if (const Object* p = engine_->resolve(parent_)) {
    Vec3 pp;
    Quat pr;
    p->world_pose(pp, pr);
    // With the parent at (10, 0, 0) and yaw 90, local (0, 0, 2) turns to (2, 0, 0) and lands at
    // (12, 0, 0).
    world_pos_ = pp + pr * local_pos_;
    world_rot_ = pr * local_rot_;
  } else {
    world_pos_ = local_pos_;
    world_rot_ = local_rot_;
  }
  cached_ |= kPoseCached;
}

void Object::set_position(Vec3 w) {
  const Object* p = engine_->resolve(parent_);
  if (!p) {
    set_local_position(w);
    return;
  }
  Vec3 pp;
  Quat pr;
  p->world_pose(pp, pr);
  // Undoes cache_world_pose: the parent's position comes off first, then its turn.
  set_local_position(pr.inverse() * (w - pp));
}

void Object::set_rotation(Quat w) {
  const Object* p = engine_->resolve(parent_);
  // inverse() only negates x, y and z, so this relies on unit rotations.
  set_local_rotation(p ? p->rotation().inverse() * w : w);
}

void Object::look_at(Vec3 target, Vec3 world_up) {
  // position() and then set_rotation(), with the parent's pose worked out once for both.
  const Object* p = engine_->resolve(parent_);
  Vec3 pp;
  Quat pr;
  if (p) p->world_pose(pp, pr);
  // Compared bit for bit, so a -0 or a NaN never takes another input's answer.
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  LookMemo* m = look_memo_.get();
  if (m && m->has_parent == (p != nullptr) && same(m->target, target) && same(m->up, world_up) &&
      same(m->parent_position, pp) && same(m->parent_rotation, pr) && same(m->local_position, local_pos_)) {
    // The rotation may have been set by other means since the last call, so it is applied again
    // even on a match.
    if (m->turns) set_local_rotation(m->rotation);
    return;
  }
  if (!m) m = (look_memo_ = std::make_unique<LookMemo>()).get();
  *m = {target, world_up, pp, local_pos_, pr, p != nullptr, false, {}};
  const Vec3 d = target - (p ? pp + pr * local_pos_ : local_pos_);
  // Closer than about 1e-6 there is no direction to face. The memo keeps turns false, so a repeat
  // also leaves the rotation alone.
  if (dot(d, d) < 1e-12f) return;
  const Quat w = Quat::look_rotation(d, world_up);
  m->turns = true;
  m->rotation = p ? pr.inverse() * w : w;
  set_local_rotation(m->rotation);
}

// local_rot_ carries delta from this object's axes into its parent's, where local_pos_ is
// measured.
void Object::translate_local(Vec3 delta) { set_local_position(local_pos_ + local_rot_ * delta); }

ObjectRef Object::find_child(std::string_view n) const {
  // Direct children only; among equal names the first in order wins.
  for (ObjectRef c : children_)
    if (Object* o = engine_->resolve(c); o && o->name_ == n) return c;
  return {};
}

void Object::set_parent(ObjectRef p, bool keep_world) {
  Engine& e = *engine_;
  if (p && p.world != self_.world) {
    warn("object '" + path() + "' cannot be put under an object of another engine; it stays where it is");
    return;
  }
  // Read before unlinking, because the world pose is worked out through the current parent.
  Vec3 wp = position();
  Quat wr = rotation();
  for (Object* a = e.resolve(p); a; a = e.resolve(a->parent_))
    if (a == this) return;  // would make a cycle
  if (Object* old = e.resolve(parent_)) {
    std::erase(old->children_, self_);
    // The old ancestors need their stamp here; the later touch_tree walks up the new chain only.
    old->touch_tree();
  } else {
    std::erase(e.roots_, self_);
  }
  Object* np = e.resolve(p);
  // A ref that no longer resolves makes this object a root. Giving the current parent again moves
  // it to the end: A, B, C becomes B, C, A.
  parent_ = np ? p : ObjectRef{};
  node_changed(kPoseCached | kActiveCached);
  if (np) np->children_.push_back(self_);
  else e.roots_.push_back(self_);
  touch_tree();
  e.activation_changed();  // under an active parent now, perhaps: startable
  // Otherwise the local pose stays as it was and the object moves with its new parent.
  if (keep_world) {
    set_position(wp);
    set_rotation(wr);
  }
}

void Object::active_nodes(std::vector<ObjectRef>& out) const {
  // Tests its own flag, not its ancestors', so a start object under an inactive parent is still
  // listed.
  if (!active_ || dead_) return;
  out.push_back(self_);
  for (ObjectRef c : children_)
    if (Object* o = engine_->resolve(c)) o->active_nodes(out);
}

std::string Object::path() const {
  std::string p = name_;
  for (const Object* o = engine_->resolve(parent_); o; o = engine_->resolve(o->parent_)) p = o->name_ + "/" + p;
  return p;
}

Component* Object::get(const TypeInfo& t) const {
  for (auto& c : components_)
    if (t.is_instance(*c)) return c.get();
  return nullptr;
}

Component& Object::add(const TypeInfo& t) {
  std::unique_ptr<Component> c = t.create();
  c->object_ = this;
  c->engine_ = engine_;
  c->type_ = &t;
  // Refers to the component itself, not its slot, so it survives the move and later growth of
  // components_.
  Component& ref = *c;
  // Room for a few at once: a spawned bullet has three.
  if (components_.capacity() == 0) components_.reserve(4);
  components_.push_back(std::move(c));
  if (t.mirrors_node) {
    ++mirrored_;
    engine_->list_changed(*this);
  }
  engine_->component_added(ref);
  ref.on_attach();
  return ref;
}

}  // namespace eng
