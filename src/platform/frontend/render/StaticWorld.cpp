#include "platform/frontend/render/StaticWorld.h"

#include <algorithm>
#include <cmath>

namespace eng::desktop {
namespace {

constexpr float kRayReach = 3.0f;  // how far around a point other boxes darken it
constexpr int kRays = 16;
constexpr float kSunReach = 1e6f;  // a ray towards the sun: any box on its way
// Slack on the world bounds of a box, for the rounding of its turned corners: a box is skipped
// only when it lies surely out of a ray's way.
constexpr float kSlack = 0.01f;

// The ground cell (of 4 x 4 units) of a coordinate.
int cell(float v) { return static_cast<int>(std::floor(v / 4)); }

// A box as the rays meet it: its turn undone once, and its world bounds for a quick miss.
struct RayBox {
  Vec3 centre, half, lo, hi;
  Quat inv;
  bool turned = false;  // an unturned box takes no rotation at all (the same numbers, cheaper)

  explicit RayBox(const StaticBox& b) : centre(b.centre), half(b.half), inv(b.rotation.inverse()) {
    turned = !(b.rotation.x == 0 && b.rotation.y == 0 && b.rotation.z == 0 && b.rotation.w == 1);
    lo = {1e30f, 1e30f, 1e30f};
    hi = {-1e30f, -1e30f, -1e30f};
    for (int c = 0; c < 8; ++c) {
      const Vec3 p =
          b.centre + b.rotation * Vec3{c & 1 ? half.x : -half.x, c & 2 ? half.y : -half.y, c & 4 ? half.z : -half.z};
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  }
  // Whether the box lies wholly behind the plane through `p` facing `n`, where no ray of the
  // hemisphere about `n` goes.
  bool behind(Vec3 p, Vec3 n) const {
    const float reach =
        (hi.x - lo.x) * std::fabs(n.x) + (hi.y - lo.y) * std::fabs(n.y) + (hi.z - lo.z) * std::fabs(n.z);
    return dot((lo + hi) * 0.5f - p, n) + reach * 0.5f < -kSlack;
  }
  Vec3 local(Vec3 v) const { return turned ? inv * v : v; }
  // How far `p` lies from the box's world bounds, squared.
  float outside2(Vec3 p) const {
    const float x = std::max({lo.x - p.x, 0.0f, p.x - hi.x}), y = std::max({lo.y - p.y, 0.0f, p.y - hi.y}),
                z = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
    return x * x + y * y + z * z;
  }
};

// Where the ray from `o` along `d` (both in the box's own axes, about its centre) first meets a
// box of half size `h`, or `reach` when it does not within it.
float ray_box(Vec3 o, Vec3 d, Vec3 h, float reach) {
  float t0 = 0, t1 = reach;
  const float oo[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z}, hh[3] = {h.x, h.y, h.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(dd[i]) < 1e-7f) {
      if (oo[i] < -hh[i] || oo[i] > hh[i]) return reach;
      continue;
    }
    float a = (-hh[i] - oo[i]) / dd[i], c = (hh[i] - oo[i]) / dd[i];
    if (a > c) std::swap(a, c);
    t0 = std::max(t0, a);
    t1 = std::min(t1, c);
    if (t0 > t1) return reach;
  }
  return t0;
}

// Box numbers listed by ground cell, all in one block over the cells the boxes cover: a cell's
// boxes are a run, in the order they were added. Over a very wide level, cells are merged two by
// two along each side until the block is of a sane size (a cell then lists a few more boxes).
class CellIndex {
 public:
  void add(int x0, int x1, int z0, int z1, int box) { spans_.push_back({x0, x1, z0, z1, box}); }
  void finish() {
    if (spans_.empty()) return;
    int x0 = spans_[0].x0, x1 = spans_[0].x1, z0 = spans_[0].z0, z1 = spans_[0].z1;
    for (const Span& s : spans_)
      x0 = std::min(x0, s.x0), x1 = std::max(x1, s.x1), z0 = std::min(z0, s.z0), z1 = std::max(z1, s.z1);
    constexpr int64_t kMostCells = 1 << 20;
    while ((static_cast<int64_t>(x1 >> shift_) - (x0 >> shift_) + 1) * ((z1 >> shift_) - (z0 >> shift_) + 1) >
           kMostCells)
      ++shift_;
    x0_ = x0 >> shift_, z0_ = z0 >> shift_;
    w_ = (x1 >> shift_) - x0_ + 1, h_ = (z1 >> shift_) - z0_ + 1;
    start_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_) + 1, 0);
    auto each = [&](const Span& s, auto&& f) {
      for (int x = (s.x0 >> shift_) - x0_; x <= (s.x1 >> shift_) - x0_; ++x)
        for (int z = (s.z0 >> shift_) - z0_; z <= (s.z1 >> shift_) - z0_; ++z) f(static_cast<size_t>(x) * h_ + z);
    };
    for (const Span& s : spans_) each(s, [&](size_t c) { ++start_[c + 1]; });
    for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    std::vector<uint32_t> next(start_.begin(), start_.end() - 1);
    boxes_.resize(start_.back());
    for (const Span& s : spans_) each(s, [&](size_t c) { boxes_[next[c]++] = s.box; });
    spans_ = {};
  }
  struct Run {
    const int *first, *last;
    const int* begin() const { return first; }
    const int* end() const { return last; }
  };
  Run at(int x, int z) const {
    x = (x >> shift_) - x0_, z = (z >> shift_) - z0_;
    if (start_.empty() || x < 0 || z < 0 || x >= w_ || z >= h_) return {nullptr, nullptr};
    const size_t c = static_cast<size_t>(x) * static_cast<size_t>(h_) + static_cast<size_t>(z);
    return {boxes_.data() + start_[c], boxes_.data() + start_[c + 1]};
  }

