// The menu's art as shipped, without a window: behind the main menu a place is in view and the
// camera over it moves, while the shop's showcase draws only its own camera; each level's button
// shows a picture of its own (a file the renderer finds) and the name of its place; the title is
// a picture too.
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

}  // namespace
