/*
 * Runs a component's timed work: delayed calls by operation name, and coroutine sequences. A
 * waiting sequence leaves a timer with the engine under its id, and resume_sequence takes its next
 * step when that comes due. The component owns the coroutine handles, and destroys each once it
 * finishes or is stopped.
 */
#include "platform/core/Component.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace eng {

Component::~Component() { stop_sequences(); }

EnabledFlag& EnabledFlag::operator=(bool v) {
  if (v != v_) {
    v_ = v;
    owner_->enabled_changed();
  }
  return *this;
}

void Component::enabled_changed() {
  if (!engine_) return;
  engine_->activation_changed();
  note_fields_changed();
}

void Component::note_fields_changed() {
  if (engine_ && type_->mirrors_node) engine_->list_changed(*object_);
}

ObjectRef Component::object_ref() const { return object_ ? object_->ref() : ObjectRef{}; }

void Component::invoke(std::string_view op, double seconds, Arg arg) {
  const OpInfo* info = type_->op(op);
  if (!info) {
    warn("delayed call of unknown operation '" + std::string(op) + "' on " + type_->name + " (object " +
         object_->path() + "); nothing scheduled");
    return;
  }
  // Checked now: the call would otherwise read the wrong kind of argument when it comes due.
  Arg converted;
  std::string why;
  if (!convert_arg(arg, info->arg, converted, why)) {
    warn("delayed call of operation '" + info->name + "' on " + type_->name + " (object " + object_->path() + ") " +
         why + "; nothing scheduled");
    return;
  }
  // Delays count from the due time of a timer now running: a call due at 1.00 but run at 1.01 that
  // asks for 0.5 more comes due at 1.50.
  engine_->schedule_call(*this, *info, std::move(converted), seconds);
}

void Component::start_sequence(Task task) {
  if (dead_) return;
  Task::Handle h = task.release();
  if (!h) return;
  // Ids are not reused, so a timer left over from a stopped sequence finds nothing to resume.
  uint64_t id = next_sequence_id_++;
  h.promise().owner = this;
  h.promise().id = id;
  sequences_.push_back({id, h});
  resume_sequence(id);
}

void Component::resume_sequence(uint64_t id) {
  auto it = std::find_if(sequences_.begin(), sequences_.end(), [id](const Sequence& s) { return s.id == id; });
  if (it == sequences_.end()) return;  // stopped meanwhile
  // Copied out, since the step may start or stop sequences and so invalidate `it`.
  Task::Handle h = it->handle;
  h.promise().running = true;
  h.resume();
  h.promise().running = false;
  if (h.promise().stopped) {  // stopped during this step; already off the list
    h.destroy();
    return;
  }
  if (h.done()) {
    // The vector may have grown while it ran; find it again.
    auto again = std::find_if(sequences_.begin(), sequences_.end(), [id](const Sequence& s) { return s.id == id; });
    if (again != sequences_.end()) sequences_.erase(again);
    h.destroy();
  }
}

void Component::stop_sequences() {
  auto seqs = std::move(sequences_);
  sequences_.clear();
  for (auto& s : seqs) {
    // A coroutine cannot be destroyed while it executes; resume_sequence destroys it once the step
    // returns.
    if (s.handle.promise().running) s.handle.promise().stopped = true;
    else s.handle.destroy();
  }
}

void WaitSeconds::await_suspend(Task::Handle h) const {
  Component* owner = h.promise().owner;
  // The owner and id must be set before the first resume, or this wait would schedule nothing.
  if (owner && !h.promise().stopped) owner->engine_->schedule_resume(*owner, h.promise().id, seconds);
}

}  // namespace eng
