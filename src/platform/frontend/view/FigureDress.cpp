// The figures' dress: a pose turned into boxes and prisms in its clothes, and the patch of shade
// that stands it on the ground where no shadow map catches it.
#include <algorithm>
#include <cmath>

#include "platform/frontend/view/Figures.h"
#include "platform/frontend/view/SceneBuilder.h"
#include "platform/fx/Paint.h"

namespace eng::desktop {
namespace {

const float kCloth = static_cast<float>(Material::Cloth), kPlain = static_cast<float>(Material::Plain),
            kMetal = static_cast<float>(Material::Metal);

const Rgb kSkins[] = {{0.86f, 0.69f, 0.55f}, {0.72f, 0.53f, 0.38f}, {0.55f, 0.38f, 0.26f}, {0.92f, 0.77f, 0.64f}};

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

void legs(const FigurePose& p, const Clothes& c, LitBatch& out) {
  const float k = p.k;
  for (int s = 0; s < 2; ++s) {
    const Vec3 a = p.ankle[s];
    limb(out, p.body, p.hip[s], p.knee[s], 0.16f * k, 0.18f * k, c.trousers, kCloth, {0.75f, 0.9f});
    limb(out, p.body, p.knee[s], a, 0.13f * k, 0.15f * k, c.trousers, kCloth, {0.6f, 0.8f});
    if (!p.civilian && p.detail >= 2)
      out.box(p.body * translate(p.knee[s] + Vec3{0, 0, 0.07f * k}) * scale(Vec3{0.12f, 0.1f, 0.05f} * k), c.gear,
              kPlain);
    // The foot, flat along its own way.
    const Vec3 toe = a + Vec3{0, -0.02f * k, 0.16f * k};
    if (p.detail >= 1)
      limb(out, p.body, a + Vec3{0, -0.03f * k, -0.05f * k}, toe, 0.12f * k, 0.08f * k, c.boots, kPlain, {0.5f, 0.7f});
  }
}

void torso(const FigurePose& p, const Clothes& c, LitBatch& out) {
  const float k = p.k, chest = p.chest, width = p.width, depth = p.depth;
  const M4& t = p.torso;
  const float breath = 1 + 0.012f * p.breathe;
  out.box(t * translate({0, 0.02f * k, 0}) * scale(Vec3{0.36f, 0.14f, 0.22f} * k), c.trousers, kCloth, 0, {0.8f, 0.9f});
  out.box(t * translate({0, chest * 0.55f, 0}) * scale({width, chest * 0.8f, depth * breath}), c.jacket, kCloth, 0,
          {0.85f, 1});
  if (p.civilian) {
    // A long coat, open at the hem: the outline of an unarmed figure.
    out.box(t * translate({0, -0.12f * k, 0}) * scale(Vec3{0.43f, 0.34f, 0.25f} * k), scaled(c.jacket, 0.9f), kCloth, 0,
            {0.7f, 0.85f});
    // The vest over it, at every detail: the mark a player learns to hold his fire for.
    out.box(t * translate({0, chest * 0.5f, 0}) * scale({width * 1.08f, chest * 0.78f, depth * breath * 1.14f}),
            kCivilianVest, kPlain, 0, {0.9f, 1});
    if (p.detail >= 1)  // its reflective band
      out.box(t * translate({0, chest * 0.38f, 0}) * scale({width * 1.1f, chest * 0.1f, depth * breath * 1.16f}),
              {0.78f, 0.8f, 0.82f}, kMetal, 0, {0.9f, 1});
    return;
  }
  // The vest, its pouches and a small pack: the bulk of an armed figure.
  out.box(t * translate({0, chest * 0.6f, 0.01f * k}) * scale({width * 1.08f, chest * 0.62f, depth * 1.3f}), c.gear,
          kCloth, 0, {0.85f, 1});
  if (p.detail >= 2)
    for (float x : {-0.12f, 0.0f, 0.12f})
      out.box(t * translate(Vec3{x, 0.26f, 0.18f} * k) * scale(Vec3{0.09f, 0.1f, 0.06f} * k), scaled(c.gear, 0.85f),
              kCloth);
  if (p.detail >= 1)
    out.box(t * translate(Vec3{0, 0.36f, -0.19f} * k) * scale(Vec3{0.3f, 0.3f, 0.14f} * k), scaled(c.gear, 0.75f),
            kCloth);
}

void head(const FigurePose& p, const Clothes& c, LitBatch& out) {
  const float k = p.k;
  const M4& h = p.head;
  if (p.detail >= 1)
    out.box(p.torso * translate(p.neck_base + Vec3{0, 0.04f, 0} * k) * scale(Vec3{0.1f, 0.09f, 0.1f} * k), c.skin,
            kPlain);
  out.box(h * scale(Vec3{0.2f, 0.24f, 0.22f} * k), c.skin, kPlain, 0, {0.85f, 1});
  if (p.detail >= 2)
    for (float x : {-0.05f, 0.05f})
      out.box(h * translate(Vec3{x, 0.02f, 0.11f} * k) * scale(Vec3{0.04f, 0.025f, 0.01f} * k), {0.08f, 0.07f, 0.07f},
              kPlain);
  const int round = p.detail >= 1 ? 8 : 5;  // sides of the round parts
  if (p.civilian) {
    const Rgb straw{0.86f, 0.74f, 0.38f}, hair{0.2f, 0.14f, 0.09f};
    if (p.detail >= 1)
      out.box(h * translate(Vec3{0, 0.03f, -0.04f} * k) * scale(Vec3{0.215f, 0.22f, 0.17f} * k), hair, kCloth);
    out.prism(h * translate(Vec3{0, 0.11f, 0} * k) * scale(Vec3{0.5f, 0.025f, 0.5f} * k), straw, round + 2, 1, kPlain);
    out.prism(h * translate(Vec3{0, 0.17f, 0} * k) * scale(Vec3{0.26f, 0.1f, 0.26f} * k), scaled(straw, 0.85f), round,
              0.85f, kPlain);
    return;
  }
  const Rgb helmet = scaled(c.gear, 1.15f);
  out.prism(h * translate(Vec3{0, 0.1f, -0.01f} * k) * scale(Vec3{0.28f, 0.16f, 0.3f} * k), helmet, round, 0.72f,
            kPlain);
  if (p.detail >= 1) {
    out.prism(h * translate(Vec3{0, 0.05f, -0.01f} * k) * scale(Vec3{0.31f, 0.03f, 0.33f} * k), scaled(helmet, 0.8f),
              round, 1, kPlain);
    // A scarf over the lower face.
    out.box(h * translate(Vec3{0, -0.08f, 0.02f} * k) * scale(Vec3{0.215f, 0.09f, 0.215f} * k), scaled(c.jacket, 0.6f),
            kCloth);
  }
}

void arms(const FigurePose& p, const Clothes& c, LitBatch& out) {
  const float k = p.k;
  for (int s = 0; s < 2; ++s) {
    limb(out, p.torso, p.shoulder[s], p.elbow[s], 0.11f * k, 0.12f * k, scaled(c.jacket, 0.92f), kCloth, {0.85f, 1});
    limb(out, p.torso, p.elbow[s], p.hand[s], 0.095f * k, 0.1f * k, scaled(c.jacket, 0.88f), kCloth, {0.8f, 0.95f});
    if (p.detail >= 1)
      out.box(p.torso * translate(p.hand[s]) * scale(Vec3{0.08f, 0.09f, 0.08f} * k), p.civilian ? c.skin : c.boots,
              kPlain);
  }
}

// The rifle: a simple one, as it reads from the player's distance.
void rifle(const FigurePose& p, LitBatch& out) {
  const float k = p.k;
  const M4 r = p.torso * p.rifle;
  const Rgb dark{0.09f, 0.09f, 0.1f}, wood{0.36f, 0.24f, 0.14f};
  out.box(r * translate(Vec3{0, 0.02f, 0.12f} * k) * scale(Vec3{0.06f, 0.08f, 0.42f} * k), dark, kMetal);
  out.box(r * translate(Vec3{0, 0.03f, 0.5f} * k) * scale(Vec3{0.025f, 0.025f, 0.36f} * k), dark, kMetal);
  if (p.detail >= 1) {
    out.box(r * translate(Vec3{0, 0.0f, -0.2f} * k) * scale(Vec3{0.05f, 0.1f, 0.26f} * k), wood, kPlain);
    out.box(r * translate(Vec3{0, -0.08f, 0.18f} * k) * rot_x(15) * scale(Vec3{0.04f, 0.14f, 0.06f} * k), dark, kMetal);
    out.box(r * translate(Vec3{0, 0.02f, 0.33f} * k) * scale(Vec3{0.07f, 0.07f, 0.16f} * k), wood, kPlain);
  }
}

}  // namespace

Clothes clothes_of(const Object& root, bool civilian) {
  Clothes c;
  c.jacket = civilian ? Rgb{0.22f, 0.45f, 0.88f} : Rgb{0.55f, 0.2f, 0.15f};
  c.trousers = civilian ? Rgb{0.2f, 0.22f, 0.3f} : Rgb{0.23f, 0.22f, 0.18f};
  if (const Paint* p = root.get<Paint>()) {
    c.jacket = paint_rgb(p->color, c.jacket);
    c.trousers = paint_rgb(p->trim, c.trousers);
  }
  c.skin = kSkins[root.ref().index % 4];
  c.boots = {0.13f, 0.11f, 0.1f};
  c.gear = scaled(c.trousers, 0.8f);
  return c;
}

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
  away_from_sun = dot(away_from_sun, away_from_sun) > 1e-6f ? normalize(away_from_sun) : Vec3{0, 0, 1};
  const float reach =
      std::clamp(1.0f / std::max(0.2f, sun.y / std::max(0.05f, length(Vec3{sun.x, 0, sun.z}))), 0.6f, 3.0f);
  Vec3 along = away_from_sun * (0.45f + 0.4f * reach * k), across = cross(Vec3{0, 1, 0}, away_from_sun) * 0.32f * k;
  Vec3 centre = p.feet + away_from_sun * (0.35f * reach * k);
  if (p.dead) {
    const float lying = ease((p.in_state - 0.15f) / 0.55f);
    centre = centre + p.behind * (0.8f * k * lying);
    along = along * (1 - 0.4f * lying) + p.behind * (0.8f * k * lying);
  }
  out.flat(centre, along, across, {0.05f, 0.05f, 0.06f}, 0.5f);
}

}  // namespace eng::desktop