 private:
  struct Span {
    int x0, x1, z0, z1, box;
  };
  std::vector<Span> spans_;
  std::vector<uint32_t> start_;  // cell c's boxes: boxes_[start_[c]] to boxes_[start_[c + 1]]
  std::vector<int> boxes_;
  int x0_ = 0, z0_ = 0, w_ = 0, h_ = 0, shift_ = 0;
};

// Boxes by the ground cells (of 4 x 4 units) their reach covers, so a point asks only its
// neighbours; floors, which cover everything, are asked always.
class Occluders {
 public:
  explicit Occluders(const std::vector<StaticBox>& boxes) {
    prepared_.reserve(boxes.size());
    for (size_t k = 0; k < boxes.size(); ++k) {
      const StaticBox& b = boxes[k];
      prepared_.emplace_back(b);
      if (b.floor) {
        floors_.push_back(static_cast<int>(k));
        continue;
      }
      const float r = length(b.half) + kRayReach;
      grid_.add(cell(b.centre.x - r), cell(b.centre.x + r), cell(b.centre.z - r), cell(b.centre.z + r),
                static_cast<int>(k));
    }
    grid_.finish();
    // Directions over the hemisphere about +y, denser towards the top (cosine-weighted): the
    // sky overhead lights a surface more than the sky at its horizon.
    for (int k = 0; k < kRays; ++k) {
      const float r = std::sqrt((static_cast<float>(k) + 0.5f) / kRays), a = 2.39996323f * static_cast<float>(k);
      dirs_[k] = {r * std::cos(a), std::sqrt(1 - r * r), r * std::sin(a)};
    }
  }

  float at(Vec3 p, Vec3 n, int self) const {
    // An orthonormal frame about the normal.
    const Vec3 t = normalize(std::fabs(n.y) < 0.9f ? cross(n, Vec3{0, 1, 0}) : cross(n, Vec3{1, 0, 0}));
    const Vec3 s = cross(t, n);
    const Vec3 from = p + n * 0.02f;
    Vec3 dir[kRays];
    float nearest[kRays];
    for (int r = 0; r < kRays; ++r) {
      dir[r] = t * dirs_[r].x + n * dirs_[r].y + s * dirs_[r].z;
      nearest[r] = kRayReach;
    }
    // Each box near enough is met by all the rays at once; one out of reach by none of them.
    auto meet = [&](int k) {
      const RayBox& b = prepared_[static_cast<size_t>(k)];
      if (k == self || b.outside2(from) > (kRayReach + kSlack) * (kRayReach + kSlack) || b.behind(from, n)) return;
      const Vec3 o = b.local(from - b.centre);
      for (int r = 0; r < kRays; ++r) nearest[r] = std::min(nearest[r], ray_box(o, b.local(dir[r]), b.half, kRayReach));
    };
    for (int k : grid_.at(cell(p.x), cell(p.z))) meet(k);
    for (int k : floors_) meet(k);
    float blocked = 0;
    for (float d : nearest) blocked += 1 - d / kRayReach;
    return std::clamp(1 - 1.15f * blocked / kRays, 0.3f, 1.0f);
  }

 private:
  std::vector<RayBox> prepared_;
  CellIndex grid_;
  std::vector<int> floors_;
  Vec3 dirs_[kRays];
};

