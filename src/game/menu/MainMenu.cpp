#include "menu/MainMenu.h"

#include <array>

#include "level/GameManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Services.h"
#include "platform/core/Statics.h"
#include "platform/data/Describe.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Ads.h"
#include "platform/services/Settings.h"

eng::ComponentRef<MainMenu> MainMenu::instance;
int32_t MainMenu::currentriffle = 0;
int32_t MainMenu::Riffelindex = 0;
int32_t MainMenu::rifle_code = 0;
int32_t MainMenu::currentlevel = 1;
int32_t MainMenu::currentCash = 0;
bool MainMenu::sounOnOff = false;
bool MainMenu::rifleButtonPressed = false;
static const eng::ResetToInitial reset_menu{MainMenu::instance,   MainMenu::currentriffle,     MainMenu::Riffelindex,
                                            MainMenu::rifle_code, MainMenu::currentlevel,      MainMenu::currentCash,
                                            MainMenu::sounOnOff,  MainMenu::rifleButtonPressed};

namespace {

void set_active(eng::ObjectRef r, bool on) {
  if (auto* o = r.get()) o->set_active(on);
}
eng::ObjectRef child_of(eng::ObjectRef parent, int64_t i) {
  eng::Object* p = parent.get();
  if (!p || i < 0 || i >= static_cast<int64_t>(p->child_count())) return {};
  return p->child(static_cast<size_t>(i));
}
eng::Prefs& prefs(const eng::Component& c) { return c.engine().services().prefs(); }

}  // namespace

std::string MainMenu::ownership_key(int32_t shop_index) { return "Rifel" + std::to_string(shop_index); }

MainMenu::Ref& MainMenu::rifle(int k) {
  static constexpr std::array<Ref MainMenu::*, 4> kModels{&MainMenu::rifle1, &MainMenu::rifle2, &MainMenu::rifle3,
                                                          &MainMenu::rifle4};
  return this->*kModels[k];
}

void MainMenu::Click() {
  if (auto* s = buttonsound.get()) s->play();
}

void MainMenu::ShowSoundPicture() {
  const size_t i = sounOnOff ? 1 : 0;
  eng::Object* b = soundButton.get();
  eng::Image* picture = b ? b->get<eng::Image>() : nullptr;
  if (picture && i < Sound.size()) picture->sprite = Sound[i];
}

// --- Start-up and frame ---------------------------------------------------------------------

void MainMenu::on_start() {
  instance = eng::ref_of(this);
  prefs(*this).set_int(ownership_key(0), 1);  // the first rifle is always owned
  ShopStart();

  const int32_t L = prefs(*this).get_int("Levels");
  values = static_cast<float>(L) / 20.0f;
  if (auto* list = levelChange.get()) list->horizontal_position = values;
  // Levels won so far plus the next one; the rest keep the scene's state.
  for (size_t i = 0; i < levels.size() && static_cast<int64_t>(i) <= L; ++i) {
    eng::Object* o = levels[i].get();
    if (auto* b = o ? o->get<eng::Button>() : nullptr) b->interactable = true;
  }
  for (size_t i = 0; i < wonMarks.size() && static_cast<int64_t>(i) < L; ++i) set_active(wonMarks[i], true);

  if (GameManager::isLevelSelection) {
    set_active(levelSelectionPanel, true);
    set_active(mainMenuPanel, false);
  }
  engine().services().ads().show_banner();
  ShowSoundPicture();
}

void MainMenu::ShopStart() {
  Riffelindex = prefs(*this).get_int("Rifel");
  if (prefs(*this).get_int(ownership_key(Riffelindex)) != 1) return;
  set_active(buybtn, false);
  set_active(selectbtn, true);
  // The locks follow the saved choice: every rifle up to it is shown unlocked.
  for (int64_t i = 0; i <= Riffelindex; ++i) {
    eng::ObjectRef lock = child_of(lockedimg, i);
    if (!lock) break;
    set_active(lock, false);
  }
  // The shop opens on the saved choice, the rifle "Select" takes: its model, card and price.
  if (Riffelindex >= 0 && Riffelindex < 4) {
    ShowModel(Riffelindex);
    ShowPrice(Riffelindex);
    ShowDetail(Riffelindex);
  }
}

void MainMenu::on_update() {
  if (auto* t = totalcoins.get()) t->text = std::to_string(prefs(*this).get_int("Coins"));
}

// --- Buttons ---------------------------------------------------------------------------------

