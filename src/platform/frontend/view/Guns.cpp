// Guns: the shop's models on their stands and the weapon in hand, drawn by its own camera. Each
// rifle has its own outline (a carbine with a rail and a tube stock, a wooden-stocked rifle
// with a curved magazine, a bullpup, a long battle rifle on a bipod), the sniper rifle its long
// barrel and big scope. A shot kicks the weapon back and up and lets it settle.
#include <algorithm>
#include <cmath>

#include "platform/frontend/view/SceneBuilder.h"
#include "platform/fx/ParticleEffect.h"

namespace eng::desktop {
namespace {

const Rgb kSteel{0.1f, 0.1f, 0.11f}, kDarkSteel{0.06f, 0.06f, 0.07f}, kPolymer{0.14f, 0.14f, 0.13f};
const float kMetal = static_cast<float>(Material::Metal), kWoodLayer = static_cast<float>(Material::Wood),
            kPlain = static_cast<float>(Material::Plain);

struct Parts {
  LitBatch& b;
  const M4& m;
  void box(Vec3 at, Vec3 size, Rgb c, float layer = kMetal, float tilt = 0) {
    b.box(m * translate(at) * rot_x(tilt) * scale(size), c, layer, 0.25f);
  }
  // A round part along the gun's length (+z).
  void tube(Vec3 at, float d, float len, Rgb c, int sides = 8, float taper = 1) {
    b.prism(m * translate(at) * rot_x(90) * scale({d, len, d}), c, sides, taper, kMetal);
  }
};

// The finishes of the four shop rifles.
const Rgb kFinish[4] = {{0.17f, 0.17f, 0.18f}, {0.42f, 0.26f, 0.14f}, {0.3f, 0.33f, 0.2f}, {0.33f, 0.36f, 0.4f}};

void carbine(Parts& p, Rgb f) {
  p.box({0, 0, 0.1f}, {0.06f, 0.085f, 0.36f}, f);                 // receiver
  p.box({0, 0.055f, 0.12f}, {0.03f, 0.025f, 0.34f}, kDarkSteel);  // the rail on top
  for (int k = 0; k < 6; ++k) p.box({0, 0.07f, -0.02f + 0.055f * k}, {0.034f, 0.008f, 0.02f}, kDarkSteel);
  p.box({0, 0.0f, 0.39f}, {0.058f, 0.06f, 0.22f}, scaled(f, 1.15f));  // handguard
  p.tube({0, 0.01f, 0.56f}, 0.022f, 0.22f, kDarkSteel);
  p.tube({0, 0.01f, 0.69f}, 0.03f, 0.05f, kDarkSteel, 6);                      // flash hider
  p.box({0, 0.06f, 0.47f}, {0.01f, 0.05f, 0.012f}, kDarkSteel);                // front sight post
  p.box({0, -0.1f, 0.14f}, {0.045f, 0.13f, 0.06f}, kPolymer, kPlain, 8);       // straight magazine
  p.box({0, -0.09f, -0.03f}, {0.042f, 0.11f, 0.045f}, kPolymer, kPlain, -16);  // grip
  p.tube({0, 0.01f, -0.18f}, 0.03f, 0.18f, kDarkSteel);                        // the stock's tube
  p.box({0, -0.02f, -0.29f}, {0.05f, 0.11f, 0.08f}, kPolymer, kPlain);         // butt
}

void wooden(Parts& p, Rgb f) {
  p.box({0, 0, 0.08f}, {0.06f, 0.08f, 0.34f}, kSteel);
  p.box({0, -0.005f, 0.37f}, {0.062f, 0.065f, 0.2f}, f, kWoodLayer);  // wooden handguard
  p.tube({0, 0.045f, 0.4f}, 0.025f, 0.24f, kSteel);                   // gas tube
  p.tube({0, 0.0f, 0.57f}, 0.02f, 0.22f, kDarkSteel);
  p.box({0, 0.04f, 0.64f}, {0.012f, 0.05f, 0.02f}, kDarkSteel);
  // The curved magazine, in three pieces leaning further forward as they go down.
  p.box({0, -0.08f, 0.15f}, {0.04f, 0.07f, 0.06f}, kSteel, kMetal, 10);
  p.box({0, -0.14f, 0.17f}, {0.04f, 0.07f, 0.06f}, kSteel, kMetal, 22);
  p.box({0, -0.195f, 0.2f}, {0.04f, 0.06f, 0.06f}, kSteel, kMetal, 34);
  p.box({0, -0.09f, -0.03f}, {0.04f, 0.11f, 0.045f}, f, kWoodLayer, -18);
  p.box({0, -0.03f, -0.22f}, {0.05f, 0.085f, 0.28f}, f, kWoodLayer, -6);  // wooden stock
}

void bullpup(Parts& p, Rgb f) {
  p.box({0, 0, 0.05f}, {0.065f, 0.1f, 0.5f}, f, kPlain);        // one long body
  p.box({0, 0.1f, 0.12f}, {0.025f, 0.05f, 0.34f}, kDarkSteel);  // the carry handle
  p.box({0, 0.085f, 0.0f}, {0.025f, 0.04f, 0.04f}, kDarkSteel);
  p.box({0, 0.085f, 0.26f}, {0.025f, 0.04f, 0.04f}, kDarkSteel);
  p.tube({0, 0.1f, 0.08f}, 0.04f, 0.1f, kDarkSteel, 8);  // its sight
  p.tube({0, 0.01f, 0.42f}, 0.022f, 0.24f, kDarkSteel);
  p.box({0, -0.1f, -0.12f}, {0.045f, 0.12f, 0.06f}, kSteel, kMetal, 6);  // magazine behind the grip
  p.box({0, -0.09f, 0.12f}, {0.042f, 0.12f, 0.045f}, f, kPlain, -14);    // grip forward
  p.box({0, -0.06f, 0.2f}, {0.012f, 0.04f, 0.08f}, kDarkSteel);          // trigger guard
  p.box({0, -0.01f, -0.24f}, {0.07f, 0.12f, 0.06f}, scaled(f, 0.85f), kPlain);
}

void battle_rifle(Parts& p, Rgb f) {
  p.box({0, 0, 0.1f}, {0.066f, 0.095f, 0.42f}, f);
  p.box({0, 0.0f, 0.43f}, {0.06f, 0.07f, 0.26f}, scaled(f, 1.2f));
  p.tube({0, 0.01f, 0.66f}, 0.026f, 0.36f, kDarkSteel);
  p.tube({0, 0.01f, 0.86f}, 0.036f, 0.07f, kDarkSteel, 6);
  p.tube({0, 0.1f, 0.1f}, 0.05f, 0.26f, kDarkSteel, 10);  // a scope
  p.box({0, 0.065f, 0.05f}, {0.02f, 0.03f, 0.03f}, kDarkSteel);
  p.box({0, 0.065f, 0.16f}, {0.02f, 0.03f, 0.03f}, kDarkSteel);
  p.box({0, -0.12f, 0.16f}, {0.05f, 0.16f, 0.08f}, kSteel, kMetal, 4);  // a big box magazine
  p.box({0, -0.09f, -0.03f}, {0.042f, 0.11f, 0.045f}, kPolymer, kPlain, -16);
  p.box({0, -0.02f, -0.26f}, {0.058f, 0.12f, 0.26f}, kPolymer, kPlain, -4);
  // The folded bipod under the barrel.
  for (float x : {-0.02f, 0.02f}) p.box({x, -0.04f, 0.62f}, {0.012f, 0.012f, 0.2f}, kDarkSteel);
}

void sniper(Parts& p) {
  const Rgb stock{0.22f, 0.25f, 0.19f};
  p.box({0, 0, 0.08f}, {0.06f, 0.08f, 0.3f}, kSteel);
  p.tube({0, 0.015f, 0.62f}, 0.03f, 0.8f, kDarkSteel, 10, 0.8f);   // the long barrel, tapering
  p.box({0, 0.015f, 1.04f}, {0.045f, 0.035f, 0.08f}, kDarkSteel);  // muzzle brake
  p.tube({0, 0.105f, 0.1f}, 0.05f, 0.3f, kDarkSteel, 12);          // the scope
  p.tube({0, 0.105f, 0.28f}, 0.075f, 0.08f, kDarkSteel, 12);       // its front bell
  p.tube({0, 0.105f, -0.07f}, 0.065f, 0.06f, kDarkSteel, 12);      // its eyepiece
  p.box({0, 0.06f, 0.02f}, {0.025f, 0.04f, 0.03f}, kSteel);
  p.box({0, 0.06f, 0.18f}, {0.025f, 0.04f, 0.03f}, kSteel);
  p.box({0.06f, 0.03f, -0.02f}, {0.06f, 0.018f, 0.018f}, kSteel);  // the bolt's handle
  p.tube({0.09f, 0.03f, -0.02f}, 0.03f, 0.03f, kSteel, 6);
  p.box({0, -0.02f, 0.32f}, {0.065f, 0.07f, 0.34f}, stock, kPlain);  // fore-end
  p.box({0, -0.08f, -0.04f}, {0.045f, 0.12f, 0.05f}, stock, kPlain, -20);
  p.box({0, -0.03f, -0.3f}, {0.06f, 0.1f, 0.36f}, stock, kPlain);
  p.box({0, 0.05f, -0.28f}, {0.05f, 0.04f, 0.18f}, scaled(stock, 0.9f), kPlain);  // cheek rest
  p.box({0, -0.06f, 0.12f}, {0.035f, 0.06f, 0.07f}, kSteel);                      // magazine
  for (float x : {-0.025f, 0.025f}) p.box({x, -0.07f, 0.46f}, {0.012f, 0.012f, 0.22f}, kDarkSteel);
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

void SceneBuilder::gun(LitBatch& b, const M4& at, GunStyle style, int variant, float kick) const {
  const M4 m = at * translate({0, 0, -kick}) * rot_x(-kick * 110);
  Parts p{b, m};
  if (style == GunStyle::Sniper) {
    sniper(p);
    return;
  }
  const int v = std::max(0, variant - 1) % 4;
  switch (v) {
    case 0:
      carbine(p, kFinish[0]);
      break;
    case 1:
      wooden(p, kFinish[1]);
      break;
    case 2:
      bullpup(p, kFinish[2]);
      break;
    default:
      battle_rifle(p, kFinish[3]);
      break;
  }
}

// The weapon `o` in hand (of model `g`), its kick and the hands that hold it; `muzzle` where it fires from.
void SceneBuilder::held_gun(const Object& o, const Object& camera, const GunModel& g, int variant, SceneDescription& d,
                            Vec3& muzzle) {
  // The kick of the last shot: a sharp push back and up, then a settle.
  const float since = static_cast<float>(d.now - player_shot_at_);
  const float strength = g.style == GunStyle::Sniper ? 0.07f : 0.028f,
              settle = g.style == GunStyle::Sniper ? 0.16f : 0.07f;
  float kick = since >= 0 && since < 0.6f ? strength * std::min(1.0f, since / 0.015f) * std::exp(-since / settle) : 0;
  // Without feedback to go by: while the flash shows, or the weapon's firing state holds.
  for (const Object* p = &o; p && p != &camera; p = p->parent().get())
    if (auto* a = p->get<Animator>(); a && a->current_state_name() == look_.firing_state)
      kick = std::max(kick, 0.012f * (0.6f + 0.4f * std::sin(static_cast<float>(d.now) * 70)));
  for (ObjectRef c : o.children())
    if (const Object* child = c.get(); child && child->active_self())
      if (auto* fx = child->get<ParticleEffect>(); fx && fx->showing()) kick = std::max(kick, 0.02f);
  LitBatch& held = d.held;
  gun(held, pose_of(o) * scale({0.8f, 0.8f, 0.8f}), g.style, variant, kick);
  // The hands that hold it.
  const M4 m = pose_of(o) * scale({0.8f, 0.8f, 0.8f}) * translate({0, 0, -kick}) * rot_x(-kick * 110);
  static const float kMuzzle[4] = {0.72f, 0.68f, 0.55f, 0.9f};
  muzzle = apply(m, {0, 0.015f, g.style == GunStyle::Sniper ? 1.1f : kMuzzle[std::max(0, variant - 1) % 4]});
  const Rgb glove{0.16f, 0.15f, 0.13f}, sleeve{0.27f, 0.3f, 0.22f};
  held.box(m * translate({0.0f, -0.09f, -0.02f}) * rot_x(-16) * scale({0.075f, 0.09f, 0.09f}), glove);
  held.box(m * translate({0.05f, -0.12f, -0.16f}) * rot_x(-30) * scale({0.085f, 0.085f, 0.3f}), sleeve,
           static_cast<float>(Material::Cloth), 0.4f);
  const float fore = g.style == GunStyle::Sniper ? 0.34f : 0.38f;
  held.box(m * translate({-0.01f, -0.045f, fore}) * scale({0.08f, 0.07f, 0.09f}), glove);
  held.box(m * translate({-0.09f, -0.14f, fore - 0.14f}) * rot_y(35) * rot_x(-25) * scale({0.085f, 0.085f, 0.32f}),
           sleeve, static_cast<float>(Material::Cloth), 0.4f);
}

void SceneBuilder::weapons(const Object& camera, SceneDescription& d) {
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
    // Close to the eye: a small flash fills enough of the view.
    if (auto* fx = o->get<ParticleEffect>(); fx && fx->enabled && fx->showing()) {
      spawn_flash(o->position(), o->forward(), true, d);
      flashed = true;
    }
  }
  d.held_weapon = static_cast<uint32_t>(d.held.v.size());
  // A shot with no flash of its own to show (the sniper rifle's): one at the muzzle.
  if (!flashed && since >= 0 && since < 0.05f && have_muzzle) spawn_flash(muzzle, camera.forward(), true, d);
}

}  // namespace eng::desktop
