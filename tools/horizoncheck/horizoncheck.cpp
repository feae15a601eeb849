// horizoncheck: whether views taken level with the horizon show something standing over it.
//
//   horizoncheck FILE.png...   exit status 0 when every picture does; 1 naming each that does not
//
// A view that looks straight out (pitch 0) has the horizon across its middle row. Open sky is a
// smooth gradient and the haze blurs the land's far edge into it, so a band just above the
// middle row is smooth from side to side where the world ends in an empty plane. What stands
// over the horizon (a roof, a tower, a crane, a hill) breaks the band with edges. A picture
// passes when most blocks of columns across the band hold an edge.
#include <cstdio>
#include <cstdlib>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

constexpr int kBlocks = 32;           // blocks of columns across the picture
constexpr int kEdge = 12;             // summed RGB step between neighbours that makes an edge
constexpr double kStructured = 0.5;   // share of the blocks that must hold one
constexpr double kBandTop = 0.15;     // the band: this share of the height above the middle row ...
constexpr double kBandBottom = 0.01;  // ... down to this share above it

// The share of blocks with an edge in the band, or -1 when the picture cannot be read.
double structured_share(const char* file) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(file, &w, &h, &n, 3);
  if (!px) return -1;
  auto at = [&](int x, int y, int c) { return static_cast<int>(px[(static_cast<size_t>(y) * w + x) * 3 + c]); };
  const int y0 = static_cast<int>(h * (0.5 - kBandTop)), y1 = static_cast<int>(h * (0.5 - kBandBottom));
  int blocks = 0, structured = 0;
  for (int b = 0; b < kBlocks; ++b) {
    const int x0 = w * b / kBlocks, x1 = w * (b + 1) / kBlocks;
    if (x1 > w * 0.46 && x0 < w * 0.54) continue;  // the crosshair
    ++blocks;
    bool edge = false;
    for (int y = y0; y < y1 && !edge; ++y)
      for (int x = x0; x + 1 < x1 && !edge; ++x) {
        int across = 0, down = 0;
        for (int c = 0; c < 3; ++c) {
          across += std::abs(at(x + 1, y, c) - at(x, y, c));
          down += std::abs(at(x, y + 1, c) - at(x, y, c));
        }
        edge = across > kEdge || down > kEdge;
      }
    structured += edge ? 1 : 0;
  }
  stbi_image_free(px);
  return blocks ? static_cast<double>(structured) / blocks : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: horizoncheck FILE.png...\n");
    return 2;
  }
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    const double share = structured_share(argv[i]);
    if (share < 0) {
      std::fprintf(stderr, "horizoncheck: cannot read %s\n", argv[i]);
      ++failed;
    } else if (share < kStructured) {
      std::fprintf(stderr, "horizoncheck: %s shows nothing over the horizon in %.0f%% of it\n", argv[i],
                   100 * (1 - share));
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
