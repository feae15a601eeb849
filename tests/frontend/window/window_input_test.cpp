// The window driven as a person drives it: the real X server's input, made by xdotool, through
// SDL and the window's own table of events into the game. A mouse moved in a level turns the
// view and leaves the magazine full; a click fires once as it goes down; the button held fires on
// at the rifle's rate until it is let go; focus lost lets go of it and pauses; a 2 s stall moves
// the game by one clamped frame; SDL's virtual gamepad looks, fires, reloads, switches, scopes
// and pauses; Esc frees the pointer and pauses; the menu keeps the pointer free; the wheel and
// the list keys slide the level list, and a click on a locked level says it is locked.
//
// It moves the pointer of whatever display it is on, so it runs only where the test
// desktop.window_input starts it, on a virtual display of its own (SHOOTER_WINDOW_TESTS=1);
// elsewhere every case is skipped.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Exports.h"
#include "Game.h"
#include "menu/MainMenu.h"
#include "platform/anim/Animator.h"
#include "platform/core/Camera.h"
#include "platform/core/Object.h"
#include "platform/frontend/window/Desktop.h"
#include "support/FreshGame.h"
#include "weapons/Raycast_Shooting.h"
#include "weapons/SniperShooting.h"

namespace {

// Level 1 with the first rifle, in a 1280x720 window that shows a script's frames at their pace
// and takes the display's input between them.
class Window {
 public:
  Window() {
    ok_ = fresh_.started();
    if (!ok_) return;
    desk_ = std::make_unique<eng::desktop::Desktop>(engine(), game::exports());
    std::string err;
    ok_ = desk_->open(eng::desktop::WindowOptions{}, err);
    EXPECT_TRUE(ok_) << err;
    if (!ok_) return;
    desk_->pace_scripts(true);
    engine().frame();
    desk_->show();
  }

  bool ok() const { return ok_; }
  eng::Engine& engine() { return fresh_.game().engine(); }
  eng::desktop::Desktop& desk() { return *desk_; }

  void frames(int n) {
    for (int i = 0; i < n; ++i) desk_->scripted_frame();
  }
  // Frames until `done` holds; whether it came to hold. The limit only stops a hang: on a
  // loaded machine the display's events may take seconds to arrive.
  bool frames_until(const std::function<bool()>& done, int limit = 60 * 30) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      desk_->scripted_frame();
    }
    return done();
  }

  bool play_level_1() {
    MainMenu::currentlevel = 1;
    MainMenu::rifle_code = 1;
    engine().request_load("Gameplay");
    return frames_until([this] { return engine().scene_name() == "Gameplay" && desk_->mouse_captured(); });
  }

  float yaw() {
    const eng::Camera* c = eng::Camera::main_camera(engine());
    return c ? c->object().rotation().euler_degrees().y : NAN;
  }
  // The rifle's "rifleFiring": set by a shot, cleared by the fire control's release.
  bool firing() {
    const Raycast_Shooting* r = engine().find_first<Raycast_Shooting>();
    const eng::Animator* a = r ? r->object().get<eng::Animator>() : nullptr;
    return a && a->get_bool("rifleFiring");
  }
  float magazine() {
    const Raycast_Shooting* r = engine().find_first<Raycast_Shooting>();
    return r ? r->currentBullets : NAN;
  }
  float sniper_magazine() {
    const SniperShooting* r = engine().find_first<SniperShooting>();
    return r ? r->currentBullets : NAN;
  }
  float fov() {
    const eng::Camera* c = eng::Camera::main_camera(engine());
    return c ? c->field_of_view : NAN;
  }
  bool shown(const std::string& path) {
    const eng::Object* o = engine().find_path(path).get();
    return o && o->active_in_hierarchy();
  }

 private:
  testing_support::FreshGame fresh_;
  std::unique_ptr<eng::desktop::Desktop> desk_;
  bool ok_ = false;
};

