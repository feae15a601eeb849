#pragma once
// The player's sniper rifle: one bullet loaded at a time, a small reserve, and the firing
// sound only when the shot hits something.
#include "platform/audio/Audio.h"
#include "platform/ui/Widgets.h"
#include "weapons/ShotResolution.h"

class SniperShooting : public weapons::FiringWeapon {
 public:
  eng::ComponentRef<eng::Text> bulletCount;
  eng::ComponentRef<eng::Text> totalBulletCount;
  float currentBullets = 1;
  float totalBullets = 5;
  int32_t headShotCount = 0;
  static eng::ComponentRef<SniperShooting> instance;
  // Head shots on the level's counted slots, published for the score display.
  static int32_t finalCount;
  eng::ComponentRef<eng::AudioSource> sniperfire;

  void on_start() override;
  void on_update() override;
  void FiringMethod();
  void Reload();

  static void describe(eng::TypeBuilder<SniperShooting>& t);
};
