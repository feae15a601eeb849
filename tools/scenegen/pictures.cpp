// The menu's pictures, drawn here from the game's own data: each level's picture is its play area
// and its surroundings seen from above the player's back, in its place's light, sky and haze;
// the title is the game's name in slanted block letters with a scope's reticle for its first O.
// The files follow from the numbers and this code alone, so a committed picture compares equal
// on every machine: the scene's numbers are rounded to hundredths, corners to 1/64 of a pixel.
#include <map>

#include "common.h"
#include "level/LevelThemes.h"
#include "texgen/png.h"

namespace scenegen {
namespace {

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 unit(V3 a) { return a * (1 / std::sqrt(dot(a, a))); }
double snap(double v) { return std::round(v * 64) / 64; }

struct Colour {
  double r = 0, g = 0, b = 0, a = 1;
};
Colour mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Colour hex(std::string_view s) {
  auto byte = [&](size_t i) { return std::stoi(std::string(s.substr(1 + 2 * i, 2)), nullptr, 16) / 255.0; };
  return {byte(0), byte(1), byte(2), 1};
}

// The sky and the air of each place, as the game's look gives them (Exports.cpp).
struct Air {
  const char *horizon, *zenith;
  double haze;
  V3 sun;  // towards the sun, in the level's frame (the player looks along +z)
};
Air air_of(std::string_view theme) {
  static const std::map<std::string_view, Air> kAir = {
      {"desert", {"#e6d3b3", "#3f7ccc", 0.0045, {0.5, 1.6, -0.4}}},
      {"village", {"#cfdfe6", "#4a86d0", 0.005, {0.8, 0.6, -0.6}}},
      {"city", {"#c2d2e2", "#2e6cc4", 0.0045, {0.6, 1.0, -0.5}}},
      {"dusk", {"#f2a877", "#34427e", 0.006, {0.9, 0.25, 0.4}}},
      {"port", {"#d0dee8", "#3a78c8", 0.0038, {0.6, 0.8, -0.6}}},
      {"industrial", {"#b9b8b0", "#6a7f98", 0.0052, {0.5, 0.7, -0.7}}},
  };
  auto it = kAir.find(theme);
  return it == kAir.end() ? Air{"#bdccdb", "#3d70c7", 0.0065, {0.5, 1, -0.5}} : it->second;
}

// An image, rows top first.
struct Image {
  int w, h;
  std::vector<Colour> px;
  Image(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_) {}
  Colour& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};

// At most 256 colours, so the file is one byte a pixel: the most used colours of a coarse
// grid, each pixel then the nearest of them.
std::vector<uint8_t> quantised_png(const Image& im, int out_w, int out_h, int k) {
  std::vector<Colour> down(static_cast<size_t>(out_w) * out_h);
  for (int y = 0; y < out_h; ++y)
    for (int x = 0; x < out_w; ++x) {
      Colour s{0, 0, 0, 0};
      for (int sy = 0; sy < k; ++sy)
        for (int sx = 0; sx < k; ++sx) {
          const Colour& c = im.px[static_cast<size_t>(y * k + sy) * im.w + x * k + sx];
          s = {s.r + c.r, s.g + c.g, s.b + c.b, s.a + c.a};
        }
      const double n = k * k;
      down[static_cast<size_t>(y) * out_w + x] = {s.r / n, s.g / n, s.b / n, s.a / n};
    }
  auto byte = [](double v) { return static_cast<int>(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5)); };
  std::map<uint32_t, int> counts;
  auto cell = [&](const Colour& c) {
    return uint32_t(byte(c.r) >> 3) << 15 | uint32_t(byte(c.g) >> 3) << 10 | uint32_t(byte(c.b) >> 3) << 5 |
           uint32_t(byte(c.a) >> 3);
  };
  std::map<uint32_t, std::array<double, 5>> sums;
  for (const Colour& c : down) {
    auto& s = sums[cell(c)];
    s[0] += c.r, s[1] += c.g, s[2] += c.b, s[3] += c.a, s[4] += 1;
  }
  std::vector<std::pair<double, uint32_t>> by_use;
  for (const auto& [key, s] : sums) by_use.push_back({-s[4], key});
  std::sort(by_use.begin(), by_use.end());
  std::vector<std::array<int, 4>> palette;
  for (size_t i = 0; i < by_use.size() && i < 256; ++i) {
    const auto& s = sums[by_use[i].second];
    palette.push_back({byte(s[0] / s[4]), byte(s[1] / s[4]), byte(s[2] / s[4]), byte(s[3] / s[4])});
  }
  std::vector<uint8_t> rgba;
  rgba.reserve(down.size() * 4);
  for (const Colour& c : down) {
    const int v[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    size_t best = 0;
    long best_d = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
      long d = 0;
      for (int j = 0; j < 4; ++j) d += static_cast<long>(v[j] - palette[i][j]) * (v[j] - palette[i][j]);
      if (best_d < 0 || d < best_d) best_d = d, best = i;
    }
    for (int j = 0; j < 4; ++j) rgba.push_back(static_cast<uint8_t>(palette[best][j]));
  }
  return texgen::png_bytes(rgba, out_w, out_h);
}

// --- A level's picture ---------------------------------------------------------------------

struct Face {
  V3 p[4];
  Colour c;
};

// A small rasteriser: convex faces, cut at the near plane, a depth buffer, flat colours with
// the place's haze by distance.
class Painter {
 public:
  Painter(int w, int h, V3 eye, V3 target, double fov_deg, const Air& air)
      : im_(w, h), depth_(static_cast<size_t>(w) * h, 1e30), eye_(eye), air_(air) {
    f_ = unit(target - eye);
    r_ = unit(V3{f_.z, 0, -f_.x});
    u_ = cross(f_, r_);
    focal_ = h / 2.0 / std::tan(fov_deg * kPi / 360);
    const Colour horizon = hex(air.horizon), zenith = hex(air.zenith);
    for (int y = 0; y < h; ++y) {
      const V3 dir = unit(f_ + u_ * ((h / 2.0 - y - 0.5) / focal_));
      const double up = std::clamp(dir.y * 2.4, 0.0, 1.0);
      for (int x = 0; x < w; ++x) im_.at(x, y) = mix(horizon, zenith, std::sqrt(up));
    }
  }
  void face(const Face& fc) {
    const V3 n = unit(cross(fc.p[1] - fc.p[0], fc.p[3] - fc.p[0]));
    if (dot(n, fc.p[0] - eye_) >= 0) return;  // turned away
    const double light = 0.5 + 0.62 * std::max(0.0, dot(n, unit(air_.sun)));
    const Colour c{fc.c.r * light, fc.c.g * light, fc.c.b * light, 1};
    // Into the camera's axes, cut at the near plane.
    std::vector<V3> poly, cut;
    for (const V3& p : fc.p) {
      const V3 d = p - eye_;
      poly.push_back({dot(d, r_), dot(d, u_), dot(d, f_)});
    }
    constexpr double kNear = 0.2;
    for (size_t i = 0; i < poly.size(); ++i) {
      const V3 a = poly[i], b = poly[(i + 1) % poly.size()];
      if (a.z >= kNear) cut.push_back(a);
      if ((a.z >= kNear) != (b.z >= kNear)) cut.push_back(a + (b - a) * ((kNear - a.z) / (b.z - a.z)));
    }
    if (cut.size() < 3) return;
    struct S {
      double x, y, iz;
    };
    std::vector<S> s;
    for (const V3& p : cut)
      s.push_back({snap(im_.w / 2.0 + p.x / p.z * focal_), snap(im_.h / 2.0 - p.y / p.z * focal_), 1 / p.z});
    for (size_t i = 1; i + 1 < s.size(); ++i) triangle(s[0], s[i], s[i + 1], c);
  }
  template <class S>
  void triangle(S a, S b, S c, Colour col) {
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(area) < 1e-9) return;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(im_.w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(im_.h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    const Colour horizon = hex(air_.horizon);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
        const double w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        const double w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const double iz = w0 * a.iz + w1 * b.iz + w2 * c.iz;
        const double z = 1 / iz;
        double& d = depth_[static_cast<size_t>(y) * im_.w + x];
        if (z >= d) continue;
        d = z;
        im_.at(x, y) = mix(col, horizon, 1 - std::exp(-0.6 * air_.haze * z));
      }
  }
  const Image& image() const { return im_; }

