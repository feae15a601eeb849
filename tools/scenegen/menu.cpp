// The menu scene (build indices 0 and 1): the main menu, the quit confirmation, the weapon
// choice, the rifle shop with its display models, the deal panel, the level selection and the
// loading screen, all driven by the MainMenu component.
#include "common.h"

namespace scenegen {
namespace {

constexpr int kShopRifles = 4;
constexpr double kLevelPitch = 320;  // level buttons, centre to centre

// Base cash reward per level: 100 for level 1, 50 more for each level after it. Winning
// levels in order buys the 1000-coin rifle after level 5, the 2000 one after level 10 and the
// 3000 one after level 15 (6750 coins by then); all 20 pay 11500.
int32_t cash_reward(int level) { return 100 + 50 * (level - 1); }

// The shop rifles as the cards show them; the damage mirrors the level's loadout table.
struct ShopRifle {
  const char* name;
  int damage;
};
constexpr ShopRifle kRifles[kShopRifles] = {{"Carbine", 8}, {"Commando", 10}, {"Raider", 12}, {"Warhawk", 13}};

// Every menu and shop button reports its own name to the main menu, which switches on it.
json menu_button(std::string_view name, Rect r, std::string_view caption, double caption_size = 52) {
  json o = object(name);
  add_component(o, rect_layout(r));
  add_component(o, {{"type", "Button"},
                    {"on_click", {{"target", "MainMenu"}, {"type", "MainMenu"}, {"op", "butonsarg"}, {"arg", name}}}});
  add_child(o, scenegen::caption(r, caption, caption_size));
  return o;
}

json picture(std::string_view name, Rect r, std::string_view sprite) {
  json o = object(name);
  add_component(o, rect_layout(r));
  add_component(o, {{"type", "Image"}, {"sprite", sprite}});
  return o;
}

// Bottom left on every panel that has a way back.
Rect back_corner() { return pinned(0, 0, 190, 110, 300, 120, kMenu); }

json main_panel() {
  json p = panel("MainPanel", true, full_screen("#14202eff"));
  // Its picture is swapped by the menu: sound on or muted.
  json sound = object("soundOnOff");
  add_component(sound, rect_layout(pinned(0, 1, 110, -110, 140, 140, kHud)));
  add_component(sound, {{"type", "Image"}, {"sprite", "sound_on"}});
  add_component(sound, {{"type", "Button"},
                        {"on_click",
                         {{"target", "MainMenu"}, {"type", "MainMenu"}, {"op", "butonsarg"}, {"arg", "soundOnOff"}}}});
  add_child(p, std::move(sound));
  add_child(p, text("Title", centred(0, 300, 1200, 180), "Shooter", 128));
  add_child(p, menu_button("Play", centred(0, 60, 560, 150, kGo), "Play", 72));
  add_child(p, menu_button("RateUs", centred(0, -130, 560, 120, kMenu), "Rate Us"));
  add_child(p, menu_button("Quit", centred(0, -290, 560, 120, kMenu), "Quit"));
  return p;
}

json quit_panel() {
  json p = panel("QuitPanel", false, full_screen("#000000cc"));
  add_child(p, text("Question", centred(0, 160, 1200, 140), "Quit the game?", 88));
  add_child(p, menu_button("Yes", centred(-240, -100, 400, 140, kAgain), "Yes"));
  add_child(p, menu_button("No", centred(240, -100, 400, 140, kGo), "No"));
  return p;
}

json weapon_selection_panel() {
  json p = panel("WeaponSelectionPanel", false, full_screen("#14202eff"));
  add_child(p, text("Title", centred(0, 360, 1200, 140), "Choose your weapon", 88));
  add_child(p, menu_button("Rifle", centred(-320, 0, 520, 320, kGo), "Assault Rifles", 60));
  add_child(p, menu_button("Sniper", centred(320, 0, 520, 320, kGo), "Sniper Rifle", 60));
  add_child(p, menu_button("Back", back_corner(), "Back"));
  return p;
}

// No fill: the display model stands in the middle of the screen, between the rifle list on the
// left and the card on the right.
json rifle_selection_panel() {
  json p = panel("RifleSelectionPanel", false, full_screen());
  add_child(p, text("Title", pinned(0.5, 1, 0, -80, 1000, 120), "Rifle Shop", 80));
  const double rows[kShopRifles] = {300, 120, -60, -240};
  for (int k = 0; k < kShopRifles; ++k)
    add_child(p, menu_button("Rifle" + std::to_string(k + 1), pinned(0, 0.5, 250, rows[k], 400, 150, kMenu),
                             kRifles[k].name));
  // Children in shop-index order: the menu hides lock k for rifle k.
  json locks = panel("Locks", true, full_screen());
  for (int k = 0; k < kShopRifles; ++k)
    add_child(locks, picture("Lock" + std::to_string(k), pinned(0, 0.5, 410, rows[k], 72, 72), "lock"));
  add_child(p, std::move(locks));

  // Children in shop-index order too; the scene opens on the first rifle's card.
  json details = panel("Details", true, full_screen());
  for (int k = 0; k < kShopRifles; ++k) {
    json card = panel("Detail" + std::to_string(k), k == 0, pinned(1, 0.5, -380, 140, 600, 460, kHud));
    add_child(card, text("Name", centred(0, 140, 560, 110), kRifles[k].name, 72));
    add_child(card, text("Damage", centred(0, 10, 560, 80), "Damage " + std::to_string(kRifles[k].damage), 48));
    add_child(details, std::move(card));
  }
  add_child(p, std::move(details));

  json tag = panel("PriceTag", true, pinned(1, 0.5, -380, -160, 600, 110, kHud));
  add_child(tag, text("Label", centred(-150, 0, 280, 100), "Price", 52));
  add_child(tag, text("Price", centred(140, 0, 300, 100), "0", 60, "#ffd54aff"));
  add_child(p, std::move(tag));
  // One place for both: the menu shows exactly one of them.
  json buy = menu_button("Buy", pinned(1, 0, -380, 120, 440, 140, kAgain), "Buy", 64);
  buy["active"] = false;
  add_child(p, std::move(buy));
  add_child(p, menu_button("Select", pinned(1, 0, -380, 120, 440, 140, kGo), "Select", 64));
  add_child(p, menu_button("Sniper", pinned(0.5, 0, 0, 120, 480, 140, kMenu), "Sniper Rifle"));
  add_child(p, menu_button("Back1", back_corner(), "Back"));
  return p;
}

json deal_panel() {
  json p = panel("DealPanel", false, full_screen("#000000cc"));
  add_child(p, text("Title", centred(0, 160, 1400, 140), "Not enough coins", 88));
  add_child(p, text("Hint", centred(0, 40, 1400, 90), "Win more levels to earn coins.", 52, "#cbd5e0ff"));
  add_child(p, menu_button("Dealback", centred(0, -160, 420, 140, kMenu), "OK"));
  return p;
}

json level_button(int level) {
  const std::string n = std::to_string(level);
  json o = object("Level" + n);
  add_component(o, rect_layout(pinned(0, 0.5, kLevelPitch * (level - 0.5), 0, 280, 280, kGo)));
  // Shut until the menu opens the levels won so far plus the next one.
  add_component(o,
                {{"type", "Button"},
                 {"interactable", false},
                 {"on_click", {{"target", "MainMenu"}, {"type", "MainMenu"}, {"op", "levelSelect"}, {"arg", level}}}});
  add_child(o, caption(centred(0, 0, 280, 280), n, 112));
  return o;
}

json level_selection_panel() {
  json p = panel("LevelSelectionPanel", false, full_screen("#14202eff"));
  add_child(p, text("Title", centred(0, 360, 1200, 140), "Select a level", 88));
  json list = object("LevelList");
  add_component(list, rect_layout(centred(0, 0, 1720, 360)));
  add_component(list, {{"type", "ScrollView"}, {"horizontal_position", 0}});
  const double width = kLevelPitch * slots::kLevels;
  json content = panel("Content", true, pinned(0, 0.5, width / 2, 0, width, 360));
  for (int L = 1; L <= slots::kLevels; ++L) add_child(content, level_button(L));
  add_child(list, std::move(content));
  add_child(p, std::move(list));
  add_child(p, menu_button("Back2", back_corner(), "Back"));
  return p;
}

// The rifles on show in the shop, in front of the menu camera; the first one stands on the
// turntable.
json showcase() {
  json s = object("Showcase");
  json turntable = object("Turntable");
  turntable["position"] = vec3(0, 0.9, 2.5);
  add_child(s, std::move(turntable));
  for (int k = 0; k < kShopRifles; ++k) {
    json model = object("Model" + std::to_string(k + 1));
    if (k != 0) model["active"] = false;
    model["position"] = vec3(0, 1.5, 2.5);
    model["rotation"] = vec3(0, 90, 0);  // side on
    add_child(s, std::move(model));
  }
  return s;
}

}  // namespace

json menu_scene() {
  json levels = json::array(), cash = json::array();
  for (int L = 1; L <= slots::kLevels; ++L) {
    levels.push_back("Canvas/LevelSelectionPanel/LevelList/Content/Level" + std::to_string(L));
    cash.push_back(cash_reward(L));
  }
  const std::string shop = "Canvas/RifleSelectionPanel";
  json menu = object("MainMenu");
  add_component(menu, {{"type", "MainMenu"},
                       {"buybtn", shop + "/Buy"},
                       {"selectbtn", shop + "/Select"},
                       {"mainMenuPanel", "Canvas/MainPanel"},
                       {"quitPanel", "Canvas/QuitPanel"},
                       {"levelSelectionPanel", "Canvas/LevelSelectionPanel"},
                       {"loadingPanel", "Canvas/LoadingPanel"},
                       {"dealpanel", "Canvas/DealPanel"},
                       {"levelChange", "Canvas/LevelSelectionPanel/LevelList"},
                       {"weaponSelectionPanel", "Canvas/WeaponSelectionPanel"},
                       {"rifleSelectionPanel", shop},
                       {"riflesAnimation", "Showcase/Turntable"},
                       {"rifle1", "Showcase/Model1"},
                       {"rifle2", "Showcase/Model2"},
                       {"rifle3", "Showcase/Model3"},
                       {"rifle4", "Showcase/Model4"},
                       {"totalcoins", "Canvas/CoinBar/Coins"},
                       {"levels", levels},
                       {"Cash", cash},
                       {"lockedimg", shop + "/Locks"},
                       {"soundButton", "Canvas/MainPanel/soundOnOff"},
                       {"Sound", json::array({"sound_on", "sound_off"})},
                       {"gunamount", shop + "/PriceTag/Price"},
                       {"buttonsound", "Sounds/Button"},
                       {"G_amount", 0},
                       {"gunDetail", shop + "/Details"}});

  json camera = object("MenuCamera");
  camera["position"] = vec3(0, 1.5, 0);
  add_component(camera, {{"type", "Camera"}, {"main", true}, {"field_of_view", 40}});

  json canvas = object("Canvas");
  add_component(canvas, rect_layout(full_screen()));
  // Drawn in this order: the level selection covers the shop ("Sniper" leaves the shop open
  // under it), the coin balance sits over every panel, the loading screen over everything.
  add_child(canvas, main_panel());
  add_child(canvas, quit_panel());
  add_child(canvas, weapon_selection_panel());
  add_child(canvas, rifle_selection_panel());
  add_child(canvas, deal_panel());
  add_child(canvas, level_selection_panel());
  json coins = panel("CoinBar", true, pinned(1, 1, -230, -80, 380, 110, kHud));
  json coin = object("CoinIcon");
  add_component(coin, rect_layout(centred(-130, 0, 80, 80)));
  add_component(coin, {{"type", "Image"}, {"sprite", "coin"}});
  add_child(coins, std::move(coin));
  add_child(coins, text("Coins", centred(40, 0, 260, 100), "0", 60, "#ffd54aff"));
  add_child(canvas, std::move(coins));
  json loading = panel("LoadingPanel", false, full_screen("#000000ff"));
  add_child(loading, text("Title", centred(0, 0, 1000, 140), "Loading...", 80));
  add_child(canvas, std::move(loading));

  json sounds = object("Sounds");
  add_child(sounds, sound("Button", "click"));

  return json{{"objects", json::array({menu, camera, showcase(), canvas, sounds})}};
}

}  // namespace scenegen
