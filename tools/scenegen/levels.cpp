// The twenty level layouts: a perch for the player, the place in front of it (a walled
// compound, a street opening onto a market square, or a container depot), and where the
// enemies and civilians stand and walk.
//
// Each level is laid out in its own frame: the player's perch at the origin, looking along +z,
// x to the side. The level group carries the frame's place and turn in the world, so the
// file reads in level coordinates. Geometry comes first; then each character is given spots
// from a seeded search that keeps it in clear sight of the player's eye where it stands and
// shoots (a civilian at each point of its round): no box and no other character on the line to
// its head or body. The enemies of the alert waves wait for their wave out of sight instead,
// whole, behind a building, a container or a wall, and walk into view when it comes. Level
// geometry stops enemy bullets, so an enemy's firing position also keeps the line from its
// muzzle to the player's body clear of every box: no enemy stands where cover makes it
// harmless. The search prefers spots beside cover, so an enemy reads as leaning out from a
// crate or a wall corner rather than standing in the open.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "common.h"

namespace scenegen {
namespace {

struct P2 {
  double x = 0, z = 0;
};
P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.z + b.z}; }
P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.z - b.z}; }
P2 operator*(P2 a, double k) { return {a.x * k, a.z * k}; }
double length(P2 a) { return std::hypot(a.x, a.z); }
P2 at_bearing(double degrees, double distance) {
  const double a = degrees * kPi / 180;
  return {distance * std::sin(a), distance * std::cos(a)};
}
double bearing_of(P2 p) { return std::atan2(p.x, p.z) * 180 / kPi; }

// Deterministic across compilers and libraries (std::uniform_real_distribution is not).
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  double uniform() {  // [0, 1)
    s_ ^= s_ >> 12, s_ ^= s_ << 25, s_ ^= s_ >> 27;
    return static_cast<double>((s_ * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
  }
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  int pick(int n) { return std::min(n - 1, static_cast<int>(uniform() * n)); }

 private:
  uint64_t s_;
};

// --- Geometry ----------------------------------------------------------------------------

// A box's paint and the surface it is made of (the game's look gives each surface its material).
struct Finish {
  std::string color, surface;
};

struct Box {
  std::string name;
  P2 at;                       // centre of the footprint
  double base = 0;             // bottom
  double w = 1, h = 1, d = 1;  // along its own x, y, z
  double yaw = 0;              // degrees about y
  Finish finish;
  bool loose = false;  // clutter that a crowded level may clear away
  double top() const { return base + h; }
};

// Where a point of the level frame lies in a box's own axes (footprint centred at 0).
P2 to_box(const Box& b, P2 p) {
  const double a = b.yaw * kPi / 180, c = std::cos(a), s = std::sin(a);
  const P2 q = p - b.at;
  return {q.x * c - q.z * s, q.x * s + q.z * c};
}

// Horizontal gap between a point and a box's footprint (0 inside it).
double gap(const Box& b, P2 p) {
  const P2 q = to_box(b, p);
  const double dx = std::max(0.0, std::fabs(q.x) - b.w / 2), dz = std::max(0.0, std::fabs(q.z) - b.d / 2);
  return std::hypot(dx, dz);
}

struct P3 {
  double x, y, z;
};

// Whether the segment from `a` to `b` passes through the box grown by `margin` on every side.
bool segment_hits_grown(const Box& box, P3 a, P3 b, double margin) {
  const P2 la = to_box(box, {a.x, a.z}), lb = to_box(box, {b.x, b.z});
  const double lo[3] = {-box.w / 2 - margin, box.base - margin, -box.d / 2 - margin};
  const double hi[3] = {box.w / 2 + margin, box.top() + margin, box.d / 2 + margin};
  const double from[3] = {la.x, a.y, la.z}, dir[3] = {lb.x - la.x, b.y - a.y, lb.z - la.z};
  return segment_meets_box(lo, hi, from, dir);
}

// Whether a sight line from the eye `a` to a target `b` comes too close to a box. The eye is
// fixed but the target stands only roughly where it is put, so the line keeps a wider berth
// the nearer it gets to the target: the line is taken in pieces, each grown by its own margin.
bool segment_hits(const Box& box, P3 a, P3 b, double margin) {
  constexpr int kPieces = 8;
  for (int i = 0; i < kPieces; ++i) {
    const double t0 = double(i) / kPieces, t1 = double(i + 1) / kPieces;
    const P3 p{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0, a.z + (b.z - a.z) * t0};
    const P3 q{a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1, a.z + (b.z - a.z) * t1};
    if (segment_hits_grown(box, p, q, 0.1 + (margin - 0.1) * t1)) return true;
  }
  return false;
}

// Whether the segment passes through an upright cylinder (a standing person, grown).
bool segment_hits_person(P2 foot, P3 a, P3 b, double radius, double height) {
  const P2 da{b.x - a.x, b.z - a.z}, f{a.x - foot.x, a.z - foot.z};
  const double A = da.x * da.x + da.z * da.z, B = 2 * (f.x * da.x + f.z * da.z),
               C = f.x * f.x + f.z * f.z - radius * radius;
  if (A < 1e-12) return C <= 0 && std::min(a.y, b.y) <= height;
  const double disc = B * B - 4 * A * C;
  if (disc < 0) return false;
  const double r = std::sqrt(disc);
  const double t0 = std::max(0.0, (-B - r) / (2 * A)), t1 = std::min(1.0, (-B + r) / (2 * A));
  if (t0 > t1) return false;
  const double y0 = a.y + (b.y - a.y) * t0, y1 = a.y + (b.y - a.y) * t1;
  return std::min(y0, y1) <= height && std::max(y0, y1) >= 0;
}

// --- Characters ---------------------------------------------------------------------------

// Heights of the hit colliders' centres above the feet (the templates' Head and Body, the
// civilian's capsule).
constexpr double kEnemyBody = 0.85, kEnemyHead = 1.65, kCivilianBody = 0.9;
constexpr double kBoxMargin = 0.45;     // sight lines keep this far from any box
constexpr double kPersonRadius = 0.65;  // ... and from anyone else standing on them
constexpr double kPersonHeight = 2.1;
constexpr double kClearance = 1.0;  // a spot keeps this far from boxes: the agent fits
constexpr double kArrival = 0.5;    // a walker stops this short of its node at most
// Bearings of the field of fire, in degrees from straight ahead. The fire controls cover the
// lower right of the view, so the field leans left; all of it is on screen at once.
constexpr double kLeftmost = -42, kRightmost = 24;

struct Character {
  std::vector<P2> spots;     // where it is seen standing: start, firing position, round
  std::vector<double> aims;  // heights of its hit colliders' centres
  std::vector<P2> fires;     // where it shoots from
  std::vector<P2> hidden;    // where it waits unseen: a wave enemy's start
};

// Points of a figure standing at a spot, as the eye sees them: feet to the top of the head,
// and the shoulders' width to either side of the line of sight. A figure is out of sight when
// the eye sees none of them.
constexpr double kFigureHeights[] = {0.3, 0.85, 1.3, 1.65, 1.95};
constexpr double kFigureHalfWidth = 0.45;
// Boxes hide a figure only well inside their faces: a hidden enemy stands roughly where it is
// put, and a ray grazing an edge may pass.
constexpr double kHideInset = 0.15;

// The muzzle of an enemy standing at `feet` turned to look at `target`, as its walker turns
// it at its firing position (tilted up or down with the look, as the whole body is).
P3 muzzle_of(P2 feet, P3 target) {
  P3 f{target.x - feet.x, target.y, target.z - feet.z};
  const double n = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z), h = std::hypot(f.x, f.z);
  f = {f.x / n, f.y / n, f.z / n};
  const P3 r{f.z * n / h, 0, -f.x * n / h};                                         // up x forward
  const P3 u{f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};  // forward x right
  const double ahead = kGunAhead + kMuzzleAhead;
  return {feet.x + r.x * kGunRight + u.x * kGunUp + f.x * ahead, r.y * kGunRight + u.y * kGunUp + f.y * ahead,
          feet.z + r.z * kGunRight + u.z * kGunUp + f.z * ahead};
}