 private:
  Image im_;
  std::vector<double> depth_;
  V3 eye_, f_, r_, u_;
  double focal_ = 1;
  Air air_;
};

// The faces of a box given as a Scenery gives it: centre, size, turn about y, tilt about its x.
void box_faces(const double* v, Colour c, std::vector<Face>& out) {
  const double yaw = v[6] * kPi / 180, tilt = v[7] * kPi / 180;
  const double cy = std::cos(yaw), sy = std::sin(yaw), ct = std::cos(tilt), st = std::sin(tilt);
  auto corner = [&](double ix, double iy, double iz) {
    V3 p{ix * v[3] / 2, iy * v[4] / 2, iz * v[5] / 2};
    p = {p.x, p.y * ct - p.z * st, p.y * st + p.z * ct};
    p = {p.x * cy + p.z * sy, p.y, -p.x * sy + p.z * cy};
    return V3{p.x + v[0], p.y + v[1], p.z + v[2]};
  };
  // Each face's corners run so that their cross product points out of the box.
  static const int kFaces[5][4][3] = {
      {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},      // top
      {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},  // -z
      {{1, -1, 1}, {1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}},      // +z
      {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},  // -x
      {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},      // +x
  };
  for (const auto& f : kFaces) {
    Face face;
    for (int i = 0; i < 4; ++i) face.p[i] = corner(f[i][0], f[i][1], f[i][2]);
    face.c = c;
    out.push_back(face);
  }
}

std::vector<double> numbers_of(const std::string& text) {
  std::vector<double> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t stop = text.find(';', at);
    if (stop == std::string::npos) break;
    double box[9] = {};
    std::string one = text.substr(at, stop - at);
    size_t p = 0;
    for (double& v : box) {
      while (p < one.size() && one[p] == ' ') ++p;
      if (p >= one.size()) break;
      size_t used = 0;
      v = std::stod(one.substr(p), &used);
      p += used;
    }
    out.insert(out.end(), box, box + 9);
    at = stop + 1;
  }
  return out;
}

