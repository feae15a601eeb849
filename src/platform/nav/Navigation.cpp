#include "platform/nav/Navigation.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/data/Describe.h"
#include "platform/data/Files.h"

namespace eng {

static_assert(sizeof(dtPolyRef) <= sizeof(uint64_t), "agents keep polygon references in 64 bits");

namespace {

// Snapping: generous horizontally, more so vertically (a point given at eye height, a spawn
// dropped from above). The wide search is the fallback for destinations off the map's edge.
constexpr float kSnapExtents[3] = {5, 10, 5};
constexpr float kWideExtents[3] = {25, 50, 25};
constexpr int kMaxNodes = 4096;
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxStraight = 1024;
// Beyond this many columns the voxel grid would take hundreds of megabytes: coarsen instead.
constexpr double kMaxGridCells = 4096.0 * 4096.0;

struct Deleter {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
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

// A baked mesh file: "NAVB", the format, the key of what the mesh was built from, the size of the
// mesh data and its checksum (all little-endian), then the data exactly as Detour made it.
// Bump the format whenever the build below would make other bytes from the same input (a
// step or a constant changes), so that no older bake is taken for the newer build's mesh.
constexpr uint32_t kBakeFormat = 1;
constexpr unsigned char kBakeMagic[4] = {'N', 'A', 'V', 'B'};
constexpr size_t kBakeHeader = 32;
constexpr uint64_t kMaxBakedBytes = 64u << 20;  // a damaged size field must not ask for gigabytes

// 64-bit FNV-1a. Values go in byte by byte, little-endian, so a key names the same input on
// any machine.
struct Fnv {
  uint64_t h = 14695981039346656037ull;
  void byte(unsigned v) {
    h ^= v & 0xffu;
    h *= 1099511628211ull;
  }
  void bytes(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) byte(p[i]);
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(v >> (8 * i));
  }
  void i32(int v) { u32(static_cast<uint32_t>(v)); }
  void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
};

void put_u32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put_u64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t get_u32(const unsigned char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
uint64_t get_u64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

std::string hex_key(uint64_t key) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(key));
  return buf;
}

// Whether `data` is laid out as one Detour tile of exactly `size` bytes. Detour itself only
// checks the magic and version, and reads the rest on trust.
bool tile_layout_fits(const unsigned char* data, size_t size) {
  if (size < sizeof(dtMeshHeader)) return false;
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  for (int c : counts)
    if (c < 0 || c > (1 << 24)) return false;
  auto part = [](size_t n) { return static_cast<size_t>(dtAlign4(static_cast<int>(n))); };
  const size_t total = part(sizeof(dtMeshHeader)) + part(sizeof(float) * 3 * size_t(h.vertCount)) +
                       part(sizeof(dtPoly) * size_t(h.polyCount)) + part(sizeof(dtLink) * size_t(h.maxLinkCount)) +
                       part(sizeof(dtPolyDetail) * size_t(h.detailMeshCount)) +
                       part(sizeof(float) * 3 * size_t(h.detailVertCount)) + part(4 * size_t(h.detailTriCount)) +
                       part(sizeof(dtBVNode) * size_t(h.bvNodeCount)) +
                       part(sizeof(dtOffMeshConnection) * size_t(h.offMeshConCount));
  return total == size && h.polyCount > 0;
}

float* v3(Vec3& v) { return &v.x; }
// Agents measure their way over the ground plan: a ramp costs no more than its run, and the
// height comes from the surface under them.
float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 is passed to Detour as float[3]");

// Triangles of the level geometry in world space, outward-facing (Recast reads a triangle's
// slope from its winding).
struct Geometry {
  std::vector<float> verts;
  std::vector<int> tris;

  void add_box(const OrientedBox& box) {
    const Quat r = box.rotation;
    const Vec3 base = box.center;
    const Vec3 half = box.half_extents;
    const Vec3 ax[3] = {r * Vec3{1, 0, 0}, r * Vec3{0, 1, 0}, r * Vec3{0, 0, 1}};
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
        if (dot(cross(pb - pa, pc - pa), out) < 0) std::swap(b, c);
        tris.insert(tris.end(), {first + a, first + b, first + c});
      }
    }
  }
  Vec3 corner(int i) const { return {verts[3 * i], verts[3 * i + 1], verts[3 * i + 2]}; }
  int vertex_count() const { return static_cast<int>(verts.size() / 3); }
  int triangle_count() const { return static_cast<int>(tris.size() / 3); }
};