struct Field {
  double x_min, x_max, z_min, z_max;  // where characters may stand
};

struct Layout {
  double floor = 0;  // the perch's top: the player stands on it at the origin
  std::vector<Box> boxes;
  Field field{};
  double eye() const { return floor + 1.6; }
  double node() const { return floor + kNodeAboveFloor; }  // what enemies aim at
};

struct Crowded : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Placer {
 public:
  Placer(const Layout& l, int level) : l_(l), level_(level) {}

  bool clear_spot(P2 p) const {
    if (p.x < l_.field.x_min || p.x > l_.field.x_max || p.z < l_.field.z_min || p.z > l_.field.z_max) return false;
    for (const Box& b : l_.boxes)
      if (b.base < 0.4 && gap(b, p) < kClearance) return false;
    for (const Character& c : placed_)
      for (const auto* spots : {&c.spots, &c.hidden})
        for (P2 q : *spots)
          if (length(q - p) < 1.6) return false;
    return true;
  }

  // Whether the eye sees no point of a figure standing at `p`.
  bool out_of_sight(P2 p) const {
    const P3 eye{0, l_.eye(), 0};
    const P2 across = P2{p.z, -p.x} * (kFigureHalfWidth / std::max(1e-6, length(p)));
    for (double side : {-1.0, 0.0, 1.0})
      for (double h : kFigureHeights) {
        const P2 at = p + across * side;
        bool blocked = false;
        for (const Box& b : l_.boxes)
          if (segment_hits_grown(b, eye, {at.x, h, at.z}, -kHideInset)) {
            blocked = true;
            break;
          }
        if (!blocked) return false;
      }
    return true;
  }

  // Whether every spot of `c` is seen and every hiding place hidden, and `c` hides nobody
  // placed before.
  bool fits(const Character& c) const {
    const P3 eye{0, l_.eye(), 0};
    for (P2 s : c.hidden)
      if (!clear_spot(s) || !out_of_sight(s)) return false;
    for (P2 s : c.spots) {
      if (!clear_spot(s)) return false;
      for (double h : c.aims) {
        const P3 target{s.x, h, s.z};
        for (const Box& b : l_.boxes)
          if (segment_hits(b, eye, target, kBoxMargin)) return false;
        for (const Character& o : placed_)
          for (const auto* spots : {&o.spots, &o.hidden})
            for (P2 q : *spots)
              if (segment_hits_person(q, eye, target, kPersonRadius, kPersonHeight)) return false;
      }
    }
    for (const Character& o : placed_)
      for (P2 s : o.spots)
        for (double h : o.aims)
          for (const auto* spots : {&c.spots, &c.hidden})
            for (P2 q : *spots)
              if (segment_hits_person(q, eye, {s.x, h, s.z}, kPersonRadius, kPersonHeight)) return false;
    // Lines of fire, from the player's end: the margin grows towards the muzzle, which stands
    // only roughly where it is put, and stays narrow over the perch's edge. Bullets fly on
    // through people, so only boxes count.
    const P3 node{0, l_.node(), 0};
    for (P2 f : c.fires)
      for (const Box& b : l_.boxes)
        if (segment_hits(b, node, muzzle_of(f, node), kBoxMargin)) return false;
    // A hiding place is hidden by the level, not by someone standing before it (the eye would
    // see past him once he is gone).
    auto stands_before = [&](const std::vector<P2>& people, P2 hide) {
      for (P2 q : people)
        for (double h : {kEnemyBody, kEnemyHead})
          if (segment_hits_person(q, eye, {hide.x, h, hide.z}, kPersonRadius, kPersonHeight)) return true;
      return false;
    };
    for (const Character& o : placed_) {
      for (P2 s : c.hidden)
        if (stands_before(o.spots, s)) return false;
      for (P2 s : o.hidden)
        if (stands_before(c.spots, s)) return false;
    }
    // Where he hides, his gun (which is on in the later levels) does not reach the player either.
    for (P2 s : c.hidden) {
      const P3 muzzle = muzzle_of(s, node);
      if (std::none_of(l_.boxes.begin(), l_.boxes.end(),
                       [&](const Box& b) { return segment_hits_grown(b, node, muzzle, 0); }))
        return false;
    }
    return true;
  }

  // How well a spot reads as cover: a box edge a short step to its side.
  double cover_score(P2 p) const {
    double best = 1e9;
    for (const Box& b : l_.boxes)
      if (b.base < 0.4 && b.h >= 0.8) best = std::min(best, gap(b, p));
    return -std::fabs(best - 1.4);
  }

  void place(Character c) { placed_.push_back(std::move(c)); }

  [[noreturn]] void fail(const std::string& who) const {
    throw Crowded("level " + std::to_string(level_) + ": no spot in clear sight for " + who);
  }

  const Layout& layout() const { return l_; }

 private:
  const Layout& l_;
  int level_;
  std::vector<Character> placed_;
};

// --- Perches --------------------------------------------------------------------------

enum class Perch { Tower, Rooftop, Containers };
enum class Theme { Compound, Street, Depot };

const Finish kConcrete{"#8e8d88ff", "concrete"}, kParapet{"#7a7870ff", "concrete"}, kRust{"#8a4b32ff", "container"},
    kBlue{"#3f6384ff", "container"}, kGreen{"#4f6b45ff", "container"}, kRed{"#a8443aff", "container"},
    kSand{"#b59f74ff", "plaster"}, kPlaster{"#c8b894ff", "plaster"}, kBrick{"#9a5a45ff", "brick"},
    kRoof{"#5b4a42ff", "roof"}, kWood{"#9b7447ff", "wood"}, kSandbag{"#a99a6bff", "sandbag"},
    kDark{"#4a4d52ff", "metal"}, kWhite{"#d8d4caff", "plaster"}, kStone{"#d8d4caff", "concrete"},
    kCarRed{"#a8443aff", "metal"}, kCarBlue{"#3f6384ff", "metal"}, kTruck{"#4f6b45ff", "metal"};

