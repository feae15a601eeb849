// shooter for a build without a window (the web build under node): the scripted runs and the
// bot, with the same options, words and exit statuses as shooter's (automation.md).
#include <CLI/CLI.hpp>
#include <cstdio>

#include "Headless.h"

int main(int argc, char** argv) {
  CLI::App app{"shooter (no window): scripted runs and the bot of a first-person shooter with 20 levels"};
  bool headless = false, autoplay = false;
  game::HeadlessRun run;
  game::add_script_options(app, headless, run);
  game::add_autoplay_options(app, autoplay, run);
  if (const int status = game::parse_command_line(app, argc, argv); status >= 0) return status;
  if (!headless) {
    std::fprintf(stderr, "this build has no window: run it with --headless (--script FILE or --autoplay)\n");
    return 1;
  }
  std::string err;
  if (!game::check_run(headless, autoplay, run, err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  return autoplay ? game::run_autoplay(run) : game::run_script(run);
}