Geometry gather(const Engine& e, const NavigationWorld::GeometrySource& source) {
  Geometry g;
  std::vector<OrientedBox> boxes;
  if (source) source(e, boxes);
  for (const OrientedBox& b : boxes) g.add_box(b);
  return g;
}

}  // namespace

struct NavigationWorld::Impl {
  NavBuildSettings settings;
  Owned<dtNavMesh> mesh;
  Owned<dtNavMeshQuery> query;
  dtQueryFilter filter;
  int polygons = 0;
  bool built = false;  // a build ran for this scene: no mesh now means none is coming
  // Bumped whenever the mesh changes: agents' polygon references are only good for one mesh.
  uint32_t version = 1;

  // Scratch for planning, sized once so planning never allocates.
  dtPolyRef corridor[kMaxPathPolys];
  float straight[kMaxStraight * 3];
  dtPolyRef straight_refs[kMaxStraight];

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

  bool build(const Engine& e);
  bool make_mesh(unsigned char* data, int size);
  bool copy_to_mesh(const std::vector<unsigned char>& data);
  bool read_baked(uint64_t key, std::vector<unsigned char>& data);
  dtPolyRef snap(Vec3 p, const float* extents, Vec3& out) const;
  void place(NavMeshAgent& a, Vec3 from);
  bool plan(NavMeshAgent& a);
  bool follow(NavMeshAgent& a, float dt);
};

// --- Building ---------------------------------------------------------------------------

namespace {

// The Recast configuration for a geometry, and the key of everything the mesh is made from.
// Moves the vertices as Recast is to see them.
struct Recipe {
  rcConfig cfg{};
  bool coarsened = false;
  uint64_t key = 0;
};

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

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::filesystem::path baked_file(const std::filesystem::path& dir, uint64_t key) {
  return dir / (hex_key(key) + ".navmesh");
}

}  // namespace

bool NavigationWorld::Impl::build(const Engine& e) {
  mesh.reset();
  query.reset();
  polygons = 0;
  ++version;
  built = true;
  origin = NavMeshOrigin::None;

  Geometry geo = gather(e, source);
  if (geo.tris.empty()) return false;
  const NavBuildSettings& s = settings;
  if (!last.data.empty() && last.settings == s && last.verts == geo.verts && last.tris == geo.tris) {
    if (!copy_to_mesh(last.data)) return false;
    polygons = last.polygons;
    origin = NavMeshOrigin::Reused;
    return true;
  }
  last = Built{s, geo.verts, geo.tris, {}, 0, 0};
  const Recipe r = recipe(s, geo);
  last.key = r.key;

  // Baked ahead of time from the same input, the mesh is the same bytes a build would make.
  if (std::vector<unsigned char> baked; !baked_dir.empty() && read_baked(r.key, baked)) {
    if (copy_to_mesh(baked)) {
      polygons = static_cast<const dtNavMesh&>(*mesh).getTile(0)->header->polyCount;
      last.data = std::move(baked);
      last.polygons = polygons;
      origin = NavMeshOrigin::Baked;
      return true;
    }
    refused.push_back(r.key);
    warn("navigation: baked mesh " + baked_file(baked_dir, r.key).string() +
         " was refused by Detour; building the mesh instead");
  }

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
  std::vector<unsigned char> kept(data, data + size);
  if (!make_mesh(data, size)) return false;
  polygons = poly->npolys;
  last.data = std::move(kept);
  last.polygons = polygons;
  origin = NavMeshOrigin::Built;
  return true;
}

// Detour works in its tile's data (the links are written into it), so it gets a copy.
bool NavigationWorld::Impl::copy_to_mesh(const std::vector<unsigned char>& data) {
  auto* copy = static_cast<unsigned char*>(dtAlloc(data.size(), DT_ALLOC_PERM));
  if (!copy) return false;
  std::copy(data.begin(), data.end(), copy);
  return make_mesh(copy, static_cast<int>(data.size()));
}

