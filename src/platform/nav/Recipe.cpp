#include "platform/nav/Recipe.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/nav/BakedFile.h"

namespace eng::nav {
namespace {

// Beyond this many columns the voxel grid would take hundreds of megabytes: coarsen instead.
constexpr double kMaxGridCells = 4096.0 * 4096.0;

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
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR) warn("navigation: " + std::string(msg, static_cast<size_t>(len)));
  }
};

}  // namespace

Recipe recipe(const NavBuildSettings& s, Geometry& geo) {
  Recipe r;
  rcConfig& cfg = r.cfg;
  cfg.cs = s.cell_size;
  cfg.ch = s.cell_height;
  // Recast rounds a surface up to the next voxel boundary. Boundaries at whole multiples of
  // the cell height, and the geometry a hair lower, keep floors at round heights exact (feet
  // on the floor); slopes still read up to about two cell heights high.
  for (size_t i = 1; i < geo.verts.size(); i += 3) geo.verts[i] -= 1e-3f;
  rcCalcBounds(geo.verts.data(), geo.vertex_count(), cfg.bmin, cfg.bmax);
  cfg.bmin[1] = std::floor(cfg.bmin[1] / cfg.ch) * cfg.ch;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (double(cfg.width) * cfg.height > kMaxGridCells) {
    cfg.cs *= static_cast<float>(std::sqrt(double(cfg.width) * cfg.height / kMaxGridCells));
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    r.coarsened = true;
  }
  cfg.walkableSlopeAngle = s.max_slope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agent_climb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs - 1e-4f));
  cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;

  // The key: the format, the machine's byte order (the data is Detour's native layout),
  // Detour's tile version, the settings, the whole configuration and the exact triangles.
  Fnv f;
  f.u32(kBakeFormat);
  f.byte(std::endian::native == std::endian::little);
  f.i32(DT_NAVMESH_MAGIC);
  f.i32(DT_NAVMESH_VERSION);
  for (float v : {s.cell_size, s.cell_height, s.agent_radius, s.agent_height, s.agent_climb, s.max_slope}) f.f32(v);
  for (int v : {cfg.width, cfg.height, cfg.tileSize, cfg.borderSize, cfg.walkableHeight, cfg.walkableClimb,
                cfg.walkableRadius, cfg.maxEdgeLen, cfg.minRegionArea, cfg.mergeRegionArea, cfg.maxVertsPerPoly})
    f.i32(v);
  for (float v : {cfg.cs, cfg.ch, cfg.bmin[0], cfg.bmin[1], cfg.bmin[2], cfg.bmax[0], cfg.bmax[1], cfg.bmax[2],
                  cfg.walkableSlopeAngle, cfg.maxSimplificationError, cfg.detailSampleDist, cfg.detailSampleMaxError})
    f.f32(v);
  f.i32(geo.vertex_count());
  for (float v : geo.verts) f.f32(v);
  f.i32(geo.triangle_count());
  for (int v : geo.tris) f.i32(v);
  r.key = f.h;
  return r;
}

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
    std::vector<unsigned char> areas(static_cast<size_t>(geo.triangle_count()), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geo.verts.data(), geo.vertex_count(), geo.tris.data(),
                            geo.triangle_count(), areas.data());
    if (!rcRasterizeTriangles(&ctx, geo.verts.data(), geo.vertex_count(), geo.tris.data(), areas.data(),
                              geo.triangle_count(), *solid, cfg.walkableClimb))
      return false;
  }
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return false;
  solid.reset();
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
  // Watershed regions: the best polygons for open floors, and fast enough at this grid size.
  if (!rcBuildDistanceField(&ctx, *chf)) return false;
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

  Owned<rcContourSet> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) return false;
  Owned<rcPolyMesh> poly(rcAllocPolyMesh());
  if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) return false;
  Owned<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
    return false;
  if (poly->npolys == 0) return false;  // geometry, but nothing to stand on
  if (poly->nverts >= 0xffff) {
    warn("navigation: the level's mesh has too many vertices for one tile");
    return false;
  }
  // The default query filter only passes polygons with a flag set.
  for (int i = 0; i < poly->npolys; ++i) poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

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
  if (!dtCreateNavMeshData(&p, &data, &size)) return false;
  tile.assign(data, data + size);
  dtFree(data);
  polygons = poly->npolys;
  return true;
}

}  // namespace eng::nav
