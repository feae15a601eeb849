#pragma once
// The game's surface textures, generated: concrete, brick, plaster, wood, metal, sand, paving,
// container steel, sandbags and cloth, each a 128 x 128 tile that repeats without a seam, so
// the repository holds no painted, photographed or downloaded picture.
//
// How the renderer reads them: where alpha is 1 the colour is a shade around mid grey that the
// surface's paint colours (twice the texel times the paint); where alpha is 0 the texel is
// the colour as it stands (mortar, joints, rust), and between the two it blends. So one brick
// texture serves a red and a yellow brick wall alike, and the mortar stays grey in both.
//
// The output must be the same on every machine (assets.textures_up_to_date compares the files
// byte for byte): the arithmetic is +, -, *, / and floor on doubles, the noise an integer
// hash, and each texture seeds its own noise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace texgen {

constexpr int kSize = 128;

struct Rgba {
  double r = 0.5, g = 0.5, b = 0.5, a = 1;
};

class Image {
 public:
  Image() : px_(static_cast<size_t>(kSize) * kSize) {}
  Rgba& at(int x, int y) { return px_[static_cast<size_t>(wrap(y)) * kSize + wrap(x)]; }
  const Rgba& at(int x, int y) const { return px_[static_cast<size_t>(wrap(y)) * kSize + wrap(x)]; }
  // Rows top first, 4 bytes a pixel.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    out.reserve(px_.size() * 4);
    for (const Rgba& p : px_)
      for (double v : {p.r, p.g, p.b, p.a}) out.push_back(byte(v));
    return out;
  }
  static int wrap(int i) { return ((i % kSize) + kSize) % kSize; }
  static uint8_t byte(double v) {
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    return static_cast<uint8_t>(std::floor(v * 255 + 0.5));
  }

 private:
  std::vector<Rgba> px_;
};

// --- Noise --------------------------------------------------------------------------------

// A well-mixed 32-bit hash of a lattice point and a seed.
inline uint32_t hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}
inline double rand01(int x, int y, uint32_t seed) { return hash(x, y, seed) / 4294967296.0; }
inline double rand11(int x, int y, uint32_t seed) { return rand01(x, y, seed) * 2 - 1; }

inline double smooth(double t) { return t * t * (3 - 2 * t); }
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Value noise in -1..1 over a lattice of `cells` x `cells` across the tile (u, v in 0..1),
// repeating with the tile.
inline double noise(double u, double v, int cells_x, int cells_y, uint32_t seed) {
  const double x = u * cells_x, y = v * cells_y;
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double tx = smooth(x - fx), ty = smooth(y - fy);
  auto corner = [&](int cx, int cy) {
    return rand11(((cx % cells_x) + cells_x) % cells_x, ((cy % cells_y) + cells_y) % cells_y, seed);
  };
  return lerp(lerp(corner(ix, iy), corner(ix + 1, iy), tx), lerp(corner(ix, iy + 1), corner(ix + 1, iy + 1), tx), ty);
}
inline double noise(double u, double v, int cells, uint32_t seed) { return noise(u, v, cells, cells, seed); }

// Octaves of noise from `cells` up, each twice as fine and half as strong; about -1..1.
inline double fbm(double u, double v, int cells, int octaves, uint32_t seed) {
  double sum = 0, weight = 0, k = 1;
  for (int o = 0; o < octaves; ++o) {
    sum += k * noise(u, v, cells << o, seed + static_cast<uint32_t>(o) * 101u);
    weight += k;
    k *= 0.5;
  }
  return sum / weight;
}

// sin(2 pi t), from a short series: the C library's last bits differ between versions.
inline double sin_cycles(double t) {
  double x = t - std::floor(t);
  if (x > 0.5) x -= 1;
  if (x > 0.25) x = 0.5 - x;
  if (x < -0.25) x = -0.5 - x;
  const double a = 2 * 3.14159265358979323846 * x, a2 = a * a;
  return a * (1 - a2 / 6 * (1 - a2 / 20 * (1 - a2 / 42 * (1 - a2 / 72 * (1 - a2 / 110)))));
}

// A shade around mid grey, painted by the surface's colour.
inline Rgba shade(double v) { return {v, v, v, 1}; }
inline Rgba tinted(double r, double g, double b) { return {r, g, b, 1}; }

template <class F>
Image paint(F f) {
  Image img;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) img.at(x, y) = f(x, y, (x + 0.5) / kSize, (y + 0.5) / kSize);
  return img;
}

// --- The materials ------------------------------------------------------------------------

// Cast concrete: soft blotches, grain, pits, and the joint between two pours along the top.
inline Image concrete() {
  return paint([](int x, int y, double u, double v) {
    double s = 0.5 + 0.07 * fbm(u, v, 4, 4, 11) + 0.035 * rand11(x, y, 12);
    if (rand01(x / 2, y / 2, 13) < 0.012) s -= 0.12;  // pits
    if (y == 0) s -= 0.1;                             // the pour joint
    if (y == 1) s += 0.03;
    return shade(s);
  });
}

