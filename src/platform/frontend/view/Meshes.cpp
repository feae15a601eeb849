#include "platform/frontend/view/Meshes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace eng::desktop {
namespace {

// Rounded to the nearest step (halves up); lround itself costs more than the rest of a vertex.
uint8_t unorm(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); }

// A flat quad, wound counter-clockwise seen from the side its normal points to (the engine's
// meshes all are; the view's mirror into OpenGL's axes makes that clockwise on screen).
void flat_quad(LitBatch& b, const Vec3 (&p)[4], Vec3 n, const float (&u)[4], const float (&t)[4], Rgb c,
               const float (&ao)[4], float layer) {
  uint32_t k[4];
  for (int j = 0; j < 4; ++j) k[j] = b.add(p[j], n, u[j], t[j], c, ao[j], layer);
  if (dot(cross(p[1] - p[0], p[2] - p[0]), n) >= 0) b.quad(k[0], k[1], k[2], k[3]);
  else b.quad(k[0], k[3], k[2], k[1]);
}

// Cosines and sines round a circle of `sides` steps, worked out once: the round parts of every
// figure ask for them each frame.
struct Circle {
  float c[17], s[17];
};
const Circle& circle_of(int sides) {
  static const auto table = [] {
    std::array<Circle, 17> t{};
    for (int n = 1; n <= 16; ++n)
      for (int k = 0; k <= n; ++k) {
        const float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(n);
        t[n].c[k] = std::cos(a), t[n].s[k] = std::sin(a);
      }
    return t;
  }();
  return table[std::clamp(sides, 1, 16)];
}

}  // namespace

Vec3 apply_normal(const float nm[9], Vec3 n) {
  return normalize(Vec3{nm[0] * n.x + nm[3] * n.y + nm[6] * n.z, nm[1] * n.x + nm[4] * n.y + nm[7] * n.z,
                        nm[2] * n.x + nm[5] * n.y + nm[8] * n.z});
}

uint32_t LitBatch::add(Vec3 p, Vec3 n, float u, float t, Rgb c, float ao, float layer, float sun) {
  v.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, t}, {unorm(c.r), unorm(c.g), unorm(c.b), unorm(ao)}, layer, sun});
  return static_cast<uint32_t>(v.size() - 1);
}

void LitBatch::box(const M4& m, Rgb c, float layer, float tile, Shade s) {
  float nm[9];
  normal_matrix(m, nm);
  // The lengths of the box's own axes in the world, for the texture's scale.
  const float len[3] = {length(Vec3{m.m[0], m.m[1], m.m[2]}), length(Vec3{m.m[4], m.m[5], m.m[6]}),
                        length(Vec3{m.m[8], m.m[9], m.m[10]})};
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {-0.5f, 0.5f}) {
      // The face's two own axes: across and up (up is y where the face stands upright).
      const int a = axis == 1 ? 0 : axis == 0 ? 2 : 0, b = axis == 1 ? 2 : 1;
      Vec3 local[4];
      float u[4], t[4], ao[4];
      const float corner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
      for (int j = 0; j < 4; ++j) {
        float q[3] = {0, 0, 0};
        q[axis] = side;
        q[a] = corner[j][0];
        q[b] = corner[j][1];
        local[j] = {q[0], q[1], q[2]};
        const float sa = tile > 0 ? len[a] / tile : 1, sb = tile > 0 ? len[b] / tile : 1;
        u[j] = (corner[j][0] + 0.5f) * sa;
        t[j] = (0.5f - corner[j][1]) * sb;
        ao[j] = s.low + (s.high - s.low) * (q[1] + 0.5f);
      }
      Vec3 p[4];
      for (int j = 0; j < 4; ++j) p[j] = apply(m, local[j]);
      Vec3 nl{0, 0, 0};
      (axis == 0 ? nl.x : axis == 1 ? nl.y : nl.z) = side * 2;
      flat_quad(*this, p, apply_normal(nm, nl), u, t, c, ao, layer);
    }
}

