// The screens' art as shipped, without a window: behind the main menu a place is in view and
// the camera over it moves, while the shop's showcase draws only its own camera; each level's
// button shows a picture of its own (a file the renderer finds) and the name of its place; the
// title is a picture too; in a level each counter of the HUD has its icon beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "Exports.h"
#include "level/LevelThemes.h"
#include "platform/core/Camera.h"
#include "platform/frontend/view/SceneBuilder.h"
#include "platform/ui/Widgets.h"
#include "support/LiveScene.h"

namespace {

namespace fs = std::filesystem;
using eng::desktop::SceneBuilder;
using eng::desktop::SceneDescription;

const fs::path kPictures = fs::path(SHOOTER_ASSETS_DIR) / "pictures";

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Menu {
  testing_support::LiveScene live;
  SceneBuilder builder{game::exports().look.scene};
  SceneDescription d;
  Menu() { EXPECT_TRUE(live.launch_menu()); }
  eng::Engine& e() { return live.engine(); }
  void build() {
    const eng::desktop::UiFrame ui = eng::desktop::layout_ui(e(), 1280, 720);
    builder.build(e(), &ui, 1280, 720, d);
  }
};

TEST(MenuArt, ThePlaceBehindTheMainMenuIsInViewAndTheCameraMoves) {
  Menu m;
  m.build();
  ASSERT_TRUE(m.d.world) << "the main menu shows no world behind it";
  EXPECT_EQ(m.d.area.w(), 1280);
  EXPECT_EQ(m.d.area.h(), 720);
  EXPECT_GT(m.d.boxes.size(), 500u) << "a place, not a few boxes";
  EXPECT_GT(m.d.light.zenith.b, 0.5f) << "the showcase's dark backdrop, not the place's sky";
  EXPECT_GT(m.d.light.haze, 0) << "the showcase's clear air, not the place's haze";
  const eng::Camera* main = eng::Camera::main_camera(m.e());
  ASSERT_NE(main, nullptr);
  const eng::Vec3 first = m.d.eye.at;
  EXPECT_GT(length(first - main->object().position()), 100) << "the showcase's camera draws the backdrop";
  // The backdrop lies far from the showcase: the shop's rifles never stand in its view.
  for (const eng::desktop::StaticBox& b : m.d.boxes) ASSERT_GT(length(b.centre - main->object().position()), 500);
  m.live.run_for(5);
  m.build();
  const float moved = length(m.d.eye.at - first);
  EXPECT_GT(moved, 1) << "the camera stands still";
  EXPECT_LT(moved, 30) << "too fast to be restful behind a menu";

  // The shop's showcase: its own camera, in its own rect, not the backdrop's.
  m.e().find_path("Canvas/MainPanel")->set_active(false);
  m.e().find_path("Canvas/RifleSelectionPanel")->set_active(true);
  m.live.frame();
  m.build();
  ASSERT_TRUE(m.d.world);
  EXPECT_LT(m.d.area.w(), 1280);
  EXPECT_LT(length(m.d.eye.at - main->object().position()), 0.01f);
}

TEST(MenuArt, EachLevelButtonShowsAPictureOfItsOwnAndItsPlace) {
  Menu m;
  std::set<std::string> sprites, files;
  for (int level = 1; level <= 20; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::string button = "Canvas/LevelSelectionPanel/LevelList/Content/Level" + std::to_string(level);
    eng::Object* picture = m.e().find_path(button + "/Picture").get();
    ASSERT_NE(picture, nullptr);
    auto* image = picture->get<eng::Image>();
    ASSERT_NE(image, nullptr);
    const fs::path file = kPictures / (image->sprite + ".png");
    EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_FALSE(game::exports().look.scene.icon(image->sprite)) << "an icon, not the level's picture";
    sprites.insert(image->sprite);
    files.insert(bytes_of(file));
    eng::Object* place = m.e().find_path(button + "/Place").get();
    ASSERT_NE(place, nullptr);
    ASSERT_NE(place->get<eng::Text>(), nullptr);
    EXPECT_EQ(place->get<eng::Text>()->text, themes::of_level(level).place);
  }
  EXPECT_EQ(sprites.size(), 20u) << "levels share a picture";
  EXPECT_EQ(files.size(), 20u) << "levels' pictures are the same image";
}

TEST(MenuArt, TheTitleIsADrawnPicture) {
  Menu m;
  eng::Object* title = m.e().find_path("Canvas/MainPanel/Title").get();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->get<eng::Text>(), nullptr);
  auto* image = title->get<eng::Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(fs::exists(kPictures / (image->sprite + ".png")));
}

// Each of the HUD's figures with the icon the look draws for it, level with it and just left
// of it, on the phone's window and the desktop's.
TEST(HudArt, EachCounterHasItsIconBesideIt) {
  testing_support::LiveScene live;
  ASSERT_TRUE(live.launch_level(2, 1));
  const eng::SceneLook look = game::exports().look.scene;
  const struct {
    const char* figure;
    const char* icon;
    eng::Icon drawn;
  } kCounters[] = {{"Canvas/Gameplay/Kills", "Canvas/Gameplay/KillsIcon", eng::Icon::Kills},
                   {"Canvas/Gameplay/HeadShots", "Canvas/Gameplay/HeadShotsIcon", eng::Icon::HeadShots},
                   {"Canvas/Gameplay/RifleAmmo/Magazine", "Canvas/Gameplay/RifleAmmo/Icon", eng::Icon::Ammo},
                   {"Canvas/Gameplay/HealthBar", "Canvas/Gameplay/HealthIcon", eng::Icon::Health}};
  for (const auto& [w, h] : {std::pair{1280.0f, 720.0f}, std::pair{2532.0f, 1170.0f}}) {
    const eng::desktop::UiFrame f = eng::desktop::layout_ui(live.engine(), w, h);
    for (const auto& c : kCounters) {
      SCOPED_TRACE(std::string(c.figure) + " at " + std::to_string(static_cast<int>(w)));
      const int fi = f.find(live.at(c.figure)), ii = f.find(live.at(c.icon));
      ASSERT_GE(fi, 0);
      ASSERT_GE(ii, 0) << "no icon shown";
      const auto* image = live.at(c.icon)->get<eng::Image>();
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(look.icon(image->sprite), c.drawn);
      const eng::desktop::Rect &fig = f.items[fi].rect, &icon = f.items[ii].rect;
      EXPECT_LT(std::abs(icon.cy() - fig.cy()), fig.h() * 0.25f) << "not level with its figure";
      EXPECT_LE(icon.x1, fig.x0 + 1) << "not left of its figure";
      EXPECT_LT(fig.x0 - icon.x1, icon.w()) << "too far from its figure";
      EXPECT_GE(icon.h(), 40) << "too small to read";
    }
  }
}

}  // namespace
