// A level's surroundings: the place its play area is set in, out to the horizon in every
// direction (streets and tower blocks round a square, a harbour with its cranes and ships, an
// industrial yard of sheds and chimneys, the mud-brick outskirts of a desert compound under its
// mesas, a hill village among trees), and the dressing of the play area's own buildings
// (windows, doors, trims, balconies, stairs) and ground (roads, markings, kerbs, worn patches).
//
// All of it is one Scenery: drawn, never collided with. It stands outside the box round the
// play area's boxes, its field and the perch, so it never comes between the player's eye and
// anyone in the field, nor between an enemy's muzzle and the player. Dressing on the play
// area's buildings lies flat on their faces, proud by a few centimetres.
#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>

#include "common.h"
#include "level/LevelThemes.h"

namespace scenegen {
namespace {

struct Palette {
  std::string ground, land;             // the play ground's surroundings, the far land
  std::vector<std::string> walls;       // houses and blocks
  std::string roof, trim, glass, door;  // their parts
  std::string leaf, trunk, hill, road, marking, kerb;
  std::string ground_surface;  // a floor surface of the look
};

// Palettes by theme: strong, few colours each, so a place reads at a glance.
Palette palette_of(std::string_view theme) {
  if (theme == "desert")
    return {"#c9a66bff", "#d2ad72ff", {"#c99b6aff", "#b5835aff", "#d8b888ff", "#a8744cff"},
            "#8a6444ff", "#e2caa0ff", "#2b3440ff",
            "#5a3a26ff", "#6d8a3aff", "#7a5a3aff",
            "#9a663eff", "#55504aff", "#e8e0c8ff",
            "#a89a80ff", "dirt"};
  if (theme == "village")
    return {"#6f8f45ff", "#7a9a4cff", {"#e6dccbff", "#d9cdb4ff", "#efe6d2ff", "#c9b99aff"},
            "#a8452fff", "#8a7a62ff", "#2e3a44ff",
            "#6a4428ff", "#3f6a32ff", "#5e4630ff",
            "#5f7f3fff", "#6b6258ff", "#ece6d6ff",
            "#a09a8eff", "grass"};
  if (theme == "city")
    return {"#4e5054ff", "#5a5c60ff", {"#8a96a3ff", "#b9b2a5ff", "#6f7f91ff", "#c7a27cff", "#9c6b55ff", "#d4d0c6ff"},
            "#3c3f44ff", "#e0dcd2ff", "#2a3a4cff",
            "#3a2a22ff", "#4f7a3aff", "#5a4632ff",
            "#6f7a84ff", "#3a3c40ff", "#f2efe6ff",
            "#b8b4acff", "street"};
  if (theme == "dusk")
    return {"#55504cff", "#5e5752ff", {"#c98f5eff", "#b0674aff", "#d8b27aff", "#9a5a45ff", "#e0c49aff"},
            "#6a3a2cff", "#efd8b0ff", "#3a3550ff",
            "#4a2a1eff", "#4a6a3aff", "#5a4030ff",
            "#6a5a6aff", "#3e3a38ff", "#f0e2c0ff",
            "#b0a090ff", "street"};
  if (theme == "port")  // the yard's concrete darkened by oil and tyres, so the sea light leaves it grey
    return {"#6f6d68ff", "#6a6964ff", {"#8a9aa8ff", "#c8c0b0ff", "#a85a3aff", "#5a7a9aff"},
            "#4a4d52ff", "#e8e4dcff", "#2a3440ff",
            "#3a3a40ff", "#4f7a3aff", "#5a4632ff",
            "#7a8a80ff", "#45474aff", "#f2d24aff",
            "#b0aca4ff", "yard"};
  // industrial
  return {"#86806eff", "#7e7866ff", {"#9a9284ff", "#7a6a5aff", "#a8a090ff", "#6a7478ff"},
          "#5a5a5eff", "#c8c0b0ff", "#2e3438ff",
          "#3a3a3eff", "#56703aff", "#5a4632ff",
          "#76705eff", "#4a4a4aff", "#f2d24aff",
          "#a8a498ff", "yard"};
}

// The boxes, in the Scenery's flat form.
class Builder {
 public:
  explicit Builder(const PlayArea& a) : area_(a) {}

