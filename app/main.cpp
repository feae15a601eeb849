// shooter: the game in a window, or headless with a script (see README).
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "Autoplay.h"
#include "Exports.h"
#include "Game.h"
#include "menu/MainMenu.h"
#include "platform/automation/Runner.h"
#include "platform/desktop/Desktop.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Url.h"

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

// What the command line asks for.
struct CommandLine {
  bool headless = false, autoplay = false;
  std::string script, data_dir, record;
  double dt = 1.0 / 60.0;
  int rifle = 0, bench_frames = 0;
  eng::desktop::WindowOptions window;
};

// Reads the command line into `c`. False with the exit status in `status` when the run ends
// here: --help and --version (0, their text printed) or a bad command line (its one line on
// stderr).
bool parse(int argc, char** argv, CommandLine& c, int& status) {
  CLI::App app{"shooter: a first-person shooter with 20 levels"};
  app.add_flag("--headless", c.headless, "Run without a window (needs --script)");
  app.add_option("--script", c.script, "Run the commands of FILE ('-' for standard input)")->type_name("FILE");
  app.add_option("--data-dir", c.data_dir, "Keep saved progress in DIR instead of the user's data folder")
      ->type_name("DIR")
      ->check(CLI::Validator(
          [](std::string& dir) {
            // An empty name would quietly mean the user's own data folder.
            if (dir.empty()) return std::string("the data folder name is empty");
            // A folder that does not exist yet is made at the first save; a file there never works.
            std::error_code ec;
            return std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)
                       ? dir + " is not a folder"
                       : std::string();
          },
          "FOLDER"));
  app.add_option("--dt", c.dt, "Frame time of headless runs in seconds (default 1/60)")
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
  app.add_flag("--fullscreen", fullscreen, "Start in fullscreen (F11 toggles)");
  app.add_flag("--windowed", windowed, "Start in a window (the default; overrides --fullscreen)");
  app.add_option("--width", c.window.width, "Window width in pixels (default 1280)")->check(CLI::Range(320, 16384));
  app.add_option("--height", c.window.height, "Window height in pixels (default 720)")->check(CLI::Range(200, 16384));
  app.add_option("--record", c.record, "Write the played session to FILE as a script that --headless --script replays")
      ->type_name("FILE");
  app.add_option("--bench-fps", c.bench_frames, "Print the frames per second of level 20 over N frames in the window")
      ->type_name("N")
      ->check(CLI::Range(1, 1000000));
  app.add_flag("--autoplay", c.autoplay, "Let the bot play every level from the menu (with --headless)");
  app.add_option("--rifle", c.rifle,
                 "With --autoplay: this rifle code (1-4 shop rifles, bought once affordable; 5 the sniper)")
      ->type_name("CODE")
      ->check(CLI::Range(1, 5));
  app.set_version_flag("--version", std::string("shooter ") + SHOOTER_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {  // --help, --version
      status = app.exit(e);
      return false;
    }
    // One line, like every other start-up error.
    std::fprintf(stderr, "%s (see --help)\n", e.what());
    status = e.get_exit_code();
    return false;
  }
  c.window.fullscreen = fullscreen && !windowed;
  return true;
}

// The start-up every run mode shares, step by step: the game on its data folder; for the modes
// in view, the window and the game's sound; then the launch frame that brings up build index 0.
struct Program {
  game::Game game;
  std::unique_ptr<eng::desktop::Desktop> desk;

  explicit Program(const game::Options& o) : game(o) {}

  bool start(std::string& err) { return game.start(err); }
  bool open_window(eng::desktop::WindowOptions w, bool sound, std::string& err) {
    desk = std::make_unique<eng::desktop::Desktop>(game.engine(), game::exports());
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
  o.data_dir = c.data_dir;
  return o;
}

int failed(const std::string& err) {
  std::fprintf(stderr, "%s\n", err.c_str());
  return 1;
}

// --autoplay: the bot plays every level from the menu.
int run_autoplay(const CommandLine& c) {
  Program p(options(c));
  std::string err;
  if (!p.start(err)) return failed(err);
  game::AutoplayOptions a;
  a.rifle = c.rifle;
  const int status = game::autoplay(p.game, a, std::cout);
  p.game.engine().prefs().flush();
  return status;
}

// The game in a window, played until it closes.
int run_window(const CommandLine& c) {
  Program p(options(c));
  std::string err;
  if (!p.start(err) || !p.open_window(c.window, true, err)) return failed(err);
  if (!p.launch()) return 1;
  // The player's own window opens store pages; scripted and headless runs only trace them.
  eng::PageOpener pages;
  p.game.engine().set_url_opener([&pages](const std::string& address) { pages.open(address); });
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
  p.desk->measure_fps(60);  // past the load and the start-ups
  const double fps = p.desk->measure_fps(c.bench_frames);
  std::printf("level 20 at %dx%d: %.1f frames per second (frame + draw + present, %d frames)\n", w.width, w.height, fps,
              c.bench_frames);
  return 0;
}

// --script FILE: the commands of FILE, headless or shown in the window.
int run_script(const CommandLine& c) {
  std::string text, err;
  if (!read_script(c.script, text, err)) return failed(err);
  game::Options o = options(c);
  o.dt = static_cast<float>(c.dt);
  Program p(o);
  // The trace starts before the game does: whatever the start-up says is part of it.
  eng::automation::Runner runner(p.game.engine(), std::cout);
  runner.game = game::exports().commands;
  if (!p.start(err)) return failed(err);
  if (!c.headless) {
    // The same run in view: every frame is drawn, and screenshots read what is shown.
    if (!p.open_window(c.window, true, err)) return failed(err);
    runner.run_frame = [&] { p.desk->scripted_frame(); };
    runner.screenshot = [&](const std::string& file, std::string& why) { return p.desk->screenshot(file, why); };
  }
  if (!p.launch()) return 1;
  if (p.desk) p.desk->show();
  const auto status = runner.run_text(text, std::cerr);
  p.game.engine().prefs().flush();  // nothing of the run is lost, even after a failed line
  return status;
}

using Mode = int (*)(const CommandLine&);

// The run mode the command line asks for; false with why when it cannot be run.
bool pick_mode(const CommandLine& c, Mode& mode, std::string& err) {
  if (c.autoplay) {
    if (!c.script.empty()) err = "--autoplay and --script cannot be combined";
    mode = run_autoplay;
  } else if (c.headless && c.script.empty()) {
    err = "--headless needs --script FILE (see README.md for the commands)";
  } else if (c.headless && (c.bench_frames > 0 || !c.record.empty())) {
    err = "--bench-fps and --record need the window (leave out --headless)";
  } else if (!c.script.empty()) {
    mode = run_script;
  } else {
    mode = c.bench_frames > 0 ? run_fps_bench : run_window;
  }
  return err.empty();
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine c;
  int status = 0;
  if (!parse(argc, argv, c, status)) return status;
  Mode mode = nullptr;
  std::string err;
  if (!pick_mode(c, mode, err)) return failed(err);
  return mode(c);
}