// The sun's rays against the boxes that cast shadows. Every point of a ray towards the sun lies
// over one point of the ground (along the rays), so a box can block it only if its shadow on
// the ground covers that point: the boxes are listed by the ground cells their shadows cover.
class SunRays {
 public:
  SunRays(const std::vector<StaticBox>& boxes, Vec3 sun) : sun_(sun) {
    if (sun_.y < 0.05f) return;  // a sun on the horizon: no shadows worth the count
    const float along[3] = {sun_.x, sun_.y, sun_.z};
    for (int i = 0; i < 3; ++i) step_[i] = std::fabs(along[i]) < 1e-20f ? 0 : 1 / along[i];
    prepared_.reserve(boxes.size());
    for (size_t k = 0; k < boxes.size(); ++k) {
      const StaticBox& b = boxes[k];
      prepared_.push_back({RayBox(b), {}, b.scenery});
      prepared_.back().sun = prepared_.back().box.local(sun_);
      if (b.floor) continue;
      float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
      for (int c = 0; c < 8; ++c) {
        const Vec3 p = b.centre + b.rotation * Vec3{c & 1 ? b.half.x : -b.half.x, c & 2 ? b.half.y : -b.half.y,
                                                    c & 4 ? b.half.z : -b.half.z};
        float gx, gz;
        ground(p, gx, gz);
        x0 = std::min(x0, gx), x1 = std::max(x1, gx), z0 = std::min(z0, gz), z1 = std::max(z1, gz);
      }
      grid_.add(cell(x0), cell(x1), cell(z0), cell(z1), static_cast<int>(k));
    }
    grid_.finish();
  }

  // Whether the sun reaches the point of a surface facing `n` (that of box `self`).
  bool lit(Vec3 p, Vec3 n, int self) const {
    if (sun_.y < 0.05f || dot(n, sun_) <= 0) return false;
    float gx, gz;
    ground(p, gx, gz);
    const CellIndex::Run near = grid_.at(cell(gx), cell(gz));
    if (near.begin() == near.end()) return true;
    const Vec3 from = p + n * 0.03f;
    const bool scenery = self >= 0 && prepared_[static_cast<size_t>(self)].scenery;
    for (int k : near) {
      const Caster& c = prepared_[static_cast<size_t>(k)];
      // The ray only climbs: a box wholly below where it starts is never on its way.
      if (k == self || (!scenery && c.scenery) || c.box.hi.y + kSlack < from.y || misses(c.box, from)) continue;
      if (ray_box(c.box.local(from - c.box.centre), c.sun, c.box.half, kSunReach) < kSunReach) return false;
    }
    return true;
  }

 private:
  struct Caster {
    RayBox box;
    Vec3 sun;  // towards the sun in the box's own axes
    bool scenery;
  };
  // Whether the ray towards the sun surely passes by the box's world bounds: a test without a
  // turn or a division, before the exact one.
  bool misses(const RayBox& b, Vec3 from) const {
    float t0 = 0, t1 = kSunReach;
    const float o[3] = {from.x, from.y, from.z}, lo[3] = {b.lo.x, b.lo.y, b.lo.z}, hi[3] = {b.hi.x, b.hi.y, b.hi.z};
    for (int i = 0; i < 3; ++i) {
      if (!step_[i]) {
        if (o[i] < lo[i] - kSlack || o[i] > hi[i] + kSlack) return true;
        continue;
      }
      float a = (lo[i] - kSlack - o[i]) * step_[i], c = (hi[i] + kSlack - o[i]) * step_[i];
      if (a > c) std::swap(a, c);
      t0 = std::max(t0, a);
      t1 = std::min(t1, c);
    }
    return t0 > t1 + kSlack;
  }
  void ground(Vec3 p, float& x, float& z) const {
    const float t = p.y / sun_.y;
    x = p.x - sun_.x * t;
    z = p.z - sun_.z * t;
  }

  Vec3 sun_;
  float step_[3] = {0, 0, 0};  // 1 / the sun's direction by axis, 0 along an axis it keeps to
  std::vector<Caster> prepared_;
  CellIndex grid_;
};

// The cells of the level by how the sun falls on them.
struct Cells {
  std::vector<uint32_t> baked, edged;  // indices: wholly lit or shaded; crossed by a shadow's edge
  // Where no shadow map is read, a cell a shadow's edge crosses is cut in four, again and again
  // down to this size, so that the sun baked at the corners draws the shadow's outline instead
  // of a smudge over the whole cell.
  float finest = 0;  // 0: never cut; coarser with the distance beyond 12 units from the eye
  Vec3 eye;

