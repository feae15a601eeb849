// The props of a level: what stands about in its play area and on the ground just beyond its
// walls, by the level's theme (oil drums, sandbags and a wrecked pickup in the desert; carts,
// hay and trees in the village; lamps, signs, bins and wires over the street in town; a
// forklift, pallets and bollards at the port; pipes, drums and a truck in the yard).
//
// A prop only ever stands where it changes nothing of the play: every line from the player's
// eye to anyone on his walk, and from an enemy's gun on his way to the player, that the level's
// boxes leave open stays open, with room to spare; and it keeps clear of every walk. Its solid
// pieces are the level's fixed boxes (the player's shots meet them), the small ones only drawn.
#include <cstdint>

#include "common.h"
#include "level/LevelThemes.h"

namespace scenegen {
namespace {

constexpr double kDeg = kPi / 180;

struct V3 {
  double x, y, z;
};

// Whether the segment from `a` to `b` passes through the box grown by `margin`.
bool crosses(const PropBox& p, V3 a, V3 b, double margin) {
  const double c = std::cos(p.yaw * kDeg), s = std::sin(p.yaw * kDeg);
  auto local = [&](V3 q) {  // into the box's own axes
    const double dx = q.x - p.x, dz = q.z - p.z;
    return V3{dx * c - dz * s, q.y, dx * s + dz * c};
  };
  const V3 la = local(a), lb = local(b);
  const double lo[3] = {-p.w / 2 - margin, p.base - margin, -p.d / 2 - margin};
  const double hi[3] = {p.w / 2 + margin, p.base + p.h + margin, p.d / 2 + margin};
  const double from[3] = {la.x, la.y, la.z}, dir[3] = {lb.x - la.x, lb.y - la.y, lb.z - la.z};
  return segment_meets_box(lo, hi, from, dir);
}

PropBox of(const PlayBox& b) { return {b.x, b.z, b.base, b.w, b.h, b.d, b.yaw, "", "", true}; }

double reach(const PropBox& p) { return std::hypot(p.w, p.d) / 2; }

// A line that must stay open, with its extent on the ground for a quick miss.
struct Line {
  V3 a, b;
  double x0, x1, z0, z1;
};

// Distance on the ground from (x, z) to the segment from p to q.
double to_segment(double x, double z, std::array<double, 2> p, std::array<double, 2> q) {
  const double dx = q[0] - p[0], dz = q[1] - p[1], len2 = dx * dx + dz * dz;
  const double t = len2 < 1e-9 ? 0 : std::clamp(((x - p[0]) * dx + (z - p[1]) * dz) / len2, 0.0, 1.0);
  return std::hypot(x - p[0] - t * dx, z - p[1] - t * dz);
}

class Stage {
 public:
  explicit Stage(const PlayArea& a) : area_(a) {
    for (const PlayBox& b : a.boxes) level_.push_back(of(b));
    const V3 eye{0, a.floor + 1.6, 0}, node{0, a.floor + kNodeAboveFloor, 0};
    auto walk = [&](const Walk& w, bool round) {
      const size_t legs = round ? w.size() : w.size() - 1;
      for (size_t k = 0; k < legs; ++k) {
        const auto p = w[k], q = w[(k + 1) % w.size()];
        legs_.push_back({p, q});
        const double len = std::hypot(q[0] - p[0], q[1] - p[1]);
        const int steps = std::max(1, static_cast<int>(len / 0.5));
        for (int i = 0; i <= steps; ++i) {
          const double t = double(i) / steps, x = p[0] + (q[0] - p[0]) * t, z = p[1] + (q[1] - p[1]) * t;
          const double n = std::max(1e-6, std::hypot(x, z)), ax = z / n * 0.45, az = -x / n * 0.45;
          for (double side : {-1.0, 0.0, 1.0})
            for (double h : {0.3, 0.85, 1.3, 1.65, 1.95}) open(eye, {x + ax * side, h, z + az * side});
          // His gun on his way, turned to the player.
          const double fx = -x / n, fz = -z / n;
          open({x + fx * (kGunAhead + kMuzzleAhead) - fz * kGunRight, kGunUp,
                z + fz * (kGunAhead + kMuzzleAhead) + fx * kGunRight},
               node);
        }
      }
    };
    for (const Walk& w : a.enemy_walks) walk(w, false);
    for (const Walk& w : a.civilian_rounds) walk(w, true);
  }

