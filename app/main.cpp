// shooter: the game in a window, or headless with a script (see README).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "Commands.h"
#include "Game.h"
#include "Headless.h"
#include "menu/MainMenu.h"
#include "platform/automation/Runner.h"
#include "platform/desktop/Desktop.h"
#include "platform/prefs/Prefs.h"

namespace {

// The scene's names the window keys on: the HUD controls the keys press, the tags and models
// it draws, the panels it decorates.
eng::desktop::GameLook game_look() {
  using namespace eng::desktop;
  GameLook l;
  l.controls.fire = {"Fire", "Fire2"};
  l.controls.reload = {"Reload", "Reload2"};
  l.controls.switch_weapon = {"Switch"};
  l.controls.scope = {"Scope"};
  l.scene.civilian_tag = "Civilian";
  l.scene.bullet_tag = "Bullet";
  l.scene.guns = {
      {"Rifle", true, GunStyle::Rifle}, {"SniperModel", false, GunStyle::Sniper}, {"Model", true, GunStyle::Rifle}};
  l.scene.firing_state = "Firing";
  l.scene.scope_sprite = "scope";
  l.overlays.menu_scenes = {0, 1};
  l.overlays.settings_host = "MainPanel";
  // The waits the menu and the level controller schedule behind their loading panels.
  l.overlays.loading = {{"LoadingPanel", 5}, {"Loading", 3}};
  return l;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"shooter: a first-person shooter with 20 levels"};
  bool headless = false, autoplay = false;
  game::HeadlessRun run;
  game::add_script_options(app, headless, run);
  bool fullscreen = false, windowed = false;
  int width = 1280, height = 720, bench_frames = 0;
  std::string record;
  app.add_flag("--fullscreen", fullscreen, "Start in fullscreen (F11 toggles)");
  app.add_flag("--windowed", windowed, "Start in a window (the default; overrides --fullscreen)");
  app.add_option("--width", width, "Window width in pixels (default 1280)")->check(CLI::Range(320, 16384));
  app.add_option("--height", height, "Window height in pixels (default 720)")->check(CLI::Range(200, 16384));
  app.add_option("--record", record, "Write the played session to FILE as a script that --headless --script replays")
      ->type_name("FILE");
  app.add_option("--bench-fps", bench_frames, "Print the frames per second of level 20 over N frames in the window")
      ->type_name("N")
      ->check(CLI::Range(1, 1000000));
  game::add_autoplay_options(app, autoplay, run);
  if (const int status = game::parse_command_line(app, argc, argv); status >= 0) return status;

  if (autoplay) {
    if (!run.script.empty()) {
      std::fprintf(stderr, "--autoplay and --script cannot be combined\n");
      return 1;
    }
    return game::run_autoplay(run);
  }
  if (headless && run.script.empty()) {
    std::fprintf(stderr, "--headless needs --script FILE (see README.md for the commands)\n");
    return 1;
  }
  if (headless && (bench_frames > 0 || !record.empty())) {
    std::fprintf(stderr, "--bench-fps and --record need the window (leave out --headless)\n");
    return 1;
  }
  eng::desktop::WindowOptions window;
  window.width = width;
  window.height = height;
  window.fullscreen = fullscreen && !windowed;

  if (!headless && run.script.empty()) {
    game::Options opts;
    opts.data_dir = run.data_dir;
    opts.memory_only = bench_frames > 0;  // a measurement must not touch saved progress
    game::Game g(opts);
    std::string err;
    if (!g.start(err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return 1;
    }
    eng::desktop::Desktop desk(g.engine(), game_look());
    if (bench_frames > 0) window.vsync = false;
    if (!desk.open(window, err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return 1;
    }
    if (bench_frames == 0) desk.use_sound(g.loader().assets_dir() / "sounds");
    g.engine().frame();  // the launch: build index 0
    if (!g.engine().fatal_error().empty()) return 1;
    if (bench_frames > 0) {
      MainMenu::currentlevel = 20;
      MainMenu::rifle_code = 1;
      g.engine().request_load("Gameplay");
      desk.measure_fps(60);  // past the load and the start-ups
      const double fps = desk.measure_fps(bench_frames);
      std::printf("level 20 at %dx%d: %.1f frames per second (frame + draw + present, %d frames)\n", window.width,
                  window.height, fps, bench_frames);
      return 0;
    }
    return desk.play(record);
  }

  if (headless) return game::run_headless_script(run);
  std::string text, err;
  if (!game::read_script(run.script, text, err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  game::Options opts;
  opts.data_dir = run.data_dir;
  opts.dt = static_cast<float>(run.dt);
  game::Game g(opts);
  eng::automation::Runner runner(g.engine(), std::cout);
  game::attach_commands(runner);
  if (!g.start(err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  std::unique_ptr<eng::desktop::Desktop> desk;
  if (!headless) {
    // The same run in view: every frame is drawn, and screenshots read what is shown.
    desk = std::make_unique<eng::desktop::Desktop>(g.engine(), game_look());
    if (!desk->open(window, err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return 1;
    }
    desk->use_sound(g.loader().assets_dir() / "sounds");
    runner.run_frame = [&] { desk->scripted_frame(); };
    runner.screenshot = [&](const std::string& file) { return desk->screenshot(file); };
  }
  g.engine().frame();  // the launch: build index 0 comes up before the first command
  if (!g.engine().fatal_error().empty()) return 1;
  if (desk) desk->show();
  auto status = runner.run_text(text, std::cerr);
  g.engine().prefs().flush();  // nothing of the run is lost, even after a failed line
  return status;
}
