/*
 * Decides clip by clip whether a play goes on to the wrapped backend, from the configured name
 * lists and whether an end object is active in the scene.
 */
#include "platform/frontend/view/EndSounds.h"

#include <algorithm>

#include "platform/core/Object.h"

namespace eng::desktop {

namespace {
bool listed(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}
}  // namespace

EndSounds::EndSounds(const Engine& e, const OverlayNames& names, std::unique_ptr<AudioBackend> out)
    : e_(e), ends_(names.level_ends), alerts_(names.alert_clips), jingles_(names.end_clips), out_(std::move(out)) {}

ObjectRef EndSounds::end_shown() const {
  ObjectRef found;
  e_.for_each_object([&](Object& o) {
    if (listed(ends_, o.name()) && o.active_in_hierarchy()) found = o.ref();
    return !found;
  });
  return found;
}

bool EndSounds::heard(std::string_view clip) {
  const bool alert = listed(alerts_, clip), jingle = listed(jingles_, clip);
  // Leaves before end_shown, so ordinary clips never cost a walk over the objects.
  if (!alert && !jingle) return true;
  const ObjectRef end = end_shown();
  // A jingle played with no end showing passes unrecorded and does not use up its one play.
  if (!end) return true;
  if (alert) return false;
  auto it = std::find_if(played_.begin(), played_.end(), [&](const auto& p) { return p.first == clip; });
  if (it == played_.end()) {
    played_.emplace_back(std::string(clip), end);
    return true;
  }
  if (it->second == end) return false;
  // A different end object renews the clip's turn.
  it->second = end;
  return true;
}

}  // namespace eng::desktop
