#pragma once
// The player's assault rifle: magazine, reserve, the fire control and the reload, with the
// firing sound and muzzle flash of whichever of the four models is in hand.
#include <array>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/ui/Widgets.h"
#include "weapons/ShotResolution.h"

class Raycast_Shooting : public weapons::FiringWeapon {
 public:
  static eng::ComponentRef<Raycast_Shooting> instance;
  std::array<int32_t, slots::kCount> headShotCount{};  // headShotCount1 ... headShotCount1e
  eng::ComponentRef<eng::Text> bulletCount;
  eng::ComponentRef<eng::Text> totalBulletCount;
  float currentBullets = 50;
  float totalBullets = 300;
  eng::ComponentRef<eng::ParticleEffect> muzzleFlash, muzzleFlash1, muzzleFlash2, muzzleFlash3;
  // Head shots on the level's counted slots, published for the score display.
  static int32_t finalCount;
  std::string gunSound, gunSound1, gunSound2, gunSound3;  // clips, one per model
  std::string reload;
  eng::ObjectRef rifle1, rifle2, rifle3, rifle4;

  static constexpr float kMagazine = 50;

  void on_start() override;
  void on_update() override;
  void FiringMethod();
  void PointerDown();
  void PointerUp();
  void Reload();

  static void describe(eng::TypeBuilder<Raycast_Shooting>& t);

 private:
  eng::ComponentRef<eng::Animator> animator;
  eng::ComponentRef<eng::AudioSource> audioSource;
  eng::AnimatorParameter rifleFiring_;  // of `animator`, looked up on start
};
