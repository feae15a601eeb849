#include "platform/core/Engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/core/Log.h"
#include "platform/core/Pool.h"

namespace eng {
namespace {
// Due times are sums of frame times; allow for rounding so "0.5 s later" is 30 frames of 1/60 s.
// A float frame time (1/50 s is 0.0199999996) falls short by parts in 1e8 of the delay, so the
// slack is a thousandth of this frame's step: enough for that, too little to run a later frame early.
constexpr double kDueSlack = 1e-9;
constexpr double kDueSlackOfStep = 1e-3;
// New components up to this many are placed one by one in the start list; more (a scene
// load) are merged in at once.
constexpr size_t kPlacedOneByOne = 16;
// Start passes in one frame before the rest wait for the next: a start step that keeps
// switching on components which switch on more must not hold the frame for ever.
constexpr int kMaxStartPasses = 64;

// The live engines, by the low byte of their ids; the rest of an id counts the engines that
// have had its place, so a reference into an ended engine never resolves in a later one.
constexpr uint32_t kPlaces = ref_detail::kWorlds;
struct Place {
  Engine* engine = nullptr;
  uint32_t uses = 0;
};
Place g_places[kPlaces];
constexpr uint32_t kUsesLimit = 1u << 24;
}  // namespace

Engine::Engine() {
  for (uint32_t i = 0; i < kPlaces && id_ == 0; ++i) {
    Place& p = g_places[i];
    if (p.engine) continue;
    p.engine = this;
    p.uses = p.uses + 1 < kUsesLimit ? p.uses + 1 : 1;
    id_ = p.uses << 8 | i;
  }
  if (id_ == 0) {
    std::fprintf(stderr, "engine: more than %u engines at once in one process\n", kPlaces);
    std::abort();
  }
  slots_.emplace_back();  // index 0 stays null
  publish_slots();
}

void Engine::publish_slots() {
  ref_detail::World& w = ref_detail::worlds[id_ & (kPlaces - 1)];
  w.id = id_;
  w.count = static_cast<uint32_t>(slots_.size());
  w.slots = slots_.data();
}

Engine::~Engine() {
  end_scene();  // while the systems that hold the scene's state still exist
  for (int p = static_cast<int>(Phase::Count); p-- > 0;) end_system(static_cast<Phase>(p));
  g_places[id_ & (kPlaces - 1)].engine = nullptr;
  ref_detail::worlds[id_ & (kPlaces - 1)] = {};
}

Engine* Engine::with_id(uint32_t id) {
  Engine* e = g_places[id & (kPlaces - 1)].engine;
  return e && e->id_ == id ? e : nullptr;
}

// --- Systems --------------------------------------------------------------------------

void Engine::end_system(Phase p) {
  const int i = static_cast<int>(p);
  if (!systems_[i]) return;
  if (steps_[i] == systems_[i].get()) steps_[i] = nullptr;
  systems_[i].reset();
}

void Engine::install(Phase p, std::unique_ptr<FrameSystem> s) {
  const int i = static_cast<int>(p);
  systems_[i] = std::move(s);
  steps_[i] = steppers_[i] ? steppers_[i] : systems_[i].get();
}

void Engine::set_stepper(Phase p, FrameSystem* s) {
  const int i = static_cast<int>(p);
  steppers_[i] = s;
  steps_[i] = s ? s : systems_[i].get();
}

// --- Objects --------------------------------------------------------------------------

ObjectRef Engine::create_object(std::string name, ObjectRef parent) {
  uint32_t index;
  if (!free_slots_.empty()) {
    index = free_slots_.back();
    free_slots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
    publish_slots();
  }
  ref_detail::Slot& s = slots_[index];
  Object& o = *(s.object = new Object());
  o.name_ = std::move(name);
  o.engine_ = this;
  o.self_ = ObjectRef{index, s.gen, id_};
  ++live_objects_;
  ObjectRef ref = o.self_;
  if (Object* p = resolve(parent)) {
    o.parent_ = parent;
    p->children_.push_back(ref);
  } else {
    roots_.push_back(ref);
  }
  o.touch_tree();
  return ref;
}

void Engine::destroy(ObjectRef r) {
  Object* o = resolve(r);
  if (!o) return;
  if (Object* p = resolve(o->parent_)) {
    auto& ch = p->children_;
    ch.erase(std::remove(ch.begin(), ch.end(), r), ch.end());
    p->touch_tree();
  } else {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), r), roots_.end());
  }
  destroy_recursive(*o);
}

