// The real shooter binary fed bad scripts, bad scene files and bad command lines: each run ends
// with a non-zero status and one line on stderr that says what is wrong and where, in bounded
// time, never a crash or a hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Game.h"
#include "platform/prefs/Prefs.h"
#include "support/Harness.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::TempDir;

// Well inside the test's own TIMEOUT, and generous for a sanitizer build.
constexpr auto kRunLimit = std::chrono::seconds(60);

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Finished {
  int status = -1;  // exit status; -1 when it did not exit (killed by a signal or by us)
  bool timed_out = false;
  std::string out, err;
};

// Runs the binary with `args`, stdin from /dev/null, output to files in `dir`.
Finished run_shooter(const std::vector<std::string>& args, const fs::path& assets, const fs::path& dir) {
  const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  std::vector<std::string> argv_s{SHOOTER_BINARY};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("SHOOTER_ASSETS", assets.c_str(), 1);
    if (!std::freopen("/dev/null", "rb", stdin) || !std::freopen(out.c_str(), "wb", stdout) ||
        !std::freopen(err.c_str(), "wb", stderr))
      ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Finished r;
  int ws = 0;
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (::waitpid(pid, &ws, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      r.timed_out = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &ws, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!r.timed_out && WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

// --- Making bad files ------------------------------------------------------------------------

const fs::path kAssets = game::default_assets_dir();

std::string real(const std::string& rel) { return read_file(kAssets / rel); }

// `edit` applied to the real scene file `rel`.
std::string edited(const std::string& rel, const std::function<void(json&)>& edit) {
  json j = json::parse(real(rel));
  edit(j);
  return j.dump(1);
}

// The real file `rel` with the first `from` replaced by `to`.
std::string patched(const std::string& rel, const std::string& from, const std::string& to) {
  std::string s = real(rel);
  const auto at = s.find(from);
  if (at == std::string::npos) throw std::runtime_error(rel + " has no '" + from + "'");
  return s.replace(at, from.size(), to);
}

json& component(json& scene, const std::string& type) {
  for (json& o : scene["objects"])
    for (json& c : o["components"])
      if (c["type"] == type) return c;
  throw std::runtime_error("no " + type + " component at the scene's top");
}

std::string nested_arrays(int depth) {
  return R"({"objects": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

std::string nested_children(int depth) {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s + "]}";
}

// Bytes an executable or an image might start with: no newline, '#' or space, so all one line.
std::string junk(size_t n) {
  std::string s =
      "\x7f"
      "ELF\x02\x01\x01";
  s += '\0';
  for (size_t i = 0; s.size() < n; ++i) s += static_cast<char>(0x80 + i % 0x80);
  return s;
}

// --- The table -------------------------------------------------------------------------------

struct File {
  std::string path;                   // under the case's folder; "assets/..." goes into a copy of the game's assets
  std::function<std::string()> text;  // made when the case runs, so only that case pays for a huge file
};

struct Case {
  const char* what;
  std::vector<std::string> args;  // "@" at the front of an argument stands for the case's folder
  std::vector<File> files;
  std::vector<std::string> says;  // every piece the one line on stderr must hold
};

// Failures name the case rather than dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

const std::string kPlayLevel = "load Gameplay\nframes 2\n";
File script(const std::string& name, std::string text) {
  return {name, [text] { return text; }};
}
File play_script() { return script("play.script", kPlayLevel); }
std::vector<std::string> play_args() { return {"--headless", "--script", "@/play.script", "--data-dir", "@/data"}; }
std::vector<std::string> script_args(const std::string& name) {
  return {"--headless", "--script", "@/" + name, "--data-dir", "@/data"};
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // Scripts.
      {"unknown command",
       script_args("bad.script"),
       {script("bad.script", "frames 1\nexplode now\n")},
       {"script:2: ", "unknown command 'explode'"}},
      {"truncated last line",
       script_args("cut.script"),
       {script("cut.script", "frames 1\nlook 90")},
       {"script:2: ", "look needs 2 arguments, got 1"}},
      {"ten megabyte line",
       script_args("long.script"),
       {{"long.script", [] { return "frames 1\nprint " + std::string(10u << 20, 'x') + "\n"; }}},
       {"script:2: ", "line is too long"}},
      {"binary junk",
       script_args("junk.script"),
       {{"junk.script", [] { return junk(1000); }}},
       {"script:1: ", "unknown command '\\x7fELF"}},
      {"bad value",
       script_args("coins.script"),
       {script("coins.script", "set prefs Coins lots\n")},
       {"script:1: ", "'lots' is not a 32-bit whole number"}},
      // A value the scene loader refuses is refused by set as well, never stored as infinity.
      {"float field beyond the float range",
       script_args("health.script"),
       {script("health.script", "load Gameplay\nframes 1\nset FPS_Health.playerHealth 1e300\n")},
       {"script:3: ", "FPS_Health.playerHealth: '1e300' is not a number within the range of a float"}},
      {"time scale beyond the float range",
       script_args("scale.script"),
       {script("scale.script", "set timescale 1e39\n")},
       {"script:1: ", "'1e39' is not a time scale"}},
      {"scene index beyond the build list",
       script_args("load.script"),
       {script("load.script", "load 99\n")},
       {"script:1: ", "no scene with build index 99"}},
      {"nonexistent script", script_args("missing.script"), {}, {"cannot read script", "missing.script"}},
      {"script that is a folder",
       script_args("folder"),
       {script("folder/x", "")},
       {"cannot read script", "folder", "is a folder"}},
      {"script without end",
       {"--headless", "--script", "/dev/zero", "--data-dir", "@/data"},
       {},
       {"cannot read script /dev/zero", "larger than"}},

      // Scene files in a copied assets folder: the menu is built at launch, the level by the script.
      {"menu cut short",
       play_args(),
       {play_script(),
        {"assets/scenes/menu.json",
         [] {
           auto s = real("scenes/menu.json");
           return s.substr(0, s.size() / 2);
         }}},
       {"scenes/menu.json: not valid JSON (parse error at line"}},
      {"level cut short",
       play_args(),
       {play_script(), {"assets/scenes/gameplay.json", [] { return real("scenes/gameplay.json").substr(0, 5000); }}},
       {"scenes/gameplay.json: not valid JSON"}},
      {"menu of binary junk",
       play_args(),
       {play_script(), {"assets/scenes/menu.json", [] { return junk(4096); }}},
       {"scenes/menu.json: not valid JSON"}},
      {"number beyond double",
       play_args(),
       {play_script(),
        {"assets/scenes/gameplay.json",
         [] { return patched("scenes/gameplay.json", "\"position\": [", "\"position\": [1e400, "); }}},
       {"scenes/gameplay.json: not valid JSON", "1e400"}},
      {"wrong field type",
       play_args(),
       {play_script(),
        {"assets/scenes/gameplay.json",
         [] { return edited("scenes/gameplay.json", [](json& j) { component(j, "GameManager")["Player"] = 42; }); }}},
       {"scenes/gameplay.json: GameManager: component GameManager: field Player"}},
      {"wrong object key type",
       play_args(),
       {play_script(),
        {"assets/scenes/menu.json",
         [] { return edited("scenes/menu.json", [](json& j) { j["objects"][0]["active"] = "yes"; }); }}},
       {"scenes/menu.json: ", "\"active\" must be true or false"}},
      {"missing template",
       play_args(),
       {play_script(),
        {"assets/scenes/gameplay.json",
         [] {
           return edited("scenes/gameplay.json", [](json& j) {
             j["objects"].push_back({{"name", "Ghost"}, {"template", "templates/ghost.json"}});
           });
         }}},
       {"scenes/gameplay.json: Ghost: ", "templates/ghost.json"}},
      {"100000 nested arrays",
       play_args(),
       {play_script(), {"assets/scenes/menu.json", [] { return nested_arrays(100000); }}},
       {"scenes/menu.json: ", "must be a JSON object"}},
      {"100000 nested children",
       play_args(),
       {play_script(), {"assets/scenes/gameplay.json", [] { return nested_children(100000); }}},
       {"scenes/gameplay.json: N/N/N", "nest too deeply"}},
      {"huge level",
       play_args(),
       {play_script(),
        {"assets/scenes/gameplay.json", [] { return R"({"objects": [)" + std::string(70u << 20, ' ') + "]}"; }}},
       {"scenes/gameplay.json: file is too large"}},
      {"missing scene file",
       play_args(),
       {play_script(),
        {"assets/build.json",
         [] {
           json b = json::parse(real("build.json"));
           b["scenes"][2]["file"] = "scenes/none.json";
           return b.dump();
         }}},
       {"scenes/none.json: cannot be read"}},
      {"level cut short under autoplay",
       {"--headless", "--autoplay", "--data-dir", "@/data"},
       {{"assets/scenes/gameplay.json", [] { return real("scenes/gameplay.json").substr(0, 5000); }}},
       {"scenes/gameplay.json: not valid JSON"}},
      {"menu cut short under autoplay",
       {"--headless", "--autoplay", "--data-dir", "@/data"},
       {{"assets/scenes/menu.json", [] { return real("scenes/menu.json").substr(0, 5000); }}},
       {"scenes/menu.json: not valid JSON"}},
      {"build list cut short",
       play_args(),
       {play_script(), {"assets/build.json", [] { return real("build.json").substr(0, 30); }}},
       {"build.json: not valid JSON"}},

      // Command lines.
      {"unknown option", {"--frobnicate"}, {}, {"--frobnicate", "not expected"}},
      {"negative frame time",
       {"--headless", "--script", "@/play.script", "--dt", "-1"},
       {play_script()},
       {"--dt", "-1", "between 0.0001 and 1"}},
      {"frame time nan",
       {"--headless", "--script", "@/play.script", "--dt", "nan"},
       {play_script()},
       {"--dt", "nan", "between 0.0001 and 1"}},
      {"frame time not a number",
       {"--headless", "--script", "@/play.script", "--dt", "fast"},
       {play_script()},
       {"--dt", "fast"}},
      {"zero width", {"--width", "0"}, {}, {"--width", "0", "not in range"}},
      {"rifle code 99", {"--headless", "--autoplay", "--rifle", "99"}, {}, {"--rifle", "99", "not in range"}},
      {"data folder that is a file",
       {"--headless", "--script", "@/play.script", "--data-dir", "@/play.script"},
       {play_script()},
       {"--data-dir", "play.script is not a folder"}},
      {"empty data folder name",
       {"--headless", "--script", "@/play.script", "--data-dir", ""},
       {play_script()},
       {"--data-dir", "the data folder name is empty"}},
      {"empty data folder name for the bot",
       {"--headless", "--autoplay", "--data-dir="},
       {},
       {"--data-dir", "missing"}},
      {"headless without a script", {"--headless"}, {}, {"--headless needs --script"}},
      {"autoplay with a script",
       {"--headless", "--autoplay", "--script", "@/play.script"},
       {play_script()},
       {"--autoplay and --script cannot be combined"}},
  };
  return table;
}

class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, EndsWithOneClearLineAndAFailingStatus) {
  Case c = GetParam();
  TempDir dir;
  fs::path assets = kAssets;
  bool own_assets = false;
  for (const File& f : c.files) own_assets |= f.path.starts_with("assets/");
  if (own_assets) {
    assets = dir.path() / "assets";
    fs::copy(kAssets, assets, fs::copy_options::recursive);
  }
  for (const File& f : c.files) {
    dir.write(f.path, f.text());
  }
  for (std::string& a : c.args)
    if (a.starts_with("@")) a = dir.path().string() + a.substr(1);

  const Finished r = run_shooter(c.args, assets, dir.path());
  ASSERT_FALSE(r.timed_out) << "still running after " << kRunLimit.count() << " s";
  EXPECT_GT(r.status, 0) << "exit status (-1: killed by a signal)\nstderr: " << r.err;
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line:\n" << r.err.substr(0, 2000);
  for (const std::string& piece : c.says)
    EXPECT_NE(r.err.find(piece), std::string::npos) << "no '" << piece << "' in: " << r.err.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string n;
                           for (const char* p = param.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// Root may write anywhere, so a folder the game cannot save in is made by putting a file where
// one of its parents should be. The game plays on from memory and says so once, not every frame.
TEST(BadDataFolder, GamePlaysOnAndSaysSoOnce) {
  TempDir dir;
  dir.write("blocker", "");
  dir.write("play.script", "set prefs Coins 5\nframes 3\nset prefs Coins 6\nframes 3\nprint prefs Coins\n");
  const Finished r = run_shooter({"--headless", "--script", (dir.path() / "play.script").string(), "--data-dir",
                                  (dir.path() / "blocker/data").string()},
                                 kAssets, dir.path());
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("prefs Coins = 6\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one report, not one per frame:\n" << r.err;
  EXPECT_NE(r.err.find("cannot save in folder"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("blocker/data"), std::string::npos) << r.err;
}

// A game already running on the data folder (this test program's store stands for it): a second
// one, in a window, headless or as the bot, stops at once with one line naming the folder and
// leaves the first one's progress as it was.
TEST(DataFolderInUse, SecondGameIsRefusedAndTheFirstKeepsItsProgress) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  dir.write("play.script", "set prefs Levels 1\nframes 3\nprint prefs Levels\n");
  const std::string script = (dir.path() / "play.script").string();
  auto first = std::make_unique<eng::Prefs>();
  ASSERT_TRUE(first->open(data));
  first->set_int("Levels", 2);
  ASSERT_TRUE(first->flush());
  const std::string saved = read_file(data / "prefs.json");

  const std::vector<std::vector<std::string>> runs = {
      {"--headless", "--script", script, "--data-dir", data.string()},
      {"--headless", "--autoplay", "--data-dir", data.string()},
      {"--script", script, "--data-dir", data.string()},
      {"--data-dir", data.string()},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const Finished r = run_shooter(args, kAssets, dir.path());
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "the data folder " + data.string() + " is in use by another running game; close that one first\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(data / "prefs.json"), saved);
  }

  first.reset();  // the first game ends: the folder is free
  const Finished r = run_shooter(runs[0], kAssets, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("prefs Levels = 1\n"), std::string::npos) << r.out;
}

}  // namespace
