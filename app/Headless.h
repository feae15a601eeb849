#pragma once
// The runs without a window: a script played headless and the bot's autoplay, with the
// command line's checks of their options. Shared by shooter and by the build that has no
// window (the web build under node).
#include <CLI/CLI.hpp>
#include <string>

namespace game {

struct HeadlessRun {
  std::string script;    // FILE, or "-" for standard input
  std::string data_dir;  // empty: the user's data folder
  double dt = 1.0 / 60.0;
  int rifle = 0;  // autoplay: always this rifle code; 0: the bot's choice
};

// --headless, --script, --data-dir and --dt; --autoplay and --rifle.
void add_script_options(CLI::App& app, bool& headless, HeadlessRun& run);
void add_autoplay_options(CLI::App& app, bool& autoplay, HeadlessRun& run);
// Adds --version and parses. -1 when the program goes on; else its exit status: 0 after --help
// or --version, or an error's status after its one line on stderr.
int parse_command_line(CLI::App& app, int argc, char** argv);

// The text of script FILE ("-": standard input). False with `err` naming the file.
bool read_script(const std::string& file, std::string& text, std::string& err);

// The bot plays every level from the menu; the exit status.
int run_autoplay(const HeadlessRun& run);
// The script plays headless from the launch; the exit status (automation.md).
int run_headless_script(const HeadlessRun& run);

}  // namespace game
