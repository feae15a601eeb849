/*
 * Runs one gameplay scene as the level in MainMenu::currentlevel. Start places the player,
 * switches on the level's group and looks up the enemies by tag; each update then reads those
 * references, where an empty one means an enemy that is gone or was never there. Once all are
 * empty, Complete is scheduled to pay and record the win. The weapons' static counters supply the
 * head shots, and the buttons change the time scale, the panels and the scene to load.
 */
#include "level/GameManager.h"

#include "menu/MainMenu.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Services.h"
#include "platform/core/Statics.h"
#include "platform/data/Describe.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Ads.h"
#include "weapons/Raycast_Shooting.h"
#include "weapons/SniperShooting.h"

eng::ComponentRef<GameManager> GameManager::ins;
eng::ComponentRef<GameManager> GameManager::ins1;
eng::ComponentRef<GameManager> GameManager::ins2;
eng::ComponentRef<GameManager> GameManager::ins3;
eng::ComponentRef<GameManager> GameManager::ins4;
bool GameManager::isLevelSelection = false;
static const eng::ResetToInitial reset_gm{GameManager::ins,  GameManager::ins1, GameManager::ins2,
                                          GameManager::ins3, GameManager::ins4, GameManager::isLevelSelection};

namespace {

// These helpers skip empty references, so a scene that leaves a sound, panel or text unset loses
// just that effect.
void play(const eng::ComponentRef<eng::AudioSource>& s) {
  if (auto* a = s.get()) a->play();
}
void set_active(eng::ObjectRef r, bool on) {
  if (auto* o = r.get()) o->set_active(on);
}
void set_text(const eng::ComponentRef<eng::Text>& t, int32_t v) {
  if (auto* x = t.get()) x->text = std::to_string(v);
}

}  // namespace

void GameManager::on_start() {
  eng::Engine& e = engine();
  const int L = MainMenu::currentlevel;
  // Pause and Complete set the scale to 0, so the level does not rely on the value it inherits.
  e.set_time_scale(1);

  // The lists are scene data; a level without an entry keeps the player where the scene put
  // him and activates nothing, rather than reading past the list.
  if (L >= 1 && L <= static_cast<int>(Player_postion.size())) {
    eng::Object* p = Player.get();
    // Level numbers start at 1 and list entries at 0: level 3 spawns at entry 2.
    eng::Object* spawn = Player_postion[L - 1].get();
    if (p && spawn) {
      p->set_position(spawn->position());
      p->set_rotation(spawn->rotation());
    }
  } else {
    eng::warn("GameManager: no spawn point for level " + std::to_string(L));
  }
  if (L >= 1 && L <= static_cast<int>(Level_number.size())) set_active(Level_number[L - 1], true);
  else eng::warn("GameManager: no level group for level " + std::to_string(L));

  ins = ins1 = ins2 = ins3 = ins4 = eng::ref_of(this);
  isLevelSelection = false;
  bodyCount = 0;
  // Replaces whatever the scene stored in the enemy fields; index 15, for example, is the object
  // tagged Enemy1a.
  for (int i = 0; i < slots::kCount; ++i) enemy(i) = e.find_with_tag(slots::kSlots[i].enemy_tag);

  eng::log(std::to_string(enemycounter));
  // Level 7 falls in the band 6 to 7 and starts at 8.
  enemycounter = slots::band_of(L).counter_start;
}

void GameManager::on_update() {
  bool all_empty = true;
  // Looks at all 20 slots, not just the level's roster, so an enemy outside the roster also holds
  // back the win. The scan stops at the first enemy found.
  for (int i = 0; i < slots::kCount && all_empty; ++i) all_empty = !enemy(i);
  if (all_empty && !completionPending_) {
    completionPending_ = true;
    invoke("Complete", 0.5);
  }
  BodyCount();
  DisplayCount();
  set_text(enemyCounttext, enemycounter);
}

void GameManager::Complete() {
  completionPending_ = false;
  eng::Engine& e = engine();
  eng::Object* panel = levelcommpletepanel.get();
  // The victory check can schedule Complete again after it has run, so the panel already being
  // open is what keeps the coins from being paid twice.
  if (panel && !panel->active_self()) {
    play(levelcompletesound);
    e.set_time_scale(0);
    panel->set_active(true);
    set_active(gameplaypanel, false);
    // Cash 500 with 3 head shots shows 530. The sum is made in 64 bits so that it can be held to
    // the int32 range instead of overflowing.
    Finalreward = eng::saturate_int32(int64_t{MainMenu::currentCash} + int64_t{10} * headShots);
    set_text(currentrewartext, Finalreward);
    eng::Prefs& prefs = e.services().prefs();
    prefs.set_int("Coins", eng::saturate_int32(int64_t{prefs.get_int("Coins")} + MainMenu::currentCash));
    const int L = MainMenu::currentlevel;
    // Stored progress does not go down here: winning level 3 with 7 stored leaves 7.
    if (L >= prefs.get_int("Levels")) prefs.set_int("Levels", L);
  }
  if (MainMenu* menu = MainMenu::instance.get()) set_active(menu->loadingPanel, false);
  e.services().ads().show_rewarded_video(0);
}

