#include "platform/nav/Recipe.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>

#include <bit>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/nav/BakedFile.h"

namespace eng::nav {
namespace {

// Beyond this many columns the voxel grid would take hundreds of megabytes: coarsen instead.
constexpr double kMaxGridCells = 4096.0 * 4096.0;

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

}  // namespace eng::nav
