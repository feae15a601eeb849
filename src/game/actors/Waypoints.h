#pragma once
// Waypoint paths: a path object's active descendants, in depth-first order, are its nodes;
// the list and the node names ("way0", "way1", ...) are rebuilt every frame (in effect: a
// frame in which nothing below the path changed keeps what the last one built).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Log.h"

namespace actors {

class WaypointPath : public eng::Component {
 public:
  std::vector<eng::ObjectRef> waypoints;

 protected:
  int32_t index = 0;

 public:
  bool disableInGame = false;

  void on_update() override;

 protected:
  void rebuild();
  void draw(eng::DebugColor spheres, eng::DebugColor lines) const;

 private:
  std::vector<eng::ObjectRef> gathered_;  // reused every frame; [1..] is the list last built
  uint64_t built_version_ = 0;            // the path's tree version when the list was last built
};

}  // namespace actors

class Waypoints_AI : public actors::WaypointPath {
 public:
  void on_update() override;
  static void describe(eng::TypeBuilder<Waypoints_AI>& t);
};

class Waypoints_Civilians : public actors::WaypointPath {
 public:
  void on_update() override;
  static void describe(eng::TypeBuilder<Waypoints_Civilians>& t);
};