// The display's input, as a person's hand makes it.
void xdotool(const std::string& args) {
  const std::string line = "xdotool " + args;
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

class WindowInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("SHOOTER_WINDOW_TESTS"))
      GTEST_SKIP() << "drives the display's pointer: run by desktop.window_input on a virtual display";
  }
};

TEST_F(WindowInput, InALevelTheMouseLooksWithoutFiringAndTheButtonFiresOnThePressAndWhileHeld) {
  Window w;
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.play_level_1()) << "the pointer is not captured in the level";
  w.frames(10);
  const float before = w.yaw();
  ASSERT_EQ(w.magazine(), 50);

  // 300 counts to the right, with no button held: 30 degrees at the default sensitivity.
  for (int i = 0; i < 5; ++i) xdotool("mousemove_relative -- 60 0");
  ASSERT_TRUE(w.frames_until([&] { return std::fabs(w.yaw() - before) > 25; })) << "turned " << w.yaw() - before;
  w.frames(10);
  EXPECT_NEAR(w.yaw() - before, 30, 3);
  EXPECT_EQ(w.magazine(), 50) << "looking spent rounds";

  // A click: one shot, in the frame the press arrives in (the release follows it at once).
  xdotool("click 1");
  ASSERT_TRUE(w.frames_until([&] { return w.magazine() < 50; }));
  ASSERT_TRUE(w.frames_until([&] { return !w.firing(); })) << "the release never came";
  w.frames(20);
  EXPECT_EQ(w.magazine(), 49);

  // Held: the press fires at once, then the first rifle's 6 a second of game time, through a turn.
  xdotool("mousedown 1");
  ASSERT_TRUE(w.frames_until([&] { return w.magazine() < 49; })) << "the press did not fire";
  const double pressed = w.engine().time();
  EXPECT_EQ(w.magazine(), 48) << "more than one shot as the button went down";
  xdotool("mousemove_relative -- -50 0");
  w.frames_until([&] { return w.engine().time() - pressed >= 1 - 1e-6; });
  EXPECT_EQ(w.magazine(), 48 - 6) << "a second held";
  xdotool("mouseup 1");
  ASSERT_TRUE(w.frames_until([&] { return !w.firing(); })) << "the release never came";
  const float let_go = w.magazine();
  EXPECT_GE(let_go, 48 - 8) << "fired on after the second";
  w.frames(30);
  EXPECT_EQ(w.magazine(), let_go) << "fired after the release";
}

TEST_F(WindowInput, EscFreesThePointerAndPausesAndTheMenuKeepsItFree) {
  Window w;
  ASSERT_TRUE(w.ok());
  w.frames(5);
  EXPECT_FALSE(w.desk().mouse_captured()) << "captured in the menu";
  ASSERT_TRUE(w.play_level_1());
  xdotool("key Escape");
  ASSERT_TRUE(w.frames_until([&] { return w.shown("Canvas/Pause"); })) << "Esc did not pause";
  EXPECT_FALSE(w.desk().mouse_captured());
  // Free again, the pointer moves without turning the view.
  const float before = w.yaw();
  xdotool("mousemove_relative -- 200 0");
  w.frames(20);
  EXPECT_EQ(w.yaw(), before);
}

