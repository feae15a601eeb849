#pragma once
// The level controller of the gameplay scene: turns the one scene into the chosen level,
// checks for victory every frame, pays and records a win, and runs the in-level buttons.
#include <array>
#include <string>
#include <vector>

#include "level/EnemySlots.h"
#include "platform/audio/Audio.h"
#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class GameManager : public eng::Component {
 public:
  using Ref = eng::ObjectRef;
  template <class T>
  using CRef = eng::ComponentRef<T>;

  Ref Player;
  static CRef<GameManager> ins;
  static CRef<GameManager> ins1;
  static CRef<GameManager> ins2;
  static CRef<GameManager> ins3;
  static CRef<GameManager> ins4;
  Ref levelcommpletepanel;
  Ref loadingpanel;
  Ref pausepanel;
  Ref gameplaypanel;
  Ref enemywavepanel;
  int32_t panelindex = 0;
  static bool isLevelSelection;
  Ref joystick;

 private:
  bool body1 = false, body2 = false, body3 = false, body4 = false, body5 = false, body6 = false, body7 = false,
       body8 = false, body9 = false, body10 = false, body11 = false, body12 = false, body13 = false, body14 = false,
       body15 = false, body1a = false, body1b = false, body1c = false, body1d = false, body1e = false;

 public:
  Ref enemy1, enemy2, enemy3, enemy4, enemy5, enemy6, enemy7, enemy8, enemy9, enemy10, enemy11, enemy12, enemy13,
      enemy14, enemy15, enemy1a, enemy1b, enemy1c, enemy1d, enemy1e;
  std::vector<Ref> Level_number;
  std::vector<Ref> Player_postion;
  CRef<eng::Text> currentrewartext;
  int32_t bodyCount = 0;
  CRef<eng::Text> totalBodyCount;
  CRef<eng::Text> totalBodyCount1;
  int32_t headShots = 0;
  CRef<eng::Text> headShotDisplay;
  CRef<eng::Text> headShotDisplay1;
  CRef<eng::AudioSource> levelcompletesound;
  CRef<eng::AudioSource> levefailedsound;
  CRef<eng::AudioSource> headshotsound;
  CRef<eng::AudioSource> buttonsound;
  CRef<eng::AudioSource> warningSound;
  CRef<eng::Text> enemyCounttext;
  int32_t enemycounter = 0;
  int32_t Finalreward = 0;

  void on_start() override;
  void on_update() override;
  void butonarg(std::string btnname);

  // The slot references and tally flags in slot order.
  static constexpr std::array<Ref GameManager::*, slots::kCount> kEnemyRefs{
      &GameManager::enemy1,  &GameManager::enemy2,  &GameManager::enemy3,  &GameManager::enemy4,
      &GameManager::enemy5,  &GameManager::enemy6,  &GameManager::enemy7,  &GameManager::enemy8,
      &GameManager::enemy9,  &GameManager::enemy10, &GameManager::enemy11, &GameManager::enemy12,
      &GameManager::enemy13, &GameManager::enemy14, &GameManager::enemy15, &GameManager::enemy1a,
      &GameManager::enemy1b, &GameManager::enemy1c, &GameManager::enemy1d, &GameManager::enemy1e};
  Ref& enemy(int slot_index) { return this->*kEnemyRefs[slot_index]; }

  static void describe(eng::TypeBuilder<GameManager>& t);

 private:
  static constexpr std::array<bool GameManager::*, slots::kCount> kBodyFlags{
      &GameManager::body1,  &GameManager::body2,  &GameManager::body3,  &GameManager::body4,  &GameManager::body5,
      &GameManager::body6,  &GameManager::body7,  &GameManager::body8,  &GameManager::body9,  &GameManager::body10,
      &GameManager::body11, &GameManager::body12, &GameManager::body13, &GameManager::body14, &GameManager::body15,
      &GameManager::body1a, &GameManager::body1b, &GameManager::body1c, &GameManager::body1d, &GameManager::body1e};

  void Complete();
  void Load();
  void BodyCount();
  void DisplayCount();

  // At most one completion waits at a time: the victory check schedules the next one only
  // after the last has run, instead of one more every frame for the rest of the scene.
  bool completionPending_ = false;
};
