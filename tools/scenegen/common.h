#pragma once
// Shared pieces of the scene generator: numbers, objects, components and UI placement.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>
#include "level/EnemySlots.h"

namespace scenegen {

using json = nlohmann::ordered_json;  // keeps keys in writing order: name first, children last

constexpr double kPi = 3.14159265358979323846;

// Numbers are rounded to hundredths so that last-bit differences between maths libraries
// never change a committed file; whole values are written as integers for readability.
inline json num(double v) {
  double r = std::round(v * 100.0) / 100.0 + 0.0;  // + 0.0 turns -0 into 0
  if (r == std::floor(r) && std::fabs(r) < 1e9) return static_cast<int64_t>(r);
  return r;
}
inline json vec3(double x, double y, double z) { return json::array({num(x), num(y), num(z)}); }

// Angles in (-180, 180], as the engine reports them.
inline double wrap_degrees(double a) {
  a = std::fmod(a, 360.0);
  if (a <= -180) a += 360;
  if (a > 180) a -= 360;
  return a;
}

// A colour "#rrggbb[aa]" darkened or lightened by `k`, opaque.
inline std::string scaled(const std::string& hex, double k) {
  std::string out = "#";
  for (int i = 0; i < 3; ++i) {
    const int v =
        std::clamp(static_cast<int>(std::lround(std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16) * k)), 0, 255);
    const char digits[] = "0123456789abcdef";
    out += digits[v / 16];
    out += digits[v % 16];
  }
  return out + "ff";
}

// A number in [0, 1) from a seed and a counter: the generators' own sequences (the surroundings',
// the props'), apart from the play area's, so that a change to one never moves the other.
class Dice {
 public:
  explicit Dice(uint64_t seed) : n_(seed * 0xD1B54A32D192ED03ull) {}
  double next() {
    uint64_t z = (n_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<double>((z ^ (z >> 31)) >> 11) / 9007199254740992.0;
  }
  double in(double lo, double hi) { return lo + (hi - lo) * next(); }
  int below(int n) { return std::min(n - 1, static_cast<int>(next() * n)); }
  bool chance(double p) { return next() < p; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(below(static_cast<int>(v.size())))];
  }

 private:
  uint64_t n_;
};

// Whether a segment, from `from` along `dir` (t from 0 to 1), passes through the box `lo`..`hi`,
// all in the box's own axes.
inline bool segment_meets_box(const double lo[3], const double hi[3], const double from[3], const double dir[3]) {
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(dir[i]) < 1e-12) {
      if (from[i] < lo[i] || from[i] > hi[i]) return false;
      continue;
    }
    double ta = (lo[i] - from[i]) / dir[i], tb = (hi[i] - from[i]) / dir[i];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

// --- Objects and components --------------------------------------------------------------

inline json object(std::string_view name) { return json{{"name", name}}; }

inline void add_component(json& o, json c) { o["components"].push_back(std::move(c)); }
inline void add_child(json& o, json c) { o["children"].push_back(std::move(c)); }

// UI placement on the 1920x1080 reference screen. Offsets here read y upward (anchor_y 1 is
// the parent's top edge), the way the reference canvas is laid out.
struct Rect {
  double x = 0, y = 0, width = 100, height = 100;
  double anchor_x = 0.5, anchor_y = 0.5;
  std::string color;  // "" for no fill
};
// Centred in the parent, or pinned to a point of it (anchor 0..1 on each axis).
inline Rect centred(double x, double y, double w, double h, std::string color = "") {
  return {x, y, w, h, 0.5, 0.5, std::move(color)};
}
inline Rect pinned(double ax, double ay, double x, double y, double w, double h, std::string color = "") {
  return {x, y, w, h, ax, ay, std::move(color)};
}

inline json rect_layout(const Rect& r) {
  json c{{"type", "RectLayout"},       {"x", num(r.x)},           {"y", num(r.y)},
         {"width", num(r.width)},      {"height", num(r.height)}, {"anchor_x", num(r.anchor_x)},
         {"anchor_y", num(r.anchor_y)}};
  if (!r.color.empty()) c["color"] = r.color;
  return c;
}

// Headings and figures (56 and up) are set in bold, and so are the captions of buttons.
inline json text(std::string_view name, const Rect& r, std::string_view shown, double size,
                 std::string_view color = "#ffffffff", bool bold = false) {
  json o = object(name);
  add_component(o, rect_layout(r));
  json t = {{"type", "Text"}, {"text", shown}, {"size", num(size)}, {"color", color}};
  if (bold || size >= 56) t["bold"] = true;
  add_component(o, std::move(t));
  return o;
}
// The label of a button, filling it.
inline json caption(const Rect& button, std::string_view shown, double size) {
  return text("Label", centred(0, 0, button.width, button.height), shown, size, "#ffffffff", true);
}