  int finish(const std::string& color, const std::string& surface) {
    const std::string f = color + " " + surface;
    auto it = index_.find(f);
    if (it != index_.end()) return it->second;
    finishes_.push_back(f);
    return index_[f] = static_cast<int>(finishes_.size() - 1);
  }
  // A box standing on `base` (its bottom), turned by `yaw` and tilted by `tilt` about its own x.
  void box(double x, double base, double z, double w, double h, double d, double yaw, int f, double tilt = 0) {
    std::string line;
    for (double v : {x, base + h / 2, z, w, h, d, yaw, tilt, static_cast<double>(f)})
      line += (line.empty() ? "" : " ") + num(v).dump();
    boxes_ += line + ";";
  }
  // Whether a footprint of radius `r` round (x, z) stays clear of the play area and of what was
  // placed before; taken when it does.
  bool take(double x, double z, double r) {
    if (x + r > area_.x_min - kPlayMargin && x - r < area_.x_max + kPlayMargin && z + r > area_.z_min - kPlayMargin &&
        z - r < area_.z_max + kPlayMargin)
      return false;
    for (const auto& [px, pz, pr] : taken_)
      if (std::hypot(px - x, pz - z) < pr + r) return false;
    taken_.push_back({x, z, r});
    return true;
  }
  size_t size() const { return boxes_.size(); }
  json done(std::string_view theme) const {
    json o = object("Surroundings");
    add_component(o, {{"type", "Scenery"}, {"boxes", boxes_}, {"finishes", finishes_}, {"theme", theme}});
    return o;
  }

  static constexpr double kPlayMargin = 3;

