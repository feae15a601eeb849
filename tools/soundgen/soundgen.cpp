// soundgen: writes the game's sounds into an assets folder.
//
//   soundgen --out DIR   writes DIR/sounds/NAME.wav for every sound in synth.h
//
// The files in assets/sounds/ are this tool's output; the test assets.sounds_up_to_date fails
// when they fall behind it. tools/regen rewrites them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "synth.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--out") {
    std::fprintf(stderr, "usage: soundgen --out DIR   (writes DIR/sounds/NAME.wav)\n");
    return 2;
  }
  const fs::path dir = fs::path(argv[2]) / "sounds";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "soundgen: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  for (const soundgen::Sound& s : soundgen::kSounds) {
    const fs::path file = dir / (std::string(s.name) + ".wav");
    const std::vector<uint8_t> bytes = soundgen::wav_bytes(s.make());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "soundgen: cannot write %s\n", file.string().c_str());
      return 1;
    }
  }
  return 0;
}
