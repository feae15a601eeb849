// Civilians are known by one mark a player can learn: every civilian of every level wears the
// vest, near and far, whatever their other clothes, no enemy does, and the first-time hint names
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Exports.h"
#include "level/EnemySlots.h"
#include "platform/anim/Animator.h"
#include "platform/frontend/view/Figures.h"
#include "platform/frontend/view/SceneBuilder.h"
#include "support/LiveScene.h"

namespace {

using eng::desktop::LitBatch;

uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(v * 255)); }

// The vertices painted the vest's colour.
size_t vest_vertices(const LitBatch& b) {
  const auto& m = eng::desktop::kCivilianVest;
  return static_cast<size_t>(std::count_if(b.v.begin(), b.v.end(), [&](const eng::desktop::LitVertex& v) {
    return v.c[0] == byte(m.r) && v.c[1] == byte(m.g) && v.c[2] == byte(m.b);
  }));
}

void each_object(eng::Object& o, const auto& f) {
  f(o);
  for (eng::ObjectRef c : o.children()) each_object(*c.get(), f);
}

TEST(CivilianMark, EveryCivilianOfEveryLevelWearsItAndNoEnemyDoes) {
  const eng::GameLook& look = game::exports().look;
  int civilians = 0;
  for (int level = 1; level <= slots::kLevels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    testing_support::LiveScene scene;
    ASSERT_TRUE(scene.launch_level(level));
    scene.frame();
    eng::Engine& e = scene.engine();
    // Each figure dressed alone, close by and at the far end of a level, as the builder dresses it.
    for (eng::ObjectRef r : std::vector<eng::ObjectRef>(e.roots()))
      each_object(*r.get(), [&](eng::Object& o) {
        if (!o.get<eng::Animator>()) return;
        const bool civilian = o.tag() == look.scene.civilian_tag;
        civilians += civilian;
        for (float away : {3.0f, 60.0f}) {
          eng::desktop::Figure fig;
          fig.last_at = o.position();
          fig.last_time = e.time();
          const auto pose = eng::desktop::pose_figure(o, eng::Pose::Walk, 0.5f, civilian, fig, e.time(),
                                                      o.position() + eng::Vec3{away, 1.6f, 0});
          LitBatch b;
          eng::desktop::dress_figure(pose, eng::desktop::clothes_of(o, civilian), b);
          if (civilian) EXPECT_GE(vest_vertices(b), 24u) << o.name() << " at " << away << " m wears no vest";
          else EXPECT_EQ(vest_vertices(b), 0u) << "armed " << o.name() << " wears the civilians' vest";
        }
      });
    // And in the frame the scene builder describes: the vest's vertices are the civilians' own.
    eng::desktop::SceneBuilder builder(look.scene);
    eng::desktop::SceneDescription d;
    builder.build(e, nullptr, 1280, 720, d);
    size_t on_civilians = 0;
    for (const eng::desktop::FigurePose& p : d.figures) {
      if (!p.civilian) continue;
      LitBatch alone;
      eng::desktop::dress_figure(p, eng::desktop::clothes_of(*p.who.get(), true), alone);
      on_civilians += vest_vertices(alone);
    }
    EXPECT_EQ(vest_vertices(d.dyn), on_civilians);
  }
  EXPECT_GT(civilians, 0);
}

TEST(CivilianMark, TheFirstHintNamesIt) {
  const auto& hint = game::exports().look.hud.first_hint;
  ASSERT_FALSE(hint.empty());
  EXPECT_NE(hint.front().find("civilians in yellow vests"), std::string::npos) << hint.front();
  for (const std::string& line : hint) EXPECT_EQ(line.find("blue"), std::string::npos) << line;
}

}  // namespace