void add(Layout& l, std::string name, P2 at, double w, double h, double d, Finish finish, double yaw = 0,
         double base = 0) {
  l.boxes.push_back({std::move(name), at, base, w, h, d, yaw, std::move(finish)});
}

void perch(Layout& l, Perch p) {
  switch (p) {
    case Perch::Tower:
      // A guard tower: a solid block with a knee-high parapet, the player a step behind its
      // front, so that shots from below clear the parapet from all but the nearest ground.
      l.floor = 5;
      add(l, "Tower", {0, -1.1}, 4, 5, 4, kConcrete);
      add(l, "ParapetFront", {0, 0.8}, 4, 0.45, 0.2, kParapet, 0, 5);
      add(l, "ParapetLeft", {-1.9, -1.1}, 0.2, 0.45, 3.6, kParapet, 0, 5);
      add(l, "ParapetRight", {1.9, -1.1}, 0.2, 0.45, 3.6, kParapet, 0, 5);
      add(l, "ParapetBack", {0, -3}, 4, 1.1, 0.2, kParapet, 0, 5);
      break;
    case Perch::Rooftop:
      // The flat roof of a house at the near end, the player a step back from its front edge.
      l.floor = 4.5;
      add(l, "House", {0, -2.3}, 10, 4.5, 7, kPlaster);
      add(l, "RoofEdge", {0, 1.1}, 10, 0.35, 0.2, kRoof, 0, 4.5);
      add(l, "StairHut", {3.2, -4.4}, 2.4, 2.4, 2.4, kPlaster, 0,
          4.5);  // lit walls: a dark one a step away reads as a hole
      add(l, "AirVent", {-3.4, -3.6}, 1.4, 0.9, 1.2, kDark, 0, 4.5);
      break;
    case Perch::Containers:
      // Two containers stacked on a third, lying crosswise: the highest seat in the level.
      l.floor = 5.2;
      add(l, "ContainerLow", {0, -0.4}, 12, 2.6, 2.5, kBlue);
      add(l, "ContainerHigh", {0, 0}, 6, 2.6, 2.5, kRust, 0, 2.6);
      add(l, "ContainerSide", {-7.5, -3.2}, 2.5, 2.6, 6, kGreen);
      break;
  }
}

// --- Themes -------------------------------------------------------------------------------

// A crate, a stack, a sandbag wall or a barrier somewhere in the open part of the field.
void scatter_cover(Layout& l, Rng& r, int count, double x_half, double z_lo, double z_hi, int& n) {
  for (int tries = 0; count > 0 && tries < 400; ++tries) {
    const P2 at{r.range(-x_half, x_half), r.range(z_lo, z_hi)};
    const int kind = r.pick(5);
    const double yaw = r.pick(4) * 15.0 - 22.5 + (kind >= 3 ? 90 * r.pick(2) : 0);
    Box b{"", at, 0, 1.2, 1.2, 1.2, yaw, kWood};
    switch (kind) {
      case 0:
        break;  // a crate
      case 1:
        b.w = 2.4, b.h = 1.2, b.d = 1.2;
        break;  // two crates
      case 2:
        b.w = 1.3, b.h = 2.3, b.d = 1.3, b.finish = kWood;
        break;  // a stack
      case 3:
        b.w = 3.2, b.h = 0.95, b.d = 0.8, b.finish = kSandbag;
        break;
      case 4:
        b.w = 4, b.h = 1.1, b.d = 0.5, b.finish = kConcrete;
        break;
    }
    bool free = true;
    for (const Box& o : l.boxes)
      if (gap(o, at) < std::max(b.w, b.d) / 2 + 2.6) free = false;
    if (!free) continue;
    b.name = (kind >= 3 ? "Barrier" : "Crate") + std::to_string(++n);
    b.loose = true;
    l.boxes.push_back(b);
    --count;
  }
}

void building(Layout& l, const std::string& name, P2 at, double w, double h, double d, const Finish& wall,
              double yaw = 0) {
  add(l, name, at, w, h, d, wall, yaw);
  // A roof slab a little wider than the walls.
  add(l, name + "Roof", at, w + 0.6, 0.35, d + 0.6, kRoof, yaw, h);
}

void compound(Layout& l, Rng& r) {
  // Walls: the perch stands in the front wall; the back wall has a gate.
  const double back = r.range(48, 54), side = r.range(30, 34), gate = r.range(-8, 8);
  add(l, "WallFrontLeft", {-(side + 2) / 2, 0}, side - 2, 2.8, 0.6, kSand);
  add(l, "WallFrontRight", {(side + 2) / 2, 0}, side - 2, 2.8, 0.6, kSand);
  add(l, "WallLeft", {-side, back / 2}, 0.6, 2.8, back, kSand);
  add(l, "WallRight", {side, back / 2}, 0.6, 2.8, back, kSand);
  add(l, "WallBackLeft", {(-side + gate - 3) / 2, back}, gate - 3 + side, 2.8, 0.6, kSand);
  add(l, "WallBackRight", {(side + gate + 3) / 2, back}, side - gate - 3, 2.8, 0.6, kSand);
  add(l, "GatePostLeft", {gate - 3.3, back}, 0.9, 3.6, 0.9, kConcrete);
  add(l, "GatePostRight", {gate + 3.3, back}, 0.9, 3.6, 0.9, kConcrete);
  // Barracks and a store at the back corners, sheds along the flanks.
  building(l, "Barracks", {-side + r.range(9, 12), back - r.range(6, 9)}, r.range(12, 16), 4.5, 8, kPlaster);
  building(l, "Store", {side - r.range(8, 11), back - r.range(7, 10)}, r.range(10, 13), 5.5, 9, kBrick);
  building(l, "ShedLeft", {-side + 5, r.range(14, 24)}, 8, 3.4, r.range(8, 12), kPlaster);
  building(l, "ShedRight", {side - 5, r.range(14, 24)}, 8, 3.4, r.range(8, 12), kBrick);
  // An office and a silo in the yard itself, on opposite sides, so the yard has depth.
  const double office_side = r.pick(2) ? 1 : -1;
  building(l, "Office", {office_side * r.range(10, 16), r.range(26, 32)}, r.range(7, 9), 4, r.range(5, 7), kWhite,
           r.range(-15, 15));
  add(l, "Silo", {-office_side * r.range(12, 18), r.range(32, 40)}, 3, 7, 3, kConcrete);
  add(l, "Truck", {r.range(-10, 10), back - r.range(12, 18)}, 2.5, 2.6, 6.5, kTruck, r.range(-30, 30));
  int n = 0;
  scatter_cover(l, r, 18, side - 9, 8, back - 4, n);
  l.field = {-side + 1, side - 1, 8, back - 1};
}

