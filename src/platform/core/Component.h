#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Pool.h"
#include "platform/core/Ref.h"
#include "platform/core/Task.h"
#include "platform/core/Type.h"

namespace eng {

class Object;
struct Collision;

// Tells the engine that something may have become active or enabled, so components not yet
// started are looked at again; nothing else makes the start step scan them.
void note_activation_change();

// The enabled flag: a plain bool to the game; a change lets the engine know.
class EnabledFlag {
 public:
  EnabledFlag(bool v = true) : v_(v) {}
  EnabledFlag& operator=(bool v) {
    if (v != v_) {
      v_ = v;
      note_activation_change();
    }
    return *this;
  }
  operator bool() const { return v_; }

 private:
  bool v_;
};

// Pooled: a spawned object's components are made and freed with it.
class Component : public pool::Pooled {
 public:
  virtual ~Component();
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  EnabledFlag enabled = true;

  Object& object() const { return *object_; }
  ObjectRef object_ref() const;
  const TypeInfo& type() const { return *type_; }
  bool alive() const { return !dead_; }
  bool started() const { return started_; }
  uint64_t creation_seq() const { return seq_; }
  // Enabled, on an object that is active in the hierarchy.
  bool is_active_and_enabled() const;

  // Hooks the engine calls. Named so they cannot clash with the game's own operation names.
  virtual void on_start() {}
  virtual void on_update() {}
  virtual void on_collision_enter(const Collision&) {}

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
  friend struct WaitSeconds;

  Object* object_ = nullptr;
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