// The window fills the virtual display, so the display's points are the window's pixels.
TEST_F(WindowInput, TheWheelAndTheKeysSlideTheLevelListAndALockedLevelSaysSo) {
  Window w;
  ASSERT_TRUE(w.ok());
  MainMenu* menu = w.engine().find_first<MainMenu>();
  ASSERT_NE(menu, nullptr);
  for (const char* b : {"Play", "Rifle1", "Select"}) menu->butonsarg(b);
  ASSERT_TRUE(w.frames_until([&] { return w.shown("Canvas/LevelSelectionPanel"); }));
  eng::ScrollView* list = menu->levelChange.get();
  ASSERT_NE(list, nullptr);
  auto at = [&] { return list->horizontal_position; };
  float px = 0, py = 0;
  ASSERT_TRUE(w.desk().locate("Level2", px, py));
  xdotool("mousemove " + std::to_string(std::lround(px)) + " " + std::to_string(std::lround(py)));
  w.frames(5);

  xdotool("click 5");  // the wheel, a notch down
  ASSERT_TRUE(w.frames_until([&] { return at() > 0; })) << "the wheel did not slide the list";
  EXPECT_LT(at(), 0.2f) << "a notch is a quarter of the view";
  const struct {
    const char* key;
    std::function<bool(float)> holds;
  } keys[] = {{"End", [](float p) { return p == 1; }},
              {"Left", [](float p) { return p < 1 && p > 0.8f; }},
              {"Home", [](float p) { return p == 0; }},
              {"Next", [](float p) { return p > 0.2f && p < 0.4f; }},  // Page Down: the view's width
              {"Home", [](float p) { return p == 0; }}};
  for (const auto& k : keys) {
    xdotool(std::string("key ") + k.key);
    EXPECT_TRUE(w.frames_until([&] { return k.holds(at()); })) << k.key << " left the list at " << at();
  }

  // Level 2 is locked in a fresh game: the click stays in the menu and says so, for a moment.
  const std::string note = "Level 2 is locked: win the level before it to open it.";
  EXPECT_FALSE(w.desk().showing(note));
  xdotool("click 1");
  ASSERT_TRUE(w.frames_until([&] { return w.desk().showing(note); })) << "no word of the lock";
  EXPECT_TRUE(w.shown("Canvas/LevelSelectionPanel"));
  EXPECT_TRUE(w.frames_until([&] { return !w.desk().showing(note); }, 60 * 4)) << "the note stays";
  EXPECT_EQ(w.engine().scene_name(), "MainMenu");
}

// Focus lost while the button holds the trigger (another window came up): the hold lets go,
// the level pauses, and nothing fires until a new press after resuming.
TEST_F(WindowInput, FocusLostLetsGoOfTheHeldTriggerAndPausesTheLevel) {
  Window w;
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.play_level_1());
  xdotool("mousedown 1");
  ASSERT_TRUE(w.frames_until([&] { return w.magazine() < 49; })) << "the held button did not fire on";
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  ASSERT_EQ(SDL_PushEvent(&lost), 1) << SDL_GetError();
  ASSERT_TRUE(w.frames_until([&] { return w.shown("Canvas/Pause"); })) << "focus lost did not pause";
  EXPECT_EQ(w.engine().time_scale(), 0);
  EXPECT_FALSE(w.firing()) << "the trigger is still held";
  const float left = w.magazine();
  xdotool("mouseup 1");
  w.frames(30);
  EXPECT_EQ(w.magazine(), left);
}

// A stall of 2 s (the window dragged, a breakpoint) moves the game by one clamped frame.
TEST_F(WindowInput, AStallMovesTheGameByAtMostTheFrameClamp) {
  Window w;
  ASSERT_TRUE(w.ok());
  w.desk().begin_play("");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.desk().play_step());
  const double before = w.engine().time();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the stall itself, not a wait
  ASSERT_TRUE(w.desk().play_step());
  const double moved = w.engine().time() - before;
  EXPECT_GT(moved, 0);
  EXPECT_LE(moved, 0.1 + 1e-6) << "a 2 s stall moved the game " << moved << " s";
}