void street(Layout& l, Rng& r) {
  // A street between two rows of houses, opening onto a market square.
  const double half = r.range(11, 13), square_at = r.range(24, 28), square_half = r.range(22, 26),
               square_end = square_at + r.range(22, 26);
  for (int side : {-1, 1}) {
    const std::string s = side < 0 ? "Left" : "Right";
    double z = 3;
    for (int k = 1; z < square_at - 4; ++k) {
      const double len = std::min(r.range(7, 11), square_at - z);
      const double depth = r.range(8, 11);
      building(l, "House" + s + std::to_string(k), {side * (half + 1 + depth / 2), z + len / 2}, depth, r.range(5, 9),
               len, k % 2 ? kPlaster : kBrick);
      z += len + r.range(2.5, 3.5);  // an alley
    }
    building(l, "Hall" + s, {side * (square_half + 5), (square_at + square_end) / 2}, 8, r.range(6, 8),
             square_end - square_at - 2, side < 0 ? kBrick : kPlaster);
  }
  for (int k = 0; k < 3; ++k)
    building(l, "Front" + std::to_string(k + 1), {(k - 1) * square_half * 0.75, square_end + 5}, square_half * 0.7,
             r.range(7, 10), 8, k == 1 ? kWhite : kBrick);
  add(l, "FountainBasin", {r.range(-4, 4), (square_at + square_end) / 2 + r.range(0, 4)}, 3.6, 0.8, 3.6, kStone);
  const Box& basin = l.boxes.back();
  add(l, "FountainColumn", basin.at, 0.8, 2.4, 0.8, kStone, 0, 0.8);
  // Parked cars along the kerbs and stalls in the square.
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    const int side = k % 2 ? 1 : -1;
    const P2 at{side * (half - 1.6), r.range(8, square_at - 3)};
    bool free = true;
    for (const Box& o : l.boxes)
      if (gap(o, at) < 3.2) free = false;
    if (!free) continue;
    const std::string car = "Car" + std::to_string(++n);
    add(l, car, at, 1.9, 1.0, 4.3, k % 3 ? kCarRed : kCarBlue, r.range(-6, 6), 0.2);
    add(l, car + "Cabin", at, 1.7, 0.7, 2.2, kDark, l.boxes.back().yaw, 1.2);
  }
  for (int k = 0; k < 4; ++k) {
    const P2 at{r.range(-square_half + 4, square_half - 4), r.range(square_at + 3, square_end - 3)};
    bool free = true;
    for (const Box& o : l.boxes)
      if (gap(o, at) < 3.5) free = false;
    if (!free) continue;
    add(l, "Stall" + std::to_string(k + 1), at, 3, 1.0, 1.4, kWood, r.pick(2) * 90.0);
  }
  int crates = 0;
  scatter_cover(l, r, 6, half - 2, 10, square_end - 4, crates);
  l.field = {-square_half + 1, square_half - 1, 8, square_end - 1};
}

void depot(Layout& l, Rng& r) {
  // A container yard in front of a warehouse, fenced at the sides.
  const double back = r.range(56, 62), side = r.range(38, 44);
  add(l, "Warehouse", {r.range(-6, 6), back + 6}, 34, 8, 12, kConcrete);
  add(l, "WarehouseDoor", {l.boxes.back().at.x + r.range(-8, 8), back - 0.1}, 6, 4.5, 0.4, kDark);
  add(l, "FenceLeft", {-side, back / 2}, 0.3, 2.2, back, kDark);
  add(l, "FenceRight", {side, back / 2}, 0.3, 2.2, back, kDark);
  add(l, "GuardBooth", {side - 4, r.range(6, 10)}, 3, 2.6, 3, kWhite);
  // Rows of containers, lying along the rows, with lanes between the stacks.
  const Finish colors[] = {kRust, kBlue, kGreen, kRed};
  int n = 0;
  for (double row : {r.range(22, 26), r.range(37, 41), r.range(50, 53)}) {
    double x = -side + r.range(3, 12);
    while (x < side - 8) {
      const double len = r.pick(4) ? 6 : 12;
      if (x + len > side - 2) break;
      const std::string name = "Container" + std::to_string(++n);
      const P2 at{x + len / 2, row + r.range(-1.5, 1.5)};
      // Either may go when the yard is crowded: a stack loses its top first.
      add(l, name, at, len, 2.6, 2.5, colors[r.pick(4)]);
      l.boxes.back().loose = true;
      if (r.uniform() < 0.35) {
        l.boxes.back().loose = false;
        add(l, name + "Top", at + P2{r.range(-0.4, 0.4), 0}, 6, 2.6, 2.5, colors[r.pick(4)], 0, 2.6);
        l.boxes.back().loose = true;
      }
      x += len + r.range(10, 16);  // a lane
    }
  }
  int crates = 0;
  scatter_cover(l, r, 8, side - 6, 8, back - 4, crates);
  l.field = {-side + 1, side - 1, 8, back - 1};
}

// --- The per-level table ------------------------------------------------------------------

// Themes turn over from level to level and perches on another beat, so the levels of one
// roster band never share a layout, and the seed moves everything within a theme.
struct Plan {
  Theme theme;
  Perch perch;
};
constexpr Theme kThemes[3] = {Theme::Compound, Theme::Street, Theme::Depot};
constexpr Perch kPerches[3] = {Perch::Tower, Perch::Rooftop, Perch::Containers};
Plan plan_of(int level) { return {kThemes[(level - 1) % 3], kPerches[(level - 1 + (level - 1) / 3) % 3]}; }

// The frame's place in the world: on a ring around the map's middle, facing inward, so the
// levels use different parts of the map.
struct Frame {
  double x, z, yaw;
};
Frame frame_of(int level) {
  const double yaw = wrap_degrees(18.0 * level);
  const double radius = 110 + 15 * (level % 3);
  const double a = yaw * kPi / 180;
  return {-radius * std::sin(a), -radius * std::cos(a), yaw};
}

Layout layout_of(int level, Rng& r) {
  Layout l;
  const Plan p = plan_of(level);
  perch(l, p.perch);
  switch (p.theme) {
    case Theme::Compound:
      compound(l, r);
      break;
    case Theme::Street:
      street(l, r);
      break;
    case Theme::Depot:
      depot(l, r);
      break;
  }
  return l;
}

