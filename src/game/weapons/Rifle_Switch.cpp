/*
 * Applies the weapon chosen in the menu when the level starts. Both components read
 * MainMenu::rifle_code on their own: Rifle_Switch shows one model and writes its damage into the
 * matching firing component, while Switch_Weapon shows the controls of one set and later
 * alternates between the two. The firing components have to start first, because the damage is
 * written through their `instance`.
 */
#include "weapons/Rifle_Switch.h"

#include "menu/MainMenu.h"
#include "platform/core/Object.h"
#include "platform/core/Statics.h"
#include "platform/data/Describe.h"
#include "weapons/Raycast_Shooting.h"
#include "weapons/SniperShooting.h"

eng::ComponentRef<Rifle_Switch> Rifle_Switch::instance;
int32_t Switch_Weapon::num = 0;
static const eng::ResetToInitial reset_loadout{Rifle_Switch::instance, Switch_Weapon::num};

namespace {
void set_active(eng::ObjectRef r, bool on) {
  if (eng::Object* o = r.get()) o->set_active(on);
}
}  // namespace

void Rifle_Switch::on_start() {
  instance = eng::ref_of(this);
  num = MainMenu::rifle_code;
  if (num >= 1 && num <= 4) {
    const eng::ObjectRef models[] = {weapon1, weapon2, weapon3, weapon4};
    // Codes count from 1 and the arrays from 0: code 3 shows `weapon3`, hides the other three and
    // takes kRifleDamage[2], which is 12.
    for (int i = 0; i < 4; ++i) set_active(models[i], i == num - 1);
    // Needs the rifle's on_start to be done already, since that sets `instance` and zeroes
    // `gunDamage`. Without an instance the damage is not written.
    if (Raycast_Shooting* r = Raycast_Shooting::instance.get()) r->gunDamage = kRifleDamage[num - 1];
  } else if (num == 5) {
    for (eng::ObjectRef m : {weapon1, weapon2, weapon3, weapon4}) set_active(m, false);
    set_active(weapon5, true);
    if (SniperShooting* s = SniperShooting::instance.get()) s->gunDamage = kSniperDamage;
  }
}

void Rifle_Switch::describe(eng::TypeBuilder<Rifle_Switch>& t) {
  t.field("weapon1", &Rifle_Switch::weapon1);
  t.field("weapon2", &Rifle_Switch::weapon2);
  t.field("weapon3", &Rifle_Switch::weapon3);
  t.field("weapon4", &Rifle_Switch::weapon4);
  t.field("weapon5", &Rifle_Switch::weapon5);
  t.field("num", &Rifle_Switch::num);
  t.static_field("instance", &Rifle_Switch::instance);
}

// Each object follows the same flag, directly or inverted, so a control added to one set needs its
// counterpart switched here as well.
void Switch_Weapon::show(bool sniper_set) {
  set_active(weapon1, !sniper_set);
  set_active(weapon2, sniper_set);
  set_active(scopeButton, sniper_set);
  set_active(shootButton1, !sniper_set);
  set_active(shootButton2, sniper_set);
  set_active(interface1, !sniper_set);
  set_active(interface2, sniper_set);
  set_active(reload1, !sniper_set);
  set_active(reload2, sniper_set);
}

void Switch_Weapon::on_start() {
  variable = true;
  num = MainMenu::rifle_code;
  // Any code outside 1 to 4 gives the sniper set, so 0 does so as well as 5.
  show(!(num >= 1 && num <= 4));
}

// `variable` holds the set the next press will show, true meaning the sniper set. With rifle code
// 2 the first press shows the sniper set and the second brings the rifle set back.
void Switch_Weapon::SwitchWeapon() {
  show(variable);
  variable = !variable;
}

void Switch_Weapon::describe(eng::TypeBuilder<Switch_Weapon>& t) {
  t.field("weapon1", &Switch_Weapon::weapon1);
  t.field("weapon2", &Switch_Weapon::weapon2);
  t.field("scopeButton", &Switch_Weapon::scopeButton);
  t.field("shootButton1", &Switch_Weapon::shootButton1);
  t.field("shootButton2", &Switch_Weapon::shootButton2);
  t.field("interface1", &Switch_Weapon::interface1);
  t.field("interface2", &Switch_Weapon::interface2);
  t.field("reload1", &Switch_Weapon::reload1);
  t.field("reload2", &Switch_Weapon::reload2);
  t.static_field("num", &Switch_Weapon::num);
  t.field("variable", &Switch_Weapon::variable);
  t.op("SwitchWeapon", &Switch_Weapon::SwitchWeapon);
}

ENG_COMPONENT(Rifle_Switch);
ENG_COMPONENT(Switch_Weapon);