// A gamepad, plugged in as SDL's virtual one: its buttons and axes drive the level as a
// player's thumbs do.
class Pad {
 public:
  Pad() {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "test pad";
    index_ = SDL_JoystickAttachVirtualEx(&d);
    if (index_ >= 0) joy_ = SDL_JoystickOpen(index_);
  }
  ~Pad() {
    if (joy_) SDL_JoystickClose(joy_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
  }
  bool ok() const { return joy_ != nullptr; }
  // Whether the window has taken the pad up as a game controller (it does so at the event
  // that announces it, which a loaded machine may deliver some frames later).
  bool taken() const { return joy_ && SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(joy_)) != nullptr; }
  void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joy_, b, down ? 1 : 0); }
  void axis(SDL_GameControllerAxis a, float v) { SDL_JoystickSetVirtualAxis(joy_, a, static_cast<Sint16>(v * 32767)); }
  // A trigger pulled `v` of its way: the virtual axis spans the whole range, which SDL's mapping
  // reads as the trigger at rest at its bottom.
  void trigger(SDL_GameControllerAxis a, float v) {
    SDL_JoystickSetVirtualAxis(joy_, a, static_cast<Sint16>(-32768 + v * 65535));
  }
  // A press and release, a frame or two apart, as a thumb taps.
  template <class W>
  void tap(W& w, SDL_GameControllerButton b) {
    button(b, true);
    w.frames(2);
    button(b, false);
    w.frames(2);
  }

 private:
  int index_ = -1;
  SDL_Joystick* joy_ = nullptr;
};

