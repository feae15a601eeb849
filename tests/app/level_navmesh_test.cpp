// Every level's navigation mesh comes from its bake in assets/nav/ on a fresh start, so no
// player waits for Recast; without the bakes the same level gets the same mesh by a build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/EnemySlots.h"
#include "menu/MainMenu.h"
#include "support/FreshGame.h"

namespace {

using eng::Vec3;

// Loads `level` from the menu as a scripted `load Gameplay` does, up to its mesh.
void load_level(game::Game& g, int level) {
  eng::Engine& e = g.engine();
  e.frame();  // the launch
  MainMenu::currentlevel = level;
  ASSERT_TRUE(e.request_load("Gameplay"));
  e.frame();
  e.frame();
  ASSERT_TRUE(e.fatal_error().empty()) << e.fatal_error();
}

TEST(LevelNavMesh, EveryLevelStartsOnItsBakedMesh) {
  for (int level = 1; level <= slots::kLevels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    testing_support::FreshGame run;
    ASSERT_TRUE(run.started());
    testing::internal::CaptureStderr();
    load_level(run.game(), level);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.game().navigation().mesh_origin(), eng::NavMeshOrigin::Baked);
    EXPECT_EQ(said.find("navigation:"), std::string::npos) << said;
  }
}

// The paths between where the level's enemies stand, on the bake and on Recast's mesh.
TEST(LevelNavMesh, BakedAndBuiltMeshesOfALevelGiveTheSamePaths) {
  auto paths = [](bool baked, int level, eng::NavMeshOrigin& origin) {
    testing_support::TempDir data;
    game::Options o;
    o.data_dir = data.path();
    o.baked_navigation = baked;
    game::Game g(o);
    std::string err;
    EXPECT_TRUE(g.start(err)) << err;
    load_level(g, level);
    origin = g.navigation().mesh_origin();
    std::vector<Vec3> at, out;
    for (const slots::EnemySlot& slot : slots::kSlots)
      if (const eng::Object* enemy = g.engine().find_with_tag(slot.enemy_tag).get()) at.push_back(enemy->position());
    for (Vec3 a : at)
      for (Vec3 b : at) {
        auto p = g.navigation().find_path(a, b);
        out.insert(out.end(), p.begin(), p.end());
      }
    return out;
  };
  for (int level : {1, 20}) {
    SCOPED_TRACE("level " + std::to_string(level));
    eng::NavMeshOrigin from_bake, from_build;
    const std::vector<Vec3> baked = paths(true, level, from_bake);
    const std::vector<Vec3> built = paths(false, level, from_build);
    EXPECT_EQ(from_bake, eng::NavMeshOrigin::Baked);
    EXPECT_EQ(from_build, eng::NavMeshOrigin::Built);
    ASSERT_GT(built.size(), 4u);
    ASSERT_EQ(baked.size(), built.size());
    for (size_t i = 0; i < built.size(); ++i) {
      EXPECT_EQ(baked[i].x, built[i].x);
      EXPECT_EQ(baked[i].y, built[i].y);
      EXPECT_EQ(baked[i].z, built[i].z);
    }
  }
}

}  // namespace
