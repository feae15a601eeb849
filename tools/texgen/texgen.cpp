// texgen: writes the game's surface textures into an assets folder.
//
//   texgen --out DIR   writes DIR/textures/NAME.png for every texture in textures.h
//
// The files in assets/textures/ are this tool's output; the test assets.textures_up_to_date
// fails when they fall behind it. tools/regen rewrites them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "png.h"
#include "textures.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--out") {
    std::fprintf(stderr, "usage: texgen --out DIR   (writes DIR/textures/NAME.png)\n");
    return 2;
  }
  const fs::path dir = fs::path(argv[2]) / "textures";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "texgen: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  for (const texgen::Texture& t : texgen::kTextures) {
    const fs::path file = dir / (std::string(t.name) + ".png");
    const std::vector<uint8_t> bytes = texgen::png_bytes(t.make().bytes(), texgen::kSize, texgen::kSize);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "texgen: cannot write %s\n", file.string().c_str());
      return 1;
    }
  }
  return 0;
}