void LitBatch::prism(const M4& m, Rgb c, int sides, float taper, float layer, Shade s) {
  float nm[9];
  normal_matrix(m, nm);
  auto ring = [&](int k, float y) {
    const float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(sides);
    const float r = y > 0 ? 0.5f * taper : 0.5f;
    return Vec3{std::cos(a) * r, y, std::sin(a) * r};
  };
  for (int k = 0; k < sides; ++k) {
    const Vec3 local[4] = {ring(k, -0.5f), ring(k + 1, -0.5f), ring(k + 1, 0.5f), ring(k, 0.5f)};
    const float mid = 2 * kPi * (static_cast<float>(k) + 0.5f) / static_cast<float>(sides);
    // The facet's normal, leaning out as the prism narrows.
    const Vec3 nl = normalize(Vec3{std::cos(mid), 0.5f * (1 - taper), std::sin(mid)});
    Vec3 p[4];
    for (int j = 0; j < 4; ++j) p[j] = apply(m, local[j]);
    const float u0 = static_cast<float>(k) / static_cast<float>(sides), u1 = static_cast<float>(k + 1) / sides;
    flat_quad(*this, p, apply_normal(nm, nl), {u0, u1, u1, u0}, {1, 1, 0, 0}, c, {s.low, s.low, s.high, s.high}, layer);
  }
  for (float y : {-0.5f, 0.5f}) {
    const Vec3 n = apply_normal(nm, {0, y * 2, 0});
    const uint32_t centre = add(apply(m, {0, y, 0}), n, 0.5f, 0.5f, c, y > 0 ? s.high : s.low, layer);
    for (int k = 0; k < sides; ++k) {
      const Vec3 a = apply(m, ring(k, y)), b = apply(m, ring(k + 1, y));
      const float ao = y > 0 ? s.high : s.low;
      const uint32_t ia = add(a, n, 0, 0, c, ao, layer), ib = add(b, n, 1, 0, c, ao, layer);
      const Vec3 pc{v[centre].p[0], v[centre].p[1], v[centre].p[2]};
      if (dot(cross(a - pc, b - pc), n) >= 0) i.insert(i.end(), {centre, ia, ib});
      else i.insert(i.end(), {centre, ib, ia});
    }
  }
}

void LitBatch::ellipsoid(const M4& m, Rgb c, int sides, int rings, float layer, Shade s, bool dome) {
  float nm[9];
  normal_matrix(m, nm);
  sides = std::clamp(sides, 3, 16);
  const Circle& ring = circle_of(sides);
  const float lat0 = dome ? 0.0f : -kPi / 2;
  const int bands = dome ? std::max(1, rings / 2) : rings;
  const uint32_t first = static_cast<uint32_t>(v.size());
  // Rings from the bottom (or the equator) up; the top pole closes it.
  for (int r = 0; r < bands; ++r) {
    const float lat = lat0 + (kPi / 2 - lat0) * static_cast<float>(r) / static_cast<float>(bands);
    const float cl = std::cos(lat), sl = std::sin(lat);
    for (int k = 0; k < sides; ++k) {
      const Vec3 n{cl * ring.c[k], sl, cl * ring.s[k]};
      add(apply(m, n * 0.5f), apply_normal(nm, n), static_cast<float>(k) / static_cast<float>(sides), 0.5f - n.y * 0.5f,
          c, s.low + (s.high - s.low) * (n.y * 0.5f + 0.5f), layer);
    }
  }
  const uint32_t top = add(apply(m, {0, 0.5f, 0}), apply_normal(nm, {0, 1, 0}), 0.5f, 0, c, s.high, layer);
  auto at = [&](int r, int k) { return first + static_cast<uint32_t>(r * sides + (k % sides)); };
  // Wound so that the outside faces out (the same sense as the box's faces).
  for (int r = 0; r + 1 < bands; ++r)
    for (int k = 0; k < sides; ++k) quad(at(r, k), at(r + 1, k), at(r + 1, k + 1), at(r, k + 1));
  for (int k = 0; k < sides; ++k) i.insert(i.end(), {at(bands - 1, k), top, at(bands - 1, k + 1)});
  if (!dome) {
    // The bottom pole: the first ring is at the pole's latitude, so pull it in to one point.
    for (int k = 0; k < sides; ++k) {
      LitVertex& p = v[at(0, k)];
      const Vec3 q = apply(m, {0, -0.5f, 0});
      p.p[0] = q.x, p.p[1] = q.y, p.p[2] = q.z;
    }
  }
}