TEST_F(WindowInput, AGamepadLooksFiresReloadsSwitchesScopesAndPauses) {
  Window w;
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.play_level_1());
  Pad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  for (auto t : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}) pad.trigger(t, 0);
  ASSERT_TRUE(w.frames_until([&] { return pad.taken(); })) << "the window never took the pad up";
  w.frames(5);

  // The right stick looks: full right turns the view 150 degrees a second.
  const float before = w.yaw();
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 1);
  ASSERT_TRUE(w.frames_until([&] { return std::fabs(w.yaw() - before) > 10; })) << "the stick did not turn the view";
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
  w.frames(3);
  const float stopped = w.yaw();
  w.frames(10);
  EXPECT_EQ(w.yaw(), stopped) << "the view turns on with the stick centred";
  EXPECT_EQ(w.magazine(), 50);

  // The right trigger: a shot as it is pulled, the rifle's 6 a second while held, none after.
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
  ASSERT_TRUE(w.frames_until([&] { return w.magazine() < 50; })) << "the trigger did not fire";
  const double pulled = w.engine().time();
  w.frames_until([&] { return w.engine().time() - pulled >= 1 - 1e-6; });
  EXPECT_EQ(w.magazine(), 49 - 6) << "a second held";
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  ASSERT_TRUE(w.frames_until([&] { return !w.firing(); })) << "the trigger's release never came";
  const float let_go = w.magazine();
  w.frames(30);
  EXPECT_EQ(w.magazine(), let_go) << "fired after the release";

  // X reloads, Y switches to the sniper, the left trigger scopes in and out.
  pad.tap(w, SDL_CONTROLLER_BUTTON_X);
  ASSERT_TRUE(w.frames_until([&] { return w.magazine() == 50; })) << "X did not reload";
  pad.tap(w, SDL_CONTROLLER_BUTTON_Y);
  ASSERT_TRUE(w.frames_until([&] { return w.shown("Canvas/Gameplay/Fire2"); })) << "Y did not switch";
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
  ASSERT_TRUE(w.frames_until([&] { return w.sniper_magazine() == 0; })) << "the sniper did not fire";
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  const float normal = w.fov();
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);
  ASSERT_TRUE(w.frames_until([&] { return w.fov() < normal; })) << "the left trigger did not scope in";
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
  w.frames(3);
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);
  ASSERT_TRUE(w.frames_until([&] { return w.fov() == normal; })) << "the left trigger did not scope out";
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);

  // Start pauses and resumes.
  pad.tap(w, SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(w.frames_until([&] { return w.shown("Canvas/Pause"); })) << "Start did not pause";
  EXPECT_EQ(w.engine().time_scale(), 0);
  pad.tap(w, SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(w.frames_until([&] { return !w.shown("Canvas/Pause"); })) << "Start did not resume";
  EXPECT_EQ(w.engine().time_scale(), 1);
}

// The menus with a pad alone: the d-pad moves a ringed focus between the buttons (the scene's
// and the desktop's own), A presses the focused one, B goes back.
TEST_F(WindowInput, AGamepadAloneFindsItsWayThroughTheMenus) {
  Window w;
  ASSERT_TRUE(w.ok());
  Pad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  for (auto t : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}) pad.trigger(t, 0);
  ASSERT_TRUE(w.frames_until([&] { return pad.taken(); })) << "the window never took the pad up";
  w.frames(5);
  EXPECT_EQ(w.desk().focused(), "") << "focused before the pad was touched";
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  ASSERT_TRUE(w.frames_until([&] { return !w.desk().focused().empty(); })) << "the d-pad focused nothing";
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  w.frames(2);
  // Every direction the d-pad takes, until Play has the focus.
  const SDL_GameControllerButton ways[] = {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                                           SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_LEFT};
  std::vector<std::string> seen;
  for (int i = 0; i < 24 && w.desk().focused() != "Play"; ++i) {
    pad.tap(w, ways[(i / 3) % 4]);
    seen.push_back(w.desk().focused());
  }
  ASSERT_EQ(w.desk().focused(), "Play") << "went through " << testing::PrintToString(seen);
  pad.tap(w, SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(w.frames_until([&] { return w.shown("Canvas/RifleSelectionPanel"); })) << "A did not press Play";
  pad.tap(w, SDL_CONTROLLER_BUTTON_B);
  ASSERT_TRUE(w.frames_until([&] { return !w.shown("Canvas/RifleSelectionPanel"); })) << "B did not go back";
  EXPECT_EQ(w.engine().scene_name(), "MainMenu");
  // The desktop's own controls too: past the menu's buttons the focus reaches the Settings
  // button, A opens the panel, the d-pad goes over its rows to a "+" and to "Done", and A on
  // "Done" closes it.
  const auto walk_to = [&](const std::string& name, std::initializer_list<SDL_GameControllerButton> turns) {
    std::vector<std::string> path;
    for (int i = 0; i < 40 && w.desk().focused() != name; ++i) {
      pad.tap(w, *(turns.begin() + (i / 4) % turns.size()));
      path.push_back(w.desk().focused());
    }
    EXPECT_EQ(w.desk().focused(), name) << "went through " << testing::PrintToString(path);
    return w.desk().focused() == name;
  };
  ASSERT_TRUE(walk_to("Settings", {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_LEFT}));
  pad.tap(w, SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(w.frames_until([&] { return w.desk().showing("Done"); })) << "A did not open the settings";
  ASSERT_TRUE(walk_to("+", {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}));
  // The slider through the pad's own presses: right and left step it, A leaves it where it is
  // (a press at its centre would set it half way).
  ASSERT_TRUE(walk_to("UI scale", {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT}));
  ASSERT_TRUE(w.desk().showing("100%"));
  pad.tap(w, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_TRUE(w.frames_until([&] { return w.desk().showing("110%"); })) << "right did not step the slider up";
  pad.tap(w, SDL_CONTROLLER_BUTTON_A);
  w.frames(3);
  EXPECT_TRUE(w.desk().showing("110%")) << "A moved the slider";
  pad.tap(w, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  pad.tap(w, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_TRUE(w.frames_until([&] { return w.desk().showing("90%"); })) << "left did not step the slider down";
  EXPECT_EQ(w.desk().focused(), "UI scale") << "stepping the slider moved the focus off it";
  ASSERT_TRUE(walk_to("Done", {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}));
  pad.tap(w, SDL_CONTROLLER_BUTTON_A);
  EXPECT_TRUE(w.frames_until([&] { return !w.desk().showing("Done"); })) << "A on Done left the settings open";
}

}  // namespace
