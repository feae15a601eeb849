// shooter: the game in a window, or headless with a script (see README).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

#include "Exports.h"
#include "Game.h"
#include "Headless.h"
#include "menu/MainMenu.h"
#include "platform/frontend/view/DesktopPrefs.h"
#include "platform/frontend/window/Desktop.h"
#include "platform/services/Url.h"

namespace {

// What the command line asks for.
struct CommandLine {
  bool headless = false, autoplay = false;
  game::HeadlessRun run;
  std::string record;
  bool fast = false;
  int bench_frames = 0;
  eng::desktop::WindowOptions window;
};

// Reads the command line into `c`. -1 when the program goes on; else its exit status: 0 after
// --help and --version (their text printed), or a bad command line's (its one line on stderr).
int parse(int argc, char** argv, CommandLine& c) {
  CLI::App app{"shooter: a first-person shooter with 20 levels"};
  game::add_script_options(app, c.headless, c.run);
  bool fullscreen = false, windowed = false;
  app.add_flag("--fullscreen", fullscreen, "Start in fullscreen (F11 toggles)");
  app.add_flag("--windowed", windowed, "Start in a window (the default; overrides --fullscreen)");
  app.add_option("--width", c.window.width, "Window width in pixels (default 1280)")->check(CLI::Range(320, 16384));
  app.add_option("--height", c.window.height, "Window height in pixels (default 720)")->check(CLI::Range(200, 16384));
  app.add_option("--record", c.record, "Write the played session to FILE as a script that --headless --script replays")
      ->type_name("FILE");
  app.add_flag("--fast", c.fast,
               "With --script in the window: run it as fast as the machine draws, not at its own pace");
  app.add_option("--bench-fps", c.bench_frames, "Print the frames per second of level 20 over N frames in the window")
      ->type_name("N")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--quality", c.window.quality,
                 "Graphics for this run in the window: low, medium or high (default: the saved setting)")
      ->type_name("LEVEL")
      ->transform(CLI::CheckedTransformer(std::map<std::string, int>{{"low", 0}, {"medium", 1}, {"high", 2}}));
  game::add_autoplay_options(app, c.autoplay, c.run);
  const int status = game::parse_command_line(app, argc, argv);
  c.window.fullscreen = fullscreen && !windowed;
  return status;
}

int failed(const std::string& err) {
  std::fprintf(stderr, "%s\n", err.c_str());
  return 1;
}

// The start-up the modes in a window share, step by step: the game on its data folder, the
// window and the game's sound, then the launch frame that brings up build index 0.
struct Program {
  game::Game game;
  std::unique_ptr<eng::desktop::Desktop> desk;

  explicit Program(const game::Options& o) : game(o) {}

  bool start(std::string& err) { return game.start(err); }
  bool open_window(eng::desktop::WindowOptions w, bool sound, std::string& err) {
    desk = std::make_unique<eng::desktop::Desktop>(game.engine(), game::exports());
    w.textures = game.loader().assets_dir() / "textures";
    if (!desk->open(w, err)) return false;
    if (sound) desk->use_sound(game.loader().assets_dir() / "sounds");
    return true;
  }
  // False when the first scene could not be built; its message is already out.
  bool launch() {
    game.engine().frame();
    return game.engine().fatal_error().empty();
  }
};

game::Options options(const CommandLine& c) {
  game::Options o;
  o.data_dir = c.run.data_dir;
  return o;
}

// --autoplay: the bot plays every level from the menu.
int run_autoplay(const CommandLine& c) { return game::run_autoplay(c.run); }

// The game in a window, played until it closes.
int run_window(const CommandLine& c) {
  Program p(options(c));
  std::string err;
  if (!p.start(err) || !p.open_window(c.window, true, err)) return failed(err);
  if (!p.launch()) return 1;
  // The player's own window opens store pages; scripted and headless runs only trace them.
  eng::PageOpener pages;
  p.game.services().set_url_opener([&pages](const std::string& address) { pages.open(address); });
  p.desk->watch_pages([&pages] { return pages.take_failure(); });
  return p.desk->play(c.record);
}

// --bench-fps N: level 20 in the window as fast as it draws; saved progress is not touched.
int run_fps_bench(const CommandLine& c) {
  game::Options o = options(c);
  o.memory_only = true;
  Program p(o);
  eng::desktop::WindowOptions w = c.window;
  w.vsync = false;
  std::string err;
  if (!p.start(err) || !p.open_window(w, false, err)) return failed(err);
  if (!p.launch()) return 1;
  MainMenu::currentlevel = 20;
  MainMenu::rifle_code = 1;
  p.game.engine().request_load("Gameplay");
  // Past the load and the start-ups; without --quality, long enough for Graphics Auto to settle
  // on its step (it steps down after two seconds too slow for the one it is at).
  p.desk->measure_fps(w.quality >= 0 ? 60 : 400);
  const double fps = p.desk->measure_fps(c.bench_frames);
  static const char* const kQualities[] = {"low", "medium", "high"};
  std::printf("level 20 at %dx%d, %s quality%s: %.1f frames per second (frame + draw + present, %d frames)\n", w.width,
              w.height, kQualities[std::clamp(p.desk->quality_step(), 0, 2)], w.quality >= 0 ? "" : " (Auto)", fps,
              c.bench_frames);
  return 0;
}

// --script FILE: the commands of FILE, headless or shown in the window.
int run_script(const CommandLine& c) {
  if (c.headless) return game::run_script(c.run);
  // The same run in view: every frame is drawn, and screenshots read what is shown.
  std::unique_ptr<eng::desktop::Desktop> desk;
  game::ScriptView view;
  view.open = [&](game::Game& g, eng::automation::Runner& runner, std::string& err) {
    desk = std::make_unique<eng::desktop::Desktop>(g.engine(), game::exports());
    eng::desktop::WindowOptions w = c.window;
    w.textures = g.loader().assets_dir() / "textures";
    if (!desk->open(w, err)) return false;
    desk->use_sound(g.loader().assets_dir() / "sounds");
    desk->pace_scripts(!c.fast);
    runner.run_frame = [&] { desk->scripted_frame(); };
    runner.screenshot = [&](const std::string& file, std::string& why) { return desk->screenshot(file, why); };
    return true;
  };
  view.launched = [&] { desk->show(); };
  return game::run_script(c.run, view);
}

using Mode = int (*)(const CommandLine&);

// The run mode the command line asks for; false with why when it cannot be run.
bool pick_mode(const CommandLine& c, Mode& mode, std::string& err) {
  if (!game::check_run(c.headless, c.autoplay, c.run, err)) return false;
  if (c.autoplay) {
    mode = run_autoplay;
  } else if (c.headless && (c.bench_frames > 0 || !c.record.empty())) {
    err = "--bench-fps and --record need the window (leave out --headless)";
  } else if (c.fast && c.run.script.empty()) {
    err = "--fast goes with --script (a scripted run in the window)";
  } else if (!c.run.script.empty()) {
    mode = run_script;
  } else {
    mode = c.bench_frames > 0 ? run_fps_bench : run_window;
  }
  return err.empty();
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine c;
  if (const int status = parse(argc, argv, c); status >= 0) return status;
  Mode mode = nullptr;
  std::string err;
  if (!pick_mode(c, mode, err)) return failed(err);
  return mode(c);
}