// The mesh data of the baked file for `key`, checked whole. No file is the quiet case (a
// geometry nobody baked, or one changed since); a file that is there but unusable is reported
// once, and the mesh is built instead.
bool NavigationWorld::Impl::read_baked(uint64_t key, std::vector<unsigned char>& data) {
  if (std::find(refused.begin(), refused.end(), key) != refused.end()) return false;
  const std::filesystem::path file = baked_file(baked_dir, key);
  std::string why;
  {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "rb"));
    if (!f) {
      if (errno == ENOENT || errno == ENOTDIR) return false;
      why = std::string("cannot be opened (") + std::strerror(errno) + ")";
    }
    unsigned char head[kBakeHeader];
    size_t got = 0;
    if (why.empty() && (got = std::fread(head, 1, kBakeHeader, f.get())) < kBakeHeader)
      why = std::ferror(f.get()) ? "cannot be read" : "is cut short (" + std::to_string(got) + " bytes)";
    uint64_t size = 0, sum = 0;
    if (why.empty()) {
      size = get_u64(head + 16);
      sum = get_u64(head + 24);
      if (!std::equal(kBakeMagic, kBakeMagic + 4, head)) why = "is not a baked navigation mesh";
      else if (get_u32(head + 4) != kBakeFormat)
        why = "has format " + std::to_string(get_u32(head + 4)) + ", not " + std::to_string(kBakeFormat);
      else if (get_u64(head + 8) != key)
        why = "holds the mesh of other geometry (key " + hex_key(get_u64(head + 8)) + ")";
      else if (size == 0 || size > kMaxBakedBytes)
        why = "gives an impossible size (" + std::to_string(size) + " bytes)";
    }
    if (why.empty()) {
      data.resize(static_cast<size_t>(size));
      got = std::fread(data.data(), 1, data.size(), f.get());
      if (got < data.size())
        why = std::ferror(f.get())
                  ? "cannot be read"
                  : "is cut short (" + std::to_string(got) + " of " + std::to_string(size) + " bytes of mesh)";
      else if (std::fgetc(f.get()) != EOF) why = "has bytes past its mesh";
    }
    if (why.empty()) {
      Fnv check;
      check.bytes(data.data(), data.size());
      if (check.h != sum) why = "is damaged (its checksum does not match)";
      else if (!tile_layout_fits(data.data(), data.size())) why = "holds no mesh this build of Detour reads";
    }
  }
  if (why.empty()) return true;
  data.clear();
  refused.push_back(key);
  warn("navigation: baked mesh " + file.string() + " " + why + "; building the mesh instead");
  return false;
}

// Takes `data` (dtAlloc'd) over, whether or not it succeeds.
bool NavigationWorld::Impl::make_mesh(unsigned char* data, int size) {
  Owned<dtNavMesh> nav(dtAllocNavMesh());
  if (!nav || dtStatusFailed(nav->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);  // still ours when init fails
    return false;
  }
  Owned<dtNavMeshQuery> q(dtAllocNavMeshQuery());
  if (!q || dtStatusFailed(q->init(nav.get(), kMaxNodes))) return false;
  mesh = std::move(nav);
  query = std::move(q);
  return true;
}

// --- Queries ----------------------------------------------------------------------------

dtPolyRef NavigationWorld::Impl::snap(Vec3 p, const float* extents, Vec3& out) const {
  dtPolyRef ref = 0;
  if (!query) return 0;
  Vec3 at;
  query->findNearestPoly(v3(p), extents, &filter, &ref, v3(at));
  // Detour picks among polygons whose bounds touch the box; the point itself may lie outside.
  if (!ref || std::fabs(at.x - p.x) > extents[0] || std::fabs(at.y - p.y) > extents[1] ||
      std::fabs(at.z - p.z) > extents[2])
    return 0;
  out = at;
  return ref;
}

// Puts the agent on the mesh at the point nearest to `from`, or marks it off the mesh.
void NavigationWorld::Impl::place(NavMeshAgent& a, Vec3 from) {
  a.mesh_version_ = version;
  a.seen_ = from;
  a.path_.clear();
  a.next_ = 0;
  a.planned_ = false;
  Vec3 at;
  a.poly_ = snap(from, kSnapExtents, at);
  a.warp_ = a.poly_ != 0;
  if (a.poly_) a.pos_ = at;
}

