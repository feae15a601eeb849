/*
 * Turns the command line into a HeadlessRun and plays it, either as a script or through the bot.
 * The option functions bind CLI11 to the fields of that struct, parse_command_line fills them, and
 * check_run then refuses combinations that no single option's check can see. Both runs build a
 * Game on the chosen data folder, start it, play, and flush the preferences before returning an
 * exit status. Start-up errors come back as text in `err` and end as one line on stderr.
 */
#include "Headless.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Autoplay.h"
#include "Exports.h"
#include "platform/prefs/Prefs.h"

namespace game {

namespace {

// Scripts are a few KiB; the cap stops a wrong path (/dev/zero, a disk image) from eating memory.
constexpr std::size_t kMaxScriptBytes = 64u << 20;

int failed(const std::string& err) {
  std::fprintf(stderr, "%s\n", err.c_str());
  return 1;
}

}  // namespace

// CLI11 keeps references to `headless` and `run` and writes them during the parse, so both must
// outlive it. An option left out keeps the struct's default.
void add_script_options(CLI::App& app, bool& headless, HeadlessRun& run) {
  app.add_flag("--headless", headless, "Run without a window (needs --script)");
  app.add_option("--script", run.script, "Run the commands of FILE ('-' for standard input)")->type_name("FILE");
  app.add_option("--data-dir", run.data_dir, "Keep saved progress in DIR instead of the user's data folder")
      ->type_name("DIR")
      ->check(CLI::Validator(
          [](std::string& dir) {
            // An empty name would quietly mean the user's own data folder.
            if (dir.empty()) return std::string("the data folder name is empty");
            // A folder that does not exist yet is made at the first save; a file there never works.
            std::error_code ec;
            // An empty string is how a CLI11 validator accepts a value. The error_code overloads
            // keep a path that cannot be examined from throwing here.
            return std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)
                       ? dir + " is not a folder"
                       : std::string();
          },
          "FOLDER"));
  app.add_option("--dt", run.dt, "Frame time of headless runs in seconds (default 1/60)")
      ->type_name("SECONDS")
      ->check(CLI::Validator(
          [](std::string& text) {
            // CLI::Range alone lets "nan" through: every comparison with it is false.
            double v = 0;
            // Text that is no number gets the same message as one out of range: "abc", "0" and "2"
            // all fail, while "0.02" passes.
            const bool ok = CLI::detail::lexical_cast(text, v) && std::isfinite(v) && v >= 1e-4 && v <= 1.0;
            return ok ? std::string() : "frame time " + text + " is not between 0.0001 and 1 second";
          },
          "in [0.0001 - 1]"));
}

void add_autoplay_options(CLI::App& app, bool& autoplay, HeadlessRun& run) {
  app.add_flag("--autoplay", autoplay, "Let the bot play every level from the menu (with --headless)");
  app.add_option("--rifle", run.rifle,
                 "With --autoplay: this rifle code (1-4 shop rifles, bought once affordable; 5 the sniper)")
      ->type_name("CODE")
      ->check(CLI::Range(1, 5));
  // Kept so that --seed and --skill can require it: either one without --human is a parse error.
  CLI::Option* human = app.add_flag(
      "--human", run.human,
      "With --autoplay: a simulated person plays, with a reaction time, a limited turn and an unsteady aim");
  app.add_option("--seed", run.seed, "With --human: the seed of the person's draws (default 1)")
      ->type_name("N")
      ->needs(human);
  app.add_option("--skill", run.skill, "With --human: 1 (a first-time player) to 5 (a practised one); default 3")
      ->type_name("LEVEL")
      ->check(CLI::Range(1, 5))
      ->needs(human);
}

int parse_command_line(CLI::App& app, int argc, char** argv) {
  app.set_version_flag("--version", std::string("shooter ") + SHOOTER_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version by throwing too, with the Success code; exit() prints
    // their text and gives 0.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // --help, --version
    // One line, like every other start-up error.
    std::fprintf(stderr, "%s (see --help)\n", e.what());
    return e.get_exit_code();
  }
  return -1;
}

// `err` must come in empty, because the result is read from it. The first rule that matches gives
// the message.
bool check_run(bool headless, bool autoplay, const HeadlessRun& run, std::string& err) {
  if (autoplay && !run.script.empty()) err = "--autoplay and --script cannot be combined";
  else if (run.human && !autoplay) err = "--human needs --autoplay";
  else if (headless && !autoplay && run.script.empty())
    err = "--headless needs --script FILE (see README.md for the commands)";
  return err.empty();
}

bool read_script(const std::string& file, std::string& text, std::string& err) {
  const std::string shown = file == "-" ? "standard input" : file;
  std::ifstream opened;
  if (file != "-") {
    std::error_code ec;
    // Some platforms open a folder as a stream without complaint and fail only on reading, so it
    // is ruled out by name first.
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
  // The last, short block makes read() fail but still counts in gcount(): 70000 bytes arrive as
  // 65536, then 4464, and a third read of 0 ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes) {
      err = "cannot read script " + shown + ": larger than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
      return false;
    }
  }
  // Reaching the end sets eof and fail as well; only bad means that reading itself broke.
  if (in.bad()) {
    err = "cannot read script " + shown;
    return false;
  }
  return true;
}

int run_autoplay(const HeadlessRun& run) {
  Options opts;
  opts.data_dir = run.data_dir;
  Game g(opts);
  std::string err;
  if (!g.start(err)) return failed(err);
  AutoplayOptions a;
  a.rifle = run.rifle;
  a.human = run.human;
  a.seed = run.seed;
  a.skill = run.skill;
  const int status = autoplay(g, a, std::cout);
  // Flushed whatever the status, so levels won before a lost one stay saved.
  g.services().prefs().flush();
  return status;
}

int run_script(const HeadlessRun& run, const ScriptView& view) {
  std::string text, err;
  // Read before the game exists, so a wrong file name ends the run without opening the data
  // folder.
  if (!read_script(run.script, text, err)) return failed(err);
  Options opts;
  opts.data_dir = run.data_dir;
  opts.dt = static_cast<float>(run.dt);
  // Declared before the runner, which uses its engine, and so destroyed after it.
  Game g(opts);
  // The trace starts before the game does: whatever the start-up says is part of it.
  eng::automation::Runner runner(g.engine(), std::cout);
  runner.game = exports().commands;
  if (!g.start(err)) return failed(err);
  if (view.open && !view.open(g, runner, err)) return failed(err);
  g.engine().frame();  // the launch: build index 0 comes up before the first command
  if (!g.engine().fatal_error().empty()) return 1;
  if (view.launched) view.launched();
  const auto status = runner.run_text(text, std::cerr);
  g.services().prefs().flush();  // nothing of the run is lost, even after a failed line
  return status;
}

}  // namespace game
