// The menu scene (build indices 0 and 1).
#include "common.h"

namespace scenegen {

json menu_scene() {
  json menu = object("MainMenu");
  add_component(menu, {{"type", "MainMenu"}, {"loadingPanel", "Canvas/Loading"}});

  json canvas = object("Canvas");
  add_component(canvas, rect_layout(full_screen()));
  json main = panel("Main", true, full_screen("#14202eff"));
  add_child(main, text("Title", centred(0, 300, 1200, 180), "Shooter", 128));
  add_child(main, text("Coins", pinned(1, 1, -190, -60, 320, 80), "0", 52, "#ffd54aff"));
  add_child(canvas, std::move(main));
  json loading = panel("Loading", false, full_screen("#000000ff"));
  add_child(loading, text("Title", centred(0, 0, 1000, 140), "Loading...", 80));
  add_child(canvas, std::move(loading));

  json sounds = object("Sounds");
  add_child(sounds, sound("Button", "click"));

  return json{{"objects", json::array({menu, canvas, sounds})}};
}

}  // namespace scenegen
