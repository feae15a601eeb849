// The frame's feedback channel: one per engine, the events of the frame last run, dropped at the
// next frame's first report, nothing kept where no channel is made.
#include "platform/fx/Feedback.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Engine.h"
#include "platform/data/Describe.h"

namespace {

using eng::FeedbackEvent;
using Kind = eng::FeedbackEvent::Kind;
using eng::Vec3;

// Reports what a test asks for from its per-frame step.
class Reporter : public eng::Component {
 public:
  // May be left empty: on_update tests it first, since calling an empty std::function throws.
  std::function<void(Reporter&)> each_frame;
  void on_update() override {
    if (each_frame) each_frame(*this);
  }
  static void describe(eng::TypeBuilder<Reporter>&) {}
};
ENG_COMPONENT(Reporter);

// Members are initialised in declaration order, so e has to stay above r, whose initialiser
// creates its object in that engine.
struct Bench {
  eng::Engine e;
  Reporter& r = e.create_object("Gun")->add<Reporter>();
};

std::vector<Kind> kinds(const std::vector<FeedbackEvent>& v) {
  std::vector<Kind> k;
  for (const FeedbackEvent& ev : v) k.push_back(ev.kind);
  return k;
}

TEST(Feedback, AFrameReadsItsOwnReportsInOrderUntilTheNextFrameReports) {
  Bench b;
  // Declared after the bench, so it is destroyed first, while the engine it is registered with
  // still exists.
  eng::Feedback channel(b.e);
  ASSERT_EQ(b.e.feedback(), &channel);
  // Counts runs of the step, which captures it by reference; run 2 matches neither branch and so
  // is the silent frame.
  int frame = 0;
  b.r.each_frame = [&](Reporter& r) {
    ++frame;
    if (frame == 1) {
      eng::feedback::shot(r, {1, 2, 3}, {0, 0, 1}, true);
      eng::feedback::hit(r, {4, 5, 6}, {0, 1, 0}, r.object_ref(), true, 20);
      eng::feedback::kill(r, {4, 0, 6}, r.object_ref());
    }
    if (frame == 3) eng::feedback::hurt(r, {0, 1, 0}, {1, 0, 0}, 5);
  };
  b.e.frame();
  const auto& first = channel.last_frame();
  EXPECT_EQ(kinds(first), (std::vector{Kind::Shot, Kind::HeadHit, Kind::Kill}));
  EXPECT_TRUE(first[0].by_player);
  EXPECT_EQ(first[0].at, (Vec3{1, 2, 3}));
  EXPECT_EQ(first[1].target, b.r.object_ref());
  EXPECT_EQ(first[1].amount, 20);
  EXPECT_EQ(channel.last_frame().size(), 3u) << "reading does not take them";

  b.e.frame();  // reports nothing
  // No new report has come to push out frame 1's three events, so the channel has to tell by the
  // frame that they are stale.
  EXPECT_TRUE(channel.last_frame().empty());
  b.e.frame();
  ASSERT_EQ(kinds(channel.last_frame()), std::vector{Kind::Hurt});
  EXPECT_EQ(channel.last_frame()[0].dir, (Vec3{1, 0, 0}));
  // The engine's count has already moved on when frame() returns, so the frame last run is one
  // below it.
  EXPECT_EQ(channel.frame(), b.e.frame_count() - 1);
}

TEST(Feedback, AReportBetweenFramesCountsToTheNextFrame) {
  Bench b;
  eng::Feedback channel(b.e);
  b.e.frame();
  eng::feedback::impact(b.r, {0, 0, 9}, {0, 0, -1}, {}, false);  // a key press, a scripted fire
  // The first frame is over, so the impact stays hidden until the frame it counts to has run.
  EXPECT_TRUE(channel.last_frame().empty());
  b.e.frame();
  ASSERT_EQ(kinds(channel.last_frame()), std::vector{Kind::Impact});
  EXPECT_FALSE(channel.last_frame()[0].by_player);
}

TEST(Feedback, ASteadyGameReportsIntoTheRoomItHasAlready) {
  Bench b;
  eng::Feedback channel(b.e);
  b.r.each_frame = [](Reporter& r) {
    for (int i = 0; i < 8; ++i) eng::feedback::shot(r, {}, {0, 0, 1}, false);
  };
  b.e.frame();
  // The first frame has already made room for 8 events. Were old ones kept, 51 frames would pile
  // up 408, and growing would normally move the storage.
  const FeedbackEvent* room = channel.last_frame().data();
  for (int i = 0; i < 50; ++i) b.e.frame();
  EXPECT_EQ(channel.last_frame().size(), 8u) << "older frames' reports are dropped";
  EXPECT_EQ(channel.last_frame().data(), room);
}

TEST(Feedback, WithoutAChannelReportsGoNowhereAndAnEndedChannelLetsGo) {
  Bench b;
  b.r.each_frame = [](Reporter& r) { eng::feedback::shot(r, {}, {0, 0, 1}, true); };
  b.e.frame();  // nothing to report to: no fault
  {
    eng::Feedback channel(b.e);
    b.e.frame();
    EXPECT_EQ(channel.last_frame().size(), 1u);
  }
  EXPECT_EQ(b.e.feedback(), nullptr);
  // The step still reports a shot here, so a pointer to the ended channel left in the engine would
  // be used after its lifetime.
  b.e.frame();
}

}  // namespace