void Engine::destroy_recursive(Object& o) {
  for (ObjectRef c : o.children_)
    if (Object* child = resolve(c)) destroy_recursive(*child);
  for (auto& c : o.components_) {
    c->dead_ = true;
    c->stop_sequences();
  }
  if (!o.tag_.empty())
    if (auto it = tagged_.find(std::string_view(o.tag_)); it != tagged_.end()) std::erase(it->second, o.self_);
  o.dead_ = true;
  list_changed(o);
  o.cached_ = 0;  // a dead object reads as it always has: inactive, and placed by its own node
  ref_detail::Slot& s = slots_[o.self_.index];
  ++s.gen;  // every reference to it reads empty from now on
  if (s.gen == 0) s.gen = 1;
  dead_objects_.emplace_back(std::exchange(s.object, nullptr));
  --live_objects_;
  have_dead_ = true;
}

void Engine::free_dead() {
  if (!have_dead_) return;
  auto dead = [](Component* c) { return c->dead_; };
  std::erase_if(new_components_, dead);
  std::erase_if(unstarted_, [](const Unstarted& u) { return u.c->dead_; });
  std::erase_if(updating_, dead);
  std::erase_if(changed_, [](const Object* o) { return o->dead_; });
  for (auto& o : dead_objects_) free_slots_.push_back(o->self_.index);
  dead_objects_.clear();
  have_dead_ = false;
}

void Engine::clear_changed_nodes() {
  for (Object* o : changed_) o->listed_ = o->listed_below_ = false;
  changed_.clear();
}

ObjectRef Engine::spawn(const Prefab& p, Vec3 position, Quat rotation, ObjectRef parent) {
  if (!p) return {};
  ObjectRef r = p->instantiate(*this, parent);
  if (Object* o = resolve(r)) {
    o->set_position(position);
    o->set_rotation(rotation);
  }
  return r;
}

void Engine::for_each_object(const std::function<bool(Object&)>& fn) const {
  // Explicit stack: scene trees can be deep, and callbacks must not recurse on us.
  std::vector<ObjectRef> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    Object* o = resolve(stack.back());
    stack.pop_back();
    if (!o) continue;
    if (!fn(*o)) return;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
}

const std::vector<ObjectRef>* Engine::tag_list(std::string_view tag) const {
  // The same tag asked again (every enemy gun looks for the player every frame) skips the hash.
  if (last_tagged_ && tag == last_tag_) return last_tagged_;
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return nullptr;
  last_tag_.assign(tag);
  return last_tagged_ = &it->second;  // entries are never erased, so the list stays where it is
}

const std::vector<ObjectRef>& Engine::tagged(std::string_view tag) const {
  static const std::vector<ObjectRef> none;
  const std::vector<ObjectRef>* list = tag_list(tag);
  return list ? *list : none;
}

ObjectRef Engine::find_with_tag(std::string_view tag) const {
  if (const std::vector<ObjectRef>* list = tag_list(tag))
    for (ObjectRef r : *list)
      if (Object* o = resolve(r); o && o->active_in_hierarchy()) return r;
  return {};
}

void Engine::retag(Object& o, const std::string& old_tag) {
  if (!old_tag.empty())
    if (auto it = tagged_.find(old_tag); it != tagged_.end()) std::erase(it->second, o.self_);
  if (!o.tag_.empty()) {
    auto it = tagged_.find(std::string_view(o.tag_));
    if (it == tagged_.end()) it = tagged_.emplace(o.tag_, std::vector<ObjectRef>{}).first;
    it->second.push_back(o.self_);
  }
}

ObjectRef Engine::find_path(std::string_view path) const {
  ObjectRef cur;
  const std::vector<ObjectRef>* level = &roots_;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    ObjectRef next;
    for (ObjectRef r : *level) {
      Object* o = resolve(r);
      if (o && o->name_ == part) {
        next = r;
        break;
      }
    }
    if (!next) return {};
    cur = next;
    level = &resolve(cur)->children_;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return cur;
}

Component* Engine::find_first(const TypeInfo& t) const {
  Component* found = nullptr;
  for_each_object([&](Object& o) {
    for (auto& c : o.components_)
      if (t.is_instance(*c)) {
        found = c.get();
        return false;
      }
    return true;
  });
  return found;
}

void Engine::component_added(Component& c) {
  c.seq_ = next_component_seq_++;
  new_components_.push_back(&c);
  may_start_more_ = true;
}

