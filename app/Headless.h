#pragma once
// The runs every build has, window or not: a script played from the launch and the bot's
// autoplay, with the command line's checks of their options. Shared by shooter and by the
// build that has no window (the web build under node).
#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <string>

#include "Game.h"
#include "platform/automation/Runner.h"

namespace game {

struct HeadlessRun {
  std::string script;    // FILE, or "-" for standard input
  std::string data_dir;  // empty: the user's data folder
  double dt = 1.0 / 60.0;
  int rifle = 0;       // autoplay: this rifle code; 0: the bot's choice
  bool human = false;  // autoplay: a simulated person plays (Human.h)
  uint64_t seed = 1;
  int skill = 3;
};

// --headless, --script, --data-dir and --dt; --autoplay, --rifle, --human, --seed and --skill.
void add_script_options(CLI::App& app, bool& headless, HeadlessRun& run);
void add_autoplay_options(CLI::App& app, bool& autoplay, HeadlessRun& run);
// Adds --version and parses. -1 when the program goes on; else its exit status: 0 after --help
// or --version, or an error's status after its one line on stderr.
int parse_command_line(CLI::App& app, int argc, char** argv);
// False with why when the options ask for a headless run that cannot be made.
bool check_run(bool headless, bool autoplay, const HeadlessRun& run, std::string& err);

// The text of script FILE ("-": standard input). False with `err` naming the file.
bool read_script(const std::string& file, std::string& text, std::string& err);

// The bot plays every level from the menu; the exit status.
int run_autoplay(const HeadlessRun& run);
// A window a scripted run is shown in: `open` is called once the game has started, before the
// launch frame, to hook the runner's frames and screenshots to it (false with `err` when there
// is none); `launched` after the launch frame, to show it.
struct ScriptView {
  std::function<bool(Game& g, eng::automation::Runner& runner, std::string& err)> open;
  std::function<void()> launched;
};
// The script plays from the launch, headless or in the view; the exit status (automation.md).
int run_script(const HeadlessRun& run, const ScriptView& view = {});

}  // namespace game