  // A quad whose corners' sun is known, sorted by whether a shadow's edge crosses it: the sun is
  // asked again at the middles of its sides and at its middle.
  void add(LitBatch& b, const SunRays& sun, uint32_t a, uint32_t bb, uint32_t c, uint32_t d, Vec3 n, int self,
           bool sunward, bool scenery) {
    auto at = [&](uint32_t i) { return Vec3{b.v[i].p[0], b.v[i].p[1], b.v[i].p[2]}; };
    bool edge = false;
    const Vec3 pa = at(a), pb = at(bb), pc = at(c), pd = at(d);
    if (sunward) {
      const float s0 = b.v[a].sun;
      edge = b.v[bb].sun != s0 || b.v[c].sun != s0 || b.v[d].sun != s0;
      for (Vec3 q : {(pa + pb) * 0.5f, (pb + pc) * 0.5f, (pc + pd) * 0.5f, (pd + pa) * 0.5f, (pa + pc) * 0.5f})
        if (!edge && (sun.lit(q, n, self) ? 1.0f : 0.0f) != s0) edge = true;
    }
    const float side = std::max(length(pb - pa), length(pd - pa));
    // Scenery is never cut: it is seen from afar, or lies flat on a face, and its corners' sun is
    // as fine a shadow as it needs.
    if (edge && !scenery && finest > 0 && side > finest * std::max(1.0f, length(pa - eye) / 12)) {
      // The corners' middles, their sun asked anew; the rest (texture, paint, occlusion) blended.
      auto middle = [&](std::initializer_list<uint32_t> of) {
        LitVertex m{};
        const float k = 1.0f / static_cast<float>(of.size());
        float col[4] = {0, 0, 0, 0};
        for (uint32_t i : of) {
          const LitVertex& o = b.v[i];
          for (int q = 0; q < 3; ++q) m.p[q] += o.p[q] * k;
          for (int q = 0; q < 2; ++q) m.uv[q] += o.uv[q] * k;
          for (int q = 0; q < 4; ++q) col[q] += static_cast<float>(o.c[q]) * k;
        }
        const LitVertex& first = b.v[*of.begin()];
        std::copy(std::begin(first.n), std::end(first.n), m.n);
        for (int q = 0; q < 4; ++q) m.c[q] = static_cast<uint8_t>(std::lround(col[q]));
        m.layer = first.layer;
        m.sun = sun.lit({m.p[0], m.p[1], m.p[2]}, n, self) ? 1.0f : 0.0f;
        b.v.push_back(m);
        return static_cast<uint32_t>(b.v.size() - 1);
      };
      const uint32_t ab = middle({a, bb}), bc = middle({bb, c}), cd = middle({c, d}), da = middle({d, a}),
                     mid = middle({a, bb, c, d});
      add(b, sun, a, ab, mid, da, n, self, sunward, scenery);
      add(b, sun, ab, bb, bc, mid, n, self, sunward, scenery);
      add(b, sun, mid, bc, c, cd, n, self, sunward, scenery);
      add(b, sun, da, mid, cd, d, n, self, sunward, scenery);
      return;
    }
    std::vector<uint32_t>& to = edge && !scenery ? edged : baked;
    to.insert(to.end(), {a, bb, c, a, c, d});
  }
};

// How large the cells of a surface this far from the eye may be: a cell never shrinks to a few
// pixels on screen, where a software renderer would pay for a whole block of pixels for each
// of its triangles, yet stays small enough near the eye to carry the occlusion's shading.
float cell_at(float distance) { return distance < 12 ? 1.5f : distance < 30 ? 3.0f : distance < 60 ? 6.0f : 12.0f; }

// Cut points from 0 to `len`, `cell` apart at most, and with `fine_start` the first ones close
// (the foot of a wall, where the ground darkens it most).
std::vector<float> cuts(float len, float cell, bool fine_start) {
  std::vector<float> c{0};
  if (fine_start)
    for (float f : {0.35f, 1.0f})
      if (f < len - 0.2f) c.push_back(f);
  const float from = c.back(), rest = len - from;
  const int n = std::max(1, static_cast<int>(std::ceil(rest / cell - 1e-4f)));
  for (int k = 1; k <= n; ++k) c.push_back(from + rest * static_cast<float>(k) / static_cast<float>(n));
  return c;
}

