#pragma once
// Generation-checked references. A reference to a destroyed object (or a component of one)
// reads as empty; it never dangles, even after its slot is reused. A reference also carries the
// id of the engine its object lives in, so it resolves there and nowhere else: two engines in
// one process never read each other's objects, and one made after another ended never reads
// references into the old one.
#include <cstdint>

namespace eng {

class Object;
class Component;

struct ObjectRef {
  uint32_t index = 0;  // the slot in its engine; 0 is null
  uint32_t gen = 0;    // the slot's generation when the object was made
  uint32_t world = 0;  // the id of its engine (Engine::id)

  Object* get() const;
  Object* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjectRef&) const = default;
};

// What a reference reads to resolve itself, kept by each engine (core/Engine.cpp): every
// reference read in a frame goes through here, so it is inline and takes no call.
namespace ref_detail {
struct Slot {
  Object* object = nullptr;
  uint32_t gen = 1;
};
// The live engines by the low byte of their ids: an engine's id and its slots.
struct World {
  uint32_t id = 0;
  uint32_t count = 0;
  const Slot* slots = nullptr;
};
inline constexpr uint32_t kWorlds = 256;
inline World worlds[kWorlds];
}  // namespace ref_detail

inline Object* ObjectRef::get() const {
  const ref_detail::World& w = ref_detail::worlds[world & (ref_detail::kWorlds - 1)];
  if (w.id != world || index >= w.count) return nullptr;  // a null reference's world is 0, never an id
  const ref_detail::Slot& s = w.slots[index];
  return s.gen == gen ? s.object : nullptr;
}

// A component lives exactly as long as its object, so the object's generation guards it.
template <class T>
struct ComponentRef {
  ObjectRef object;
  T* ptr = nullptr;

  ComponentRef() = default;
  ComponentRef(ObjectRef o, T* p) : object(o), ptr(p) {}
  T* get() const { return object.get() ? ptr : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = ComponentRef{}; }
};

}  // namespace eng
