// shooter in a web page: the game with the desktop's front end on WebGL2 and what the page adds
// (src/platform/web/Page.h). Its files come packaged with the page: the assets at /assets, the
// fonts at /fonts; the page's script fills /data from the browser's storage before main. The
// trace goes to the browser's console, and the script's commands come from there.
#include <iostream>

#include "Exports.h"
#include "Game.h"
#include "platform/automation/Runner.h"
#include "platform/web/Page.h"

namespace {

// The program, for as long as the page lives: main returns while the browser plays on.
struct Program {
  game::Game game;
  eng::automation::Runner console;
  eng::web::Page page;

  explicit Program(const game::Options& o)
      : game(o), console(game.engine(), std::cout), page(game.engine(), game::exports(), page_options()) {
    console.game = game::exports().commands;
    page.use_console(console);
  }
  eng::web::PageOptions page_options() {
    eng::web::PageOptions p;
    p.sounds_dir = game.loader().assets_dir() / "sounds";
    p.textures_dir = game.loader().assets_dir() / "textures";
    return p;
  }
};

int failed(const std::string& why) {
  eng::web::show_failure(why);
  return 1;
}

}  // namespace

int main() {
  game::Options o;
  o.assets_dir = "/assets";
  o.data_dir = "/data";
  auto* p = new Program(o);
  p->page.adopt_data_folder();
  std::string err;
  if (!p->game.start(err) || !p->page.open(err)) return failed(err);
  p->game.services().set_url_opener([](const std::string& address) { eng::web::open_in_new_tab(address); });
  p->game.engine().frame();  // the launch: build index 0
  if (!p->game.engine().fatal_error().empty()) return failed(p->game.engine().fatal_error());
  p->page.run();
  return 0;
}