void GameManager::Load() { engine().request_load(panelindex); }

void GameManager::BodyCount() {
  const int L = MainMenu::currentlevel;
  for (int i = 0; i < slots::kCount; ++i) {
    if (!slots::counts_in(L, i)) continue;
    // The flag makes each empty roster slot count once, though this runs every frame. A roster
    // slot whose enemy was never found counts on the first update.
    bool& counted = this->*kBodyFlags[i];
    if (!enemy(i) && !counted) {
      counted = true;
      bodyCount = eng::saturate_int32(int64_t{bodyCount} + 1);
    }
  }
  set_text(totalBodyCount, bodyCount);
  set_text(totalBodyCount1, bodyCount);
}

void GameManager::DisplayCount() {
  // Recomputed from the weapons' totals rather than added to, so running it every frame counts
  // nothing twice.
  headShots = eng::saturate_int32(int64_t{Raycast_Shooting::finalCount} + SniperShooting::finalCount);
  set_text(headShotDisplay, headShots);
  set_text(headShotDisplay1, headShots);
}

void GameManager::butonarg(std::string btnname) {
  eng::Engine& e = engine();
  if (btnname == "Pause") {
    play(buttonsound);
    e.set_time_scale(0);
    set_active(pausepanel, true);
    set_active(gameplaypanel, false);
  } else if (btnname == "Resume") {
    e.set_time_scale(1);
    play(buttonsound);
    set_active(gameplaypanel, true);
    set_active(pausepanel, false);
  } else if (btnname == "Mainmenu") {
    play(buttonsound);
    e.set_time_scale(1);
    // This exit alone waits, behind the loading panel: the index is set here and Load reads it
    // when the delayed call comes.
    panelindex = 0;
    set_active(loadingpanel, true);
    e.services().ads().show_interstitial();
    invoke("Load", 3);
  } else if (btnname == "Restart") {
    eng::log("Restart button");
    play(buttonsound);
    e.set_time_scale(1);
    panelindex = 2;
    e.services().ads().show_interstitial();
    e.request_load(panelindex);
  } else if (btnname == "Next") {
    e.services().ads().show_interstitial();
    // Static, so it outlives this scene; the next GameManager to start clears it.
    isLevelSelection = true;
    play(buttonsound);
    e.set_time_scale(1);
    panelindex = 1;
    e.request_load(1);
  }
}

void GameManager::describe(eng::TypeBuilder<GameManager>& t) {
  t.field("Player", &GameManager::Player);
  t.static_field("ins", &GameManager::ins);
  t.static_field("ins1", &GameManager::ins1);
  t.static_field("ins2", &GameManager::ins2);
  t.static_field("ins3", &GameManager::ins3);
  t.static_field("ins4", &GameManager::ins4);
  t.field("levelcommpletepanel", &GameManager::levelcommpletepanel);
  t.field("loadingpanel", &GameManager::loadingpanel);
  t.field("pausepanel", &GameManager::pausepanel);
  t.field("gameplaypanel", &GameManager::gameplaypanel);
  t.field("enemywavepanel", &GameManager::enemywavepanel);
  t.field("panelindex", &GameManager::panelindex);
  t.static_field("isLevelSelection", &GameManager::isLevelSelection);
  t.field("joystick", &GameManager::joystick);
  // Named after the slot keys, in slot order: body1 ... body1e, enemy1 ... enemy1e.
  for (int i = 0; i < slots::kCount; ++i) t.field("body" + std::string(slots::kSlots[i].key), kBodyFlags[i]);
  // Names come from kSlots and members from kEnemyRefs, so both tables must keep one order: index
  // 15 gives key 1a and enemy1a.
  for (int i = 0; i < slots::kCount; ++i) t.field("enemy" + std::string(slots::kSlots[i].key), kEnemyRefs[i]);
  t.field("Level_number", &GameManager::Level_number);
  t.field("Player_postion", &GameManager::Player_postion);
  t.field("currentrewartext", &GameManager::currentrewartext);
  t.field("bodyCount", &GameManager::bodyCount);
  t.field("totalBodyCount", &GameManager::totalBodyCount);
  t.field("totalBodyCount1", &GameManager::totalBodyCount1);
  t.field("headShots", &GameManager::headShots);
  t.field("headShotDisplay", &GameManager::headShotDisplay);
  t.field("headShotDisplay1", &GameManager::headShotDisplay1);
  t.field("levelcompletesound", &GameManager::levelcompletesound);
  t.field("levefailedsound", &GameManager::levefailedsound);
  t.field("headshotsound", &GameManager::headshotsound);
  t.field("buttonsound", &GameManager::buttonsound);
  t.field("warningSound", &GameManager::warningSound);
  t.field("enemyCounttext", &GameManager::enemyCounttext);
  t.field("enemycounter", &GameManager::enemycounter);
  t.field("Finalreward", &GameManager::Finalreward);
  t.op("butonarg", &GameManager::butonarg);
  // on_update and butonarg pass the names Complete and Load to invoke as strings; rename both
  // sides together.
  t.op("Complete", &GameManager::Complete);
  t.op("Load", &GameManager::Load);
  t.dispatcher("butonarg");
}

ENG_COMPONENT(GameManager);
