// Effects: what the frame's feedback leaves in the world. A bullet's impact puffs dust off the
// wall it strikes and throws chips, and where one lands on the ground a spurt of dust rises in
// the ground's own colour; a hit on a body strikes sparks (no blood); the rifle throws out its
// spent cases; a muzzle flashes and lights what is near it for a moment; an enemy flinches from
// a hit and kicks as it fires; enemy bullets are drawn as tracers. Each particle follows its own
// curve from its birth in game time, so a paused game holds them and a frame drawn twice shows
// them alike.
#include <algorithm>
#include <cmath>

#include "platform/core/Camera.h"
#include "platform/frontend/view/SceneBuilder.h"
#include "platform/fx/Paint.h"

namespace eng::desktop {
namespace {

constexpr size_t kMaxParticles = 700;
const Rgb kFlash{1.0f, 0.78f, 0.42f}, kSpark{1.0f, 0.86f, 0.5f}, kTracer{1.0f, 0.8f, 0.45f};

// The object that carries a character's animator, at or above `o`.
const Object* character_root(const Object* o) {
  for (; o; o = o->parent().get())
    if (o->get<Animator>()) return o;
  return nullptr;
}

}  // namespace

float SceneBuilder::random() {
  noise_ ^= noise_ << 13;
  noise_ ^= noise_ >> 17;
  noise_ ^= noise_ << 5;
  return static_cast<float>(noise_ & 0xFFFFFF) / 16777216.0f;
}

void SceneBuilder::spawn_flash(Vec3 at, Vec3 dir, bool player, SceneDescription& d) {
  // The flash: a star of light at the muzzle, and a light on what stands near it. The player's
  // own takes the light; an enemy's only while the player's is dark.
  FxBatch& b = player ? d.fx_held : d.fx_light;
  const float size = player ? 0.09f : 0.35f;
  const float turn = static_cast<float>(std::fmod(d.now * 997.0, 6.283));
  const Vec3 eye = d.eye.at, r = d.eye.right() * std::cos(turn) + d.eye.up() * std::sin(turn),
             u = cross(d.eye.forward(), r);
  b.sprite(at + dir * size * 0.4f, size * 1.1f, r, u, kFlash, 0.6f, kFxSoft);
  b.sprite(at + dir * size * 0.8f, size * 0.5f, r, u, {1, 0.95f, 0.8f}, 1, kFxSoft);
  b.streak(at, at + dir * size * 3, size * 0.9f, eye, kFlash, 0.8f);
  // Its spikes, across the shot and turned anew each time, so that no two flashes look alike
  // and one seen from behind the gun is a star, not a ball.
  const Vec3 side = normalize(std::fabs(dir.y) < 0.9f ? cross(dir, Vec3{0, 1, 0}) : cross(dir, Vec3{1, 0, 0}));
  const Vec3 other = cross(dir, side), from = at + dir * size * 0.6f;
  for (int k = 0; k < 5; ++k) {
    const float a = turn + 1.2566f * static_cast<float>(k), reach = size * (k % 2 ? 0.8f : 1.3f);
    b.streak(from, from + (side * std::cos(a) + other * std::sin(a)) * reach, size * 0.28f, eye, kFlash, 0.85f);
  }
  if (player || d.flash.reach == 0) {
    d.flash.at = at + dir * 0.3f;
    d.flash.reach = player ? 8.0f : 4.5f;
    d.flash.color = player ? Rgb{1.3f, 0.95f, 0.55f} : Rgb{0.9f, 0.65f, 0.35f};
  }
}

void SceneBuilder::spawn_impact(const FeedbackEvent& ev, double now) {
  const Object* what = ev.target.get();
  const Paint* paint = what ? what->get<Paint>() : nullptr;
  const SurfaceStyle style = what ? surface_of(*what) : SurfaceStyle{};
  const Rgb base = paint ? paint_rgb(paint->color, {0.55f, 0.52f, 0.48f}) : Rgb{0.55f, 0.52f, 0.48f};
  const Rgb dust = mixed(base, {0.72f, 0.68f, 0.6f}, 0.55f);
  Vec3 n = ev.dir;
  if (dot(n, n) < 1e-6f) n = {0, 1, 0};
  n = normalize(n);
  const Vec3 t = normalize(std::fabs(n.y) < 0.9f ? cross(n, Vec3{0, 1, 0}) : cross(n, Vec3{1, 0, 0})), s = cross(n, t);
  auto around = [&](float spread) { return t * ((random() - 0.5f) * spread) + s * ((random() - 0.5f) * spread); };
  const bool ground = style.floor || n.y > 0.8f;
  if (ground) {
    // A spurt of dust that rises and falls back, and a low cloud that spreads.
    for (int k = 0; k < 7; ++k)
      particles_.push_back({ev.at, Vec3{0, 2.2f + 1.6f * random(), 0} + around(2.2f), now, 0.8f + 0.4f * random(),
                            0.08f, 0.35f + 0.2f * random(), 0.75f, -6.5f, 1.2f, scaled(dust, 0.95f + 0.1f * random())});
    for (int k = 0; k < 4; ++k)
      particles_.push_back(
          {ev.at + Vec3{0, 0.1f, 0}, around(1.4f), now, 1.2f + 0.4f * random(), 0.2f, 0.9f, 0.45f, 0.3f, 2.0f, dust});
  } else {
    // A puff off the face, and chips thrown out of it.
    for (int k = 0; k < 4; ++k)
      particles_.push_back({ev.at + n * 0.05f, n * (0.8f + 0.8f * random()) + around(0.8f), now, 0.7f + 0.4f * random(),
                            0.1f, 0.55f + 0.25f * random(), 0.6f, -0.4f, 2.2f, dust});
  }
  for (int k = 0; k < 6; ++k) {
    Particle chip{ev.at + n * 0.03f,
                  n * (2.5f + 2.5f * random()) + around(4.0f),
                  now,
                  0.45f + 0.3f * random(),
                  0.025f,
                  0.02f,
                  1,
                  -9.8f,
                  0.5f,
                  scaled(base, 0.6f)};
    chip.shape = kFxSolid;
    particles_.push_back(chip);
  }
}

void SceneBuilder::spawn_spark(const FeedbackEvent& ev, const SceneDescription& d) {
  const double now = d.now;
  Vec3 n = dot(ev.dir, ev.dir) > 1e-6f ? normalize(ev.dir) : -d.eye.forward();
  const Vec3 t = normalize(std::fabs(n.y) < 0.9f ? cross(n, Vec3{0, 1, 0}) : cross(n, Vec3{1, 0, 0})), s = cross(n, t);
  const int count = ev.kind == FeedbackEvent::Kind::HeadHit ? 12 : 9;
  for (int k = 0; k < count; ++k) {
    Particle p{ev.at + n * 0.04f,
               (n * (1.0f + random()) + t * (random() - 0.5f) * 2.4f + s * (random() - 0.5f) * 2.4f) *
                   (3.0f + 3.0f * random()),
               now,
               0.12f + 0.12f * random(),
               0.018f,
               0.012f,
               1,
               -6,
               0,
               kSpark};
    p.shape = kFxStreak;
    p.additive = true;
    particles_.push_back(p);
  }
  Particle glow{ev.at + n * 0.05f, {}, now, 0.08f, 0.25f, 0.1f, 0.9f, 0, 0, {1, 0.9f, 0.6f}};
  glow.additive = true;
  particles_.push_back(glow);
}

void SceneBuilder::spawn_casing(const Object& camera, double now) {
  // The rifle throws out its case: up and to the right, spinning, then falling away.
  std::vector<ObjectRef> nodes;
  camera.active_nodes(nodes);
  bool rifle = false;
  for (ObjectRef n : nodes)
    if (const Object* o = n.get())
      for (const GunModel& g : look_.guns)
        if (int v = 0; g.style == GunStyle::Rifle && gun_name(o->name(), g, v)) rifle = true;
  if (!rifle) return;
  const Object* cam = &camera;
  Particle c{cam->position() + cam->right() * 0.24f - cam->up() * 0.2f + cam->forward() * 0.42f,
             cam->right() * (1.6f + 0.6f * random()) + cam->up() * (1.4f + 0.6f * random()) - cam->forward() * 0.3f,
             now,
             0.7f,
             0.012f,
             0.012f,
             1,
             -9.8f,
             0,
             {0.8f, 0.6f, 0.25f}};
  c.casing = true;
  c.spin = 900 + 600 * random();
  particles_.push_back(c);
}

void SceneBuilder::take_feedback(const Engine& e, SceneDescription& d) {
  const double now = d.now;
  // A new scene (or a clock set back) leaves nothing of the last one.
  if (e.scene_index() != scene_seen_ || (!particles_.empty() && particles_.back().born > now + 1)) {
    particles_.clear();
    figures_.clear();
    bullets_from_.clear();
    scene_seen_ = e.scene_index();
    player_shot_at_ = -10;
    held_ = {};
  }
  const Feedback* f = e.feedback();
  if (!f || f->frame() == fed_frame_ || f->last_frame().empty()) return;
  fed_frame_ = f->frame();
  for (const FeedbackEvent& ev : f->last_frame()) {
    switch (ev.kind) {
      case FeedbackEvent::Kind::Shot:
        if (ev.by_player) {
          player_shot_at_ = now;
          held_.shots.push_back(now);
          if (const Camera* main = Camera::main_camera(e)) spawn_casing(main->object(), now);
        } else {
          // The enemy whose gun it was kicks, and its muzzle flashes.
          Figure* nearest = nullptr;
          float best = 1.5f;
          for (auto& [key, fig] : figures_) {
            Vec3 to = fig.last_at - ev.at;
            to.y = 0;
            if (length(to) < best) best = length(to), nearest = &fig;
          }
          if (nearest) nearest->shot_at = now;
          Particle flash{ev.at, {}, now, 0.06f, 0.45f, 0.3f, 1, 0, 0, kFlash};
          flash.additive = true;
          particles_.push_back(flash);
        }
        break;
      case FeedbackEvent::Kind::BodyHit:
      case FeedbackEvent::Kind::HeadHit:
        if (const Object* root = character_root(ev.target.get())) {
          Figure& fig = figure_of(*root, now);
          fig.hit_at = now;
          fig.hit_from = root->rotation().inverse() * ev.dir;
        }
        spawn_spark(ev, d);
        break;
      case FeedbackEvent::Kind::Impact:
        spawn_impact(ev, now);
        break;
      case FeedbackEvent::Kind::Reload:
        held_.reload_at = now;
        break;
      case FeedbackEvent::Kind::Kill:
      case FeedbackEvent::Kind::Hurt:
        break;
    }
  }
  if (particles_.size() > kMaxParticles) particles_.erase(particles_.begin(), particles_.end() - kMaxParticles);
}

void SceneBuilder::effects(SceneDescription& d) {
  const double now = d.now;
  const Vec3 eye = d.eye.at, cam_right = d.eye.right(), cam_up = d.eye.up();
  // The particles, each where its curve has it now.
  std::vector<Particle> kept;
  kept.reserve(particles_.size());
  for (const Particle& p : particles_) {
    const float age = static_cast<float>(now - p.born);
    if (age > p.life) continue;
    kept.push_back(p);
    if (age < 0) continue;
    // Motion slowed by the air: the distance flown is v (1 - e^-kt) / k.
    const float slow = p.drag > 0 ? (1 - std::exp(-p.drag * age)) / p.drag : age;
    const Vec3 at = p.at + p.velocity * slow + Vec3{0, 0.5f * p.gravity * age * age, 0};
    const float u = age / p.life;
    const float size = p.size0 + (p.size1 - p.size0) * std::sqrt(u);
    const float fade = p.alpha * (1 - u) * std::min(1.0f, age * 30 + 0.3f);
    if (p.casing) {
      const M4 m = translate(at) * rot_z(p.spin * age) * rot_x(p.spin * age * 0.7f) * scale({0.012f, 0.012f, 0.04f});
      d.held.box(m, p.color, static_cast<float>(Material::Metal));
      continue;
    }
    if (p.shape == kFxStreak) {
      const Vec3 v = p.velocity * (p.drag > 0 ? std::exp(-p.drag * age) : 1.0f) + Vec3{0, p.gravity * age, 0};
      (p.additive ? d.fx_light : d.fx_smoke).streak(at - v * 0.03f, at, size * 1.5f, eye, p.color, fade);
    } else {
      (p.additive ? d.fx_light : d.fx_smoke).sprite(at, size, cam_right, cam_up, p.color, fade, p.shape);
    }
  }
  particles_.swap(kept);
  d.particles = particles_.size();

  // Tracers: each enemy bullet a bright streak behind it, no longer than the way it has flown.
  std::unordered_map<uint64_t, Vec3> seen;
  for (const Object* b : bullets_) {
    const uint64_t key = key_of(b->ref());
    auto it = bullets_from_.find(key);
    const Vec3 from = it == bullets_from_.end() ? b->position() : it->second;
    seen[key] = from;
    const Vec3 head = b->position();
    const float flown = length(head - from), tail = std::min(4.0f, flown);
    const Vec3 back = b->forward() * -tail;
    d.fx_light.streak(head + back, head, 0.07f, eye, kTracer, 0.9f);
    d.fx_light.streak(head + back * 0.3f, head, 0.025f, eye, {1, 0.97f, 0.85f}, 1);
  }
  bullets_from_.swap(seen);

  // Figures not seen for a while are gone.
  for (auto it = figures_.begin(); it != figures_.end();)
    it = now - it->second.seen_at > 5 ? figures_.erase(it) : std::next(it);
}

}  // namespace eng::desktop
