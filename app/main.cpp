// shooter: the game in a window, or headless with a script (see README).
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Autoplay.h"
#include "Commands.h"
#include "Game.h"
#include "menu/MainMenu.h"
#include "platform/automation/Runner.h"
#include "platform/desktop/Desktop.h"
#include "platform/prefs/Prefs.h"

namespace {

// Scripts are a few KiB; the cap stops a wrong path (/dev/zero, a disk image) from eating memory.
constexpr std::size_t kMaxScriptBytes = 64u << 20;

bool read_script(const std::string& file, std::string& text, std::string& err) {
  const std::string shown = file == "-" ? "standard input" : file;
  std::ifstream opened;
  if (file != "-") {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
      err = "cannot read script " + file + ": it is a folder";
      return false;
    }
    opened.open(file, std::ios::binary);
    if (!opened) {
      err = "cannot read script " + file;
      return false;
    }
  }
  std::istream& in = file == "-" ? std::cin : opened;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes) {
      err = "cannot read script " + shown + ": larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
      return false;
    }
  }
  if (in.bad()) {
    err = "cannot read script " + shown;
    return false;
  }
  return true;
}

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
  bool headless = false;
  std::string script, data_dir;
  double dt = 1.0 / 60.0;
  app.add_flag("--headless", headless, "Run without a window (needs --script)");
  app.add_option("--script", script, "Run the commands of FILE ('-' for standard input)")->type_name("FILE");
  app.add_option("--data-dir", data_dir, "Keep saved progress in DIR instead of the user's data folder")
      ->type_name("DIR")
      ->check(CLI::Validator(
          [](std::string& dir) {
            // A folder that does not exist yet is made at the first save; a file there never works.
            std::error_code ec;
            return std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)
                       ? dir + " is not a folder"
                       : std::string();
          },
          "FOLDER"));
  app.add_option("--dt", dt, "Frame time of headless runs in seconds (default 1/60)")
      ->type_name("SECONDS")
      ->check(CLI::Validator(
          [](std::string& text) {
            // CLI::Range alone lets "nan" through: every comparison with it is false.
            double v = 0;
            const bool ok = CLI::detail::lexical_cast(text, v) && std::isfinite(v) && v >= 1e-4 && v <= 1.0;
            return ok ? std::string() : "frame time " + text + " is not between 0.0001 and 1 second";
          },
          "in [0.0001 - 1]"));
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
  bool autoplay = false;
  int autoplay_rifle = 0;
  app.add_flag("--autoplay", autoplay, "Let the bot play every level from the menu (with --headless)");
  app.add_option("--rifle", autoplay_rifle, "With --autoplay: always this rifle code (1-4 shop rifles, 5 sniper)")
      ->type_name("CODE")
      ->check(CLI::Range(1, 5));
  app.set_version_flag("--version", std::string("shooter ") + SHOOTER_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // --help, --version
    // One line, like every other start-up error.
    std::fprintf(stderr, "%s (see --help)\n", e.what());
    return e.get_exit_code();
  }

  if (autoplay) {
    if (!script.empty()) {
      std::fprintf(stderr, "--autoplay and --script cannot be combined\n");
      return 1;
    }
    game::Options opts;
    opts.data_dir = data_dir;
    game::Game g(opts);
    std::string err;
    if (!g.start(err)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return 1;
    }
    game::AutoplayOptions a;
    a.rifle = autoplay_rifle;
    int status = game::autoplay(g, a, std::cout);
    g.services().prefs().flush();
    return status;
  }
  if (headless && script.empty()) {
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

  if (!headless && script.empty()) {
    game::Options opts;
    opts.data_dir = data_dir;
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

  std::string text, err;
  if (!read_script(script, text, err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  game::Options opts;
  opts.data_dir = data_dir;
  opts.dt = static_cast<float>(dt);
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
    runner.screenshot = [&](const std::string& file, std::string& why) {
      why = desk->screenshot(file);
      return why.empty();
    };
  }
  g.engine().frame();  // the launch: build index 0 comes up before the first command
  if (!g.engine().fatal_error().empty()) return 1;
  if (desk) desk->show();
  auto status = runner.run_text(text, std::cerr);
  g.services().prefs().flush();  // nothing of the run is lost, even after a failed line
  return status;
}
