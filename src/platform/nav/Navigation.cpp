#include "platform/nav/Navigation.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/data/Describe.h"
#include "platform/physics/Physics.h"

namespace eng {

static_assert(sizeof(dtPolyRef) <= sizeof(uint64_t), "agents keep polygon references in 64 bits");

namespace {

NavigationWorld* g_current = nullptr;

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

  void add_box(const Object& o, Vec3 center, Vec3 half) {
    const Quat r = o.rotation();
    const Vec3 base = o.position() + r * center;
    const Vec3 ax[3] = {r * Vec3{1, 0, 0}, r * Vec3{0, 1, 0}, r * Vec3{0, 0, 1}};
    const float h[3] = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    const int first = static_cast<int>(verts.size() / 3);
    for (int i = 0; i < 8; ++i) {
      Vec3 p = base + ax[0] * (i & 1 ? h[0] : -h[0]) + ax[1] * (i & 2 ? h[1] : -h[1]) +
               ax[2] * (i & 4 ? h[2] : -h[2]);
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

Geometry gather(const Engine& e) {
  Geometry g;
  e.for_each_object([&](Object& o) {
    if (!o.active_in_hierarchy()) return true;
    for (auto& comp : o.components()) {
      auto* c = dynamic_cast<const Collider*>(comp.get());
      if (!c || !c->is_static || c->is_trigger || !c->enabled) continue;
      if (auto* b = dynamic_cast<const BoxCollider*>(c)) {
        g.add_box(o, c->center, b->size * 0.5f);
      } else if (auto* s = dynamic_cast<const SphereCollider*>(c)) {
        g.add_box(o, c->center, Vec3{s->radius, s->radius, s->radius});
      } else if (auto* k = dynamic_cast<const CapsuleCollider*>(c)) {
        g.add_box(o, c->center, Vec3{k->radius, std::max(k->height * 0.5f, k->radius), k->radius});
      }
    }
    return true;
  });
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
  };
  Built last;

  bool build(const Engine& e);
  bool make_mesh(unsigned char* data, int size);
  dtPolyRef snap(Vec3 p, const float* extents, Vec3& out) const;
  void place(NavMeshAgent& a, Vec3 from);
  bool plan(NavMeshAgent& a);
  bool follow(NavMeshAgent& a, float dt);
};

// --- Building ---------------------------------------------------------------------------

bool NavigationWorld::Impl::build(const Engine& e) {
  mesh.reset();
  query.reset();
  polygons = 0;
  ++version;
  built = true;

  Geometry geo = gather(e);
  if (geo.tris.empty()) return false;
  const NavBuildSettings& s = settings;
  if (!last.data.empty() && last.settings == s && last.verts == geo.verts && last.tris == geo.tris) {
    auto* copy = static_cast<unsigned char*>(dtAlloc(last.data.size(), DT_ALLOC_PERM));
    if (!copy) return false;
    std::copy(last.data.begin(), last.data.end(), copy);
    if (!make_mesh(copy, static_cast<int>(last.data.size()))) return false;
    polygons = last.polygons;
    return true;
  }
  last = Built{s, geo.verts, geo.tris, {}, 0};

  rcConfig cfg{};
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
    warn("navigation: level geometry spans " + std::to_string(cfg.bmax[0] - cfg.bmin[0]) + " x " +
         std::to_string(cfg.bmax[2] - cfg.bmin[2]) + " units; cell size raised to " +
         std::to_string(cfg.cs));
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
  return true;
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
  dtStatus st = query->findPath(static_cast<dtPolyRef>(a.poly_), end_ref, v3(a.pos_), v3(target), &filter,
                                corridor, &count, kMaxPathPolys);
  if (dtStatusFailed(st) || count == 0) return false;
  if (corridor[count - 1] != end_ref) {
    // Unreachable (or beyond the search): head for the closest point of the last polygon reached.
    Vec3 near;
    if (dtStatusSucceed(query->closestPointOnPoly(corridor[count - 1], v3(target), v3(near), nullptr)))
      target = near;
  }
  int n = 0;
  dtStatus sst = query->findStraightPath(v3(a.pos_), v3(target), corridor, count, straight, nullptr,
                                         straight_refs, &n, kMaxStraight, DT_STRAIGHTPATH_ALL_CROSSINGS);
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

NavigationWorld::NavigationWorld(NavBuildSettings settings) : impl_(std::make_unique<Impl>()) {
  impl_->settings = settings;
  engine_ = Engine::current();
  previous_ = g_current;
  g_current = this;
}

NavigationWorld::~NavigationWorld() {
  for (NavMeshAgent* a : agents_) a->world_ = nullptr;
  // Out of the frame of the engine that last ran it, so that engine never calls a dead world
  // (one navigation world per engine; the engine has no way to ask which system it holds).
  if (engine_ && Engine::current() == engine_) engine_->set_system(Phase::Navigation, nullptr);
  if (g_current == this) g_current = previous_;
}

NavigationWorld* NavigationWorld::current() { return g_current; }

bool NavigationWorld::has_mesh() const { return impl_->mesh != nullptr; }
int NavigationWorld::polygon_count() const { return impl_->polygons; }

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
  ++impl_->version;
}

bool NavigationWorld::rebuild() {
  Engine* e = Engine::current();
  if (!e) return false;
  engine_ = e;
  impl_->build(*e);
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
  engine_ = Engine::current();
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
  world_ = NavigationWorld::current();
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
