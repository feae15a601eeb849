// What pointers and keys do to the scene without a window: press, click and release of
// buttons, the fire control, drags that turn the view or scroll, covering panels taking all
// input, pausing, and what a recorded session writes for each.
#include <gtest/gtest.h>

#include <cmath>

#include "DesktopFixture.h"
#include "platform/frontend/view/Controls.h"

namespace {

using namespace desktop_fixture;
using eng::desktop::Controls;

// A level's HUD on a 1920x1080 window (window pixels = canvas units, y flipped): a fire
// control bottom right, reload beside it, pause top right, a pause panel that covers the
// screen, and a list of three items that scrolls.
struct Hud {
  eng::Engine e;
  DeskTally* tally = nullptr;
  eng::Object* pause_panel = nullptr;
  eng::Object* list = nullptr;
  eng::Object* fire = nullptr;
  eng::desktop::Recorder recorder;
  std::unique_ptr<Controls> controls;

  explicit Hud(bool record = false) {
    g_calls.clear();
    eng::Object& canvas = widget(e, "Canvas", {}, {0, 0, 1920, 1080});
    tally = &canvas.add<DeskTally>();
    eng::Object& hud = widget(e, "Hud", canvas.ref(), {0, 0, 1920, 1080});
    fire = &widget(e, "Fire", hud.ref(), {-200, 220, 240, 240, 1, 0});  // centre at window (1720, 860)
    auto& b = fire->add<eng::Button>();
    b.on_press = binding_to(*tally, "down");
    b.on_click = binding_to(*tally, "shot");
    b.on_release = binding_to(*tally, "up");
    named_button(e, *tally, "Reload", hud.ref(), {-420, 120, 160, 120, 1, 0});  // centre (1500, 960)
    named_button(e, *tally, "Pause", hud.ref(), {-100, -100, 140, 140, 1, 1});  // centre (1820, 100)
    list = &widget(e, "List", hud.ref(), {0, 0, 400, 200});                     // centre (960, 540)
    list->add<eng::ScrollView>();
    eng::Object& content = widget(e, "Content", list->ref(), {600, 0, 1200, 200, 0, 0.5f});
    for (int i = 0; i < 3; ++i)
      named_button(e, *tally, "Item" + std::to_string(i), content.ref(), {200.0f + 400 * i, 0, 400, 200, 0, 0.5f});
    pause_panel = &widget(e, "PausePanel", canvas.ref(), {0, 0, 1920, 1080, 0.5f, 0.5f, "#000000b3"});
    named_button(e, *tally, "Resume", pause_panel->ref(), {0, 100, 520, 120});  // centre (960, 440)
    pause_panel->set_active(false);
    tally->panel = pause_panel->ref();

    eng::ControlNames names;
    names.fire = {"Fire"};
    names.reload = {"Reload"};
    controls = std::make_unique<Controls>(
        e, names, [this] { return eng::desktop::layout_ui(e, 1920, 1080); }, record ? &recorder : nullptr);
  }
  std::vector<std::string> calls() {
    auto c = g_calls;
    g_calls.clear();
    return c;
  }
  std::vector<std::string> script() {
    std::vector<std::string> lines;
    std::string text = recorder.text(), line;
    for (char ch : text) {
      if (ch != '\n') {
        line += ch;
        continue;
      }
      if (!line.empty() && line[0] != '#') lines.push_back(line);
      line.clear();
    }
    return lines;
  }
};

using Calls = std::vector<std::string>;

TEST(DesktopControls, ReleaseOverTheButtonClicksElseOnlyReleases) {
  struct Case {
    const char* what;
    float up_x, up_y;
    Calls expected;
  };
  const Case cases[] = {
      {"released on it", 1730, 850, {"down", "shot", "up"}},
      {"slid off it", 1000, 200, {"down", "up"}},
      {"released over another button (Reload)", 1500, 960, {"down", "up"}},
  };
  for (const Case& c : cases) {
    Hud h;
    h.controls->pointer_down(Controls::kMouse, 1720, 860);
    EXPECT_EQ(h.calls(), Calls{"down"}) << c.what;
    h.controls->pointer_up(Controls::kMouse, c.up_x, c.up_y);
    EXPECT_EQ(h.calls(), Calls(c.expected.begin() + 1, c.expected.end())) << c.what;
  }
  // A press on one button let go over another clicks neither, by mouse or by finger.
  for (int64_t id : {Controls::kMouse, int64_t{4}}) {
    Hud h;
    h.controls->pointer_down(id, 1500, 960);  // Reload
    h.controls->pointer_up(id, 1820, 100);    // over Pause
    EXPECT_EQ(h.calls(), Calls{}) << id;
    EXPECT_FALSE(h.pause_panel->active_self()) << id;
  }
}

// A drag on free screen only ever looks, whoever drags (a finger, or a mouse where it is not
// captured): the magazine is spent by the fire control alone.
TEST(DesktopControls, FreeScreenDragOnlyTurnsTheView) {
  for (int64_t id : {int64_t{7}, Controls::kMouse}) {
    Hud h;
    h.controls->pointer_down(id, 300, 300);
    h.controls->pointer_move(id, 330, 290);
    h.controls->pointer_move(id, 340, 295);
    float dx = 0, dy = 0;
    h.controls->take_drag(dx, dy);
    EXPECT_FLOAT_EQ(dx, 40) << id;
    EXPECT_FLOAT_EQ(dy, -5) << id;
    h.controls->take_drag(dx, dy);
    EXPECT_EQ(dx, 0) << "taken once";
    h.controls->pointer_up(id, 340, 295);
    EXPECT_EQ(h.calls(), Calls{}) << id;
  }
}

// One thumb holds FIRE while the other looks, as on a phone, and the page's render scale steps
// in the middle of the drag (pointers come in pixels of the scale at the moment): the view turns
// by the look finger's own travel in points, whatever the scale did, and the FIRE finger's
// moves turn nothing.
TEST(DesktopControls, ALookFingerBesideAHeldFireTurnsByItsOwnTravelThroughARenderScaleStep) {
  for (float after : {2.25f, 1.75f, 2.0f}) {
    Hud h;
    h.controls->set_pixels_per_point(2);
    h.controls->pointer_down(1, 1720, 860);  // the fire control
    h.controls->pointer_down(7, 400 * 2, 150 * 2);
    h.controls->pointer_move(1, 1724, 858);  // both fingers move in one event
    h.controls->pointer_move(7, 370 * 2, 150 * 2);
    h.controls->set_pixels_per_point(after);
    h.controls->pointer_move(7, 340 * after, 150 * after);
    h.controls->pointer_move(1, 1720, 860);  // the fixture lays its HUD out in fixed pixels
    float dx = 0, dy = 0;
    h.controls->take_drag(dx, dy);
    EXPECT_NEAR(dx, -60, 1e-3) << "scale 2 -> " << after;
    EXPECT_NEAR(dy, 0, 1e-3) << "scale 2 -> " << after;
    h.controls->pointer_up(7, 340 * after, 150 * after);
    h.controls->pointer_up(1, 1720, 860);
    EXPECT_EQ(h.calls(), (Calls{"down", "shot", "up"})) << "the fire finger lifted where it went down";
  }
}

TEST(DesktopControls, CoveringPanelTakesAllInput) {
  Hud h;
  h.pause_panel->set_active(true);
  h.controls->invalidate();
  EXPECT_TRUE(h.controls->blocked());
  EXPECT_FALSE(h.controls->can_look());

  h.controls->pointer_down(Controls::kMouse, 1720, 860);  // the fire control, under the panel
  h.controls->pointer_up(Controls::kMouse, 1720, 860);
  h.controls->pointer_down(1, 300, 300);  // a drag on what was free screen
  h.controls->pointer_move(1, 400, 300);
  h.controls->pointer_up(1, 400, 300);
  float dx = 0, dy = 0;
  h.controls->take_drag(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_FALSE(h.controls->reload());
  h.controls->fire_down();
  h.controls->fire_up();
  EXPECT_EQ(h.calls(), Calls{});

  h.controls->pointer_down(Controls::kMouse, 960, 440);  // the panel's own button works
  h.controls->pointer_up(Controls::kMouse, 960, 440);
  EXPECT_EQ(h.calls(), Calls{"click:Resume"});
  EXPECT_FALSE(h.pause_panel->active_self());
  EXPECT_FALSE(h.controls->blocked());
}

TEST(DesktopControls, PauseKeyPausesPlayAndResumesFromThePanel) {
  Hud h;
  EXPECT_TRUE(h.controls->pause_toggle());
  EXPECT_EQ(h.calls(), Calls{"click:Pause"});
  EXPECT_TRUE(h.pause_panel->active_self());
  EXPECT_FALSE(h.controls->pause_if_playing()) << "already paused: losing focus does nothing more";
  EXPECT_TRUE(h.controls->pause_toggle());
  EXPECT_EQ(h.calls(), Calls{"click:Resume"});
  EXPECT_TRUE(h.controls->pause_if_playing());
  EXPECT_EQ(h.calls(), Calls{"click:Pause"});
}

TEST(DesktopControls, NoPauseWhereNoPauseControlIsShown) {
  Hud h;
  h.e.find_path("Canvas/Hud/Pause")->set_active(false);  // a menu, say
  h.controls->invalidate();
  EXPECT_FALSE(h.controls->pause_toggle());
  EXPECT_FALSE(h.controls->pause_if_playing());
  EXPECT_EQ(h.calls(), Calls{});
}

TEST(DesktopControls, KeysTapTheShownControlOnly) {
  Hud h;
  EXPECT_TRUE(h.controls->reload());
  EXPECT_EQ(h.calls(), Calls{"click:Reload"});
  h.e.find_path("Canvas/Hud/Reload")->get<eng::Button>()->interactable = false;
  h.controls->invalidate();
  EXPECT_FALSE(h.controls->reload());
  h.fire->set_active(false);
  h.controls->invalidate();
  h.controls->fire_down();
  h.controls->fire_up();
  EXPECT_EQ(h.calls(), Calls{});
  EXPECT_FALSE(h.controls->can_look()) << "no weapon in hand: no view to turn";
}

TEST(DesktopControls, DraggingAListScrollsInsteadOfChoosing) {
  struct Case {
    const char* what;
    float move_to;
    float position;
    Calls calls;
    float pixels_per_point = 1;
  };
  // The content overhangs the view by 800 units: dragging 80 to the left moves a tenth along.
  // The slop is in window points: three pixels each on a dense screen.
  const Case cases[] = {{"a drag", 880, 0.1f, {}},
                        {"a wobble within the slop", 955, 0, {"click:Item0"}},
                        {"a finger's wobble of 10 points on a dense screen", 930, 0, {"click:Item0"}, 3},
                        {"a drag on a dense screen", 880, 0.1f, {}, 3}};
  for (const Case& c : cases) {
    Hud h;
    h.controls->set_pixels_per_point(c.pixels_per_point);
    h.controls->pointer_down(2, 960, 540);
    h.controls->pointer_move(2, c.move_to, 540);
    h.controls->pointer_up(2, c.move_to, 540);
    EXPECT_NEAR(h.list->get<eng::ScrollView>()->horizontal_position, c.position, 1e-5) << c.what;
    EXPECT_EQ(h.calls(), c.calls) << c.what;
  }
}

// The wheel and the list keys slide the list by widths of it, and the next tap meets what slid
// under it. The content overhangs the 400-unit view by 800: a quarter of the view is 0.125.
TEST(DesktopControls, TheWheelAndKeysSlideTheListAndTapsMeetWhatSlidUnder) {
  Hud h;
  auto at = [&] { return h.list->get<eng::ScrollView>()->horizontal_position; };
  const struct {
    const char* what;
    float views;  // NAN: to the end given by `to`
    float to;
    float position;
  } steps[] = {{"a notch on", 0.25f, 0, 0.125f}, {"a page on", 1, 0, 0.625f},
               {"past the end", 1, 0, 1},        {"a notch back", -0.25f, 0, 0.875f},
               {"to the start", NAN, 0, 0},      {"back past it", -1, 0, 0},
               {"to the end", NAN, 1, 1}};
  for (const auto& s : steps) {
    EXPECT_TRUE(std::isnan(s.views) ? h.controls->scroll_to(s.to) : h.controls->scroll(s.views)) << s.what;
    EXPECT_NEAR(at(), s.position, 1e-5) << s.what;
  }
  h.controls->scroll_to(0.5f);  // Item1 slides into the view's middle
  h.controls->pointer_down(Controls::kMouse, 960, 540);
  h.controls->pointer_up(Controls::kMouse, 960, 540);
  EXPECT_EQ(h.calls(), Calls{"click:Item1"});
}

TEST(DesktopControls, NothingSlidesWhereNoListCanSlide) {
  struct Case {
    const char* what;
    void (*set_up)(Hud&);
  };
  const Case cases[] = {
      {"a panel covers the list", [](Hud& h) { h.pause_panel->set_active(true); }},
      {"its content fits",
       [](Hud& h) { h.e.find_path("Canvas/Hud/List/Content")->get<eng::RectLayout>()->width = 400; }},
      {"no list shown", [](Hud& h) { h.list->set_active(false); }},
  };
  for (const Case& c : cases) {
    Hud h;
    c.set_up(h);
    h.controls->invalidate();
    EXPECT_FALSE(h.controls->scroll(1, 960, 540)) << c.what;
    EXPECT_FALSE(h.controls->scroll_to(1)) << c.what;
    EXPECT_EQ(h.list->get<eng::ScrollView>()->horizontal_position, 0) << c.what;
  }
}

// Only a click on a button that cannot be pressed is refused, and it is told once.
TEST(DesktopControls, AClickOnALockedButtonIsRefusedOnce) {
  struct Case {
    const char* what;
    bool locked;
    float up_x, up_y;  // the press is at the view's middle, over Item1
    bool refused;
    Calls calls;
  };
  const Case cases[] = {{"locked, clicked", true, 962, 540, true, {}},
                        {"locked, dragged: the list scrolls", true, 860, 540, false, {}},
                        {"locked, slid off the list", true, 960, 900, false, {}},
                        {"open, clicked", false, 962, 540, false, {"click:Item1"}}};
  for (const Case& c : cases) {
    Hud h;
    h.controls->scroll_to(0.5f);
    eng::Object* item = h.e.find_path("Canvas/Hud/List/Content/Item1").get();
    item->get<eng::Button>()->interactable = !c.locked;
    h.controls->invalidate();
    h.controls->pointer_down(5, 960, 540);
    h.controls->pointer_move(5, c.up_x, c.up_y);
    h.controls->pointer_up(5, c.up_x, c.up_y);
    EXPECT_EQ(h.controls->take_refused(), c.refused ? item : nullptr) << c.what;
    EXPECT_EQ(h.controls->take_refused(), nullptr) << "told once: " << c.what;
    EXPECT_EQ(h.calls(), c.calls) << c.what;
  }
}

// The fire control as a rifle's: it fires as it goes down and on while held, at the rate of the
// shown one of two models; a second model of its own rate, and the sniper's once per press.
struct HeldFire : Hud {
  eng::Object* slow = nullptr;
  eng::Object* fast = nullptr;
  explicit HeldFire(bool record = false) : Hud(record) {
    auto& b = *fire->get<eng::Button>();
    b.on_click = {};
    b.on_hold = binding_to(*tally, "shot");
    slow = &widget(e, "Slow", {}, {});
    slow->add<eng::RepeatRate>().per_second = 10;
    fast = &widget(e, "Fast", {}, {});
    fast->add<eng::RepeatRate>().per_second = 12;
    fast->set_active(false);
    b.repeat_by = {slow->ref(), fast->ref()};
  }
  int shots() {
    int n = 0;
    for (const std::string& c : calls()) n += c == "shot";
    return n;
  }
  // Holds for `seconds` of game time in frames of `dt`, as the window does before each frame.
  void hold_for(float seconds, float dt) {
    for (int i = 0; i < static_cast<int>(seconds / dt); ++i) controls->hold(dt);
  }
};

TEST(DesktopControls, AHeldRifleFiresOnThePressThenAtItsModelsRateAtAnyFrameRate) {
  for (float hz : {30.0f, 60.0f, 144.0f, 240.0f}) {
    HeldFire h;
    h.controls->pointer_down(7, 1720, 860);
    EXPECT_EQ(h.calls(), (Calls{"down", "shot"})) << "the press fires at once, at " << hz << " Hz";
    h.hold_for(0.95f, 1 / hz);
    EXPECT_EQ(h.shots(), 9) << "10 a second, after the first, at " << hz << " Hz";
    h.controls->pointer_up(7, 1720, 860);
    EXPECT_EQ(h.calls(), Calls{"up"}) << "a release fires nothing";
    h.hold_for(1, 1 / hz);
    EXPECT_EQ(h.shots(), 0) << "let go, it stays quiet";
  }
  // The other model in hand: its own rate, for the mouse's button and the trigger alike.
  HeldFire h;
  h.slow->set_active(false);
  h.fast->set_active(true);
  h.controls->fire_down();
  h.hold_for(1.0f - 1e-3f, 1 / 60.0f);
  EXPECT_EQ(h.shots(), 1 + 11);
  h.controls->fire_up();
  EXPECT_EQ(h.calls(), Calls{"up"});
}

TEST(DesktopControls, AHeldFireControlStopsWhenPausedLetGoOrNotRepeating) {
  struct Case {
    const char* what;
    void (*during)(HeldFire&);
    float game_dt;  // the game time each frame brings
    int shots;      // over a second held, the press's own shot included
  };
  const Case cases[] = {
      {"held", [](HeldFire&) {}, 1 / 60.0f, 10},
      {"the game paused: frames run, no game time passes", [](HeldFire&) {}, 0, 1},
      {"focus lost: every pointer lets go", [](HeldFire& h) { h.controls->release_all(); }, 1 / 60.0f, 1},
      {"no model with a rate shown (the sniper's): once a press", [](HeldFire& h) { h.slow->set_active(false); },
       1 / 60.0f, 1},
      {"the control hidden (the weapon switched)", [](HeldFire& h) { h.fire->set_active(false); }, 1 / 60.0f, 1},
  };
  for (const Case& c : cases) {
    HeldFire h;
    h.controls->pointer_down(3, 1720, 860);
    c.during(h);
    for (int i = 0; i < 59; ++i) h.controls->hold(c.game_dt);
    EXPECT_EQ(h.shots(), c.shots) << c.what;
  }
}

TEST(DesktopControls, RecordingWritesWhatEachPressDid) {
  struct Case {
    const char* what;
    bool frame_between;
    std::vector<std::string> script;
  };
  const Case cases[] = {
      {"a tap between two frames is the fire command", false, {"fire", "frames 1"}},
      {"a held trigger keeps its parts",
       true,
       {"call DeskTally.down", "frames 1", "call DeskTally.shot", "call DeskTally.up", "frames 1"}},
  };
  for (const Case& c : cases) {
    Hud h(true);
    h.controls->fire_down();
    if (c.frame_between) h.recorder.frame();
    h.controls->fire_up();
    h.recorder.frame();
    EXPECT_EQ(h.script(), c.script) << c.what;
  }
  HeldFire held(true);
  held.controls->fire_down();
  held.recorder.frame();
  held.controls->hold(0.1f);
  held.recorder.frame();
  held.controls->fire_up();
  held.recorder.frame();
  EXPECT_EQ(held.script(),
            (std::vector<std::string>{"call DeskTally.down", "call DeskTally.shot", "frames 1", "call DeskTally.shot",
                                      "frames 1", "call DeskTally.up", "frames 1"}))
      << "a held rifle's repeats are in the script, so a replay fires as often";
  Hud h(true);
  h.controls->pause_toggle();
  h.controls->pointer_down(Controls::kMouse, 960, 440);
  h.controls->pointer_up(Controls::kMouse, 960, 440);
  EXPECT_EQ(h.script(), (std::vector<std::string>{"button Pause", "button Resume"}));
}

}  // namespace
