// The figures' memory and pose: a walk or a run whose stride follows the ground it covers, an aim
// with the rifle at the shoulder that kicks as it fires, a flinch when hit, a fall when dead.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/frontend/view/Figures.h"
#include "platform/physics/Physics.h"

namespace eng::desktop {
namespace {

constexpr float kTau = 2 * kPi;

// Where an elbow or a knee goes between `root` and `tip` for bones `a` and `b`, bending
// towards `pole`; `tip` is pulled in when it is out of reach.
Vec3 bend(Vec3 root, Vec3& tip, float a, float b, Vec3 pole) {
  Vec3 to = tip - root;
  float d = length(to);
  const float reach = (a + b) * 0.999f;
  if (d > reach) {
    tip = root + to * (reach / d);
    to = tip - root;
    d = reach;
  }
  d = std::max(d, std::fabs(a - b) + 1e-3f);
  const Vec3 u = to * (1 / d);
  const float x = (a * a - b * b + d * d) / (2 * d), h = std::sqrt(std::max(a * a - x * x, 0.0f));
  Vec3 p = pole - u * dot(pole, u);
  p = dot(p, p) > 1e-8f ? normalize(p) : Vec3{0, -1, 0};
  return root + u * x + p * h;
}

// The hit shapes give the figure its size: the head's centre, or the body's top; against a
// grown man's.
float size_of(const Object& root) {
  float head_y = 1.65f;
  bool has_head = false;
  std::vector<ObjectRef> nodes;
  root.active_nodes(nodes);
  const Quat inv = root.rotation().inverse();
  for (ObjectRef n : nodes) {
    const Object* o = n.get();
    if (!o) continue;
    for (auto& comp : o->components()) {
      auto* col = dynamic_cast<const Collider*>(comp.get());
      if (!col) continue;
      const Vec3 at = inv * (o->position() + o->rotation() * col->center - root.position());
      if (dynamic_cast<const SphereCollider*>(col) && !has_head) {
        head_y = at.y;
        has_head = true;
      } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(col); cap && !has_head) {
        head_y = at.y + cap->height / 2 - 0.15f;
      }
    }
  }
  return std::clamp(head_y / 1.65f, 0.6f, 1.5f);
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// The legs: swung from the hips, bent at the knees; the lower foot stays on the ground. Returns
// how far the body is lifted to keep it there.
float pose_legs(FigurePose& p) {
  const float k = p.k, phase = p.stride * kTau;
  const float swing = deg2rad(lerp(24, 38, p.run_w)) * p.gait, bend_knee = deg2rad(lerp(40, 75, p.run_w)) * p.gait;
  const float hip_h = 0.93f * k, thigh = 0.45f * k, shin = 0.43f * k, ankle_h = 0.07f * k;
  for (int s = 0; s < 2; ++s) {
    const float side = s ? 1.0f : -1.0f;
    const float psi = phase + (s ? 0.0f : kPi);
    float a = swing * std::sin(psi);
    float kb = deg2rad(6) + bend_knee * std::max(0.0f, std::cos(psi)) + deg2rad(18) * p.run_w * p.gait;
    // Aiming: the left foot a little forward, both knees soft.
    a = lerp(a, side < 0 ? deg2rad(14) : deg2rad(-8), p.aim_w);
    kb = lerp(kb, deg2rad(12), p.aim_w);
    p.hip[s] = {side * 0.11f * k, hip_h, 0};
    p.knee[s] = p.hip[s] + Vec3{0, -std::cos(a), std::sin(a)} * thigh;
    p.ankle[s] = p.knee[s] + Vec3{0, -std::cos(a - kb), std::sin(a - kb)} * shin;
    p.ankle[s].x += side * 0.06f * k * p.aim_w;
    p.ankle[s].z += 0.1f * side * p.dead_w;
  }
  return ankle_h - std::min(p.ankle[0].y, p.ankle[1].y);
}

// The torso on the hips (twisting with the stride, leaning into a run, thrown back by a hit)
// and the head on it.
void pose_torso(FigurePose& p) {
  const float k = p.k, phase = p.stride * kTau;
  const float lean = deg2rad(p.gait * lerp(4, 13, p.run_w) + 3 * p.aim_w * (1 - p.gait));
  const float twist = deg2rad(lerp(5, 9, p.run_w)) * p.gait * std::sin(phase);
  const float back = deg2rad(16) * p.flinch;
  p.torso = p.body * translate({0, 0.93f * k, 0}) * rotate(Quat::axis_angle({0, 1, 0}, twist)) *
            rotate(Quat::axis_angle({1, 0, 0}, lean - back - p.recoil * deg2rad(4))) *
            rotate(Quat::axis_angle({0, 0, 1}, p.flinch * deg2rad(6)));
  p.chest = 0.5f * k;
  p.width = (p.civilian ? 0.38f : 0.42f) * k;
  p.depth = (p.civilian ? 0.21f : 0.24f) * k;
  p.neck_base = {0, p.chest * 0.98f, 0};
  const float nod = deg2rad(4) * p.aim_w;
  p.head = p.torso * translate(p.neck_base) * rotate(Quat::axis_angle({1, 0, 0}, nod - back * 1.4f)) *
           translate(Vec3{0, 0.17f, 0.01f} * k);
}

// Where a held rifle is, in the torso's frame: its grip and its turn (yaw, then pitch).
struct Hold {
  Vec3 at;
  float yaw = 0, pitch = 0;
};
Hold mix(Hold a, Hold b, float t) { return {lerp(a.at, b.at, t), lerp(a.yaw, b.yaw, t), lerp(a.pitch, b.pitch, t)}; }

// The arms: an armed figure's hands on its rifle, an unarmed one's swinging, or on its head as
// it flees; the elbows bent between.
void pose_arms(FigurePose& p) {
  const float k = p.k, phase = p.stride * kTau, chest = p.chest;
  p.shoulder[0] = {-(p.width / 2 + 0.04f * k), chest * 0.92f, 0};
  p.shoulder[1] = {p.width / 2 + 0.04f * k, chest * 0.92f, 0};
  if (!p.civilian) {
    // Low and across the body, muzzle down and to the left, bobbing with the stride; at the
    // shoulder, kicking as it fires; dropped as the figure falls.
    const float bob = 0.02f * p.gait * std::sin(2 * phase);
    const Hold carry{{0.08f * k, chest * 0.45f + bob, 0.3f * k}, -24, 22},
        aim{{0.1f * k, chest * 0.86f, 0.28f * k - p.recoil * 0.07f}, 0, -p.recoil * 9},
        dropped{{0.3f * k, chest * 0.3f, 0.25f * k}, -70, 60};
    const Hold h = mix(mix(carry, aim, p.aim_w), dropped, p.dead_w);
    p.rifle = translate(h.at) * rot_y(h.yaw) * rot_x(h.pitch);
    p.hand[1] = apply(p.rifle, {0, -0.05f * k, -0.02f * k});
    p.hand[0] = apply(p.rifle, {-0.01f * k, -0.03f * k, 0.3f * k});
  } else {
    for (int s = 0; s < 2; ++s) {
      const float side = s ? 1.0f : -1.0f;
      const float a = -deg2rad(20) * p.gait * std::sin(phase + (s ? kPi : 0.0f));
      const Vec3 swinging =
          p.shoulder[s] + Vec3{side * 0.04f * k, -std::cos(a) * 0.52f * k, std::sin(a) * 0.52f * k + 0.06f * k};
      // Fleeing: hands on the head.
      const Vec3 on_head = p.neck_base + Vec3{side * 0.1f * k, 0.3f * k, 0.02f * k};
      const Vec3 flung = p.shoulder[s] + Vec3{side * 0.45f * k, 0.1f * k, 0.1f * k};
      // On the way up the hands come round in front, clear of the shoulder.
      const Vec3 raising = lerp(swinging, on_head, p.run_w) + Vec3{0, 0, 0.3f * k * std::sin(kPi * p.run_w)};
      p.hand[s] = lerp(raising, flung, p.dead_w);
    }
  }
  // Elbows down and out, or up and out as the hands go to the head: each bent its own way and
  // the two blended, since one pole swung between them could pass the arm's line and flip it.
  const float flee = p.civilian ? p.run_w : 0.0f;
  for (int s = 0; s < 2; ++s) {
    const float side = s ? 1.0f : -1.0f;
    Vec3 tip = p.hand[s];
    const Vec3 down = bend(p.shoulder[s], tip, 0.29f * k, 0.27f * k, {side * 0.8f, -1, -0.4f});
    const Vec3 up = flee > 0 ? bend(p.shoulder[s], tip, 0.29f * k, 0.27f * k, {side, 0.6f, -0.2f}) : down;
    p.hand[s] = tip;
    p.elbow[s] = lerp(down, up, flee);
  }
}

}  // namespace

PoseWeights weights_of(Pose pose, bool civilian) {
  PoseWeights w;
  w.move = pose == Pose::Walk || pose == Pose::Run ? 1.0f : 0.0f;
  w.run = pose == Pose::Run ? 1.0f : 0.0f;
  w.aim = pose == Pose::Shoot && !civilian ? 1.0f : 0.0f;
  w.set = true;
  return w;
}

bool Figure::walk(Vec3 at, double now, Pose pose, bool civilian) {
  const bool running = pose == Pose::Run;
  const float cycle = running ? 2.3f : 1.45f;  // units covered by one stride (two steps)
  bool foot_down = false;
  const PoseWeights target = weights_of(pose, civilian);
  if (!weights.set) weights = target;
  if (now > last_time) {
    const float dt = static_cast<float>(now - last_time);
    // Each weight moves towards its state's at a steady pace, a whole change in kBlendSeconds.
    const float most = dt / kBlendSeconds;
    for (auto [w, to] : {std::pair{&weights.move, target.move}, std::pair{&weights.run, target.run},
                         std::pair{&weights.aim, target.aim}})
      *w += std::clamp(to - *w, -most, most);
    Vec3 step = at - last_at;
    step.y = 0;
    const float dist = length(step);
    if (dist < 3) {
      const float k = 1 - std::exp(-dt / 0.15f);
      speed += (dist / dt - speed) * k;
      const float before = stride;
      stride += dist / cycle;
      foot_down = std::floor(2 * stride) > std::floor(2 * before);
    }
    last_at = at;
    last_time = now;
  }
  stride -= std::floor(stride);
  return foot_down;
}

FigurePose pose_figure(const Object& root, Pose pose, float in_state, bool civilian, const Figure& fig, double now,
                       Vec3 eye) {
  FigurePose p;
  p.who = root.ref();
  p.civilian = civilian;
  p.dead = pose == Pose::Dead;
  p.aiming = pose == Pose::Shoot && !civilian;
  p.moving = pose == Pose::Walk || pose == Pose::Run;
  p.running = pose == Pose::Run;
  p.in_state = in_state;
  const PoseWeights w = fig.weights.set ? fig.weights : weights_of(pose, civilian);
  p.move_w = w.move;
  p.run_w = w.run;
  p.aim_w = w.aim;
  // A fall has its own timing: it starts where the figure stood, the arms and the rifle going
  // as it falls.
  p.dead_w = p.dead ? ease(in_state / 0.45f) : 0.0f;
  p.k = size_of(root);
  const float away = length(root.position() - eye);
  p.detail = away < 14 ? 2 : away < 26 ? 1 : 0;

  // Timing.
  p.stride = fig.stride;
  p.gait = p.move_w * std::clamp(fig.speed / lerp(1.0f, 2.4f, p.run_w), 0.0f, 1.0f);
  const float since_shot = static_cast<float>(now - fig.shot_at), since_hit = static_cast<float>(now - fig.hit_at);
  // The kick comes in over a few hundredths of a second and dies away.
  constexpr float kKickIn = 0.035f;
  p.recoil = since_shot < 0 || since_shot >= 0.4f ? 0.0f
             : since_shot < kKickIn               ? since_shot / kKickIn
                                                  : std::exp(-(since_shot - kKickIn) / 0.07f);
  p.flinch = since_hit >= 0 && since_hit < 0.4f ? std::sin(kPi * std::min(1.0f, since_hit / 0.4f)) : 0.0f;
  p.breathe = std::sin(static_cast<float>(now) * 1.7f + static_cast<float>(root.ref().index));

  const float lift = pose_legs(p);
  // Death: knees give, then the figure falls back and lies.
  M4 fall;
  float slump = 0;
  if (p.dead) {
    const float give = ease(in_state / 0.3f), drop = ease((in_state - 0.15f) / 0.55f);
    slump = 0.22f * p.k * give * (1 - drop);
    fall = translate({0, 0.14f * p.k * drop, 0}) * rot_x(-86 * drop);
  }
  p.body = pose_of(root) * fall * translate({0, lift - slump, 0});
  pose_torso(p);
  pose_arms(p);
  p.feet = root.position() + Vec3{0, 0.03f, 0};
  p.behind = root.forward() * -1.0f;
  return p;
}

}  // namespace eng::desktop