constexpr int kPictureW = 224, kPictureH = 122, kSamples = 2;

std::vector<uint8_t> draw_level(int level) {
  const json sc = level_scenery(level);
  const json& c = sc["components"][0];
  const std::vector<double> v = numbers_of(c["boxes"].get<std::string>());
  std::vector<Colour> finishes;
  for (const json& f : c["finishes"]) finishes.push_back(hex(f.get<std::string>()));
  const Air air = air_of(themes::of_level(level).name);
  // Over the player's shoulder, high: the play area ahead and the place beyond it.
  Painter p(kPictureW * kSamples, kPictureH * kSamples, {0, 16, -20}, {0, 2, 34}, 52, air);
  std::vector<Face> faces;
  for (size_t k = 0; k + 9 <= v.size(); k += 9) {
    const size_t f = static_cast<size_t>(std::max(0.0, v[k + 8]));
    box_faces(&v[k], f < finishes.size() ? finishes[f] : Colour{0.58, 0.58, 0.6, 1}, faces);
  }
  for (const Face& f : faces) p.face(f);
  return quantised_png(p.image(), kPictureW, kPictureH, kSamples);
}

// --- The title -----------------------------------------------------------------------------

struct P2d {
  double x, y;
};
using Poly = std::vector<P2d>;  // convex, counter-clockwise, y up

