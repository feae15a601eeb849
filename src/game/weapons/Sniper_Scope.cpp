/*
 * Switches the sniper view between normal and scoped on each press. Zooming in is a sequence that
 * waits, then shows the overlay, hides the weapon camera and rifle and applies the scoped field of
 * view; zooming out undoes this at once. normalFOV and zoomCompleted_ carry the saved view from
 * one to the other.
 */
#include "weapons/Sniper_Scope.h"

#include "platform/core/Object.h"
#include "platform/data/Describe.h"

namespace {
void set_active(eng::ObjectRef r, bool on) {
  if (eng::Object* o = r.get()) o->set_active(on);
}
}  // namespace

void Sniper_Scope::on_start() {
  if (eng::Camera* c = mainCamera.get()) levelStartFOV_ = c->field_of_view;
}

void Sniper_Scope::scopeButton() {
  const bool was = isScoped;
  isScoped = !was;
  if (was) {
    Scopeout();
    set_active(weaponSwitch, true);
  } else {
    start_sequence(Scopein());
    set_active(weaponSwitch, false);
  }
}

eng::Task Sniper_Scope::Scopein() {
  co_await eng::wait_seconds(kZoomDelay);
  set_active(ScopeOverlay, true);
  set_active(WeaponCamera, false);
  if (eng::Camera* c = mainCamera.get()) {
    // Saved before it is overwritten: with 60 in use and scopedFOV at 15, 60 is kept and 15
    // applied, while the opposite order would save 15 and leave nothing to return to.
    normalFOV = c->field_of_view;
    c->field_of_view = scopedFOV;
  }
  zoomCompleted_ = true;
  set_active(sniper, false);
}

void Sniper_Scope::Scopeout() {
  set_active(ScopeOverlay, false);
  set_active(WeaponCamera, true);
  if (eng::Camera* c = mainCamera.get()) c->field_of_view = zoomCompleted_ ? normalFOV : levelStartFOV_;
  set_active(sniper, true);
}

void Sniper_Scope::describe(eng::TypeBuilder<Sniper_Scope>& t) {
  t.field("isScoped", &Sniper_Scope::isScoped);
  t.field("ScopeOverlay", &Sniper_Scope::ScopeOverlay);
  t.field("WeaponCamera", &Sniper_Scope::WeaponCamera);
  t.field("mainCamera", &Sniper_Scope::mainCamera);
  t.field("weaponSwitch", &Sniper_Scope::weaponSwitch);
  t.field("sniper", &Sniper_Scope::sniper);
  t.field("scopedFOV", &Sniper_Scope::scopedFOV);
  t.field("normalFOV", &Sniper_Scope::normalFOV);
  t.field("sniperfire", &Sniper_Scope::sniperfire);
  t.op("scopeButton", &Sniper_Scope::scopeButton);
  t.op("Scopeout", &Sniper_Scope::Scopeout);
}

ENG_COMPONENT(Sniper_Scope);
