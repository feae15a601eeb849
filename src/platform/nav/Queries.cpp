// Questions to the mesh: the nearest point on it, a path between two points, and an agent's
// plan to its destination.
#include "platform/nav/Internal.h"

namespace eng {

using nav::flat_distance;
using nav::v3;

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
  dtPolyRef end_ref = snap(a.requested_, nav::kSnapExtents, target);
  if (!end_ref) end_ref = snap(a.requested_, nav::kWideExtents, target);
  if (!end_ref) return false;

  int count = 0;
  dtStatus st = query->findPath(static_cast<dtPolyRef>(a.poly_), end_ref, v3(a.pos_), v3(target), &filter, corridor,
                                &count, nav::kMaxPathPolys);
  if (dtStatusFailed(st) || count == 0) return false;
  if (corridor[count - 1] != end_ref) {
    // Unreachable (or beyond the search): head for the closest point of the last polygon reached.
    Vec3 near;
    if (dtStatusSucceed(query->closestPointOnPoly(corridor[count - 1], v3(target), v3(near), nullptr))) target = near;
  }
  int n = 0;
  dtStatus sst = query->findStraightPath(v3(a.pos_), v3(target), corridor, count, straight, nullptr, straight_refs, &n,
                                         nav::kMaxStraight, DT_STRAIGHTPATH_ALL_CROSSINGS);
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
  dtPolyRef ra = w.snap(from, nav::kSnapExtents, a), rb = w.snap(to, nav::kSnapExtents, b);
  if (!ra || !rb) return out;
  int count = 0;
  dtStatus st = w.query->findPath(ra, rb, v3(a), v3(b), &w.filter, w.corridor, &count, nav::kMaxPathPolys);
  if (dtStatusFailed(st) || count == 0 || w.corridor[count - 1] != rb) return out;
  int n = 0;
  st = w.query->findStraightPath(v3(a), v3(b), w.corridor, count, w.straight, nullptr, nullptr, &n, nav::kMaxStraight);
  if (dtStatusFailed(st)) return out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back({w.straight[3 * i], w.straight[3 * i + 1], w.straight[3 * i + 2]});
  return out;
}

}  // namespace eng
