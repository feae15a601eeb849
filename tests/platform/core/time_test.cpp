// Game time: the clock and its scale, delayed calls by operation name and timed sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Format.h"
#include "platform/data/Describe.h"

namespace {

using eng::ObjectRef;

// "Name.What@F": what ran, on which object, in which frame (1 = the first frame run).
std::vector<std::string> g_calls;
int g_frames_freed = 0;

// Counts coroutine frames torn down, to show a stopped sequence does not leak.
struct FrameGuard {
  ~FrameGuard() { ++g_frames_freed; }
};

class Timed;
// Records when a sequence's frame is torn down, to show it is never while its step still runs.
struct TornDown {
  Timed* owner;
  ~TornDown();
};

class Timed : public eng::Component {
 public:
  std::function<void(Timed&)> start_hook;
  std::function<void(Timed&)> update_hook;
  std::function<void(Timed&)> mark_hook;

  void on_start() override {
    if (start_hook) start_hook(*this);
  }
  void on_update() override {
    if (update_hook) update_hook(*this);
  }

  void Mark() {
    record("Mark");
    if (mark_hook) mark_hook(*this);
  }
  void Count(int n) { record("Count " + std::to_string(n)); }
  void Scale(float f) { record("Scale " + eng::format_float(f)); }
  void Say(std::string w) { record("Say " + w); }

  eng::Task Steps(double first, double second) {
    FrameGuard guard;
    record("step0");
    co_await eng::wait_seconds(first);
    record("step1");
    co_await eng::wait_seconds(second);
    record("step2");
  }
  // Waits `period` again and again, noting the clock at each step.
  eng::Task Every(double period, std::vector<double>* at) {
    for (;;) {
      co_await eng::wait_seconds(period);
      at->push_back(engine().time());
    }
  }
  // Waits, then ends its own object from inside the sequence.
  eng::Task SelfDestruct(double after) {
    TornDown note{this};
    co_await eng::wait_seconds(after);
    record("boom");
    engine().destroy(object_ref());
    record("after boom");
    co_await eng::wait_seconds(0.1);
    record("never");
  }
  // Waits, then stops every sequence of its component, itself included.
  eng::Task StopAll(double after) {
    TornDown note{this};
    co_await eng::wait_seconds(after);
    record("stopping");
    stop_sequences();
    co_await eng::wait_seconds(0.1);
    record("never");
  }

  void record(const std::string& what) {
    g_calls.push_back(object().name() + "." + what + "@" + std::to_string(engine().frame_count() + 1));
  }

  static void describe(eng::TypeBuilder<Timed>& t) {
    t.op("Mark", &Timed::Mark);
    t.op("Count", &Timed::Count);
    t.op("Scale", &Timed::Scale);
    t.op("Say", &Timed::Say);
  }
};
ENG_COMPONENT(Timed);

TornDown::~TornDown() {
  owner->record("torn down");
  ++g_frames_freed;
}

class TimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_frames_freed = 0;
  }
  Timed& timed(const std::string& name, ObjectRef parent = {}) { return e.create_object(name, parent)->add<Timed>(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame();
  }

  eng::Engine e;
};

using Calls = std::vector<std::string>;

// --- The clock ---------------------------------------------------------------------------

TEST_F(TimeTest, ClockAdvancesByFrameTimeTimesScale) {
  e.set_frame_time(0.25f);  // exact in binary, so sums compare exactly
  e.frame();
  EXPECT_EQ(e.time(), 0.25);
  e.set_time_scale(2);
  EXPECT_EQ(e.delta_time(), 0.5f);
  EXPECT_EQ(e.frame_time(), 0.25f);
  e.frame();
  EXPECT_EQ(e.time(), 0.75);
  e.set_time_scale(0);
  frames(3);
  EXPECT_EQ(e.time(), 0.75);
  EXPECT_EQ(e.delta_time(), 0.0f);
  e.set_time_scale(-3);  // no running backwards
  EXPECT_EQ(e.time_scale(), 0.0f);
  e.frame();
  EXPECT_EQ(e.time(), 0.75);
  EXPECT_EQ(e.frame_count(), 6u) << "frames count while frozen";
}

