#include "Game.h"

#include "platform/core/Statics.h"
#include "platform/prefs/Prefs.h"

namespace game {

std::filesystem::path default_assets_dir() {
  if (const char* env = std::getenv("SHOOTER_ASSETS"); env && *env) return env;
  return SHOOTER_ASSETS_DIR;
}

Game::Game(const Options& o)
    : opts_(o), loader_(o.assets_dir.empty() ? default_assets_dir() : o.assets_dir) {}

bool Game::start(std::string& err) {
  eng::reset_statics();
  std::vector<eng::SceneEntry> build;
  if (!loader_.load_build_list(build, err)) return false;
  if (build.size() < 3) {
    err = (loader_.assets_dir() / "build.json").string() + ": needs scenes 0 and 1 (menu) and 2 (Gameplay)";
    return false;
  }
  engine_.set_build_list(std::move(build));
  loader_.attach(engine_);
  engine_.set_frame_time(opts_.dt);
  if (!opts_.memory_only) engine_.prefs().open(eng::default_data_dir(opts_.data_dir));
  engine_.request_load(0);
  return true;
}

}  // namespace game
