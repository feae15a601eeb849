// The animator: controller files, parameters, the default state, transitions (from a state and
// from any state), state-entry hooks, and the animation phase that evaluates live animators.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/Describe.h"
#include "platform/data/SceneLoader.h"
#include "support/Harness.h"

namespace {

using eng::Animator;
using eng::AnimatorStateInfo;
using testing_support::TempDir;

// Every hook run, in order: "Object:State".
std::vector<std::string> g_entered;
// What a RecordHook does after recording, for tests that make hooks act on the scene.
std::function<void(Animator&, const AnimatorStateInfo&)> g_action;

struct RecordHook : eng::StateHook {
  void on_state_enter(Animator& a, const AnimatorStateInfo& s) override {
    g_entered.push_back(a.object().name() + ":" + std::string(s.name));
    if (g_action) g_action(a, s);
  }
};
ENG_STATE_HOOK(RecordHook);

// Counts its own runs: shows whether each animator has hook objects of its own.
struct CountHook : eng::StateHook {
  int runs = 0;
  void on_state_enter(Animator& a, const AnimatorStateInfo& s) override {
    g_entered.push_back(a.object().name() + ":" + std::string(s.name) + "#" + std::to_string(++runs));
  }
};
ENG_STATE_HOOK(CountHook);

const char* const kEnemy = R"({
  "parameters": {"isRunning": false, "isShooting": false, "isDead": false, "isArmed": true},
  "default": "Idle",
  "states": [{"name": "Idle", "hooks": ["RecordHook"]},
             {"name": "Run", "hooks": ["RecordHook"]},
             {"name": "Shoot", "hooks": ["RecordHook", "CountHook"]},
             {"name": "Dead", "hooks": ["RecordHook"]}],
  "transitions": [{"from": "Idle", "to": "Run", "when": {"isRunning": true}},
                  {"from": "Run", "to": "Shoot", "when": {"isShooting": true, "isArmed": true}},
                  {"from": "Run", "to": "Idle", "when": {"isRunning": false}},
                  {"from": "Shoot", "to": "Run", "when": {"isShooting": false}},
                  {"from": "any", "to": "Dead", "when": {"isDead": true}}]
})";

class AnimTest : public ::testing::Test {
 protected:
  AnimTest() {
    assets.write("animators/enemy.json", kEnemy);
    g_entered.clear();
    g_action = nullptr;
  }
  ~AnimTest() override {
    g_action = nullptr;
    eng::set_trace_sink(nullptr);
  }

  // A scene of objects, each with an Animator naming `controller`; returns them in order.
  std::vector<Animator*> load(const std::vector<std::string>& names,
                              const std::string& controller = "animators/enemy.json") {
    nlohmann::json objs = nlohmann::json::array();
    for (auto& n : names)
      objs.push_back({{"name", n}, {"components", {{{"type", "Animator"}, {"controller", controller}}}}});
    std::string err;
    EXPECT_TRUE(loader.load_scene_text(e, "t.json", nlohmann::json{{"objects", objs}}.dump(), err)) << err;
    std::vector<Animator*> out;
    for (auto& n : names) {
      eng::Object* o = e.find_path(n).get();
      out.push_back(o ? o->get<Animator>() : nullptr);
    }
    return out;
  }
  Animator& one() {
    Animator* a = load({"E"})[0];
    EXPECT_NE(a, nullptr);
    return *a;
  }

  TempDir assets;
  eng::Engine e;
  eng::AnimationWorld& world = e.add_system<eng::AnimationWorld>();
  eng::SceneLoader loader{assets.path()};
};

using Strings = std::vector<std::string>;

TEST_F(AnimTest, DefaultStateIsEnteredWithItsHooksAtTheFirstFrame) {
  Animator& a = one();
  EXPECT_EQ(a.current_state_name(), "");
  EXPECT_TRUE(a.get_bool("isArmed"));  // the controller's starting values, before any frame
  EXPECT_FALSE(a.get_bool("isRunning"));

  e.frame();
  EXPECT_EQ(a.current_state_name(), "Idle");
  EXPECT_EQ(a.current_state(), 0);
  EXPECT_DOUBLE_EQ(a.state_entered_at(), e.time());
  EXPECT_EQ(g_entered, Strings{"E:Idle"});

  e.frame();
  e.frame();
  EXPECT_EQ(g_entered, Strings{"E:Idle"});  // entered once, not every frame
}