// --- Delayed calls -----------------------------------------------------------------------

TEST_F(TimeTest, DelayComesDueOnItsFrameCountingTheFrameThatAskedForIt) {
  const struct {
    float dt;
    double delay;
    int frames_before;  // how long the clock ran before the call was asked for
    int due_frame;      // 1 = the frame that asked for it
  } cases[] = {
      {1.0f / 60, 0.5, 0, 30},  {1.0f / 60, 0.5, 7, 30},  {1.0f / 60, 0.5, 1000, 30}, {1.0f / 60, 1.0 / 60, 0, 1},
      {1.0f / 60, 0.51, 0, 31}, {1.0f / 60, 0, 0, 1},     {1.0f / 60, -2, 3, 1},      {1.0f / 60, 3, 0, 180},
      {1.0f / 50, 0.1, 0, 5},   {1.0f / 50, 0.1, 333, 5}, {1.0f / 30, 1.0, 0, 30},    {0.1f, 0.3, 0, 3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE("dt " + std::to_string(c.dt) + " delay " + std::to_string(c.delay) + " after " +
                 std::to_string(c.frames_before) + " frames");
    eng::Engine local;
    g_calls.clear();
    local.set_frame_time(c.dt);
    for (int i = 0; i < c.frames_before; ++i) local.frame();
    Timed& t = local.create_object("T")->add<Timed>();
    t.start_hook = [&](Timed& self) { self.invoke("Mark", c.delay); };
    const int asked = c.frames_before + 1;
    for (int i = 0; i < c.due_frame + 2; ++i) local.frame();
    EXPECT_EQ(g_calls, Calls{"T.Mark@" + std::to_string(asked + c.due_frame - 1)});
    EXPECT_EQ(local.pending_calls(), 0u);
  }
}

TEST_F(TimeTest, DueCallsRunByDueTimeThenSchedulingOrder) {
  Timed& a = timed("A");
  Timed& b = timed("B");
  e.set_frame_time(0.25f);
  // Asked for between frames, in this order; A's 0.5 and B's 0.5 tie, as do the two 0.75s.
  a.invoke("Count", 0.75, 1);
  b.invoke("Count", 0.5, 2);
  a.invoke("Count", 0.5, 3);
  b.invoke("Count", 0.25, 4);
  a.invoke("Count", 0.75, 5);
  e.frame();
  b.invoke("Count", 0.25, 6);  // due at 0.5 too, but asked for after the other 0.5s
  frames(3);
  EXPECT_EQ(g_calls, (Calls{"B.Count 4@1", "B.Count 2@2", "A.Count 3@2", "B.Count 6@2", "A.Count 1@3", "A.Count 5@3"}));
}

TEST_F(TimeTest, CallAskedForByADueCallDoesNotHoldBackTheOthersDue) {
  // At 1/50 s both calls fall due a hair after the third frame's clock, on that frame.
  e.set_frame_time(1.0f / 50);
  Timed& a = timed("A");
  Timed& b = timed("B");
  a.mark_hook = [](Timed& self) { self.invoke("Count", 0, 1); };
  a.invoke("Mark", 0.06);
  b.invoke("Mark", 0.06);
  frames(5);
  EXPECT_EQ(g_calls, (Calls{"A.Mark@3", "B.Mark@3", "A.Count 1@4"}));
}

TEST_F(TimeTest, CallsOfEveryArgumentKindRunWithTheirArgument) {
  Timed& t = timed("T");
  t.invoke("Mark", 0);
  t.invoke("Count", 0, 42);
  t.invoke("Count", 0, std::string("-7"));  // written as text, read as a whole number
  t.invoke("Scale", 0, 2.5f);
  t.invoke("Scale", 0, 3);  // a whole number is a fine number
  t.invoke("Say", 0, std::string("Pause"));
  e.frame();
  EXPECT_EQ(g_calls,
            (Calls{"T.Mark@1", "T.Count 42@1", "T.Count -7@1", "T.Scale 2.5@1", "T.Scale 3@1", "T.Say Pause@1"}));
}

TEST_F(TimeTest, BadCallIsReportedOnStderrAndNothingRuns) {
  const struct {
    const char* op;
    eng::Arg arg;
    const char* says;  // besides the operation, the type and the object path
  } cases[] = {
      {"Explode", {}, "unknown operation"},
      {"mark", {}, "unknown operation"},  // names match exactly
      {"Count", {}, "whole number"},
      {"Count", std::string("many"), "whole number"},
      {"Count", 1.5f, "whole number"},
      {"Scale", std::string("fast"), "number"},
      {"Scale", std::string("1e300"), "number"},  // beyond a float: not a float argument
      {"Mark", 3, "no argument"},
  };
  ObjectRef holder = e.create_object("Holder");
  Timed& t = timed("T", holder);
  for (auto& c : cases) {
    SCOPED_TRACE(c.op);
    testing::internal::CaptureStderr();
    t.invoke(c.op, 0.1, c.arg);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("'") + c.op + "'"), std::string::npos) << err;
    EXPECT_NE(err.find("Timed"), std::string::npos) << err;
    EXPECT_NE(err.find("Holder/T"), std::string::npos) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(e.pending_calls(), 0u);
  }
  frames(10);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(TimeTest, ZeroDelayAskedForByACallRunsNextFrameNotInALoop) {
  Timed& t = timed("T");
  t.mark_hook = [](Timed& self) { self.invoke("Mark", 0); };
  t.invoke("Mark", 0);
  frames(3);
  EXPECT_EQ(g_calls, (Calls{"T.Mark@1", "T.Mark@2", "T.Mark@3"}));
}