void MainMenu::butonsarg(std::string btnname) {
  // Up to "soundOnOff" every matching test runs, so "Sniper" runs both of its groups; from
  // "Select" on the first match ends the dispatch.
  if (btnname == "Play") {
    Click();
    set_active(mainMenuPanel, false);
    set_active(weaponSelectionPanel, true);
    butonsarg("Rifle");
  }
  if (btnname == "Rifle") {
    Click();
    set_active(weaponSelectionPanel, false);
    set_active(rifleSelectionPanel, true);
    // "Back1" and "Back2" put the models away: the shop shows the rifle on show again.
    if (Riffelindex >= 0 && Riffelindex < 4) {
      ShowModel(Riffelindex);
      ShowDetail(Riffelindex);
    }
  }
  if (btnname == "Sniper") {
    Click();
    set_active(weaponSelectionPanel, false);
    set_active(levelSelectionPanel, true);
  }
  if (btnname == "Rifle1") ShowRifle(0);
  if (btnname == "Rifle2") ShowRifle(1);
  if (btnname == "Rifle3") ShowRifle(2);
  if (btnname == "Rifle4") ShowRifle(3);
  if (btnname == "Sniper") {
    Click();
    rifle_code = 5;
  }
  if (btnname == "soundOnOff") {
    sounOnOff = !sounOnOff;
    ShowSoundPicture();
    engine().services().audio().set_paused(sounOnOff);
  }

  if (btnname == "Select") {
    Select();
  } else if (btnname == "Buy") {
    Buy();
  } else if (btnname == "Dealback") {
    Click();
    set_active(dealpanel, false);
    set_active(rifleSelectionPanel, true);
  } else if (btnname == "Quit") {
    Click();
    set_active(quitPanel, true);
    set_active(mainMenuPanel, false);
    engine().services().ads().show_interstitial();
  } else if (btnname == "Yes") {
    engine().quit();
  } else if (btnname == "No") {
    set_active(quitPanel, false);
    set_active(mainMenuPanel, true);
  } else if (btnname == "Back") {
    Click();
    set_active(mainMenuPanel, true);
    set_active(weaponSelectionPanel, false);
  } else if (btnname == "Back1") {
    Click();
    set_active(rifleSelectionPanel, false);
    set_active(mainMenuPanel, true);
    for (int k = 0; k < 4; ++k) set_active(rifle(k), false);
  } else if (btnname == "Back2") {
    Click();
    set_active(levelSelectionPanel, false);
    set_active(rifleSelectionPanel, true);
    for (int k = 0; k < 4; ++k) set_active(rifle(k), false);
    // With no rifle left on show no card may name one: a rifle button brings both back.
    for (int k = 0; k < 4; ++k) set_active(child_of(gunDetail, k), false);
  } else if (btnname == "RateUs") {
    engine().services().open_url(engine().services().settings().store_url);
  }
}

// --- The shop --------------------------------------------------------------------------------

void MainMenu::ShowDetail(int k) {
  set_active(child_of(gunDetail, k), true);
  for (int i = 0; i < 4; ++i)
    if (i != k) set_active(child_of(gunDetail, i), false);
}

bool MainMenu::Owned(int k) { return k == 0 || prefs(*this).get_int(ownership_key(k)) == 1; }

void MainMenu::ShowModel(int k) {
  if (k == 0) set_active(riflesAnimation, true);
  set_active(rifle(k), true);
  for (int i = 0; i < 4; ++i)
    if (i != k) set_active(rifle(i), false);
}

// The price text is always the price; an owned rifle costs nothing more, and its tag says so.
void MainMenu::ShowPrice(int k) {
  G_amount = k * kRiflePrice;
  if (auto* t = gunamount.get()) t->text = std::to_string(G_amount);
  set_active(ownedtag, Owned(k));
}

// The first rifle (shop index 0) is always owned, and shows its stand with it.
void MainMenu::ShowRifle(int k) {
  Click();
  ShowModel(k);
  rifle_code = k + 1;
  rifleButtonPressed = true;
  ShowPrice(k);
  Riffelindex = k;
  if (Owned(k)) {
    set_active(buybtn, false);
    set_active(selectbtn, true);
  } else {
    set_active(selectbtn, false);
    set_active(buybtn, true);
  }
  ShowDetail(k);
}

void MainMenu::Select() {
  set_active(weaponSelectionPanel, false);
  set_active(rifleSelectionPanel, false);
  set_active(levelSelectionPanel, true);
  currentriffle = Riffelindex;
  prefs(*this).set_int("Rifel", Riffelindex);
  // "Select" confirms the rifle on show. Before any rifle button of this run that is the saved
  // choice, whose code the level would otherwise never get (it would start with code 0, the
  // sniper set); a saved choice outside the shop shows no rifle and hands over nothing.
  if (!rifleButtonPressed && Riffelindex >= 0 && Riffelindex < 4) rifle_code = Riffelindex + 1;
}