// Cut points over -half..half, fine round `eye` and coarser away from it, each on a multiple of
// the step it ends (2, 4, 8, 16, 32, 64 or 128 units, at most `largest`; as for `near` at the least, the
// distance from the eye to the nearest of the floor), so that neighbouring cells meet at
// their corners and a 4-unit checker falls on cell edges where the cells are no larger.
std::vector<float> floor_cuts(float half, float eye, float largest, float near = 0) {
  auto step_at = [&](float along) {
    const float d = std::max(along, near);
    const float s = d < 12    ? 2.0f
                    : d < 30  ? 4.0f
                    : d < 60  ? 8.0f
                    : d < 100 ? 16.0f
                    : d < 160 ? 32.0f
                    : d < 300 ? 64.0f
                              : 128.0f;
    return std::min(s, largest);
  };
  std::vector<float> c{-half, half};
  const float e = std::clamp(std::round(eye / 2) * 2, -half, half);
  if (e > -half && e < half) c.push_back(e);
  for (float x = e; x < half;) {
    const float step = step_at(x - e);
    x = (std::floor(x / step + 1e-4f) + 1) * step;
    if (x < half - 1e-3f) c.push_back(x);
  }
  for (float x = e; x > -half;) {
    const float step = step_at(e - x);
    x = (std::ceil(x / step - 1e-4f) - 1) * step;
    if (x > -half + 1e-3f) c.push_back(x);
  }
  std::sort(c.begin(), c.end());
  c.erase(std::unique(c.begin(), c.end(), [](float a, float b) { return std::fabs(a - b) < 1e-3f; }), c.end());
  return c;
}

// Whether the faces along `axis` of a scenery box are the edges of a slab (a window on a wall, a
// marking on a road): thin along one other axis alone, a few centimetres no one sees.
bool slab_edge(const StaticBox& b, int axis) {
  constexpr float kThin = 0.125f;  // half of a quarter metre
  const float h[3] = {b.half.x, b.half.y, b.half.z};
  int thin = -1, count = 0;
  for (int a = 0; a < 3; ++a)
    if (h[a] < kThin) thin = a, ++count;
  return count == 1 && axis != thin;
}

void add_box(LitBatch& out, Cells& walls, Cells& tops, const std::vector<StaticBox>& boxes, const Occluders& occ,
             const SunRays& sun, Vec3 sun_dir, int self, bool skip_bottom, Vec3 eye) {
  const StaticBox& b = boxes[self];
  const Vec3 ax[3] = {b.rotation * Vec3{1, 0, 0}, b.rotation * Vec3{0, 1, 0}, b.rotation * Vec3{0, 0, 1}};
  const float h[3] = {b.half.x, b.half.y, b.half.z};
  const float tile = material_tile(b.material), layer = static_cast<float>(b.material);
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {-1.0f, 1.0f}) {
      if (axis == 1 && side < 0 && (skip_bottom || b.scenery)) continue;  // nobody looks up at scenery
      if (b.scenery && slab_edge(b, axis)) continue;
      const int ia = axis == 1 ? 0 : axis == 0 ? 2 : 0, ib = axis == 1 ? 2 : 1;
      const Vec3 n = ax[axis] * side, c = b.centre + ax[axis] * (h[axis] * side);
      const bool upright = std::fabs(n.y) < 0.5f;
      Cells& cells = upright ? walls : tops;
      const float away = std::max(0.0f, length(c - eye) - std::sqrt(h[ia] * h[ia] + h[ib] * h[ib]));
      // Scenery takes a face whole (or in cells of 24 m, for the haze's sake) and no rays for its
      // occlusion: the foot of an upright face darkens as it meets the ground.
      const float cell = b.scenery ? 24 : cell_at(away);
      const std::vector<float> cu = cuts(2 * h[ia], cell, false),
                               cv = cuts(2 * h[ib], cell, !b.scenery && upright && axis != 1 && away < 30);
      std::vector<uint32_t> idx(cu.size() * cv.size());
      for (size_t j = 0; j < cv.size(); ++j)
        for (size_t i = 0; i < cu.size(); ++i) {
          const Vec3 p = c + ax[ia] * (cu[i] - h[ia]) + ax[ib] * (cv[j] - h[ib]);
          const float ao = !b.scenery ? occ.at(p, n, self)
                           : upright  ? std::clamp(0.7f + 0.12f * p.y, 0.7f, 1.0f)
                                      : 1.0f;
          // Upright faces take their texture's height from the world, so stacked boxes and the
          // courses of a wall line up with the ground; lying ones from their own axes.
          const float u = cu[i] / tile, t = upright ? -p.y / tile : cv[j] / tile;
          idx[j * cu.size() + i] =
              out.add(p, n, u, t, scaled(b.color, mottle(p)), ao, layer, sun.lit(p, n, self) ? 1.0f : 0.0f);
        }
      const bool sunward = dot(n, sun_dir) > 0;
      for (size_t j = 0; j + 1 < cv.size(); ++j)
        for (size_t i = 0; i + 1 < cu.size(); ++i) {
          const uint32_t a = idx[j * cu.size() + i], bb = idx[j * cu.size() + i + 1],
                         cc = idx[(j + 1) * cu.size() + i + 1], d = idx[(j + 1) * cu.size() + i];
          const Vec3 pa{out.v[a].p[0], out.v[a].p[1], out.v[a].p[2]},
              pb{out.v[bb].p[0], out.v[bb].p[1], out.v[bb].p[2]}, pc{out.v[cc].p[0], out.v[cc].p[1], out.v[cc].p[2]};
          if (dot(cross(pb - pa, pc - pa), n) >= 0) cells.add(out, sun, a, bb, cc, d, n, self, sunward, b.scenery);
          else cells.add(out, sun, a, d, cc, bb, n, self, sunward, b.scenery);
        }
    }
}

