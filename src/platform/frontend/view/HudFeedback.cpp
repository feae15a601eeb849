/*
 * Turns the frame's combat events and the game's own numbers into sounds, rumbles and the
 * strengths of the screen effects. update drives it: it ages the running effects, passes each new
 * event to take, then works out the marker fades, the low-health pulse and the ammunition cue.
 * Sounds and rumbles pile up in queues until take_sounds and take_rumbles empty them, while the
 * effects stay in fx_ and are refreshed on each update. Distant sounds share one placement rule
 * for volume, pan, delay and treble.
 */
#include "platform/frontend/view/HudFeedback.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Camera.h"
#include "platform/core/Object.h"

namespace eng::desktop {

// A menu scene wins over the level check. With first_level 3, level 4 gives index 1, the second
// place; a level outside the list falls back to Compound, and a level that can't be read leaves
// the result as default.
Air air_of(const Engine& e, const HudLook& look) {
  Air a;
  if (std::find(look.menu_scenes.begin(), look.menu_scenes.end(), e.scene_index()) != look.menu_scenes.end()) {
    a.music = kMenuMusicClip;
  } else if (double level = 0; e.scene_name() == look.level_scene && NumberRead(look.level).read(e, level)) {
    const auto k = static_cast<long long>(level) - look.first_level;
    const Place place = k >= 0 && k < static_cast<long long>(look.places.size()) ? look.places[static_cast<size_t>(k)]
                                                                                 : Place::Compound;
    a.ambience = kAmbienceClips[static_cast<int>(place)];
    a.echoes = echoes_of(place);
  }
  return a;
}

std::vector<Reflection> echoes_of(Place place) {
  switch (place) {
    case Place::Compound:
      return {{0.18f, 0.14f, 2000}, {0.42f, 0.08f, 1200}};
    case Place::Street:
      return {{0.035f, 0.22f, 3500}, {0.075f, 0.16f, 2600}, {0.13f, 0.11f, 1800}, {0.21f, 0.07f, 1300}};
    case Place::Depot:
      return {{0.05f, 0.2f, 4500}, {0.11f, 0.14f, 3000}, {0.27f, 0.09f, 1500}};
  }
  return {};
}

HudFeedback::HudFeedback(HudLook look, std::string civilian_tag)
    : look_(std::move(look)),
      health_(look_.health),
      full_health_(look_.full_health),
      civilian_tag_(std::move(civilian_tag)) {
  // Kept in step with look_.weapons, since follow_ammunition uses one index for both.
  for (const HudWeapon& w : look_.weapons) ammunition_.push_back({NumberRead(w.magazine), NumberRead(w.reserve)});
}

std::vector<HudSound> HudFeedback::take_sounds() { return std::exchange(sounds_, {}); }

// Volume falls as one over distance: at twice kFullVolumeWithin it is 0.5, unless kQuietest holds
// it higher. The cutoff follows the unclamped ratio, and 0 is set within the full-volume distance.
// A sound at the eye itself keeps the default pan, which avoids dividing by zero.
Placement HudFeedback::placed(const Camera& cam, Vec3 at, float& volume) {
  Placement p;
  const Vec3 eye = cam.object().position(), to = at - eye;
  const float d = length(to);
  const float near = kFullVolumeWithin / std::max(d, kFullVolumeWithin);
  volume = std::clamp(near, kQuietest, 1.0f);
  if (d > 1e-3f) p.pan = std::clamp(dot(to / d, cam.object().right()), -1.0f, 1.0f) * 0.8f;
  p.delay = d / kSpeedOfSound;
  // Air takes more of the treble the farther the sound goes: about an octave for every
  // fourfold distance.
  p.cutoff_hz = near < 1 ? kNearCutoffHz * std::sqrt(near) : 0;
  return p;
}

void HudFeedback::footstep(const Engine& e, Vec3 at, bool running) {
  const Camera* cam = Camera::main_camera(e);
  if (!cam || length(at - cam->object().position()) > kFootstepsWithin) return;
  HudSound s{kFootstepClip, running ? 1.0f : 0.7f, {}};
  float fall = 1;
  s.where = placed(*cam, at, fall);
  s.volume *= fall;
  sounds_.push_back(s);
}
std::vector<Rumble> HudFeedback::take_rumbles() { return std::exchange(rumbles_, {}); }

// Walks up the parents, so a hit on a child part of a tagged object counts. A null target or an
// empty tag gives false.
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
        // Heard from where the enemy stands, each gun its own: clear of the others of its volley.
        HudSound s{kEnemyShotClip, 1, {}};
        s.where = placed(*cam, ev.at, s.volume);
        // Each move can land on another shot's delay, so the passes repeat until none moves. With
        // shots held at 0 and one spread, a new one at 0 goes to one spread, then two. Delays only
        // grow, so the loop ends; the small tolerance stops rounding from making an exact spread
        // look too close.
        for (bool moved = true; moved;) {
          moved = false;
          for (float other : volley_)
            if (std::fabs(s.where.delay - other) < kVolleySpread - 1e-6f) {
              s.where.delay = other + kVolleySpread;
              moved = true;
            }
        }
        volley_.push_back(s.where.delay);
        sounds_.push_back(s);
      }
      break;
    case Kind::BodyHit:
    case Kind::HeadHit:
      // A civilian struck is no success to mark: the level-failed panel says what it was.
      if (!ev.by_player || civilian(ev.target)) break;
      fx_.head = ev.kind == Kind::HeadHit;
      // Zero also tells a kill that its hit came in this batch, because update adds dt to the age
      // before it takes events.
      hit_age_ = 0;
      // A head hit has its own sound already (the game's), heard by every build.
      if (!fx_.head) sounds_.push_back({kBodyHitClip, 1, {.delay = kKnockDelay}});
      rumbles_.push_back(fx_.head ? kHeadRumble : kHitRumble);
      break;
    case Kind::Kill:
      if (civilian(ev.target)) break;
      // The hit that killed comes before its kill, in the same frame.
      fx_.head_kill = hit_age_ == 0 && fx_.head;
      kill_age_ = 0;
      sounds_.push_back({kKillClip, 1, {}});
      break;
    case Kind::Hurt: {
      // Which edges face the source: its heading in the view's own axes.
      float w[4] = {0.6f, 0.6f, 0.6f, 0.6f};
      if (cam && length(ev.dir) > 1e-4f) {
        const Vec3 local = cam->object().rotation().inverse() * ev.dir;
        // Zero is straight ahead and positive is to the right, so a source at 45 degrees lights
        // top and right at about 0.71 each and leaves the others at 0.
        const float a = std::atan2(local.x, local.z);
        w[HudEffects::kLeft] = std::max(0.0f, -std::sin(a));
        w[HudEffects::kRight] = std::max(0.0f, std::sin(a));
        w[HudEffects::kTop] = std::max(0.0f, std::cos(a));
        w[HudEffects::kBottom] = std::max(0.0f, -std::cos(a));
      }
      for (int i = 0; i < 4; ++i) fx_.edge[i] = std::max(fx_.edge[i], w[i]);
      // One rumble for the whole batch: the small minimum added below makes the total nonzero even
      // for a hurt of amount 0.
      if (hurt_taken_ == 0) rumbles_.push_back(kHurtRumble);
      hurt_taken_ += std::max(ev.amount, 1e-3f);  // heard once the frame's events are all in
      break;
    }
    case Kind::Impact:
    case Kind::Reload:
      break;
  }
}