// A path from where the agent stands to its requested destination, or the nearest reachable
// point to it.
bool NavigationWorld::Impl::plan(NavMeshAgent& a) {
  a.path_.clear();
  a.next_ = 0;
  a.pending_ = false;
  a.resume_ = false;
  a.planned_ = false;
  a.destination_ = a.requested_;
  if (!a.poly_ || !query) return false;
  Vec3 target;
  dtPolyRef end_ref = snap(a.requested_, kSnapExtents, target);
  if (!end_ref) end_ref = snap(a.requested_, kWideExtents, target);
  if (!end_ref) return false;

  int count = 0;
  dtStatus st = query->findPath(static_cast<dtPolyRef>(a.poly_), end_ref, v3(a.pos_), v3(target), &filter, corridor,
                                &count, kMaxPathPolys);
  if (dtStatusFailed(st) || count == 0) return false;
  if (corridor[count - 1] != end_ref) {
    // Unreachable (or beyond the search): head for the closest point of the last polygon reached.
    Vec3 near;
    if (dtStatusSucceed(query->closestPointOnPoly(corridor[count - 1], v3(target), v3(near), nullptr))) target = near;
  }
  int n = 0;
  dtStatus sst = query->findStraightPath(v3(a.pos_), v3(target), corridor, count, straight, nullptr, straight_refs, &n,
                                         kMaxStraight, DT_STRAIGHTPATH_ALL_CROSSINGS);
  if (dtStatusFailed(sst) || n == 0) return false;
  a.planned_ = true;
  a.destination_ = target;
  if (n < 2) return true;  // already there
  a.resume_ = (st & (DT_OUT_OF_NODES | DT_BUFFER_TOO_SMALL)) || (sst & DT_BUFFER_TOO_SMALL);

  a.path_.resize(static_cast<size_t>(n));
  dtPolyRef last = static_cast<dtPolyRef>(a.poly_);
  for (int i = 0; i < n; ++i) {
    auto& w = a.path_[static_cast<size_t>(i)];
    w.p = {straight[3 * i], straight[3 * i + 1], straight[3 * i + 2]};
    // The end vertex carries no polygon; it lies in the last one crossed.
    if (straight_refs[i]) last = straight_refs[i];
    w.poly = last;
  }
  a.path_.back().to_end = 0;
  for (size_t i = a.path_.size() - 1; i-- > 0;)
    a.path_[i].to_end = a.path_[i + 1].to_end + flat_distance(a.path_[i].p, a.path_[i + 1].p);
  if (a.resume_) a.destination_ = a.path_.back().p;
  a.next_ = 1;
  a.poly_ = a.path_[0].poly;
  return true;
}

// Walks the agent along its path by speed x dt; true when it moved.
bool NavigationWorld::Impl::follow(NavMeshAgent& a, float dt) {
  float left = a.remaining_distance() - std::max(a.stopping_distance, 0.0f);
  float budget = std::min(std::max(a.speed, 0.0f) * dt, left);
  if (budget <= 0) return false;
  const bool to_end = budget >= left && a.stopping_distance <= 0;
  while (budget > 0 && a.next_ < a.path_.size()) {
    const auto& w = a.path_[a.next_];
    const float len = flat_distance(w.p, a.pos_);
    if (len <= budget) {
      a.pos_ = w.p;
      a.poly_ = w.poly;
      budget -= len;
      ++a.next_;
    } else {
      a.pos_ += (w.p - a.pos_) * (budget / len);
      budget = 0;
    }
  }
  if (to_end || a.next_ >= a.path_.size()) {
    a.pos_ = a.path_.back().p;
    a.poly_ = a.path_.back().poly;
    a.path_.clear();
    a.next_ = 0;
    // A path cut short by the search limits goes on from here.
    if (a.resume_) plan(a);
    return true;
  }
  // Waypoints sit on polygon edges; between them the detail mesh gives the surface height.
  float h;
  if (dtStatusSucceed(query->getPolyHeight(static_cast<dtPolyRef>(a.poly_), v3(a.pos_), &h))) a.pos_.y = h;
  return true;
}

