#include "actors/Waypoints.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/data/Describe.h"

namespace actors {

void WaypointPath::on_update() {
  if (!disableInGame) rebuild();
}

void WaypointPath::rebuild() {
  // Every path of a level rebuilds every frame: skip the walk (a look-up and a name compare per
  // node) while it would find what it found last time and the list is still that one.
  const eng::Object& self = object();
  static_assert(std::has_unique_object_representations_v<eng::ObjectRef>, "references compare as bytes");
  if (built_version_ == self.tree_version() && !gathered_.empty() && waypoints.size() == gathered_.size() - 1 &&
      (waypoints.empty() ||
       std::memcmp(waypoints.data(), gathered_.data() + 1, waypoints.size() * sizeof(eng::ObjectRef)) == 0))
    return;
  gathered_.clear();
  object().active_nodes(gathered_);
  waypoints.clear();
  index = 0;
  char name[16] = "way";
  for (size_t i = 1; i < gathered_.size(); ++i) {  // [0] is the path's own node
    eng::Object* node = gathered_[i].get();
    char* end = std::to_chars(name + 3, name + sizeof name, index).ptr;
    std::string_view wanted(name, static_cast<size_t>(end - name));
    if (node->name() != wanted) node->set_name(std::string(wanted));  // renames only on change
    waypoints.push_back(gathered_[i]);
    ++index;
  }
  built_version_ = self.tree_version();  // after the renames, which count as changes
}

void WaypointPath::draw(eng::DebugColor spheres, eng::DebugColor lines) const {
  if (!eng::debug::enabled() || waypoints.empty()) return;
  for (eng::ObjectRef w : waypoints)
    if (eng::Object* o = w.get()) eng::debug::sphere(o->position(), 1, spheres);
  for (size_t i = 0; i + 1 < waypoints.size(); ++i) {
    eng::Object* a = waypoints[i].get();
    eng::Object* b = waypoints[i + 1].get();
    if (a && b) eng::debug::line(a->position(), b->position(), lines);
  }
}

}  // namespace actors

namespace {
constexpr eng::DebugColor kGreen{0, 1, 0}, kRed{1, 0, 0}, kYellow{1, 1, 0}, kBlue{0, 0, 1};

template <class T>
void describe_path(eng::TypeBuilder<T>& t) {
  t.field("waypoints", static_cast<std::vector<eng::ObjectRef> T::*>(&T::waypoints));
  t.field("disableInGame", static_cast<bool T::*>(&T::disableInGame));
}
}  // namespace

void Waypoints_AI::on_update() {
  WaypointPath::on_update();
  draw(kGreen, kRed);
}
void Waypoints_Civilians::on_update() {
  WaypointPath::on_update();
  draw(kYellow, kBlue);
}

void Waypoints_AI::describe(eng::TypeBuilder<Waypoints_AI>& t) { describe_path(t); }
void Waypoints_Civilians::describe(eng::TypeBuilder<Waypoints_Civilians>& t) { describe_path(t); }

ENG_COMPONENT(Waypoints_AI);
ENG_COMPONENT(Waypoints_Civilians);