// A floor's top, in cells of its own: fine where the level stands, coarse further out; the
// cells share their corners.
void add_floor(LitBatch& out, Cells& cells, const std::vector<StaticBox>& boxes, const Occluders& occ,
               const SunRays& sun, Vec3 sun_dir, int self, Vec3 eye, bool checker) {
  const StaticBox& b = boxes[self];
  const Vec3 ax = b.rotation * Vec3{1, 0, 0}, az = b.rotation * Vec3{0, 0, 1}, n = b.rotation * Vec3{0, 1, 0};
  const Vec3 top = b.centre + n * b.half.y;
  // Where the eye stands over the floor, in the floor's own axes.
  // The land round the level reaches the horizon: coarse out there, whatever the step.
  const float largest = b.scenery ? 128 : checker ? 4 : 16;
  const float ex = dot(eye - top, ax), ez = dot(eye - top, az);
  const float near = std::hypot(std::max(0.0f, std::fabs(ex) - b.half.x), std::max(0.0f, std::fabs(ez) - b.half.z));
  const std::vector<float> cx = floor_cuts(b.half.x, ex, largest, near), cz = floor_cuts(b.half.z, ez, largest, near);
  const float tile = material_tile(b.material), layer = static_cast<float>(b.material);
  // Each corner is shared by four cells: its vertex (its occlusion and its sun) is made once.
  constexpr uint32_t kUnmade = ~uint32_t{0};
  std::vector<uint32_t> corners(cx.size() * cz.size(), kUnmade);
  auto corner_at = [&](size_t i, size_t j) {
    uint32_t& made = corners[j * cx.size() + i];
    if (made != kUnmade) return made;
    const Vec3 p = top + ax * cx[i] + az * cz[j];
    // The land round a level lies in cells too coarse for the occlusion's short rays.
    const float ao = b.scenery ? 1.0f : occ.at(p, n, self);
    return made = out.add(p, n, cx[i] / tile, cz[j] / tile, scaled(b.color, mottle(p)), ao, layer,
                          sun.lit(p, n, self) ? 1.0f : 0.0f);
  };
  const bool sunward = dot(n, sun_dir) > 0;
  for (size_t j = 0; j + 1 < cz.size(); ++j)
    for (size_t i = 0; i + 1 < cx.size(); ++i) {
      uint32_t k[4];
      const size_t ci[4] = {i, i + 1, i + 1, i}, cj[4] = {j, j, j + 1, j + 1};
      for (int q = 0; q < 4; ++q) k[q] = corner_at(ci[q], cj[q]);
      const Vec3 p0{out.v[k[0]].p[0], out.v[k[0]].p[1], out.v[k[0]].p[2]},
          p1{out.v[k[1]].p[0], out.v[k[1]].p[1], out.v[k[1]].p[2]},
          p2{out.v[k[2]].p[0], out.v[k[2]].p[1], out.v[k[2]].p[2]};
      if (dot(cross(p1 - p0, p2 - p0), n) >= 0)
        cells.add(out, sun, k[0], k[1], k[2], k[3], n, self, sunward, b.scenery);
      else cells.add(out, sun, k[0], k[3], k[2], k[1], n, self, sunward, b.scenery);
    }
}

