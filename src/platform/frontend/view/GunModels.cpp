// The guns' models, each with its own outline (a carbine with a rail, a red dot and a tube stock,
// a wooden-stocked rifle with a curved magazine, a bullpup with its magazine behind the grip, a
// long battle rifle with a prism sight and a bipod, the sniper rifle with its heavy barrel and
// scope).
#include "platform/frontend/view/Guns.h"

#include <algorithm>
#include <cmath>

namespace eng::desktop {
namespace {

const Rgb kDark{0.13f, 0.13f, 0.14f}, kSteel{0.26f, 0.26f, 0.28f}, kPolymer{0.19f, 0.19f, 0.18f};
const float kMetal = static_cast<float>(Material::Metal), kWood = static_cast<float>(Material::Wood),
            kPlain = static_cast<float>(Material::Plain);

// The parts of a model as they are laid down: each under the matrix of the part it belongs to
// (the magazine and the bolt move on their own).
struct Parts {
  LitBatch& b;
  M4 gun, magazine, bolt;
  GunFrame f;
  GunPart now = GunPart::Receiver;

  Parts& part(GunPart p) {
    now = p;
    f.parts |= 1u << static_cast<int>(p);
    return *this;
  }
  const M4& m() const { return now == GunPart::Magazine ? magazine : now == GunPart::Bolt ? bolt : gun; }
  // A box; `tilt` turns it about x (positive: its front end down, its bottom back).
  void box(Vec3 at, Vec3 size, Rgb c, float layer = kMetal, float tilt = 0) {
    b.box(m() * translate(at) * rot_x(tilt) * scale(size), c, layer, 0.25f);
  }
  // Round, along the gun's length (+z); its front end `taper` times as wide.
  void tube(Vec3 at, float d, float len, Rgb c, int sides = 8, float taper = 1, float layer = kMetal) {
    b.prism(m() * translate(at) * rot_x(90) * scale({d, len, d}), c, sides, taper, layer);
  }
  // Round, standing up (a turret) or across (a knob: `across`).
  void knob(Vec3 at, float d, float len, Rgb c, bool across = false, int sides = 8) {
    b.prism(m() * translate(at) * (across ? rot_z(90) : M4{}) * scale({d, len, d}), c, sides, 1, kMetal);
  }
};

void trigger_guard(Parts& p, float z) {
  p.part(GunPart::Trigger);
  p.box({0, -0.068f, z + 0.02f}, {0.012f, 0.008f, 0.075f}, kDark);
  p.box({0, -0.055f, z - 0.012f}, {0.006f, 0.028f, 0.007f}, kDark, -15);
}

// A rail of ribs along the top from `z0` to `z1`.
void rail(Parts& p, float y, float z0, float z1) {
  p.box({0, y, (z0 + z1) / 2}, {0.03f, 0.012f, z1 - z0}, kDark);
  for (float z = z0 + 0.012f; z < z1; z += 0.028f) p.box({0, y + 0.008f, z}, {0.034f, 0.006f, 0.012f}, kDark);
}

// The shop's first: a black carbine with sand-coloured furniture, a red dot on its rail, a ribbed
// handguard, a tube stock.
void carbine(Parts& p) {
  const Rgb f{0.22f, 0.22f, 0.23f}, sand{0.55f, 0.46f, 0.32f};
  p.part(GunPart::Receiver);
  p.box({0, 0.012f, 0.05f}, {0.056f, 0.058f, 0.3f}, f);
  p.box({0, -0.03f, 0.04f}, {0.05f, 0.04f, 0.2f}, scaled(f, 0.85f));
  p.box({0.029f, 0.015f, 0.06f}, {0.006f, 0.028f, 0.06f}, kDark);  // the ejection port's cover
  p.part(GunPart::Sights);
  rail(p, 0.048f, -0.1f, 0.46f);
  p.box({0, 0.078f, 0.02f}, {0.036f, 0.042f, 0.07f}, kDark);  // the red dot
  p.tube({0, 0.085f, 0.06f}, 0.04f, 0.025f, kDark, 10);
  p.box({0, 0.06f, 0.44f}, {0.02f, 0.026f, 0.022f}, kDark);  // the front sight
  p.box({0, 0.088f, 0.44f}, {0.007f, 0.034f, 0.008f}, kDark);
  p.part(GunPart::Handguard);
  p.tube({0, 0.006f, 0.33f}, 0.066f, 0.26f, scaled(sand, 0.9f), 8);
  for (float z : {0.24f, 0.3f, 0.36f, 0.42f}) p.box({0, -0.028f, z}, {0.03f, 0.008f, 0.03f}, kDark);
  p.part(GunPart::Barrel);
  p.tube({0, 0.006f, 0.54f}, 0.022f, 0.18f, kDark);
  p.part(GunPart::Muzzle);
  p.tube({0, 0.006f, 0.655f}, 0.032f, 0.06f, kDark, 6);
  p.part(GunPart::Grip);
  p.box({0, -0.09f, -0.045f}, {0.04f, 0.11f, 0.05f}, sand, kPlain, 18);
  trigger_guard(p, 0.02f);
  p.part(GunPart::Stock);
  p.tube({0, 0.005f, -0.17f}, 0.032f, 0.16f, kDark);
  p.box({0, -0.018f, -0.28f}, {0.046f, 0.1f, 0.12f}, sand, kPlain);
  p.box({0, 0.028f, -0.26f}, {0.04f, 0.02f, 0.14f}, sand, kPlain);
  p.box({0, -0.025f, -0.345f}, {0.05f, 0.125f, 0.014f}, kDark);
  p.part(GunPart::Magazine);
  p.box({0, -0.1f, 0.115f}, {0.044f, 0.12f, 0.068f}, sand, kPlain, -6);
  p.box({0, -0.175f, 0.127f}, {0.044f, 0.05f, 0.068f}, sand, kPlain, -16);
  p.part(GunPart::Bolt);
  p.box({0, 0.044f, -0.11f}, {0.05f, 0.012f, 0.022f}, kDark);
  p.f.grip = {0, -0.07f, -0.04f};
  p.f.fore = {0, -0.035f, 0.34f};
  p.f.well = {0, -0.05f, 0.11f};
  p.f.bolt = {0, 0.05f, -0.12f};
  p.f.muzzle = {0, 0.006f, 0.69f};
  p.f.sight = {0, 0.085f, -0.02f};
}

// The second: a wooden stock, grip and handguard on stamped steel, the curved magazine, a tall
// front sight, the handle on the right.
void wooden(Parts& p) {
  const Rgb wood{0.46f, 0.27f, 0.13f}, mag{0.32f, 0.2f, 0.12f};
  p.part(GunPart::Receiver);
  p.box({0, 0, 0.05f}, {0.056f, 0.07f, 0.32f}, kSteel);
  p.tube({0, 0.034f, 0.05f}, 0.052f, 0.3f, scaled(kSteel, 1.15f), 8);  // the dust cover, rounded
  p.part(GunPart::Sights);
  p.box({0, 0.055f, 0.23f}, {0.03f, 0.022f, 0.06f}, kDark);  // the rear sight's leaf
  p.box({0, 0.035f, 0.6f}, {0.024f, 0.044f, 0.03f}, kDark);  // the front sight's block
  p.box({0, 0.07f, 0.6f}, {0.006f, 0.032f, 0.006f}, kDark);
  for (float x : {-0.012f, 0.012f}) p.box({x, 0.068f, 0.6f}, {0.004f, 0.03f, 0.012f}, kDark);
  p.part(GunPart::Handguard);
  p.box({0, -0.008f, 0.34f}, {0.066f, 0.06f, 0.22f}, wood, kWood);
  p.box({0, 0.042f, 0.34f}, {0.046f, 0.03f, 0.19f}, scaled(wood, 0.9f), kWood);
  p.part(GunPart::Barrel);
  p.box({0, 0.03f, 0.47f}, {0.028f, 0.05f, 0.03f}, kDark);  // the gas block
  p.tube({0, 0.006f, 0.53f}, 0.02f, 0.2f, kDark);
  p.part(GunPart::Muzzle);
  p.tube({0, 0.006f, 0.66f}, 0.03f, 0.06f, kDark, 6, 0.85f);
  p.part(GunPart::Grip);
  p.box({0, -0.09f, -0.045f}, {0.04f, 0.11f, 0.05f}, wood, kWood, 18);
  trigger_guard(p, 0.02f);
  p.part(GunPart::Stock);
  p.box({0, -0.04f, -0.22f}, {0.048f, 0.085f, 0.26f}, wood, kWood, -8);
  p.box({0, -0.062f, -0.35f}, {0.05f, 0.12f, 0.016f}, kDark, -8);
  p.part(GunPart::Magazine);
  p.box({0, -0.075f, 0.13f}, {0.04f, 0.07f, 0.07f}, mag, kPlain, -10);
  p.box({0, -0.135f, 0.15f}, {0.04f, 0.065f, 0.07f}, mag, kPlain, -22);
  p.box({0, -0.19f, 0.185f}, {0.04f, 0.06f, 0.068f}, mag, kPlain, -34);
  p.part(GunPart::Bolt);
  p.box({0.04f, 0.012f, 0.12f}, {0.03f, 0.014f, 0.018f}, kDark);
  p.f.grip = {0, -0.07f, -0.04f};
  p.f.fore = {0, -0.04f, 0.34f};
  p.f.well = {0, -0.035f, 0.13f};
  p.f.bolt = {0.05f, 0.012f, 0.12f};
  p.f.muzzle = {0, 0.006f, 0.69f};
  p.f.sight = {0, 0.07f, 0.2f};
}

// The third: an olive bullpup, one long body with the magazine behind the grip, a carry handle
// with its sight, a fore grip under the muzzle end.
void bullpup(Parts& p) {
  const Rgb f{0.3f, 0.34f, 0.2f};
  p.part(GunPart::Receiver);
  p.box({0, 0, 0.02f}, {0.066f, 0.1f, 0.44f}, f, kPlain);
  p.box({0, -0.01f, 0.27f}, {0.06f, 0.08f, 0.08f}, scaled(f, 0.9f), kPlain, -10);
  p.part(GunPart::Sights);
  p.box({0, 0.09f, 0.06f}, {0.026f, 0.05f, 0.32f}, kDark);  // the carry handle
  for (float z : {-0.08f, 0.2f}) p.box({0, 0.065f, z}, {0.026f, 0.04f, 0.04f}, kDark);
  p.tube({0, 0.125f, 0.02f}, 0.044f, 0.12f, kDark, 10);  // its sight
  p.part(GunPart::Handguard);
  p.box({0, -0.085f, 0.26f}, {0.036f, 0.1f, 0.04f}, scaled(f, 0.8f), kPlain, 8);  // the fore grip
  p.part(GunPart::Barrel);
  p.tube({0, 0.01f, 0.4f}, 0.022f, 0.18f, kDark);
  p.part(GunPart::Muzzle);
  p.tube({0, 0.01f, 0.51f}, 0.03f, 0.05f, kDark, 6);
  p.part(GunPart::Grip);
  p.box({0, -0.095f, 0.07f}, {0.04f, 0.12f, 0.05f}, scaled(f, 0.85f), kPlain, 16);
  p.box({0, -0.12f, 0.13f}, {0.035f, 0.012f, 0.1f}, scaled(f, 0.85f), kPlain);  // the big trigger guard
  trigger_guard(p, 0.11f);
  p.part(GunPart::Stock);
  p.box({0, -0.02f, -0.26f}, {0.07f, 0.14f, 0.08f}, scaled(f, 0.9f), kPlain);
  p.box({0, -0.02f, -0.305f}, {0.072f, 0.15f, 0.014f}, kDark);
  p.part(GunPart::Magazine);
  p.box({0, -0.1f, -0.1f}, {0.044f, 0.13f, 0.062f}, kSteel, kMetal, -8);
  p.part(GunPart::Bolt);
  p.box({-0.04f, 0.03f, 0.18f}, {0.024f, 0.014f, 0.02f}, kDark);
  p.f.grip = {0, -0.065f, 0.07f};
  p.f.fore = {0, -0.08f, 0.26f};
  p.f.well = {0, -0.05f, -0.1f};
  p.f.bolt = {-0.05f, 0.03f, 0.18f};
  p.f.muzzle = {0, 0.01f, 0.54f};
  p.f.sight = {0, 0.125f, -0.04f};
}

// The fourth: a long grey battle rifle, a prism sight on its rail, a big box magazine, a fixed
// stock, a bipod folded under the long barrel.
void battle_rifle(Parts& p) {
  const Rgb f{0.3f, 0.33f, 0.37f};
  p.part(GunPart::Receiver);
  p.box({0, 0.005f, 0.06f}, {0.064f, 0.085f, 0.38f}, f);
  p.box({0, -0.035f, 0.02f}, {0.054f, 0.03f, 0.22f}, scaled(f, 0.8f));
  p.part(GunPart::Sights);
  rail(p, 0.052f, -0.1f, 0.24f);
  p.box({0, 0.085f, 0.05f}, {0.045f, 0.05f, 0.12f}, kDark);  // the prism sight
  p.tube({0, 0.09f, 0.13f}, 0.05f, 0.05f, kDark, 8, 1.15f);
  p.box({0, 0.118f, 0.05f}, {0.014f, 0.014f, 0.03f}, kDark);
  p.part(GunPart::Handguard);
  p.box({0, 0.005f, 0.4f}, {0.062f, 0.07f, 0.3f}, scaled(f, 1.15f));
  for (float z : {0.3f, 0.36f, 0.42f, 0.48f}) p.box({0.032f, 0.01f, z}, {0.004f, 0.02f, 0.03f}, kDark);
  p.part(GunPart::Barrel);
  p.tube({0, 0.01f, 0.66f}, 0.026f, 0.24f, kDark);
  p.part(GunPart::Muzzle);
  p.tube({0, 0.01f, 0.81f}, 0.038f, 0.07f, kDark, 6);
  p.part(GunPart::Bipod);
  for (float x : {-0.02f, 0.02f}) p.box({x, -0.04f, 0.62f}, {0.012f, 0.012f, 0.2f}, kDark);
  p.part(GunPart::Grip);
  p.box({0, -0.09f, -0.045f}, {0.042f, 0.11f, 0.05f}, kPolymer, kPlain, 18);
  trigger_guard(p, 0.02f);
  p.part(GunPart::Stock);
  p.box({0, -0.02f, -0.25f}, {0.056f, 0.1f, 0.24f}, kPolymer, kPlain, -4);
  p.box({0, -0.045f, -0.3f}, {0.05f, 0.07f, 0.1f}, kPolymer, kPlain, 20);
  p.box({0, -0.03f, -0.375f}, {0.058f, 0.14f, 0.016f}, kDark, -4);
  p.part(GunPart::Magazine);
  p.box({0, -0.11f, 0.14f}, {0.05f, 0.15f, 0.08f}, kSteel, kMetal, -4);
  p.box({0, -0.19f, 0.143f}, {0.054f, 0.014f, 0.084f}, kDark);
  p.part(GunPart::Bolt);
  p.box({-0.045f, 0.03f, 0.3f}, {0.03f, 0.014f, 0.016f}, kDark);
  p.f.grip = {0, -0.07f, -0.04f};
  p.f.fore = {0, -0.035f, 0.4f};
  p.f.well = {0, -0.04f, 0.14f};
  p.f.bolt = {-0.055f, 0.03f, 0.3f};
  p.f.muzzle = {0, 0.01f, 0.85f};
  p.f.sight = {0, 0.095f, 0.0f};
}

// The sniper rifle: a heavy barrel with its brake, a long scope in two rings with its turrets,
// the bolt's knob on the right, a stock with a cheek rest, a folded bipod.
void sniper(Parts& p) {
  const Rgb stock{0.24f, 0.27f, 0.2f}, scope{0.07f, 0.07f, 0.08f};
  p.part(GunPart::Receiver);
  p.tube({0, 0.01f, 0.05f}, 0.06f, 0.32f, kSteel, 10);
  p.part(GunPart::Barrel);
  p.tube({0, 0.012f, 0.6f}, 0.032f, 0.78f, kDark, 10, 0.75f);
  p.part(GunPart::Muzzle);
  p.box({0, 0.012f, 1.02f}, {0.045f, 0.036f, 0.08f}, kDark);
  for (float z : {0.995f, 1.03f}) p.box({0, 0.012f, z}, {0.05f, 0.012f, 0.012f}, scaled(kDark, 0.6f));
  p.part(GunPart::Scope);
  p.tube({0, 0.1f, 0.08f}, 0.05f, 0.34f, scope, 12);
  p.tube({0, 0.1f, 0.3f}, 0.058f, 0.1f, scope, 12, 1.4f);  // the objective's bell
  p.tube({0, 0.1f, 0.37f}, 0.081f, 0.04f, scope, 12);
  p.tube({0, 0.1f, -0.12f}, 0.064f, 0.08f, scope, 12, 0.8f);   // the eyepiece
  p.knob({0, 0.14f, 0.08f}, 0.034f, 0.03f, kDark);             // elevation turret
  p.knob({0.04f, 0.1f, 0.08f}, 0.034f, 0.03f, kDark, true);    // windage
  p.knob({-0.035f, 0.1f, 0.05f}, 0.028f, 0.02f, kDark, true);  // parallax
  for (float z : {-0.02f, 0.18f}) {                            // the rings on their bases
    p.tube({0, 0.1f, z}, 0.062f, 0.022f, kSteel, 12);
    p.box({0, 0.056f, z}, {0.028f, 0.034f, 0.024f}, kSteel);
  }
  p.part(GunPart::Handguard);
  p.box({0, -0.02f, 0.33f}, {0.064f, 0.07f, 0.34f}, stock, kPlain);
  p.part(GunPart::Bipod);
  for (float x : {-0.022f, 0.022f}) p.box({x, -0.066f, 0.43f}, {0.012f, 0.012f, 0.22f}, kDark);
  p.part(GunPart::Grip);
  p.box({0, -0.08f, -0.05f}, {0.044f, 0.12f, 0.05f}, stock, kPlain, 20);
  trigger_guard(p, 0.02f);
  p.part(GunPart::Stock);
  p.box({0, -0.03f, -0.3f}, {0.058f, 0.11f, 0.36f}, stock, kPlain, -3);
  p.box({0, 0.045f, -0.3f}, {0.05f, 0.04f, 0.18f}, scaled(stock, 0.85f), kPlain);  // the cheek rest
  p.box({0, -0.04f, -0.485f}, {0.062f, 0.13f, 0.02f}, kDark, -3);
  p.part(GunPart::Magazine);
  p.box({0, -0.06f, 0.12f}, {0.036f, 0.06f, 0.075f}, kSteel);
  p.part(GunPart::Bolt);
  p.box({0.05f, 0.02f, -0.07f}, {0.05f, 0.014f, 0.014f}, kSteel);
  p.knob({0.08f, 0.015f, -0.07f}, 0.026f, 0.026f, kSteel, true, 6);
  p.f.grip = {0, -0.06f, -0.05f};
  p.f.fore = {0, -0.055f, 0.32f};
  p.f.well = {0, -0.03f, 0.12f};
  p.f.bolt = {0.08f, 0.015f, -0.07f};
  p.f.muzzle = {0, 0.012f, 1.07f};
  p.f.sight = {0, 0.1f, -0.16f};
}

}  // namespace

GunFrame build_gun(LitBatch& b, const M4& m, GunStyle style, int variant, const GunWork& work) {
  Parts p{b, m, m * translate(work.magazine), m * translate({0, 0, -work.bolt}), {}};
  if (style == GunStyle::Sniper) {
    sniper(p);
    return p.f;
  }
  switch (std::max(0, variant - 1) % 4) {
    case 0:
      carbine(p);
      break;
    case 1:
      wooden(p);
      break;
    case 2:
      bullpup(p);
      break;
    default:
      battle_rifle(p);
      break;
  }
  return p.f;
}

}  // namespace eng::desktop
