#include "Game.h"

#include "Exports.h"
#include "platform/core/Log.h"
#include "platform/core/Statics.h"
#include "platform/prefs/Prefs.h"
#include "platform/services/Settings.h"

namespace game {

std::filesystem::path default_assets_dir() {
  if (const char* env = std::getenv("SHOOTER_ASSETS"); env && *env) return env;
  return SHOOTER_ASSETS_DIR;
}

Game::Game(const Options& o) : opts_(o), loader_(o.assets_dir.empty() ? default_assets_dir() : o.assets_dir) {
  engine_.add_system<eng::PhysicsWorld>();
  auto& navigation = engine_.add_system<eng::NavigationWorld>();
  navigation.set_geometry_source(eng::static_boxes);  // the mesh is walked on the static colliders
  // Each level's mesh is baked by tools/navbake; a level edited since is built as before.
  if (opts_.baked_navigation) navigation.set_baked_dir(loader_.assets_dir() / "nav");
  engine_.add_system<eng::AnimationWorld>();
}

Game::~Game() = default;

bool Game::start(std::string& err) {
  exports().reset_statics();
  std::vector<eng::SceneEntry> build;
  if (!loader_.load_build_list(build, err)) return false;
  if (build.size() < 3) {
    err = (loader_.assets_dir() / "build.json").string() + ": needs scenes 0 and 1 (menu) and 2 (Gameplay)";
    return false;
  }
  engine_.set_build_list(std::move(build));
  // A bad settings file must not stop the game: say what is wrong and play on the defaults.
  eng::Settings settings;
  if (std::string why; !eng::read_settings(loader_.assets_dir(), settings, why))
    eng::warn(why + "; using the defaults");
  services_.set_settings(std::move(settings));
  services_.attach(engine_);
  loader_.attach(engine_);
  engine_.set_frame_time(opts_.dt);
  // A second game on the same data folder is refused before it shows anything.
  if (!opts_.memory_only && !services_.prefs().open(eng::default_data_dir(opts_.data_dir), &err)) return false;
  engine_.request_load(0);
  return true;
}

}  // namespace game
