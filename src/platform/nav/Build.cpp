// The Recast build of a mesh: voxels, regions, contours, polygons, and Detour's tile of them.
// The web build has no Recast and takes every mesh from its bake (kCanBuild).
#include "platform/nav/Recipe.h"

#if !SHOOTER_NAV_BAKED_ONLY
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>

#include <memory>
#include <string>

#include "platform/core/Log.h"

namespace eng::nav {
namespace {

// Each early return in build_tile relies on these overloads: whatever Recast object is held at
// that point goes back through its own free function.
struct Deleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Deleter>;

// Recast reports through its context; only its errors matter to us.
class BuildContext : public rcContext {
 protected:
  // The text is built from msg and len, so nothing here counts on a terminating zero.
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR) warn("navigation: " + std::string(msg, static_cast<size_t>(len)));
  }
};

}  // namespace

// Runs the stages in a fixed order, each reading what the one before produced, and returns false
// at the first that fails. `tile` and `polygons` are written only at the very end, so a failure
// leaves both as they were. The bounds and grid in `r` must come from this same `geo`.
bool build_tile(const NavBuildSettings& s, const Recipe& r, const Geometry& geo, std::vector<unsigned char>& tile,
                int& polygons) {
  const rcConfig& cfg = r.cfg;
  if (r.coarsened)
    warn("navigation: level geometry spans " + std::to_string(cfg.bmax[0] - cfg.bmin[0]) + " x " +
         std::to_string(cfg.bmax[2] - cfg.bmin[2]) + " units; cell size raised to " + std::to_string(cfg.cs));

  BuildContext ctx;
  Owned<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return false;
  {
    // Marking only raises triangles within the slope limit to walkable. Steeper ones keep
    // RC_NULL_AREA but are still rasterized, so walls block the space they fill.
    std::vector<unsigned char> areas(static_cast<size_t>(geo.triangle_count()), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geo.verts.data(), geo.vertex_count(), geo.tris.data(),
                            geo.triangle_count(), areas.data());
    if (!rcRasterizeTriangles(&ctx, geo.verts.data(), geo.vertex_count(), geo.tris.data(), areas.data(),
                              geo.triangle_count(), *solid, cfg.walkableClimb))
      return false;
  }
  // The ledge filter has to follow the low-obstacle one, which would otherwise make spans walkable
  // again that it had ruled out. All three must run before the compact heightfield is made from
  // the spans' walkable marks.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return false;
  // Later stages read only the compact field, so the voxel grid's memory is released before they
  // allocate theirs.
  solid.reset();
  // Shrinks the floor by the agent's radius in cells, so a path for the agent's centre may follow
  // a polygon's edge without the body entering a wall.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
  // Watershed regions: the best polygons for open floors, and fast enough at this grid size.
  if (!rcBuildDistanceField(&ctx, *chf)) return false;
  // The border is 0 because the level is a single tile with no neighbours to match up with.
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

  Owned<rcContourSet> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) return false;
  Owned<rcPolyMesh> poly(rcAllocPolyMesh());
  if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) return false;
  Owned<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
    return false;
  if (poly->npolys == 0) return false;  // geometry, but nothing to stand on
  // Vertex indices are 16-bit and 0xffff marks an unused polygon slot, so 65534 vertices still
  // pass and 65535 do not.
  if (poly->nverts >= 0xffff) {
    warn("navigation: the level's mesh has too many vertices for one tile");
    return false;
  }
  // The default query filter only passes polygons with a flag set.
  for (int i = 0; i < poly->npolys; ++i) poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

  // Zeroed first, so the fields not set below, such as the tile coordinates and the off-mesh
  // connections, stay 0 or null.
  dtNavMeshCreateParams p{};
  p.verts = poly->verts;
  p.vertCount = poly->nverts;
  p.polys = poly->polys;
  p.polyAreas = poly->areas;
  p.polyFlags = poly->flags;
  p.polyCount = poly->npolys;
  p.nvp = poly->nvp;
  p.detailMeshes = detail->meshes;
  p.detailVerts = detail->verts;
  p.detailVertsCount = detail->nverts;
  p.detailTris = detail->tris;
  p.detailTriCount = detail->ntris;
  // These three are in world units, unlike their namesakes in cfg, which count voxels.
  p.walkableHeight = s.agent_height;
  p.walkableRadius = s.agent_radius;
  p.walkableClimb = s.agent_climb;
  rcVcopy(p.bmin, poly->bmin);
  rcVcopy(p.bmax, poly->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  // Detour allocates `data` itself, so it is copied into `tile` and released with dtFree, not
  // delete.
  if (!dtCreateNavMeshData(&p, &data, &size)) return false;
  tile.assign(data, data + size);
  dtFree(data);
  polygons = poly->npolys;
  return true;
}

}  // namespace eng::nav
#endif
