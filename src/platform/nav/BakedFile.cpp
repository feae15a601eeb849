/*
 * Keeps one baked navigation mesh per file, named by its key: a fixed header, then the raw Detour
 * tile. write_baked() derives the header from the data and hands both to replace_file() as one
 * string. read_baked() checks the header before it allocates, then the length, the checksum and
 * last the tile's layout. A read that fails leaves `data` empty, and `why` gives the reason unless
 * the file is simply missing.
 */
#include "platform/nav/BakedFile.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/core/BitCast.h"
#include "platform/data/Files.h"

namespace eng::nav {
namespace {

constexpr uint64_t kMaxBakedBytes = 64u << 20;  // a damaged size field must not ask for gigabytes

// Lets the unique_ptr in read_baked() close the file on every return.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Little-endian fields one after another.
struct Writer {
  // Moves on with each field and checks no bounds, so the buffer must have room for them all; the
  // same holds for Reader.
  unsigned char* at;
  void bytes(const unsigned char* p, size_t n) {
    std::copy(p, p + n, at);
    at += n;
  }
  template <class U>
  void uint(U v) {
    // Shifting gives the same bytes on any machine: a 32-bit 258 goes out as 2, 1, 0, 0.
    for (size_t i = 0; i < sizeof(U); ++i) *at++ = static_cast<unsigned char>(v >> (8 * i));
  }
};
struct Reader {
  const unsigned char* at;
  void bytes(unsigned char* p, size_t n) {
    std::copy(at, at + n, p);
    at += n;
  }
  template <class U>
  U uint() {
    U v = 0;
    for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(*at++) << (8 * i));
    return v;
  }
};

// Whether `data` is laid out as one Detour tile of exactly `size` bytes. Detour itself only
// checks the magic and version, and reads the rest on trust.
bool tile_layout_fits(const unsigned char* data, size_t size) {
  if (size < sizeof(dtMeshHeader)) return false;
  dtMeshHeader h;
  // Copied rather than cast, since a byte pointer promises no alignment for the struct.
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  // A negative count would become huge as a size_t, and the cap keeps each product below within
  // the int that dtAlign4 takes.
  for (int c : counts)
    if (c < 0 || c > (1 << 24)) return false;
  auto part = [](size_t n) { return static_cast<size_t>(dtAlign4(static_cast<int>(n))); };
  // The sizes of the tile's parts, each rounded up to four bytes as Detour lays them out: 10
  // vertices of three floats add 120 bytes.
  const size_t total = part(sizeof(dtMeshHeader)) + part(sizeof(float) * 3 * size_t(h.vertCount)) +
                       part(sizeof(dtPoly) * size_t(h.polyCount)) + part(sizeof(dtLink) * size_t(h.maxLinkCount)) +
                       part(sizeof(dtPolyDetail) * size_t(h.detailMeshCount)) +
                       part(sizeof(float) * 3 * size_t(h.detailVertCount)) + part(4 * size_t(h.detailTriCount)) +
                       part(sizeof(dtBVNode) * size_t(h.bvNodeCount)) +
                       part(sizeof(dtOffMeshConnection) * size_t(h.offMeshConCount));
  // The sum must match exactly, and a tile without polygons is refused as well.
  return total == size && h.polyCount > 0;
}

uint64_t checksum_of(const std::vector<unsigned char>& data) {
  Fnv f;
  f.bytes(data.data(), data.size());
  return f.h;
}

}  // namespace

// Takes the bit pattern, so 0.0 and -0.0 go in as different values although they compare equal.
void Fnv::f32(float v) { u32(bit_cast<uint32_t>(v)); }

// The order and widths here are the file's layout, and read() must follow them. Going field by
// field keeps struct padding out of the file.
void BakedHeader::write(unsigned char (&out)[kSize]) const {
  Writer w{out};
  w.bytes(magic, sizeof magic);
  w.uint(format);
  w.uint(key);
  w.uint(size);
  w.uint(checksum);
}

