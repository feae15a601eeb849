#pragma once
// The sniper's scope: a press zooms in 0.2 s of game time later; the next press zooms out.
#include "platform/audio/Audio.h"
#include "platform/core/Camera.h"
#include "platform/core/Component.h"
#include "platform/core/Task.h"

class Sniper_Scope : public eng::Component {
  bool isScoped = false;

 public:
  eng::ObjectRef ScopeOverlay;
  eng::ObjectRef WeaponCamera;
  eng::ComponentRef<eng::Camera> mainCamera;
  eng::ObjectRef weaponSwitch;
  eng::ObjectRef sniper;
  float scopedFOV = 15;

 private:
  float normalFOV = 0;

 public:
  eng::ComponentRef<eng::AudioSource> sniperfire;

  static constexpr double kZoomDelay = 0.2;

  void on_start() override;
  void scopeButton();
  void Scopeout();
  static void describe(eng::TypeBuilder<Sniper_Scope>& t);

 private:
  eng::Task Scopein();
  // The view's field of view when the level began: what a zoom-out restores before any
  // zoom has completed (nothing has been saved yet then).
  float levelStartFOV_ = 0;
  bool zoomCompleted_ = false;
};
