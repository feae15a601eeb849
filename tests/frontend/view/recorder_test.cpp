// The recorder: script lines for presses, frames and view turns, numbers that read back
// exactly, and a session played through the desktop's controls that a headless run of the
// recorded script replays to the same trace and the same state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "DesktopFixture.h"
#include "Exports.h"
#include "Game.h"
#include "platform/core/Camera.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/frontend/view/Controls.h"
#include "platform/frontend/view/Recorder.h"
#include "support/Harness.h"

namespace {

using namespace desktop_fixture;
using eng::desktop::Recorder;
using Lines = std::vector<std::string>;

// Blank lines and lines starting with '#' are dropped, so the expected lists below hold commands
// alone.
Lines commands(const Recorder& r) {
  Lines out;
  std::istringstream in(r.text());
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') out.push_back(l);
  return out;
}

TEST(DesktopRecorder, FramesRunTogetherAndOnlyChangesOfFrameTimeAreWritten) {
  Recorder r;
  r.set_dt(1.0f / 60.0f);  // what a headless run starts with: nothing to write
  r.frame();
  r.frame();
  r.set_dt(0.02f);
  r.frame();
  r.set_dt(0.02f);
  r.frame();
  r.line("button Pause");
  r.frame();
  EXPECT_EQ(commands(r), (Lines{"frames 2", "dt 0.02", "frames 2", "button Pause", "frames 1"}));
  EXPECT_EQ(r.frames(), 5u);
}

// A look gives the whole view angle, not a step, so a later one replaces an earlier one: 10 then
// 12.5 leaves 12.5. The look before "fire" has to stay, because the shot depends on where the view
// pointed at that moment.
TEST(DesktopRecorder, TurnsWithNothingBetweenKeepOnlyTheLast) {
  Recorder r;
  r.look(10, 0);
  r.look(12.5f, -3);
  r.line("fire");
  r.look(14, -3);
  r.frame();
  EXPECT_EQ(commands(r), (Lines{"look 12.5 -3", "fire", "look 14 -3", "frames 1"}));
}

// fold swaps all lines written since the mark for a single one, but only while no frame has run
// since. After a frame it returns false and leaves the lines alone, as joining them would lose the
// time between them.
TEST(DesktopRecorder, FoldOnlyWithinOneFrameGap) {
  Recorder r;
  auto m = r.mark();
  r.line("call A.down");
  r.line("call A.shot");
  EXPECT_TRUE(r.fold(m, "fire"));
  r.frame();
  auto m2 = r.mark();
  r.line("call A.down");
  r.frame();
  EXPECT_FALSE(r.fold(m2, "fire"));
  EXPECT_EQ(commands(r), (Lines{"fire", "frames 1", "call A.down", "frames 1"}));
}

TEST(DesktopRecorder, NumbersReadBackAsTheSameFloat) {
  // 179.999985f and -84.9999924f are the floats right next to 180 and -85, so printing too few
  // digits would turn them into their neighbours.
  const float values[] = {1.0f / 60.0f, 0.1f,        1e-4f,         0.0166666675f, 33.3333321f,
                          -84.9999924f, 179.999985f, 0.0123456791f, 1.0f / 3.0f};
  for (float v : values) {
    Recorder r;
    r.look(v, -v);
    std::string line = commands(r).at(0);
    // Skips the five characters of "look ", leaving the two numbers.
    std::istringstream in(line.substr(5));
    std::string yaw, pitch;
    in >> yaw >> pitch;
    EXPECT_EQ(static_cast<float>(std::strtod(yaw.c_str(), nullptr)), v) << line;
    EXPECT_EQ(static_cast<float>(std::strtod(pitch.c_str(), nullptr)), -v) << line;
  }
}

TEST(DesktopRecorder, BindingsBecomeTheScriptsOwnCommands) {
  eng::Engine e;
  eng::Object& a = *e.create_object("A").get();
  auto& first = a.add<DeskTally>();
  eng::Object& b = *e.create_object("B").get();
  // Created after the first on purpose: a call line names a type, not an object, so it can only
  // mean the first one.
  auto& second = b.add<DeskTally>();
  struct Case {
    const char* what;
    eng::Binding binding;
    const char* line;
  };
  const Case cases[] = {
      {"the dispatcher with a word", binding_to(first, "hit", std::string("Restart")), "button Restart"},
      {"another operation", binding_to(first, "shot"), "call DeskTally.shot"},
      {"a number argument", binding_to(first, "hit", int32_t{3}), "call DeskTally.hit 3"},
      {"not the first of its type: no line reaches it", binding_to(second, "shot"), ""},
      {"a word with a space cannot be written", binding_to(first, "hit", std::string("two words")), ""},
      {"unbound", eng::Binding{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(eng::desktop::script_line_for(e, c.binding, ""), c.line) << c.what;
  // The game's level choice, called with a number, is the scripted `level N`.
  EXPECT_EQ(eng::desktop::script_line_for(e, binding_to(first, "hit", int32_t{3}), "DeskTally.hit"), "level 3");
  // The operation's name alone does not make a level line; with a word as its argument it stays a
  // button line.
  EXPECT_EQ(eng::desktop::script_line_for(e, binding_to(first, "hit", std::string("Restart")), "DeskTally.hit"),
            "button Restart");
}

// --- A session played through the controls, then replayed headless ------------------------

std::string value(eng::Engine& e, const std::string& type, const std::string& field) {
  // A type, component or field that is not found gives "missing" instead of a null dereference.
  const eng::TypeInfo* t = eng::Registry::get().find(type);
  eng::Component* c = t ? e.find_first(*t) : nullptr;
  const eng::FieldInfo* f = t ? t->field(field) : nullptr;
  return c && f ? f->codec->print(f->address(c)) : "missing";
}

// Puts the state into one string, so that a failed comparison prints both sides whole. The view is
// left out when there is no main camera.
std::string state_of(eng::Engine& e) {
  std::string s = "scene " + std::to_string(e.scene_index()) + " time " + eng::format_float(e.time()) + " scale " +
                  eng::format_float(e.time_scale());
  if (eng::Camera* cam = eng::Camera::main_camera(e)) {
    eng::Vec3 a = cam->object().rotation().euler_degrees();
    s += " view " + eng::format_float(a.x) + "," + eng::format_float(a.y);
  }
  s +=
      " bullets " + value(e, "Raycast_Shooting", "currentBullets") + "/" + value(e, "Raycast_Shooting", "totalBullets");
  s += " enemies " + value(e, "GameManager", "enemycounter");
  return s;
}

TEST(DesktopRecorder, APlayedSessionReplaysHeadlessToTheSameTraceAndState) {
  // Separate folders, so the replay does not start from what the played session saved.
  testing_support::TempDir played_data, replay_data;
  Recorder rec(game::exports().commands.level);
  std::ostringstream played_trace;
  std::string played_state;
  {
    game::Options o;
    o.data_dir = played_data.path();
    game::Game g(o);
    // Set before start, so the trace also holds what starting the game writes.
    eng::set_trace_sink([&](std::string_view l) { played_trace << l << '\n'; });
    std::string err;
    ASSERT_TRUE(g.start(err)) << err;
    eng::Engine& e = g.engine();
    e.frame();  // the launch, at the default frame time, as a scripted run has it
    eng::ControlNames names;
    names.fire = {"Fire", "Fire2"};
    names.reload = {"Reload", "Reload2"};
    eng::desktop::Controls c(
        e, names, [&] { return eng::desktop::layout_ui(e, 1280, 720); }, &rec);
    // Uneven frame times, as a real window measures them.
    int n = 0;
    // The engine and the recorder get the same frame time before each frame. n carries on across
    // calls, so the times cycle through 0.012, 0.0157, 0.0194, 0.0231 and 0.0268 s. The layout is
    // invalidated because the frame may have moved or hidden buttons.
    auto frames = [&](int count) {
      for (int i = 0; i < count; ++i, ++n) {
        const float dt = 0.012f + 0.0037f * static_cast<float>(n % 5);
        e.set_frame_time(dt);
        rec.set_dt(dt);
        e.frame();
        rec.frame();
        c.invalidate();
      }
    };
    // Presses the first button of that name that a covering panel does not hide. Items are in
    // canvas units and the pointer in window ones, hence to_window. The loop variable must stay a
    // reference, as its address gives the item's index.
    auto click = [&](const std::string& name) {
      const auto f = c.ui();
      for (const auto& it : f.items)
        if (it.button && it.object->name() == name && f.owned_by_cover(static_cast<int>(&it - f.items.data()))) {
          const auto r = f.to_window(it.rect);
          c.pointer_down(eng::desktop::Controls::kMouse, r.cx(), r.cy());
          c.pointer_up(eng::desktop::Controls::kMouse, r.cx(), r.cy());
          return;
        }
      FAIL() << "no shown button " << name;
    };
    frames(3);
    click("Play");
    frames(2);
    click("Rifle1");
    click("Select");
    frames(2);
    click("Level1");
    // At 0.097 s for every five frames, this is about 7.8 s of game time.
    frames(400);  // the loading wait, into the level
    ASSERT_EQ(e.scene_index(), 2);
    frames(5);
    EXPECT_TRUE(c.turn(20, -4));
    frames(3);
    // Press and release fall in different frames, so this shot is recorded as separate call lines,
    // while the tap after it folds into "fire".
    c.fire_down();  // held over frames
    frames(4);
    c.fire_up();
    c.fire_down();  // a tap between two frames
    c.fire_up();
    frames(2);
    EXPECT_TRUE(c.turn(-7.5f, 2));
    EXPECT_TRUE(c.reload());
    frames(10);
    EXPECT_TRUE(c.pause_toggle());
    frames(20);
    click("Resume");
    frames(30);
    played_state = state_of(e);
    g.services().prefs().flush();
    // Taken off before the replay, so that nothing later adds to played_trace.
    eng::set_trace_sink(nullptr);
  }
  const std::string script = rec.text();
  // The line breaks on both sides make this match a whole line, not a word within a longer one.
  EXPECT_NE(script.find("\nfire\n"), std::string::npos) << script;
  EXPECT_NE(script.find("level 1"), std::string::npos) << script;
  EXPECT_NE(script.find("call Raycast_Shooting.PointerDown"), std::string::npos) << script;

  std::string replayed_state;
  // The state is read in the callback, while the replay's engine still exists.
  auto r = testing_support::run_script(script, replay_data.path(), {},
                                       [&](eng::Engine& e) { replayed_state = state_of(e); });
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, played_trace.str());
  EXPECT_EQ(replayed_state, played_state);
  // Two shots (one held over frames, one tapped), then a reload: a full magazine off the reserve.
  EXPECT_NE(played_state.find("bullets 50/250"), std::string::npos) << played_state;
}

}  // namespace