  // Takes `prop` when it stands on the ground within the play ground, clear of the level's
  // boxes, of the props before it and of every walk, and blocks no open line.
  bool take(const std::vector<PropBox>& prop) {
    for (const PropBox& p : prop) {
      const double r = reach(p);
      if (std::fabs(p.x) + r > area_.ground_x - 1 || p.z - r < area_.ground_z0 + 1 || p.z + r > area_.ground_z1 - 1)
        return false;
      if (std::hypot(p.x, p.z) < 6 + r) return false;  // the perch
      if (p.solid) {
        for (const auto& [a, b] : legs_)
          if (to_segment(p.x, p.z, a, b) < r + 2.5) return false;
        for (const PropBox& o : level_)
          if (std::hypot(o.x - p.x, o.z - p.z) < reach(o) + r + 0.3 && o.base < p.base + p.h) return false;
        for (const PropBox& o : solid_)
          if (std::hypot(o.x - p.x, o.z - p.z) < reach(o) + r + 0.2) return false;
      }
      for (const Line& l : lines_) {
        if (p.x + r + 0.4 < l.x0 || p.x - r - 0.4 > l.x1 || p.z + r + 0.4 < l.z0 || p.z - r - 0.4 > l.z1) continue;
        if (crosses(p, l.a, l.b, 0.35)) return false;
      }
    }
    for (const PropBox& p : prop) {
      if (p.solid) solid_.push_back(p);
      out_.push_back(p);
    }
    return true;
  }

  std::vector<PropBox> done() { return std::move(out_); }

 private:
  void open(V3 a, V3 b) {
    for (const PropBox& box : level_)
      if (crosses(box, a, b, 0)) return;  // shut by the level already
    lines_.push_back({a, b, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.z, b.z), std::max(a.z, b.z)});
  }

  const PlayArea& area_;
  std::vector<PropBox> level_, solid_, out_;
  std::vector<std::pair<std::array<double, 2>, std::array<double, 2>>> legs_;
  std::vector<Line> lines_;
};

// A prop in the making: pieces placed in its own axes (right, ahead) round where it stands.
class Kit {
 public:
  Kit(double x, double z, double yaw) : x_(x), z_(z), yaw_(yaw) {}
  Kit& put(double right, double base, double ahead, double w, double h, double d, const std::string& finish,
           bool solid = false, double turn = 0) {
    const double c = std::cos(yaw_ * kDeg), s = std::sin(yaw_ * kDeg);
    const size_t space = finish.find(' ');
    pieces.push_back({x_ + right * c + ahead * s, z_ - right * s + ahead * c, base, w, h, d, yaw_ + turn,
                      finish.substr(0, space), finish.substr(space + 1), solid});
    return *this;
  }
  std::vector<PropBox> pieces;

