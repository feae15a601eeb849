/*
 * Turns the source's oriented boxes into one world-space triangle list, each box appending 8
 * vertices and 12 triangles in the order given, an order that the mesh key and the reuse check
 * both depend on.
 */
#include "platform/nav/Geometry.h"

#include <cmath>
#include <utility>

namespace eng::nav {

void Geometry::add_box(const OrientedBox& box) {
  const Quat r = box.rotation;
  const Vec3 base = box.center;
  const Vec3 half = box.half_extents;
  const Vec3 ax[3] = {r * Vec3{1, 0, 0}, r * Vec3{0, 1, 0}, r * Vec3{0, 0, 1}};
  // Absolute values keep a set bit of i on the positive side of its axis, as the face signs below
  // assume.
  const float h[3] = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
  const int first = static_cast<int>(verts.size() / 3);
  for (int i = 0; i < 8; ++i) {
    Vec3 p = base + ax[0] * (i & 1 ? h[0] : -h[0]) + ax[1] * (i & 2 ? h[1] : -h[1]) + ax[2] * (i & 4 ? h[2] : -h[2]);
    verts.insert(verts.end(), {p.x, p.y, p.z});
  }
  // Each face: the axis it faces along, its sign, and its corners (bit patterns) in a ring.
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (int f = 0; f < 6; ++f) {
    const Vec3 out = ax[f / 2] * (f % 2 ? 1.0f : -1.0f);
    const int* q = kFaces[f];
    for (int t = 0; t < 2; ++t) {
      int a = q[0], b = q[1 + t], c = q[2 + t];
      Vec3 pa = corner(first + a), pb = corner(first + b), pc = corner(first + c);
      // Unrotated, face 0 starts with corners 0, 2, 6, whose normal points to +x while `out` is
      // -x, so they become 0, 6, 2.
      if (dot(cross(pb - pa, pc - pa), out) < 0) std::swap(b, c);
      tris.insert(tris.end(), {first + a, first + b, first + c});
    }
  }
}

Geometry gather(const Engine& e, const NavigationWorld::GeometrySource& source) {
  Geometry g;
  std::vector<OrientedBox> boxes;
  if (source) source(e, boxes);
  for (const OrientedBox& b : boxes) g.add_box(b);
  return g;
}

}  // namespace eng::nav
