// The figures' dress: a pose turned into rounded low-poly parts (tubes for the limbs, round
// solids for the head, the torso, the hands and the boots, boxes for the gear) in its clothes,
// fewer and coarser the farther it stands, and the patch of shade that stands it on the ground
// where no shadow map catches it.
#include <algorithm>
#include <cmath>

#include "platform/frontend/view/Figures.h"
#include "platform/frontend/view/SceneBuilder.h"
#include "platform/fx/Paint.h"

namespace eng::desktop {
namespace {

const float kCloth = static_cast<float>(Material::Cloth), kPlain = static_cast<float>(Material::Plain),
            kMetal = static_cast<float>(Material::Metal);

// clothes_of indexes both tables modulo 4, so their length and that number must change together.
const Rgb kSkins[] = {{0.86f, 0.69f, 0.55f}, {0.72f, 0.53f, 0.38f}, {0.55f, 0.38f, 0.26f}, {0.92f, 0.77f, 0.64f}};
const Rgb kHair[] = {{0.2f, 0.14f, 0.09f}, {0.08f, 0.07f, 0.06f}, {0.45f, 0.3f, 0.16f}, {0.55f, 0.52f, 0.48f}};
const Rgb kDarkEye{0.07f, 0.06f, 0.06f}, kLip{0.45f, 0.24f, 0.2f};

// Each place's field uniform, strong enough in tone to read against its ground.
struct Uniform {
  // Compared whole with the theme given to clothes_of; a place not listed falls back to the
  // paint's colours.
  std::string_view theme;
  Rgb jacket, trousers, gear, helmet;
};
constexpr Uniform kUniforms[] = {
    {"desert", {0.6f, 0.5f, 0.34f}, {0.42f, 0.34f, 0.22f}, {0.26f, 0.23f, 0.16f}, {0.5f, 0.42f, 0.28f}},
    {"village", {0.36f, 0.44f, 0.26f}, {0.26f, 0.3f, 0.19f}, {0.17f, 0.2f, 0.13f}, {0.28f, 0.34f, 0.2f}},
    {"city", {0.38f, 0.48f, 0.64f}, {0.2f, 0.24f, 0.32f}, {0.12f, 0.14f, 0.18f}, {0.28f, 0.34f, 0.44f}},
    {"dusk", {0.32f, 0.3f, 0.34f}, {0.2f, 0.19f, 0.22f}, {0.11f, 0.11f, 0.12f}, {0.24f, 0.24f, 0.27f}},
    {"port", {0.2f, 0.28f, 0.46f}, {0.13f, 0.17f, 0.29f}, {0.08f, 0.1f, 0.16f}, {0.15f, 0.2f, 0.33f}},
    {"industrial", {0.47f, 0.47f, 0.27f}, {0.32f, 0.32f, 0.19f}, {0.21f, 0.21f, 0.13f}, {0.38f, 0.38f, 0.22f}},
};

// The sides and rings of a round part at a figure's detail.
struct Round {
  int sides, rings;
};
// Levels 0 and 1 differ only in sides. Some parts add to these counts or set their own.
Round round_at(int detail) { return detail >= 2 ? Round{8, 6} : detail == 1 ? Round{6, 4} : Round{5, 4}; }

// Scales first, then moves, so p is not affected by size. A rotation multiplied on the right acts
// earlier still, on the unit shape: the sizes then apply along the axes after the turn, and uneven
// sizes skew a small tilt, so changing a size also changes the slant.
M4 at(Vec3 p, Vec3 size) { return translate(p) * scale(size); }

// Hips, knees and ankles are points in body space and are used as they come; just the offsets and
// thicknesses written here are multiplied by k. The legs hang from p.body, not p.torso, so the
// torso's own transform does not move them.
void legs(const FigurePose& p, const Clothes& c, LitBatch& out) {
  const float k = p.k;
  const Round r = round_at(p.detail);
  for (int s = 0; s < 2; ++s) {
    const Vec3 a = p.ankle[s];
    out.capsule(p.body, p.hip[s], p.knee[s], 0.097f * k, 0.074f * k, c.trousers, r.sides, kCloth, {0.75f, 0.9f});
    out.capsule(p.body, p.knee[s], a, 0.07f * k, 0.056f * k, c.trousers, r.sides, kCloth, {0.6f, 0.8f});
    if (!p.civilian && p.detail >= 2)
      out.ellipsoid(p.body * at(p.knee[s] + Vec3{0, 0, 0.05f * k}, Vec3{0.1f, 0.1f, 0.06f} * k), c.gear, 6, 4, kPlain);
    // The boot, long along the foot's way, on a darker sole.
    const Vec3 boot = a + Vec3{0, -0.03f * k, 0.05f * k};
    out.ellipsoid(p.body * at(boot, Vec3{0.12f, 0.11f, 0.28f} * k), c.boots, r.sides, r.rings, kPlain, {0.5f, 0.8f});
    if (p.detail >= 2)
      out.box(p.body * at(boot + Vec3{0, -0.04f * k, 0}, Vec3{0.11f, 0.025f, 0.27f} * k), scaled(c.boots, 0.6f),
              kPlain);
  }
}

// y is a height in torso space before scaling: the multiplication by k happens here, so callers
// pass a plain number such as 0.08f.
void belt(const FigurePose& p, const Clothes& c, LitBatch& out, float y) {
  const float k = p.k;
  out.prism(p.torso * at(Vec3{0, y, 0} * k, Vec3{0.37f, 0.05f, 0.25f} * k), scaled(c.gear, 0.55f),
            p.detail >= 2 ? 8 : 5, 1, kPlain);
  // The buckle's 0.125 is half the belt's depth of 0.25, which puts it on the front face.
  if (p.detail >= 2)
    out.box(p.torso * at(Vec3{0, y, 0.125f} * k, Vec3{0.05f, 0.04f, 0.02f} * k), {0.55f, 0.52f, 0.45f}, kMetal);
}

void torso(const FigurePose& p, const Clothes& c, LitBatch& out) {
  // Unlike the literal sizes, chest, width and depth are used without k.
  const float k = p.k, chest = p.chest, width = p.width, depth = p.depth;
  const M4& t = p.torso;
  const Round r = round_at(p.detail);
  // At a breathe of 1 the chest is 1.2% deeper; its height and width stay fixed. The vest and its
  // band take the same factor, so they keep outside the jacket as it swells: 1.26 and 1.28 times
  // the depth against 1.1.
  const float breath = 1 + 0.012f * p.breathe;
  // The pelvis and waist overlap on purpose of shape: their centres are 0.13 apart with heights of
  // 0.2 and 0.26, so no gap opens between trousers and jacket.
  out.ellipsoid(t * at({0, 0.02f * k, 0}, Vec3{0.36f, 0.2f, 0.23f} * k), c.trousers, r.sides, r.rings, kCloth,
                {0.8f, 0.9f});
  out.ellipsoid(t * at({0, 0.15f * k, 0}, Vec3{0.33f, 0.26f, 0.21f} * k), c.jacket, r.sides, r.rings, kCloth,
                {0.8f, 0.9f});
  out.ellipsoid(t * at({0, chest * 0.64f, 0}, {width * 1.1f, chest * 0.68f, depth * 1.1f * breath}), c.jacket, r.sides,
                r.rings, kCloth, {0.85f, 1});
  // The vest further down keeps at least 6 sides, even at the lowest detail, where round_at gives
  // 5.
  if (p.civilian) {
    // A long coat flares below the waist: the outline of an unarmed figure.
    if (c.style == 0)
      out.prism(t * at({0, -0.12f * k, 0}, Vec3{0.44f, 0.36f, 0.27f} * k), scaled(c.jacket, 0.9f), r.sides + 2, 0.85f,
                kCloth, {0.7f, 0.85f});
    else if (p.detail >= 1) belt(p, c, out, 0.06f);
    // The vest over it, at every detail: the mark a player learns to hold his fire for.
    out.ellipsoid(t * at({0, chest * 0.6f, 0}, {width * 1.2f, chest * 0.76f, depth * breath * 1.26f}), kCivilianVest,
                  std::max(r.sides, 6), r.rings, kPlain, {0.9f, 1});
    if (p.detail >= 1)  // its reflective band
      out.prism(t * at({0, chest * 0.42f, 0}, {width * 1.22f, chest * 0.09f, depth * breath * 1.28f}),
                {0.78f, 0.8f, 0.82f}, r.sides + 2, 1, kMetal, {0.9f, 1});
    // What follows is for armed figures alone, including the accent colour at the neck.
    return;
  }
  // The plate carrier with its pouches, a belt and a pack or a radio: the bulk of an armed
  // figure.
  out.box(t * at({0, chest * 0.58f, 0.01f * k}, {width * 0.98f, chest * 0.58f, depth * 1.32f}), c.gear, kCloth, 0,
          {0.85f, 1});
  belt(p, c, out, 0.08f);
  if (p.detail >= 2)
    for (float x : {-0.11f, 0.0f, 0.11f})
      out.box(t * at(Vec3{x, 0.2f, 0.175f} * k, Vec3{0.09f, 0.1f, 0.06f} * k), scaled(c.gear, 0.82f), kCloth);
  if (p.detail >= 1) {
    // Armed figures have style 0 or 1 from clothes_of: 0 carries the pack, 1 the radio with its
    // aerial.
    if (c.style == 0) {
      out.box(t * at(Vec3{0, 0.3f, -0.22f} * k, Vec3{0.3f, 0.32f, 0.15f} * k), scaled(c.gear, 0.8f), kCloth, 0,
              {0.8f, 1});
      // The prism stands along y until rot_z(90) lays it across the back, so 0.32 is the roll's
      // length and the two 0.09 are its thickness.
      if (p.detail >= 2)  // a rolled mat on top
        out.prism(t * at(Vec3{0, 0.49f, -0.22f} * k, Vec3{0.32f, 0.09f, 0.09f} * k) * rot_z(90),
                  scaled(c.trousers, 0.8f), 6, 1, kCloth);
    } else {
      out.box(t * at(Vec3{0.02f, 0.3f, -0.2f} * k, Vec3{0.2f, 0.26f, 0.1f} * k), {0.16f, 0.17f, 0.15f}, kPlain, 0,
              {0.8f, 1});
      out.prism(t * at(Vec3{0.09f, 0.62f, -0.21f} * k, Vec3{0.012f, 0.42f, 0.012f} * k), {0.1f, 0.1f, 0.1f}, 4, 0.5f,
                kMetal);
    }
  }
  // The squad's colour, at the neck: at every distance.
  out.ellipsoid(t * at(p.neck_base + Vec3{0, 0.01f, 0.005f} * k, Vec3{0.17f, 0.08f, 0.17f} * k), c.accent, r.sides, 4,
                kCloth);
}

// Near enough to be read: eyes, brow, nose, mouth and ears.
void face(const FigurePose& p, const Clothes& c, LitBatch& out) {
  // Works in head space, where +z is the front of the face and the offsets are measured from the
  // head's centre.
  const float k = p.k;
  const M4& h = p.head;
  for (float x : {-0.042f, 0.042f}) {
    // The dark part sits at 0.098 against 0.094 for the white and is also deeper, so it stands in
    // front; being narrower, 0.026 against 0.05, it leaves white showing on both sides.
    out.box(h * at(Vec3{x, 0.0f, 0.098f} * k, Vec3{0.026f, 0.024f, 0.014f} * k), kDarkEye, kPlain);
    out.box(h * at(Vec3{x, 0.0f, 0.094f} * k, Vec3{0.05f, 0.03f, 0.012f} * k), {0.9f, 0.88f, 0.84f}, kPlain);
  }
  // One bar serves both eyes: its half width of 0.07 reaches past their outer edges at 0.067.
  out.box(h * at(Vec3{0, 0.034f, 0.098f} * k, Vec3{0.14f, 0.022f, 0.026f} * k), scaled(c.skin, 0.72f), kPlain);
  out.box(h * at(Vec3{0, -0.027f, 0.106f} * k, Vec3{0.032f, 0.055f, 0.042f} * k) * rot_x(-8), scaled(c.skin, 0.92f),
          kPlain);
  out.box(h * at(Vec3{0, -0.07f, 0.088f} * k, Vec3{0.055f, 0.013f, 0.014f} * k), kLip, kPlain);
  for (float x : {-0.094f, 0.094f})
    out.ellipsoid(h * at(Vec3{x, -0.005f, -0.005f} * k, Vec3{0.03f, 0.06f, 0.045f} * k), scaled(c.skin, 0.92f), 5, 4,
                  kPlain);
}

void head(const FigurePose& p, const Clothes& c, LitBatch& out) {
  const float k = p.k;
  const M4& h = p.head;
  const Round r = round_at(p.detail);
  // The neck is built in torso space and the skull in head space, so the neck stays put on the
  // shoulders when the head turns.
  if (p.detail >= 1)
    out.capsule(p.torso, p.neck_base, p.neck_base + Vec3{0, 0.09f, 0.005f} * k, 0.055f * k, 0.05f * k, c.skin, r.sides,
                kPlain);
  // These sizes are the base for what is worn: hair (0.205, 0.25, 0.225) and helmet (0.25, 0.27,
  // 0.275) are larger on each axis. Enlarge the skull and they must grow too, or skin shows
  // through.
  out.ellipsoid(h * scale(Vec3{0.19f, 0.235f, 0.215f} * k), c.skin, r.sides, r.rings, kPlain, {0.85f, 1});
  if (p.detail >= 2) face(p, c, out);
  if (p.civilian) {
    // Hair over the crown and down the back; on some a cap or a brimmed hat.
    out.ellipsoid(h * at(Vec3{0, 0.012f, -0.012f} * k, Vec3{0.205f, 0.25f, 0.225f} * k), c.hair, r.sides, r.rings,
                  kCloth, {}, true);
    // Set lower and further back than the crown, with less depth, so it fills the nape without
    // covering the face.
    if (p.detail >= 1)
      out.ellipsoid(h * at(Vec3{0, -0.015f, -0.035f} * k, Vec3{0.19f, 0.2f, 0.165f} * k), c.hair, r.sides, r.rings,
                    kCloth);
    // Style 0 gets the brimmed hat, to go with the long coat in torso, and style 1 the cap; style
    // 2 keeps just the hair.
    if (c.style == 0) {
      const Rgb straw{0.86f, 0.74f, 0.38f};
      out.prism(h * at(Vec3{0, 0.1f, 0} * k, Vec3{0.46f, 0.022f, 0.46f} * k), straw, r.sides + 4, 1, kPlain);
      out.prism(h * at(Vec3{0, 0.16f, 0} * k, Vec3{0.24f, 0.11f, 0.25f} * k), scaled(straw, 0.85f), r.sides + 2, 0.85f,
                kPlain);
    } else if (c.style == 1) {
      const Rgb cap = scaled(c.trousers, 1.2f);
      out.ellipsoid(h * at(Vec3{0, 0.045f, -0.005f} * k, Vec3{0.215f, 0.2f, 0.235f} * k), cap, r.sides, r.rings, kCloth,
                    {}, true);
      out.box(h * at(Vec3{0, 0.05f, 0.14f} * k, Vec3{0.16f, 0.015f, 0.09f} * k) * rot_x(-8), cap, kCloth);
    }
    return;
  }
  // The helmet: a shell over the crown, its rim a little proud of it.
  out.ellipsoid(h * at(Vec3{0, 0.03f, -0.008f} * k, Vec3{0.25f, 0.27f, 0.275f} * k), c.helmet, r.sides + 2, r.rings,
                kPlain, {0.8f, 1}, true);
  if (p.detail >= 1)
    out.prism(h * at(Vec3{0, 0.032f, -0.008f} * k, Vec3{0.265f, 0.022f, 0.29f} * k), scaled(c.helmet, 0.78f),
              p.detail >= 2 ? r.sides + 2 : r.sides, 1, kPlain);
  // Only 0.002 wider and deeper than the shell, enough to show on its surface; the rim above
  // stands out by 0.015.
  if (p.detail >= 2)  // its band
    out.prism(h * at(Vec3{0, 0.06f, -0.008f} * k, Vec3{0.252f, 0.02f, 0.277f} * k), scaled(c.gear, 0.7f), r.sides + 2,
              1, kCloth);
}

// Shoulders, elbows and hands are points in torso space, so the arms lean and turn with the chest.
void arms(const FigurePose& p, const Clothes& c, LitBatch& out) {
  const float k = p.k;
  const Round r = round_at(p.detail);
  const Rgb sleeve = scaled(c.jacket, 0.92f);
  // The forearm alone changes, in both colour and material; the upper sleeve stays cloth.
  const bool bare = p.civilian && c.style == 2;  // shirt sleeves rolled up
  for (int s = 0; s < 2; ++s) {
    out.capsule(p.torso, p.shoulder[s], p.elbow[s], 0.066f * k, 0.056f * k, sleeve, r.sides, kCloth, {0.85f, 1});
    out.capsule(p.torso, p.elbow[s], p.hand[s], 0.054f * k, 0.043f * k, bare ? c.skin : scaled(c.jacket, 0.88f),
                r.sides, bare ? kPlain : kCloth, {0.8f, 0.95f});
    // Worn on arm 0 alone, from 40% to 55% of the way down the upper arm. The sleeve there tapers
    // from 0.062 to 0.0605, so the band's radii of 0.069 and 0.065 keep it outside the cloth.
    if (!p.civilian && s == 0 && p.detail >= 1)  // the armband
      out.capsule(p.torso, p.shoulder[s] + (p.elbow[s] - p.shoulder[s]) * 0.4f,
                  p.shoulder[s] + (p.elbow[s] - p.shoulder[s]) * 0.55f, 0.069f * k, 0.065f * k, c.accent, r.sides,
                  kCloth);
    // Armed figures' hands take the colour of their boots, as gloves would. At detail 0 the
    // forearm simply ends.
    if (p.detail >= 1)
      out.ellipsoid(p.torso * at(p.hand[s], Vec3{0.075f, 0.095f, 0.085f} * k), p.civilian ? c.skin : c.boots, 6, 4,
                    kPlain);
  }
}

// The rifle, as it reads from the player's distance: stock, grip, magazine, barrel and sight.
void rifle(const FigurePose& p, LitBatch& out) {
  const float k = p.k;
  // The rifle's transform is relative to the torso, the same space as the hands, so the gun and
  // the arms move together.
  const M4 r = p.torso * p.rifle;
  const Rgb dark{0.09f, 0.09f, 0.1f}, furniture{0.2f, 0.17f, 0.13f};
  // The body and barrel are drawn at every detail, so the weapon's outline survives at a distance;
  // the smaller parts join at levels 1 and 2.
  out.box(r * at(Vec3{0, 0.02f, 0.12f} * k, Vec3{0.06f, 0.08f, 0.42f} * k), dark, kMetal);
  // rot_x(90) lays the upright prism along z before scaling, so the 0.4 is the barrel's length.
  out.prism(r * at(Vec3{0, 0.03f, 0.52f} * k, Vec3{0.026f, 0.026f, 0.4f} * k) * rot_x(90), dark, 5, 1, kMetal);
  if (p.detail >= 1) {
    out.box(r * at(Vec3{0, -0.005f, -0.2f} * k, Vec3{0.05f, 0.1f, 0.26f} * k), furniture, kPlain);
    out.box(r * at(Vec3{0, -0.09f, 0.2f} * k, Vec3{0.04f, 0.15f, 0.06f} * k) * rot_x(15), dark, kMetal);
    out.box(r * at(Vec3{0, 0.025f, 0.36f} * k, Vec3{0.065f, 0.065f, 0.17f} * k), furniture, kPlain);
  }
  if (p.detail >= 2) {
    out.box(r * at(Vec3{0, -0.07f, 0.02f} * k, Vec3{0.035f, 0.09f, 0.045f} * k) * rot_x(-15), dark, kPlain);
    out.box(r * at(Vec3{0, 0.08f, 0.12f} * k, Vec3{0.025f, 0.04f, 0.1f} * k), dark, kMetal);
  }
}

}  // namespace

Clothes clothes_of(const Object& root, bool civilian, std::string_view theme) {
  Clothes c;
  const Paint* paint = root.get<Paint>();
  // The looks are derived from the object's index, so nothing has to be stored and the same index
  // gives the same person on each call. Index 7, for example, gets skin 3, hair 2 (7 / 3 = 2) and
  // style 1. Hair changes every third index, so it does not run in step with the skin.
  const uint32_t who = root.ref().index;
  c.skin = kSkins[who % 4];
  c.boots = {0.13f, 0.11f, 0.1f};
  c.hair = kHair[(who / 3) % 4];
  if (civilian) {
    c.jacket = paint ? paint_rgb(paint->color, {0.22f, 0.45f, 0.88f}) : Rgb{0.22f, 0.45f, 0.88f};
    c.trousers = paint ? paint_rgb(paint->trim, {0.2f, 0.22f, 0.3f}) : Rgb{0.2f, 0.22f, 0.3f};
    c.gear = scaled(c.trousers, 0.8f);
    c.helmet = c.gear;
    c.accent = c.jacket;
    // The styles mean different things for the two kinds of figure. Here there are three: 0 is
    // coat and brimmed hat, 1 a cap, 2 bare forearms.
    c.style = static_cast<int>(who % 3);
    return c;
  }
  // The squad's colour from the paint; the uniform from the place, a shade apart per man.
  c.accent = paint ? paint_rgb(paint->color, {0.55f, 0.2f, 0.15f}) : Rgb{0.55f, 0.2f, 0.15f};
  const auto u =
      std::find_if(std::begin(kUniforms), std::end(kUniforms), [&](const Uniform& x) { return x.theme == theme; });
  if (u != std::end(kUniforms)) {
    // Gives 0.94, 0.98 or 1.02, applied to the jacket alone; trousers, gear and helmet stay
    // identical across the squad.
    const float shade = 0.94f + 0.04f * static_cast<float>(who % 3);
    c.jacket = scaled(u->jacket, shade);
    c.trousers = u->trousers;
    c.gear = u->gear;
    c.helmet = u->helmet;
  } else {
    // With no uniform for the place, the squad's colour becomes the jacket itself. Gear and helmet
    // derive from the trousers, at 0.8 and 0.8 * 1.15 = 0.92 of their tone.
    c.jacket = c.accent;
    c.trousers = paint ? paint_rgb(paint->trim, {0.23f, 0.22f, 0.18f}) : Rgb{0.23f, 0.22f, 0.18f};
    c.gear = scaled(c.trousers, 0.8f);
    c.helmet = scaled(c.gear, 1.15f);
  }
  c.style = static_cast<int>(who % 2);
  return c;
}

// The clothes must come from clothes_of with the same civilian flag as the pose, since the flag
// selects the parts here and the meaning of style there.
void dress_figure(const FigurePose& p, const Clothes& c, LitBatch& out) {
  legs(p, c, out);
  torso(p, c, out);
  head(p, c, out);
  arms(p, c, out);
  if (!p.civilian) rifle(p, out);
}

void shade_figure(const FigurePose& p, Vec3 sun, FxBatch& out) {
  const float k = p.k;
  Vec3 away_from_sun{-sun.x, 0, -sun.z};
  // With the sun straight overhead there is no horizontal direction to normalise, so a fixed one
  // stands in.
  away_from_sun = dot(away_from_sun, away_from_sun) > 1e-6f ? normalize(away_from_sun) : Vec3{0, 0, 1};
  // Shadow length per unit of height, held between 0.6 and 3. A sun of (0.6, 0.8, 0) gives 0.6 /
  // 0.8 = 0.75. The inner floors prevent division by zero: an overhead sun ends at 0.6, and one at
  // or below the horizon at 3.
  const float reach =
      std::clamp(1.0f / std::max(0.2f, sun.y / std::max(0.05f, length(Vec3{sun.x, 0, sun.z}))), 0.6f, 3.0f);
  Vec3 along = away_from_sun * (0.45f + 0.4f * reach * k), across = cross(Vec3{0, 1, 0}, away_from_sun) * 0.32f * k;
  Vec3 centre = p.feet + away_from_sun * (0.35f * reach * k);
  if (p.dead) {
    // Progress runs from 0 at an in_state of 0.15 to 1 at 0.70, so the patch slides and stretches
    // towards p.behind as the body falls instead of jumping there.
    const float lying = ease((p.in_state - 0.15f) / 0.55f);
    centre = centre + p.behind * (0.8f * k * lying);
    along = along * (1 - 0.4f * lying) + p.behind * (0.8f * k * lying);
  }
  out.flat(centre, along, across, {0.05f, 0.05f, 0.06f}, 0.5f);
}

}  // namespace eng::desktop
