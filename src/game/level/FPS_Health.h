#pragma once
// The player's health: enemy bullets wear it down; at 0 the level is lost.
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Widgets.h"

class FPS_Health : public eng::Component {
 public:
  float startHealth = 100;
  float playerHealth = 0;
  eng::ComponentRef<eng::Image> healthBar;
  eng::ObjectRef levelFailedPanel;
  eng::ObjectRef gameplaypanel;

  static constexpr float kBulletDamage = 5;

  void on_start() override;
  void on_collision_enter(const eng::Collision& c) override;
  static void describe(eng::TypeBuilder<FPS_Health>& t);
};
