#pragma once
// What the navigation folder shares inside itself: the world's state around its Detour mesh.
// Never included from outside src/platform/nav.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/nav/Navigation.h"

namespace eng {

static_assert(sizeof(dtPolyRef) <= sizeof(uint64_t), "agents keep polygon references in 64 bits");
static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 is passed to Detour as float[3]");

namespace nav {

// Snapping: generous horizontally, more so vertically (a point given at eye height, a spawn
// dropped from above). The wide search is the fallback for destinations off the map's edge.
inline constexpr float kSnapExtents[3] = {5, 10, 5};
inline constexpr float kWideExtents[3] = {25, 50, 25};
inline constexpr int kMaxNodes = 4096;
inline constexpr int kMaxPathPolys = 1024;
inline constexpr int kMaxStraight = 1024;

struct DetourDeleter {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};

inline float* v3(Vec3& v) { return &v.x; }
// Agents measure their way over the ground plan: a ramp costs no more than its run, and the
// height comes from the surface under them.
inline float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace nav

struct NavigationWorld::Impl {
  NavBuildSettings settings;
  std::unique_ptr<dtNavMesh, nav::DetourDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, nav::DetourDeleter> query;
  dtQueryFilter filter;
  int polygons = 0;
  bool built = false;  // a build ran for this scene: no mesh now means none is coming
  // Bumped whenever the mesh changes: agents' polygon references are only good for one mesh.
  uint32_t version = 1;

  // Scratch for planning, sized once so planning never allocates.
  dtPolyRef corridor[nav::kMaxPathPolys];
  float straight[nav::kMaxStraight * 3];
  dtPolyRef straight_refs[nav::kMaxStraight];

  // The last mesh built, and what it was built from: a scene loaded again (a restart, a
  // level replayed) gives the same geometry, and Recast the same mesh, so it is not built again.
  struct Built {
    NavBuildSettings settings;
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> data;
    int polygons = 0;
    uint64_t key = 0;
  };
  Built last;
  NavMeshOrigin origin = NavMeshOrigin::None;

  std::filesystem::path baked_dir;
  std::vector<uint64_t> refused;  // keys whose baked file was reported unusable: not read again
  NavigationWorld::GeometrySource source;

  // World.cpp: the mesh of `e`'s scene, reused, baked or built.
  bool build(const Engine& e);
  bool make_mesh(unsigned char* data, int size);
  bool copy_to_mesh(const std::vector<unsigned char>& data);
  bool read_baked(uint64_t key, std::vector<unsigned char>& data);
  // Queries.cpp
  dtPolyRef snap(Vec3 p, const float* extents, Vec3& out) const;
  bool plan(NavMeshAgent& a);
  // Agents.cpp
  void place(NavMeshAgent& a, Vec3 from);
  bool follow(NavMeshAgent& a, float dt);
};

}  // namespace eng