// --- Time -----------------------------------------------------------------------------

void Engine::set_time_scale(float s) { time_scale_ = s > 0 ? std::min(s, std::numeric_limits<float>::max()) : 0; }

void Engine::push_timer(std::vector<Timer>& heap, Timer t) {
  heap.push_back(std::move(t));
  std::push_heap(heap.begin(), heap.end(), TimerLater{});
}

void Engine::schedule_call(Component& c, const OpInfo& op, Arg arg, double delay) {
  if (c.dead_) return;
  push_timer(calls_, Timer{now_for_schedule() + std::max(0.0, delay), next_timer_seq_++,
                           ComponentRef<Component>{c.object_ref(), &c}, &op, std::move(arg), 0});
}

void Engine::schedule_resume(Component& c, uint64_t sequence_id, double delay) {
  push_timer(resumes_, Timer{now_for_schedule() + std::max(0.0, delay),
                             next_timer_seq_++,
                             ComponentRef<Component>{c.object_ref(), &c},
                             nullptr,
                             {},
                             sequence_id});
}

void Engine::run_timers(std::vector<Timer>& heap) {
  // Everything due is taken out first: timers set while these run wait for the next frame (so
  // a zero delay cannot spin), and one due a hair earlier cannot hold back the others due now.
  const double slack = std::max(kDueSlack, static_cast<double>(dt_) * time_scale_ * kDueSlackOfStep);
  // A list kept between frames: most frames of a level have something due.
  std::vector<Timer>& due = due_;
  due.clear();
  while (!heap.empty() && heap.front().due <= clock_ + slack) {
    std::pop_heap(heap.begin(), heap.end(), TimerLater{});
    due.push_back(std::move(heap.back()));
    heap.pop_back();
  }
  for (Timer& t : due) {
    Component* c = t.target.get();
    if (!c || c->dead_) continue;  // its object or scene is gone
    running_due_ = t.due;
    if (t.op) t.op->call(*c, t.arg);
    else c->resume_sequence(t.sequence);
  }
  running_due_ = -1;
  due.clear();
}

// --- Scenes ---------------------------------------------------------------------------

bool Engine::request_load(int index) {
  if (index < 0 || index >= static_cast<int>(build_list_.size())) return false;
  pending_load_ = index;
  return true;
}

bool Engine::request_load(std::string_view name) {
  for (size_t i = 0; i < build_list_.size(); ++i)
    if (build_list_[i].name == name) return request_load(static_cast<int>(i));
  return false;
}

const std::string& Engine::scene_name() const {
  static const std::string none;
  return scene_index_ >= 0 && scene_index_ < static_cast<int>(build_list_.size()) ? build_list_[scene_index_].name
                                                                                  : none;
}

void Engine::end_scene() {
  for (auto& s : systems_)
    if (s) s->scene_ended();
  while (!roots_.empty()) destroy(roots_.back());
  calls_.clear();
  resumes_.clear();
  free_dead();
  pool::trim();  // the next scene takes its blocks from the heap, in its own sizes
}

void Engine::run_load() {
  if (pending_load_ < 0) return;
  int index = std::exchange(pending_load_, -1);
  end_scene();
  scene_index_ = index;
  std::string err;
  const SceneEntry& entry = build_list_[index];
  if (!builder_) {
    fatal_ = "no scene builder set up to load " + entry.file;
  } else if (!builder_(*this, entry, err)) {
    end_scene();  // nothing half-built runs
    fatal_ = err;
  }
  if (!fatal_.empty()) {
    warn(fatal_);
    return;
  }
  for (auto& s : systems_)
    if (s) s->scene_built();
  trace("scene: " + std::to_string(index) + " " + entry.name);
}

// --- The frame ------------------------------------------------------------------------

namespace {
bool order_less(const Component* a, const Component* b);
}

void Engine::start(Component& c) {
  c.started_ = true;
  if (c.type().has_update) updating_.insert(std::upper_bound(updating_.begin(), updating_.end(), &c, order_less), &c);
  c.on_start();
}

void Engine::file_unstarted(std::vector<Unstarted>& list) {
  auto before = [](const Unstarted& x, const Unstarted& y) { return order_less(x.c, y.c); };
  if (list.size() > kPlacedOneByOne) {
    const auto middle = unstarted_.insert(unstarted_.end(), list.begin(), list.end());
    std::inplace_merge(unstarted_.begin(), middle, unstarted_.end(), before);
  } else {
    for (const Unstarted& u : list)
      unstarted_.insert(std::upper_bound(unstarted_.begin(), unstarted_.end(), u, before), u);
  }
  list.clear();
}

