// shooter for a build without a window (the web build under node): the scripted runs and the
// bot, with the same options, words and exit statuses as shooter's (automation.md).
#include <CLI/CLI.hpp>
#include <cstdio>

#include "Headless.h"

int main(int argc, char** argv) {
  CLI::App app{"shooter (no window): scripted runs and the bot of a first-person shooter with 20 levels"};
  bool headless = false, autoplay = false;
  game::HeadlessRun run;
  app.add_flag("--headless", headless, "Run without a window (this build has none: required)");
  app.add_option("--script", run.script, "Run the commands of FILE ('-' for standard input)")->type_name("FILE");
  app.add_option("--data-dir", run.data_dir, "Keep saved progress in DIR instead of the user's data folder")
      ->type_name("DIR")
      ->check(game::data_dir_check());
  app.add_option("--dt", run.dt, "Frame time of headless runs in seconds (default 1/60)")
      ->type_name("SECONDS")
      ->check(game::frame_time_check());
  app.add_flag("--autoplay", autoplay, "Let the bot play every level from the menu (with --headless)");
  app.add_option("--rifle", run.rifle, "With --autoplay: always this rifle code (1-4 shop rifles, 5 sniper)")
      ->type_name("CODE")
      ->check(CLI::Range(1, 5));
  app.set_version_flag("--version", std::string("shooter ") + SHOOTER_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // --help, --version
    std::fprintf(stderr, "%s (see --help)\n", e.what());
    return e.get_exit_code();
  }
  if (!headless) {
    std::fprintf(stderr, "this build has no window: run it with --headless (--script FILE or --autoplay)\n");
    return 1;
  }
  if (autoplay) {
    if (!run.script.empty()) {
      std::fprintf(stderr, "--autoplay and --script cannot be combined\n");
      return 1;
    }
    return game::run_autoplay(run);
  }
  if (run.script.empty()) {
    std::fprintf(stderr, "--headless needs --script FILE (see README.md for the commands)\n");
    return 1;
  }
  return game::run_headless_script(run);
}
