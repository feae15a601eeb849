#pragma once
// The main menu component and the state that passes between the menu and the level.
// On start it rebuilds the menu from the saved progress; every menu and shop button goes
// through `butonsarg`, every level button through `levelSelect`.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

class MainMenu : public eng::Component {
 public:
  using Ref = eng::ObjectRef;
  template <class T>
  using CRef = eng::ComponentRef<T>;

  static CRef<MainMenu> instance;
  Ref buybtn;
  Ref selectbtn;
  Ref mainMenuPanel;
  Ref quitPanel;
  Ref levelSelectionPanel;
  Ref loadingPanel;
  Ref dealpanel;
  CRef<eng::ScrollView> levelChange;
  static int32_t currentriffle;
  Ref weaponSelectionPanel;
  Ref rifleSelectionPanel;
  Ref riflesAnimation;
  static int32_t Riffelindex;
  Ref rifle1;
  Ref rifle2;
  Ref rifle3;
  Ref rifle4;
  static int32_t rifle_code;

 private:
  float values = 0;

 public:
  CRef<eng::Text> totalcoins;
  std::vector<Ref> levels;
  static int32_t currentlevel;
  std::vector<int32_t> Cash;
  static int32_t currentCash;
  Ref lockedimg;
  static bool sounOnOff;
  // Whether a rifle button was pressed in this program run: until then the rifle on show is
  // the saved choice, and "Select" hands it over.
  static bool rifleButtonPressed;
  Ref soundButton;
  std::vector<std::string> Sound;
  CRef<eng::Text> gunamount;
  CRef<eng::AudioSource> buttonsound;
  int32_t G_amount = 0;
  Ref gunDetail;
  // The deal panel's message: how many coins the rifle on show still needs.
  CRef<eng::Text> dealtext;
  // Shown beside the price while the rifle on show is owned: the price text stays the price.
  Ref ownedtag;
  // By level, what marks a level as won on its button; shown for every level won so far.
  std::vector<Ref> wonMarks;

  void on_start() override;
  void on_update() override;
  void butonsarg(std::string btnname);
  void levelSelect(int levelNumber);
  void RemoveAds();

  // The price of a shop rifle is its shop index times this.
  static constexpr int32_t kRiflePrice = 1000;
  // "Rifel" followed by the shop index: whether that rifle is owned.
  static std::string ownership_key(int32_t shop_index);

  static void describe(eng::TypeBuilder<MainMenu>& t);

 private:
  void Load();

  void ShopStart();
  void ShowRifle(int k);
  void ShowModel(int k);
  void ShowPrice(int k);
  bool Owned(int k);
  void Select();
  void Buy();
  void ShowDetail(int k);
  void ShowSoundPicture();
  void Click();
  Ref& rifle(int k);
};
