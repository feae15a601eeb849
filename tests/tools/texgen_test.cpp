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
      {"concrete", 0, 0},      {"brick", 0.15, 0.25}, {"plaster", 0, 0},     {"wood", 0.05, 0.08},
      {"metal", 0, 0},         {"sand", 0, 0},        {"paving", 0.08, 0.1}, {"container", 0.01, 0.3},
      {"sandbag", 0.03, 0.25}, {"cloth", 0, 0},       {"asphalt", 0, 0},     {"grass", 0, 0},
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

// The pixels read back from one of texgen's files (stored deflate blocks, no filters), as RGBA,
// with the colour type of its header; the chunks' checksums are checked on the way.
std::vector<uint8_t> read_png(const std::vector<uint8_t>& png, int& form, std::vector<std::string>& chunks) {
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  auto be32 = [&](size_t at) {
    return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
  };
  std::vector<uint8_t> plte, trns, z;
  for (size_t at = 8; at < png.size();) {
    const uint32_t n = be32(at);
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(at + 8));
    chunks.push_back(type);
    EXPECT_EQ(be32(at + 8 + n), texgen::png_detail::crc32(png.data() + at + 4, n + 4)) << type;
    const auto data = png.begin() + static_cast<std::ptrdiff_t>(at + 8);
    if (type == "IHDR") {
      EXPECT_EQ(be32(at + 8), static_cast<uint32_t>(kSize));
      EXPECT_EQ(be32(at + 12), static_cast<uint32_t>(kSize));
      EXPECT_EQ(png[at + 16], 8);  // bits
      form = png[at + 17];
    }
    if (type == "PLTE") plte.assign(data, data + n);
    if (type == "tRNS") trns.assign(data, data + n);
    if (type == "IDAT") z.insert(z.end(), data, data + n);
    at += 12 + n;
  }
  std::vector<uint8_t> raw;
  for (size_t at = 2; at + 4 < z.size();) {  // past the zlib header, block by stored block
    const bool last = z[at] & 1;
    EXPECT_EQ(z[at] >> 1, 0) << "a stored block";
    const size_t n = z[at + 1] | z[at + 2] << 8;
    raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(at + 5),
               z.begin() + static_cast<std::ptrdiff_t>(at + 5 + n));
    at += 5 + n;
    if (last) break;
  }
  const size_t bpp = form == 6 ? 4 : 1, row = 1 + bpp * kSize;
  EXPECT_EQ(raw.size(), row * kSize);
  std::vector<uint8_t> rgba;
  for (size_t y = 0; y < static_cast<size_t>(kSize) && raw.size() >= row * kSize; ++y) {
    EXPECT_EQ(raw[y * row], 0) << "no filter";
    for (size_t x = 0; x < static_cast<size_t>(kSize); ++x) {
      const uint8_t* p = &raw[y * row + 1 + bpp * x];
      if (form == 0) {
        rgba.insert(rgba.end(), {p[0], p[0], p[0], 255});
      } else if (form == 3) {
        EXPECT_LT(3u * p[0] + 2, plte.size());
        if (3u * p[0] + 2 >= plte.size()) return {};
        rgba.insert(rgba.end(), {plte[3 * p[0]], plte[3 * p[0] + 1], plte[3 * p[0] + 2],
                                 p[0] < trns.size() ? trns[p[0]] : uint8_t{255}});
      } else {
        rgba.insert(rgba.end(), p, p + 4);
      }
    }
  }
  return rgba;
}

// Every file reads back as its image, pixel for pixel, in the leanest form that holds it: grey
// for the painted surfaces, a palette for few colours, RGBA only for the rest.
TEST(Textures, EachFileReadsBackAsItsImageInItsLeanestForm) {
  std::set<int> forms;
  for (const auto& t : texgen::kTextures) {
    SCOPED_TRACE(std::string(t.name));
    const std::vector<uint8_t> rgba = t.make().bytes();
    const std::vector<uint8_t> png = texgen::png_bytes(rgba, kSize, kSize);
    int form = -1;
    std::vector<std::string> chunks;
    EXPECT_TRUE(read_png(png, form, chunks) == rgba);
    bool grey = true;
    std::set<uint32_t> colours;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      grey = grey && rgba[i] == rgba[i + 1] && rgba[i + 1] == rgba[i + 2] && rgba[i + 3] == 255;
      colours.insert(uint32_t(rgba[i]) << 24 | uint32_t(rgba[i + 1]) << 16 | uint32_t(rgba[i + 2]) << 8 | rgba[i + 3]);
    }
    EXPECT_EQ(form, grey ? 0 : colours.size() <= 256 ? 3 : 6);
    forms.insert(form);
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "IDAT"), 1);
    EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "PLTE"), form == 3 ? 1 : 0);
    EXPECT_EQ(texgen::png_detail::crc32(png.data() + png.size() - 8, 4), 0xAE426082u) << "every PNG's IEND checksum";
  }
  EXPECT_GE(forms.size(), 2u) << "the textures take more than one form: " << forms.size();
}

// The forms on images made for them: a palette with see-through colours, and past 256 colours RGBA.
TEST(Textures, APaletteKeepsItsAlphaAndTooManyColoursStayRgba) {
  for (const int colours : {2, 256, 257}) {
    SCOPED_TRACE(colours);
    std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4);
    for (size_t i = 0; i < rgba.size() / 4; ++i) {
      const auto c = static_cast<uint32_t>(i % static_cast<size_t>(colours));
      rgba[4 * i] = static_cast<uint8_t>(c);
      rgba[4 * i + 1] = static_cast<uint8_t>(c >> 8);
      rgba[4 * i + 2] = 7;
      rgba[4 * i + 3] = static_cast<uint8_t>(c % 3 ? 255 : 40);
    }
    int form = -1;
    std::vector<std::string> chunks;
    EXPECT_TRUE(read_png(texgen::png_bytes(rgba, kSize, kSize), form, chunks) == rgba);
    EXPECT_EQ(form, colours <= 256 ? 3 : 6);
  }
}

}  // namespace