void HudFeedback::follow_health(const Engine& e) {
  double health = 0, full = 0;
  // Cleared first, so a failed read or a full health of 0 shows no warning.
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
  // The first weapon whose fire button is on screen decides the cue, and the rest are not looked
  // at.
  for (size_t k = 0; k < look_.weapons.size(); ++k) {
    const HudWeapon& w = look_.weapons[k];
    if (!shown(w.fire_control)) continue;
    double loaded = 0, left = 0;
    if (!ammunition_[k].loaded.read(e, loaded) || !ammunition_[k].left.read(e, left)) return;
    // The weapons fire from a loaded round and a reserve not below 0; a reload needs a reserve.
    if (loaded > 0 && left >= 0) return;
    // Loaded 0 with 30 left asks for a reload; loaded 0 with 0 left, or any load with a negative
    // reserve, reads as no ammunition.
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
  // The frame number keeps a batch from being taken twice when update runs again before the game
  // moves on.
  if (const Feedback* f = e.feedback(); f && f->frame() != taken_frame_ && !f->last_frame().empty()) {
    taken_frame_ = f->frame();
    volley_.clear();
    hurt_taken_ = 0;
    for (const FeedbackEvent& ev : f->last_frame()) take(e, ev);
    if (hurt_taken_ > 0) {
      // Damage of kHeavyHurt or more gives 0 dB, full volume; half of it gives minus half of
      // kHurtBandDb.
      const float db = kHurtBandDb * (std::min(hurt_taken_ / kHeavyHurt, 1.0f) - 1);
      sounds_.push_back({kHurtClip, std::pow(10.0f, db / 20), {}});
    }
  }
  // Worked out after the events, so a fresh hit shows at full strength in the same update.
  fx_.hit = std::max(0.0f, 1 - hit_age_ / kMarkerSeconds);
  fx_.kill = std::max(0.0f, 1 - kill_age_ / kKillSeconds);
  follow_health(e);
  follow_ammunition(e, ui);
}

}  // namespace eng::desktop
