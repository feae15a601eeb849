#pragma once
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Pool.h"
#include "platform/core/Ref.h"

namespace eng {

struct Collision {
  ObjectRef other;
  std::string other_tag;
  Vec3 point;
  Vec3 normal;
  // What the other collider is: a trigger (it only reports touches), level geometry.
  bool other_is_trigger = false;
  bool other_is_static = false;
};

// A scene object: name, tag, active flag, one node (position, rotation, parent, ordered
// children) and its components. Created and destroyed only through the Engine; pooled, as
// spawned objects come and go all through a level.
class Object : public pool::Pooled {
 public:
  using ComponentList = std::vector<std::unique_ptr<Component>, pool::Allocator<std::unique_ptr<Component>>>;
  const std::string& name() const { return name_; }
  void set_name(std::string n) {
    name_ = std::move(n);
    touch_tree();
  }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string t);
  ObjectRef ref() const { return self_; }
  Engine& engine() const { return *engine_; }

  bool active_self() const { return active_; }
  void set_active(bool a);
  bool active_in_hierarchy() const { return cached_ & kActiveCached ? active_in_ : find_active_in_hierarchy(); }

  // The node. Positions and rotations are in world space unless named local.
  Vec3 local_position() const { return local_pos_; }
  Quat local_rotation() const { return local_rot_; }
  // The same bits again (an enemy turned to a player standing still) change nothing.
  void set_local_position(Vec3 p) {
    if (std::memcmp(&p, &local_pos_, sizeof p) == 0) return;
    local_pos_ = p;
    node_changed(kPoseCached);
  }
  void set_local_rotation(Quat q) {
    if (std::memcmp(&q, &local_rot_, sizeof q) == 0) return;
    local_rot_ = q;
    node_changed(kPoseCached);
  }
  Vec3 position() const {
    if (!(cached_ & kPoseCached)) cache_world_pose();
    return world_pos_;
  }
  Quat rotation() const {
    if (!(cached_ & kPoseCached)) cache_world_pose();
    return world_rot_;
  }
  void set_position(Vec3 p);
  void set_rotation(Quat q);
  Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
  Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
  Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
  void look_at(Vec3 target, Vec3 world_up = {0, 1, 0});
  void translate_local(Vec3 delta);  // moves along its own axes

  ObjectRef parent() const { return parent_; }
  const std::vector<ObjectRef>& children() const { return children_; }
  size_t child_count() const { return children_.size(); }
  ObjectRef child(size_t i) const { return i < children_.size() ? children_[i] : ObjectRef{}; }
  ObjectRef find_child(std::string_view name) const;
  // Reparents, keeping the world pose when `keep_world` is set. A parent in another engine is
  // refused with a warning.
  void set_parent(ObjectRef p, bool keep_world = true);
  // This object (if active) and its active descendants, depth-first; inactive subtrees skipped.
  void active_nodes(std::vector<ObjectRef>& out) const;
  std::string path() const;  // "Root/Child/Leaf", for messages
  // Changes whenever this object or one below it is created, destroyed, reparented, renamed
  // or switched on or off; never the same for two states, in any engine. Poses do not count.
  // Lets a walk over a subtree (a waypoint path) be skipped while its result would not change.
  uint64_t tree_version() const { return tree_version_; }
  // Whether it carries a component whose node a system mirrors (a collider, a rigidbody): the
  // entries of the engine's change list that such a system looks at.
  bool mirrored() const { return mirrored_ != 0; }

  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* p = dynamic_cast<T*>(c.get())) return p;
    return nullptr;
  }
  template <class T>
  ComponentRef<T> get_ref() const {
    return ComponentRef<T>{self_, get<T>()};
  }
  Component* get(const TypeInfo& t) const;
  template <class T>
  T& add();
  Component& add(const TypeInfo& t);
  const ComponentList& components() const { return components_; }

 private:
  friend class Engine;
  // Gives this object and its ancestors a new tree version.
  void touch_tree();
  void world_pose(Vec3& position, Quat& rotation) const {
    if (!(cached_ & kPoseCached)) cache_world_pose();
    position = world_pos_;
    rotation = world_rot_;
  }
  void cache_world_pose() const;
  bool find_active_in_hierarchy() const;
  // The world pose and whether active in the hierarchy are cached once worked out, until this
  // object or one above it changes: enemies aim, walk and update every frame from deep in
  // their levels. Cached for an object means cached for its parent too, so a change stops
  // going down where nothing is cached. The same arithmetic as the walk, so the same values.
  static constexpr uint8_t kPoseCached = 1, kActiveCached = 2;
  // Its local pose (kPoseCached), its active flag (kActiveCached) or its parent (both)
  // changed: what is cached of it and below it is dropped, and it and everything below it go
  // on the engine's change list.
  void node_changed(uint8_t what);
  Engine* engine_ = nullptr;
  std::string name_;
  std::string tag_;
  bool active_ = true;
  bool dead_ = false;
  Vec3 local_pos_;
  Quat local_rot_;
  ObjectRef self_;
  ObjectRef parent_;
  std::vector<ObjectRef> children_;
  ComponentList components_;
  uint64_t tree_version_ = 0;
  uint16_t mirrored_ = 0;       // components whose type mirrors the node
  bool listed_ = false;         // on the engine's change list
  bool listed_below_ = false;   // and so is everything below it
  mutable uint8_t cached_ = 0;  // kPoseCached | kActiveCached
  mutable bool active_in_ = false;
  mutable Vec3 world_pos_;
  mutable Quat world_rot_;
  // The last look_at's inputs and the local rotation they gave: enemies turn to a player who
  // mostly stands still, every frame, and the same inputs give the same bits.
  struct LookMemo {
    Vec3 target, up, parent_position, local_position;
    Quat parent_rotation;
    bool has_parent = false;
    bool turns = false;  // false: the target was on its position, nothing was turned
    Quat rotation;
  };
  std::unique_ptr<LookMemo> look_memo_;
};

inline bool Component::is_active_and_enabled() const {
  return enabled && !dead_ && object_ && object_->active_in_hierarchy();
}

template <class T>
T& Object::add() {
  return static_cast<T&>(add(*type_info_of<T>));
}

// The camera on an object or its nearest ancestor.
template <class T>
T* get_in_parents(const Object& o) {
  for (const Object* p = &o; p; p = p->parent().get())
    if (auto* c = p->get<T>()) return c;
  return nullptr;
}

}  // namespace eng
