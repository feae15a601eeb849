// The menu scene (build indices 0 and 1): the main menu, the quit confirmation, the weapon
// choice, the rifle shop with its display models, the deal panel, the level selection and the
// loading screen, all driven by the MainMenu component.
#include "common.h"
#include "level/LevelThemes.h"

namespace scenegen {
namespace {

constexpr int kShopRifles = 4;
constexpr double kLevelPitch = 260;  // level buttons, centre to centre
constexpr double kLevelSize = 236, kLevelHeight = 250;

// Every panel fits the smallest canvas a window of 16:9 or wider gives at the largest UI scale
// (1280x720 units, less the banner's 80 at the bottom): offsets from the middle stay within
// 640x320 of it, and what sits in a corner is pinned there. Larger canvases only add room.
// The coin balance stays in the top right corner over every panel.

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

// Bottom left on every panel that has a way back.
Rect back_corner() { return pinned(0, 0, 140, 68, 240, 124, kMenu); }
// A panel's heading, top middle, clear of the coin balance in the corner.
json heading(std::string_view shown) { return text("Title", pinned(0.5, 1, 0, -100, 520, 100), shown, 80); }

json main_panel() {
  // No fill of its own: the place behind it stays in view (the backdrop camera's), under a veil
  // that keeps the white captions readable on a bright sky, and a darker card behind the buttons.
  json p = panel("MainPanel", true, full_screen("#0a121c40"));
  add_child(p, panel("Card", true, centred(0, -5, 620, 630, "#0a121c99")));
  // Its picture is swapped by the menu: sound on or muted.
  json sound = object("soundOnOff");
  add_component(sound, rect_layout(pinned(0, 1, 90, -90, 120, 120, kHud)));
  add_component(sound, {{"type", "Image"}, {"sprite", "sound_on"}});
  add_component(sound, {{"type", "Button"},
                        {"on_click",
                         {{"target", "MainMenu"}, {"type", "MainMenu"}, {"op", "butonsarg"}, {"arg", "soundOnOff"}}}});
  add_child(p, std::move(sound));
  add_child(p, picture("Title", centred(0, 192, 600, 150), "title"));
  add_child(p, menu_button("Play", centred(0, 40, 520, 130, kGo), "Play", 72));
  add_child(p, menu_button("RateUs", centred(0, -110, 520, 124, kMenu), "Rate Us"));
  add_child(p, menu_button("Quit", centred(0, -250, 520, 124, kMenu), "Quit"));
  return p;
}

json quit_panel() {
  json p = panel("QuitPanel", false, full_screen("#000000cc"));
  add_child(p, text("Question", centred(0, 120, 1000, 120), "Quit the game?", 80));
  add_child(p, menu_button("Yes", centred(-200, -80, 340, 120, kAgain), "Yes"));
  add_child(p, menu_button("No", centred(200, -80, 340, 120, kGo), "No"));
  return p;
}

json weapon_selection_panel() {
  json p = panel("WeaponSelectionPanel", false, full_screen("#0b141ed0"));
  add_child(p, heading("Choose your weapon"));
  add_child(p, menu_button("Rifle", centred(-260, -10, 460, 260, kGo), "Assault Rifles", 56));
  add_child(p, menu_button("Sniper", centred(260, -10, 460, 260, kGo), "Sniper Rifle", 56));
  add_child(p, menu_button("Back", back_corner(), "Back"));
  return p;
}

// No fill round the display model: the menu camera draws it into the showcase, between the
// rifle list on the left and the card on the right, and nowhere else.
json rifle_selection_panel() {
  json p = panel("RifleSelectionPanel", false, full_screen());
  add_child(p, heading("Rifle Shop"));
  add_child(p, panel("Showcase", true, centred(-20, 0, 540, 320)));
  const double rows[kShopRifles] = {255, 118, -19, -156};  // a fingertip each, apart
  for (int k = 0; k < kShopRifles; ++k) {
    const Rect r = pinned(0, 0.5, 170, rows[k], 300, 120, kMenu);
    json b = menu_button("Rifle" + std::to_string(k + 1), r, kRifles[k].name, 44);
    // The name keeps clear of the lock at the button's right end.
    b["children"][0] = text("Label", centred(-30, 0, 220, 86), kRifles[k].name, 44, "#ffffffff", true);
    add_child(p, std::move(b));
  }
  // Children in shop-index order: the menu hides lock k for rifle k.
  json locks = panel("Locks", true, full_screen());
  for (int k = 0; k < kShopRifles; ++k)
    add_child(locks, picture("Lock" + std::to_string(k), pinned(0, 0.5, 285, rows[k], 56, 56), "lock"));
  add_child(p, std::move(locks));

  // Children in shop-index order too; the scene opens on the first rifle's card.
  json details = panel("Details", true, full_screen());
  for (int k = 0; k < kShopRifles; ++k) {
    json card = panel("Detail" + std::to_string(k), k == 0, pinned(1, 0.5, -195, 95, 350, 250, kHud));
    add_child(card, text("Name", centred(0, 55, 330, 90), kRifles[k].name, 60));
    add_child(card, text("Damage", centred(0, -45, 330, 70), "Damage " + std::to_string(kRifles[k].damage), 44));
    add_child(details, std::move(card));
  }
  add_child(p, std::move(details));

  json tag = panel("PriceTag", true, pinned(1, 0.5, -195, -110, 350, 90, kHud));
  add_child(tag, text("Label", centred(-95, 0, 140, 80), "Price", 44));
  add_child(tag, text("Price", centred(75, 0, 180, 80), "0", 50, "#ffd54aff", true));
  add_child(p, std::move(tag));
  // The price text stays the price: a rifle owned says so on a ribbon of its own, atop the tag.
  json owned = panel("OwnedTag", false, pinned(1, 0.5, -195, -48, 350, 34, kGo));
  add_child(owned, text("Label", centred(0, 0, 340, 34), "\u2713 Owned", 30, "#ffffffff", true));
  add_child(p, std::move(owned));
  // One place for both: the menu shows exactly one of them.
  json buy = menu_button("Buy", pinned(1, 0, -195, 68, 350, 124, kAgain), "Buy", 60);
  buy["active"] = false;
  add_child(p, std::move(buy));
  add_child(p, menu_button("Select", pinned(1, 0, -195, 68, 350, 124, kGo), "Select", 60));
  add_child(p, menu_button("Sniper", pinned(0.5, 0, 0, 68, 360, 124, kMenu), "Sniper Rifle"));
  add_child(p, menu_button("Back1", back_corner(), "Back"));
  return p;
}

json deal_panel() {
  json p = panel("DealPanel", false, full_screen("#000000cc"));
  add_child(p, text("Title", centred(0, 110, 1000, 110), "Not enough coins", 80));
  // The menu says how many are missing.
  add_child(p, text("Hint", centred(0, 0, 1000, 80), "Win more levels to earn coins.", 48, "#cbd5e0ff"));
  add_child(p, menu_button("Dealback", centred(0, -140, 340, 124, kMenu), "OK"));
  return p;
}

// A level's button: its picture (pictures.cpp: its own play area in its place's colours), its
// number and the place it is set in.
json level_button(int level) {
  const std::string n = std::to_string(level);
  json o = object("Level" + n);
  add_component(o, rect_layout(pinned(0, 0.5, kLevelPitch * (level - 0.5), 0, kLevelSize, kLevelHeight, kGo)));
  // Shut until the menu opens the levels won so far plus the next one.
  add_component(o,
                {{"type", "Button"},
                 {"interactable", false},
                 {"on_click", {{"target", "MainMenu"}, {"type", "MainMenu"}, {"op", "levelSelect"}, {"arg", level}}}});
  json shot = picture("Picture", centred(0, 58, kLevelSize - 12, 122), level_picture(level));
  // Shown by the menu once the level is won: a badge in the picture's corner.
  json won = text("Won", centred(60, 40, 100, 40, "#1a202cdd"), "\xE2\x9C\x93 Won", 30, "#ffd54aff", true);
  won["active"] = false;
  add_child(shot, std::move(won));
  // The caption first: it is what a note about the button names.
  add_child(o, text("Label", centred(0, -34, kLevelSize - 12, 52), "Level " + n, 44, "#ffffffff", true));
  add_child(o, text("Place", centred(0, -88, kLevelSize - 12, 44), themes::of_level(level).place, 30, "#e2e8f0ff"));
  add_child(o, std::move(shot));
  return o;
}

json level_selection_panel() {
  json p = panel("LevelSelectionPanel", false, full_screen("#0b141ed0"));
  add_child(p, heading("Select a level"));
  json list = object("LevelList");
  add_component(list, rect_layout(centred(0, 10, 1200, 260)));
  add_component(list, {{"type", "ScrollView"}, {"horizontal_position", 0}});
  const double width = kLevelPitch * slots::kLevels;
  json content = panel("Content", true, pinned(0, 0.5, width / 2, 0, width, 260));
  for (int L = 1; L <= slots::kLevels; ++L) add_child(content, level_button(L));
  add_child(list, std::move(content));
  add_child(p, std::move(list));
  add_child(p, menu_button("Back2", back_corner(), "Back"));
  return p;
}

// The place behind the main menu: one level's world, its play area and its surroundings, drawn
// and never collided with, far from the showcase so that neither camera sees the other's, and a
// camera flying slowly round it.
constexpr int kBackdropLevel = 3;
const double kBackdropAt[3] = {0, 0, -4000};

json backdrop() {
  json scenery = level_scenery(kBackdropLevel);
  scenery["name"] = "Backdrop";
  scenery["position"] = vec3(kBackdropAt[0], kBackdropAt[1], kBackdropAt[2]);

  json camera = object("BackdropCamera");
  add_component(camera, {{"type", "Camera"}, {"field_of_view", 50}});
  // Round the middle of the play ground, high enough to see over its walls into the streets.
  add_component(camera, {{"type", "Flyover"},
                         {"centre", vec3(kBackdropAt[0], kBackdropAt[1], kBackdropAt[2] + 30)},
                         {"radius", 58},
                         {"height", 17},
                         {"look_height", 4},
                         {"period", 160},
                         {"start", 200}});
  return json::array({scenery, camera});
}

// The rifles on show in the shop, in front of the menu camera; the first one stands on the
// turntable.
json showcase() {
  json s = object("Showcase");
  json turntable = object("Turntable");
  turntable["position"] = vec3(0, 0.9, 3.1);
  add_child(s, std::move(turntable));
  for (int k = 0; k < kShopRifles; ++k) {
    json model = object("Model" + std::to_string(k + 1));
    if (k != 0) model["active"] = false;
    model["position"] = vec3(0, 1.5, 3.1);
    model["rotation"] = vec3(0, 90, 0);  // side on
    add_child(s, std::move(model));
  }
  return s;
}

}  // namespace

json menu_scene() {
  json levels = json::array(), cash = json::array(), won = json::array();
  for (int L = 1; L <= slots::kLevels; ++L) {
    levels.push_back("Canvas/LevelSelectionPanel/LevelList/Content/Level" + std::to_string(L));
    won.push_back("Canvas/LevelSelectionPanel/LevelList/Content/Level" + std::to_string(L) + "/Picture/Won");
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
                       {"gunDetail", shop + "/Details"},
                       {"dealtext", "Canvas/DealPanel/Hint"},
                       {"ownedtag", shop + "/OwnedTag"},
                       {"wonMarks", won}});

  json camera = object("MenuCamera");
  camera["position"] = vec3(0, 1.5, 0);
  add_component(camera, {{"type", "Camera"}, {"main", true}, {"field_of_view", 40}, {"viewport", shop + "/Showcase"}});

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
  json coins = panel("CoinBar", true, pinned(1, 1, -170, -60, 300, 80, kHud));
  json coin = object("CoinIcon");
  add_component(coin, rect_layout(centred(-105, 0, 60, 60)));
  add_component(coin, {{"type", "Image"}, {"sprite", "coin"}});
  add_child(coins, std::move(coin));
  add_child(coins, text("Coins", centred(35, 0, 210, 76), "0", 56, "#ffd54aff"));
  add_child(canvas, std::move(coins));
  json loading = panel("LoadingPanel", false, full_screen("#000000ff"));
  add_child(loading, text("Title", centred(0, 20, 1000, 120), "Loading...", 80));
  add_child(canvas, std::move(loading));

  json sounds = object("Sounds");
  add_child(sounds, sound("Button", "click"));

  json objects = json::array({menu, camera, showcase(), canvas, sounds});
  for (json& o : backdrop()) objects.push_back(std::move(o));
  return json{{"objects", objects}};
}

}  // namespace scenegen