// The enemies' walk: node 0 at the start, weaving towards the firing position at node 7.
std::vector<P2> walk(const Placer& pl, P2 start, P2 firing, Rng& r) {
  std::vector<P2> nodes{start};
  const P2 along = firing - start;
  const P2 across = P2{along.z, -along.x} * (1 / std::max(1e-6, length(along)));
  const double sway = r.range(1.5, 3) * (r.pick(2) ? 1 : -1);
  for (int i = 1; i < 7; ++i) {
    const double t = i / 7.0;
    P2 p = start + along * t + across * (sway * std::sin(t * kPi) * (i % 2 ? 1 : 0.4));
    // A node inside cover moves sideways to open ground, or failing that stays where the
    // last one was; the agents route between nodes.
    auto free = [&](P2 q) {
      for (const Box& b : pl.layout().boxes)
        if (b.base < 0.4 && gap(b, q) < kClearance) return false;
      return true;
    };
    P2 node = nodes.back();
    for (double shift : {0.0, 1.5, -1.5, 3.0, -3.0, 4.5, -4.5, 6.0, -6.0})
      if (free(p + across * shift)) {
        node = p + across * shift;
        break;
      }
    nodes.push_back(node);
  }
  nodes.push_back(firing);
  return nodes;
}

// --- How hard a level is ------------------------------------------------------------------
//
// The fire timings are the game's: the first three open fire a fixed time after the first of
// them reaches his post (his hook switches on the group); the guns of the alert waves are on
// from the level start here, so each wave's fire opens a fixed time into the level wherever its
// men are. What a level decides is when and where each enemy shows himself. In the first levels
// they come into sight well before their guns open and walk in the open to near posts; later the
// posts are farther and more of them keep behind cover until their guns are open, then step out
// one after another, so that there is always someone to shoot and more of them get a shot in.

// From this level on the waves' guns are on from the start (below they wait for their hooks).
constexpr int kWaveGunsOnFrom = 3;

// How far a level is along the curve, 0 to 1.
double progress(int level) { return (level - 1) / double(slots::kLevels - 1); }
bool has_wave(int level, int wave) {
  for (int i = 0; i < slots::kCount; ++i)
    if (slots::counts_in(level, i) && slots::kSlots[i].alert_wave == wave) return true;
  return false;
}
// Whether the level's roster brings in an alert wave that the level before had not.
bool brings_a_wave(int level) {
  for (int wave = 1; wave < static_cast<int>(slots::kWaveDelay.size()); ++wave)
    if (has_wave(level, wave) && !has_wave(level - 1, wave)) return true;
  return false;
}
// In the second half a level that brings in a new wave shows its men as a level a few before
// it would, so that the step to the new roster is not a wall.
constexpr int kNewWaveEaseIn = 3;
double hardness(int level) {
  return progress(progress(level) > 0.5 && brings_a_wave(level) ? level - kNewWaveEaseIn : level);
}
// The first half of the levels, whose posts are near enough to pick a walker off in a moment.
bool posts_are_near(int level) { return progress(level) < 0.5; }

constexpr double kWalkSpeed = 3.5;    // the enemies' agents (gameplay.cpp)
constexpr double kCreepSpeed = 0.35;  // the slowest a lurking enemy moves behind cover

// When an enemy's walker starts: at once for the first three, at its wave for the others.
double wave_wakes_at(int wave) { return wave == 0 ? 0 : slots::kWavePlayAfter + slots::kWaveDelay[wave]; }
double wakes_at(int slot) { return wave_wakes_at(slots::kSlots[slot].alert_wave); }

// About how long a waking enemy takes from his hiding place into sight.
constexpr double kWalkIntoSight = 4;
constexpr int kFirstOfWaveOne = 3;  // slot "4"; "5" and "6" follow him

// When the guns of a wave slot's fire class open, counted from the level start, and their beat.
double fire_opens(int slot) { return slots::fire_timing(slots::kSlots[slot].fire_class).start_delay; }
double fire_beat(int slot) { return slots::fire_timing(slots::kSlots[slot].fire_class).interval; }

// Seconds into the hardest level at which each enemy steps into sight, by slot index (1 to 15,
// then 1a to 1e): each a little after his group's guns open (the waves' at 30, 80, 90 and 120
// s, 1a/1b's at 30, 1c/1d's at 70, 1e's at 80), one after another, with one of each later wave
// early to fill the wait for its guns. An easier level shows each of them up to kEarlier seconds
// sooner, while his gun is still shut (the first three: the later the harder the level).
constexpr double kShowsAt[slots::kCount] = {0,  18, 52,  31,  32,  44, 64, 82, 82, 72,
                                            92, 92, 104, 122, 122, 30, 33, 71, 73, 82};
constexpr double kEarlier = 12, kGroupOneThirdEarly = 13;
double shows_at(int level, int slot) {
  const double h = hardness(level);
  // The first three are in sight at the start. In the first two levels all of them walk out at
  // once; from the third on two of them duck into cover, and the third of them comes out again
  // in the wait for the waves: halfway to the first one where that is all, halfway from the
  // first to the second from the fifth on.
  if (slots::kSlots[slot].alert_wave == 0) {
    if (level < 3) return 0;
    if (slot == 1) return kShowsAt[slot] * (0.5 + 0.5 * h);
    return level < 5 ? kGroupOneThirdEarly : kShowsAt[slot];
  }
  // Between two shots of his group's beat, so that whether the shot at the moment he steps out
  // clears the cover never hangs on a frame's length.
  const double opens = fire_opens(slot), beat = fire_beat(slot);
  double at = kShowsAt[slot] - (1 - h) * kEarlier;
  // Where the posts are near, the third of the first three seldom lives to come out again:
  // the first wave's other two fill the wait for the second instead, its last man a third and
  // the one before him two thirds of the way from the first wave's first sight to the second's.
  if (const int k = slot - kFirstOfWaveOne; k >= 1 && k <= 2 && posts_are_near(level) && has_wave(level, 2)) {
    const double from = wave_wakes_at(1) + kWalkIntoSight, to = wave_wakes_at(2) + kWalkIntoSight;
    at = from + (to - from) * (3 - k) / 3;
  }
  return at < opens - beat ? at : opens + (std::floor((at - opens) / beat) + 0.5) * beat;
}

// Where an enemy's post may be: farther from the player in the later levels, but never so far
// that he shows under about 28 pixels tall on a 1280x720 screen without the scope (a grown man
// at 40 m from the eye, which stands up to 6.8 m over the ground).
constexpr double kFarthestPost = 38.5;
double post_near(int level) { return 13 + 14 * progress(level); }
double post_far(int level) { return std::min(kFarthestPost, 26 + 16 * progress(level)); }

// A hiding place `lo` to `hi` from `from`, free for a walker, or `from` itself when none is.
P2 hiding_place(const Placer& pl, P2 from, double lo, double hi, Rng& r) {
  for (int tries = 0; tries < 300; ++tries) {
    const P2 p = from + at_bearing(r.range(-180, 180), r.range(lo, hi));
    if (pl.clear_spot(p) && pl.out_of_sight(p) && pl.out_of_sight((p + from) * 0.5)) return p;
  }
  return from;
}

