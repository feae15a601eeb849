// shooter: the game in a window, or headless with a script (see README).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Commands.h"
#include "Game.h"
#include "platform/automation/Runner.h"
#include "platform/prefs/Prefs.h"

namespace {

bool read_script(const std::string& file, std::string& text, std::string& err) {
  if (file == "-") {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    text = ss.str();
    return true;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err = "cannot read script " + file;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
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
      ->type_name("DIR");
  app.add_option("--dt", dt, "Frame time of headless runs in seconds (default 1/60)")
      ->type_name("SECONDS")
      ->check(CLI::Range(1e-4, 1.0));
  app.set_version_flag("--version", std::string("shooter ") + SHOOTER_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  if (script.empty()) {
    std::fprintf(stderr,
                 "The game window is not built yet. Play a scripted run instead:\n"
                 "  shooter --headless --script FILE   (see README.md for the commands)\n");
    return 1;
  }
  (void)headless;  // a script always runs headless until the window exists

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
  g.engine().frame();  // the launch: build index 0 comes up before the first command
  if (!g.engine().fatal_error().empty()) return 1;
  auto status = runner.run_text(text, std::cerr);
  g.engine().prefs().flush();  // nothing of the run is lost, even after a failed line
  return status;
}