// The whole reference screen, optionally filled.
inline Rect full_screen(std::string color = "") { return centred(0, 0, 1920, 1080, std::move(color)); }

inline json panel(std::string_view name, bool active, Rect r) {
  json o = object(name);
  if (!active) o["active"] = false;
  add_component(o, rect_layout(r));
  return o;
}

// Every in-level button reports its own name to the level controller, which switches on it.
inline json button(std::string_view name, Rect r, std::string_view caption, double caption_size = 48) {
  json o = object(name);
  add_component(o, rect_layout(r));
  add_component(
      o, {{"type", "Button"},
          {"on_click", {{"target", "GameManager"}, {"type", "GameManager"}, {"op", "butonarg"}, {"arg", name}}}});
  add_child(o, scenegen::caption(r, caption, caption_size));
  return o;
}

// An image: one of the look's drawn icons, a picture file's or a plain fill, by its sprite.
inline json picture(std::string_view name, Rect r, std::string_view sprite) {
  json o = object(name);
  add_component(o, rect_layout(r));
  add_component(o, {{"type", "Image"}, {"sprite", sprite}});
  return o;
}

inline json sound(std::string_view name, std::string_view clip) {
  json o = object(name);
  add_component(o, {{"type", "AudioSource"}, {"clip", clip}});
  return o;
}

// Button fills by role, so the same action looks the same on every panel.
const std::string kGo = "#2f855aff", kAgain = "#b7791fff", kMenu = "#4a5568ff", kHud = "#1a202ccc";
// What a figure counts, in small type beside it, and the plate under a group of figures.
const std::string kLabel = "#cbd5e0ff", kPlate = "#1a202c8c";

// The player's node is the middle of his body, which is what enemies aim at: a shot at his
// feet would graze the floor he stands on. The eye is 1.6 above the floor.
constexpr double kNodeAboveFloor = 0.9;
constexpr double kEyeAboveNode = 0.7;

// An enemy's gun in its own axes (right, up, ahead of its feet), and the muzzle ahead of the
// gun where its bullets appear: the levels keep the line from there to the player clear.
constexpr double kGunRight = 0.3, kGunUp = 1.3, kGunAhead = 0.3, kMuzzleAhead = 0.5;

// A level's group of scene objects (levels.cpp), and where its player stands: the world
// position of the player's node and the yaw he faces.
json level_group(int level);
const json& built_level_group(int level);  // level_group's, built once a run
std::array<double, 4> spawn_pose(int level);

// What a level's surroundings are built round: its play area as levels.cpp lays it out, in
// the level's frame (the player's perch at the origin, looking along +z).
struct PlayBox {
  std::string name, surface;
  double x = 0, z = 0, base = 0, w = 1, h = 1, d = 1, yaw = 0;
};
// A piece of a prop: solid ones are the level's fixed boxes (a collider each), the rest only drawn.
struct PropBox {
  double x = 0, z = 0, base = 0, w = 1, h = 1, d = 1, yaw = 0;
  std::string color, surface;
  bool solid = false;
};
using Walk = std::vector<std::array<double, 2>>;  // (x, z) of each node
struct PlayArea {
  int level = 1;
  double floor = 0;                                        // the perch's top
  double x_min = 0, x_max = 0, z_min = 0, z_max = 0;       // round every box, the field and the perch
  double ground_x = 70, ground_z0 = -40, ground_z1 = 100;  // the play ground's extent (x: half width)
  std::vector<PlayBox> boxes;
  std::vector<Walk> enemy_walks, civilian_rounds;  // the enemies' nodes, start to post; the civilians' rounds
  std::vector<PropBox> props;                      // what props.cpp stood in and round it
};
// The props of a level (barrels, sandbags, vehicles, lamps, signs, fences, wires, trees): each
// where it leaves every line of sight and fire to anyone on his walk as the level's boxes leave it.
std::vector<PropBox> props_of(const PlayArea& area);
// The level's "Surroundings" object (surroundings.cpp): a Scenery of what stands beyond the play
// area to the horizon and of the dressing of its buildings; nothing in it has a collider.
json surroundings(const PlayArea& area);

// The scenes, one file each.
json gameplay_scene();
// The object templates and animator controllers the gameplay scene uses, by file name.
std::vector<std::pair<std::string, json>> gameplay_assets();
json menu_scene();

// The menu's pictures (pictures.cpp): each level's, named by level_picture, and the title's, as
// PNG files by name; and a level's world as one Scenery (its play area's boxes added to its
// surroundings), which the pictures and the menu's backdrop are drawn from.
std::string level_picture(int level);
json level_scenery(int level);
std::vector<std::pair<std::string, std::vector<uint8_t>>> menu_pictures();

}  // namespace scenegen
