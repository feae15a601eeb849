/*
 * Holds the menu's static state, registers it by name and restores its starting values through a
 * reset hook. Being static, the values outlive any single menu component; on_start only points
 * instance at the component that has just started.
 */
#include "menu/MainMenu.h"

#include "platform/core/Statics.h"
#include "platform/data/Describe.h"

eng::ComponentRef<MainMenu> MainMenu::instance;
int32_t MainMenu::currentriffle = 0;
int32_t MainMenu::Riffelindex = 0;
int32_t MainMenu::rifle_code = 0;
int32_t MainMenu::currentlevel = 1;
int32_t MainMenu::currentCash = 0;
bool MainMenu::sounOnOff = false;

void MainMenu::on_start() { instance = eng::ref_of(this); }

// Repeats the initialisers above and has to change with them, or a reset would differ from a fresh
// start; note that currentlevel begins at 1, not 0.
void MainMenu::reset_statics() {
  instance = {};
  currentriffle = 0;
  Riffelindex = 0;
  rifle_code = 0;
  currentlevel = 1;
  currentCash = 0;
  sounOnOff = false;
}

void MainMenu::describe(eng::TypeBuilder<MainMenu>& t) {
  t.static_field("instance", &MainMenu::instance);
  t.field("loadingPanel", &MainMenu::loadingPanel);
  t.static_field("currentriffle", &MainMenu::currentriffle);
  t.static_field("Riffelindex", &MainMenu::Riffelindex);
  t.static_field("rifle_code", &MainMenu::rifle_code);
  t.static_field("currentlevel", &MainMenu::currentlevel);
  t.static_field("currentCash", &MainMenu::currentCash);
  t.static_field("sounOnOff", &MainMenu::sounOnOff);
}

ENG_COMPONENT(MainMenu);
static const eng::StaticsReset reset_menu{MainMenu::reset_statics};