TEST_F(AnimTest, TransitionsFollowParametersInFileOrder) {
  Animator& a = one();
  e.frame();
  struct Step {
    std::vector<std::pair<const char*, bool>> set;
    const char* state;  // after the next frame
    Strings entered;    // the hook runs that frame adds
  };
  const Step steps[] = {
      {{{"isRunning", true}}, "Run", {"E:Run"}},
      {{{"isArmed", false}, {"isShooting", true}}, "Run", {}},  // Run -> Shoot is one condition short
      // Run -> Idle holds as well, but Run -> Shoot comes first in the file.
      {{{"isArmed", true}, {"isRunning", false}}, "Shoot", {"E:Shoot", "E:Shoot#1"}},
      {{{"isShooting", false}}, "Run", {"E:Run"}},
      {{}, "Idle", {"E:Idle"}},              // isRunning is still false
      {{{"isShooting", true}}, "Idle", {}},  // Idle has no way to Shoot
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Step& s = steps[i];
    g_entered.clear();
    for (auto& [name, value] : s.set) {
      a.set_bool(name, value);
      EXPECT_EQ(a.get_bool(name), value);
    }
    EXPECT_TRUE(g_entered.empty());  // nothing runs until the animation phase
    e.frame();
    EXPECT_EQ(a.current_state_name(), s.state);
    EXPECT_EQ(g_entered, s.entered);
  }
}

TEST_F(AnimTest, AnyStateTransitionGoesFirstAndNeverReentersItsTarget) {
  Animator& a = one();
  a.set_bool("isRunning", true);
  e.frame();
  e.frame();
  ASSERT_EQ(a.current_state_name(), "Run");
  // Run -> Shoot holds too, but transitions from any state are tried first.
  a.set_bool("isShooting", true);
  a.set_bool("isDead", true);
  e.frame();
  EXPECT_EQ(a.current_state_name(), "Dead");
  for (int i = 0; i < 3; ++i) e.frame();
  EXPECT_EQ(a.current_state_name(), "Dead");
  EXPECT_EQ(g_entered, (Strings{"E:Idle", "E:Run", "E:Dead"}));
}

TEST_F(AnimTest, AtMostOneStateChangePerFrame) {
  Animator& a = one();
  // Set before the first frame: that frame enters the default state and goes no further.
  a.set_bool("isRunning", true);
  a.set_bool("isShooting", true);
  // A parameter a hook sets is seen at the next frame, not within the same one.
  g_action = [](Animator& an, const AnimatorStateInfo& s) {
    if (s.name == "Shoot") an.set_bool("isDead", true);
  };
  const char* const want[] = {"Idle", "Run", "Shoot", "Dead", "Dead"};
  for (const char* state : want) {
    e.frame();
    EXPECT_EQ(a.current_state_name(), state) << "frame " << e.frame_count();
  }
}

TEST_F(AnimTest, FrozenWhileTheTimeScaleIsZero) {
  Animator& a = one();
  e.set_time_scale(0);
  e.frame();
  e.frame();
  EXPECT_EQ(a.current_state_name(), "");  // not even the default state
  EXPECT_TRUE(g_entered.empty());

  e.set_time_scale(1);
  e.frame();
  a.set_bool("isRunning", true);
  e.set_time_scale(0);
  e.frame();
  EXPECT_EQ(a.current_state_name(), "Idle");
  e.set_time_scale(0.5f);
  e.frame();
  EXPECT_EQ(a.current_state_name(), "Run");
  EXPECT_EQ(g_entered, (Strings{"E:Idle", "E:Run"}));
}

