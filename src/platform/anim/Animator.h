#pragma once
// The animator: a controller from scene data with bool parameters, states, transitions on
// parameter conditions (also from any state) and a default state. Entering a state runs
// the hooks the data attaches to it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace eng {

class Animator;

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
  virtual void on_state_enter(Animator& animator, const AnimatorStateInfo& state, int layer) = 0;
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

class Animator : public Component {
 public:
  ControllerRef controller;  // scene data: the controller's file, e.g. "animators/enemy.json"

  // Unknown parameters are reported once on stderr and change nothing.
  void set_bool(std::string_view name, bool value);
  bool get_bool(std::string_view name) const;
  bool has_parameter(std::string_view name) const;
  const std::string& current_state_name() const;
  int current_state() const { return state_; }

  void on_start() override;
  static void describe(TypeBuilder<Animator>& t);

  // The animation phase: one transition at most per animator per frame.
  void evaluate();

 private:
  void enter(int state);
  std::vector<bool> params_;
  std::vector<std::vector<std::unique_ptr<StateHook>>> hooks_;  // per state
  std::vector<std::string> warned_;
  int state_ = -1;
  double entered_at_ = 0;
};

// The animation phase of the frame.
class AnimationWorld : public FrameSystem {
 public:
  void step(double game_dt) override;
};

}  // namespace eng

#define ENG_STATE_HOOK(T) static const ::eng::StateHookRegistrar<T> eng_state_hook_##T{#T}