void add_caster(StaticWorldMesh& m, const StaticBox& b) {
  const uint32_t base = static_cast<uint32_t>(m.casters.size() / 3);
  Vec3 corner[8];
  for (int k = 0; k < 8; ++k) {
    const Vec3 local{k & 1 ? b.half.x : -b.half.x, k & 2 ? b.half.y : -b.half.y, k & 4 ? b.half.z : -b.half.z};
    corner[k] = b.centre + b.rotation * local;
    m.casters.insert(m.casters.end(), {corner[k].x, corner[k].y, corner[k].z});
    m.caster_min = {std::min(m.caster_min.x, corner[k].x), std::min(m.caster_min.y, corner[k].y),
                    std::min(m.caster_min.z, corner[k].z)};
    m.caster_max = {std::max(m.caster_max.x, corner[k].x), std::max(m.caster_max.y, corner[k].y),
                    std::max(m.caster_max.z, corner[k].z)};
  }
  // The six faces by their corners (bit 0 x, bit 1 y, bit 2 z), each wound from outside.
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  for (const auto& f : faces) {
    const Vec3 a = corner[f[0]], bb = corner[f[1]], c = corner[f[2]];
    const Vec3 centre = b.centre;
    const Vec3 out = (a + c) * 0.5f - centre;
    uint32_t q[4] = {base + f[0], base + f[1], base + f[2], base + f[3]};
    if (dot(cross(bb - a, c - a), out) < 0) std::swap(q[1], q[3]);
    m.caster_i.insert(m.caster_i.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
  }
}

// The vertices renumbered in the order the indices first use them: the cells' cut corners
// come out in the order the boxes were cut, far from where their ranges are drawn. A software
// renderer shades every vertex between the least and the greatest index a draw names, so each
// range draws from one short run of vertices.
void in_drawing_order(LitBatch& b) {
  constexpr uint32_t kUnset = ~uint32_t{0};
  std::vector<uint32_t> to(b.v.size(), kUnset);
  std::vector<LitVertex> v;
  v.reserve(b.v.size());
  for (uint32_t& k : b.i) {
    if (to[k] == kUnset) {
      to[k] = static_cast<uint32_t>(v.size());
      v.push_back(b.v[k]);
    }
    k = to[k];
  }
  b.v = std::move(v);
}

}  // namespace

// Value noise on a lattice, smoothly blended: two scales, the broad patches and the smaller wear.
float mottle(Vec3 p) {
  auto lattice = [](int x, int y, int z) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(z) * 83492791u;
    h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
    return static_cast<float>(h & 0xffff) / 65535.0f;
  };
  auto noise = [&](Vec3 q) {
    const float fx = std::floor(q.x), fy = std::floor(q.y), fz = std::floor(q.z);
    const int x = static_cast<int>(fx), y = static_cast<int>(fy), z = static_cast<int>(fz);
    auto smooth = [](float t) { return t * t * (3 - 2 * t); };
    const float tx = smooth(q.x - fx), ty = smooth(q.y - fy), tz = smooth(q.z - fz);
    float v = 0;
    for (int c = 0; c < 8; ++c) {
      const float w = (c & 1 ? tx : 1 - tx) * (c & 2 ? ty : 1 - ty) * (c & 4 ? tz : 1 - tz);
      v += w * lattice(x + (c & 1), y + (c >> 1 & 1), z + (c >> 2 & 1));
    }
    return v;
  };
  const float broad = noise(p * (1.0f / 9.0f)), wear = noise(p * (1.0f / 2.5f) + Vec3{17.3f, 5.1f, 9.7f});
  return 0.86f + 0.16f * broad + 0.08f * wear;
}

namespace {

// Whether any of a box lies inside the view's frustum: outside none of its six planes (rows of
// the view-projection added to and taken from its last), tried at the box's corner furthest
// along each plane's normal.
bool seen(const M4& vp, const StaticWorldMesh::Bounds& b) {
  if (b.min.x > b.max.x) return false;
  const float* m = vp.m;
  for (int plane = 0; plane < 6; ++plane) {
    const int row = plane / 2;
    const float s = plane % 2 ? -1.0f : 1.0f;
    const float a = m[3] + s * m[row], c = m[7] + s * m[4 + row], e = m[11] + s * m[8 + row],
                d = m[15] + s * m[12 + row];
    const float x = a > 0 ? b.max.x : b.min.x, y = c > 0 ? b.max.y : b.min.y, z = e > 0 ? b.max.z : b.min.z;
    if (a * x + c * y + e * z + d < 0) return false;
  }
  return true;
}

}  // namespace

std::vector<StaticWorldMesh::Range> scenery_draws(const StaticWorldMesh& m, const M4& viewproj) {
  std::vector<StaticWorldMesh::Range> runs;
  StaticWorldMesh::Range run = m.near_scenery;
  auto add = [&](const StaticWorldMesh::Range& r) {
    if (!r.count) return;
    if (run.count && run.first + run.count == r.first) {
      run.count += r.count;
      return;
    }
    if (run.count) runs.push_back(run);
    run = r;
  };
  for (int k = 0; k < StaticWorldMesh::kParts; ++k)
    if (seen(viewproj, m.scenery_bounds[k])) add(m.scenery[k]);
  add(m.land);
  if (run.count) runs.push_back(run);
  return runs;
}