TEST_F(TimeTest, TimeScaleZeroHoldsCallsAndSequences) {
  Timed& t = timed("T");
  t.invoke("Mark", 0.5);
  t.start_sequence(t.Steps(0.5, 0.5));
  frames(10);
  e.set_time_scale(0);
  frames(100);
  EXPECT_EQ(g_calls, (Calls{"T.step0@1"}));
  e.set_time_scale(2);  // the remaining 20 frames' worth of game time, twice as fast
  frames(10);
  EXPECT_EQ(g_calls, (Calls{"T.step0@1", "T.Mark@120", "T.step1@120"}));
  frames(15);
  EXPECT_EQ(g_calls.back(), "T.step2@135");
}

TEST_F(TimeTest, CallsDieWithTheirObjectOnly) {
  ObjectRef group = e.create_object("Group");
  Timed& gone = timed("Gone", group);
  Timed& kept = timed("Kept");
  gone.invoke("Mark", 0.5);
  kept.invoke("Mark", 0.5);
  frames(10);
  e.destroy(group);
  frames(30);
  EXPECT_EQ(g_calls, (Calls{"Kept.Mark@30"}));
}

TEST_F(TimeTest, SceneLoadDropsTheOldScenesCallsAndSequences) {
  e.set_build_list({{"Menu", "menu.json"}, {"Gameplay", "gameplay.json"}});
  e.set_scene_builder([](eng::Engine& eng, const eng::SceneEntry& s, std::string&) {
    Timed& t = eng.create_object(s.name)->add<Timed>();
    if (s.name == "Menu")
      t.start_hook = [](Timed& self) {
        self.invoke("Mark", 1);
        self.start_sequence(self.Steps(1, 1));
      };
    return true;
  });
  e.request_load("Menu");
  frames(10);
  ASSERT_EQ(e.pending_calls(), 1u);
  e.request_load("Gameplay");
  e.frame();
  EXPECT_EQ(e.pending_calls(), 0u);
  EXPECT_EQ(g_frames_freed, 1) << "the sequence's frame is freed with the scene";
  frames(200);
  EXPECT_EQ(g_calls, (Calls{"Menu.step0@1"}));
}

// --- Sequences ---------------------------------------------------------------------------