// Bricks in running bond, 16 x 8 texels each, each its own shade; grey mortar between.
inline Image brick() {
  return paint([](int x, int y, double u, double v) {
    const int row = y / 8, shift = row % 2 ? 8 : 0;
    const int col = ((x + shift) % kSize) / 16;
    const int bx = (x + shift) % 16, by = y % 8;
    if (by == 0 || bx == 0) {
      const double m = 0.68 + 0.05 * rand11(x, y, 21) + 0.03 * fbm(u, v, 8, 2, 22);
      return Rgba{m, m * 0.98, m * 0.94, 0};
    }
    const double own = 0.1 * rand11(col, row, 23);
    double s = 0.5 + own + 0.05 * rand11(x, y, 24) + 0.04 * fbm(u, v, 16, 2, 25);
    if (by == 7) s -= 0.06;  // the lower edge of each brick in the shade of the one above
    if (by == 1) s += 0.03;
    const double hue = 0.05 * rand11(col, row, 26);
    return tinted(s * (1 + hue), s, s * (1 - hue));
  });
}

// Rendered plaster: mottled, a few hairline cracks.
inline Image plaster() {
  Image img = paint([](int x, int y, double u, double v) {
    return shade(0.5 + 0.05 * fbm(u, v, 4, 3, 31) + 0.025 * fbm(u, v, 32, 2, 32) + 0.02 * rand11(x, y, 33));
  });
  for (int c = 0; c < 3; ++c) {  // cracks: short wandering walks, wrapping with the tile
    double x = rand01(c, 0, 34) * kSize, y = rand01(c, 1, 34) * kSize, dir = rand11(c, 2, 34) * 0.4;
    for (int step = 0; step < 40; ++step) {
      Rgba& p = img.at(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
      p.r -= 0.07, p.g -= 0.07, p.b -= 0.07;
      dir = std::clamp(dir + 0.15 * rand11(c, step, 35), -0.6, 0.6);
      x += 1, y += dir;
    }
  }
  return img;
}

// Planks laid along the tile, four of 32 texels, grain along them, dark gaps and a knot or two.
inline Image wood() {
  return paint([](int x, int y, double u, double v) {
    const int plank = y / 32, py = y % 32;
    const double warp = 0.15 * noise(u, v, 2, 8, 41);
    const double grain = sin_cycles(v * 28 + warp * 6 + plank * 0.37);
    double s =
        0.5 + 0.07 * rand11(plank, 0, 42) + 0.05 * grain + 0.04 * noise(u, v, 64, 4, 43) + 0.02 * rand11(x, y, 44);
    // A knot: a darker ring somewhere along each plank.
    const double kx = rand01(plank, 1, 45) * kSize, ky = plank * 32 + 8 + rand01(plank, 2, 45) * 16;
    double dx = x - kx;
    dx -= kSize * std::floor(dx / kSize + 0.5);
    const double d = (dx * dx) / 16 + (y - ky) * (y - ky) / 4;
    if (d < 4) s -= 0.14 * (1 - d / 4);
    if (py == 0 || py == 31) return Rgba{0.18, 0.14, 0.1, 0.35};  // the gap between planks
    if (py == 1) s -= 0.05;
    return tinted(s * 1.02, s, s * 0.97);
  });
}

// Brushed steel: fine streaks along the tile, a few scratches, a smudge.
inline Image metal() {
  return paint([](int x, int y, double u, double v) {
    double s = 0.5 + 0.035 * noise(u, v, 2, 64, 51) + 0.02 * rand11(x / 8, y, 52) + 0.04 * fbm(u, v, 3, 3, 53);
    for (int k = 0; k < 5; ++k) {  // scratches: thin bright diagonals
      const double c = rand01(k, 0, 54) * kSize, slope = 0.2 + 0.6 * rand01(k, 1, 54);
      double off = y - (c + slope * x);
      off -= kSize * std::floor(off / kSize + 0.5);
      if (off > -0.6 && off < 0.6 && rand01(k, x / 12, 55) < 0.6) s += 0.08;
    }
    return shade(s);
  });
}

// Sand: grains, wind ripples across the tile, pebbles.
inline Image sand() {
  return paint([](int x, int y, double u, double v) {
    const double ripple = sin_cycles(v * 9 + 0.6 * noise(u, v, 3, 3, 61));
    double s = 0.5 + 0.05 * fbm(u, v, 4, 3, 62) + 0.03 * ripple + 0.07 * rand11(x, y, 63);
    const double pebble = rand01(x / 3, y / 3, 64);
    if (pebble < 0.01) s -= 0.12;
    if (pebble > 0.992) s += 0.1;
    return shade(s);
  });
}

// Stone slabs of 32 x 16 texels in running bond, dark joints, worn and speckled.
inline Image paving() {
  return paint([](int x, int y, double u, double v) {
    const int row = y / 16, shift = row % 2 ? 16 : 0;
    const int col = ((x + shift) % kSize) / 32;
    const int sx = (x + shift) % 32, sy = y % 16;
    if (sx == 0 || sy == 0) return Rgba{0.22, 0.22, 0.21, 0};
    double s = 0.5 + 0.08 * rand11(col, row, 71) + 0.05 * rand11(x, y, 72) + 0.04 * fbm(u, v, 8, 3, 73);
    if (sx == 1 || sy == 1 || sx == 31 || sy == 15) s -= 0.05;  // worn edges
    return shade(s);
  });
}

// Corrugated container steel: eight ridges across the tile, a rail along the top, rust in
// patches and in streaks running down from the rail.
inline Image container() {
  return paint([](int x, int y, double u, double v) {
    const int p = x % 16;
    // Light from the left: the faces of a ridge turned to it are brighter.
    double s = p < 3 ? 0.62 : p < 8 ? 0.54 : p < 11 ? 0.4 : 0.47;
    s += 0.025 * rand11(x, y, 81) + 0.04 * fbm(u, v, 4, 2, 82);
    Rgba c = shade(s);
    if (y < 5) c = shade(y == 4 ? 0.32 : 0.46 + 0.02 * rand11(x, y, 83));  // the top rail
    // Rust: patches, and streaks that fade as they run down from the rail.
    const double patch = fbm(u, v, 6, 3, 84);
    const double streak = (noise(u, 0, 32, 1, 85) * 0.5 + 0.5) * (1 - v) * (1 - v);
    const double rust = std::max(0.0, (patch - 0.35) * 2.5) + std::max(0.0, streak - 0.45) * 1.6;
    if (rust > 0) {
      const double k = rust > 1 ? 1 : rust;
      const double rs = 0.55 + 0.1 * rand11(x, y, 86);
      c = {lerp(c.r, 0.47 * rs, k), lerp(c.g, 0.25 * rs, k), lerp(c.b, 0.12 * rs, k), lerp(c.a, 0.2, k)};
    }
    return c;
  });
}

// Sandbags stacked in running bond: 32 x 16 texels a bag, each rounded, in coarse weave.
inline Image sandbag() {
  return paint([](int x, int y, double u, double v) {
    const int row = y / 16, shift = row % 2 ? 16 : 0;
    const int bx = (x + shift) % 32, by = y % 16;
    const double cx = (bx - 15.5) / 16, cy = (by - 7.5) / 8;
    const double round = 1 - (cx * cx * cx * cx + cy * cy * cy * cy);  // a pillow: full in the middle
    if (round < 0.15) return Rgba{0.2, 0.18, 0.14, 0.4};               // the crease between bags
    const double weave = ((x + y) % 2 ? 0.02 : -0.02) + 0.02 * rand11(x, y, 91);
    const double s = 0.36 + 0.18 * round - 0.06 * cy + weave + 0.04 * fbm(u, v, 8, 2, 92);
    return shade(s);
  });
}

// Woven cloth: a fine weave, folds as soft shading.
inline Image cloth() {
  return paint([](int x, int y, double u, double v) {
    const double weave = ((x / 2 + y / 2) % 2 ? 0.025 : -0.025);
    return shade(0.5 + weave + 0.06 * fbm(u, v, 3, 3, 101) + 0.02 * rand11(x, y, 102));
  });
}

// Asphalt: fine grit with a few light stones, darker patches of repair, and two bands along
// the tile where tyres run.
inline Image asphalt() {
  return paint([](int x, int y, double u, double v) {
    const double patch = noise(u, v, 3, 3, 111) > 0.45 ? -0.05 : 0;
    const double tyres = 0.025 * sin_cycles(u * 2 + 0.25);
    double s = 0.5 + 0.09 * rand11(x, y, 112) + 0.03 * fbm(u, v, 6, 3, 113) + patch + tyres;
    if (rand01(x, y, 114) > 0.985) s += 0.14;  // a light stone in the grit
    return shade(s);
  });
}

// Grass: blades in short upright strokes, clumps of lighter and darker growth, bare spots.
inline Image grass() {
  return paint([](int x, int y, double u, double v) {
    const double blade = rand11(x, y / 3, 121);  // strokes three texels tall
    const double clump = 0.07 * fbm(u, v, 5, 3, 122);
    double s = 0.5 + 0.08 * blade + clump;
    if (noise(u, v, 4, 4, 123) > 0.6) s += 0.06;  // a bare, sunlit spot
    return shade(s);
  });
}

struct Texture {
  std::string_view name;  // the file: textures/NAME.png
  Image (*make)();
};

// In the order of the front ends' materials (eng::Material, Plain left out).
inline constexpr Texture kTextures[] = {
    {"concrete", concrete}, {"brick", brick}, {"plaster", plaster}, {"wood", wood},
    {"metal", metal},       {"sand", sand},   {"paving", paving},   {"container", container},
    {"sandbag", sandbag},   {"cloth", cloth}, {"asphalt", asphalt}, {"grass", grass},
};

}  // namespace texgen