void LitBatch::capsule(const M4& m, Vec3 a, Vec3 b, float ra, float rb, Rgb c, int sides, float layer, Shade s) {
  sides = std::clamp(sides, 3, 16);
  const Circle& ring = circle_of(sides);
  const Vec3 along = b - a;
  const float len = std::max(length(along), 1e-4f);
  const Vec3 y = along * (1 / len);
  const Vec3 hint = std::fabs(y.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
  const Vec3 x = normalize(cross(y, hint)), z = cross(x, y);
  float nm[9];
  normal_matrix(m, nm);
  // Rings: the cap round `a` (two bands), the tube, the cap round `b`; a pole at each end.
  struct Ring {
    Vec3 centre;
    float radius, lean;  // lean: sin of the normal's tilt along the limb
  };
  constexpr float kMid = 0.70710678f;
  const Ring ringsv[] = {
      {a - y * (ra * kMid), ra * kMid, -kMid}, {a, ra, 0}, {b, rb, 0}, {b + y * (rb * kMid), rb * kMid, kMid}};
  const uint32_t first = static_cast<uint32_t>(v.size());
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < sides; ++k) {
      const Vec3 radial = x * ring.c[k] + z * ring.s[k];
      const float cl = std::sqrt(1 - ringsv[r].lean * ringsv[r].lean);
      const Vec3 n = radial * cl + y * ringsv[r].lean;
      const float ao = r < 2 ? s.low : s.high;
      add(apply(m, ringsv[r].centre + radial * ringsv[r].radius), apply_normal(nm, n),
          static_cast<float>(k) / static_cast<float>(sides), static_cast<float>(r) / 3, c, ao, layer);
    }
  const uint32_t pole_a = add(apply(m, a - y * ra), apply_normal(nm, y * -1.0f), 0.5f, 0, c, s.low, layer);
  const uint32_t pole_b = add(apply(m, b + y * rb), apply_normal(nm, y), 0.5f, 1, c, s.high, layer);
  auto at = [&](int r, int k) { return first + static_cast<uint32_t>(r * sides + (k % sides)); };
  // Facing out: the ring order runs along +y, the facets round it from x to z.
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < sides; ++k) quad(at(r, k), at(r + 1, k), at(r + 1, k + 1), at(r, k + 1));
  for (int k = 0; k < sides; ++k) {
    i.insert(i.end(), {pole_a, at(0, k), at(0, k + 1)});
    i.insert(i.end(), {at(3, k), pole_b, at(3, k + 1)});
  }
}

void FxBatch::sprite(Vec3 p, float radius, Vec3 right, Vec3 up, Rgb c, float alpha, FxShape shape) {
  const Vec3 r = right * radius, u = up * radius;
  const float s = static_cast<float>(shape);
  const FxVertex a{{p.x - r.x - u.x, p.y - r.y - u.y, p.z - r.z - u.z}, {-1, -1, s}, {c.r, c.g, c.b, alpha}},
      b{{p.x + r.x - u.x, p.y + r.y - u.y, p.z + r.z - u.z}, {1, -1, s}, {c.r, c.g, c.b, alpha}},
      cc{{p.x + r.x + u.x, p.y + r.y + u.y, p.z + r.z + u.z}, {1, 1, s}, {c.r, c.g, c.b, alpha}},
      d{{p.x - r.x + u.x, p.y - r.y + u.y, p.z - r.z + u.z}, {-1, 1, s}, {c.r, c.g, c.b, alpha}};
  v.insert(v.end(), {a, b, cc, a, cc, d});
}

void FxBatch::flat(Vec3 centre, Vec3 along, Vec3 across, Rgb c, float alpha) {
  const Vec3 p[4] = {centre - along - across, centre + along - across, centre + along + across,
                     centre - along + across};
  const float uv[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  FxVertex q[4];
  for (int k = 0; k < 4; ++k) q[k] = {{p[k].x, p[k].y, p[k].z}, {uv[k][0], uv[k][1], 0}, {c.r, c.g, c.b, alpha}};
  v.insert(v.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
}

void FxBatch::streak(Vec3 a, Vec3 b, float width, Vec3 eye, Rgb c, float alpha) {
  const Vec3 along = b - a;
  Vec3 side = cross(along, eye - (a + b) * 0.5f);
  if (dot(side, side) < 1e-12f) side = Vec3{width, 0, 0};
  side = normalize(side) * (width * 0.5f);
  const float s = static_cast<float>(kFxStreak);
  const FxVertex p0{{a.x - side.x, a.y - side.y, a.z - side.z}, {-1, 0, s}, {c.r, c.g, c.b, alpha}},
      p1{{a.x + side.x, a.y + side.y, a.z + side.z}, {1, 0, s}, {c.r, c.g, c.b, alpha}},
      p2{{b.x + side.x, b.y + side.y, b.z + side.z}, {1, 1, s}, {c.r, c.g, c.b, alpha}},
      p3{{b.x - side.x, b.y - side.y, b.z - side.z}, {-1, 1, s}, {c.r, c.g, c.b, alpha}};
  v.insert(v.end(), {p0, p1, p2, p0, p2, p3});
}

}  // namespace eng::desktop
