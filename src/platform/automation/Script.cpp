/*
 * Turns script text into a list of commands, stopping at the first line that does not fit. Each
 * line is cut out, stripped of its comment and split into words; the first word picks the
 * operation, and the rest are checked for count and number format. The helpers return an empty
 * optional when all is well, or a message, to which the line loop adds the line number. Words are
 * kept as written and numbers are also stored parsed, so the runner can use either. Whether a
 * named type, scene or tag exists is not looked at here.
 */
#include "platform/automation/Script.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

#include "platform/core/Charconv.h"
#include "platform/core/Format.h"

namespace eng::automation {

namespace {

// Quotes a word for an error message. Scripts may contain binary garbage, so control
// and non-ASCII bytes are escaped and long words cut, keeping messages one short line.
std::string quote(std::string_view word) {
  constexpr std::size_t kShown = 40;
  std::string out = "'";
  for (std::size_t i = 0; i < word.size() && i < kShown; ++i) {
    // Unsigned, so a byte from 0x80 up gives valid table indexes: 0xe9 comes out as \xe9. The
    // backslash is escaped too, which keeps a real one apart from the start of an escape.
    const unsigned char c = static_cast<unsigned char>(word[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  if (word.size() > kShown) out += "...";
  out += '\'';
  return out;
}

// Adds an "s" for every count but 1: "1 argument", "2 arguments".
std::string plural(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

// A line's failure: the message is enough, the caller adds the line number.
struct Fail {
  std::string message;
};

// Gives nullopt when the count is right. Callers must test this before they index `words`.
std::optional<Fail> expect_args(std::string_view cmd, const std::vector<std::string>& words, std::size_t n) {
  if (words.size() == n) return std::nullopt;
  if (n == 0) return Fail{std::string(cmd) + " takes no arguments, got " + std::to_string(words.size())};
  return Fail{std::string(cmd) + " needs " + plural(n, "argument") + ", got " + std::to_string(words.size())};
}

// Whole number within [lo, hi]; messages say why a word was refused.
std::optional<Fail> read_int(std::string_view cmd, const std::string& word, long long lo, long long hi,
                             long long& out) {
  long long v = 0;
  const char* end = word.data() + word.size();
  const auto res = std::from_chars(word.data(), end, v);
  // from_chars stops at the first character it cannot use, so "12x" is refused for the rest it
  // leaves, and "+5" or an empty word for having no number at its start.
  if (res.ptr != end || res.ec == std::errc::invalid_argument)
    return Fail{std::string(cmd) + ": " + quote(word) + " is not a whole number"};
  // When the number overflows long long, `v` is not set, so the sign in the text tells which side
  // it fell off.
  const bool negative = !word.empty() && word[0] == '-';
  const bool below = res.ec == std::errc::result_out_of_range ? negative : v < lo;
  const bool above = res.ec == std::errc::result_out_of_range ? !negative : v > hi;
  // The precise messages apply only to ranges that start at 0: for `frames`, "-1" is negative. A
  // range that reaches below zero, as for `level`, says "out of range" for both ends.
  if (below && lo == 0) return Fail{std::string(cmd) + ": " + quote(word) + " is negative"};
  if (above && lo == 0)
    return Fail{std::string(cmd) + ": " + quote(word) + " is too large (at most " + std::to_string(hi) + ")"};
  if (below || above) return Fail{std::string(cmd) + ": " + quote(word) + " is out of range"};
  out = v;
  return std::nullopt;
}

// Which values read_float lets through: `wait` may be 0, `dt` may not, and `look` angles may be
// negative.
enum class Sign { Any, NonNegative, Positive };

// Finite number; `what` names the argument when a command has several.
std::optional<Fail> read_float(std::string_view cmd, std::string_view what, const std::string& word, Sign sign,
                               double& out) {
  // The common start of each message, such as "look: pitch 'abc'", or "wait: '-1'" when the
  // argument needs no name.
  const std::string head = std::string(cmd) + ": " + (what.empty() ? "" : std::string(what) + " ") + quote(word);
  if (auto v = parse_number(word)) {
    if (sign == Sign::NonNegative && *v < 0) return Fail{head + " is negative"};
    if (sign == Sign::Positive && !(*v > 0)) return Fail{head + " is not greater than 0"};
    out = *v;
    return std::nullopt;
  }
  // parse_number refused it; find out why so the message names the actual problem.
  double v = 0;
  // A second parse made only to word the refusal: "1e999" is out of range, "inf" is a number but
  // not finite, and "1.5x" stops early and is no number.
  const char* end = word.data() + word.size();
  const auto res = double_from_chars(word.data(), end, v);
  if (res.ptr == end && res.ec == std::errc::result_out_of_range) return Fail{head + " is out of range"};
  if (res.ptr == end && res.ec == std::errc()) return Fail{head + " is not a finite number"};
  return Fail{head + " is not a number"};
}

// TYPE.FIELD / TYPE.OPERATION: split at the first '.', both sides non-empty.
bool is_dotted(std::string_view word) {
  // The test on dot + 1 refuses a word that ends in its first dot. Later dots are let through as
  // part of the right side.
  const auto dot = word.find('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < word.size();
}

// Checks the NAME at the front of `words` and says how many words it uses.
std::optional<Fail> read_name(std::string_view cmd, const std::vector<std::string>& words, std::size_t trailing) {
  // `trailing` is the number of words after the name: 1 for `set`, 0 for `print`. A prefs name
  // takes one word more, so `set prefs KEY VALUE` needs 1 + 1 + 1 = 3 words and `print prefs KEY`
  // needs 2.
  const std::size_t want_simple = 1 + trailing;
  if (words.empty()) return Fail{std::string(cmd) + " needs " + plural(want_simple, "argument") + ", got 0"};
  if (words[0] == "prefs") {
    if (words.size() != want_simple + 1)
      return Fail{std::string(cmd) + " needs " + plural(want_simple + 1, "argument") + " for prefs KEY" +
                  (trailing ? " VALUE" : "") + ", got " + std::to_string(words.size())};
    return std::nullopt;
  }
  // The name is judged before the count, so a misspelt name is reported as such even when the
  // number of words is wrong as well.
  if (words[0] != "time" && words[0] != "timescale" && !is_dotted(words[0]))
    return Fail{std::string(cmd) + ": " + quote(words[0]) +
                " is not a name (use prefs KEY, TYPE.FIELD, time or timescale)"};
  return expect_args(cmd, words, want_simple);
}

// Fills in the operation, numbers and words of `c`. It takes `words` by value because `print
// active` edits them before they are moved into the command.
std::optional<Fail> parse_command(std::string_view name, std::vector<std::string> words, Command& c) {
  struct Entry {
    std::string_view name;
    Op op;
  };
  static constexpr Entry kOps[] = {
      {"frames", Op::Frames},   {"wait", Op::Wait},
      {"dt", Op::Dt},           {"load", Op::Load},
      {"button", Op::Button},   {"level", Op::Level},
      {"call", Op::Call},       {"look", Op::Look},
      {"aim", Op::Aim},         {"fire", Op::Fire},
      {"destroy", Op::Destroy}, {"set", Op::Set},
      {"print", Op::Print},     {"screenshot", Op::Screenshot},
  };
  const Entry* found = nullptr;
  for (const auto& e : kOps)
    if (e.name == name) found = &e;
  if (!found) return Fail{"unknown command " + quote(name)};
  c.op = found->op;

  std::optional<Fail> fail;
  // In these cases `fail` is assigned inside the condition, so words[0] is read only once the
  // argument count is known to be right.
  switch (c.op) {
    case Op::Frames:
      if (!(fail = expect_args(name, words, 1))) fail = read_int(name, words[0], 0, kMaxFrames, c.count);
      break;
    case Op::Level:
      if (!(fail = expect_args(name, words, 1))) fail = read_int(name, words[0], INT_MIN, INT_MAX, c.count);
      break;
    case Op::Wait:
      if (!(fail = expect_args(name, words, 1))) fail = read_float(name, "", words[0], Sign::NonNegative, c.a);
      break;
    case Op::Dt:
      if (!(fail = expect_args(name, words, 1))) fail = read_float(name, "", words[0], Sign::Positive, c.a);
      break;
    case Op::Look:
      // Angles are floats to the camera: nothing beyond the float range.
      if (!(fail = expect_args(name, words, 2))) fail = read_float(name, "yaw", words[0], Sign::Any, c.a);
      // Each step runs only while `fail` is empty, so the first problem is the one reported and
      // `c.a` is tested only after it was read.
      if (!fail && !fits_float(c.a)) fail = Fail{"look: yaw " + quote(words[0]) + " is out of range"};
      if (!fail) fail = read_float(name, "pitch", words[1], Sign::Any, c.b);
      if (!fail && !fits_float(c.b)) fail = Fail{"look: pitch " + quote(words[1]) + " is out of range"};
      break;
    case Op::Load:
    case Op::Button:
    case Op::Aim:
    case Op::Destroy:
    case Op::Screenshot:
      fail = expect_args(name, words, 1);
      break;
    case Op::Fire:
      fail = expect_args(name, words, 0);
      break;
    case Op::Call:
      if (words.empty() || words.size() > 2)
        fail = Fail{"call needs 1 or 2 arguments, got " + std::to_string(words.size())};
      else if (!is_dotted(words[0])) fail = Fail{"call: " + quote(words[0]) + " is not TYPE.OPERATION"};
      break;
    case Op::Set:
      fail = read_name(name, words, 1);
      break;
    case Op::Print:
      // "active" is removed before the count is checked, so just NAME is counted and kept. NAME
      // need not be dotted, since the runner also accepts an object path.
      if (!words.empty() && words[0] == "active") {
        c.op = Op::PrintActive;
        words.erase(words.begin());
        fail = expect_args("print active", words, 1);
      } else {
        fail = read_name(name, words, 0);
      }
      break;
    case Op::PrintActive:  // only reached through "print"
      break;
  }
  // Done on failure too; the caller then drops the whole command.
  c.words = std::move(words);
  return fail;
}

// Line feeds never get here, as lines are cut first. A carriage return inside a line counts as
// part of a word.
bool is_space(char ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

ParseResult parse_script(std::string_view text) {
  ParseResult result;
  // Some editors put a byte-order mark in front; it does not belong to the first command.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  long long line_no = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Tested before the increment, so the cast to int below always fits.
    if (line_no == INT_MAX) {  // line numbers are int; a script this long is not a script
      result.error = ParseError{INT_MAX, "script has too many lines"};
      return result;
    }
    ++line_no;
    const int line = static_cast<int>(line_no);
    // A last line without a newline runs to the end of the text, and pos then lands one past it,
    // which ends the loop. A newline at the very end does not start another line.
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view raw = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (raw.ends_with('\r')) raw.remove_suffix(1);  // Windows line endings

    // Measured before the comment is cut off, so a long comment counts towards the limit.
    if (raw.size() > kMaxLineLength) {
      result.error = ParseError{line, "line is too long (" + std::to_string(raw.size()) + " characters, at most " +
                                          std::to_string(kMaxLineLength) + ")"};
      return result;
    }
    // A '#' cuts the line even inside a word: "load a#b" is read as "load a".
    if (const auto hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);

    std::vector<std::string> words;
    for (std::size_t i = 0; i < raw.size();) {
      while (i < raw.size() && is_space(raw[i])) ++i;
      const std::size_t start = i;
      while (i < raw.size() && !is_space(raw[i])) ++i;
      // Blanks at the end of a line leave start equal to i, and no empty word is added.
      if (i > start) words.emplace_back(raw.substr(start, i - start));
    }
    // Blank and comment lines give no command but have already been counted, so reported line
    // numbers match the file.
    if (words.empty()) continue;

    Command c;
    c.line = line;
    // Moved out before the erase, which then removes only the emptied front element and leaves the
    // arguments.
    const std::string name = std::move(words.front());
    words.erase(words.begin());
    if (auto fail = parse_command(name, std::move(words), c)) {
      result.error = ParseError{line, std::move(fail->message)};
      return result;
    }
    result.commands.push_back(std::move(c));
  }
  return result;
}

std::string format_error(const ParseError& error) {
  return "script:" + std::to_string(error.line) + ": " + error.message;
}

}  // namespace eng::automation
