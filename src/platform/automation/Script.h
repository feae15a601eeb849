#pragma once
// Reads scripted-run files: one command per line, '#' comments, words separated by
// spaces or tabs. The parser only checks shape and numbers; meaning (which button,
// which type, what a value sets) is left to the runner, which knows the game.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::automation {

enum class Op {
  Frames,
  Wait,
  Dt,
  Load,
  Button,
  Level,
  Call,
  Look,
  Aim,
  Fire,
  Destroy,
  Set,
  Print,
  PrintActive,
  Screenshot
};

struct Command {
  Op op = Op::Frames;
  int line = 0;  // 1-based source line
  // The arguments as written, after the command word. For `print active NAME` the word
  // "active" is carried by Op::PrintActive and is not repeated here, so Print and
  // PrintActive both hold just NAME. `prefs KEY` names stay two words.
  std::vector<std::string> words;
  // Pre-parsed numbers where the command has them:
  long long count = 0;  // frames N, level N
  double a = 0, b = 0;  // wait/dt seconds, look yaw/pitch
  bool operator==(const Command&) const = default;
};

struct ParseError {
  int line = 0;
  std::string message;  // without the "script:LINE: " prefix
  bool operator==(const ParseError&) const = default;
};

// Parsing stops at the first bad line; the commands before it are still returned.
struct ParseResult {
  std::vector<Command> commands;
  std::optional<ParseError> error;
};

// Limits that keep a bad or hostile script from hanging or flooding a run.
inline constexpr long long kMaxFrames = 1'000'000'000;
inline constexpr std::size_t kMaxLineLength = 4096;  // characters, not counting "\r\n"

// Never throws on malformed text and never reads past `text`; any bytes are accepted.
ParseResult parse_script(std::string_view text);

// "script:LINE: MESSAGE"
std::string format_error(const ParseError& error);

}  // namespace eng::automation