 private:
  double x_, z_, yaw_;
};

// --- The pieces --------------------------------------------------------------------------

void drum(Kit& k, double right, double ahead, const std::string& paint) {
  k.put(right, 0, ahead, 0.6, 0.9, 0.6, paint + " metal", true)
      .put(right, 0, ahead, 0.6, 0.88, 0.6, paint + " metal", false, 45)
      .put(right, 0.62, ahead, 0.64, 0.06, 0.64, scaled(paint, 0.7) + " metal", false, 22.5);
}

void sandbags(Kit& k, double len, const std::string& paint) {
  k.put(0, 0, 0, len, 0.5, 0.7, paint + " sandbag", true)
      .put(0.15, 0.5, 0, len - 0.3, 0.35, 0.6, scaled(paint, 1.08) + " sandbag");
}

// A car: body, cabin and glass, wheels, lights.
void car(Kit& k, const std::string& paint, bool pickup) {
  const std::string tyre = "#23262aff plain", glass = "#2c3a48ff metal", lamp = "#f2e8c8ff plain";
  k.put(0, 0.3, 0, 1.8, 0.75, 4.3, paint + " metal", true);
  if (pickup) {
    k.put(0, 1.05, 0.7, 1.7, 0.7, 1.7, paint + " metal", true)
        .put(0, 1.2, 1.57, 1.5, 0.45, 0.05, glass)
        .put(0, 1.05, -1.2, 1.8, 0.3, 1.9, scaled(paint, 0.8) + " metal");
  } else {
    k.put(0, 1.05, -0.2, 1.64, 0.62, 2.3, paint + " metal", true)
        .put(0, 1.12, 0.96, 1.5, 0.45, 0.05, glass)
        .put(0, 1.12, -1.36, 1.5, 0.42, 0.05, glass);
  }
  for (double side : {-1.0, 1.0}) {
    k.put(side * 0.83, 1.12, pickup ? 0.7 : -0.2, 0.05, 0.42, pickup ? 1.3 : 1.9, glass);
    for (double ahead : {-1.35, 1.35}) k.put(side * 0.82, 0, ahead, 0.3, 0.62, 0.62, tyre);
    k.put(side * 0.6, 0.62, 2.16, 0.36, 0.16, 0.04, lamp)
        .put(side * 0.6, 0.62, -2.16, 0.36, 0.16, 0.04, "#c8302aff plain");
  }
  k.put(0, 0.3, 2.17, 1.84, 0.22, 0.1, "#2a2c30ff metal").put(0, 0.3, -2.17, 1.84, 0.22, 0.1, "#2a2c30ff metal");
}

// A lorry: cab, a box or a tarpaulin over its bed, six wheels.
void lorry(Kit& k, const std::string& cab, const std::string& load) {
  const std::string tyre = "#23262aff plain";
  k.put(0, 0.5, 2.6, 2.4, 2.3, 1.9, cab + " metal", true)
      .put(0, 1.7, 3.56, 2.1, 0.8, 0.05, "#2c3a48ff metal")
      .put(0, 0.9, -0.9, 2.5, 2.7, 5.2, load, true)
      .put(0, 0.5, -0.9, 2.3, 0.4, 5.4, "#2a2c30ff metal");
  for (double side : {-1.0, 1.0})
    for (double ahead : {2.6, -0.6, -2.2}) k.put(side * 1.05, 0, ahead, 0.4, 0.95, 0.95, tyre);
}

// A forklift: its body and counterweight, the guard over the seat, the mast and forks.
void forklift(Kit& k) {
  const std::string yellow = "#e0a526ff metal", dark = "#2a2c30ff metal";
  k.put(0, 0.25, 0, 1.2, 1.0, 2.2, yellow, true)
      .put(0, 0.25, -1.2, 1.2, 1.1, 0.35, scaled("#e0a526ff", 0.8) + " metal")
      .put(0, 1.25, -0.35, 0.7, 0.45, 0.7, dark);
  for (double side : {-1.0, 1.0}) {
    k.put(side * 0.55, 1.25, 0.5, 0.08, 1.1, 0.08, dark).put(side * 0.55, 1.25, -0.9, 0.08, 1.1, 0.08, dark);
    k.put(side * 0.42, 0, 1.2, 0.12, 3.0, 0.14, dark).put(side * 0.3, 0.12, 1.75, 0.12, 0.06, 1.1, dark);
    for (double ahead : {-0.7, 0.7}) k.put(side * 0.62, 0, ahead, 0.26, 0.55, 0.55, "#23262aff plain");
  }
  k.put(0, 2.35, -0.2, 1.2, 0.06, 1.5, dark).put(0, 0.9, 1.22, 0.9, 0.16, 0.1, dark);
}

void lamp(Kit& k, double height, const std::string& pole, const std::string& light) {
  k.put(0, 0, 0, 0.2, height, 0.2, pole + " metal", true)
      .put(0, 0, 0, 0.36, 0.5, 0.36, pole + " metal")
      .put(0, height - 0.1, 0.7, 0.1, 0.1, 1.4, pole + " metal")
      .put(0, height - 0.28, 1.3, 0.32, 0.18, 0.55, light + " plain");
}

void sign(Kit& k, const std::string& board, const std::string& band) {
  k.put(0, 0, 0, 0.1, 2.6, 0.1, "#5a5e64ff metal", true)
      .put(0, 1.8, 0.07, 1.2, 0.8, 0.05, board + " plain", true)
      .put(0, 2.02, 0.1, 1.0, 0.2, 0.02, band + " plain");
}

void rubble(Kit& k, Dice& r, const std::string& stone) {
  k.put(0, 0, 0, 1.8, 0.45, 1.4, stone + " concrete", true);
  for (int n = 0; n < 5; ++n)
    k.put(r.in(-1.2, 1.2), r.in(0, 0.3), r.in(-1, 1), r.in(0.3, 0.8), r.in(0.2, 0.5), r.in(0.3, 0.8),
          scaled(stone, r.in(0.8, 1.1)) + " concrete", false, r.in(0, 90));
}

void tree(Kit& k, Dice& r, double size, const std::string& leaf, const std::string& trunk) {
  k.put(0, 0, 0, 0.3 * size, 2.2 * size, 0.3 * size, trunk + " wood", true)
      .put(0, 1.8 * size, 0, 2.4 * size, 1.8 * size, 2.4 * size, leaf + " plain", true, r.in(0, 90))
      .put(0, 2.8 * size, 0, 1.7 * size, 1.4 * size, 1.7 * size, scaled(leaf, 1.15) + " plain", false, r.in(0, 90));
}

void palm(Kit& k, Dice& r, const std::string& leaf, const std::string& trunk) {
  const double h = r.in(4.5, 6.5);
  k.put(0, 0, 0, 0.35, h, 0.35, trunk + " wood", true);
  for (int n = 0; n < 4; ++n)
    k.put(0, h - 0.1, 0, 3.6, 0.12, 0.7, scaled(leaf, 0.9 + 0.07 * n) + " plain", false, 45 * n);
}

void bush(Kit& k, Dice& r, const std::string& leaf) {
  const double s = r.in(0.8, 1.3);
  k.put(0, 0, 0, 1.3 * s, 0.9 * s, 1.2 * s, leaf + " plain", true)
      .put(0.2, 0.3 * s, 0.1, 1.0 * s, 0.8 * s, 1.0 * s, scaled(leaf, 1.12) + " plain", false, 45);
}

// A length of fence: posts, two rails, along the kit's x.
void fence(Kit& k, double len, const std::string& wood) {
  for (double u = -len / 2; u <= len / 2 + 1e-6; u += len / std::max(1.0, std::round(len / 2.5)))
    k.put(u, 0, 0, 0.14, 1.3, 0.14, wood + " wood");
  // One collider for the lot: shots stop at a fence as at a wall.
  k.put(0, 0.45, 0, len, 0.65, 0.07, wood + " wood", true).put(0, 1.0, 0, len, 0.1, 0.05, wood + " wood");
}

void pallets(Kit& k, Dice& r) {
  const int stack = 1 + r.below(4);
  k.put(0, 0, 0, 1.2, 0.15 * stack, 1.0, "#a8875aff wood", true);
  if (r.below(2)) k.put(0, 0.15 * stack, 0, 1.1, 0.9, 0.9, "#c8b89aff plain", true);  // a wrapped load
}

void bollard(Kit& k) {
  k.put(0, 0, 0, 0.45, 0.55, 0.45, "#2a2c30ff metal", true).put(0, 0.55, 0, 0.6, 0.12, 0.6, "#2a2c30ff metal");
}

void bin(Kit& k, const std::string& paint) {
  k.put(0, 0, 0, 1.4, 1.1, 0.9, paint + " metal", true)
      .put(0, 1.1, -0.05, 1.45, 0.08, 1.0, scaled(paint, 0.7) + " metal");
}

void cart(Kit& k) {
  const std::string wood = "#8a6440ff wood";
  k.put(0, 0.55, 0, 1.4, 0.45, 2.2, wood, true).put(0, 0, 1.0, 0.1, 0.6, 1.6, wood);
  for (double side : {-1.0, 1.0}) k.put(side * 0.78, 0, -0.2, 0.1, 1.0, 1.0, "#5a4028ff wood");
}

void hay(Kit& k) {
  k.put(0, 0, 0, 1.6, 0.9, 1.1, "#d8b85aff sand", true).put(0, 0.9, 0.2, 1.5, 0.8, 1.0, "#c9a84cff sand");
}

void pipes(Kit& k) {
  for (int n = 0; n < 3; ++n)
    k.put(0, 0.4 * n, (n - 1) * 0.5 + (n % 2) * 0.25, 5.0, 0.42, 0.42, "#7a8a90ff metal", n == 1);
  k.put(-2, 0, 0, 0.2, 0.4, 1.6, "#5a4028ff wood").put(2, 0, 0, 0.2, 0.4, 1.6, "#5a4028ff wood");
}

void cable_drum(Kit& k) {
  k.put(0, 0, 0, 0.8, 1.6, 1.6, "#8a6440ff wood", true).put(0, 0, 0, 0.82, 1.6, 1.6, "#8a6440ff wood", false, 0);
  k.put(0, 0.35, 0, 0.9, 0.9, 0.9, "#2a2c30ff metal");
}

// --- By theme ----------------------------------------------------------------------------

struct Theme {
  std::vector<std::string> drums, cars;
  std::string leaf, trunk, stone, bags, pole, light, board, band, wood;
  bool palms, trees, street, port, yard;
};

Theme theme_of(std::string_view name) {
  if (name == "desert")
    return {{"#3f6384ff", "#a8443aff", "#6b7a3aff"},
            {"#d8d2c4ff", "#9a6a3aff", "#6a7a5aff"},
            "#6d8a3aff",
            "#6a4a2eff",
            "#b89c78ff",
            "#b8a06eff",
            "#6a4a2eff",
            "#f2e2b0ff",
            "#e8e0c8ff",
            "#a8302aff",
            "#8a6a44ff",
            true,
            false,
            false,
            false,
            false};
  if (name == "village")
    return {{"#5a6a7aff", "#7a4a32ff"},
            {"#b8c0c4ff", "#7a8a5aff"},
            "#3f7a34ff",
            "#5e4630ff",
            "#a09a8eff",
            "#a99a6bff",
            "#5e4630ff",
            "#f2e2b0ff",
            "#3f6a9aff",
            "#e8e4dcff",
            "#7a5a3aff",
            false,
            true,
            false,
            false,
            false};
  if (name == "city" || name == "dusk")
    return {{"#3f6384ff", "#4f6b45ff"},
            {"#a8443aff", "#3f6384ff", "#d8d4caff", "#2a2c30ff", "#c8a030ff"},
            "#4f7a3aff",
            "#5a4632ff",
            "#9a968eff",
            "#a99a6bff",
            "#3a3d42ff",
            name == "dusk" ? "#ffe2a0ff" : "#e8eef2ff",
            "#2f6a9aff",
            "#f2efe6ff",
            "#6a5040ff",
            false,
            true,
            true,
            false,
            false};
  if (name == "port")
    return {{"#3f6384ff", "#c8402eff", "#e0a526ff"},
            {"#d8d4caff", "#3f6384ff"},
            "#4f7a3aff",
            "#5a4632ff",
            "#9a968eff",
            "#a99a6bff",
            "#4a4d52ff",
            "#e8eef2ff",
            "#e8e4dcff",
            "#c8402eff",
            "#8a6440ff",
            false,
            false,
            false,
            true,
            false};
  return {{"#6b7a3aff", "#c8402eff", "#3f6384ff", "#5a5e64ff"},
          {"#7a8a90ff", "#a8443aff"},
          "#56703aff",
          "#5a4632ff",
          "#8a8478ff",
          "#a99a6bff",
          "#4a4d52ff",
          "#e8eef2ff",
          "#f2d24aff",
          "#2a2c30ff",
          "#8a6440ff",
          false,
          false,
          false,
          false,
          true};
}

// One prop of the theme at (x, z), turned by `yaw`.
Kit any_prop(const Theme& t, Dice& r, double x, double z, double yaw, bool outside) {
  Kit k(x, z, yaw);
  const int roll = r.below(10);
  if (outside && (t.trees || t.palms) && roll < 5) {
    if (t.palms) palm(k, r, t.leaf, t.trunk);
    else if (roll < 3) tree(k, r, r.in(0.9, 1.4), t.leaf, t.trunk);
    else bush(k, r, t.leaf);
    return k;
  }
  switch (roll) {
    case 0:
    case 1: {
      const int n = 1 + r.below(4);
      for (int i = 0; i < n; ++i) drum(k, (i % 2) * 0.68, (i / 2) * 0.68, r.pick(t.drums));
      break;
    }
    case 2:
      if (t.port || t.yard) pallets(k, r);
      else sandbags(k, r.in(1.8, 3.2), t.bags);
      break;
    case 3:
      if (t.port) forklift(k);
      else car(k, r.pick(t.cars), !t.street);
      break;
    case 4:
      rubble(k, r, t.stone);
      break;
    case 5:
      if (t.street) bin(k, r.pick(t.drums));
      else if (t.port) bollard(k);
      else if (t.yard) pipes(k);
      else if (t.trees) hay(k);
      else sandbags(k, r.in(1.8, 3.2), t.bags);
      break;
    case 6:
      sign(k, t.board, t.band);
      break;
    case 7:
      if (t.port || t.yard) cable_drum(k);
      else if (t.trees) cart(k);
      else car(k, r.pick(t.cars), true);
      break;
    case 8:
      if (t.street || t.trees) bush(k, r, t.leaf);
      else fence(k, r.in(4, 8), t.wood);
      break;
    default:
      if (t.port || t.yard) lorry(k, r.pick(t.cars), "#4f6b45ff container");
      else fence(k, r.in(4, 8), t.wood);
      break;
  }
  return k;
}

// Poles along a line with wires from top to top: where one cannot stand the line breaks there.
void pole_line(Stage& s, const Theme& t, double x0, double z0, double x1, double z1, double height, double spacing,
               bool lamps) {
  const double len = std::hypot(x1 - x0, z1 - z0), yaw = std::atan2(x1 - x0, z1 - z0) / kDeg;
  const int n = std::max(1, static_cast<int>(len / spacing));
  bool last = false;
  for (int i = 0; i <= n; ++i) {
    const double x = x0 + (x1 - x0) * i / n, z = z0 + (z1 - z0) * i / n;
    Kit k(x, z, yaw);
    if (lamps) lamp(k, height, t.pole, t.light);
    else
      k.put(0, 0, 0, 0.24, height, 0.24, t.trunk + " wood", true)
          .put(0, height - 0.6, 0, 1.6, 0.12, 0.12, t.trunk + " wood");
    if (last) {  // the wires to the pole before, at its crossarm's ends
      for (double side : {-0.7, 0.7}) k.put(side, height - 0.5, -len / n / 2, 0.03, 0.03, len / n, "#1c1e22ff plain");
    }
    last = s.take(k.pieces);
  }
}

}  // namespace

