#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Pool.h"
#include "platform/core/Ref.h"
#include "platform/core/Task.h"
#include "platform/core/Type.h"

namespace eng {

class Engine;
class Object;
struct Collision;

// The enabled flag: a plain bool to the game; a change lets the component's engine know, so
// components not yet started are looked at again (nothing else makes the start step scan them).
class EnabledFlag {
 public:
  explicit EnabledFlag(Component* owner) : owner_(owner) {}
  EnabledFlag(const EnabledFlag&) = delete;
  EnabledFlag& operator=(bool v);
  EnabledFlag& operator=(const EnabledFlag& o) { return *this = static_cast<bool>(o); }
  operator bool() const { return v_; }

 private:
  Component* owner_;
  bool v_ = true;
};

// Pooled: a spawned object's components are made and freed with it.
class Component : public pool::Pooled {
 public:
  virtual ~Component();
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  EnabledFlag enabled{this};

  Object& object() const { return *object_; }
  // The engine of its object: its scene, its time, its systems and the program services.
  Engine& engine() const { return *engine_; }
  ObjectRef object_ref() const;
  const TypeInfo& type() const { return *type_; }
  bool alive() const { return !dead_; }
  bool started() const { return started_; }
  uint64_t creation_seq() const { return seq_; }
  // Enabled, on an object that is active in the hierarchy.
  bool is_active_and_enabled() const;  // inline in core/Object.h

  // Hooks the engine calls. Named so they cannot clash with the game's own operation names.
  // on_attach runs once the component is on its object, before anything else: the engine's own
  // components (colliders, rigidbodies) register with their engine's systems there.
  virtual void on_attach() {}
  virtual void on_start() {}
  virtual void on_update() {}
  virtual void on_collision_enter(const Collision&) {}

  // Its fields were changed from outside its own code (a script, a test): a system that
  // mirrors it (physics, for a collider's size) takes the change up at its next step or ray
  // cast. Scene data and scripted `set` call it themselves.
  void note_fields_changed();

  // Runs the named operation after `seconds` of game time, unless the object is gone by then.
  // An unknown name is reported on stderr and nothing is scheduled.
  void invoke(std::string_view op, double seconds, Arg arg = {});
  // Runs the first step of the sequence now; the rest as its waits come due.
  void start_sequence(Task task);
  // Ends every sequence this component started.
  void stop_sequences();
  size_t running_sequences() const { return sequences_.size(); }

 private:
  friend class Engine;
  friend class Object;
  friend class EnabledFlag;
  friend struct WaitSeconds;

  void enabled_changed();

  Object* object_ = nullptr;
  Engine* engine_ = nullptr;
  const TypeInfo* type_ = nullptr;
  uint64_t seq_ = 0;  // creation order, for execution order ties
  bool started_ = false;
  bool dead_ = false;
  uint64_t next_sequence_id_ = 1;
  struct Sequence {
    uint64_t id;
    Task::Handle handle;
  };
  std::vector<Sequence, pool::Allocator<Sequence>> sequences_;

  void resume_sequence(uint64_t id);
};

template <class T>
ComponentRef<T> ref_of(T* c) {
  return c ? ComponentRef<T>{c->object_ref(), c} : ComponentRef<T>{};
}

}  // namespace eng
