// The weapon in hand: the model held in gloved hands at the end of its sleeves, lower right, and
// its motion (the kick of each shot, the reload in the steps its sound plays, sway as the view
// turns, bob while walking, breath at rest, the scope raised to the eye); and the shop's rifle
// on its lit stand.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/frontend/view/Guns.h"
#include "platform/frontend/view/SceneBuilder.h"
#include "platform/fx/ParticleEffect.h"

namespace eng::desktop {
namespace {

constexpr float kHeldSize = 0.8f;  // the models are made a little large for the shop
const Rgb kGlove{0.36f, 0.3f, 0.22f}, kKnuckle{0.27f, 0.23f, 0.17f}, kSleeve{0.26f, 0.28f, 0.2f},
    kCuff{0.2f, 0.21f, 0.16f};
const float kCloth = static_cast<float>(Material::Cloth);

// A round limb from `a` to `b`, `ra` and `rb` its radii at each end.
void segment(LitBatch& b, Vec3 a, Vec3 c, float ra, float rb, Rgb col, float layer) {
  const Vec3 along = c - a;
  if (length(along) < 1e-5f) return;
  const Vec3 dir = normalize(along);
  const Vec3 side = normalize(std::fabs(dir.y) < 0.9f ? cross(dir, Vec3{0, 1, 0}) : cross(dir, Vec3{1, 0, 0}));
  const Vec3 other = cross(side, dir);
  b.prism(frame(side * (2 * ra), along, other * (2 * ra), (a + c) * 0.5f), col, 8, rb / ra, layer);
}

// Where the elbow bends between `hand` and `shoulder` for a forearm `fore` and an upper arm
// `upper` long, towards `pole`.
Vec3 elbow(Vec3 hand, Vec3 shoulder, float fore, float upper, Vec3 pole) {
  const Vec3 to = hand - shoulder;
  const float d = std::clamp(length(to), 0.05f, (fore + upper) * 0.999f);
  const Vec3 dir = normalize(to);
  const float along = (upper * upper - fore * fore + d * d) / (2 * d);
  const float off = std::sqrt(std::max(0.0f, upper * upper - along * along));
  Vec3 bend = pole - dir * dot(pole, dir);
  bend = length(bend) > 1e-4f ? normalize(bend) : Vec3{0, -1, 0};
  return shoulder + dir * along + bend * off;
}

// A gloved hand round the grip (`right`) or under the handguard, at `palm` in the gun's axes `m`.
void glove(LitBatch& b, const M4& m, Vec3 palm, bool right, float grip_rake) {
  auto box = [&](Vec3 at, Vec3 size, Rgb c, float tilt = 0) {
    b.box(m * translate(palm + at) * rot_x(tilt) * scale(size), c, kCloth, 0.2f);
  };
  if (right) {
    box({0, -0.005f, -0.012f}, {0.066f, 0.082f, 0.06f}, kGlove, grip_rake);     // the palm round the grip
    box({0, -0.02f, 0.03f}, {0.07f, 0.07f, 0.026f}, kKnuckle, grip_rake);       // the fingers before it
    box({0.022f, 0.018f, 0.045f}, {0.016f, 0.016f, 0.05f}, kGlove);             // the trigger finger
    box({-0.03f, 0.025f, 0.005f}, {0.016f, 0.02f, 0.06f}, kKnuckle);            // the thumb over
    box({0.004f, -0.045f, -0.055f}, {0.06f, 0.05f, 0.05f}, kGlove, grip_rake);  // the heel of the hand
  } else {
    // Under the handguard and round its near side: the back of the hand and the thumb show.
    box({-0.002f, -0.036f, 0}, {0.07f, 0.026f, 0.09f}, kGlove);          // the palm under it
    box({-0.04f, -0.012f, 0.004f}, {0.022f, 0.06f, 0.092f}, kKnuckle);   // the back of the hand
    box({0.038f, -0.01f, 0.01f}, {0.018f, 0.04f, 0.08f}, kGlove);        // the fingers up its far side
    box({-0.03f, 0.028f, 0.035f}, {0.02f, 0.02f, 0.06f}, kKnuckle, -8);  // the thumb along the top
  }
}

}  // namespace

// Whether `name` is `base` followed by digits (when numbered); the number is the variant.
bool gun_name(const std::string& name, const GunModel& g, int& variant) {
  if (name.compare(0, g.name.size(), g.name) != 0) return false;
  std::string rest = name.substr(g.name.size());
  if (!g.numbered) {
    variant = 1;
    return rest.empty();
  }
  if (rest.empty() || rest.size() > 3 ||
      !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  variant = std::stoi(rest);
  return true;
}

Kick recoil(const std::vector<double>& shots, double now, GunStyle style) {
  const bool sniper = style == GunStyle::Sniper;
  // A sharp push over the first 15 ms, then a settle; in a burst the kicks add up to a limit.
  const float strength = sniper ? 0.06f : 0.022f, settle = sniper ? 0.16f : 0.075f, span = sniper ? 1.0f : 0.5f;
  float sum = 0;
  for (double at : shots) {
    const float s = static_cast<float>(now - at);
    if (s < 0 || s >= span) continue;
    // Faded to nothing by the end of its span, so a kick never ends in a jump.
    const float tail = 1 - ease(0.6f * span, span, s);
    sum += std::min(1.0f, s / 0.015f) * std::exp(-s / settle) * tail;
  }
  sum = std::min(sum, 2.2f);
  return {strength * sum, (sniper ? 7.0f : 2.6f) * sum};
}

ReloadPose reload_pose(float t, const ReloadTiming& r, const GunFrame& g) {
  ReloadPose p;
  p.left = g.fore;
  if (!(r.length > 0) || t <= 0 || t >= r.length) return p;
  // The gun turns its magazine side up and comes in a little over the whole reload, and settles
  // back by its end.
  const float in_out = ease(0, std::min(0.22f, r.length * 0.3f), t) * (1 - ease(r.bolt, r.length, t));
  p.roll = 24 * in_out;
  p.pitch = -6 * in_out;
  p.lift = Vec3{-0.03f, 0.03f, -0.02f} * in_out;
  // The left hand: to the magazine as the catch goes, down with it out of sight, up with the
  // full one to seat it, then to the handle, back with it, and home to the handguard.
  const Vec3 below = g.well + Vec3{-0.05f, -0.45f, -0.05f};
  const float grab = r.out + 0.06f, gone = r.out + 0.45f * (r.in - r.out), back = r.in - 0.25f * (r.in - r.out),
              to_bolt = r.bolt - 0.16f, pulled = r.bolt - 0.04f;
  const float bolt_pull = 0.05f;
  struct Key {
    float at;
    Vec3 hand;
  };
  const Key keys[] = {
      {0, g.fore},       {grab, g.well + Vec3{0, -0.06f, 0}},       {gone, below},
      {back, below},     {r.in, g.well + Vec3{0, -0.06f, 0}},       {r.in + 0.08f, g.well + Vec3{0, -0.05f, 0}},
      {to_bolt, g.bolt}, {pulled, g.bolt + Vec3{0, 0, -bolt_pull}}, {r.bolt, g.bolt + Vec3{0, 0, -bolt_pull}},
      {r.length, g.fore}};
  for (size_t k = 0; k + 1 < std::size(keys); ++k)
    if (t < keys[k + 1].at) {
      const float u = ease(keys[k].at, keys[k + 1].at, t);
      p.left = keys[k].hand + (keys[k + 1].hand - keys[k].hand) * u;
      break;
    }
  // The magazine goes with the hand from the catch until it is seated again.
  if (t > r.out && t < r.in) {
    const Vec3 held = p.left - (g.well + Vec3{0, -0.06f, 0});
    const float free = ease(r.out, grab, t);  // the catch lets it drop a little at once
    p.work.magazine = held * free + Vec3{0, -0.015f, 0} * (1 - free);
    if (t < grab) p.work.magazine = Vec3{0, -0.015f, 0} * ease(r.out, r.out + 0.02f, t);
  }
  // The bolt: drawn back with the hand, let go home at its step.
  if (t > to_bolt && t < r.bolt + 0.03f)
    p.work.bolt = t < r.bolt ? bolt_pull * ease(to_bolt, pulled, t) : bolt_pull * (1 - ease(r.bolt, r.bolt + 0.03f, t));
  return p;
}

// The view's turn and walk since its last distinct moment: the gun lags the turn a little and
// swings with the stride. Eased on game time, so a frame built again changes nothing.
void SceneBuilder::follow_view(const Engine& e, const Object& camera, double now) {
  HeldMotion& h = held_;
  const Vec3 f = camera.forward(), at = camera.position();
  const float yaw = std::atan2(f.x, f.z), pitch = std::asin(std::clamp(f.y, -1.0f, 1.0f));
  const double dt = now - h.seen_at;
  if (h.seen_at >= 0 && dt > 0 && dt < 0.25) {
    const float s = static_cast<float>(dt);
    const float turn = std::remainder(yaw - h.yaw, 2 * kPi) / s, nod = (pitch - h.pitch) / s;  // radians a second
    const float k = 1 - std::exp(-s / 0.09f);
    h.sway_x += (std::clamp(-turn * 0.012f, -0.035f, 0.035f) - h.sway_x) * k;
    h.sway_y += (std::clamp(-nod * 0.01f, -0.025f, 0.025f) - h.sway_y) * k;
    h.sway_turn += (std::clamp(-turn * 1.5f, -4.0f, 4.0f) - h.sway_turn) * k;
    Vec3 walked = at - h.at;
    walked.y = 0;
    const float speed = length(walked) / s;
    h.walking += (std::min(1.0f, speed / 3) - h.walking) * (1 - std::exp(-s / 0.15f));
    h.stride += length(walked) / 1.5f;
  } else if (!(h.seen_at >= 0 && dt == 0)) {
    h.sway_x = h.sway_y = h.sway_turn = h.walking = 0;
  }
  if (dt != 0) {
    h.seen_at = now;
    h.yaw = yaw;
    h.pitch = pitch;
    h.at = at;
  }
  // The scope: raised from the press, lowered at once with the next.
  double v = 0;
  const bool scoping = scoping_.read(e, v) && v != 0;
  if (scoping != h.scoping) {
    const float raise = look_.scope_raise > 0 ? look_.scope_raise : 0.2f;
    h.raised_when_lowered = scoping ? 0 : ease(0, raise, static_cast<float>(now - h.scope_changed_at));
    h.scoping = scoping;
    h.scope_changed_at = now;
  }
  h.shots.erase(std::remove_if(h.shots.begin(), h.shots.end(), [now](double t) { return t < now - 1.5 || t > now; }),
                h.shots.end());
}

// The weapon `o` in hand (of model `g`) and the arms that hold it; `muzzle` where it fires from.
void SceneBuilder::held_gun(const Object& o, const Object& camera, const GunModel& g, int variant, SceneDescription& d,
                            Vec3& muzzle) {
  const HeldMotion& h = held_;
  const double now = d.now;
  const bool sniper = g.style == GunStyle::Sniper;
  // The model's frame (where the hands go), from its first build.
  const int key = sniper ? 0 : std::max(0, variant - 1) % 4 + 1;
  auto known = std::find_if(gun_frames_.begin(), gun_frames_.end(), [key](const auto& f) { return f.first == key; });
  if (known == gun_frames_.end()) {
    scratch_.clear();
    gun_frames_.emplace_back(key, build_gun(scratch_, M4{}, g.style, variant));
    known = gun_frames_.end() - 1;
  }
  const GunFrame& gf = known->second;

  Kick kick = recoil(h.shots, now, g.style);
  // Without the game's word of a shot: while the weapon's flash shows, or its firing state holds.
  if (h.shots.empty()) {
    for (const Object* p = &o; p && p != &camera; p = p->parent().get())
      if (auto* a = p->get<Animator>(); a && a->current_state_name() == look_.firing_state)
        kick.back = std::max(kick.back, 0.01f * (0.6f + 0.4f * std::sin(static_cast<float>(now) * 70)));
    for (ObjectRef c : o.children())
      if (const Object* child = c.get(); child && child->active_self())
        if (auto* fx = child->get<ParticleEffect>(); fx && fx->showing()) kick.back = std::max(kick.back, 0.016f);
    kick.up = std::max(kick.up, kick.back * 110);
  }
  const ReloadPose rp = reload_pose(static_cast<float>(now - h.reload_at), g.reload, gf);
  const float raise_time = look_.scope_raise > 0 ? look_.scope_raise : 0.2f;
  const float since_scope = static_cast<float>(now - h.scope_changed_at);
  const float raised = !sniper     ? 0
                       : h.scoping ? ease(0, raise_time, since_scope)
                                   : h.raised_when_lowered * (1 - ease(0, 0.12f, since_scope));

  // Where the scene holds it, in the view's axes, then moved: sway, bob, breath, the reload's lift
  // and the scope's raise to the eye; the kick on top.
  const Quat cq = camera.rotation();
  const Vec3 rest = cq.inverse() * (o.position() - camera.position());
  // Turned a little in and up, so that its near side shows and its muzzle points at the middle.
  const Quat turn = cq.inverse() * o.rotation() * Quat::euler({-2.5f, -5, 0});
  const float t = static_cast<float>(now), calm = 1 - raised;
  const float breathe = std::sin(t * 2 * kPi / 3.6f);
  const float step = h.stride * 2 * kPi;
  // A little left, so that its turn in brings its stock no nearer the controls at the right.
  Vec3 shift = rest + Vec3{-0.018f, 0, 0} + Vec3{h.sway_x, h.sway_y, 0} * calm + rp.lift;
  shift = shift + Vec3{0.012f * std::sin(step) * h.walking,
                       (0.003f * breathe - 0.01f * std::fabs(std::cos(step)) * h.walking) * calm, 0};
  const Vec3 to_eye = Vec3{0, 0, 0.06f} - turn * (gf.sight * kHeldSize);
  shift = shift + (to_eye - shift) * raised;
  shift.z -= kick.back;
  const M4 local = translate(shift) * rotate(turn) * rot_y(h.sway_turn * calm) *
                   rot_x(-kick.up + rp.pitch + 0.4f * breathe * calm) * rot_z(rp.roll) *
                   scale({kHeldSize, kHeldSize, kHeldSize});
  const M4 cam = pose_of(camera);
  const M4 m = cam * local;
  LitBatch& held = d.held;
  build_gun(held, m, g.style, variant, rp.work);
  muzzle = apply(m, gf.muzzle);

  // The hands, and the sleeves back to the shoulders out of sight below the view.
  const float rake = sniper ? 20 : 18;
  glove(held, m, gf.grip, true, rake);
  glove(held, m, rp.left, false, 0);
  struct Arm {
    Vec3 wrist, shoulder, pole;
  };
  const Arm arms[2] = {{gf.grip + Vec3{0.01f, -0.055f, -0.07f}, {0.3f, -0.45f, -0.15f}, {1, -1.2f, 0}},
                       {rp.left + Vec3{-0.03f, -0.04f, -0.05f}, {-0.16f, -0.62f, 0.0f}, {-1, -0.6f, 0}}};
  for (const Arm& a : arms) {
    const Vec3 wrist = apply(local, a.wrist);
    const Vec3 bend = elbow(wrist, a.shoulder, 0.27f, 0.3f, a.pole);
    segment(held, apply(cam, wrist), apply(cam, wrist + normalize(bend - wrist) * 0.035f), 0.03f, 0.032f, kCuff,
            kCloth);
    segment(held, apply(cam, wrist + normalize(bend - wrist) * 0.03f), apply(cam, bend), 0.034f, 0.042f, kSleeve,
            kCloth);
    segment(held, apply(cam, bend), apply(cam, a.shoulder), 0.044f, 0.05f, scaled(kSleeve, 0.9f), kCloth);
  }
}

void SceneBuilder::weapons(const Engine& e, const Object& camera, SceneDescription& d) {
  follow_view(e, camera, d.now);
  std::vector<ObjectRef> nodes;
  camera.active_nodes(nodes);
  const float since = static_cast<float>(d.now - player_shot_at_);
  bool flashed = false, have_muzzle = false;
  Vec3 muzzle;
  for (ObjectRef n : nodes) {
    const Object* o = n.get();
    if (!o) continue;
    int variant = 1;
    for (const GunModel& g : look_.guns) {
      if (!gun_name(o->name(), g, variant)) continue;
      held_gun(*o, camera, g, variant, d, muzzle);
      have_muzzle = true;
    }
    // Close to the eye: a small flash fills enough of the view. At the muzzle as the gun is held
    // this moment (turned, kicked), which the scene's flash only stands near.
    if (auto* fx = o->get<ParticleEffect>(); fx && fx->enabled && fx->showing()) {
      spawn_flash(have_muzzle ? muzzle : o->position(), o->forward(), true, d);
      flashed = true;
    }
  }
  d.held_weapon = static_cast<uint32_t>(d.held.v.size());
  // A shot with no flash of its own to show (the sniper rifle's): one at the muzzle.
  if (!flashed && since >= 0 && since < 0.05f && have_muzzle) spawn_flash(muzzle, camera.forward(), true, d);
}

// A shop's rifle: swung slowly a little either way of side on, so that it always shows its
// length, centred on that length and sized so the longest stays whole in the showcase; it rests
// in two cradles on a turned plinth.
void SceneBuilder::show_gun(const Object& o, const GunModel& g, int variant, SceneDescription& d) {
  constexpr double kSwing = 25, kPeriod = 9;  // degrees either way; seconds
  constexpr float kSize = 2.0f;
  const auto swing = static_cast<float>(kSwing * std::sin(d.now * 2 * 3.14159265358979 / kPeriod));
  const M4 turned = pose_of(o) * rot_y(swing);
  const M4 m = turned * scale(Vec3{1, 1, 1} * kSize) * translate({0, 0, -0.25f});
  build_gun(d.dyn, m, g.style, variant);
  const Rgb stone{0.36f, 0.35f, 0.33f}, brass{0.45f, 0.35f, 0.18f}, felt{0.3f, 0.06f, 0.07f};
  const float metal = static_cast<float>(Material::Metal), plain = static_cast<float>(Material::Plain);
  // The cradles, under the receiver and the handguard, turning with it.
  for (float z : {-0.45f, 0.25f}) {
    d.dyn.box(turned * translate({0, -0.3f, z}) * scale({0.03f, 0.36f, 0.03f}), brass, metal, 0.5f);
    d.dyn.box(turned * translate({0, -0.12f, z}) * scale({0.16f, 0.03f, 0.06f}), felt, plain, 0.5f);
  }
  d.dyn.box(turned * translate({0, -0.48f, -0.1f}) * scale({0.1f, 0.03f, 0.85f}), brass, metal, 0.5f);
  // The plinth: a turned disc on a column, standing still.
  const M4 base = pose_of(o);
  d.dyn.prism(base * translate({0, -0.52f, -0.1f}) * scale({0.9f, 0.06f, 0.9f}), stone, 20, 0.94f, plain, {0.8f, 1});
  d.dyn.prism(base * translate({0, -0.68f, -0.1f}) * scale({0.55f, 0.26f, 0.55f}), scaled(stone, 0.85f), 16, 1, plain,
              {0.5f, 0.9f});
  showcase_ = &o;
}

// A shop's showcase is a studio: a bright key light before the rifle, high on one side, a soft
// light all round, and the sun low behind it, out of sight, as a glow on a dark backdrop.
void SceneBuilder::light_showcase(SceneDescription& d) const {
  if (!showcase_) return;
  const Vec3 at = showcase_->position(), to_eye = normalize(d.eye.at - at);
  const Vec3 side = normalize(cross(to_eye, Vec3{0, 1, 0}));
  d.flash.at = at + to_eye * 1.4f - side * 0.8f + Vec3{0, 1.0f, 0};
  d.flash.reach = 6;
  d.flash.color = {3.0f, 2.8f, 2.5f};
  d.sun = normalize(Vec3{0, 0.5f, 0} - to_eye);
  d.light.sun = {0.9f, 0.85f, 0.8f};
  d.light.sky = {1.1f, 1.1f, 1.15f};
  d.light.ground = {0.55f, 0.5f, 0.48f};
  d.light.horizon = {0.16f, 0.17f, 0.2f};
  d.light.zenith = {0.05f, 0.055f, 0.07f};
  d.light.below = {0.09f, 0.09f, 0.1f};
  d.light.haze = 0;
}

}  // namespace eng::desktop