bool Engine::start_filed_from(size_t i) {
  bool any = false;
  for (; i < unstarted_.size(); ++i) {
    Component* c = unstarted_[i].c;
    if (c->dead_ || c->started_ || !c->is_active_and_enabled()) continue;
    start(*c);
    any = true;
  }
  if (any) std::erase_if(unstarted_, [](const Unstarted& u) { return u.c->started_ || u.c->dead_; });
  return any;
}

void Engine::run_start() {
  // A component enabled during this step (a level group switched on by a start-up, say)
  // starts in this same frame: keep passing until a pass starts nothing. Only a new
  // component, an activation or an enable can make one startable, so a pass looks at the new
  // ones alone unless something was switched on, enabled or moved since the last: in the
  // steady state of a level the thousands of components of inactive groups are not read.
  auto before = [](const Unstarted& x, const Unstarted& y) { return order_less(x.c, y.c); };
  for (int pass = 0; may_start_more_; ++pass) {
    if (pass == kMaxStartPasses) {
      warn("engine: start steps were still making or switching on components after " + std::to_string(kMaxStartPasses) +
           " passes in one frame; the rest start next frame (look for a start step that switches on or "
           "makes a component whose start step does the same again)");
      break;
    }
    may_start_more_ = false;
    for (Component* c : new_components_) fresh_.push_back({c, c->seq_});
    new_components_.clear();
    std::sort(fresh_.begin(), fresh_.end(), before);
    bool any = false;
    if (std::exchange(activation_changed_, false)) {
      // Anything may have become startable: every unstarted component, in order.
      file_unstarted(fresh_);
      any = start_filed_from(0);
    } else {
      for (size_t k = 0; k < fresh_.size(); ++k) {
        Component* c = fresh_[k].c;
        if (c->dead_) continue;
        if (!c->is_active_and_enabled()) {
          deferred_.push_back(fresh_[k]);
          continue;
        }
        start(*c);
        any = true;
        if (!activation_changed_) continue;
        // A start step switched something on: from here on in the order, the unstarted
        // components made before are candidates too.
        const Unstarted at = fresh_[k];
        fresh_.erase(fresh_.begin(), fresh_.begin() + static_cast<std::ptrdiff_t>(k + 1));
        file_unstarted(fresh_);
        file_unstarted(deferred_);
        start_filed_from(static_cast<size_t>(std::upper_bound(unstarted_.begin(), unstarted_.end(), at, before) -
                                             unstarted_.begin()));
        break;
      }
      fresh_.clear();
      file_unstarted(deferred_);
    }
    if (!any && new_components_.empty()) break;
    may_start_more_ = true;  // a start step may have enabled more; look once again
  }
}

void Engine::run_update() {
  // Index loop: nothing is added to this list during the step (only the start step adds).
  for (size_t i = 0; i < updating_.size(); ++i) {
    Component* c = updating_[i];
    if (!c->dead_ && c->is_active_and_enabled()) c->on_update();
  }
}

void Engine::frame() {
  run_load();
  if (!fatal_.empty()) return;
  run_start();
  run_update();
  double game_dt = static_cast<double>(dt_) * time_scale_;
  clock_ += game_dt;
  run_timers(calls_);
  run_timers(resumes_);
  for (int p = 0; p < static_cast<int>(Phase::FrameEnd); ++p)
    if (FrameSystem* s = steps_[p]) s->step(game_dt);
  free_dead();
  if (!changes_watched_) clear_changed_nodes();
  if (FrameSystem* end = steps_[static_cast<int>(Phase::FrameEnd)]) end->step(game_dt);
  ++frame_count_;
}

// --- Services -------------------------------------------------------------------------

Services& Engine::services() const {
  if (!services_) {
    std::fprintf(stderr, "engine: no program services were attached to this engine (ProgramServices::attach)\n");
    std::abort();
  }
  return *services_;
}

void Engine::quit() {
  if (!quit_) trace("quit");
  quit_ = true;
}

namespace {
bool order_less(const Component* a, const Component* b) {
  int oa = a->type().order, ob = b->type().order;
  if (oa != ob) return oa < ob;
  return a->creation_seq() < b->creation_seq();
}
}  // namespace

}  // namespace eng