// Signed distance to a convex polygon (negative inside), near enough for edges and outlines.
double distance(const Poly& poly, P2d p) {
  double d = -1e9;
  for (size_t i = 0; i < poly.size(); ++i) {
    const P2d a = poly[i], b = poly[(i + 1) % poly.size()];
    const double ex = b.x - a.x, ey = b.y - a.y, len = std::sqrt(ex * ex + ey * ey);
    d = std::max(d, ((p.x - a.x) * ey - (p.y - a.y) * ex) / len);
  }
  return d;
}

Poly rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Block letters in a cell 0.8 wide and 1 high; the O is left to the reticle.
std::vector<Poly> letter(char ch) {
  switch (ch) {
    case 'S':
      return {rect(0, 0.8, 0.8, 1), rect(0, 0.4, 0.22, 0.8), rect(0, 0.4, 0.8, 0.6), rect(0.58, 0, 0.8, 0.5),
              rect(0, 0, 0.8, 0.2)};
    case 'H':
      return {rect(0, 0, 0.22, 1), rect(0.58, 0, 0.8, 1), rect(0.2, 0.4, 0.6, 0.6)};
    case 'O':
      return {rect(0, 0, 0.22, 1), rect(0.58, 0, 0.8, 1), rect(0.2, 0.8, 0.6, 1), rect(0.2, 0, 0.6, 0.2)};
    case 'T':
      return {rect(0, 0.8, 0.8, 1), rect(0.29, 0, 0.51, 0.82)};
    case 'E':
      return {rect(0, 0, 0.22, 1), rect(0.2, 0.8, 0.78, 1), rect(0.2, 0.4, 0.68, 0.6), rect(0.2, 0, 0.78, 0.2)};
    case 'R':
      return {rect(0, 0, 0.22, 1),
              rect(0.2, 0.8, 0.68, 1),
              rect(0.58, 0.45, 0.8, 0.9),
              rect(0.2, 0.4, 0.7, 0.6),
              {{0.56, 0}, {0.82, 0}, {0.6, 0.42}, {0.34, 0.42}}};
  }
  return {};
}

constexpr int kTitleW = 512, kTitleH = 128;

std::vector<uint8_t> draw_title() {
  constexpr int k = 3;
  Image im(kTitleW * k, kTitleH * k);
  const std::string word = "SHOOTER";
  // Letter cells in title units (height 1 = the letters' height), slanted forward.
  constexpr double kCell = 0.8, kGap = 0.17, kSlant = 0.2, kHeight = 0.56;  // of the image's height
  const double total = word.size() * kCell + (word.size() - 1) * kGap;
  const double unit_px = std::min(kTitleH * k * kHeight, kTitleW * k * 0.94 / (total + kSlant + 0.3));
  const double left = (kTitleW * k - total * unit_px) / 2 - kSlant * unit_px / 2;
  std::vector<Poly> shapes;
  struct Ring {
    double cx, cy, r, w;
  };
  std::vector<Ring> rings;
  for (size_t i = 0; i < word.size(); ++i) {
    const double x0 = i * (kCell + kGap);
    if (i == 2) {  // the first O: a scope's reticle, ring and posts
      rings.push_back({x0 + 0.4, 0.5, 0.4, 0.2});
      shapes.push_back(rect(x0 + 0.35, 0.02, x0 + 0.45, 0.3));
      shapes.push_back(rect(x0 + 0.35, 0.7, x0 + 0.45, 0.98));
      shapes.push_back(rect(x0 - 0.02, 0.45, x0 + 0.26, 0.55));
      shapes.push_back(rect(x0 + 0.54, 0.45, x0 + 0.82, 0.55));
      continue;
    }
    for (Poly p : letter(word[i])) {
      for (P2d& q : p) q.x += x0;
      shapes.push_back(std::move(p));
    }
  }
  const Colour top = hex("#fff3c4"), bottom = hex("#f6a21a"), edge = hex("#1b1208"), red = hex("#e0301e");
  const double outline = 0.075, shadow = 0.06;
  for (int y = 0; y < im.h; ++y)
    for (int x = 0; x < im.w; ++x) {
      // Into title units, y up from the letters' baseline, the slant taken out.
      const double base_y = (kTitleH * k - unit_px) / 2;
      const double ty = (im.h - (y + 0.5) - base_y) / unit_px;
      const double tx = ((x + 0.5) - left) / unit_px - kSlant * ty;
      auto field = [&](double px, double py, bool& reticle) {
        double d = 1e9;
        reticle = false;
        for (const Poly& s : shapes) d = std::min(d, distance(s, {px, py}));
        for (const Ring& r : rings) {
          const double dr = std::fabs(std::hypot(px - r.cx, py - r.cy) - r.r + r.w / 2) - r.w / 2;
          if (dr < d) d = dr, reticle = true;
        }
        return d;
      };
      bool reticle = false, unused = false;
      const double d = field(tx, ty, reticle);
      const double ds = field(tx - shadow, ty + shadow, unused);
      Colour c{0, 0, 0, 0};
      if (ds < outline) c = {0, 0, 0, 0.45};
      if (d < outline) c = edge;
      if (d < 0) c = reticle ? red : mix(bottom, top, std::clamp(ty, 0.0, 1.0));
      // The red dot in the reticle's middle.
      for (const Ring& r : rings)
        if (std::hypot(tx - r.cx, ty - r.cy) < 0.07) c = red;
      im.at(x, y) = c;
    }
  return quantised_png(im, kTitleW, kTitleH, k);
}

}  // namespace