 private:
  struct Spot {
    double x, z, r;
  };
  const PlayArea& area_;
  std::string boxes_;
  std::vector<std::string> finishes_;
  std::map<std::string, int> index_;
  std::vector<Spot> taken_;
};

constexpr double kDeg = kPi / 180;
constexpr double kQuayOut = 16;  // the harbour's quay, beyond the back of the play ground
constexpr double kFar = 800;     // the land reaches this far from the play ground's middle

// Offsets along a box's own axes, turned into the frame.
struct Axes {
  double c, s;
  explicit Axes(double yaw) : c(std::cos(yaw * kDeg)), s(std::sin(yaw * kDeg)) {}
  // The frame point `right` along the box's x and `ahead` along its z from (x, z).
  std::pair<double, double> at(double x, double z, double right, double ahead) const {
    return {x + right * c + ahead * s, z - right * s + ahead * c};
  }
};

// --- Pieces -------------------------------------------------------------------------------

struct Look {
  int wall, roof, trim, glass, door;
};

// The windows and doors of a face of a building: `face` 0..3 (+z, +x, -z, -x), storeys of 3 m.
void openings(Builder& b, double x, double z, double w, double d, double h, double yaw, int face, const Look& k,
              bool door, bool sills) {
  const double base = 0;
  const Axes ax(yaw);
  const bool along_x = face % 2 == 0;
  const double span = along_x ? w : d, out = (along_x ? d : w) / 2 + 0.04;
  const double sign = face < 2 ? 1 : -1;
  const double face_yaw = yaw + (along_x ? 0 : 90);
  const int across = std::max(1, static_cast<int>((span - 1.2) / 3.0));
  const int storeys = std::max(1, static_cast<int>((h - 0.6) / 3.0));
  for (int s = 0; s < storeys; ++s)
    for (int i = 0; i < across; ++i) {
      const double u = -span / 2 + span * (i + 0.5) / across;
      const auto [px, pz] = along_x ? ax.at(x, z, u, sign * out) : ax.at(x, z, sign * out, u);
      const bool is_door = door && s == 0 && i == across / 2;
      if (is_door) {
        b.box(px, base, pz, 1.3, 2.3, 0.1, face_yaw, k.door);
        b.box(px, base + 2.3, pz, 1.6, 0.2, 0.14, face_yaw, k.trim);  // the lintel
      } else {
        b.box(px, base + s * 3.0 + 1.0, pz, 1.0, 1.3, 0.08, face_yaw, k.glass);
        if (sills) b.box(px, base + s * 3.0 + 0.92, pz, 1.25, 0.1, 0.16, face_yaw, k.trim);
      }
    }
}

// A house: walls, windows and a door, a trim under a flat roof with its parapet or a pitched
// roof, sometimes a balcony and outside stairs.
void house(Builder& b, Dice& r, double x, double z, double w, double d, double h, double yaw, const Look& k,
           bool pitched, bool detailed) {
  b.box(x, 0, z, w, h, d, yaw, k.wall);
  b.box(x, h - 0.3, z, w + 0.2, 0.3, d + 0.2, yaw, k.trim);  // the trim under the roof
  if (pitched) {
    const double rise = std::min(w, d) * 0.28, slope = std::atan2(rise, d / 2) / kDeg;
    const double len = std::hypot(d / 2, rise) + 0.3;
    const Axes ax(yaw);
    for (double side : {-1.0, 1.0}) {
      const auto [px, pz] = ax.at(x, z, 0, side * d / 4);
      b.box(px, h + rise / 2 - 0.15, pz, w + 0.5, 0.22, len, yaw, k.roof, side * -slope);
    }
  } else {
    b.box(x, h, z, w + 0.1, 0.45, d + 0.1, yaw, k.trim);
    b.box(x, h + 0.45, z, w - 0.6, 0.05, d - 0.6, yaw, k.roof);
  }
  if (!detailed) return;
  // Seen from the play area only: the face turned to it (its -z, as the rings turn them).
  openings(b, x, z, w, d, h, yaw, 2, k, true, false);
  const Axes ax(yaw);
  if (h >= 5.5 && r.chance(0.6)) {  // a balcony over the door, with its rail
    const auto [px, pz] = ax.at(x, z, w * 0.25, d / 2 + 0.7);
    b.box(px, 3.0, pz, 2.6, 0.18, 1.4, yaw, k.trim);
    const auto [qx, qz] = ax.at(x, z, w * 0.25, d / 2 + 1.35);
    b.box(qx, 3.18, qz, 2.6, 0.9, 0.08, yaw, k.roof);
  }
  if (r.chance(0.3)) {  // outside stairs up the side, in steps
    for (int s = 0; s < 6; ++s) {
      const auto [px, pz] = ax.at(x, z, w / 2 + 0.6, -d / 2 + 0.8 + s * 0.5);
      b.box(px, 0, pz, 1.1, 0.5 * (s + 1), 0.5, yaw, k.trim);
    }
  }
}

// A tower block: its storeys' window bands, a roof plant.
void tower(Builder& b, Dice& r, double x, double z, double w, double d, double h, double yaw, int wall, int band,
           int roof, bool bands = true) {
  b.box(x, 0, z, w, h, d, yaw, wall);
  if (!bands) return;                          // in the haze of the far edge, a block alone
  const double storey = std::max(3.4, h / 5);  // far off, fewer bands read as well
  for (double y = 2.2; y + 1.4 < h; y += storey) b.box(x, y, z, w + 0.12, 1.3, d + 0.12, yaw, band);
  b.box(x, h, z, w * r.in(0.3, 0.5), r.in(1.5, 3), d * r.in(0.3, 0.5), yaw, roof);
}

void tree(Builder& b, Dice& r, double x, double z, double size, int trunk, int leaf, int leaf2) {
  const double yaw = r.in(0, 90);
  b.box(x, 0, z, 0.35 * size, 2.0 * size, 0.35 * size, yaw, trunk);
  b.box(x, 1.6 * size, z, 2.6 * size, 2.2 * size, 2.6 * size, yaw, leaf);
  b.box(x, 2.4 * size, z, 1.9 * size, 1.9 * size, 1.9 * size, yaw + 45, leaf2);
}

void palm(Builder& b, Dice& r, double x, double z, int trunk, int leaf) {
  const double h = r.in(5, 7.5), yaw = r.in(0, 180);
  b.box(x, 0, z, 0.4, h, 0.4, yaw, trunk);
  for (int k = 0; k < 3; ++k) b.box(x, h - 0.2, z, 4.2, 0.15, 0.9, yaw + 60 * k, leaf, k % 2 ? 14 : -14);
}

// A hill, mesa or mountain: a stack of turned boxes narrowing upwards.
void heap(Builder& b, Dice& r, double x, double z, double width, double height, int f, int f2, int steps = 3) {
  double w = width, y = 0;
  for (int s = 0; s < steps; ++s) {
    const double h = height / steps * r.in(0.8, 1.2);
    b.box(x + r.in(-0.1, 0.1) * w, y, z + r.in(-0.1, 0.1) * w, w, h, w * r.in(0.6, 1.0), r.in(0, 90), s % 2 ? f2 : f);
    y += h;
    w *= r.in(0.55, 0.75);
  }
}

void lamp(Builder& b, double x, double z, double yaw, int pole, int light) {
  b.box(x, 0, z, 0.18, 6, 0.18, yaw, pole);
  const Axes ax(yaw);
  const auto [px, pz] = ax.at(x, z, 0, 0.8);
  b.box(px, 5.8, pz, 0.2, 0.14, 1.7, yaw, pole);
  const auto [qx, qz] = ax.at(x, z, 0, 1.5);
  b.box(qx, 5.6, qz, 0.4, 0.2, 0.6, yaw, light);
}

// A road along a straight line, with its kerbs and dashed middle line: `len` along `yaw`.
void road(Builder& b, double x, double z, double len, double width, double yaw, int asphalt, int marking, int kerb) {
  const Axes ax(yaw);
  b.box(x, 0, z, width, 0.03, len, yaw, asphalt);
  for (double side : {-1.0, 1.0}) {
    const auto [px, pz] = ax.at(x, z, side * (width / 2 + 0.15), 0);
    b.box(px, 0, pz, 0.3, 0.16, len, yaw, kerb);
  }
  for (double t = -len / 2 + 2; t < len / 2 - 2; t += 6) {
    const auto [px, pz] = ax.at(x, z, 0, t);
    b.box(px, 0.03, pz, 0.18, 0.01, 3, yaw, marking);
  }
}

// Roads round the play ground on its sides and, when asked, behind it (`back`) and before it
// (`front`), kerbed and marked, with lamps every `lamps` metres along the sides (0: none).
struct Streets {
  double width;
  bool back, front;
  double lamps;
  int asphalt, marking, kerb, pole = 0, light = 0;
};
void streets_round(Builder& b, const PlayArea& area, const Streets& s) {
  const double gx = area.ground_x, z0 = area.ground_z0, z1 = area.ground_z1, out = s.width / 2 + 2;
  for (double side : {-1.0, 1.0})
    road(b, side * (gx + out), (z0 + z1) / 2, z1 - z0 + 2 * s.width + 8, s.width, 0, s.asphalt, s.marking, s.kerb);
  if (s.back) road(b, 0, z1 + out, 2 * gx + 4, s.width, 90, s.asphalt, s.marking, s.kerb);
  if (s.front) road(b, 0, z0 - out, 2 * gx + 4, s.width, 90, s.asphalt, s.marking, s.kerb);
  if (s.lamps > 0)
    for (double z = z0; z <= z1; z += s.lamps)
      for (double side : {-1.0, 1.0}) lamp(b, side * (gx + 1.5), z, -side * 90, s.pole, s.light);
}

// A crane on the quay: four legs, the girder over them and the boom out over the water.
void crane(Builder& b, double x, double z, double yaw, int steel, int cabin) {
  const Axes ax(yaw);
  for (double u : {-5.0, 5.0})
    for (double v : {-4.0, 4.0}) {
      const auto [px, pz] = ax.at(x, z, u, v);
      b.box(px, 0, pz, 0.8, 30, 0.8, yaw, steel);
    }
  b.box(x, 30, z, 12, 2.2, 9.6, yaw, steel);
  const auto [bx, bz] = ax.at(x, z, 0, -14);
  b.box(bx, 31, bz, 2, 1.6, 46, yaw, steel);
  const auto [cx, cz] = ax.at(x, z, 0, -4);
  b.box(cx, 27, cz, 3, 2.8, 3, yaw, cabin);
}

void ship(Builder& b, Dice& r, double x, double z, double yaw, int hull, int deck, int white, int funnel,
          const std::vector<int>& boxes) {
  const double len = r.in(80, 130), beam = r.in(16, 22);
  const Axes ax(yaw);
  b.box(x, -2, z, beam, 9, len, yaw, hull);
  b.box(x, 7, z, beam - 1, 0.6, len - 2, yaw, deck);
  const auto [sx, sz] = ax.at(x, z, 0, -len / 2 + 10);
  b.box(sx, 7.6, sz, beam - 3, 11, 9, yaw, white);
  const auto [fx, fz] = ax.at(x, z, 0, -len / 2 + 6);
  b.box(fx, 18.6, fz, 3.5, 5, 3.5, yaw, funnel);
  for (double t = -len / 2 + 20; t < len / 2 - 8; t += 6.5)
    for (int tier = 0; tier < 1 + r.below(3); ++tier) {
      const auto [px, pz] = ax.at(x, z, 0, t);
      b.box(px, 7.6 + 2.6 * tier, pz, beam - 3, 2.5, 6.1, yaw, r.pick(boxes));
    }
}

void chimney(Builder& b, double x, double z, double h, int brick, int band) {
  b.box(x, 0, z, 3.2, h, 3.2, 0, brick);
  b.box(x, h - 5, z, 3.4, 2, 3.4, 0, band);
  b.box(x, h - 1.2, z, 3.5, 1.2, 3.5, 0, band);
}

void tank(Builder& b, double x, double z, double w, double h, int metal, int top) {
  b.box(x, 0, z, w, h, w, 0, metal);
  b.box(x, 0, z, w, h, w, 45, metal);
  b.box(x, h, z, w * 0.8, 0.6, w * 0.8, 22.5, top);
}

// A shed with a sawtooth roof.
void shed(Builder& b, double x, double z, double w, double d, double h, double yaw, int wall, int roof, int glass) {
  b.box(x, 0, z, w, h, d, yaw, wall);
  const Axes ax(yaw);
  for (double t = -d / 2 + 2.5; t < d / 2 - 1; t += 5) {
    const auto [px, pz] = ax.at(x, z, 0, t);
    b.box(px, h, pz, w, 2.4, 0.3, yaw, glass);
    b.box(px, h + 0.9, pz + 0, w, 0.2, 5.4, yaw, roof, 26);
  }
}

// --- The ring to the horizon ----------------------------------------------------------------

// Places round the play ground's middle, ring by ring, bearing by bearing: `fill` puts a piece
// at a spot, or leaves it when the spot is taken; a bearing tries a few spots before it gives up,
// so that no gap opens in the ring.
template <class Fill>
void ring(Builder& b, Dice& r, double near, double far, double step_deg, Fill fill) {
  for (double a = 0; a < 360; a += step_deg * r.in(0.7, 1.3))
    for (int tries = 0; tries < 6; ++tries) {
      const size_t before = b.size();
      const double dist = r.in(near, far), rad = (a + r.in(-0.3, 0.3) * step_deg) * kDeg;
      fill(dist * std::sin(rad), dist * std::cos(rad) + 30, a);
      if (b.size() > before) break;
    }
}

// The far edge of the place, closed all round: a piece every 7.5 degrees of bearing, wide and
// tall enough that the skyline never sinks to the horizon between the rings' pieces. `keep`
// says whether a spot belongs to this edge (the sea has its far shore instead); `piece` puts one
// at (x, z), `wide` metres across.
template <class Keep, class Piece>
void backdrop(Dice& r, double near, double far, Keep keep, Piece piece) {
  for (double a = 0; a < 360; a += 7.5) {
    const double dist = r.in(near, far), x = dist * std::sin(a * kDeg), z = dist * std::cos(a * kDeg) + 30;
    if (keep(x, z)) piece(x, z, 2 * dist * std::tan(4.5 * kDeg));
  }
}
constexpr auto kAll = [](double, double) { return true; };
// The far edge stands this far out: near enough that the haze leaves it a silhouette.
constexpr double kEdgeNear = 250, kEdgeFar = 290;

// What the far edge's skyline is made of: a block and what stands on its roof (a stepped top,
// a mast, a pitched roof, a water tank or a stack), a lower one beside it. Its paint is dark for
// its distance, so the haze turns it to a hazy blue-grey shape, not to the sky's own white.
void far_block(Builder& b, Dice& r, double x, double z, double wide, double h, int wall, int top) {
  const double yaw = r.in(0, 90), w = wide * r.in(0.95, 1.1), d = wide * 0.5;
  b.box(x, 0, z, w, h, d, yaw, wall);
  const Axes ax(yaw);
  const auto [nx, nz] = ax.at(x, z, w * 0.5 + wide * 0.12, r.in(-4, 4));
  b.box(nx, 0, nz, wide * r.in(0.2, 0.35), h * r.in(0.45, 0.7), d * 0.9, yaw, wall);
  switch (r.below(5)) {
    case 0:  // a stepped top
      b.box(x, h, z, w * 0.7, h * 0.12, d * 0.7, yaw, wall);
      b.box(x, h * 1.12, z, w * 0.4, h * 0.08, d * 0.4, yaw, top);
      break;
    case 1:  // a mast
      b.box(x, h, z, w * 0.25, 3, d * 0.25, yaw, top);
      b.box(x, h + 3, z, 0.8, h * 0.3, 0.8, yaw, top);
      break;
    case 2: {  // a pitched roof
      const double rise = d * 0.35, slope = std::atan2(rise, d / 2) / kDeg, len = std::hypot(d / 2, rise) + 0.5;
      for (double side : {-1.0, 1.0}) {
        const auto [px, pz] = ax.at(x, z, 0, side * d / 4);
        b.box(px, h + rise / 2 - 0.5, pz, w + 1, 1, len, yaw, top, side * -slope);
      }
      break;
    }
    case 3:  // a water tank on legs
      b.box(x + w * 0.2, h, z, 1, 4, 1, yaw, top);
      b.box(x + w * 0.2, h + 4, z, 5, 4, 5, yaw + 45, top);
      break;
    default:  // a stack
      b.box(x - w * 0.25, h, z, 2.5, h * 0.35, 2.5, 0, top);
      break;
  }
}

void city(Builder& b, Dice& r, const Palette& p, const PlayArea& area, bool dusk) {
  std::vector<int> walls;
  for (const auto& w : p.walls) walls.push_back(b.finish(w, "plaster"));
  const int glass = b.finish(p.glass, "metal"), roof = b.finish(p.roof, "concrete"),
            trim = b.finish(p.trim, "concrete");
  const int asphalt = b.finish(p.road, "asphalt"), marking = b.finish(p.marking, "plain"),
            kerb = b.finish(p.kerb, "concrete"), pole = b.finish("#3a3d42ff", "metal"),
            light = b.finish(dusk ? "#ffe9a8ff" : "#e8eef2ff", "plain"), leaf = b.finish(p.leaf, "plain"),
            leaf2 = b.finish("#5f8a42ff", "plain"), trunk = b.finish(p.trunk, "wood"),
            brick = b.finish("#9a5a45ff", "brick");
  // The streets round the play ground, lamps and trees along them.
  const double gx = area.ground_x, z0 = area.ground_z0, z1 = area.ground_z1;
  streets_round(b, area, {10, true, true, 16, asphalt, marking, kerb, pole, light});
  for (double z = z0; z <= z1; z += 16) {
    tree(b, r, -gx - 13.5, z + 8, 0.9, trunk, leaf, leaf2);
    tree(b, r, gx + 13.5, z + 8, 0.9, trunk, leaf, leaf2);
  }
  // Blocks of houses between the streets, towers behind them, the skyline beyond.
  const Look k{walls[0], roof, trim, glass, b.finish("#3a2a22ff", "wood")};
  ring(b, r, 100, 140, 7, [&](double x, double z, double a) {
    const double w = r.in(10, 16), d = r.in(10, 14), h = r.in(8, 16);
    if (!b.take(x, z, std::hypot(w, d) / 2)) return;
    Look kk = k;
    kk.wall = r.pick(walls);
    house(b, r, x, z, w, d, h, -a, kk, false, true);
  });
  ring(b, r, 150, 220, 8, [&](double x, double z, double a) {
    const double w = r.in(14, 24), h = r.in(24, 60);
    if (!b.take(x, z, w * 0.75)) return;
    tower(b, r, x, z, w, w * r.in(0.7, 1.2), h, -a + r.in(-10, 10), r.pick(walls), glass, roof);
  });
  // The tall ones stand at the far edge, over the haze.
  std::vector<int> far;
  for (const auto& w : p.walls) far.push_back(b.finish(scaled(w, 0.6), "plain"));
  const int far_top = b.finish(scaled(p.roof, 0.8), "plain");
  backdrop(r, kEdgeNear, kEdgeFar, kAll,
           [&](double x, double z, double wide) { far_block(b, r, x, z, wide, r.in(38, 80), r.pick(far), far_top); });
  ring(b, r, 100, 130, 45, [&](double x, double z, double) {
    if (b.take(x, z, 2)) chimney(b, x, z, 14, brick, trim);
  });
}

void desert(Builder& b, Dice& r, const Palette& p, const PlayArea& area, bool village) {
  std::vector<int> walls;
  for (const auto& w : p.walls) walls.push_back(b.finish(w, "plaster"));
  const int roof = b.finish(p.roof, village ? "brick" : "plaster"), trim = b.finish(p.trim, "plaster"),
            glass = b.finish(p.glass, "plain"), door = b.finish(p.door, "wood"), leaf = b.finish(p.leaf, "plain"),
            leaf2 = b.finish(village ? "#4f7a3cff" : "#7d9446ff", "plain"), trunk = b.finish(p.trunk, "wood"),
            hill = b.finish(p.hill, village ? "plain" : "sand"),
            hill2 = b.finish(village ? "#6f8f4aff" : "#a8744aff", village ? "plain" : "sand"),
            far = b.finish(village ? "#56687aff" : "#8a6040ff", "plain"),
            dirt = b.finish(village ? "#8a7a55ff" : "#b8935eff", "dirt"), wood = b.finish("#8a6a44ff", "wood");
  const Look k{walls[0], roof, trim, glass, door};
  // A dirt track round the walls, with fence posts along it.
  const double gx = area.ground_x, z0 = area.ground_z0, z1 = area.ground_z1;
  streets_round(b, area, {7, true, false, 0, dirt, dirt, dirt});
  for (double z = z0; z <= z1; z += 5) {
    b.box(-gx - 11, 0, z, 0.2, 1.3, 0.2, 0, wood);
    b.box(gx + 11, 0, z, 0.2, 1.3, 0.2, 0, wood);
  }
  b.box(-gx - 11, 1.0, (z0 + z1) / 2, 0.08, 0.08, z1 - z0, 0, wood);  // the fences' rails
  b.box(gx + 11, 1.0, (z0 + z1) / 2, 0.08, 0.08, z1 - z0, 0, wood);
  // Houses in clusters round the compound, their trees among them.
  ring(b, r, 100, 160, 6, [&](double x, double z, double a) {
    const double w = r.in(7, 12), d = r.in(6, 10), h = village ? r.in(5, 7.5) : r.in(3.5, 6.5);
    if (!b.take(x, z, std::hypot(w, d) / 2 + 1)) return;
    Look kk = k;
    kk.wall = r.pick(walls);
    house(b, r, x, z, w, d, h, -a + r.in(-20, 20), kk, village, true);
    const double tx = x + r.in(-9, 9), tz = z + r.in(-9, 9);
    if (b.take(tx, tz, 2)) {
      if (village) tree(b, r, tx, tz, r.in(1.0, 1.6), trunk, leaf, leaf2);
      else palm(b, r, tx, tz, trunk, leaf);
    }
  });
  // Near hills or dunes, then the mountains or mesas on the skyline.
  ring(b, r, 170, 260, 9, [&](double x, double z, double) {
    const double w = r.in(40, 70);
    if (b.take(x, z, w * 0.5)) heap(b, r, x, z, w, r.in(14, 28), hill, hill2, 3);
  });
  ring(b, r, 200, 250, 7, [&](double x, double z, double) {
    const double w = r.in(45, 80);
    if (b.take(x, z, w * 0.4)) heap(b, r, x, z, w, r.in(30, 60), far, far, village ? 4 : 2);
  });
  backdrop(r, kEdgeNear, kEdgeFar, kAll,
           [&](double x, double z, double wide) { heap(b, r, x, z, wide, r.in(26, 45), far, far, village ? 3 : 2); });
}

void harbour(Builder& b, Dice& r, const Palette& p, const PlayArea& area, bool industrial) {
  std::vector<int> walls;
  for (const auto& w : p.walls) walls.push_back(b.finish(w, "metal"));
  const int roof = b.finish(p.roof, "metal"), trim = b.finish(p.trim, "concrete"), glass = b.finish(p.glass, "plain"),
            asphalt = b.finish(p.road, "asphalt"), marking = b.finish(p.marking, "plain"),
            kerb = b.finish(p.kerb, "concrete"), steel = b.finish(industrial ? "#c8a030ff" : "#c8402eff", "metal"),
            white = b.finish("#e8e6e0ff", "metal"), hull = b.finish("#2e3e5aff", "metal"),
            deck = b.finish("#8a3a2eff", "metal"), funnel = b.finish("#e0b030ff", "metal"),
            brick = b.finish("#8a4a38ff", "brick"), band = b.finish("#e8e4dcff", "plain"),
            tankf = b.finish("#c8ccd0ff", "metal"), pole = b.finish("#3a3d42ff", "metal"),
            light = b.finish("#e8eef2ff", "plain"), hill = b.finish("#5f666eff", "plain"),
            leaf = b.finish(p.leaf, "plain"), trunk = b.finish(p.trunk, "wood");
  const std::vector<int> crates = {b.finish("#8a4b32ff", "container"), b.finish("#3f6384ff", "container"),
                                   b.finish("#4f6b45ff", "container"), b.finish("#a8443aff", "container"),
                                   b.finish("#c89a3aff", "container")};
  const double gx = area.ground_x, z1 = area.ground_z1;
  streets_round(b, area, {10, false, true, 20, asphalt, marking, kerb, pole, light});
  if (!industrial) {
    // The sea beyond the quay behind the yard; cranes on the quay, ships at it and out at anchor.
    const double quay = z1 + kQuayOut;
    b.box(0, -1, quay - 0.5, 2 * kFar, 1.2, 1.0, 0, kerb);  // the quay's edge
    for (double x = -gx - 40; x <= gx + 40; x += 34) crane(b, x, quay - 6, 180, steel, white);
    for (double x = -gx - 60; x < gx + 80; x += 135) ship(b, r, x, quay + 14, 90, hull, deck, white, funnel, crates);
    for (int k = 0; k < 4; ++k)
      ship(b, r, r.in(-350, 350), quay + r.in(180, 340), r.in(60, 120), hull, deck, white, funnel, crates);
    // The far shore: hills across the bay.
    backdrop(
        r, 440, 500, [&](double, double z) { return z >= quay; },
        [&](double x, double z, double wide) { heap(b, r, x, z, wide, r.in(30, 60), hill, hill, 2); });
  }
  // Stacks of containers and sheds in the yards round the play area, warehouses and tanks.
  ring(b, r, 100, 160, 5, [&](double x, double z, double a) {
    if (!industrial && z > z1 + 8) return;  // the quay and the water
    const double len = r.chance(0.5) ? 12.2 : 6.1;
    if (!b.take(x, z, len / 2 + 1)) return;
    const int tiers = 1 + r.below(4);
    for (int t = 0; t < tiers; ++t) b.box(x, 2.6 * t, z, 2.45, 2.59, len, -a + 90, r.pick(crates));
  });
  ring(b, r, 160, 240, 8, [&](double x, double z, double a) {
    if (!industrial && z > z1 + 8) return;
    const double w = r.in(20, 36), d = r.in(30, 50);
    if (!b.take(x, z, std::max(w, d) / 2)) return;
    if (industrial && r.chance(0.3)) tank(b, x, z, r.in(10, 16), r.in(8, 16), tankf, trim);
    else shed(b, x, z, w, d, r.in(8, 14), -a, r.pick(walls), roof, glass);
  });
  if (industrial) {
    ring(b, r, 250, 330, 12, [&](double x, double z, double) {
      if (b.take(x, z, 6)) chimney(b, x, z, r.in(45, 80), brick, band);
    });
    // Hills with the works' stacks and sheds on them.
    const int far_wall = b.finish("#5a5e64ff", "plain");
    backdrop(r, kEdgeNear, kEdgeFar, kAll, [&](double x, double z, double wide) {
      heap(b, r, x, z, wide, r.in(26, 40), hill, hill, 2);
      if (r.chance(0.5)) far_block(b, r, x + r.in(-8, 8), z + r.in(-8, 8), wide * 0.6, r.in(16, 28), far_wall, hill);
    });
    for (double a = 0; a < 360; a += 40) {  // pylons with their cables
      const double x = 200 * std::sin(a * kDeg), z = 200 * std::cos(a * kDeg) + 30;
      b.box(x, 0, z, 1.2, 28, 1.2, -a, steel);
      b.box(x, 24, z, 9, 0.6, 0.6, -a + 90, steel);
    }
  } else {
    ring(b, r, 250, 340, 8, [&](double x, double z, double a) {
      if (z > z1 + 8) return;
      const double w = r.in(16, 26), h = r.in(20, 50);
      if (b.take(x, z, w * 0.7)) tower(b, r, x, z, w, w, h, -a, r.pick(walls), glass, roof);
    });
    backdrop(
        r, kEdgeNear, kEdgeFar, [&](double, double z) { return z < z1 + kQuayOut; },
        [&](double x, double z, double wide) {
          if (r.chance(0.25)) crane(b, x, z, r.in(0, 180), steel, white);
          far_block(b, r, x, z, wide, r.in(26, 55), b.finish(scaled(p.walls[0], 0.6), "plain"), hill);
        });
  }
  ring(b, r, 100, 120, 30, [&](double x, double z, double) {
    if (b.take(x, z, 2.5)) tree(b, r, x, z, 1.2, trunk, leaf, leaf);
  });
}

// --- The play area's own dressing -----------------------------------------------------------

// Windows and doors on the play area's buildings, on faces that look into the yard or the street,
// and the ground's worn patches; never over the top of a box anyone stands on.
void dress_play_area(Builder& b, Dice& r, const Palette& p, const PlayArea& area) {
  const Look k{0, b.finish(p.roof, "concrete"), b.finish(p.trim, "concrete"), b.finish(p.glass, "plain"),
               b.finish(p.door, "wood")};
  static const char* const kBuildings[] = {"House", "Hall",   "Front",     "Barracks", "Store",
                                           "Shed",  "Office", "Warehouse", "Tower"};
  for (const PlayBox& box : area.boxes) {
    bool building = false;
    for (const char* n : kBuildings)
      if (box.name.rfind(n, 0) == 0 && box.name.find("Roof") == std::string::npos &&
          box.name.find("Door") == std::string::npos)
        building = true;
    if (!building) continue;
    // The door on the face turned towards the middle of the level (x = 0), or towards the player.
    const Axes ax(box.yaw);
    for (int face = 0; face < 4; ++face) {
      const double right = face == 1 ? 1 : face == 3 ? -1 : 0, ahead = face == 0 ? 1 : face == 2 ? -1 : 0;
      const auto [nx, nz] = ax.at(0, 0, right, ahead);
      const bool inward = std::fabs(box.x) > 4 ? nx * box.x < -0.5 : nz < -0.5;
      openings(b, box.x, box.z, box.w, box.d, box.h, box.yaw, face, k, inward, true);
    }
  }
  // Worn patches and oil stains on the ground, flat, where nothing stands.
  const int worn = b.finish(scaled(p.ground, 0.9), "plain"), dark = b.finish(scaled(p.ground, 0.72), "plain");
  for (int n = 0; n < 24; ++n) {
    const double x = r.in(-area.ground_x + 4, area.ground_x - 4), z = r.in(area.ground_z0 + 4, area.ground_z1 - 4);
    b.box(x, 0, z, r.in(2, 5), 0.015, r.in(2, 5), r.in(0, 90), n % 3 ? worn : dark);
  }
}

}  // namespace

json surroundings(const PlayArea& area) {
  const themes::LevelTheme& theme = themes::of_level(area.level);
  const Palette p = palette_of(theme.name);
  Builder b(area);
  Dice r(static_cast<uint64_t>(area.level) * 7919 + 17);
  // The land from the play ground's edge to the horizon, in four pieces round it.
  // A harbour's land ends at its quay, and the sea lies a metre lower.
  const int land = b.finish(p.land, p.ground_surface);
  const double gx = area.ground_x, z0 = area.ground_z0, z1 = area.ground_z1, far = kFar;
  const double north = theme.name == "port" ? z1 + kQuayOut : far;
  b.box(0, -0.5, (z1 + north) / 2, 2 * far, 0.5, north - z1, 0, land);
  if (north < far) b.box(0, -1.5, (north + far) / 2, 2 * far, 0.5, far - north, 0, b.finish("#2f6380ff", "water"));
  b.box(0, -0.5, (z0 - far) / 2, 2 * far, 0.5, far + z0, 0, land);
  b.box(-(gx + far) / 2, -0.5, (z0 + z1) / 2, far - gx, 0.5, z1 - z0, 0, land);
  b.box((gx + far) / 2, -0.5, (z0 + z1) / 2, far - gx, 0.5, z1 - z0, 0, land);
  dress_play_area(b, r, p, area);
  if (theme.name == "city" || theme.name == "dusk") city(b, r, p, area, theme.name == "dusk");
  else if (theme.name == "desert" || theme.name == "village") desert(b, r, p, area, theme.name == "village");
  else harbour(b, r, p, area, theme.name == "industrial");
  return b.done(theme.name);
}

}  // namespace scenegen
