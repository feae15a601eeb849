#pragma once
// The baked mesh file: a header, then the mesh data exactly as Detour made it. One file per
// geometry, named by the key of what its mesh is made from, in a folder of bakes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace eng::nav {

// Bump whenever the build would make other bytes from the same input (a step or a constant of
// the recipe changes), so that no older bake is taken for the newer build's mesh. It is part
// of the key too.
inline constexpr uint32_t kBakeFormat = 1;

// 64-bit FNV-1a. Values go in byte by byte, little-endian, so a key or a checksum names the
// same bytes on any machine.
struct Fnv {
  uint64_t h = 14695981039346656037ull;
  void byte(unsigned v) {
    h ^= v & 0xffu;
    h *= 1099511628211ull;
  }
  void bytes(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) byte(p[i]);
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(v >> (8 * i));
  }
  void i32(int v) { u32(static_cast<uint32_t>(v)); }
  void f32(float v);
};

// The header of a baked file, written field by field in this order, each little-endian.
struct BakedHeader {
  static constexpr unsigned char kMagic[4] = {'N', 'A', 'V', 'B'};
  static constexpr size_t kSize = 32;

  unsigned char magic[4] = {kMagic[0], kMagic[1], kMagic[2], kMagic[3]};
  uint32_t format = kBakeFormat;
  uint64_t key = 0;       // of the geometry and settings the mesh was built from
  uint64_t size = 0;      // bytes of mesh data after the header
  uint64_t checksum = 0;  // Fnv of the mesh data

  void write(unsigned char (&out)[kSize]) const;
  static BakedHeader read(const unsigned char (&in)[kSize]);
};

// DIR/KEY.navmesh, the key in 16 hexadecimal digits.
std::filesystem::path baked_file(const std::filesystem::path& dir, uint64_t key);
std::string hex_key(uint64_t key);

enum class BakedRead { Missing, Read, Unusable };
// The mesh data of `file`, checked whole against `key`: its header, its length, its checksum
// and the layout of the Detour tile in it. Missing: no file there (a geometry nobody baked, or
// one changed since). Unusable: `why` says what is wrong with it ("is cut short (12 bytes)").
BakedRead read_baked(const std::filesystem::path& file, uint64_t key, std::vector<unsigned char>& data,
                     std::string& why);

// Writes `data` as the bake of `key` into `dir` (made if missing), beside its place and renamed
// into it, durably; `written` is its path. False with `err` when it cannot be written.
bool write_baked(const std::filesystem::path& dir, uint64_t key, const std::vector<unsigned char>& data,
                 std::filesystem::path& written, std::string& err);

}  // namespace eng::nav