// A lurk: from where he starts into cover at `a`, back and forth between it and another hiding
// place `b`, then out to the post: the eight nodes of every enemy walk, the post last.
std::vector<P2> lurking_walk(P2 start, P2 a, P2 b, P2 post) { return {start, a, b, a, b, a, b, post}; }

double walk_length(const std::vector<P2>& nodes) {
  double d = 0;
  for (size_t i = 1; i < nodes.size(); ++i) d += length(nodes[i] - nodes[i - 1]);
  return d;
}

// A lurk of `seconds` from `start` by `a` to `post`: the other hiding place and the pace that
// fill it, or nothing when no hiding place fits.
struct Lurk {
  std::vector<P2> nodes;
  double speed = kWalkSpeed;
};
std::optional<Lurk> lurk(const Placer& pl, P2 start, P2 a, P2 post, double seconds, Rng& r) {
  const double fixed = length(a - start) + length(post - a);
  // At a walk while the legs between the hiding places stay a few steps; slower beyond.
  double speed = 2.0, leg = (seconds * speed - fixed) / 5;
  if (leg > 7) {
    speed = std::max(kCreepSpeed, (35 + fixed) / seconds);
    leg = (seconds * speed - fixed) / 5;
  }
  leg = std::clamp(leg, 1.5, 9.0);
  // Where cover is narrow the legs are shorter and the pace slower.
  P2 b = a;
  for (double k : {1.0, 0.6, 0.35})
    if (b = hiding_place(pl, a, 0.8 * k * leg, 1.2 * k * leg, r); length(b - a) >= 1) break;
  if (length(b - a) < 1) return std::nullopt;
  Lurk out{lurking_walk(start, a, b, post), 0};
  // He comes into sight on the last leg, where it leaves cover: that is what is timed.
  const P2 last = out.nodes[6];
  const double out_leg = length(post - last);
  double in_cover = 0;
  while (in_cover < out_leg && pl.out_of_sight(last + (post - last) * (in_cover / out_leg))) in_cover += 0.25;
  out.speed = std::clamp((walk_length(out.nodes) - out_leg + in_cover) / seconds, kCreepSpeed, kWalkSpeed);
  return out;
}

struct Placed {
  std::vector<std::vector<P2>> enemy_paths;     // by roster order; [0] start, [7] firing position
  std::vector<double> enemy_speeds;             // the agents' speeds, by roster order
  std::vector<std::vector<P2>> civilian_paths;  // four points of each round
};

// Where a walk may end: up to half a unit short of its firing position, coming from the node
// before it.
P2 walk_end(const std::vector<P2>& nodes) {
  const P2 firing = nodes.back(), from = nodes[nodes.size() - 2] - firing;
  return length(from) > 1e-6 ? firing + from * (kArrival / length(from)) : firing;
}

// An enemy of an alert wave: a firing position in the field of fire, in clear sight, and a start
// a short walk from it where the eye sees nothing of him, so that he comes into view only when
// his wave sets him walking, or, in the later levels, only after lurking there a while.
template <class Apart>
void place_waiting_enemy(Placer& pl, int level, int slot, int k, std::vector<double>& bearings,
                         const Apart& apart_from_others, Placed& out, Rng& r) {
  double best = -1e9;
  std::vector<P2> chosen, chosen_hidden;
  double chosen_speed = kWalkSpeed;
  int found = 0;
  const double lurks_for = shows_at(level, slot) - wakes_at(slot);
  for (int tries = 0; tries < 6000; ++tries) {
    const double b = r.range(kLeftmost, kRightmost);
    const P2 firing = at_bearing(b, r.range(post_near(level), post_far(level)));
    const P2 start = firing + at_bearing(r.range(-180, 180), r.range(4, 18));
    if (!pl.clear_spot(start) || !pl.clear_spot(firing) || !pl.out_of_sight(start)) continue;
    std::vector<P2> nodes;
    std::vector<P2> hidden{start};
    double speed = kWalkSpeed;
    // A walk straight out takes about this long to bring him into sight.
    if (lurks_for > length(firing - start) / kWalkSpeed + 2) {
      const std::optional<Lurk> w = lurk(pl, start, start, firing, lurks_for, r);
      if (!w) continue;
      nodes = w->nodes;
      speed = w->speed;
      hidden.push_back(nodes[2]);
    } else {
      nodes = walk(pl, start, firing, r);
    }
    const Character c{{firing, walk_end(nodes)}, {kEnemyBody, kEnemyHead}, {firing}, hidden};
    if (!pl.fits(c)) continue;
    ++found;
    // Beside cover, apart from the others, and not a long way round into view.
    const double score =
        2 * pl.cover_score(firing) + 0.1 * apart_from_others(b) - 0.05 * length(start - firing) + r.range(0, 0.6);
    if (score > best) {
      best = score;
      chosen = std::move(nodes);
      chosen_hidden = std::move(hidden);
      chosen_speed = speed;
    }
    if (found >= 40) break;
  }
  if (chosen.empty()) pl.fail("enemy " + std::to_string(k + 1) + ", waiting out of sight");
  pl.place({{chosen.back(), walk_end(chosen)}, {kEnemyBody, kEnemyHead}, {chosen.back()}, chosen_hidden});
  bearings.push_back(bearing_of(chosen.back()));
  out.enemy_paths.push_back(std::move(chosen));
  out.enemy_speeds.push_back(chosen_speed);
}

