#include "Human.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "level/EnemySlots.h"
#include "platform/anim/Animator.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/physics/Physics.h"
#include "weapons/SniperShooting.h"

namespace game {
namespace {

constexpr double kScreenLines = 720;  // the aim error is counted in pixels of a 720-line view
constexpr double kAspect = 16.0 / 9;  // the phone held sideways
constexpr float kSightRange = 50;     // as far as the rifle reaches
constexpr double kOnTarget = 0.4;     // degrees: near enough to the aim point to let go a shot
constexpr double kCorrection = 0.35;  // the correction after a turn takes this share of a reaction

uint64_t mix(uint64_t x) {  // splitmix64's finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

double wrap(double degrees) {
  degrees = std::fmod(degrees + 180, 360);
  return (degrees < 0 ? degrees + 360 : degrees) - 180;
}

double yaw_of(eng::Vec3 d) { return eng::rad2deg(std::atan2(d.x, d.z)); }
double pitch_of(eng::Vec3 d) { return eng::rad2deg(std::asin(std::clamp(eng::normalize(d).y, -1.0f, 1.0f))); }

bool lying_dead(eng::Object& enemy) {
  auto* a = enemy.get<eng::Animator>();
  return a && a->current_state_name() == "Dead";
}

}  // namespace

HumanSkill skill_of(int skill) {
  // Rows from a first-time player to a practised one; the middle row is the tuned-for player.
  // The aim error is a thumb's on a phone's glass, not a mouse's.
  static const HumanSkill kRows[] = {
      {0.45, 0.08, 180, 0.2, 14, 0.33, 2.6},   // 1
      {0.37, 0.06, 240, 0.15, 11, 0.27, 2.3},  // 2
      {0.30, 0.05, 300, 0.1, 8, 0.22, 2.0},    // 3
      {0.26, 0.04, 360, 0.07, 6, 0.2, 1.8},    // 4
      {0.22, 0.03, 450, 0.05, 4, 0.2, 1.6},    // 5
  };
  return kRows[std::clamp(skill, kMinSkill, kMaxSkill) - kMinSkill];
}

double HumanRng::uniform() {
  s_ = mix(s_);
  return static_cast<double>(s_ >> 11) / 9007199254740992.0;
}

double HumanRng::normal(double mean, double sd) {
  // Box-Muller; 1 - u keeps the logarithm finite.
  const double u = 1 - uniform(), v = uniform();
  return mean + sd * std::sqrt(-2 * std::log(u)) * std::cos(2 * 3.14159265358979323846 * v);
}

Human::Human(eng::Engine& e, std::function<bool(const std::string&)> cmd, int skill, uint64_t seed)
    : e_(e), cmd_(std::move(cmd)), k_(skill_of(skill)), seed_(seed) {}

void Human::begin_level(int level, int attempt) {
  rng_ = HumanRng(mix(mix(seed_) ^ (uint64_t(level) << 20) ^ uint64_t(attempt)));
  phase_ = Phase::Idle;
  target_ = -1;
  lost_since_ = -1;
  next_shot_at_ = hands_free_at_ = 0;
  shots_ = hits_ = civilians_hit_ = 0;
  waiting_since_ = -1;
  longest_wait_ = 0;
  scoped_ = false;  // a level starts unzoomed
  if (eng::Camera* cam = eng::Camera::main_camera(e_)) {
    yaw_ = home_yaw_ = yaw_of(cam->forward());
    pitch_ = home_pitch_ = pitch_of(cam->forward());
  }
}

void Human::reloading() { hands_free_at_ = std::max(hands_free_at_, e_.time() + k_.reload_seconds); }

bool Human::on_screen(eng::Vec3 point) const {
  const eng::Camera* cam = eng::Camera::main_camera(e_);
  if (!cam) return false;
  const eng::Vec3 f = cam->forward(), d = point - cam->viewport_center();
  const float ahead = eng::dot(d, f);
  if (ahead <= 0) return false;
  const eng::Vec3 right = eng::normalize(eng::cross({0, 1, 0}, f)), up = eng::cross(f, right);
  const double half_v = std::tan(eng::deg2rad(cam->field_of_view) / 2), half_h = half_v * kAspect;
  return std::fabs(eng::dot(d, right) / ahead) <= half_h && std::fabs(eng::dot(d, up) / ahead) <= half_v;
}

// An enemy counts as seen when a part of him is on screen and a ray from the eye meets it
// first; he aims at the body when he sees it, else at the head.
bool Human::see(int slot, eng::Vec3 eye, Sight& s) const {
  eng::Object* enemy = e_.find_with_tag(slots::kSlots[slot].enemy_tag).get();
  if (!enemy || lying_dead(*enemy)) return false;
  for (const char* part : {"Body", "Head"}) {
    eng::Object* o = enemy->find_child(part).get();
    auto* c = o && o->active_in_hierarchy() ? o->get<eng::Collider>() : nullptr;
    if (!c) continue;
    const eng::Vec3 p = c->world_center();
    if (!on_screen(p)) continue;
    eng::RayHit hit;
    if (!eng::raycast(e_, eye, eng::normalize(p - eye), kSightRange, hit) || hit.collider.get() != c) continue;
    s = {slot, p, eng::distance(p, eye)};
    return true;
  }
  return false;
}

bool Human::sniper_in_hand() const {
  auto* s = e_.find_first<SniperShooting>();
  return s && s->is_active_and_enabled();
}

void Human::press_scope(bool in) {
  if (scoped_ == in || !cmd_("call Sniper_Scope.scopeButton")) return;
  scoped_ = in;
}

// The enemy nearest the middle of the view, of those he sees.
void Human::pick_target(double now) {
  const eng::Camera* cam = eng::Camera::main_camera(e_);
  if (!cam) return;
  const eng::Vec3 eye = cam->viewport_center();
  double best = 1e9;
  for (int slot = 0; slot < slots::kCount; ++slot) {
    Sight s;
    if (!see(slot, eye, s)) continue;
    const eng::Vec3 d = s.point - eye;
    const double off = std::hypot(wrap(yaw_of(d) - yaw_), pitch_of(d) - pitch_);
    if (off < best) {
      best = off;
      target_ = slot;
      last_point_ = s.point;
      last_distance_ = s.distance;
    }
  }
  if (target_ < 0) return;
  phase_ = Phase::Reacting;
  lost_since_ = -1;
  next_at_ = now + std::max(0.12, rng_.normal(k_.reaction, k_.reaction_spread));
}

void Human::turn_towards(double yaw, double pitch, double rate) {
  const double dy = wrap(yaw - yaw_), dp = pitch - pitch_, gap = std::hypot(dy, dp);
  if (gap < 1e-4) return;
  const double step = std::min(1.0, rate * e_.frame_time() / gap);
  yaw_ = wrap(yaw_ + dy * step);
  pitch_ = std::clamp(pitch_ + dp * step, -89.0, 89.0);
  char line[64];
  std::snprintf(line, sizeof line, "look %.4f %.4f", yaw_, pitch_);
  cmd_(line);
}

// The error of the next shot: pixels of the view, more the farther the target; the scope's
// narrow view makes each pixel a smaller angle.
void Human::draw_aim_error(float distance) {
  const eng::Camera* cam = eng::Camera::main_camera(e_);
  const double fov = cam ? cam->field_of_view : 60;
  const double sd = k_.aim_pixels * (0.5 + distance / 20.0) * fov / kScreenLines;
  error_yaw_ = rng_.normal(0, sd);
  error_pitch_ = rng_.normal(0, sd * 0.8);
}

void Human::fire(double now) {
  const eng::Camera* cam = eng::Camera::main_camera(e_);
  if (!cam) return;
  // What the shot meets is read before it goes: a hit enemy may fall out of the line.
  eng::RayHit hit;
  if (eng::raycast(e_, cam->viewport_center(), cam->forward(), kSightRange, hit)) {
    if (eng::Object* o = hit.object.get(); o && o->tag() == "Civilian") ++civilians_hit_;
    for (const auto& slot : slots::kSlots)
      if (hit.tag == slot.head_tag || hit.tag == slot.body_tag) {
        ++hits_;
        break;
      }
  }
  if (!cmd_("fire")) return;
  ++shots_;
  if (sniper_in_hand()) {
    cmd_("call SniperShooting.Reload");
    reloading();
  }
  next_shot_at_ = now + k_.shot_interval * (1 + 0.4 * rng_.uniform());
  draw_aim_error(last_distance_);
}

void Human::step() {
  const eng::Camera* cam = eng::Camera::main_camera(e_);
  if (!cam) return;
  const double now = e_.time();
  if (phase_ == Phase::Idle) {
    pick_target(now);
    if (target_ >= 0) waiting_since_ = -1;
    else if (waiting_since_ < 0) waiting_since_ = now;
    else longest_wait_ = std::max(longest_wait_, now - waiting_since_);
    if (target_ < 0) {
      press_scope(false);
      turn_towards(home_yaw_, home_pitch_, k_.turn_rate / 2);
      return;
    }
  }
  // Follow the target while he sees it; a moment after it went out of sight, or as soon as it
  // falls, he lets it go (a civilian stepping into the line meanwhile may take a shot).
  const eng::Vec3 eye = cam->viewport_center();
  Sight s;
  eng::Object* enemy = e_.find_with_tag(slots::kSlots[target_].enemy_tag).get();
  if (!enemy || lying_dead(*enemy)) {
    phase_ = Phase::Idle;
    target_ = -1;
    return;
  }
  if (see(target_, eye, s)) {
    last_point_ = s.point;
    last_distance_ = s.distance;
    lost_since_ = -1;
  } else if (lost_since_ < 0) {
    lost_since_ = now;
  } else if (now - lost_since_ > k_.reaction) {
    phase_ = Phase::Idle;
    target_ = -1;
    return;
  }
  const eng::Vec3 d = last_point_ - eye;
  const double aim_yaw = yaw_of(d), aim_pitch = pitch_of(d);
  switch (phase_) {
    case Phase::Idle:
    case Phase::Reacting:
      if (now < next_at_) return;
      draw_aim_error(last_distance_);
      {
        // The turn is planned to the target seen now and carries on past it.
        const double past = 1 + k_.overshoot * (0.5 + rng_.uniform());
        goal_yaw_ = yaw_ + wrap(aim_yaw + error_yaw_ - yaw_) * past;
        goal_pitch_ = pitch_ + (aim_pitch + error_pitch_ - pitch_) * past;
      }
      phase_ = Phase::Turning;
      [[fallthrough]];
    case Phase::Turning:
      turn_towards(goal_yaw_, goal_pitch_, k_.turn_rate);
      if (std::hypot(wrap(goal_yaw_ - yaw_), goal_pitch_ - pitch_) > 0.05) return;
      phase_ = Phase::Settling;
      next_at_ = now + kCorrection * std::max(0.1, rng_.normal(k_.reaction, k_.reaction_spread));
      if (sniper_in_hand()) press_scope(true);
      return;
    case Phase::Settling:
    case Phase::Firing:
      turn_towards(aim_yaw + error_yaw_, aim_pitch + error_pitch_, k_.turn_rate);
      if (phase_ == Phase::Settling) {
        if (now < next_at_) return;
        phase_ = Phase::Firing;
      }
      if (now < next_shot_at_ || now < hands_free_at_) return;
      if (std::hypot(wrap(aim_yaw + error_yaw_ - yaw_), aim_pitch + error_pitch_ - pitch_) > kOnTarget) return;
      fire(now);
      return;
  }
}

}  // namespace game
