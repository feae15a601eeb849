// The generated surface textures: their noise repeats with the tile, the part the paint colours
// averages to mid grey (so a painted wall far away is its paint colour), the parts that keep
// their own colour are where the material has them, and each is its own picture.
#include "texgen/textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "texgen/png.h"

namespace {

using texgen::Image;
using texgen::kSize;

double luma(const texgen::Rgba& p) { return (p.r + p.g + p.b) / 3; }

// The noise every texture is built from runs on over the tile's edges: just short of an edge
// it has the value it has just past the opposite one, at every lattice size the textures use.
TEST(Textures, TheirNoiseRepeatsWithTheTile) {
  for (int cells : {2, 3, 4, 6, 8, 16, 32, 64})
    for (uint32_t seed : {11u, 62u, 101u})
      for (double along : {0.1, 0.37, 0.8}) {
        SCOPED_TRACE(std::to_string(cells) + " cells, seed " + std::to_string(seed));
        const double edge = 1 - 1e-9;
        EXPECT_NEAR(texgen::noise(edge, along, cells, seed), texgen::noise(0, along, cells, seed), 1e-6);
        EXPECT_NEAR(texgen::noise(along, edge, cells, seed), texgen::noise(along, 0, cells, seed), 1e-6);
        EXPECT_NEAR(texgen::fbm(edge, along, cells, 3, seed), texgen::fbm(0, along, cells, 3, seed), 1e-6);
      }
  EXPECT_NEAR(texgen::sin_cycles(9 * (1 - 1e-9)), texgen::sin_cycles(0), 1e-6) << "whole cycles across the tile";
}

TEST(Textures, ThePaintedPartAveragesToMidGreyAndTheRestKeepsItsOwnColour) {
  struct Expect {
    const char* name;
    double own_from, own_to;  // the share of texels (alpha below a half) that keep their own colour
  } cases[] = {
      {"concrete", 0, 0}, {"brick", 0.15, 0.25}, {"plaster", 0, 0},        {"wood", 0.05, 0.08},    {"metal", 0, 0},
      {"sand", 0, 0},     {"paving", 0.08, 0.1}, {"container", 0.01, 0.3}, {"sandbag", 0.03, 0.25}, {"cloth", 0, 0},
  };
  ASSERT_EQ(std::size(cases), std::size(texgen::kTextures));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const texgen::Texture& t = texgen::kTextures[i];
    SCOPED_TRACE(std::string(t.name));
    ASSERT_EQ(std::string(t.name), cases[i].name);
    const Image img = t.make();
    double painted = 0, n_painted = 0, own = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const auto& p = img.at(x, y);
        if (p.a >= 0.5) painted += luma(p), ++n_painted;
        else ++own;
      }
    EXPECT_NEAR(painted / n_painted, 0.5, 0.04);
    const double share = own / (kSize * kSize);
    EXPECT_GE(share, cases[i].own_from);
    EXPECT_LE(share, cases[i].own_to);
  }
}

TEST(Textures, EachIsItsOwnPicture) {
  std::set<std::vector<uint8_t>> seen;
  for (const texgen::Texture& t : texgen::kTextures) {
    const std::vector<uint8_t> bytes = t.make().bytes();
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kSize) * kSize * 4);
    EXPECT_TRUE(seen.insert(bytes).second) << t.name;
  }
}

// The file: a PNG signature, an RGBA header of the right size, and the chunks' checksums.
TEST(Textures, TheFileIsAPngOfTheImage) {
  const std::vector<uint8_t> rgba = texgen::kTextures[0].make().bytes();
  const std::vector<uint8_t> png = texgen::png_bytes(rgba, kSize, kSize);
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  auto be32 = [&](size_t at) {
    return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
  };
  std::vector<std::string> chunks;
  for (size_t at = 8; at < png.size();) {
    const uint32_t n = be32(at);
    chunks.emplace_back(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    EXPECT_EQ(be32(at + 8 + n), texgen::png_detail::crc32(png.data() + at + 4, n + 4)) << chunks.back();
    if (chunks.back() == "IHDR") {
      EXPECT_EQ(be32(at + 8), static_cast<uint32_t>(kSize));
      EXPECT_EQ(be32(at + 12), static_cast<uint32_t>(kSize));
      EXPECT_EQ(png[at + 16], 8);  // bits
      EXPECT_EQ(png[at + 17], 6);  // RGBA
    }
    at += 12 + n;
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(be32(png.size() - 4), 0xAE426082u) << "every PNG's IEND checksum";
}

}  // namespace