// `roster`: the level's slots (indices into the slot table), in roster order.
Placed try_to_place(const Layout& l, int level, const std::vector<int>& roster, int civilians, Rng& r) {
  const int enemies = static_cast<int>(roster.size());
  Placer pl(l, level);
  Placed out;
  // Civilians first: their rounds cross the field of fire, from one side to the other and
  // back, and the enemies then find spots that none of them hides.
  for (int c = 0; c < civilians; ++c) {
    bool done = false;
    for (int tries = 0; tries < 8000 && !done; ++tries) {
      // Narrower rounds where the field is (a street), wider where it opens.
      const double d = r.range(12, 34), dir = c % 2 ? -1 : 1, span = r.range(10, 28), skew = r.range(-12, -3);
      std::vector<P2> round;
      for (int i = 0; i < 4; ++i)
        round.push_back(
            at_bearing(skew + dir * span * (-1 + 2 * i / 3.0 + r.range(-0.1, 0.1)), d + (i % 2) * r.range(1, 4)));
      Character ch{round, {kCivilianBody}, {}, {}};
      if (!pl.fits(ch)) continue;
      pl.place(ch);
      out.civilian_paths.push_back(round);
      done = true;
    }
    if (!done) pl.fail("civilian " + std::to_string(c + 1));
  }
  std::vector<double> bearings;
  auto apart_from_others = [&](double b) {
    double apart = 12;
    for (double o : bearings) apart = std::min(apart, std::fabs(o - b));
    return apart;
  };
  for (int k = 0; k < enemies; ++k) {
    const int slot = roster[static_cast<size_t>(k)];
    if (slots::kSlots[slot].alert_wave != 0) {
      place_waiting_enemy(pl, level, slot, k, bearings, apart_from_others, out, r);
      continue;
    }
    // In sight from the start: a long walk in the open to a near post in the first levels, a
    // short one to a far post later, or a step behind cover to lurk there and come out late.
    const double h = hardness(level), lurks_for = slot == 0 ? 0 : shows_at(level, slot);
    const bool quick_kills = posts_are_near(level) && has_wave(level, 2);
    double best = -1e9, chosen_speed = kWalkSpeed;
    std::vector<P2> chosen, hidden;
    for (int tries = 0; tries < 1500; ++tries) {
      const double b = r.range(kLeftmost, kRightmost);
      const P2 firing = at_bearing(b, r.range(post_near(level), post_far(level)));
      std::vector<P2> nodes, hides;
      P2 start;
      double speed = kWalkSpeed;
      if (lurks_for > 8) {
        const P2 a = hiding_place(pl, firing, 4, 14, r);
        if (length(a - firing) < 1) continue;
        // Where a walker is picked off in a moment, he starts a step or two from his cover
        // (farther only where no such spot is found).
        const double step_in = quick_kills ? r.range(1.5, 2.5 + tries / 400.0) : r.range(2.5, 5);
        start = a + at_bearing(r.range(-180, 180), step_in);
        const std::optional<Lurk> w = lurk(pl, start, a, firing, lurks_for, r);
        if (!w) continue;
        nodes = w->nodes;
        speed = w->speed;
        hides = {a, nodes[2]};
      } else {
        const double out_by = 2 + (1 - h) * r.range(13, 26);
        start = firing + at_bearing(bearing_of(firing) + r.range(-40, 40), out_by);
        if (length(start) > 44) continue;
        nodes = {start, firing};
      }
      // The walker stops up to half a unit short of its node: that spot must be seen too.
      const P2 from = nodes[nodes.size() - 2];
      const P2 last_step = firing + (from - firing) * (kArrival / std::max(1e-6, length(from - firing)));
      Character c{{start, firing, last_step}, {kEnemyBody, kEnemyHead}, {firing}, hides};
      if (!pl.fits(c)) continue;
      // Beside cover, and away from the others' bearings so the enemies spread over the view.
      const double score =
          pl.cover_score(start) + 2 * pl.cover_score(firing) + 0.1 * apart_from_others(b) + r.range(0, 0.6);
      if (score > best) {
        best = score;
        chosen = nodes;
        hidden = hides;
        chosen_speed = speed;
      }
      if (tries > 250 && !chosen.empty()) break;
    }
    if (chosen.empty()) pl.fail("enemy " + std::to_string(k + 1));
    const P2 start = chosen.front(), firing = chosen.back();
    const P2 from = chosen[chosen.size() - 2];
    pl.place({{start, firing, firing + (from - firing) * (kArrival / std::max(1e-6, length(from - firing)))},
              {kEnemyBody, kEnemyHead},
              {firing},
              hidden});
    bearings.push_back(bearing_of(start));
    out.enemy_paths.push_back(chosen.size() == 2 ? walk(pl, start, firing, r) : chosen);
    out.enemy_speeds.push_back(chosen_speed);
  }
  return out;
}

// Spots taken early can leave no room for the last ones; then the level starts over, and
// after a while gives up a piece of clutter to make room.
Placed place_characters(Layout& l, int level, const std::vector<int>& roster, int civilians, Rng& r) {
  for (int round = 1;; ++round) {
    try {
      return try_to_place(l, level, roster, civilians, r);
    } catch (const Crowded&) {
      if (round % 10) continue;
      auto loose = std::find_if(l.boxes.rbegin(), l.boxes.rend(), [](const Box& b) { return b.loose; });
      if (loose == l.boxes.rend()) throw;
      l.boxes.erase(std::next(loose).base());
    }
  }
}

// What the surroundings are built round (surroundings.cpp).
PlayArea play_area_of(const Layout& l, int level, double ground_half, double ground_z) {
  PlayArea a{.level = level,
             .floor = l.floor,
             .x_min = std::min(0.0, l.field.x_min),
             .x_max = std::max(0.0, l.field.x_max),
             .z_min = std::min(0.0, l.field.z_min),
             .z_max = std::max(0.0, l.field.z_max),
             .ground_x = ground_half,
             .ground_z0 = ground_z - ground_half,
             .ground_z1 = ground_z + ground_half,
             .boxes = {},
             .enemy_walks = {},
             .civilian_rounds = {},
             .props = {}};
  for (const Box& b : l.boxes) {
    a.boxes.push_back({b.name, b.finish.surface, b.at.x, b.at.z, b.base, b.w, b.h, b.d, b.yaw});
    const double r = std::hypot(b.w, b.d) / 2;
    a.x_min = std::min(a.x_min, b.at.x - r), a.x_max = std::max(a.x_max, b.at.x + r);
    a.z_min = std::min(a.z_min, b.at.z - r), a.z_max = std::max(a.z_max, b.at.z + r);
  }
  return a;
}

json p3(P2 p, double y = 0) { return vec3(p.x, y, p.z); }

json box_object(const Box& b) {
  json o = object(b.name);
  o["position"] = vec3(b.at.x, b.base + b.h / 2, b.at.z);
  if (b.yaw != 0) o["rotation"] = vec3(0, b.yaw, 0);
  add_component(o, {{"type", "BoxCollider"}, {"size", vec3(b.w, b.h, b.d)}, {"is_static", true}});
  add_component(o, {{"type", "Paint"}, {"color", b.finish.color}, {"surface", b.finish.surface}});
  return o;
}

json path_object(const std::string& name, const char* type, const std::vector<P2>& nodes) {
  json path = object(name);
  add_component(path, {{"type", type}});
  for (size_t i = 0; i < nodes.size(); ++i) {
    json node = object("n" + std::to_string(i));
    node["position"] = p3(nodes[i]);
    add_child(path, std::move(node));
  }
  return path;
}

// The level's props (props.cpp), stood round everyone's walks: their solid pieces as fixed
// boxes under "Props", the rest left in `area` for the surroundings to draw.
json props_object(PlayArea& area, const Placed& at) {
  auto walk = [](const std::vector<P2>& nodes) {
    Walk w;
    for (P2 p : nodes) w.push_back({p.x, p.z});
    return w;
  };
  for (const auto& nodes : at.enemy_paths) area.enemy_walks.push_back(walk(nodes));
  for (const auto& nodes : at.civilian_paths) area.civilian_rounds.push_back(walk(nodes));
  area.props = props_of(area);
  json group = object("Props");
  int n = 0;
  for (const PropBox& p : area.props)
    if (p.solid) {
      json o =
          box_object({"Prop" + std::to_string(++n), {p.x, p.z}, p.base, p.w, p.h, p.d, p.yaw, {p.color, p.surface}});
      o["components"][0]["walked_round"] = false;  // clear of every walk, so the mesh ignores it
      add_child(group, std::move(o));
    }
  return group;
}

