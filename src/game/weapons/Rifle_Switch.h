#pragma once
// The weapon loadout: the model for the rifle code chosen in the menu, and its damage.
#include "platform/core/Component.h"

class Rifle_Switch : public eng::Component {
 public:
  eng::ObjectRef weapon1, weapon2, weapon3, weapon4, weapon5;
  int32_t num = 0;
  static eng::ComponentRef<Rifle_Switch> instance;

  // Damage per body hit of the four shop rifles (codes 1 to 4) and of the sniper (code 5).
  static constexpr int32_t kRifleDamage[4] = {8, 10, 12, 13};
  static constexpr int32_t kSniperDamage = 15;

  void on_start() override;
  static void describe(eng::TypeBuilder<Rifle_Switch>& t);
};

// Shows the rifle set or the sniper set, and switches between them.
class Switch_Weapon : public eng::Component {
 public:
  eng::ObjectRef weapon1, weapon2, scopeButton, shootButton1, shootButton2, interface1, interface2, reload1, reload2;
  static int32_t num;

  void on_start() override;
  void SwitchWeapon();
  static void describe(eng::TypeBuilder<Switch_Weapon>& t);

 private:
  bool variable = false;
  void show(bool sniper_set);
};
