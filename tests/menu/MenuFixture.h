#pragma once
// A small menu scene for main-menu tests: every panel, button and picture the menu drives,
// named shortly, with a plain gameplay scene to load. The scene's own states are chosen so
// that what the menu changes is visible: the buy button shown and the select button hidden,
// every lock, card and display model shown, the turntable hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/Harness.h"

namespace testing_support {

struct MenuLayout {
  int level_buttons = 20;
  std::vector<int> cash;  // empty: 20 entries of fixture_cash
  std::vector<std::string> sound = {"on", "off"};
  int locks = 4;
  std::optional<std::string> settings;  // settings.json, when the test wants one
  nlohmann::json extra_objects = nlohmann::json::array();
};

// Cash entries that cannot be mistaken for one another or for a count.
inline int fixture_cash(int level) { return 10 * level + 1; }

inline void write_menu_assets(const TempDir& dir, MenuLayout m = {}) {
  using nlohmann::json;
  if (m.cash.empty())
    for (int L = 1; L <= 20; ++L) m.cash.push_back(fixture_cash(L));
  auto obj = [](const std::string& name, bool active = true, json children = json::array()) {
    json o{{"name", name}, {"active", active}};
    if (!children.empty()) o["children"] = std::move(children);
    return o;
  };
  auto with = [](json o, json component) {
    o["components"].push_back(std::move(component));
    return o;
  };
  json level_buttons = json::array(), level_paths = json::array(), won_paths = json::array();
  for (int i = 1; i <= m.level_buttons; ++i) {
    level_buttons.push_back(
        with(obj("L" + std::to_string(i), true, {obj("Won", false)}), {{"type", "Button"}, {"interactable", false}}));
    level_paths.push_back("Levels/List/L" + std::to_string(i));
    won_paths.push_back("Levels/List/L" + std::to_string(i) + "/Won");
  }
  json locks = json::array();
  for (int i = 0; i < m.locks; ++i)
    locks.push_back(with(obj("Lock" + std::to_string(i)), {{"type", "Image"}, {"sprite", "lock"}}));
  json cards = json::array();
  for (int i = 0; i < 4; ++i) cards.push_back(obj("Card" + std::to_string(i)));

  json menu = {{"type", "MainMenu"},
               {"buybtn", "Shop/Buy"},
               {"selectbtn", "Shop/Select"},
               {"mainMenuPanel", "Main"},
               {"quitPanel", "Quit"},
               {"levelSelectionPanel", "Levels"},
               {"loadingPanel", "Loading"},
               {"dealpanel", "Deal"},
               {"levelChange", "Levels/List"},
               {"weaponSelectionPanel", "Weapons"},
               {"rifleSelectionPanel", "Shop"},
               {"riflesAnimation", "Models/Stand"},
               {"rifle1", "Models/M1"},
               {"rifle2", "Models/M2"},
               {"rifle3", "Models/M3"},
               {"rifle4", "Models/M4"},
               {"totalcoins", "Coins"},
               {"levels", level_paths},
               {"Cash", m.cash},
               {"lockedimg", "Shop/Locks"},
               {"soundButton", "Main/Sound"},
               {"Sound", m.sound},
               {"gunamount", "Shop/Price"},
               {"buttonsound", "Click"},
               {"gunDetail", "Shop/Cards"},
               {"dealtext", "Deal/Hint"},
               {"ownedtag", "Shop/Owned"},
               {"wonMarks", won_paths}};
  // The sound button carries the scene's first Image, so `print Image.sprite` shows its picture.
  json sound_button = with(with(obj("Sound"), {{"type", "Image"}, {"sprite", "scene"}}), {{"type", "Button"}});
  json objects = {
      with(obj("MainMenu"), menu),
      obj("Main", true, {sound_button}),
      obj("Quit", false),
      obj("Weapons", false),
      obj("Shop", false,
          {obj("Buy"), obj("Select", false), obj("Locks", true, locks), obj("Cards", true, cards),
           with(obj("Price"), {{"type", "Text"}, {"text", "scene"}}), obj("Owned", false)}),
      obj("Deal", false, {with(obj("Hint"), {{"type", "Text"}, {"text", "scene"}})}),
      obj("Levels", false, {with(obj("List", true, level_buttons), {{"type", "ScrollView"}})}),
      obj("Loading", false),
      obj("Models", true, {obj("Stand", false), obj("M1"), obj("M2"), obj("M3"), obj("M4")}),
      with(obj("Coins"), {{"type", "Text"}, {"text", "scene"}}),
      with(obj("Click"), {{"type", "AudioSource"}, {"clip", "click"}}),
  };
  for (auto& o : m.extra_objects) objects.push_back(o);

  dir.write("build.json", json{{"scenes",
                                {{{"name", "MainMenu"}, {"file", "menu.json"}},
                                 {{"name", "LevelSelection"}, {"file", "menu.json"}},
                                 {{"name", "Gameplay"}, {"file", "gameplay.json"}}}}}
                              .dump());
  dir.write("menu.json", json{{"objects", objects}}.dump());
  dir.write("gameplay.json", R"({"objects": [{"name": "World"}]})");
  if (m.settings) dir.write("settings.json", *m.settings);
}

// The trace after the first line equal to `marker` (a `print` the test puts in as a fence).
inline std::vector<std::string> lines_after(const RunResult& r, const std::string& marker) {
  auto all = r.lines();
  auto it = std::find(all.begin(), all.end(), marker);
  return it == all.end() ? std::vector<std::string>{"<no " + marker + ">"}
                         : std::vector<std::string>(it + 1, all.end());
}

// A fence line for `lines_after`: prints "MainMenu.instance = MainMenu".
inline const std::string kFence = "print MainMenu.instance\n";
inline const std::string kFenced = "MainMenu.instance = MainMenu";

inline bool active_self(eng::Engine& e, const std::string& path) {
  eng::Object* o = e.find_path(path).get();
  return o && o->active_self();
}

// One program run against a menu fixture; `inspect` sees the engine at the end.
struct MenuTest : ::testing::Test {
  TempDir assets, data;
  MenuLayout layout;
  bool written = false;
  void write() {
    if (!written) write_menu_assets(assets, layout);
    written = true;
  }
  // The fixture's assets folder, written on first use so a test can change `layout` first.
  const fs::path& assets_path() {
    write();
    return assets.path();
  }
  RunResult run(const std::string& script) {
    write();
    return run_script(script, data.path(), assets.path());
  }
  template <class Inspect>
  RunResult run(const std::string& script, Inspect inspect) {
    write();
    return run_script(script, data.path(), assets.path(), inspect);
  }
};

}  // namespace testing_support
