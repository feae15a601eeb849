#pragma once
// The animator: a controller from scene data with bool parameters, states, transitions on
// parameter conditions (also from any state) and a default state. Entering a state runs
// the hooks the data attaches to it.
//
// A controller file (named relative to the assets folder, e.g. "animators/enemy.json"):
//   {"parameters": {"isRunning": false, "isDead": false},
//    "default": "Idle",
//    "states": [{"name": "Idle"}, {"name": "Shoot", "hooks": ["Animatorbehaviour"]}, ...],
//    "transitions": [{"from": "Idle", "to": "Shoot", "when": {"isRunning": true}},
//                    {"from": "any", "to": "Dead", "when": {"isDead": true}}]}
// "any" stands for every state. A transition without "when" is taken unconditionally.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace eng {

class Animator;
class AnimationWorld;

struct AnimatorStateInfo {
  std::string_view name;
  int index = 0;
  double entered_at = 0;  // game time
};

// Base of the hook classes that a controller attaches to its states. One hook object per
// state per animator, made by the animator from the registered class name.
class StateHook {
 public:
  virtual ~StateHook() = default;
  // May destroy objects (the animator's own included) or set parameters; a parameter set
  // here is seen at the next evaluation.
  virtual void on_state_enter(Animator& animator, const AnimatorStateInfo& state) = 0;
};

// Hook classes register by name: ENG_STATE_HOOK(Animatorbehaviour);
void register_state_hook(std::string name, std::unique_ptr<StateHook> (*make)());
bool state_hook_exists(std::string_view name);
template <class T>
struct StateHookRegistrar {
  explicit StateHookRegistrar(const char* name) {
    register_state_hook(name, [] { return std::unique_ptr<StateHook>(new T()); });
  }
};

// A controller shared by every animator that names its file.
struct AnimatorController;
using ControllerRef = std::shared_ptr<const AnimatorController>;

// A parameter of an animator's controller, looked up by name once (when its user starts) and
// used every frame after, as an immediate-mode UI resolves a label to an id once. Empty for a
// name that is not a parameter: setting it does nothing, reading it gives false.
struct AnimatorParameter {
  const AnimatorController* controller = nullptr;
  int index = -1;
  explicit operator bool() const { return index >= 0; }
};

// Reads a controller file once; later loads of the same file share it. Names with ".." or
// absolute paths are refused. Null with `err` ("<name>: what is wrong") on any fault.
ControllerRef load_controller(const std::filesystem::path& assets_dir, const std::string& name, std::string& err);
ControllerRef load_controller(LoadContext& ctx, const std::string& name, std::string& err);
// The same from text, not cached; `name` is used in messages.
ControllerRef parse_controller(std::string_view text, const std::string& name, std::string& err);

class Animator : public Component {
 public:
  ControllerRef controller;  // scene data: the controller's file, e.g. "animators/enemy.json"

  ~Animator() override;

  // The handle of the parameter `name` of the controller this animator uses. An unknown name
  // is reported once per animator and name on stderr and gives an empty handle.
  AnimatorParameter parameter(std::string_view name) const;
  // A set is seen at the next evaluation. A handle of another controller sets nothing and
  // reads false.
  void set_bool(AnimatorParameter p, bool value);
  bool get_bool(AnimatorParameter p) const;
  // The same by name, looked up at each call (scripts, tests, rare events); unknown names are
  // reported as above, change nothing and read false.
  void set_bool(std::string_view name, bool value);
  bool get_bool(std::string_view name) const;
  bool has_parameter(std::string_view name) const;
  // "" until the default state is entered at the first evaluation.
  const std::string& current_state_name() const;
  int current_state() const { return state_; }
  double state_entered_at() const { return entered_at_; }

  void on_start() override;
  static void describe(TypeBuilder<Animator>& t);

  // The animation phase: one state change at most per animator per frame. The first
  // evaluation enters the default state; that is the frame's change.
  void evaluate();

 private:
  // The animator keeps the controller it first used: its parameters and hooks are laid
  // out for that one, so a later change of `controller` cannot mismatch them.
  const AnimatorController* bind();
  const AnimatorController* used() const { return bound_ ? bound_.get() : controller.get(); }
  void enter(int state);
  // The parameter's handle, empty after reporting it (once) as unknown; `use` says what
  // becomes of it.
  AnimatorParameter find_parameter(std::string_view name, const char* use) const;

  ControllerRef bound_;
  std::vector<bool> params_;
  std::vector<std::vector<std::unique_ptr<StateHook>>> hooks_;  // per state
  mutable std::vector<std::string> warned_;
  // Nothing has changed since the last evaluation took no transition, so the next would take
  // none either: evaluate() passes it by.
  bool settled_ = false;
  int state_ = -1;
  double entered_at_ = 0;
  AnimationWorld* world_ = nullptr;  // set while listed in its engine's animation phase
  // Cleared by the destructor, so that `enter` can tell between two hooks that the animator
  // is gone, even when a hook tore the whole scene down.
  std::shared_ptr<bool> alive_token_ = std::make_shared<bool>(true);

  friend class AnimationWorld;
};

// The animation phase of the frame, one per engine (Engine::add_system<AnimationWorld>()):
// evaluates its engine's started animators that are enabled and active, in creation order;
// nothing while the game is frozen.
class AnimationWorld : public FrameSystem {
 public:
  static constexpr Phase kPhase = Phase::Animation;
  explicit AnimationWorld(Engine&) {}
  ~AnimationWorld() override;
  AnimationWorld(const AnimationWorld&) = delete;
  AnimationWorld& operator=(const AnimationWorld&) = delete;
  void step(double game_dt) override;
  // Animators listed for the animation phase (started, not yet freed).
  size_t listed() const;

 private:
  friend class Animator;
  void add(Animator* a);
  void remove(Animator* a);
  // Started animators, by creation order. While the phase runs, a freed animator leaves a hole
  // and a new one waits aside, so the walk never shifts under itself.
  std::vector<Animator*> list_;
  std::vector<Animator*> arriving_;
  bool walking_ = false;
};

}  // namespace eng

inline void eng::Animator::set_bool(AnimatorParameter p, bool value) {
  if (!bound_) bind();
  if (!p || p.controller != bound_.get() || params_[p.index] == value) return;
  params_[p.index] = value;
  settled_ = false;
}

#define ENG_STATE_HOOK(T) \
  static const ::eng::StateHookRegistrar<T> eng_state_hook_##T { #T }