const Finish kGround[3] = {{"#7d7050ff", "dirt"}, {"#5d5f61ff", "street"}, {"#75736cff", "yard"}};  // by theme

// Clothing. Enemies wear their fire group's field colours, each slot a shade lighter or darker
// than the next, so a squad reads as one and its members apart; civilians wear the blues and
// light colours that no colour sight confuses with the enemies' reds and browns (their shapes
// differ as well: the front ends give them no helmet and no gun).
json enemy_clothes(int slot_index) {
  static const char* const kJackets[] = {"#8c2f24", "#7a3524", "#6b2b2b", "#8a4126",
                                         "#5f3a2a", "#7d2e36", "#94402e", "#6f3322"};
  static const char* const kTrousers[] = {"#3b3a2e", "#2f3030", "#3d3428", "#343a30"};
  int group = 0;
  for (int i = 0; i < slot_index; ++i)
    if (slots::kSlots[i].hook != slots::kSlots[i + 1].hook) ++group;
  const double k = 0.9 + 0.05 * (slot_index % 4);
  return {{"type", "Paint"}, {"color", scaled(kJackets[group % 8], k)}, {"trim", scaled(kTrousers[slot_index % 4], 1)}};
}

json civilian_clothes(int level, int c) {
  static const char* const kShirts[] = {"#2f6fd6", "#3aa0c8", "#e8e2d0", "#5b4fc9", "#4aa3a0"};
  static const char* const kTrousers[] = {"#2d3550", "#6b5a3a", "#3a3f44"};
  const int k = level + 2 * c;
  return {{"type", "Paint"}, {"color", scaled(kShirts[k % 5], 1)}, {"trim", scaled(kTrousers[k % 3], 1)}};
}

}  // namespace

// The spawn point of a level in world space: position of the player's node and its yaw.
std::array<double, 4> spawn_pose(int level) {
  Rng r(static_cast<uint64_t>(level));
  const Layout l = layout_of(level, r);
  const Frame f = frame_of(level);
  return {f.x, l.floor + kNodeAboveFloor, f.z, f.yaw};
}

json level_group(int level) {
  Rng r(static_cast<uint64_t>(level));
  Layout l = layout_of(level, r);
  const Frame f = frame_of(level);
  const std::string group = "Levels/Level" + std::to_string(level);
  json o = object("Level" + std::to_string(level));
  o["active"] = false;  // the level controller switches on the chosen one
  o["position"] = vec3(f.x, 0, f.z);
  o["rotation"] = vec3(0, f.yaw, 0);

  std::vector<int> roster;
  for (int i = 0; i < slots::kCount; ++i)
    if (slots::band_of(level).slot_mask >> i & 1u) roster.push_back(i);
  // Civilians walk the field from level 3 on, more of them in later levels.
  const int civilians = level < 3 ? 0 : 1 + (level - 3) / 6;
  const Placed at = place_characters(l, level, roster, civilians, r);

  constexpr double kGroundHalf = 70, kGroundZ = 30;
  json ground = object("Ground");
  ground["position"] = vec3(0, -0.5, kGroundZ);
  add_component(ground,
                {{"type", "BoxCollider"}, {"size", vec3(2 * kGroundHalf, 1, 2 * kGroundHalf)}, {"is_static", true}});
  const Finish& floor = kGround[static_cast<int>(plan_of(level).theme)];
  add_component(ground, {{"type", "Paint"}, {"color", floor.color}, {"surface", floor.surface}});
  add_child(o, std::move(ground));
  json geometry = object("Geometry");
  for (const Box& b : l.boxes) add_child(geometry, box_object(b));
  add_child(o, std::move(geometry));
  PlayArea area = play_area_of(l, level, kGroundHalf, kGroundZ);
  add_child(o, props_object(area, at));
  add_child(o, surroundings(area));

  json paths = object("Paths");
  std::vector<json> enemies;
  for (size_t k = 0; k < roster.size(); ++k) {
    const auto& slot = slots::kSlots[roster[k]];
    const std::string path_name = std::string(slot.enemy_tag) + "Path";
    const P2 start = at.enemy_paths[k][0];
    add_child(paths, path_object(path_name, "Waypoints_AI", at.enemy_paths[k]));
    json e = object(slot.enemy_tag);
    e["template"] = "templates/enemy_" + std::string(slot.hook) + ".json";
    e["tag"] = slot.enemy_tag;
    e["position"] = p3(start);
    e["rotation"] = vec3(0, wrap_degrees(bearing_of(start) + 180), 0);  // facing the player
    add_component(e, {{"type", slot.health_class}});
    add_component(e, enemy_clothes(roster[k]));
    // Walkers of wave slots wait for their wave; the first three walk from the start.
    json own = {{"Patrol_AI", {{"enabled", slot.alert_wave == 0}, {"path", "/" + group + "/Paths/" + path_name}}}};
    if (at.enemy_speeds[k] != kWalkSpeed) own["NavMeshAgent"] = {{"speed", at.enemy_speeds[k]}};
    e["overrides"] = {{"", own}, {"Head", {{"tag", slot.head_tag}}}, {"Body", {{"tag", slot.body_tag}}}};
    // The waves' guns are on from the level start: their fire opens a fixed time into the level,
    // not a time after someone reached his post.
    if (slot.alert_wave != 0 && level >= kWaveGunsOnFrom)
      e["overrides"]["Gun"] = {{std::string(slot.fire_class), {{"enabled", true}}}};
    enemies.push_back(std::move(e));
  }
  std::vector<json> people;
  for (int c = 0; c < civilians; ++c) {
    const std::string path_name = "Civilian" + std::to_string(c + 1) + "Path";
    add_child(paths, path_object(path_name, "Waypoints_Civilians", at.civilian_paths[c]));
    json person = object("Civilian" + std::to_string(c + 1));
    person["template"] = "templates/civilian.json";
    person["position"] = p3(at.civilian_paths[c][0]);
    person["components"] = json::array({civilian_clothes(level, c)});
    person["overrides"] = {{"", {{"Civilian_AI", {{"path", "/" + group + "/Paths/" + path_name}}}}}};
    people.push_back(std::move(person));
  }
  add_child(o, std::move(paths));
  for (auto& e : enemies) add_child(o, std::move(e));
  for (auto& p : people) add_child(o, std::move(p));
  return o;
}

}  // namespace scenegen
