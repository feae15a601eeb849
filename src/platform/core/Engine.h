#pragma once
// The engine: owns the scene's objects and its systems (physics, navigation, animation), runs
// the frame, keeps game time, delayed calls and timed sequences, loads scenes from the build
// list and hands game code the program services. One thread, deterministic: the same inputs
// give the same frames. Engines are independent of each other: several may live in one process,
// each object, component and reference belongs to exactly one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Type.h"

namespace eng {

class Services;
class Feedback;

struct SceneEntry {
  std::string name;
  std::string file;
};

// An object template that can be spawned; the scene-data layer implements it.
struct PrefabData {
  virtual ~PrefabData() = default;
  virtual ObjectRef instantiate(class Engine& e, ObjectRef parent) const = 0;
  virtual const std::string& source() const = 0;
};
using Prefab = std::shared_ptr<const PrefabData>;

// A system of an engine, stepped once per frame in its phase (physics, navigation, animation,
// the frame's end). Each class names its phase (`static constexpr Phase kPhase`) and is made by
// Engine::add_system with the engine as its first argument.
struct FrameSystem {
  virtual ~FrameSystem() = default;
  // `game_dt` is frame time x time scale; 0 while the game is frozen.
  virtual void step(double game_dt) = 0;
  virtual void scene_built() {}
  virtual void scene_ended() {}
};
// Physics, navigation and animation step in this order after the game's own steps; the frame's
// end step runs last, once destroyed objects are gone (the preference store's write).
enum class Phase { Physics, Navigation, Animation, FrameEnd, Count };

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // Carried by every reference into this engine; never 0, never reused while the process
  // makes fewer than 2^24 engines in one of the 256 places for live ones.
  uint32_t id() const { return id_; }
  // The live engine with this id, or null when it has ended.
  static Engine* with_id(uint32_t id);

  // --- Objects -------------------------------------------------------------------------
  ObjectRef create_object(std::string name, ObjectRef parent = {});
  // The object and its descendants read as empty at once; they are freed at the end of the frame.
  void destroy(ObjectRef o);
  Object* resolve(ObjectRef r) const;
  const std::vector<ObjectRef>& roots() const { return roots_; }
  ObjectRef spawn(const Prefab& p, Vec3 position, Quat rotation, ObjectRef parent = {});
  // The first object active in the hierarchy carrying `tag`, in tagging order (scene order
  // for a loaded scene; objects tagged or spawned later come after).
  ObjectRef find_with_tag(std::string_view tag) const;
  // Every live object carrying `tag`, active or not, in that order.
  const std::vector<ObjectRef>& tagged(std::string_view tag) const;
  // "Root/Child/Leaf" from the scene's top level.
  ObjectRef find_path(std::string_view path) const;
  // Visits every object in scene order (depth-first); stop by returning false.
  void for_each_object(const std::function<bool(Object&)>& fn) const;
  // The first component of a type in scene order, whatever its active state.
  Component* find_first(const TypeInfo& t) const;
  template <class T>
  T* find_first() const {
    return static_cast<T*>(find_first(*type_info_of<T>));
  }
  size_t object_count() const { return live_objects_; }

  // --- Time ----------------------------------------------------------------------------
  double time() const { return clock_; }
  float frame_time() const { return dt_; }  // unscaled
  void set_frame_time(float dt) { dt_ = dt; }
  float delta_time() const { return dt_ * time_scale_; }
  float time_scale() const { return time_scale_; }
  // Below 0 (or not a number) is 0, beyond the largest float the largest: the frame's game
  // time stays a number.
  void set_time_scale(float s);
  uint64_t frame_count() const { return frame_count_; }

  void schedule_call(Component& c, const OpInfo& op, Arg arg, double delay);
  void schedule_resume(Component& c, uint64_t sequence_id, double delay);
  size_t pending_calls() const { return calls_.size(); }

  // --- Scenes --------------------------------------------------------------------------
  using SceneBuilder = std::function<bool(Engine&, const SceneEntry&, std::string& err)>;
  void set_build_list(std::vector<SceneEntry> list) { build_list_ = std::move(list); }
  const std::vector<SceneEntry>& build_list() const { return build_list_; }
  void set_scene_builder(SceneBuilder b) { builder_ = std::move(b); }
  // Takes effect at the start of the next frame. False for an unknown index or name.
  bool request_load(int index);
  bool request_load(std::string_view name);
  int scene_index() const { return scene_index_; }
  const std::string& scene_name() const;
  // Set when a scene could not be built; the frame loop should stop and show it.
  const std::string& fatal_error() const { return fatal_; }
  // Ends every object of the scene now, with its delayed calls and sequences.
  void end_scene();

  // --- The frame and the systems -----------------------------------------------------
  void frame();
  // Makes the engine's system for S::kPhase as S(*this, args...), replacing (and first ending)
  // the one it had there. The engine owns it and ends it after its last scene.
  template <class S, class... Args>
  S& add_system(Args&&... args) {
    end_system(S::kPhase);
    auto made = std::make_unique<S>(*this, std::forward<Args>(args)...);
    S& s = *made;
    install(S::kPhase, std::move(made));
    return s;
  }
  // This engine's system of class S, or null when it has none.
  template <class S>
  S* system() const {
    return static_cast<S*>(systems_[static_cast<int>(S::kPhase)].get());
  }
  // What steps a phase in the frame: its system, unless `s` stands in for it (the benchmarks
  // time each phase through one that steps the system itself). Null gives the phase back.
  void set_stepper(Phase p, FrameSystem* s);

