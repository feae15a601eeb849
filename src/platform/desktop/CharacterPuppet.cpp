// The character puppet: a jointed low-poly figure (head, torso, upper and lower arms and legs,
// hands and feet) built on a character's hit shapes, posed from its animator's state and how
// fast it really walks: a walk or a run whose stride follows the ground it covers, an aim with
// the rifle at the shoulder that kicks as it fires, a flinch when hit, a fall when dead.
// Armed figures wear a helmet and a vest and hold a rifle in both hands; unarmed ones a brimmed
// hat and a long coat, and flee with their hands on their heads: their outlines differ, not
// only their colours. Their clothes are their paint.
#include <algorithm>
#include <cmath>

#include "platform/desktop/RendererImpl.h"
#include "platform/fx/Paint.h"

namespace eng::desktop {
namespace {

constexpr float kTau = 2 * kPi;

// A box from `a` to `b` (its y axis), `w` wide and `d` deep, in the frame `m`.
void limb(LitBatch& out, const M4& m, Vec3 a, Vec3 b, float w, float d, Rgb c, float layer, Shade s = {}) {
  const Vec3 along = b - a;
  const float len = std::max(length(along), 1e-4f);
  const Vec3 y = along * (1 / len);
  Vec3 hint = std::fabs(y.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
  const Vec3 x = normalize(cross(y, hint));
  const Vec3 z = cross(x, y);
  out.box(m * frame(x * w, y * len, z * d, (a + b) * 0.5f), c, layer, 0, s);
}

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

float ease(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

const Rgb kSkins[] = {{0.86f, 0.69f, 0.55f}, {0.72f, 0.53f, 0.38f}, {0.55f, 0.38f, 0.26f}, {0.92f, 0.77f, 0.64f}};

}  // namespace

Figure& Renderer::Impl::figure_of(const Object& root) {
  auto [it, fresh] = figures.try_emplace(key_of(root.ref()));
  Figure& f = it->second;
  if (fresh) {
    f.last_at = root.position();
    f.last_time = now;
  }
  f.seen_at = now;
  return f;
}

void Renderer::Impl::character(const Object& root, const Animator& anim, bool civilian) {
  const Pose pose_now = look.pose(anim.current_state_name());
  const bool dead = pose_now == Pose::Dead, aiming = pose_now == Pose::Shoot && !civilian;
  const bool moving = pose_now == Pose::Walk || pose_now == Pose::Run, running = pose_now == Pose::Run;
  const float t = static_cast<float>(now);
  const float in_state = static_cast<float>(now - anim.state_entered_at());

  // How fast it really goes, and how far along its stride that takes it: measured once each
  // time the game clock moves on, so a frame drawn again (a screenshot) poses it the same.
  Figure& fig = figure_of(root);
  const float cycle = running ? 2.3f : 1.45f;  // units covered by one stride (two steps)
  if (now > fig.last_time) {
    const float dt = static_cast<float>(now - fig.last_time);
    Vec3 step = root.position() - fig.last_at;
    step.y = 0;
    const float dist = length(step);
    if (dist < 3) {  // a jump of many units is a teleport, not a walk
      const float k = 1 - std::exp(-dt / 0.15f);
      fig.speed += (dist / dt - fig.speed) * k;
      // A foot comes down at each half of the stride: heard, where the walker is near.
      const float before = fig.stride;
      fig.stride += dist / cycle;
      if (moving && !dead && std::floor(2 * fig.stride) > std::floor(2 * before))
        footsteps.push_back({root.position(), running});
    }
    fig.last_at = root.position();
    fig.last_time = now;
  }
  fig.stride -= std::floor(fig.stride);

  // The hit shapes give the figure its size: the head's centre, or the body's top.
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
  const float k = std::clamp(head_y / 1.65f, 0.6f, 1.5f);  // every length scales with it

  // Clothes: the paint on the character, else its kind's colours.
  Rgb jacket = civilian ? Rgb{0.22f, 0.45f, 0.88f} : Rgb{0.55f, 0.2f, 0.15f};
  Rgb trousers = civilian ? Rgb{0.2f, 0.22f, 0.3f} : Rgb{0.23f, 0.22f, 0.18f};
  if (const Paint* p = root.get<Paint>()) {
    jacket = paint_rgb(p->color, jacket);
    trousers = paint_rgb(p->trim, trousers);
  }
  const Rgb skin = kSkins[root.ref().index % 4];
  const Rgb boots{0.13f, 0.11f, 0.1f}, gear = scaled(trousers, 0.8f);
  const float cloth = static_cast<float>(Material::Cloth), plain = static_cast<float>(Material::Plain),
              metal = static_cast<float>(Material::Metal);
  // Fewer parts further off, where the small ones would be a pixel or two: 2 near, 1, 0 far.
  const float away = length(root.position() - eye);
  const int detail = away < 14 ? 2 : away < 32 ? 1 : 0;

  // --- Timing -----------------------------------------------------------------------------
  const float gait = moving ? std::clamp(fig.speed / (running ? 2.4f : 1.0f), 0.0f, 1.0f) : 0.0f;
  const float phase = fig.stride * kTau;
  const float since_shot = static_cast<float>(now - fig.shot_at), since_hit = static_cast<float>(now - fig.hit_at);
  const float recoil = since_shot >= 0 && since_shot < 0.4f ? std::exp(-since_shot / 0.07f) : 0.0f;
  const float flinch = since_hit >= 0 && since_hit < 0.4f ? std::sin(kPi * std::min(1.0f, since_hit / 0.4f)) : 0.0f;
  const float breathe = std::sin(t * 1.7f + static_cast<float>(root.ref().index));

  // --- Legs: swung from the hips, bent at the knees; the lower foot stays on the ground --------
  const float swing = deg2rad(running ? 38.0f : 24.0f) * gait, bend_knee = deg2rad(running ? 75.0f : 40.0f) * gait;
  const float hip_h = 0.93f * k, thigh = 0.45f * k, shin = 0.43f * k, ankle_h = 0.07f * k;
  Vec3 hip[2], knee[2], ankle[2];
  for (int s = 0; s < 2; ++s) {
    const float side = s ? 1.0f : -1.0f;
    const float psi = phase + (s ? 0.0f : kPi);
    float a = swing * std::sin(psi);
    float kb = deg2rad(6) + bend_knee * std::max(0.0f, std::cos(psi)) + deg2rad(running ? 18.0f : 0.0f) * gait;
    // Aiming: the left foot a little forward, both knees soft.
    if (aiming) a = side < 0 ? deg2rad(14) : deg2rad(-8), kb = deg2rad(12);
    hip[s] = {side * 0.11f * k, hip_h, 0};
    knee[s] = hip[s] + Vec3{0, -std::cos(a), std::sin(a)} * thigh;
    ankle[s] = knee[s] + Vec3{0, -std::cos(a - kb), std::sin(a - kb)} * shin;
    if (aiming) ankle[s].x += side * 0.06f * k;
  }
  const float lift = ankle_h - std::min(ankle[0].y, ankle[1].y);
  const float lean = deg2rad(running ? 13.0f : moving ? 4.0f : aiming ? 3.0f : 0.0f) * (moving ? gait : 1.0f);

  // --- Death: knees give, then the figure falls back and lies --------------------------------
  M4 fall;
  float slump = 0;
  if (dead) {
    const float give = ease(in_state / 0.3f), drop = ease((in_state - 0.15f) / 0.55f);
    slump = 0.22f * k * give * (1 - drop);
    fall = translate({0, 0.14f * k * drop, 0}) * rot_x(-86 * drop);
  }
  const M4 world = pose_of(root) * fall;
  const M4 body = world * translate({0, lift - slump, 0});

  for (int s = 0; s < 2; ++s) {
    const float side = s ? 1.0f : -1.0f;
    Vec3 a = ankle[s];
    if (dead) a.z += 0.1f * side;
    limb(dyn, body, hip[s], knee[s], 0.16f * k, 0.18f * k, trousers, cloth, {0.75f, 0.9f});
    limb(dyn, body, knee[s], a, 0.13f * k, 0.15f * k, trousers, cloth, {0.6f, 0.8f});
    if (!civilian && detail >= 2)
      dyn.box(body * translate(knee[s] + Vec3{0, 0, 0.07f * k}) * scale(Vec3{0.12f, 0.1f, 0.05f} * k), gear, plain);
    // The foot, flat along its own way.
    const Vec3 toe = a + Vec3{0, -0.02f * k, 0.16f * k};
    if (detail >= 1)
      limb(dyn, body, a + Vec3{0, -0.03f * k, -0.05f * k}, toe, 0.12f * k, 0.08f * k, boots, plain, {0.5f, 0.7f});
  }

  // --- Torso ---------------------------------------------------------------------------------
  const float twist = deg2rad(running ? 9.0f : 5.0f) * gait * std::sin(phase);
  const float back = deg2rad(16) * flinch;
  const M4 torso = body * translate({0, hip_h, 0}) * rotate(Quat::axis_angle({0, 1, 0}, twist)) *
                   rotate(Quat::axis_angle({1, 0, 0}, lean - back - recoil * deg2rad(4))) *
                   rotate(Quat::axis_angle({0, 0, 1}, flinch * deg2rad(6)));
  const float chest = 0.5f * k, width = (civilian ? 0.38f : 0.42f) * k, depth = (civilian ? 0.21f : 0.24f) * k;
  const float breath = 1 + 0.012f * breathe;
  dyn.box(torso * translate({0, 0.02f * k, 0}) * scale(Vec3{0.36f, 0.14f, 0.22f} * k), trousers, cloth, 0,
          {0.8f, 0.9f});
  dyn.box(torso * translate({0, chest * 0.55f, 0}) * scale({width, chest * 0.8f, depth * breath}), jacket, cloth, 0,
          {0.85f, 1});
  if (civilian) {
    // A long coat, open at the hem: the outline of an unarmed figure.
    dyn.box(torso * translate({0, -0.12f * k, 0}) * scale(Vec3{0.43f, 0.34f, 0.25f} * k), scaled(jacket, 0.9f), cloth,
            0, {0.7f, 0.85f});
  } else {
    // The vest, its pouches and a small pack: the bulk of an armed figure.
    dyn.box(torso * translate({0, chest * 0.6f, 0.01f * k}) * scale({width * 1.08f, chest * 0.62f, depth * 1.3f}), gear,
            cloth, 0, {0.85f, 1});
    if (detail >= 2)
      for (float x : {-0.12f, 0.0f, 0.12f})
        dyn.box(torso * translate(Vec3{x, 0.26f, 0.18f} * k) * scale(Vec3{0.09f, 0.1f, 0.06f} * k), scaled(gear, 0.85f),
                cloth);
    if (detail >= 1)
      dyn.box(torso * translate(Vec3{0, 0.36f, -0.19f} * k) * scale(Vec3{0.3f, 0.3f, 0.14f} * k), scaled(gear, 0.75f),
              cloth);
  }
  const Vec3 neck_base{0, chest * 0.98f, 0};

  // --- Head ------------------------------------------------------------------------------
  const float nod = aiming ? deg2rad(4) : 0.0f;
  const M4 head = torso * translate(neck_base) * rotate(Quat::axis_angle({1, 0, 0}, nod - back * 1.4f)) *
                  translate(Vec3{0, 0.17f, 0.01f} * k);
  if (detail >= 1)
    dyn.box(torso * translate(neck_base + Vec3{0, 0.04f, 0} * k) * scale(Vec3{0.1f, 0.09f, 0.1f} * k), skin, plain);
  dyn.box(head * scale(Vec3{0.2f, 0.24f, 0.22f} * k), skin, plain, 0, {0.85f, 1});
  if (detail >= 2)
    for (float x : {-0.05f, 0.05f})
      dyn.box(head * translate(Vec3{x, 0.02f, 0.11f} * k) * scale(Vec3{0.04f, 0.025f, 0.01f} * k),
              {0.08f, 0.07f, 0.07f}, plain);
  const int round = detail >= 1 ? 8 : 5;  // sides of the round parts
  if (civilian) {
    const Rgb straw{0.86f, 0.74f, 0.38f}, hair{0.2f, 0.14f, 0.09f};
    if (detail >= 1)
      dyn.box(head * translate(Vec3{0, 0.03f, -0.04f} * k) * scale(Vec3{0.215f, 0.22f, 0.17f} * k), hair, cloth);
    dyn.prism(head * translate(Vec3{0, 0.11f, 0} * k) * scale(Vec3{0.5f, 0.025f, 0.5f} * k), straw, round + 2, 1,
              plain);
    dyn.prism(head * translate(Vec3{0, 0.17f, 0} * k) * scale(Vec3{0.26f, 0.1f, 0.26f} * k), scaled(straw, 0.85f),
              round, 0.85f, plain);
  } else {
    const Rgb helmet = scaled(gear, 1.15f);
    dyn.prism(head * translate(Vec3{0, 0.1f, -0.01f} * k) * scale(Vec3{0.28f, 0.16f, 0.3f} * k), helmet, round, 0.72f,
              plain);
    if (detail >= 1) {
      dyn.prism(head * translate(Vec3{0, 0.05f, -0.01f} * k) * scale(Vec3{0.31f, 0.03f, 0.33f} * k),
                scaled(helmet, 0.8f), round, 1, plain);
      // A scarf over the lower face.
      dyn.box(head * translate(Vec3{0, -0.08f, 0.02f} * k) * scale(Vec3{0.215f, 0.09f, 0.215f} * k),
              scaled(jacket, 0.6f), cloth);
    }
  }

  // --- Arms --------------------------------------------------------------------------------
  const float upper = 0.29f * k, fore = 0.27f * k;
  const Vec3 shoulder[2] = {{-(width / 2 + 0.04f * k), chest * 0.92f, 0}, {width / 2 + 0.04f * k, chest * 0.92f, 0}};
  Vec3 hand[2];
  M4 rifle;  // the rifle in the torso's frame: its grip at the origin, its muzzle along +z
  if (!civilian) {
    if (aiming) {
      rifle = translate({0.1f * k, chest * 0.86f, 0.28f * k - recoil * 0.07f}) *
              rotate(Quat::axis_angle({1, 0, 0}, -recoil * deg2rad(9)));
    } else {
      // Low and across the body, muzzle down and to the left; bobbing with the stride.
      const float bob = 0.02f * gait * std::sin(2 * phase);
      rifle = translate({0.08f * k, chest * 0.45f + bob, 0.3f * k}) * rot_y(-24) * rot_x(22);
    }
    if (dead) rifle = translate({0.3f * k, chest * 0.3f, 0.25f * k}) * rot_y(-70) * rot_x(60);
    hand[1] = apply(rifle, {0, -0.05f * k, -0.02f * k});
    hand[0] = apply(rifle, {-0.01f * k, -0.03f * k, 0.3f * k});
  } else {
    for (int s = 0; s < 2; ++s) {
      const float side = s ? 1.0f : -1.0f;
      if (running) {
        // Fleeing: hands on the head.
        hand[s] = neck_base + Vec3{side * 0.1f * k, 0.3f * k, 0.02f * k};
      } else {
        const float a = -deg2rad(20) * gait * std::sin(phase + (s ? kPi : 0.0f));
        hand[s] = shoulder[s] + Vec3{side * 0.04f * k, -std::cos(a) * 0.52f * k, std::sin(a) * 0.52f * k + 0.06f * k};
      }
      if (dead) hand[s] = shoulder[s] + Vec3{side * 0.45f * k, 0.1f * k, 0.1f * k};
    }
  }
  for (int s = 0; s < 2; ++s) {
    const float side = s ? 1.0f : -1.0f;
    const Vec3 pole = civilian && running ? Vec3{side, 0.6f, -0.2f} : Vec3{side * 0.8f, -1, -0.4f};
    const Vec3 elbow = bend(shoulder[s], hand[s], upper, fore, pole);
    limb(dyn, torso, shoulder[s], elbow, 0.11f * k, 0.12f * k, scaled(jacket, 0.92f), cloth, {0.85f, 1});
    limb(dyn, torso, elbow, hand[s], 0.095f * k, 0.1f * k, scaled(jacket, 0.88f), cloth, {0.8f, 0.95f});
    if (detail >= 1)
      dyn.box(torso * translate(hand[s]) * scale(Vec3{0.08f, 0.09f, 0.08f} * k), civilian ? skin : boots, plain);
  }
  if (!civilian) {
    // The rifle: a simple one, as it reads from the player's distance.
    const M4 r = torso * rifle;
    const Rgb dark{0.09f, 0.09f, 0.1f}, wood{0.36f, 0.24f, 0.14f};
    dyn.box(r * translate(Vec3{0, 0.02f, 0.12f} * k) * scale(Vec3{0.06f, 0.08f, 0.42f} * k), dark, metal);
    dyn.box(r * translate(Vec3{0, 0.03f, 0.5f} * k) * scale(Vec3{0.025f, 0.025f, 0.36f} * k), dark, metal);
    if (detail >= 1) {
      dyn.box(r * translate(Vec3{0, 0.0f, -0.2f} * k) * scale(Vec3{0.05f, 0.1f, 0.26f} * k), wood, plain);
      dyn.box(r * translate(Vec3{0, -0.08f, 0.18f} * k) * rot_x(15) * scale(Vec3{0.04f, 0.14f, 0.06f} * k), dark,
              metal);
      dyn.box(r * translate(Vec3{0, 0.02f, 0.33f} * k) * scale(Vec3{0.07f, 0.07f, 0.16f} * k), wood, plain);
    }
  }
  // Where the sun's shadow map leaves the figures out (Low, Medium), a soft patch of shade on the
  // ground beneath, stretched away from the sun, stands it on the ground.
  if (quality != Quality::High) {
    Vec3 away_from_sun{-sun.x, 0, -sun.z};
    away_from_sun = dot(away_from_sun, away_from_sun) > 1e-6f ? normalize(away_from_sun) : Vec3{0, 0, 1};
    const float reach =
        std::clamp(1.0f / std::max(0.2f, sun.y / std::max(0.05f, length(Vec3{sun.x, 0, sun.z}))), 0.6f, 3.0f);
    Vec3 feet = root.position() + Vec3{0, 0.03f, 0};
    Vec3 along = away_from_sun * (0.45f + 0.4f * reach * k), across = cross(Vec3{0, 1, 0}, away_from_sun) * 0.32f * k;
    Vec3 centre = feet + away_from_sun * (0.35f * reach * k);
    if (dead) {
      const Vec3 behind = root.forward() * -1.0f;
      const float lying = ease((in_state - 0.15f) / 0.55f);
      centre = centre + behind * (0.8f * k * lying);
      along = along * (1 - 0.4f * lying) + behind * (0.8f * k * lying);
    }
    fx_smoke.flat(centre, along, across, {0.05f, 0.05f, 0.06f}, 0.5f);
  }
}

}  // namespace eng::desktop
