#include "platform/frontend/view/HudFeedback.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Camera.h"
#include "platform/core/Object.h"

namespace eng::desktop {

HudFeedback::HudFeedback(HudLook look, std::string civilian_tag)
    : look_(std::move(look)),
      health_(look_.health),
      full_health_(look_.full_health),
      civilian_tag_(std::move(civilian_tag)) {
  for (const HudWeapon& w : look_.weapons) ammunition_.push_back({NumberRead(w.magazine), NumberRead(w.reserve)});
}

std::vector<HudSound> HudFeedback::take_sounds() { return std::exchange(sounds_, {}); }
std::vector<Rumble> HudFeedback::take_rumbles() { return std::exchange(rumbles_, {}); }

bool HudFeedback::civilian(const ObjectRef& target) const {
  for (const Object* o = target.get(); o; o = o->parent().get())
    if (!civilian_tag_.empty() && o->tag() == civilian_tag_) return true;
  return false;
}

void HudFeedback::take(const Engine& e, const FeedbackEvent& ev) {
  using Kind = FeedbackEvent::Kind;
  const Camera* cam = Camera::main_camera(e);
  switch (ev.kind) {
    case Kind::Shot:
      if (ev.by_player) {
        rumbles_.push_back(kFireRumble);
      } else if (cam) {
        // Heard from where the enemy stands: fainter the farther, and from its side.
        const Vec3 eye = cam->object().position(), to = ev.at - eye;
        const float d = length(to);
        HudSound s{kEnemyShotClip, std::clamp(kFullVolumeWithin / std::max(d, kFullVolumeWithin), kQuietest, 1.0f), 0};
        if (d > 1e-3f) s.pan = std::clamp(dot(to / d, cam->object().right()), -1.0f, 1.0f) * 0.8f;
        sounds_.push_back(s);
      }
      break;
    case Kind::BodyHit:
    case Kind::HeadHit:
      // A civilian struck is no success to mark: the level-failed panel says what it was.
      if (!ev.by_player || civilian(ev.target)) break;
      fx_.head = ev.kind == Kind::HeadHit;
      hit_age_ = 0;
      // A head hit has its own sound already (the game's), heard by every build.
      if (!fx_.head) sounds_.push_back({kBodyHitClip, 1, 0});
      rumbles_.push_back(fx_.head ? kHeadRumble : kHitRumble);
      break;
    case Kind::Kill:
      if (civilian(ev.target)) break;
      // The hit that killed comes before its kill, in the same frame.
      fx_.head_kill = hit_age_ == 0 && fx_.head;
      kill_age_ = 0;
      sounds_.push_back({kKillClip, 1, 0});
      break;
    case Kind::Hurt: {
      // Which edges face the source: its heading in the view's own axes.
      float w[4] = {0.6f, 0.6f, 0.6f, 0.6f};
      if (cam && length(ev.dir) > 1e-4f) {
        const Vec3 local = cam->object().rotation().inverse() * ev.dir;
        const float a = std::atan2(local.x, local.z);
        w[HudEffects::kLeft] = std::max(0.0f, -std::sin(a));
        w[HudEffects::kRight] = std::max(0.0f, std::sin(a));
        w[HudEffects::kTop] = std::max(0.0f, std::cos(a));
        w[HudEffects::kBottom] = std::max(0.0f, -std::cos(a));
      }
      for (int i = 0; i < 4; ++i) fx_.edge[i] = std::max(fx_.edge[i], w[i]);
      sounds_.push_back({kHurtClip, 1, 0});
      rumbles_.push_back(kHurtRumble);
      break;
    }
    case Kind::Impact:
      break;
  }
}

void HudFeedback::follow_health(const Engine& e) {
  double health = 0, full = 0;
  fx_.low_health = 0;
  if (!health_.read(e, health) || !full_health_.read(e, full) || !(full > 0)) return;
  const double share = health / full;
  if (share >= kLowHealth) return;
  // Stronger the nearer the end, and breathing so that it is noticed.
  const float depth = static_cast<float>(std::clamp(1 - share / kLowHealth, 0.0, 1.0));
  fx_.low_health = (0.55f + 0.45f * depth) * (0.8f + 0.2f * static_cast<float>(std::sin(clock_ * 2 * kPi * 1.1)));
}

void HudFeedback::follow_ammunition(const Engine& e, const UiFrame& ui) {
  fx_.cue.clear();
  fx_.cue_alpha = 0;
  fx_.reload_control = nullptr;
  if (ui.cover >= 0) return;
  auto shown = [&ui](const std::string& name) -> const Object* {
    for (const UiItem& it : ui.items)
      if (it.button && it.object->name() == name) return it.object;
    return nullptr;
  };
  for (size_t k = 0; k < look_.weapons.size(); ++k) {
    const HudWeapon& w = look_.weapons[k];
    if (!shown(w.fire_control)) continue;
    double loaded = 0, left = 0;
    if (!ammunition_[k].loaded.read(e, loaded) || !ammunition_[k].left.read(e, left)) return;
    // The weapons fire from a loaded round and a reserve not below 0; a reload needs a reserve.
    if (loaded > 0 && left >= 0) return;
    fx_.cue = left > 0 ? "RELOAD" : "NO AMMO";
    fx_.cue_alpha = 0.75f + 0.25f * static_cast<float>(std::sin(clock_ * 2 * kPi * 2));
    if (left > 0) fx_.reload_control = shown(w.reload_control);
    return;
  }
}

void HudFeedback::update(const Engine& e, const UiFrame& ui, float dt) {
  dt = std::max(0.0f, dt);
  clock_ += dt;
  hit_age_ += dt;
  kill_age_ += dt;
  for (float& edge : fx_.edge) edge = std::max(0.0f, edge - dt / kFlashSeconds);
  if (const Feedback* f = e.feedback(); f && f->frame() != taken_frame_ && !f->last_frame().empty()) {
    taken_frame_ = f->frame();
    for (const FeedbackEvent& ev : f->last_frame()) take(e, ev);
  }
  fx_.hit = std::max(0.0f, 1 - hit_age_ / kMarkerSeconds);
  fx_.kill = std::max(0.0f, 1 - kill_age_ / kKillSeconds);
  follow_health(e);
  follow_ammunition(e, ui);
}

}  // namespace eng::desktop
