/*
 * Appends a cube, a sphere and a cylinder to a shared MeshBuilder, each returned as the range of
 * indices it added. Indices count from the start of the builder's vertex list, so the shapes may
 * follow one another in any order. Triangles run counter-clockwise seen from outside, and normals
 * are stored per vertex.
 */
#include "platform/desktop/Meshes.h"

#include <cmath>

namespace eng::desktop {

MeshRange build_cube(MeshBuilder& b) {
  MeshRange r = b.begin();
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (Vec3 n : normals) {
    // The helper axis must not be parallel to the normal, or the cross product would be zero; y
    // serves for all but the top and bottom faces.
    Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 w = cross(n, u);
    Vec3 c = n * 0.5f;
    uint32_t a = b.add(c - u * 0.5f - w * 0.5f, n), bb = b.add(c + u * 0.5f - w * 0.5f, n),
             cc = b.add(c + u * 0.5f + w * 0.5f, n), d = b.add(c - u * 0.5f + w * 0.5f, n);
    // Counter-clockwise seen from outside.
    if (dot(cross(u, w), n) > 0) b.quad(a, bb, cc, d);
    else b.quad(a, d, cc, bb);
  }
  b.end(r);
  return r;
}
MeshRange build_sphere(MeshBuilder& b) {
  MeshRange r = b.begin();
  constexpr int kSeg = 18, kRings = 12;
  uint32_t base = static_cast<uint32_t>(b.v.size());
  // Both loops include their end, giving 13 * 19 = 247 vertices. The seam column is stored twice,
  // so the quads below need no wrap-around.
  for (int y = 0; y <= kRings; ++y)
    for (int x = 0; x <= kSeg; ++x) {
      float th = kPi * static_cast<float>(y) / kRings, ph = 2 * kPi * static_cast<float>(x) / kSeg;
      Vec3 n{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
      b.add(n * 0.5f, n);
    }
  for (int y = 0; y < kRings; ++y)
    for (int x = 0; x < kSeg; ++x) {
      uint32_t a = base + y * (kSeg + 1) + x, c = a + kSeg + 1;
      b.quad(a, a + 1, c + 1, c);
    }
  b.end(r);
  return r;
}
MeshRange build_cylinder(MeshBuilder& b) {
  MeshRange r = b.begin();
  constexpr int kSeg = 18;
  for (int x = 0; x < kSeg; ++x) {
    float a0 = 2 * kPi * static_cast<float>(x) / kSeg, a1 = 2 * kPi * static_cast<float>(x + 1) / kSeg;
    Vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
    // Sides and caps keep separate rim vertices because their normals differ: 10 a segment, 180 in
    // all.
    uint32_t p = b.add(n0 * 0.5f + Vec3{0, -0.5f, 0}, n0), q = b.add(n1 * 0.5f + Vec3{0, -0.5f, 0}, n1),
             s = b.add(n1 * 0.5f + Vec3{0, 0.5f, 0}, n1), t = b.add(n0 * 0.5f + Vec3{0, 0.5f, 0}, n0);
    b.quad(p, t, s, q);
    for (float cap : {0.5f, -0.5f}) {
      Vec3 n{0, cap * 2, 0};
      uint32_t c = b.add({0, cap, 0}, n), e0 = b.add(n0 * 0.5f + Vec3{0, cap, 0}, n),
               e1 = b.add(n1 * 0.5f + Vec3{0, cap, 0}, n);
      if (cap > 0) b.i.insert(b.i.end(), {c, e1, e0});
      else b.i.insert(b.i.end(), {c, e0, e1});
    }
  }
  b.end(r);
  return r;
}

}  // namespace eng::desktop