void MainMenu::Buy() {
  eng::Prefs& p = prefs(*this);
  // Riffelindex may come straight from the store; in 64 bits no stored value can overflow
  // the price or the balance.
  // A rifle is paid for once: bought again (the button is hidden then, but a binding or a
  // script still reaches it) it is confirmed as a purchase that costs nothing.
  const bool owned = Riffelindex >= 0 && Riffelindex < 4 && Owned(Riffelindex);
  const int64_t price = owned ? 0 : static_cast<int64_t>(Riffelindex) * kRiflePrice;
  if (p.get_int("Coins") < price) {
    const int64_t missing = price - p.get_int("Coins");
    if (auto* t = dealtext.get())
      t->text = "You need " + std::to_string(missing) + (missing == 1 ? " more coin." : " more coins.");
    set_active(dealpanel, true);
    set_active(weaponSelectionPanel, false);
    set_active(rifleSelectionPanel, false);
    return;
  }
  p.set_int(ownership_key(Riffelindex), 1);
  p.set_int("Coins", eng::saturate_int32(int64_t{p.get_int("Coins")} - price));
  set_active(selectbtn, true);
  set_active(buybtn, false);
  p.set_int("Rifel", Riffelindex);
  set_active(child_of(lockedimg, Riffelindex), false);
  if (Riffelindex >= 0 && Riffelindex < 4) ShowPrice(Riffelindex);
}

// --- Level selection -------------------------------------------------------------------------

void MainMenu::levelSelect(int levelNumber) {
  currentlevel = levelNumber;
  if (levelNumber < 1 || static_cast<size_t>(levelNumber) > Cash.size()) return;
  currentCash = Cash[static_cast<size_t>(levelNumber) - 1];
  engine().services().ads().show_interstitial();
  set_active(loadingPanel, true);
  // A second choice within the wait schedules a second load; the first to run carries the
  // latest choice and ends this scene, and the other with it.
  invoke("Load", 5);
}

void MainMenu::Load() {
  if (!engine().request_load("Gameplay")) eng::warn("MainMenu: the build list has no scene named Gameplay");
}

void MainMenu::RemoveAds() { engine().services().ads().remove_ads(); }

// --- Registry --------------------------------------------------------------------------------

void MainMenu::describe(eng::TypeBuilder<MainMenu>& t) {
  t.static_field("instance", &MainMenu::instance);
  t.field("buybtn", &MainMenu::buybtn);
  t.field("selectbtn", &MainMenu::selectbtn);
  t.field("mainMenuPanel", &MainMenu::mainMenuPanel);
  t.field("quitPanel", &MainMenu::quitPanel);
  t.field("levelSelectionPanel", &MainMenu::levelSelectionPanel);
  t.field("loadingPanel", &MainMenu::loadingPanel);
  t.field("dealpanel", &MainMenu::dealpanel);
  t.field("levelChange", &MainMenu::levelChange);
  t.static_field("currentriffle", &MainMenu::currentriffle);
  t.field("weaponSelectionPanel", &MainMenu::weaponSelectionPanel);
  t.field("rifleSelectionPanel", &MainMenu::rifleSelectionPanel);
  t.field("riflesAnimation", &MainMenu::riflesAnimation);
  t.static_field("Riffelindex", &MainMenu::Riffelindex);
  t.field("rifle1", &MainMenu::rifle1);
  t.field("rifle2", &MainMenu::rifle2);
  t.field("rifle3", &MainMenu::rifle3);
  t.field("rifle4", &MainMenu::rifle4);
  t.static_field("rifle_code", &MainMenu::rifle_code);
  t.field("values", &MainMenu::values);  // readable by scripts; the start-up overwrites it
  t.field("totalcoins", &MainMenu::totalcoins);
  t.field("levels", &MainMenu::levels);
  t.static_field("currentlevel", &MainMenu::currentlevel);
  t.field("Cash", &MainMenu::Cash);
  t.static_field("currentCash", &MainMenu::currentCash);
  t.field("lockedimg", &MainMenu::lockedimg);
  t.static_field("sounOnOff", &MainMenu::sounOnOff);
  t.field("soundButton", &MainMenu::soundButton);
  t.field("Sound", &MainMenu::Sound);
  t.field("gunamount", &MainMenu::gunamount);
  t.field("buttonsound", &MainMenu::buttonsound);
  t.field("G_amount", &MainMenu::G_amount);
  t.field("gunDetail", &MainMenu::gunDetail);
  t.field("dealtext", &MainMenu::dealtext);
  t.field("ownedtag", &MainMenu::ownedtag);
  t.field("wonMarks", &MainMenu::wonMarks);
  t.op("butonsarg", &MainMenu::butonsarg);
  t.op("levelSelect", &MainMenu::levelSelect);
  t.op("Load", &MainMenu::Load);
  t.op("RemoveAds", &MainMenu::RemoveAds);
  t.dispatcher("butonsarg");
}

ENG_COMPONENT(MainMenu);
