/*
 * Collects what components report while an engine frame runs and hands that frame's list to a
 * reader afterwards. The free functions below each build one event and push it to the channel set
 * on the component's engine; with none set, the event is dropped.
 */
#include "platform/fx/Feedback.h"

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace eng {

Feedback::Feedback(Engine& e) : engine_(e) { engine_.set_feedback(this); }

Feedback::~Feedback() {
  // A channel set on the engine later than this one stays in place.
  if (engine_.feedback() == this) engine_.set_feedback(nullptr);
}

void Feedback::push(const FeedbackEvent& ev) {
  const uint64_t now = engine_.frame_count();
  if (now != frame_) {
    events_.clear();  // keeps its room: a steady game reports without allocating
    frame_ = now;
  }
  events_.push_back(ev);
}

const std::vector<FeedbackEvent>& Feedback::last_frame() const {
  static const std::vector<FeedbackEvent> kNone;
  // frame_count() counts a frame once it has run.
  const uint64_t ran = engine_.frame_count();
  // Events pushed while the count is 9 are returned while it is 10; at 11 without a newer push,
  // the list is stale and the result empty. The next frame's first push clears the returned list.
  return ran > 0 && frame_ == ran - 1 ? events_ : kNone;
}

uint64_t Feedback::frame() const { return frame_; }

namespace feedback {
namespace {

// The channel of the component's engine, if it has one.
void report(const Component& by, const FeedbackEvent& ev) {
  if (Feedback* f = by.engine().feedback()) f->push(ev);
}

}  // namespace

void shot(const Component& by, Vec3 from, Vec3 dir, bool player) {
  report(by, {FeedbackEvent::Kind::Shot, player, from, dir, {}, 0});
}

void hit(const Component& by, Vec3 at, Vec3 normal, ObjectRef target, bool head, float damage) {
  report(by, {head ? FeedbackEvent::Kind::HeadHit : FeedbackEvent::Kind::BodyHit, true, at, normal, target, damage});
}

void kill(const Component& by, Vec3 at, ObjectRef target) {
  report(by, {FeedbackEvent::Kind::Kill, false, at, {}, target, 0});
}

void impact(const Component& by, Vec3 at, Vec3 normal, ObjectRef target, bool player) {
  report(by, {FeedbackEvent::Kind::Impact, player, at, normal, target, 0});
}

// The second vector points towards the source here but is a normal for hits, so readers check the
// kind first.
void hurt(const Component& by, Vec3 at, Vec3 towards_source, float amount) {
  report(by, {FeedbackEvent::Kind::Hurt, false, at, towards_source, {}, amount});
}

void reload(const Component& by) { report(by, {FeedbackEvent::Kind::Reload, true, {}, {}, {}, 0}); }

}  // namespace feedback
}  // namespace eng
