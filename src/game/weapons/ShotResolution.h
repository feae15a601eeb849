#pragma once
// Shot resolution: what both firing weapons do with a shot once their ammunition check has
// passed. One procedure; the few points where the weapons differ are its parameters.
#include <array>
#include <cstdint>
#include <string>

#include "level/EnemySlots.h"
#include "platform/core/Camera.h"
#include "platform/core/Component.h"
#include "platform/data/Describe.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Widgets.h"

namespace weapons {

constexpr int32_t kHeadDamage = 20;

// The state a firing weapon resolves its shots with, and the procedure.
class FiringWeapon : public eng::Component {
 public:
  int32_t gunDamage = 0;
  float weaponRange = 50;
  float hitForce = 100;

 protected:
  eng::ComponentRef<eng::Camera> fpsCam;
  std::array<bool, slots::kCount> counted{};  // body1 ... body1e: head hit recorded on the slot

  // The ray from the view's centre along its forward axis; false when nothing is hit.
  bool cast(eng::RayHit& hit) const;

  struct Style {
    // On a head hit of a numbered slot: the head-shot sound before the enemy's damage.
    bool sound_before_damage;
  };
  // Civilian lookup, damage dispatch, head-shot record, civilian damage and push for a hit.
  // Returns the slot newly recorded by this hit, or -1.
  int resolve_hit(const eng::RayHit& hit, Style style);

  void find_camera();

  // Fields every firing weapon registers the same way.
  template <class T>
  static void describe_shared(eng::TypeBuilder<T>& t) {
    t.field("gunDamage", static_cast<int32_t T::*>(&FiringWeapon::gunDamage));
    t.field("weaponRange", static_cast<float T::*>(&FiringWeapon::weaponRange));
    t.field("hitForce", static_cast<float T::*>(&FiringWeapon::hitForce));
    using Flags = std::array<bool, slots::kCount>;
    for (int i = 0; i < slots::kCount; ++i)
      t.element("body" + std::string(slots::kSlots[i].key), static_cast<Flags T::*>(&FiringWeapon::counted), i);
  }
  // The displays show the magazine and the reserve, both or neither.
  static void show_ammo(const eng::ComponentRef<eng::Text>& magazine, const eng::ComponentRef<eng::Text>& reserve,
                        float current, float total);
};

}  // namespace weapons