// --- The world --------------------------------------------------------------------------

NavigationWorld::NavigationWorld(Engine& e, NavBuildSettings settings) : impl_(std::make_unique<Impl>()), engine_(e) {
  impl_->settings = settings;
}

NavigationWorld::~NavigationWorld() {
  for (NavMeshAgent* a : agents_) a->world_ = nullptr;
}

void NavigationWorld::set_geometry_source(GeometrySource source) { impl_->source = std::move(source); }

bool NavigationWorld::has_mesh() const { return impl_->mesh != nullptr; }
int NavigationWorld::polygon_count() const { return impl_->polygons; }
NavMeshOrigin NavigationWorld::mesh_origin() const { return impl_->origin; }

void NavigationWorld::set_baked_dir(std::filesystem::path dir) {
  impl_->baked_dir = std::move(dir);
  impl_->refused.clear();
}

bool NavigationWorld::save_baked(const std::filesystem::path& dir, std::filesystem::path& written,
                                 std::string& err) const {
  const Impl::Built& b = impl_->last;
  // The kept copy is the current mesh whenever there is one: every build that gives a mesh keeps it.
  if (!impl_->mesh || b.data.empty()) {
    err = "navigation: no mesh to bake";
    return false;
  }
  unsigned char head[kBakeHeader];
  std::copy(kBakeMagic, kBakeMagic + 4, head);
  put_u32(head + 4, kBakeFormat);
  put_u64(head + 8, b.key);
  put_u64(head + 16, b.data.size());
  Fnv sum;
  sum.bytes(b.data.data(), b.data.size());
  put_u64(head + 24, sum.h);

  written = baked_file(dir, b.key);
  std::filesystem::path part = written;
  part += ".part";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string bytes(reinterpret_cast<const char*>(head), sizeof head);
  bytes.append(reinterpret_cast<const char*>(b.data.data()), b.data.size());
  const char* step = "";
  int failed = write_durably(part, bytes, step);
  if (failed == 0) {
    std::filesystem::rename(part, written, ec);
    if (ec) {
      failed = ec.value();
      step = "replace the mesh file";
      std::filesystem::remove(part, ec);
    }
  }
  if (failed == 0) {
    step = "sync the folder";
    failed = sync_dir(dir);
  }
  if (failed != 0) {
    err = "navigation: cannot write " + written.string() + " (" + step + ": " + std::strerror(failed) + ")";
    return false;
  }
  return true;
}

void NavigationWorld::detach(NavMeshAgent* a) { std::erase(agents_, a); }

// The mesh is built at the first step of a new scene rather than when its file is read: the
// scene's start-ups (the level controller switching on the chosen level's group) decide
// which geometry is there to walk on.
void NavigationWorld::scene_built() { build_pending_ = true; }

void NavigationWorld::scene_ended() {
  build_pending_ = false;
  impl_->mesh.reset();
  impl_->query.reset();
  impl_->polygons = 0;
  impl_->built = false;
  impl_->origin = NavMeshOrigin::None;
  ++impl_->version;
}

bool NavigationWorld::rebuild() {
  impl_->build(engine_);
  // Agents walking or waiting re-plan on the new mesh at once, so none reads as pending.
  for (NavMeshAgent* a : agents_) {
    if (!a->alive()) continue;
    bool wanted = a->pending_ || a->has_path();
    if (!has_mesh()) {
      a->reset_path();
      continue;
    }
    impl_->place(*a, a->object().position());
    if (wanted) impl_->plan(*a);
  }
  return has_mesh();
}