BakedHeader BakedHeader::read(const unsigned char (&in)[kSize]) {
  BakedHeader h;
  Reader r{in};
  r.bytes(h.magic, sizeof h.magic);
  h.format = r.uint<uint32_t>();
  h.key = r.uint<uint64_t>();
  h.size = r.uint<uint64_t>();
  h.checksum = r.uint<uint64_t>();
  return h;
}

std::string hex_key(uint64_t key) {
  // Sixteen digits and the terminator. Zero padding makes all names equally long: key 255 gives
  // 00000000000000ff.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(key));
  return buf;
}

std::filesystem::path baked_file(const std::filesystem::path& dir, uint64_t key) {
  return dir / (hex_key(key) + ".navmesh");
}

BakedRead read_baked(const std::filesystem::path& file, uint64_t key, std::vector<unsigned char>& data,
                     std::string& why) {
  why.clear();
  data.clear();
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "rb"));
  if (!f) {
    // No such file or folder is an ordinary miss, so `why` stays empty; any other failure to open
    // is reported.
    if (errno == ENOENT || errno == ENOTDIR) return BakedRead::Missing;
    why = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return BakedRead::Unusable;
  }
  unsigned char head[BakedHeader::kSize];
  if (const size_t got = std::fread(head, 1, sizeof head, f.get()); got < sizeof head) {
    why = std::ferror(f.get()) ? "cannot be read" : "is cut short (" + std::to_string(got) + " bytes)";
    return BakedRead::Unusable;
  }
  const BakedHeader h = BakedHeader::read(head);
  // The first test that fails gives the reason. The magic leads because the other fields mean
  // nothing in a foreign file, and the size is bounded before the resize below relies on it.
  if (!std::equal(h.magic, h.magic + 4, BakedHeader::kMagic)) why = "is not a baked navigation mesh";
  else if (h.format != kBakeFormat)
    why = "has format " + std::to_string(h.format) + ", not " + std::to_string(kBakeFormat);
  else if (h.key != key) why = "holds the mesh of other geometry (key " + hex_key(h.key) + ")";
  else if (h.size == 0 || h.size > kMaxBakedBytes)
    why = "gives an impossible size (" + std::to_string(h.size) + " bytes)";
  if (!why.empty()) return BakedRead::Unusable;
  data.resize(static_cast<size_t>(h.size));
  // Each test builds on the one before: the mesh must be complete, one more read must meet the end
  // of the file, and only bytes that match the checksum have their layout examined.
  if (const size_t got = std::fread(data.data(), 1, data.size(), f.get()); got < data.size())
    why = std::ferror(f.get())
              ? "cannot be read"
              : "is cut short (" + std::to_string(got) + " of " + std::to_string(h.size) + " bytes of mesh)";
  else if (std::fgetc(f.get()) != EOF) why = "has bytes past its mesh";
  else if (checksum_of(data) != h.checksum) why = "is damaged (its checksum does not match)";
  else if (!tile_layout_fits(data.data(), data.size())) why = "holds no mesh this build of Detour reads";
  if (why.empty()) return BakedRead::Read;
  // Bytes that were read but rejected must not reach the caller.
  data.clear();
  return BakedRead::Unusable;
}

bool write_baked(const std::filesystem::path& dir, uint64_t key, const std::vector<unsigned char>& data,
                 std::filesystem::path& written, std::string& err) {
  BakedHeader h;
  h.key = key;
  h.size = data.size();
  h.checksum = checksum_of(data);
  unsigned char head[BakedHeader::kSize];
  h.write(head);

  // Set before anything is written, so the caller has the path on failure too.
  written = baked_file(dir, key);
  std::string bytes(reinterpret_cast<const char*>(head), sizeof head);
  bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
  const char* step = "create the folder";
  // Zero means success and anything else is an errno value for strerror. If the folder fails,
  // replace_file() is skipped and `step` still names the folder.
  int failed = make_folders(dir);
  if (failed == 0) failed = replace_file(written, bytes, step);
  if (failed != 0) {
    err = "navigation: cannot write " + written.string() + " (" + step + ": " + std::strerror(failed) + ")";
    return false;
  }
  return true;
}

}  // namespace eng::nav