std::string level_picture(int level) { return "level" + std::to_string(level); }

const json& built_level_group(int level) {
  // Laying a level out and placing its characters and props is most of the generator's time:
  // once each.
  static std::map<int, json> built;
  auto it = built.find(level);
  if (it == built.end()) it = built.emplace(level, level_group(level)).first;
  return it->second;
}

json level_scenery(int level) {
  const json& group = built_level_group(level);
  json scenery;  // the level's Surroundings, with its play area's boxes added to them
  std::vector<const json*> boxes;
  for (const json& child : group["children"]) {
    if (child["name"] == "Surroundings") scenery = child;
    if (child["name"] == "Ground") boxes.push_back(&child);
    if (child["name"] == "Geometry" || child["name"] == "Props")
      for (const json& b : child["children"]) boxes.push_back(&b);
  }
  json& sc = scenery["components"][0];
  std::string text = sc["boxes"].get<std::string>();
  json& finishes = sc["finishes"];
  for (const json* b : boxes) {
    const json& at = (*b)["position"];
    const json* size = nullptr;
    const json* paint = nullptr;
    for (const json& c : (*b)["components"]) {
      if (c["type"] == "BoxCollider") size = &c["size"];
      if (c["type"] == "Paint") paint = &c;
    }
    if (!size || !paint) continue;
    const std::string finish = (*paint)["color"].get<std::string>() + " " + (*paint)["surface"].get<std::string>();
    size_t f = 0;
    while (f < finishes.size() && finishes[f] != finish) ++f;
    if (f == finishes.size()) finishes.push_back(finish);
    const double yaw = b->contains("rotation") ? (*b)["rotation"][1].get<double>() : 0.0;
    std::string line;
    for (double v : {at[0].get<double>(), at[1].get<double>(), at[2].get<double>(), (*size)[0].get<double>(),
                     (*size)[1].get<double>(), (*size)[2].get<double>(), yaw, 0.0, static_cast<double>(f)})
      line += (line.empty() ? "" : " ") + num(v).dump();
    text += line + ";";
  }
  sc["boxes"] = text;
  return scenery;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> menu_pictures() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  out.push_back({"title", draw_title()});
  for (int L = 1; L <= slots::kLevels; ++L) out.push_back({level_picture(L), draw_level(L)});
  return out;
}

}  // namespace scenegen