void NavigationWorld::step(double game_dt) {
  if (build_pending_) {
    build_pending_ = false;
    rebuild();
  }
  if (game_dt <= 0 || !impl_->mesh) return;  // frozen: nothing moves, nobody warps
  const float dt = static_cast<float>(game_dt);
  Impl& w = *impl_;
  for (NavMeshAgent* a : agents_) {
    if (!a->alive() || !a->is_active_and_enabled()) continue;
    Object& o = a->object();
    const Vec3 now = o.position();
    if (a->mesh_version_ != w.version || now != a->seen_) {
      // Placed by game code (or a new mesh): stand on the mesh there and re-plan from it.
      bool wanted = a->pending_ || a->has_path();
      w.place(*a, now);
      if (a->poly_ && wanted) w.plan(*a);
    }
    if (!a->poly_) continue;
    const Vec3 from = a->pos_;
    const bool moved = a->has_path() && w.follow(*a, dt);
    if (moved || a->warp_) {
      o.set_position(a->pos_);
      a->seen_ = o.position();
      a->warp_ = false;
    }
    if (moved && a->update_rotation) {
      const Vec3 d = a->pos_ - from;
      if (d.x * d.x + d.z * d.z > 1e-10f) {
        const Vec3 f = o.forward();
        const float have = std::atan2(f.x, f.z);
        const float want = std::atan2(d.x, d.z);
        const float turn = std::remainder(want - have, 2 * kPi);
        const float most = deg2rad(std::max(a->angular_speed, 0.0f)) * dt;
        const float yaw = std::fabs(turn) <= most ? want : have + std::copysign(most, turn);
        o.set_rotation(Quat::axis_angle({0, 1, 0}, yaw));
      }
    }
  }
}

bool NavigationWorld::nearest_point(Vec3 p, Vec3& out, float search) const {
  const float ext[3] = {search, 2 * search, search};
  Vec3 at;
  if (!impl_->snap(p, ext, at)) return false;
  out = at;
  return true;
}

std::vector<Vec3> NavigationWorld::find_path(Vec3 from, Vec3 to) const {
  Impl& w = *impl_;
  std::vector<Vec3> out;
  Vec3 a, b;
  dtPolyRef ra = w.snap(from, kSnapExtents, a), rb = w.snap(to, kSnapExtents, b);
  if (!ra || !rb) return out;
  int count = 0;
  dtStatus st = w.query->findPath(ra, rb, v3(a), v3(b), &w.filter, w.corridor, &count, kMaxPathPolys);
  if (dtStatusFailed(st) || count == 0 || w.corridor[count - 1] != rb) return out;
  int n = 0;
  st = w.query->findStraightPath(v3(a), v3(b), w.corridor, count, w.straight, nullptr, nullptr, &n, kMaxStraight);
  if (dtStatusFailed(st)) return out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back({w.straight[3 * i], w.straight[3 * i + 1], w.straight[3 * i + 2]});
  return out;
}

// --- The agent --------------------------------------------------------------------------

NavMeshAgent::~NavMeshAgent() {
  if (world_) world_->detach(this);
}

void NavMeshAgent::attach() {
  if (world_) return;
  world_ = engine().system<NavigationWorld>();
  if (!world_) return;
  world_->agents_.push_back(this);
  path_.reserve(64);  // most paths; longer ones grow it once
}

void NavMeshAgent::on_start() { attach(); }

bool NavMeshAgent::set_destination(Vec3 target) {
  attach();
  if (!world_) return false;
  NavigationWorld::Impl& w = *world_->impl_;
  const Vec3 now = object().position();
  const bool current = mesh_version_ == w.version && now == seen_ && poly_ != 0;
  // The same point again (AI code re-sets it every frame): the path planned for it still holds.
  if (current && planned_ && target == requested_) return true;
  requested_ = target;
  destination_ = target;
  if (!w.mesh) {
    reset_path();
    pending_ = !w.built;  // kept for the mesh the scene will get
    return pending_;
  }
  if (!current) w.place(*this, now);
  return w.plan(*this);
}

void NavMeshAgent::reset_path() {
  path_.clear();
  next_ = 0;
  pending_ = false;
  resume_ = false;
  planned_ = false;
}

float NavMeshAgent::remaining_distance() const {
  if (!has_path()) return 0;
  return flat_distance(pos_, path_[next_].p) + path_[next_].to_end;
}

void NavMeshAgent::describe(TypeBuilder<NavMeshAgent>& t) {
  t.field("speed", &NavMeshAgent::speed);
  t.field("angular_speed", &NavMeshAgent::angular_speed);
  t.field("stopping_distance", &NavMeshAgent::stopping_distance);
  t.field("radius", &NavMeshAgent::radius);
  t.field("height", &NavMeshAgent::height);
  t.field("update_rotation", &NavMeshAgent::update_rotation);
}
ENG_COMPONENT(NavMeshAgent);

}  // namespace eng
