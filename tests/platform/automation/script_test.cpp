/*
 * Checks how script text becomes a list of commands or an error. Each test passes text to
 * parse_script and compares the returned ParseResult: the commands read so far and, if a line was
 * bad, one error with its line number and message. Expected commands are built with cmd() and
 * compared whole, so a stray value in an unused field also fails. Accepted forms come first, then
 * layout, error texts and the length limit, and finally random and very large input. Commands are
 * only parsed here, not run.
 */
#include "platform/automation/Script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace eng::automation {

// Readable failure output for commands.
void PrintTo(const Command& c, std::ostream* os) {
  *os << "{op " << static_cast<int>(c.op) << ", line " << c.line << ", words [";
  // Quotes around each word show where it begins and ends, so a stray '\r' or a wrong split stands
  // out in a failure.
  for (const auto& w : c.words) *os << " '" << w << "'";
  *os << " ], count " << c.count << ", a " << c.a << ", b " << c.b << "}";
}

namespace {

using Words = std::vector<std::string>;

// Builds an expected command. Arguments stay in words as text even when they are also parsed to
// numbers: "look 90 -15.5" gives words {"90", "-15.5"}, count 0, a 90 and b -15.5. Numbers left
// out here are expected to be 0.
Command cmd(Op op, int line, Words words, long long count = 0, double a = 0, double b = 0) {
  Command c;
  c.op = op;
  c.line = line;
  c.words = std::move(words);
  c.count = count;
  c.a = a;
  c.b = b;
  return c;
}

// Parses one line that must be valid and returns its single command.
Command parse_one(const std::string& line) {
  const ParseResult r = parse_script(line);
  // The message after << is evaluated only when the check fails, so *r.error is read only when an
  // error exists. EXPECT is used because ASSERT cannot return from a function that has a result.
  EXPECT_FALSE(r.error) << line << " -> " << format_error(*r.error);
  EXPECT_EQ(r.commands.size(), 1u) << line;
  // The checks above do not stop the function, so an empty list can reach this line; front() on it
  // would be undefined.
  return r.commands.empty() ? Command{} : r.commands.front();
}

// Gives the message without its line number. The "(no error)" text lets one string comparison
// cover both success and failure.
std::string error_of(const std::string& text) {
  const ParseResult r = parse_script(text);
  return r.error ? r.error->message : "(no error)";
}

// "print active Menu" gets its own op and drops "active" from the words, while "print prefs Coins"
// stays Op::Print and keeps "prefs" as its first word.
TEST(ParseScript, EveryCommandForm) {
  const struct {
    const char* line;
    Command want;
  } cases[] = {
      {"frames 0", cmd(Op::Frames, 1, {"0"}, 0)},
      {"frames 120", cmd(Op::Frames, 1, {"120"}, 120)},
      {"frames 1000000000", cmd(Op::Frames, 1, {"1000000000"}, 1'000'000'000)},
      {"wait 0", cmd(Op::Wait, 1, {"0"}, 0, 0.0)},
      {"wait 2.5", cmd(Op::Wait, 1, {"2.5"}, 0, 2.5)},
      {"dt 0.016", cmd(Op::Dt, 1, {"0.016"}, 0, 0.016)},
      {"load Arena", cmd(Op::Load, 1, {"Arena"})},
      {"load 2", cmd(Op::Load, 1, {"2"})},
      {"button Play", cmd(Op::Button, 1, {"Play"})},
      {"level 3", cmd(Op::Level, 1, {"3"}, 3)},
      {"level -1", cmd(Op::Level, 1, {"-1"}, -1)},
      {"call Gun.reload", cmd(Op::Call, 1, {"Gun.reload"})},
      {"call Gun.add_ammo 30", cmd(Op::Call, 1, {"Gun.add_ammo", "30"})},
      {"call Door.open fast", cmd(Op::Call, 1, {"Door.open", "fast"})},
      {"call A.b.c", cmd(Op::Call, 1, {"A.b.c"})},  // split at the first '.' is the runner's
      {"look 90 -15.5", cmd(Op::Look, 1, {"90", "-15.5"}, 0, 90, -15.5)},
      {"aim Enemy", cmd(Op::Aim, 1, {"Enemy"})},
      {"aim sky", cmd(Op::Aim, 1, {"sky"})},
      {"fire", cmd(Op::Fire, 1, {})},
      {"destroy Crate", cmd(Op::Destroy, 1, {"Crate"})},
      {"set prefs Coins 1000", cmd(Op::Set, 1, {"prefs", "Coins", "1000"})},
      {"set Player.health 50", cmd(Op::Set, 1, {"Player.health", "50"})},
      {"set Player.godmode true", cmd(Op::Set, 1, {"Player.godmode", "true"})},
      {"set Hud.mode compact", cmd(Op::Set, 1, {"Hud.mode", "compact"})},
      {"set time 12", cmd(Op::Set, 1, {"time", "12"})},
      {"set timescale 0.5", cmd(Op::Set, 1, {"timescale", "0.5"})},
      {"print prefs Coins", cmd(Op::Print, 1, {"prefs", "Coins"})},
      {"print Player.health", cmd(Op::Print, 1, {"Player.health"})},
      {"print time", cmd(Op::Print, 1, {"time"})},
      {"print timescale", cmd(Op::Print, 1, {"timescale"})},
      {"print active Menu", cmd(Op::PrintActive, 1, {"Menu"})},
      {"screenshot shots/end.png", cmd(Op::Screenshot, 1, {"shots/end.png"})},
  };
  // Whole commands are compared, so "load 2" must leave count at 0: its argument is a name even
  // though it looks like a number.
  for (const auto& c : cases) EXPECT_EQ(parse_one(c.line), c.want) << c.line;
}

TEST(ParseScript, LayoutCommentsAndLineNumbers) {
  const std::string text =
      "# warm-up run\n"
      "\n"
      "load Arena   # first map\r\n"
      "\t frames\t\t 10  \n"
      "   \n"
      "#frames 99\n"
      "look  1.5 \t -2\r\n"
      "fire#no space before the comment\n"
      "frames 3";  // no final newline
  const ParseResult r = parse_script(text);
  ASSERT_FALSE(r.error) << format_error(*r.error);
  const std::vector<Command> want = {
      cmd(Op::Load, 3, {"Arena"}), cmd(Op::Frames, 4, {"10"}, 10), cmd(Op::Look, 7, {"1.5", "-2"}, 0, 1.5, -2),
      cmd(Op::Fire, 8, {}),        cmd(Op::Frames, 9, {"3"}, 3),
  };
  EXPECT_EQ(r.commands, want);
}

TEST(ParseScript, EmptyAndCommentOnlyScriptsHaveNoCommands) {
  for (const char* text : {"", "\n\n", "# only a comment", " \t \r\n#x\n", "\xEF\xBB\xBF"}) {
    const ParseResult r = parse_script(text);
    EXPECT_FALSE(r.error) << text;
    EXPECT_TRUE(r.commands.empty()) << text;
  }
}

TEST(ParseScript, ByteOrderMarkBeforeFirstCommandIsIgnored) {
  // The literal is split in two because a hex escape takes in as many hex digits as follow it.
  // Joined up, the 'f' of "frames" would become part of "\xBF".
  const ParseResult r = parse_script(
      "\xEF\xBB\xBF"
      "frames 2\nfire\n");
  ASSERT_FALSE(r.error) << format_error(*r.error);
  EXPECT_EQ(r.commands, (std::vector<Command>{cmd(Op::Frames, 1, {"2"}, 2), cmd(Op::Fire, 2, {})}));
}

TEST(ParseScript, StopsAtFirstBadLineKeepingEarlierCommands) {
  const ParseResult r = parse_script("frames 1\n# note\nfire\njump 3\nframes x\nfire\n");
  EXPECT_EQ(r.commands, (std::vector<Command>{cmd(Op::Frames, 1, {"1"}, 1), cmd(Op::Fire, 3, {})}));
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, (ParseError{4, "unknown command 'jump'"}));
  EXPECT_EQ(format_error(*r.error), "script:4: unknown command 'jump'");
}

TEST(ParseScript, ErrorMessagesNameTheProblem) {
  // Some rows fix which fault wins. A negative frame count is called negative even when it is also
  // far too big for an integer. Counts differ by form too: "print prefs" counts "prefs" as an
  // argument and got 1, while "print active" does not count "active" and got 0.
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      // Unknown commands; words are matched exactly.
      {"jump", "unknown command 'jump'"},
      {"Frames 3", "unknown command 'Frames'"},
      {"active Menu", "unknown command 'active'"},
      // Argument counts.
      {"frames", "frames needs 1 argument, got 0"},
      {"frames 1 2", "frames needs 1 argument, got 2"},
      {"wait", "wait needs 1 argument, got 0"},
      {"dt 1 2", "dt needs 1 argument, got 2"},
      {"load", "load needs 1 argument, got 0"},
      {"button Play now", "button needs 1 argument, got 2"},
      {"level", "level needs 1 argument, got 0"},
      {"look 1", "look needs 2 arguments, got 1"},
      {"look 1 2 3", "look needs 2 arguments, got 3"},
      {"aim", "aim needs 1 argument, got 0"},
      {"aim sky now", "aim needs 1 argument, got 2"},
      {"fire 1", "fire takes no arguments, got 1"},
      {"destroy", "destroy needs 1 argument, got 0"},
      {"screenshot a.png b.png", "screenshot needs 1 argument, got 2"},
      {"call", "call needs 1 or 2 arguments, got 0"},
      {"call Gun.add 1 2", "call needs 1 or 2 arguments, got 3"},
      {"set", "set needs 2 arguments, got 0"},
      {"set Player.health", "set needs 2 arguments, got 1"},
      {"set Player.health 1 2", "set needs 2 arguments, got 3"},
      {"set prefs Coins", "set needs 3 arguments for prefs KEY VALUE, got 2"},
      {"set prefs Coins 1 2", "set needs 3 arguments for prefs KEY VALUE, got 4"},
      {"print", "print needs 1 argument, got 0"},
      {"print time now", "print needs 1 argument, got 2"},
      {"print prefs", "print needs 2 arguments for prefs KEY, got 1"},
      {"print prefs a b", "print needs 2 arguments for prefs KEY, got 3"},
      {"print active", "print active needs 1 argument, got 0"},
      {"print active Menu Hud", "print active needs 1 argument, got 2"},
      // Whole numbers.
      {"frames x", "frames: 'x' is not a whole number"},
      {"frames 1.5", "frames: '1.5' is not a whole number"},
      {"frames 1e3", "frames: '1e3' is not a whole number"},
      {"frames +3", "frames: '+3' is not a whole number"},
      {"frames -1", "frames: '-1' is negative"},
      {"frames -99999999999999999999", "frames: '-99999999999999999999' is negative"},
      {"frames 1000000001", "frames: '1000000001' is too large (at most 1000000000)"},
      {"frames 99999999999999999999", "frames: '99999999999999999999' is too large (at most 1000000000)"},
      {"level two", "level: 'two' is not a whole number"},
      {"level 2147483648", "level: '2147483648' is out of range"},
      {"level -2147483649", "level: '-2147483649' is out of range"},
      // Seconds and angles.
      {"wait soon", "wait: 'soon' is not a number"},
      {"wait 1s", "wait: '1s' is not a number"},
      {"wait -0.5", "wait: '-0.5' is negative"},
      {"wait nan", "wait: 'nan' is not a finite number"},
      {"wait inf", "wait: 'inf' is not a finite number"},
      {"wait 1e999", "wait: '1e999' is out of range"},
      {"dt 0", "dt: '0' is not greater than 0"},
      {"dt -0.01", "dt: '-0.01' is not greater than 0"},
      {"dt nan", "dt: 'nan' is not a finite number"},
      {"look x 0", "look: yaw 'x' is not a number"},
      {"look 0 -inf", "look: pitch '-inf' is not a finite number"},
      {"look 1e39 0", "look: yaw '1e39' is out of range"},  // the angles are floats
      {"look 0 -1e300", "look: pitch '-1e300' is out of range"},
      // Names.
      {"call reload", "call: 'reload' is not TYPE.OPERATION"},
      {"call Gun.", "call: 'Gun.' is not TYPE.OPERATION"},
      {"call .reload", "call: '.reload' is not TYPE.OPERATION"},
      {"set health 5", "set: 'health' is not a name (use prefs KEY, TYPE.FIELD, time or timescale)"},
      {"set .health 5", "set: '.health' is not a name (use prefs KEY, TYPE.FIELD, time or timescale)"},
      {"print Player.", "print: 'Player.' is not a name (use prefs KEY, TYPE.FIELD, time or timescale)"},
  };
  for (const auto& c : cases) {
    const ParseResult r = parse_script(std::string("fire\n") + c.line + "\n");
    ASSERT_TRUE(r.error) << c.line;
    EXPECT_EQ(*r.error, (ParseError{2, c.message})) << c.line;
    EXPECT_EQ(r.commands.size(), 1u) << c.line;
  }
}

TEST(ParseScript, LineLengthLimit) {
  // "fire #" is 6 characters, so kMaxLineLength - 6 more bring the line exactly to the limit.
  const std::string comment_to_limit = "fire #" + std::string(kMaxLineLength - 6, 'x');
  ASSERT_EQ(comment_to_limit.size(), kMaxLineLength);
  // At the limit is fine, with or without "\r\n"; comments count towards the length.
  EXPECT_EQ(error_of(comment_to_limit), "(no error)");
  EXPECT_EQ(error_of(comment_to_limit + "\r\nfire"), "(no error)");
  // One more 'x' makes 4097 characters. The line is refused although the excess is only comment
  // text.
  EXPECT_EQ(error_of("fire\n" + comment_to_limit + "x\nfire"), "line is too long (4097 characters, at most 4096)");
  EXPECT_EQ(parse_script("fire\n" + comment_to_limit + "x").error->line, 2);
  // A huge single line is refused without trouble.
  EXPECT_EQ(error_of(std::string(50'000'000, ' ')), "line is too long (50000000 characters, at most 4096)");
}

TEST(ParseScript, MessagesStayPrintableAndShortForGarbageWords) {
  // The length 8 is needed because the text holds a zero byte; without it the string would end
  // after "fr".
  EXPECT_EQ(error_of(std::string("fr\0mes 3", 8)), "unknown command 'fr\\x00mes'");
  // The backslash is escaped as well, as \x5c, so a backslash in a message can only start an
  // escape.
  EXPECT_EQ(error_of("\x7f\xff\x01\\ 1"), "unknown command '\\x7f\\xff\\x01\\x5c'");
  // A '\r' in the middle of a line neither ends the line nor separates words, so "1\r5" is a
  // single argument.
  EXPECT_EQ(error_of("wait 1\r5"), "wait: '1\\x0d5' is not a number");
  // A long word is cut to its first 40 characters, followed by "...".
  EXPECT_EQ(error_of(std::string(100, 'z')), "unknown command '" + std::string(40, 'z') + "...'");
}

// Random bytes and random mixes of real words: parsing must finish, keep its promises
// about line numbers, and give single-line printable messages.
TEST(ParseScript, SurvivesArbitraryInput) {
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  // The zero byte is built with a length because "\0" as a plain literal would be an empty string.
  // The 5000 'q' piece is there to pass the line length limit.
  const std::vector<std::string> pieces = {"frames",     "wait",
                                           "dt",         "load",
                                           "button",     "level",
                                           "call",       "look",
                                           "aim",        "fire",
                                           "destroy",    "set",
                                           "print",      "active",
                                           "prefs",      "time",
                                           "screenshot", "#",
                                           "\n",         "\r\n",
                                           " ",          "\t",
                                           "\r",         std::string(1, '\0'),
                                           "0",          "-1",
                                           "1e999",      "nan",
                                           "1.5",        "A.b",
                                           ".",          "99999999999999999999",
                                           "\xff",       std::string(5000, 'q')};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      // Odd rounds use raw bytes, even rounds mix the pieces above.
      if (round % 2) text += static_cast<char>(rng() & 0xff);
      else text += pieces[rng() % pieces.size()];
    }
    const ParseResult r = parse_script(text);
    int last_line = 0;
    for (const auto& c : r.commands) {
      // A line holds at most one command, so line numbers must strictly rise; starting from 0 also
      // requires the first to be at least 1.
      EXPECT_GT(c.line, last_line);
      last_line = c.line;
    }
    if (r.error) {
      // Parsing stops at the bad line, so the error must come after the last command kept.
      EXPECT_GT(r.error->line, last_line);
      EXPECT_FALSE(r.error->message.empty());
      // The range 0x20 to 0x7e shuts out line breaks and control bytes. Bytes from 0x80 up fail
      // whether char is signed or not.
      for (char ch : r.error->message) ASSERT_TRUE(ch >= 0x20 && ch < 0x7f) << r.error->message;
      EXPECT_LE(r.error->message.size(), 200u);
    }
  }
}

TEST(ParseScript, ManyLinesParseInFull) {
  std::string text;
  for (int i = 0; i < 200'000; ++i) text += "frames 1 # step\n";
  const ParseResult r = parse_script(text);
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.commands.size(), 200'000u);
  // The last line number equals the number of commands, so no line was skipped or counted twice.
  // The size check above stops the test before back() could meet an empty list.
  EXPECT_EQ(r.commands.back().line, 200'000);
}

}  // namespace
}  // namespace eng::automation
