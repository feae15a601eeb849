#pragma once
// The main menu component and the state that passes between the menu and the level.
#include "platform/core/Component.h"

class MainMenu : public eng::Component {
 public:
  static eng::ComponentRef<MainMenu> instance;
  eng::ObjectRef loadingPanel;
  static int32_t currentriffle;
  static int32_t Riffelindex;
  static int32_t rifle_code;
  static int32_t currentlevel;
  static int32_t currentCash;
  static bool sounOnOff;

  void on_start() override;

  static void describe(eng::TypeBuilder<MainMenu>& t);
  static void reset_statics();
};
