// icongen: draws the game's icon for the web page's manifest and a phone's home screen, a
// rifle scope's reticle on a dark field, into PNG files:
//   icongen OUT_DIR
// writes icon-180.png (Apple's touch icon), icon-192.png, icon-512.png and icon-maskable-512.png
// (the mark within the middle 80 %, which a launcher may cut to any shape). Shapes are worked
// out per pixel from their distances, with 4x4 samples each for smooth edges.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
  float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

const Rgb kFieldTop{0.10f, 0.14f, 0.19f}, kFieldBottom{0.04f, 0.06f, 0.08f};
const Rgb kRing{0.86f, 0.22f, 0.16f}, kWhite{0.95f, 0.96f, 0.97f}, kGlass{0.18f, 0.30f, 0.40f};

// The colour at a point of the unit square (y down); `mark` is the mark's radius there.
Rgb shade(float x, float y, float mark) {
  const float dx = x - 0.5f, dy = y - 0.5f;
  const float d = std::sqrt(dx * dx + dy * dy) / mark;  // 1 at the ring's outer edge
  Rgb c = mix(kFieldTop, kFieldBottom, y);
  if (d < 0.86f) c = mix(kGlass, kFieldBottom, std::clamp(d / 0.86f, 0.0f, 1.0f) * 0.6f);  // the lens
  if (d >= 0.86f && d < 1.0f) c = kRing;
  // The reticle: thin lines across the lens, thick posts from the ring inward, a red dot.
  const float ax = std::fabs(dx) / mark, ay = std::fabs(dy) / mark;
  const bool in_lens = d < 0.86f;
  if (in_lens && ((ax < 0.018f && ay > 0.1f) || (ay < 0.018f && ax > 0.1f))) c = kWhite;
  if (in_lens && ((ax < 0.05f && ay > 0.45f) || (ay < 0.05f && ax > 0.45f))) c = kWhite;
  if (d < 0.07f) c = kRing;
  return c;
}

bool write_icon(const std::string& file, int size, float mark) {
  constexpr int kSamples = 4;
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Rgb sum{0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgb c = shade((static_cast<float>(x) + (sx + 0.5f) / kSamples) / static_cast<float>(size),
                              (static_cast<float>(y) + (sy + 0.5f) / kSamples) / static_cast<float>(size), mark);
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      const float n = kSamples * kSamples;
      uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 3];
      p[0] = static_cast<uint8_t>(std::lround(std::clamp(sum.r / n, 0.0f, 1.0f) * 255));
      p[1] = static_cast<uint8_t>(std::lround(std::clamp(sum.g / n, 0.0f, 1.0f) * 255));
      p[2] = static_cast<uint8_t>(std::lround(std::clamp(sum.b / n, 0.0f, 1.0f) * 255));
    }
  if (!stbi_write_png(file.c_str(), size, size, 3, px.data(), size * 3)) {
    std::fprintf(stderr, "icongen: cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icongen OUT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  // An icon fills its square; a maskable one keeps the mark inside the circle a launcher's
  // mask always leaves (80 % of the side across).
  const bool ok = write_icon(out + "/icon-180.png", 180, 0.42f) && write_icon(out + "/icon-192.png", 192, 0.42f) &&
                  write_icon(out + "/icon-512.png", 512, 0.42f) &&
                  write_icon(out + "/icon-maskable-512.png", 512, 0.32f);
  return ok ? 0 : 1;
}
