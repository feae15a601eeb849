#pragma once
// The walkers: they hand a path's nodes one by one to the navigation agent of their object.
#include <vector>

#include "actors/Waypoints.h"
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/nav/Navigation.h"

// Enemy walker: walks its path once, up to the eighth node (the firing position), then
// faces the player and shoots.
class Patrol_AI : public eng::Component {
 public:
  static constexpr float kArrival = 0.5f;
  static constexpr int kFiringNode = 7;

 private:
  const std::vector<eng::ObjectRef>& points() const;  // the path's own list, never a copy
  int32_t destPoint = 0;
  eng::ComponentRef<eng::NavMeshAgent> agent;

 public:
  eng::ComponentRef<Waypoints_AI> path;

 private:
  eng::ComponentRef<eng::Animator> animator;

 public:
  eng::ObjectRef player;

  void on_start() override;
  void on_update() override;
  static void describe(eng::TypeBuilder<Patrol_AI>& t);

 private:
  void GotoNextPoint();
  eng::AnimatorParameter isRunning_, isShooting_;  // of `animator`, looked up on start
};

// Civilian walker: cycles through its path for as long as it exists.
class Civilian_AI : public eng::Component {
 private:
  const std::vector<eng::ObjectRef>& points() const;
  int32_t destPoint = 0;
  eng::ComponentRef<eng::NavMeshAgent> agent;

 public:
  eng::ComponentRef<Waypoints_Civilians> path;

  void on_start() override;
  void on_update() override;
  static void describe(eng::TypeBuilder<Civilian_AI>& t);

 private:
  void GotoNextPoint();
};