TEST_F(AnimTest, UnknownParameterIsReportedOncePerAnimatorOnStderrOnly) {
  std::vector<Animator*> an = load({"Enemy1", "Enemy2"});
  Strings trace;
  eng::set_trace_sink([&](std::string_view line) { trace.emplace_back(line); });
  e.frame();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    an[0]->set_bool("isRuning", true);
    EXPECT_FALSE(an[0]->get_bool("isRuning"));
    EXPECT_FALSE(an[0]->has_parameter("isRuning"));
    EXPECT_FALSE(an[0]->get_bool("isFlying"));
  }
  an[1]->set_bool("isRuning", true);
  e.frame();
  e.frame();
  std::string err = testing::internal::GetCapturedStderr();

  auto count = [&](const std::string& s) {
    int n = 0;
    for (size_t p = err.find(s); p != std::string::npos; p = err.find(s, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("'isRuning'"), 2) << err;  // once for each animator
  EXPECT_EQ(count("'isFlying'"), 1) << err;
  EXPECT_EQ(count("'Enemy1'"), 2) << err;
  EXPECT_EQ(count("'Enemy2'"), 1) << err;
  EXPECT_EQ(count("animators/enemy.json"), 3) << err;
  // Nothing changed: no near name was guessed, no state left.
  for (Animator* a : an) {
    EXPECT_EQ(a->current_state_name(), "Idle");
    EXPECT_FALSE(a->get_bool("isRunning"));
  }
  for (const std::string& line : trace) {
    EXPECT_EQ(line.find("isRuning"), std::string::npos) << line;
    EXPECT_EQ(line.find("isFlying"), std::string::npos) << line;
  }
}

// Parameters by handle, looked up once: they set and read what their names do. An unknown name
// is reported once when looked up and gives a handle that sets nothing and reads false; a
// handle of another controller sets nothing on this animator.
TEST_F(AnimTest, ParameterHandlesSetAndReadWhatTheirNamesDo) {
  Animator& a = one();
  assets.write("animators/other.json", R"({"parameters": {"go": false}, "default": "S", "states": [{"name": "S"}]})");
  Animator& other = *load({"B"}, "animators/other.json")[0];
  testing::internal::CaptureStderr();
  const eng::AnimatorParameter running = a.parameter("isRunning");
  const eng::AnimatorParameter typo = a.parameter("isRuning");
  EXPECT_FALSE(a.parameter("isRuning"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(running);
  EXPECT_FALSE(typo);
  EXPECT_EQ(err.find("'isRuning'"), err.rfind("'isRuning'")) << "reported once: " << err;
  EXPECT_NE(err.find("'isRuning'"), std::string::npos) << err;

  a.set_bool(running, true);
  EXPECT_TRUE(a.get_bool(running));
  EXPECT_TRUE(a.get_bool("isRunning"));
  a.set_bool(typo, true);
  EXPECT_FALSE(a.get_bool(typo));
  const eng::AnimatorParameter go = other.parameter("go");
  a.set_bool(go, true);
  EXPECT_FALSE(a.get_bool(go));
  EXPECT_FALSE(other.get_bool(go));
  e.frame();
  e.frame();
  EXPECT_EQ(a.current_state_name(), "Run");
  EXPECT_EQ(other.current_state_name(), "S");
}

TEST_F(AnimTest, ANameBufferReusedForOtherTextIsLookedUpByItsText) {
  // Names are remembered by where their text sits; the same buffer with a typo in it must
  // still be the unknown name it now is, not the parameter it held before.
  Animator& a = one();
  e.frame();
  std::string name = "isRunning";
  a.set_bool(name, true);
  const char* at = name.data();
  name = "isRuning_";
  ASSERT_EQ(name.data(), at);
  testing::internal::CaptureStderr();
  a.set_bool(name, false);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(a.get_bool("isRunning"));
  EXPECT_NE(err.find("'isRuning_'"), std::string::npos) << err;
  name = "isShooting";
  a.set_bool(name, true);
  EXPECT_TRUE(a.get_bool("isShooting"));
}

TEST_F(AnimTest, AnimatorsShareTheirControllerButNotParametersOrHooks) {
  std::vector<Animator*> an = load({"A"});
  std::vector<Animator*> more = load({"B"}, "animators/./enemy.json");
  Animator& a = *an[0];
  Animator& b = *more[0];
  ASSERT_NE(a.controller, nullptr);
  EXPECT_EQ(a.controller, b.controller);  // one file, read once
  const eng::FieldInfo* f = eng::type_info_of<Animator>->field("controller");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->codec->print(&a.controller), "animators/enemy.json");

  for (Animator* x : {&a, &b}) {
    x->set_bool("isRunning", true);
    x->set_bool("isShooting", true);
  }
  a.set_bool("isArmed", false);
  for (int i = 0; i < 3; ++i) e.frame();
  EXPECT_EQ(a.current_state_name(), "Run");
  EXPECT_EQ(b.current_state_name(), "Shoot");
  EXPECT_TRUE(b.get_bool("isArmed"));
  a.set_bool("isArmed", true);
  e.frame();
  // Each animator's CountHook counts its own first entry.
  EXPECT_EQ(g_entered, (Strings{"A:Idle", "B:Idle", "A:Run", "B:Run", "B:Shoot", "B:Shoot#1", "A:Shoot", "A:Shoot#1"}));
}

TEST_F(AnimTest, EvaluatesEnabledActiveAnimatorsInCreationOrder) {
  std::vector<Animator*> an = load({"First", "Second", "Third"});
  // Scene order becomes Third, First (its child), Second; creation order First, Third, Second.
  an[0]->object().set_parent(an[2]->object_ref());
  e.destroy(e.find_path("Second"));
  std::vector<Animator*> later = load({"Second"});
  an[1] = later[0];
  an[0]->enabled = false;  // starts two frames late, yet keeps its place
  e.frame();
  EXPECT_EQ(g_entered, (Strings{"Third:Idle", "Second:Idle"}));
  an[0]->enabled = true;
  e.frame();
  e.frame();
  EXPECT_EQ(g_entered, (Strings{"Third:Idle", "Second:Idle", "First:Idle"}));

  g_entered.clear();
  for (Animator* a : an) a->set_bool("isRunning", true);
  an[1]->enabled = false;
  an[2]->object().set_active(false);  // First is its child: inactive too
  e.frame();
  EXPECT_TRUE(g_entered.empty());
  an[1]->enabled = true;
  an[2]->object().set_active(true);
  e.frame();
  EXPECT_EQ(g_entered, (Strings{"First:Run", "Third:Run", "Second:Run"}));
}

TEST_F(AnimTest, AnimatorNeverStartedIsNotEvaluatedUntilEnabled) {
  Animator& a = one();
  a.enabled = false;
  e.frame();
  e.frame();
  EXPECT_EQ(world.listed(), 0u);
  EXPECT_EQ(a.current_state_name(), "");
  a.enabled = true;
  e.frame();
  EXPECT_EQ(a.current_state_name(), "Idle");
  EXPECT_EQ(world.listed(), 1u);
}

TEST_F(AnimTest, HookMayDestroyItsOwnAndOtherAnimatorsObjects) {
  std::vector<Animator*> an = load({"A", "B", "C"});
  e.frame();
  ASSERT_EQ(world.listed(), 3u);
  // Dead holds a second hook after the one that destroys: it must not run on a dead animator.
  assets.write("animators/dying.json", R"({"parameters": {"isDead": false}, "default": "Alive",
      "states": [{"name": "Alive"}, {"name": "Dead", "hooks": ["RecordHook", "CountHook"]}],
      "transitions": [{"from": "any", "to": "Dead", "when": {"isDead": true}}]})");
  Animator* d = load({"D"}, "animators/dying.json")[0];
  e.frame();
  g_entered.clear();

  g_action = [this](Animator& a, const AnimatorStateInfo& s) {
    const std::string name = a.object().name();
    if (s.name != "Dead") return;
    if (name == "A") e.destroy(e.find_path("C"));
    if (name == "A" || name == "D") e.destroy(a.object_ref());
  };
  for (Animator* a : {an[0], an[1], an[2], d}) a->set_bool("isDead", true);
  e.frame();
  // C went before its turn; the walk carries on past A to B and D; D's CountHook never runs
  // because D's object went in the hook before it.
  EXPECT_EQ(g_entered, (Strings{"A:Dead", "B:Dead", "D:Dead"}));
  EXPECT_EQ(world.listed(), 1u);
  EXPECT_FALSE(e.find_path("A"));
  e.frame();
  EXPECT_EQ(an[1]->current_state_name(), "Dead");
  e.end_scene();
  EXPECT_EQ(world.listed(), 0u);
}

// --- Controller files that cannot be loaded --------------------------------------------------

struct BadController {
  const char* what;
  const char* file;  // written to animators/bad.json unless null
  const char* controller;
  const char* message;
};

const char* const kStates = R"("states": [{"name": "Idle"}, {"name": "Run"}])";

class BadControllerTest : public AnimTest, public ::testing::WithParamInterface<BadController> {};

TEST_P(BadControllerTest, FailsTheLoadNamingFileObjectFieldAndFault) {
  const BadController& c = GetParam();
  if (c.file) assets.write("animators/bad.json", c.file);
  nlohmann::json scene = {
      {"objects",
       {{{"name", "Enemy"},
         {"components", {{{"type", "Animator"}, {"controller", nlohmann::json::parse(c.controller)}}}}}}}};
  std::string err;
  EXPECT_FALSE(loader.load_scene_text(e, "t.json", scene.dump(), err));
  EXPECT_EQ(err.rfind("t.json: Enemy: component Animator: field controller: ", 0), 0u) << err;
  EXPECT_NE(err.find(c.message), std::string::npos) << "got: " << err;
  EXPECT_TRUE(e.roots().empty());
}

std::string with_states(const std::string& rest) { return "{" + std::string(kStates) + ", " + rest + "}"; }

const std::string kBadJson = "{\"default\": \"Idle\", ";
const std::string kUnknownTo = with_states(R"("default": "Idle", "transitions": [{"from": "Idle", "to": "Runn"}])");
const std::string kUnknownFrom =
    with_states(R"("default": "Idle", "transitions": [{"from": "Run", "to": "Idle"}, {"from": "Walk", "to": "Run"}])");
const std::string kUnknownParam = with_states(
    R"("parameters": {"isRunning": false}, "default": "Idle", "transitions": [{"from": "Idle", "to": "Run", "when": {"isRuning": true}}])");
const std::string kConditionNotBool = with_states(
    R"("parameters": {"isRunning": false}, "default": "Idle", "transitions": [{"from": "Idle", "to": "Run", "when": {"isRunning": 1}}])");
const std::string kNoDefault = with_states(R"("parameters": {})");
const std::string kDefaultUnknown = with_states(R"("default": "Walk")");
const std::string kParamNotBool = with_states(R"("parameters": {"isRunning": "no"}, "default": "Idle")");
const std::string kTypo = with_states(R"("default": "Idle", "transition": [])");

INSTANTIATE_TEST_SUITE_P(
    Faults, BadControllerTest,
    ::testing::Values(
        BadController{"bad json", kBadJson.c_str(), R"("animators/bad.json")", "animators/bad.json: not valid JSON"},
        BadController{"number beyond double", R"({"default": "Idle", "states": [{"name": "Idle"}], "x": 1e400})",
                      R"("animators/bad.json")", "animators/bad.json: not valid JSON"},
        BadController{"unknown target", kUnknownTo.c_str(), R"("animators/bad.json")",
                      "animators/bad.json: transition 0: \"to\" names unknown state 'Runn'"},
        BadController{"unknown source", kUnknownFrom.c_str(), R"("animators/bad.json")",
                      "animators/bad.json: transition 1: \"from\" names unknown state 'Walk'"},
        BadController{"unknown parameter", kUnknownParam.c_str(), R"("animators/bad.json")",
                      "animators/bad.json: transition 0: condition on unknown parameter 'isRuning'"},
        BadController{"condition not bool", kConditionNotBool.c_str(), R"("animators/bad.json")",
                      "animators/bad.json: transition 0: condition on 'isRunning' must be true or false"},
        BadController{
            "unknown hook",
            R"({"default": "Idle", "states": [{"name": "Idle", "hooks": ["RecordHook", "Animatorbehavior"]}]})",
            R"("animators/bad.json")", "animators/bad.json: state 'Idle': unknown hook class 'Animatorbehavior'"},
        BadController{"missing default", kNoDefault.c_str(), R"("animators/bad.json")",
                      "animators/bad.json: needs a \"default\" state"},
        BadController{"default not a state", kDefaultUnknown.c_str(), R"("animators/bad.json")",
                      "animators/bad.json: default state 'Walk' is not one of the states"},
        BadController{"parameter not bool", kParamNotBool.c_str(), R"("animators/bad.json")",
                      "animators/bad.json: parameter 'isRunning' must start as true or false"},
        BadController{"unknown key", kTypo.c_str(), R"("animators/bad.json")",
                      "animators/bad.json: unknown key 'transition'"},
        BadController{"no states", R"({"default": "Idle", "states": []})", R"("animators/bad.json")",
                      "animators/bad.json: \"states\" must be a list of at least one state"},
        BadController{"state twice", R"({"default": "Idle", "states": [{"name": "Idle"}, {"name": "Idle"}]})",
                      R"("animators/bad.json")", "animators/bad.json: state 'Idle': listed twice"},
        BadController{"state named any", R"({"default": "any", "states": [{"name": "any"}]})",
                      R"("animators/bad.json")", "animators/bad.json: state 'any': \"any\" cannot name a state"},
        BadController{"missing file", nullptr, R"("animators/none.json")", "animators/none.json: cannot be read"},
        BadController{"outside assets", nullptr, R"("../animators/enemy.json")",
                      "controller '../animators/enemy.json' must be a file inside the assets folder"},
        BadController{"absolute path", nullptr, R"("/etc/passwd")",
                      "controller '/etc/passwd' must be a file inside the assets folder"},
        BadController{"not a name", nullptr, "42", "expects an animator controller file name"}),
    [](const ::testing::TestParamInfo<BadController>& param) {
      std::string n;
      for (const char* p = param.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

}  // namespace
