#pragma once
// The generators' one command line: `TOOL --out DIR` writes DIR/FOLDER/NAME.EXT for every item,
// the bytes `bytes_of(item)` gives. Status 2 for a bad command line, 1 for a file not written.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tools {

// EXT_OF(item), where given, names each item's own extension (`ext` is then only for the usage).
template <class Items, class BytesOf, class ExtOf>
int write_generated(int argc, char** argv, const char* tool, const char* folder, const char* ext, const Items& items,
                    BytesOf bytes_of, ExtOf ext_of) {
  namespace fs = std::filesystem;
  if (argc != 3 || std::string_view(argv[1]) != "--out") {
    std::fprintf(stderr, "usage: %s --out DIR   (writes DIR/%s/NAME.%s)\n", tool, folder, ext);
    return 2;
  }
  const fs::path dir = fs::path(argv[2]) / folder;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot create %s: %s\n", tool, dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  for (const auto& item : items) {
    const fs::path file = dir / (std::string(item.name) + "." + std::string(ext_of(item)));
    const std::vector<uint8_t> bytes = bytes_of(item);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s\n", tool, file.string().c_str());
      return 1;
    }
  }
  return 0;
}

template <class Items, class BytesOf>
int write_generated(int argc, char** argv, const char* tool, const char* folder, const char* ext, const Items& items,
                    BytesOf bytes_of) {
  return write_generated(argc, argv, tool, folder, ext, items, bytes_of, [ext](const auto&) { return ext; });
}

}  // namespace tools
