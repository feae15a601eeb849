#pragma once
// Navigation: a mesh built at scene load from the scene's static level geometry, path
// queries on it, and agents that walk their paths on game time. Recast and Detour do the
// work inside this folder; nothing outside it sees their headers.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace eng {

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;           // units per second along the path
  float angular_speed = 360;    // degrees per second the body turns towards its way
  float stopping_distance = 0;  // stops this short of the destination
  float radius = 0.4f;
  float height = 1.8f;
  bool update_rotation = true;  // face the direction of travel while moving

  // A destination off the mesh is replaced by the nearest reachable point; false only when
  // nothing on the mesh is near (the agent then stays where it is).
  bool set_destination(Vec3 target);
  Vec3 destination() const { return destination_; }
  // True while a path is still being computed for the last destination.
  bool path_pending() const { return pending_; }
  // Distance left along the path; 0 once there (or with no path).
  float remaining_distance() const;
  bool has_path() const { return !corners_.empty(); }
  void on_start() override;

  static void describe(TypeBuilder<NavMeshAgent>& t);

 private:
  friend class NavigationWorld;
  Vec3 destination_;
  bool pending_ = false;
  bool wants_path_ = false;
  std::vector<Vec3> corners_;  // the straight path still ahead, last = destination
  size_t next_corner_ = 0;
};

// The navigation phase of the frame.
class NavigationWorld : public FrameSystem {
 public:
  NavigationWorld();
  ~NavigationWorld() override;
  void step(double game_dt) override;
  void scene_built() override;
  void scene_ended() override;
  static NavigationWorld* current();

  // Nearest point on the mesh within `search` units of `p`; false when none.
  bool nearest_point(Vec3 p, Vec3& out, float search = 5) const;
  // Straight path from `from` to `to` (both snapped to the mesh); empty when unreachable.
  std::vector<Vec3> find_path(Vec3 from, Vec3 to) const;
  bool has_mesh() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
