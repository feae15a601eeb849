/*
 * Lowers the player's health on collisions tagged "Bullet", shows what is left on the bar, and at
 * 0 or below opens the fail panel, plays the GameManager's fail sound and asks for an advert.
 */
#include "level/FPS_Health.h"

#include <algorithm>

#include "level/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Services.h"
#include "platform/data/Describe.h"
#include "platform/fx/Feedback.h"
#include "platform/services/Ads.h"

void FPS_Health::on_start() { playerHealth = startHealth; }

void FPS_Health::on_collision_enter(const eng::Collision& c) {
  if (c.other_tag == "Bullet") {
    // With the default startHealth of 100, the twentieth bullet brings this to 0.
    playerHealth -= kBulletDamage;
    const eng::Object* bullet = c.other.get();
    // The bullet may no longer resolve to an object; the effect then gets a zero direction.
    eng::feedback::hurt(*this, object().position(), bullet ? -bullet->forward() : eng::Vec3{}, kBulletDamage);
    // A bar shows 0 to 1 of itself; the health behind it may go below 0.
    if (eng::Image* bar = healthBar.get()) bar->fill = std::clamp(playerHealth / startHealth, 0.0f, 1.0f);
  }
  if (playerHealth <= 0) {
    if (eng::Object* p = levelFailedPanel.get()) p->set_active(true);
    if (GameManager* gm = GameManager::ins.get())
      if (eng::AudioSource* s = gm->levefailedsound.get()) s->play();
    engine().services().ads().show_interstitial();
  }
}

void FPS_Health::describe(eng::TypeBuilder<FPS_Health>& t) {
  t.field("startHealth", &FPS_Health::startHealth);
  t.field("playerHealth", &FPS_Health::playerHealth);
  t.field("healthBar", &FPS_Health::healthBar);
  t.field("levelFailedPanel", &FPS_Health::levelFailedPanel);
  t.field("gameplaypanel", &FPS_Health::gameplaypanel);
}

ENG_COMPONENT(FPS_Health);
