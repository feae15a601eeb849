// UI layout on the window and what a pointer touches: anchors, the uniform scale, full-screen
// panels stretching, scroll views sliding and clipping, covering panels owning the input.
#include <gtest/gtest.h>

#include "DesktopFixture.h"
#include "platform/frontend/view/UiLayout.h"

namespace {

using namespace desktop_fixture;
using eng::desktop::Rect;

struct LayoutCase {
  const char* what;
  float window_w, window_h;
  Place place;
  Rect expected;  // canvas units
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class LayoutCases : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCases, PlacesTheWidget) {
  const LayoutCase& c = GetParam();
  eng::Engine e;
  eng::Object& canvas = widget(e, "Canvas", {}, {0, 0, 1920, 1080});
  widget(e, "W", canvas.ref(), c.place);
  auto f = eng::desktop::layout_ui(e, c.window_w, c.window_h);
  ASSERT_EQ(f.items.size(), 2u);
  const Rect& r = f.items[1].rect;
  EXPECT_NEAR(r.x0, c.expected.x0, 1e-3) << c.what;
  EXPECT_NEAR(r.y0, c.expected.y0, 1e-3) << c.what;
  EXPECT_NEAR(r.x1, c.expected.x1, 1e-3) << c.what;
  EXPECT_NEAR(r.y1, c.expected.y1, 1e-3) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, LayoutCases,
    testing::Values(
        LayoutCase{"centred on the reference screen", 1920, 1080, {0, 60, 560, 150}, {680, 525, 1240, 675}},
        LayoutCase{"same canvas at half the pixels", 960, 540, {0, 60, 560, 150}, {680, 525, 1240, 675}},
        // A wider window widens the canvas: a widget pinned to the right edge stays there.
        LayoutCase{
            "pinned top right on a wide window", 2560, 1080, {-100, -100, 140, 140, 1, 1}, {2390, 910, 2530, 1050}},
        LayoutCase{"pinned bottom left", 1280, 720, {190, 110, 300, 120, 0, 0}, {40, 50, 340, 170}},
        // On 4:3 the canvas is taller than the reference: a full-screen panel still covers it.
        LayoutCase{"full screen on 4:3", 1440, 1080, {0, 0, 1920, 1080, 0.5f, 0.5f}, {0, 0, 1920, 1440}}));

TEST(DesktopLayout, WindowPixelsMapToCanvasWithYUp) {
  eng::Engine e;
  widget(e, "Canvas", {}, {0, 0, 1920, 1080});
  auto f = eng::desktop::layout_ui(e, 1280, 720);
  float x, y;
  f.to_canvas(0, 0, x, y);  // top left of the window
  EXPECT_FLOAT_EQ(x, 0);
  EXPECT_FLOAT_EQ(y, 1080);
  f.to_canvas(1280, 720, x, y);
  EXPECT_FLOAT_EQ(x, 1920);
  EXPECT_FLOAT_EQ(y, 0);
  Rect w = f.to_window({0, 0, 960, 540});  // the bottom-left quarter
  EXPECT_FLOAT_EQ(w.y0, 360);
  EXPECT_FLOAT_EQ(w.y1, 720);
  EXPECT_FLOAT_EQ(w.x1, 640);
}

TEST(DesktopLayout, UiScaleShrinksTheCanvasAroundTheSameWindow) {
  eng::Engine e;
  widget(e, "Canvas", {}, {0, 0, 1920, 1080});
  auto f = eng::desktop::layout_ui(e, 1920, 1080, 1.5f);
  EXPECT_FLOAT_EQ(f.scale, 1.5f);
  EXPECT_FLOAT_EQ(f.width, 1280);
}

TEST(DesktopLayout, ColoursReadAsTheSceneWritesThem) {
  struct Case {
    const char* text;
    bool ok;
    eng::desktop::Rgba c;
  };
  const Case cases[] = {{"#ff000080", true, {1, 0, 0, 128 / 255.0f}},
                        {"#2f855a", true, {0x2f / 255.0f, 0x85 / 255.0f, 0x5a / 255.0f, 1}},
                        {"#FFFFFFFF", true, {1, 1, 1, 1}},
                        {"", false, {}},
                        {"ff0000", false, {}},
                        {"#ff00", false, {}},
                        {"#gg0000", false, {}}};
  for (const Case& c : cases) {
    eng::desktop::Rgba got{9, 9, 9, 9};
    EXPECT_EQ(eng::desktop::parse_color(c.text, got), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(got.r, c.c.r, 1e-6) << c.text;
      EXPECT_NEAR(got.g, c.c.g, 1e-6) << c.text;
      EXPECT_NEAR(got.b, c.c.b, 1e-6) << c.text;
      EXPECT_NEAR(got.a, c.c.a, 1e-6) << c.text;
    } else {
      EXPECT_EQ(got.r, 9) << "left untouched: " << c.text;
    }
  }
}

// A 1920x1080 window, so window pixels read as canvas units with y flipped.
struct HitScene {
  eng::Engine e;
  eng::Object* canvas;
  eng::Object* list;
  eng::Object* cover;
  DeskTally* tally;
  HitScene() {
    canvas = &widget(e, "Canvas", {}, {0, 0, 1920, 1080});
    tally = &canvas->add<DeskTally>();
    named_button(e, *tally, "Under", canvas->ref(), {0, 0, 400, 200});
    named_button(e, *tally, "Over", canvas->ref(), {100, 0, 400, 200});  // drawn later, overlaps the right part
    auto& locked = named_button(e, *tally, "Locked", canvas->ref(), {-700, 300, 200, 100});
    locked.interactable = false;
    // A list 400 wide whose content is 1200 wide: three 400-wide buttons side by side.
    list = &widget(e, "List", canvas->ref(), {0, -350, 400, 200});
    list->add<eng::ScrollView>();
    eng::Object& content = widget(e, "Content", list->ref(), {600, 0, 1200, 200, 0, 0.5f});
    for (int i = 0; i < 3; ++i)
      named_button(e, *tally, "Item" + std::to_string(i), content.ref(), {200.0f + 400 * i, 0, 400, 200, 0, 0.5f});
    cover = &widget(e, "Cover", canvas->ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#000000cc"});
    named_button(e, *tally, "Inside", cover->ref(), {0, 400, 300, 100});
    cover->set_active(false);
  }
  std::string at(float px, float py) {
    auto f = eng::desktop::layout_ui(e, 1920, 1080);
    int i = eng::desktop::button_at(f, px, py);
    return i < 0 ? "-" : f.items[i].object->name();
  }
};

TEST(DesktopHitTest, TopMostShownButtonCatchesThePointer) {
  HitScene s;
  struct Case {
    float x, y;
    const char* hit;
  };
  const Case cases[] = {
      {800, 540, "Under"},                        // left part: only the lower button is there
      {1100, 540, "Over"},                        // overlap: the one drawn later
      {1250, 540, "Over"}, {300, 240, "Locked"},  // not interactable, still catches the pointer
      {1500, 100, "-"},                           // nothing there
      {960, 890, "Item0"},                        // the list's centre at position 0: the first item
      {1300, 890, "-"},  // the second item lies there, but outside the list's view: clipped away
  };
  for (const Case& c : cases) EXPECT_EQ(s.at(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// Four buttons in a square, meeting along their edges, on a 1920x1080 window (one pixel a canvas
// unit). In window pixels each spans [left, right) x [top, bottom): a point on a shared edge
// reaches exactly one of them, and the outer right and bottom edges reach none.
TEST(DesktopHitTest, ASharedEdgeReachesExactlyOneButtonAndTheRightAndBottomEdgesNone) {
  eng::Engine e;
  eng::Object& canvas = widget(e, "Canvas", {}, {0, 0, 1920, 1080});
  DeskTally& tally = canvas.add<DeskTally>();
  // Window x 800..1000 and 1000..1200, y 300..500 and 500..700.
  named_button(e, tally, "TopLeft", canvas.ref(), {-60, 140, 200, 200});
  named_button(e, tally, "TopRight", canvas.ref(), {140, 140, 200, 200});
  named_button(e, tally, "BottomLeft", canvas.ref(), {-60, -60, 200, 200});
  named_button(e, tally, "BottomRight", canvas.ref(), {140, -60, 200, 200});
  const auto f = eng::desktop::layout_ui(e, 1920, 1080);
  auto at = [&](float x, float y) {
    const int i = eng::desktop::button_at(f, x, y);
    return i < 0 ? std::string("-") : f.items[i].object->name();
  };
  const struct {
    float x, y;
    const char* hit;
  } cases[] = {
      {900, 400, "TopLeft"},
      {1100, 600, "BottomRight"},  // inside
      {1000, 400, "TopRight"},
      {999.5f, 400, "TopLeft"},  // the shared upright edge
      {900, 500, "BottomLeft"},
      {900, 499.5f, "TopLeft"},    // the shared level edge
      {1000, 500, "BottomRight"},  // the corner all four meet at
      {800, 300, "TopLeft"},       // the outer left and top edges are in
      {1200, 400, "-"},
      {1199.5f, 400, "TopRight"},  // the outer right edge is out
      {900, 700, "-"},
      {900, 699.5f, "BottomLeft"},  // the outer bottom edge is out
  };
  for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(DesktopHitTest, ScrollPositionSlidesTheContentByItsOverhang) {
  HitScene s;
  auto* scroll = s.list->get<eng::ScrollView>();
  struct Case {
    float position;
    const char* centre;
  };
  for (const Case& c : {Case{0, "Item0"}, Case{0.5f, "Item1"}, Case{1, "Item2"}, Case{7, "Item2"}}) {
    scroll->horizontal_position = c.position;
    EXPECT_EQ(s.at(960, 890), c.centre) << c.position;
  }
  auto f = eng::desktop::layout_ui(s.e, 1920, 1080);
  EXPECT_FLOAT_EQ(eng::desktop::scroll_overhang(f, f.find(s.list)), 800);
}

TEST(DesktopHitTest, CoveringPanelOwnsEveryPointer) {
  HitScene s;
  s.cover->set_active(true);
  auto f = eng::desktop::layout_ui(s.e, 1920, 1080);
  EXPECT_EQ(f.cover, f.find(s.cover));
  EXPECT_EQ(s.at(800, 540), "-") << "buttons under the cover do not work";
  EXPECT_EQ(s.at(960, 140), "Inside");
  EXPECT_FALSE(eng::desktop::free_at(f, 1500, 100)) << "no free screen under a cover";
}

// A covering panel with nothing to press (a loading screen) waits on game time; while time stands
// still it would hold every press for ever, so it is left out and what lies under it takes over.
TEST(DesktopHitTest, CoverWithNothingToPressStaysOutWhileTimeStandsStill) {
  struct Case {
    const char* what;
    float time_scale;
    bool wait_has_locked_button;
    const char* cover;  // the covering panel on top
    const char* at_inside;
  };
  const Case cases[] = {
      {"time runs: the wait covers all", 1, false, "Wait", "-"},
      {"time stands still: the panel under it takes over", 0, false, "Cover", "Inside"},
      {"a button that cannot be pressed offers nothing", 0, true, "Cover", "Inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HitScene s;
    s.cover->set_active(true);
    eng::Object& wait = widget(s.e, "Wait", s.canvas->ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#000000ff"});
    widget(s.e, "Title", wait.ref(), {0, 0, 1000, 140});
    if (c.wait_has_locked_button)
      named_button(s.e, *s.tally, "Locked2", wait.ref(), {0, -300, 200, 100}).interactable = false;
    s.e.set_time_scale(c.time_scale);
    auto f = eng::desktop::layout_ui(s.e, 1920, 1080);
    ASSERT_GE(f.cover, 0);
    EXPECT_EQ(f.items[f.cover].object->name(), c.cover);
    EXPECT_EQ(s.at(960, 140), c.at_inside);
  }
  // A panel that offers a control covers at any time scale: a pause panel with its Resume.
  HitScene s;
  s.cover->set_active(true);
  s.e.set_time_scale(0);
  auto f = eng::desktop::layout_ui(s.e, 1920, 1080);
  EXPECT_EQ(f.cover, f.find(s.cover));
  EXPECT_EQ(s.at(800, 540), "-");
}

TEST(DesktopHitTest, PanelsWithoutFillOrNotFullScreenDoNotCover) {
  eng::Engine e;
  eng::Object& canvas = widget(e, "Canvas", {}, {0, 0, 1920, 1080});
  widget(e, "Hud", canvas.ref(), {0, 0, 1920, 1080});                             // full screen, no fill
  widget(e, "Banner", canvas.ref(), {0, -260, 1200, 160, 0.5f, 1, "#8b0000cc"});  // filled, not full screen
  widget(e, "Clear", canvas.ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#00000000"});  // fully transparent
  auto f = eng::desktop::layout_ui(e, 1920, 1080);
  EXPECT_EQ(f.cover, -1);
  EXPECT_TRUE(eng::desktop::free_at(f, 100, 100));
}

TEST(DesktopHitTest, InactiveSubtreesAreNotLaidOut) {
  HitScene s;
  s.list->set_active(false);
  auto f = eng::desktop::layout_ui(s.e, 1920, 1080);
  for (const auto& it : f.items) EXPECT_NE(it.object->name().rfind("Item", 0), 0u) << it.object->name();
  EXPECT_EQ(s.at(960, 890), "-");
}

}  // namespace

namespace {

// A banner's strip along the bottom is kept out of what the panels stretch over: a control
// pinned to the bottom edge sits above it.
TEST(DesktopLayout, TheBottomStripIsLeftOutOfTheCanvas) {
  eng::Engine e;
  eng::Object& canvas = widget(e, "Canvas", {}, {0, 0, 1920, 1080});
  eng::Object& panel = widget(e, "Panel", canvas.ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#14202eff"});
  widget(e, "Back", panel.ref(), {140, 70, 240, 90, 0, 0});
  auto f = eng::desktop::layout_ui(e, 1280, 720, 1.5f, 80);
  EXPECT_FLOAT_EQ(f.bottom_strip, 80);
  EXPECT_FLOAT_EQ(f.items[f.find(&panel)].rect.y0, 80);
  EXPECT_FLOAT_EQ(f.items[2].rect.y0, 80 + 25);
  EXPECT_FLOAT_EQ(f.items[f.find(&panel)].rect.y1, 720);
}

// A camera bound to a UI object draws where that object is laid out, and not at all while it is
// hidden or a covering panel lies over it.
TEST(DesktopLayout, ACameraViewportIsItsObjectsRectWhileThatShows) {
  HitScene s;
  eng::Object& area = widget(s.e, "Showcase", s.canvas->ref(), {0, 0, 400, 200});
  Rect r;
  ASSERT_TRUE(eng::desktop::viewport_rect(eng::desktop::layout_ui(s.e, 1920, 1080), &area, r));
  EXPECT_EQ(r, (Rect{760, 440, 1160, 640}));  // window pixels, y down
  s.cover->set_active(true);
  EXPECT_FALSE(eng::desktop::viewport_rect(eng::desktop::layout_ui(s.e, 1920, 1080), &area, r)) << "under a dialog";
  s.cover->set_active(false);
  area.set_active(false);
  EXPECT_FALSE(eng::desktop::viewport_rect(eng::desktop::layout_ui(s.e, 1920, 1080), &area, r)) << "hidden";
  EXPECT_FALSE(eng::desktop::viewport_rect(eng::desktop::layout_ui(s.e, 1920, 1080), nullptr, r));
}

}  // namespace