  // --- Program services ----------------------------------------------------------------
  // The app's (ProgramServices::attach); game code reaches saved progress, sound, ads and the
  // page opener through these. Asking an engine that was given none is a fault in the program.
  Services& services() const;
  void set_services(Services* s) { services_ = s; }
  void quit();
  bool quit_requested() const { return quit_; }

  // --- The change list ----------------------------------------------------------------
  // Objects whose node changed since the list was last emptied, each once, in the order of
  // its first change: its local pose, its active flag or its parent, or one above it (so its
  // world pose or activity); a component added, or an enabled flag or fields changed of one
  // whose type mirrors the node (TypeInfo::mirrors_node); destroyed. Systems that mirror
  // nodes (physics) read the list instead of looking at everything, and empty it once they
  // have taken it up; when none watches it, the frame's end empties it.
  const std::vector<Object*>& changed_nodes() const { return changed_; }
  void clear_changed_nodes();
  void set_changes_watched(bool watched) { changes_watched_ = watched; }

  // The frame's feedback channel (platform/fx/Feedback.h), or null: a channel made on this
  // engine sets itself here for as long as it lives.
  Feedback* feedback() const { return feedback_; }
  void set_feedback(Feedback* f) { feedback_ = f; }

  // Used by Object and Component; not for game code.
  void component_added(Component& c);
  void list_changed(Object& o) {
    if (o.listed_) return;
    o.listed_ = true;
    changed_.push_back(&o);
  }
  void activation_changed() { may_start_more_ = activation_changed_ = true; }
  // The game time delays count from: the due time of the delayed call or sequence step now
  // running, else the clock. So a call that schedules itself again, or a sequence's waits,
  // keep their period at any frame time instead of each adding the part of a frame it ran late.
  double now_for_schedule() const { return running_due_ >= 0 ? running_due_ : clock_; }

 private:
  friend class Object;
  // A component not started yet, with its creation number beside it.
  struct Unstarted {
    Component* c;
    uint64_t seq;
  };
  struct Timer {
    double due;
    uint64_t seq;
    ComponentRef<Component> target;
    const OpInfo* op;  // null: resume sequence `sequence`
    Arg arg;
    uint64_t sequence;
  };
  struct TimerLater {
    bool operator()(const Timer& a, const Timer& b) const { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }
  };

  void end_system(Phase p);
  void install(Phase p, std::unique_ptr<FrameSystem> s);
  void destroy_recursive(Object& o);
  void retag(Object& o, const std::string& old_tag);
  void free_dead();
  void run_load();
  void run_start();
  void start(Component& c);
  // Puts `list` (in order) into unstarted_, in its places, and empties it.
  void file_unstarted(std::vector<Unstarted>& list);
  // Starts every startable component of unstarted_ from position i on, in order; whether any.
  bool start_filed_from(size_t i);
  void run_update();
  void run_timers(std::vector<Timer>& heap);
  void push_timer(std::vector<Timer>& heap, Timer t);

  std::vector<ref_detail::Slot> slots_;  // owns the live objects; read by references too
  void publish_slots();
  std::vector<uint32_t> free_slots_;
  std::vector<std::unique_ptr<Object>> dead_objects_;
  std::vector<ObjectRef> roots_;
  size_t live_objects_ = 0;
  // Objects by tag, in tagging order (scene order for loaded scenes): tag searches are
  // frequent (every enemy gun looks for the player every frame) and must not walk the scene.
  struct TagHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<ObjectRef>, TagHash, std::equal_to<>> tagged_;
  const std::vector<ObjectRef>* tag_list(std::string_view tag) const;
  mutable std::string last_tag_;
  mutable const std::vector<ObjectRef>* last_tagged_ = nullptr;

  uint64_t next_component_seq_ = 1;
  std::vector<Component*> new_components_;  // added since the last start pass took them
  std::vector<Unstarted> unstarted_;        // looked at by a start pass, and not startable then
  std::vector<Unstarted> fresh_;            // a start pass's new components, in order
  std::vector<Unstarted> deferred_;         // of those, the ones it could not start
  std::vector<Component*> updating_;
  bool have_dead_ = false;      // destroyed objects wait to be freed and taken off the lists
  bool may_start_more_ = true;  // something may have become startable since the last start pass
  // Something was switched on, enabled or moved to another parent since the last start pass
  // began: only then can a component in `unstarted_` have become startable.
  bool activation_changed_ = true;

  double clock_ = 0;
  double running_due_ = -1;  // while a due timer runs
  float dt_ = 1.0f / 60.0f;
  float time_scale_ = 1;
  uint64_t frame_count_ = 0;
  uint64_t next_timer_seq_ = 1;
  std::vector<Timer> calls_;
  std::vector<Timer> resumes_;
  std::vector<Timer> due_;  // run_timers' working list
  std::vector<Object*> changed_;
  bool changes_watched_ = false;

  std::vector<SceneEntry> build_list_;
  SceneBuilder builder_;
  int pending_load_ = -1;
  int scene_index_ = -1;
  std::string fatal_;

  std::unique_ptr<FrameSystem> systems_[static_cast<int>(Phase::Count)];
  FrameSystem* steppers_[static_cast<int>(Phase::Count)] = {};  // stand-ins, where set
  FrameSystem* steps_[static_cast<int>(Phase::Count)] = {};     // what the frame steps

  Services* services_ = nullptr;
  Feedback* feedback_ = nullptr;
  bool quit_ = false;
  uint32_t id_ = 0;
};

inline Object* Engine::resolve(ObjectRef r) const {
  if (r.world != id_ || r.index >= slots_.size()) return nullptr;
  const ref_detail::Slot& s = slots_[r.index];
  return s.gen == r.gen ? s.object : nullptr;
}

}  // namespace eng
