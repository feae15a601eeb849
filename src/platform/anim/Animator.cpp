/*
 * Turns JSON controller files into shared, read-only state machines and runs them for the
 * animators. Loading checks the file, resolves its names to indices and caches the result by path.
 * An animator binds to one controller, copies the parameters' initial values and makes its own
 * hook objects. Each frame AnimationWorld walks its list and calls evaluate, which takes at most
 * one transition and runs the hooks of the state it enters. An animator that finds no transition
 * settles, and a changed parameter wakes it.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/data/Describe.h"

namespace eng {
namespace fs = std::filesystem;
using nlohmann::json;

using HookMaker = std::unique_ptr<StateHook> (*)();

// Transitions and conditions hold indices into the states and parameters vectors, so neither
// vector may be reordered once transitions have been read. Animators share one instance through a
// pointer to const and keep their own parameter values.
struct AnimatorController {
  struct Parameter {
    std::string name;
    bool initial = false;
  };
  struct Condition {
    int parameter;
    bool value;
  };
  struct Transition {
    int to;
    // All of these must hold together; an empty list holds at once.
    std::vector<Condition> when;
  };
  struct State {
    std::string name;
    std::vector<HookMaker> hooks;
    std::vector<Transition> out;  // file order
  };

  std::string source;
  std::vector<Parameter> parameters;  // by name
  std::vector<State> states;
  std::vector<Transition> from_any;  // file order
  int default_state = 0;

  int parameter(std::string_view n) const {
    // Needs the vector sorted by name. With isDead and isRunning, "isRunning" gives 1, while
    // "isJumping" also lands on isRunning, fails the equality test and gives -1.
    auto it = std::lower_bound(parameters.begin(), parameters.end(), n,
                               [](const Parameter& p, std::string_view k) { return p.name < k; });
    return it != parameters.end() && it->name == n ? static_cast<int>(it - parameters.begin()) : -1;
  }
  int state(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i].name == n) return static_cast<int>(i);
    return -1;
  }
};

// --- Hook classes by name ----------------------------------------------------------------

namespace {

std::map<std::string, HookMaker, std::less<>>& hook_classes() {
  // Local to the function so that it is built on first use: registrars are static objects in other
  // source files and may run before this file's own statics are initialised.
  static std::map<std::string, HookMaker, std::less<>> classes;
  return classes;
}

}  // namespace

void register_state_hook(std::string name, std::unique_ptr<StateHook> (*make)()) {
  auto [it, added] = hook_classes().emplace(std::move(name), make);
  // Reads the name from the entry in the map, because the argument has been moved from.
  if (!added) warn("state hook class '" + it->first + "' is registered twice; the first one is kept");
}

bool state_hook_exists(std::string_view name) { return hook_classes().contains(name); }

// --- Controller files --------------------------------------------------------------------

namespace {

// 4 MiB, or 4194304 bytes; a file of exactly this size is still accepted.
constexpr size_t kMaxControllerBytes = 4u << 20;

struct ParseError {
  std::string message;
};

const char* const kControllerKeys[] = {"parameters", "default", "states", "transitions"};

// Throws on the first fault, and parse_controller turns that into a message. The sections are read
// in dependency order, whatever their order in the file: parameters and states come first, because
// the default state and the transitions are resolved against them.
std::shared_ptr<AnimatorController> build_controller(const json& j, const std::string& name) {
  auto fail = [&](const std::string& what) { throw ParseError{name + ": " + what}; };
  if (!j.is_object())
    fail("a controller holds {\"parameters\": {...}, \"default\": STATE, \"states\": [...], \"transitions\": [...]}");
  for (auto& [k, _] : j.items())
    if (std::find(std::begin(kControllerKeys), std::end(kControllerKeys), k) == std::end(kControllerKeys))
      fail("unknown key '" + k + "'");

  auto c = std::make_shared<AnimatorController>();
  c->source = name;

  if (j.contains("parameters")) {
    const json& ps = j["parameters"];
    if (!ps.is_object()) fail("\"parameters\" must map names to true or false");
    for (auto& [k, v] : ps.items()) {
      if (!v.is_boolean()) fail("parameter '" + k + "' must start as true or false");
      c->parameters.push_back({k, v.get<bool>()});
    }
    // Has to happen before the transitions are read, since their conditions store positions in
    // this vector.
    std::sort(c->parameters.begin(), c->parameters.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  }

  if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
    fail("\"states\" must be a list of at least one state");
  for (size_t i = 0; i < j["states"].size(); ++i) {
    const json& s = j["states"][i];
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
      fail("state " + std::to_string(i) + " needs a \"name\"");
    AnimatorController::State st;
    st.name = s["name"].get<std::string>();
    const std::string where = "state '" + st.name + "': ";
    for (auto& [k, _] : s.items())
      if (k != "name" && k != "hooks") fail(where + "unknown key '" + k + "'");
    if (st.name == "any") fail(where + "\"any\" cannot name a state; transitions use it for every state");
    // The state is not in the list yet, so a match here is an earlier one of the same name.
    if (c->state(st.name) >= 0) fail(where + "listed twice");
    if (s.contains("hooks")) {
      if (!s["hooks"].is_array()) fail(where + "\"hooks\" must be a list of hook class names");
      for (const json& h : s["hooks"]) {
        if (!h.is_string()) fail(where + "\"hooks\" must be a list of hook class names");
        auto it = hook_classes().find(h.get<std::string>());
        if (it == hook_classes().end()) fail(where + "unknown hook class '" + h.get<std::string>() + "'");
        // Only the maker is kept; bind calls it once for each animator, so hook objects are not
        // shared between animators.
        st.hooks.push_back(it->second);
      }
    }
    c->states.push_back(std::move(st));
  }

  if (!j.contains("default")) fail("needs a \"default\" state");
  if (!j["default"].is_string()) fail("\"default\" must name a state");
  c->default_state = c->state(j["default"].get<std::string>());
  if (c->default_state < 0) fail("default state '" + j["default"].get<std::string>() + "' is not one of the states");

  if (j.contains("transitions")) {
    const json& ts = j["transitions"];
    if (!ts.is_array()) fail("\"transitions\" must be a list");
    for (size_t i = 0; i < ts.size(); ++i) {
      const json& t = ts[i];
      const std::string where = "transition " + std::to_string(i) + ": ";
      if (!t.is_object()) fail(where + "must be {\"from\": STATE, \"to\": STATE, \"when\": {...}}");
      for (auto& [k, _] : t.items())
        if (k != "from" && k != "to" && k != "when") fail(where + "unknown key '" + k + "'");
      // Gives -1 for "any", which sends the transition to from_any below. As a target "any" is
      // refused: it goes on to the state lookup, and no state can have that name.
      auto state_of = [&](const char* key, bool any_allowed) {
        if (!t.contains(key) || !t[key].is_string()) fail(where + "\"" + key + "\" must name a state");
        std::string n = t[key].get<std::string>();
        if (any_allowed && n == "any") return -1;
        int s = c->state(n);
        if (s < 0) fail(where + "\"" + key + "\" names unknown state '" + n + "'");
        return s;
      };
      int from = state_of("from", true);
      AnimatorController::Transition tr{state_of("to", false), {}};
      if (t.contains("when")) {
        const json& w = t["when"];
        if (!w.is_object()) fail(where + "\"when\" must map parameters to true or false");
        for (auto& [k, v] : w.items()) {
          int p = c->parameter(k);
          if (p < 0) fail(where + "condition on unknown parameter '" + k + "'");
          if (!v.is_boolean()) fail(where + "condition on '" + k + "' must be true or false");
          tr.when.push_back({p, v.get<bool>()});
        }
      }
      (from < 0 ? c->from_any : c->states[from].out).push_back(std::move(tr));
    }
  }
  return c;
}

bool safe_name(const std::string& name, std::string& err) {
  // The ".." test looks at the whole text, not at path components, so a name such as "a..b.json"
  // is refused as well.
  if (name.empty() || name.find("..") != std::string::npos || fs::path(name).is_absolute()) {
    err = "controller '" + name + "' must be a file inside the assets folder";
    return false;
  }
  return true;
}

// Parsed controllers are shared by every animator naming the same file, for the program run.
std::map<std::string, ControllerRef>& controller_cache() {
  static std::map<std::string, ControllerRef> cache;
  return cache;
}

ControllerRef load_from(const fs::path& file, const std::string& name, std::string& err) {
  // Normalising the text of the path lets "animators/./enemy.json" and "animators/enemy.json"
  // share one entry.
  std::string key = file.lexically_normal().string();
  auto& cache = controller_cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err = name + ": cannot be read";
    return nullptr;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (ss.str().size() > kMaxControllerBytes) {
    err = name + ": file is too large for a controller";
    return nullptr;
  }
  ControllerRef c = parse_controller(ss.str(), name, err);
  // Failures are not remembered, so a later request for the same file reads it again.
  if (c) cache[key] = c;
  return c;
}

}  // namespace

ControllerRef parse_controller(std::string_view text, const std::string& name, std::string& err) {
  try {
    return build_controller(json::parse(text), name);
  } catch (const json::exception& e) {  // a number beyond double is out_of_range, not parse_error
    err = name + ": not valid JSON (" + e.what() + ")";
  } catch (const ParseError& e) {
    err = e.message;
  }
  return nullptr;
}

ControllerRef load_controller(const fs::path& assets_dir, const std::string& name, std::string& err) {
  if (!safe_name(name, err)) return nullptr;
  return load_from(assets_dir / name, name, err);
}

ControllerRef load_controller(LoadContext& ctx, const std::string& name, std::string& err) {
  if (!safe_name(name, err)) return nullptr;
  return load_from(ctx.asset_path(name), name, err);
}

template <>
struct Codec<ControllerRef> {
  static const FieldCodec& get() {
    static const FieldCodec c{"an animator controller file",
                              [](const void* v) {
                                const ControllerRef& r = *static_cast<const ControllerRef*>(v);
                                return r ? r->source : std::string("none");
                              },
                              nullptr,  // a controller is chosen in scene data, not by a script
                              [](void* v, const json& j, LoadContext& ctx, std::string& err) {
                                // A null counts as success and leaves the field as it was.
                                if (j.is_null()) return true;
                                if (!j.is_string()) {
                                  err = "expects an animator controller file name";
                                  return false;
                                }
                                ControllerRef r = load_controller(ctx, j.get<std::string>(), err);
                                // The field is written only after a successful load, so a failure
                                // leaves its former value in place.
                                if (!r) return false;
                                *static_cast<ControllerRef*>(v) = std::move(r);
                                return true;
                              },
                              nullptr};
    return c;
  }
};

// --- The animation phase -----------------------------------------------------------------

namespace {

// Keeps the list in creation order whatever order the animators start in: with sequence numbers 2,
// 5 and 9 listed, 7 goes in between 5 and 9.
void insert_ordered(std::vector<Animator*>& list, Animator* a) {
  auto later = [](const Animator* x, const Animator* y) { return x->creation_seq() < y->creation_seq(); };
  list.insert(std::upper_bound(list.begin(), list.end(), a, later), a);
}

}  // namespace

// Animators may outlive the world. Clearing their back pointers keeps their destructors from
// calling remove on a world that is gone; entries can be null if this happens while a walk has
// left holes.
AnimationWorld::~AnimationWorld() {
  for (auto* list : {&list_, &arriving_})
    for (Animator* a : *list)
      if (a) a->world_ = nullptr;
}

size_t AnimationWorld::listed() const {
  return static_cast<size_t>(std::count_if(list_.begin(), list_.end(), [](const Animator* a) { return a; })) +
         arriving_.size();
}

void AnimationWorld::add(Animator* a) {
  a->world_ = this;
  // A hook may start an animator in the middle of a walk. Inserting it into list_ would shift the
  // entries under the index, so one animator could be evaluated twice; set aside, it gets its
  // first evaluation in the next step.
  if (walking_) arriving_.push_back(a);
  else insert_ordered(list_, a);
}

void AnimationWorld::remove(Animator* a) {
  for (auto* list : {&list_, &arriving_}) {
    auto it = std::find(list->begin(), list->end(), a);
    if (it == list->end()) continue;
    // The slot is emptied, not erased, so that the following animators keep their positions and
    // none is skipped. arriving_ is not being walked and can be erased from directly.
    if (walking_ && list == &list_) *it = nullptr;
    else list->erase(it);
  }
  a->world_ = nullptr;
}

void AnimationWorld::step(double game_dt) {
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (!(game_dt > 0)) return;  // frozen at time scale 0
  // Tidies up in its destructor, so the list is also put right when a hook throws. The holes have
  // to go before the arrivals are inserted, because insert_ordered reads the sequence number of
  // the entries it compares and would dereference a null.
  struct Walk {
    AnimationWorld& w;
    explicit Walk(AnimationWorld& x) : w(x) { w.walking_ = true; }
    ~Walk() {
      w.walking_ = false;
      std::erase(w.list_, nullptr);
      for (Animator* a : w.arriving_) insert_ordered(w.list_, a);
      w.arriving_.clear();
    }
  } walk(*this);
  for (size_t i = 0; i < list_.size(); ++i) {
    Animator* a = list_[i];
    // Inactive or disabled animators stay listed and are asked again each step, so they resume
    // without being added anew.
    if (a && a->is_active_and_enabled()) a->evaluate();
  }
}

// --- Animator ----------------------------------------------------------------------------

Animator::~Animator() {
  *alive_token_ = false;
  if (world_) world_->remove(this);
}

void Animator::describe(TypeBuilder<Animator>& t) { t.field("controller", &Animator::controller); }

void Animator::on_start() {
  bind();
  // Already listed: adding it again would have it evaluated twice a frame.
  if (world_) return;
  if (AnimationWorld* w = engine().system<AnimationWorld>()) w->add(this);
}

// Takes effect once, at the first call that finds a controller; until then it returns null and
// later calls try again. params_ and hooks_ follow the controller's own order, so its parameter
// and state indices can be used on them directly.
const AnimatorController* Animator::bind() {
  if (!bound_ && controller) {
    bound_ = controller;
    params_.clear();
    for (auto& p : bound_->parameters) params_.push_back(p.initial);
    hooks_.resize(bound_->states.size());
    for (size_t s = 0; s < bound_->states.size(); ++s)
      for (HookMaker make : bound_->states[s].hooks) hooks_[s].push_back(make());
  }
  return bound_.get();
}

AnimatorParameter Animator::find_parameter(std::string_view name, const char* use) const {
  const AnimatorController* c = used();
  const int i = c ? c->parameter(name) : -1;
  if (i >= 0) return {c, i};
  // The name is remembered on its first failure, so code that asks every frame does not flood the
  // log. The list is mutable because the const readers come through here too.
  if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
    warned_.emplace_back(name);
    const Object* o = object_ref().get();
    warn("animator on '" + (o ? o->path() : std::string("?")) + "': " +
         (c ? "controller " + c->source + " has no parameter '" : std::string("no controller, so no parameter '")) +
         std::string(name) + "'; " + use);
  }
  return {};
}

AnimatorParameter Animator::parameter(std::string_view name) const {
  return find_parameter(name, "setting it does nothing, reading it gives false");
}

bool Animator::get_bool(AnimatorParameter p) const {
  const AnimatorController* c = used();
  // The index means something only for the controller it came from; used with another one it could
  // read the wrong parameter or run past the end of params_.
  if (!p || p.controller != c) return false;
  // Before binding there are no values of its own yet, so the controller's initial value is the
  // answer.
  return bound_ ? params_[p.index] : c->parameters[p.index].initial;
}

void Animator::set_bool(std::string_view name, bool value) {
  bind();
  set_bool(find_parameter(name, "nothing set"), value);
}

bool Animator::get_bool(std::string_view name) const { return get_bool(find_parameter(name, "read as false")); }

bool Animator::has_parameter(std::string_view name) const {
  const AnimatorController* c = used();
  return c && c->parameter(name) >= 0;
}

const std::string& Animator::current_state_name() const {
  static const std::string none;
  // state_ leaves -1 only through enter, which evaluate calls after binding, so bound_ is set
  // whenever a state is.
  return state_ >= 0 ? bound_->states[state_].name : none;
}

// Transitions from any state are tried before the state's own, and within each list the first
// match in file order wins. With the header's example in Idle and both isRunning and isDead true,
// the animator goes to Dead, not Shoot.
void Animator::evaluate() {
  const AnimatorController* c = bind();
  if (!c || settled_) return;
  if (state_ < 0) {
    enter(c->default_state);
    return;
  }
  auto holds = [this](const AnimatorController::Transition& t) {
    return std::all_of(t.when.begin(), t.when.end(), [this](const auto& w) { return params_[w.parameter] == w.value; });
  };
  for (const auto& t : c->from_any)
    if (t.to != state_ && holds(t)) return enter(t.to);
  for (const auto& t : c->states[state_].out)
    if (holds(t)) return enter(t.to);
  settled_ = true;
}

void Animator::enter(int s) {
  // Held here: a hook may free this animator, and with it these.
  const ControllerRef controller_held = bound_;
  const std::shared_ptr<bool> alive_held = alive_token_;
  // Set before the hooks run, so a hook that asks the animator for its state already gets the new
  // one.
  state_ = s;
  settled_ = false;  // the new state's transitions are looked at next frame
  entered_at_ = engine().time();
  // The name is a view into the controller's own string, which controller_held keeps alive for as
  // long as the hooks run.
  const AnimatorStateInfo info{controller_held->states[s].name, s, entered_at_};
  for (size_t i = 0;; ++i) {
    // The token comes first because it is a local copy: once the animator is freed, alive() and
    // hooks_ may not be touched. The size test therefore stands here and not in the loop header,
    // which would read hooks_ after a hook had destroyed it.
    if (!*alive_held || !alive() || i >= hooks_[s].size()) return;
    hooks_[s][i]->on_state_enter(*this, info);
  }
}

ENG_COMPONENT(Animator);

}  // namespace eng