TEST_F(TimeTest, SequenceRunsItsFirstStepNowAndTheRestAsWaitsComeDue) {
  Timed& t = timed("T");
  t.start_hook = [](Timed& self) { self.start_sequence(self.Steps(0.5, 1.0 / 60)); };
  e.frame();
  EXPECT_EQ(g_calls, (Calls{"T.step0@1"}));
  EXPECT_EQ(t.running_sequences(), 1u);
  frames(40);
  EXPECT_EQ(g_calls, (Calls{"T.step0@1", "T.step1@30", "T.step2@31"}));
  EXPECT_EQ(t.running_sequences(), 0u);
  EXPECT_EQ(g_frames_freed, 1);
}

TEST_F(TimeTest, SequencesResumeAfterCallsByDueTimeThenSchedulingOrder) {
  Timed& a = timed("A");
  Timed& b = timed("B");
  e.set_frame_time(0.25f);
  a.start_sequence(a.Steps(0.5, 0.25));
  b.start_sequence(b.Steps(0.25, 0.25));
  b.invoke("Mark", 0.5);
  frames(3);
  EXPECT_EQ(g_calls, (Calls{"A.step0@1", "B.step0@1", "B.step1@1", "B.Mark@2", "A.step1@2", "B.step2@2", "A.step2@3"}));
}

// A sequence that waits its period again and again, and a delayed call that asks for itself
// again, keep their period at any frame time: the k-th step runs in the first frame at or
// after k periods, not a part of a frame later for every step before it.
TEST_F(TimeTest, RepeatedWaitsAndCallsKeepTheirPeriodAtAnyFrameTime) {
  const double period = 0.25;
  for (float dt : {1.0f / 60, 0.07f, 0.0271f, 1.0f / 30, 0.2f}) {
    SCOPED_TRACE("dt " + std::to_string(dt));
    eng::Engine local;
    local.set_frame_time(dt);
    std::vector<double> steps, calls;
    Timed& t = local.create_object("T")->add<Timed>();
    t.start_hook = [&](Timed& self) {
      self.start_sequence(self.Every(period, &steps));
      self.invoke("Mark", period);
    };
    t.mark_hook = [&](Timed& self) {
      calls.push_back(self.engine().time());
      self.invoke("Mark", period);
    };
    while (local.time() < 30) local.frame();
    for (const std::vector<double>* at : {&steps, &calls}) {
      ASSERT_GE(at->size(), 100u);
      for (size_t k = 0; k < at->size(); ++k) {
        const double due = period * static_cast<double>(k + 1);
        ASSERT_GE((*at)[k], due - 1e-6) << "step " << k + 1;
        ASSERT_LT((*at)[k], due + dt) << "step " << k + 1 << " fell behind";
      }
    }
  }
}

TEST_F(TimeTest, SequenceEndsWithItsObjectAndFreesItsFrame) {
  ObjectRef group = e.create_object("Group");
  Timed& t = timed("T", group);
  t.start_sequence(t.Steps(0.5, 0.5));
  t.start_sequence(t.Steps(0.1, 0.1));
  frames(3);
  e.destroy(group);
  EXPECT_EQ(g_frames_freed, 2);
  frames(60);
  EXPECT_EQ(g_calls, (Calls{"T.step0@1", "T.step0@1"}));
}

TEST_F(TimeTest, SequenceMayEndItsOwnObjectOrStopItself) {
  Timed& a = timed("A");
  Timed& b = timed("B");
  a.start_sequence(a.SelfDestruct(0.1));
  b.start_sequence(b.StopAll(0.1));
  b.start_sequence(b.Steps(0.05, 0.5));
  frames(60);
  // The step that ends the object finishes; nothing after its next wait runs.
  EXPECT_EQ(g_calls, (Calls{"B.step0@1", "B.step1@3", "A.boom@6", "A.after boom@6", "A.torn down@6", "B.stopping@6",
                            "B.torn down@6"}));
  EXPECT_EQ(g_frames_freed, 3);
  EXPECT_EQ(b.running_sequences(), 0u);
  EXPECT_EQ(e.object_count(), 1u);
}

}  // namespace
