#pragma once
// The unit meshes the renderer draws everything with, built once into one vertex and index
// buffer: a cube, a sphere and a cylinder.
#include "platform/desktop/Gl.h"

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace eng::desktop {

enum class Mesh { Cube, Sphere, Cylinder };

struct Vertex {
  float p[3], n[3];
};
struct MeshRange {
  GLint first = 0;  // index offset
  GLsizei count = 0;
};
struct MeshBuilder {
  std::vector<Vertex> v;
  std::vector<uint32_t> i;
  MeshRange begin() const { return {static_cast<GLint>(i.size()), 0}; }
  void end(MeshRange& r) const { r.count = static_cast<GLsizei>(i.size()) - r.first; }
  uint32_t add(Vec3 p, Vec3 n) {
    v.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
    return static_cast<uint32_t>(v.size() - 1);
  }
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { i.insert(i.end(), {a, b, c, a, c, d}); }
};

// A unit cube (-0.5..0.5), a sphere of diameter 1 and a cylinder of diameter 1 and height 1.
MeshRange build_cube(MeshBuilder& b);
MeshRange build_sphere(MeshBuilder& b);
MeshRange build_cylinder(MeshBuilder& b);

}  // namespace eng::desktop
