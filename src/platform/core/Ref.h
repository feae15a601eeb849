#pragma once
// Generation-checked references. A reference to a destroyed object (or a component of one)
// reads as empty; it never dangles, even after its slot is reused.
#include <cstdint>

namespace eng {

class Object;
class Component;

struct ObjectRef {
  uint32_t index = 0;  // 0 is the null slot
  uint32_t gen = 0;

  Object* get() const;
  Object* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjectRef&) const = default;
};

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
