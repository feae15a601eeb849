#pragma once
// Runs the game in-process from a script, as `shooter --headless --script` does, against an
// assets folder and a data folder of the test's own.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Exports.h"
#include "Game.h"
#include "platform/automation/Runner.h"
#include "platform/prefs/Prefs.h"

namespace testing_support {

namespace fs = std::filesystem;

// A fresh folder under the system temp dir, removed when the object dies.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("shooter-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  void write(const std::string& rel, const std::string& text) const {
    fs::path p = path_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

 private:
  fs::path path_;
};

struct RunResult {
  std::string out;  // the trace
  std::string err;
  int status = 0;
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  bool has(const std::string& line) const {
    for (auto& l : lines())
      if (l == line) return true;
    return false;
  }
  int count(const std::string& line) const {
    int n = 0;
    for (auto& l : lines()) n += l == line;
    return n;
  }
};

// One program run: launch frame, then the script. `inspect` (optional) sees the engine at the end.
template <class Inspect = std::nullptr_t>
RunResult run_script(const std::string& script, const fs::path& data_dir, const fs::path& assets = {},
                     Inspect inspect = nullptr) {
  game::Options o;
  o.data_dir = data_dir;
  o.assets_dir = assets;
  game::Game g(o);
  std::ostringstream out, err;
  RunResult r;
  {
    eng::automation::Runner runner(g.engine(), out);
    runner.game = game::exports().commands;
    std::string why;
    if (!g.start(why)) {
      r.err = why;
      r.status = 1;
      return r;
    }
    g.engine().frame();
    r.status = runner.run_text(script, err);
    g.services().prefs().flush();
    if constexpr (!std::is_same_v<Inspect, std::nullptr_t>) inspect(g.engine());
  }
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace testing_support
