// navbake: bakes the navigation mesh of every level into an assets folder.
//
//   navbake --out DIR [--assets DIR]   writes DIR/nav/KEY.navmesh for each level's geometry
//
// The game reads the scenes from the assets folder (the built-in one unless --assets), plays
// the start of each level as a player's load does, builds its mesh with Recast and writes it
// under the key of the geometry it came from; at load time the game takes the file instead
// of building. Every .navmesh already in DIR/nav is removed first, so a level edited since
// leaves no stale file behind. The files in assets/nav/ are this tool's output; the test
// assets.navmeshes_up_to_date fails when they fall behind it. tools/regen rewrites them.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "Game.h"
#include "level/EnemySlots.h"
#include "menu/MainMenu.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace {

int usage(std::FILE* to) {
  std::fprintf(to, "usage: navbake --out DIR [--assets DIR]   (writes DIR/nav/KEY.navmesh per level)\n");
  return to == stdout ? 0 : 2;
}

// Loads `level` in a program run of its own and writes its mesh into `dir`.
bool bake_level(const fs::path& assets, int level, const fs::path& dir, fs::path& written, std::string& err) {
  game::Options o;
  o.assets_dir = assets;
  o.memory_only = true;
  o.baked_navigation = false;  // the mesh must come from Recast, not from an older bake
  game::Game g(o);
  if (!g.start(err)) return false;
  eng::Engine& e = g.engine();
  e.frame();  // the launch
  MainMenu::currentlevel = level;
  e.request_load("Gameplay");
  // The mesh is built at the scene's first navigation step, once its start-ups have switched
  // on the level's geometry.
  for (int i = 0; i < 3 && !g.navigation().has_mesh(); ++i) e.frame();
  if (!e.fatal_error().empty()) {
    err = e.fatal_error();
    return false;
  }
  if (g.navigation().mesh_origin() != eng::NavMeshOrigin::Built) {
    err = "level " + std::to_string(level) + " gives no navigation mesh";
    return false;
  }
  return g.navigation().save_baked(dir, written, err);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out, assets;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-h" || a == "--help") return usage(stdout);
    if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--assets" && i + 1 < argc) assets = argv[++i];
    else return usage(stderr);
  }
  if (out.empty()) return usage(stderr);
  if (assets.empty()) assets = game::default_assets_dir();

  const fs::path dir = out / "nav";
  std::error_code ec;
  for (const fs::directory_entry& f : fs::directory_iterator(dir, ec))
    if (f.path().extension() == ".navmesh") fs::remove(f.path(), ec);
  eng::set_trace_sink([](std::string_view) {});  // the levels' log lines are not ours to print
  std::set<fs::path> files;
  uintmax_t bytes = 0;
  for (int level = 1; level <= slots::kLevels; ++level) {
    fs::path written;
    std::string err;
    if (!bake_level(assets, level, dir, written, err)) {
      std::fprintf(stderr, "navbake: level %d: %s\n", level, err.c_str());
      return 1;
    }
    if (files.insert(written).second) bytes += fs::file_size(written, ec);
  }
  std::printf("navbake: %d levels, %zu meshes, %ju bytes in %s\n", slots::kLevels, files.size(), bytes,
              dir.string().c_str());
  return 0;
}