float occlusion_at(const std::vector<StaticBox>& boxes, Vec3 p, Vec3 n, int self) {
  return Occluders(boxes).at(p, n, self);
}

StaticWorldMesh build_static_world(const std::vector<StaticBox>& boxes, Vec3 eye, Vec3 sun_dir, bool checker,
                                   float finest) {
  StaticWorldMesh m;
  m.caster_min = {1e9f, 1e9f, 1e9f};
  m.caster_max = {-1e9f, -1e9f, -1e9f};
  const Occluders occ(boxes);
  const SunRays sun(boxes, sun_dir);
  m.eye_in_sun = sun.lit(eye, sun_dir, -1);
  Cells wall_cells, top_cells, floor_cells;
  for (Cells* c : {&wall_cells, &top_cells, &floor_cells}) {
    c->finest = finest;
    c->eye = eye;
  }
  std::vector<int> order, floors;
  float floor_top = -1e9f;
  for (size_t k = 0; k < boxes.size(); ++k) {
    if (boxes[k].floor) {
      floors.push_back(static_cast<int>(k));
      floor_top = std::max(floor_top, boxes[k].centre.y + boxes[k].half.y);
    } else {
      order.push_back(static_cast<int>(k));
      if (!boxes[k].scenery) add_caster(m, boxes[k]);
    }
  }
  // Near first: what stands in front sets the depth, and what it hides is never shaded.
  auto distance = [&](int k) { return length(boxes[k].centre - eye) - length(boxes[k].half); };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return distance(a) < distance(b); });
  Cells near_scenery, parts[StaticWorldMesh::kParts];
  for (int k : order) {
    const StaticBox& b = boxes[k];
    const float bottom = b.centre.y - std::fabs((b.rotation * Vec3{0, b.half.y, 0}).y);
    Cells *walls = &wall_cells, *tops = &top_cells;
    if (b.scenery) {
      const Vec3 to = b.centre - eye;
      if (std::hypot(to.x, to.z) < StaticWorldMesh::kNearScenery) {
        walls = tops = &near_scenery;
      } else {
        const float bearing = std::atan2(to.x, to.z) * 180 / 3.14159265f + 360;
        const int sector = static_cast<int>(bearing / StaticWorldMesh::kSectorDegrees) % StaticWorldMesh::kSectors;
        const float away = std::hypot(to.x, to.z);
        int ring = 0;
        while (ring < StaticWorldMesh::kRings - 1 && away >= StaticWorldMesh::kRingMetres[ring]) ++ring;
        walls = tops = &parts[sector * StaticWorldMesh::kRings + ring];
      }
    }
    add_box(m.lit, *walls, *tops, boxes, occ, sun, sun_dir, k, bottom <= floor_top + 0.05f, eye);
  }
  Cells land_cells;
  land_cells.finest = finest;
  land_cells.eye = eye;
  for (int k : floors)
    add_floor(m.lit, boxes[k].scenery ? land_cells : floor_cells, boxes, occ, sun, sun_dir, k, eye, checker);
  // In drawing order: the boxes' sides and tops before the floors they stand on, each part baked,
  // then edged.
  auto append = [&](const std::vector<uint32_t>& from) {
    const StaticWorldMesh::Range r{static_cast<uint32_t>(m.lit.i.size()), static_cast<uint32_t>(from.size())};
    m.lit.i.insert(m.lit.i.end(), from.begin(), from.end());
    return r;
  };
  m.lit.i.clear();
  m.walls_baked = append(wall_cells.baked);
  m.walls_edged = append(wall_cells.edged);
  m.tops_baked = append(top_cells.baked);
  m.tops_edged = append(top_cells.edged);
  m.near_scenery = append(near_scenery.baked);
  for (int k = 0; k < StaticWorldMesh::kParts; ++k) m.scenery[k] = append(parts[k].baked);
  m.land = append(land_cells.baked);
  m.floors_baked = append(floor_cells.baked);
  m.floors_edged = append(floor_cells.edged);
  in_drawing_order(m.lit);
  for (int k = 0; k < StaticWorldMesh::kParts; ++k) {
    const StaticWorldMesh::Range r = m.scenery[k];
    StaticWorldMesh::Bounds& b = m.scenery_bounds[k];
    for (uint32_t i = r.first; i < r.first + r.count; ++i) {
      const LitVertex& v = m.lit.v[m.lit.i[i]];
      const Vec3 p{v.p[0], v.p[1], v.p[2]};
      b.min = i == r.first ? p : Vec3{std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
      b.max = i == r.first ? p : Vec3{std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
  }
  return m;
}

}  // namespace eng::desktop
