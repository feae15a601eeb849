#pragma once
// One program run of the game: the program services (the preference store in the data folder,
// sound, ads), the engine and its scenes from the assets folder, started as a player's launch
// starts it.
#include <filesystem>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"
#include "platform/fx/Feedback.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/services/ProgramServices.h"

namespace game {

struct Options {
  std::filesystem::path assets_dir;  // empty: the built-in assets folder
  std::filesystem::path data_dir;    // empty: the user's data folder
  bool memory_only = false;          // keep progress in memory (benchmarks)
  bool baked_navigation = true;      // take navigation meshes from the assets' nav/ folder when they match
  float dt = 1.0f / 60.0f;
};

std::filesystem::path default_assets_dir();

class Game {
 public:
  explicit Game(const Options& o);
  ~Game();
  // Statics to program-start values, preference store read, build index 0 requested and
  // built in the first frame. False with `err` when the assets cannot be read or another running
  // game holds the data folder.
  bool start(std::string& err);
  eng::Engine& engine() { return engine_; }
  eng::ProgramServices& services() { return services_; }
  eng::SceneLoader& loader() { return loader_; }
  eng::NavigationWorld& navigation() { return *engine_.system<eng::NavigationWorld>(); }

 private:
  Options opts_;
  eng::ProgramServices services_;  // before the engine, which uses them until its end
  eng::Engine engine_;
  eng::SceneLoader loader_;
  eng::Feedback feedback_{engine_};  // what the front ends draw effects from
};

}  // namespace game