std::vector<PropBox> props_of(const PlayArea& area) {
  const Theme t = theme_of(themes::of_level(area.level).name);
  Stage s(area);
  Dice r(static_cast<uint64_t>(area.level) * 6151 + 3);  // apart from the surroundings' own
  // Wires on poles along the ground's sides, beyond the walls; lamps along the street's kerbs.
  const double gx = area.ground_x - 4;
  if (!t.street) {
    pole_line(s, t, -gx, area.ground_z0 + 6, -gx, area.ground_z1 - 6, 7.5, 18, t.port || t.yard);
    pole_line(s, t, gx, area.ground_z0 + 6, gx, area.ground_z1 - 6, 7.5, 18, t.port || t.yard);
  }
  for (const PlayBox& b : area.boxes)
    if (t.street && b.name.rfind("House", 0) == 0 && b.name.find("Roof") == std::string::npos) {
      const double kerb = b.x > 0 ? b.x - b.w / 2 - 0.6 : b.x + b.w / 2 + 0.6;
      Kit k(kerb, b.z, b.x > 0 ? -90 : 90);
      lamp(k, 6, t.pole, t.light);
      s.take(k.pieces);
    }
  // Wires across the street from house to house, over everyone's head.
  if (t.street)
    for (const PlayBox& b : area.boxes)
      if (b.name.rfind("HouseLeft", 0) == 0 && b.name.find("Roof") == std::string::npos) {
        const double y = std::max(area.floor + 2.4, b.h - 0.8), from = b.x + b.w / 2, to = -from;
        Kit k((from + to) / 2, b.z + 1, 0);
        k.put(0, y, 0, to - from, 0.03, 0.03, "#1c1e22ff plain")
            .put(0, y + 0.4, 1.2, to - from, 0.03, 0.03, "#1c1e22ff plain");
        s.take(k.pieces);
      }
  // Props about the ground: inside the walls where they hide no one, and out beyond them.
  int placed = 0;
  for (int tries = 0; tries < 900 && placed < 40; ++tries) {
    const bool outside = tries % 3 == 0;
    double x, z;
    if (outside) {
      x = r.in(-gx, gx), z = r.in(area.ground_z0 + 3, area.ground_z1 - 3);
      if (x > area.x_min - 1 && x < area.x_max + 1 && z > area.z_min - 1 && z < area.z_max + 1) continue;
    } else {
      x = r.in(area.x_min + 1, area.x_max - 1), z = r.in(2, area.z_max - 1);
    }
    const Kit k = any_prop(t, r, x, z, r.in(-180, 180), outside);
    if (s.take(k.pieces)) ++placed;
  }
  return s.done();
}

}  // namespace scenegen
