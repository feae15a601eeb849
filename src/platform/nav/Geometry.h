#pragma once
// What a mesh is built from: the level's solid boxes (a geometry source hands them over) as
// triangles in world space, outward-facing (Recast reads a triangle's slope from its winding).
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/Navigation.h"

namespace eng::nav {

struct Geometry {
  std::vector<float> verts;  // x, y, z of each vertex
  std::vector<int> tris;     // three vertex indices a triangle

  void add_box(const OrientedBox& box);
  Vec3 corner(int i) const { return {verts[3 * i], verts[3 * i + 1], verts[3 * i + 2]}; }
  int vertex_count() const { return static_cast<int>(verts.size() / 3); }
  int triangle_count() const { return static_cast<int>(tris.size() / 3); }
};

// The boxes `source` finds in `e`'s scene, in its order, as triangles.
Geometry gather(const Engine& e, const NavigationWorld::GeometrySource& source);

}  // namespace eng::nav
