#pragma once
// A PNG writer for the generated textures: 8-bit grey, palette or RGBA, no filtering, the image data in stored
// (uncompressed) deflate blocks. Every byte of the file follows from the pixels and this code
// alone, so a committed texture compares equal on every machine, whatever zlib or stb a
// system carries; the price is size (a 128 x 128 RGBA texture is 64 KiB, grey or with a palette
// 16 KiB), which the page's gzip takes back in part. Any PNG reader takes the files.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace texgen {

namespace png_detail {

inline uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

inline void chunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace png_detail

// The leanest of three lossless forms for the pixels: grey (one byte a pixel) where every pixel
// is an opaque grey, as the painted surfaces are; a palette (one byte a pixel, PLTE and tRNS)
// where there are at most 256 colours; RGBA otherwise. The page downloads every byte.
enum class PngForm : uint8_t { Grey = 0, Palette = 3, Rgba = 6 };

// `rgba`: width x height pixels, rows top first, 4 bytes each.
inline std::vector<uint8_t> png_bytes(const std::vector<uint8_t>& rgba, int width, int height) {
  using namespace png_detail;
  bool grey = true;
  std::vector<uint32_t> palette;  // in the order the colours first appear: the file follows from the pixels
  std::vector<uint8_t> index(rgba.size() / 4);
  for (size_t i = 0; i < index.size(); ++i) {
    const uint8_t* p = &rgba[4 * i];
    grey = grey && p[0] == p[1] && p[1] == p[2] && p[3] == 255;
    if (palette.size() > 256) continue;
    const uint32_t c = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    const auto at = std::find(palette.begin(), palette.end(), c);
    index[i] = static_cast<uint8_t>(at - palette.begin());
    if (at == palette.end()) palette.push_back(c);
  }
  const PngForm form = grey ? PngForm::Grey : palette.size() <= 256 ? PngForm::Palette : PngForm::Rgba;

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, static_cast<uint8_t>(form), 0, 0, 0});  // 8 bits, deflate, no filter, no interlace
  chunk(out, "IHDR", header);
  if (form == PngForm::Palette) {
    std::vector<uint8_t> plte, trns;
    for (uint32_t c : palette) {
      plte.insert(plte.end(),
                  {static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8)});
      trns.push_back(static_cast<uint8_t>(c));
    }
    chunk(out, "PLTE", plte);
    if (std::any_of(trns.begin(), trns.end(), [](uint8_t a) { return a != 255; })) chunk(out, "tRNS", trns);
  }

  // Each row: its filter byte (none), then its pixels.
  std::vector<uint8_t> raw;
  const size_t w = static_cast<size_t>(width);
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    raw.push_back(0);
    for (size_t x = 0; x < w; ++x) {
      const size_t i = y * w + x;
      if (form == PngForm::Grey) raw.push_back(rgba[4 * i]);
      else if (form == PngForm::Palette) raw.push_back(index[i]);
      else
        raw.insert(raw.end(), rgba.begin() + static_cast<std::ptrdiff_t>(4 * i),
                   rgba.begin() + static_cast<std::ptrdiff_t>(4 * i + 4));
    }
  }
  std::vector<uint8_t> z = {0x78, 0x01};  // deflate, 32 KiB window, no preset dictionary
  constexpr size_t kBlock = 65535;
  for (size_t at = 0; at < raw.size() || at == 0; at += kBlock) {
    const size_t n = std::min(kBlock, raw.size() - at);
    z.push_back(at + n >= raw.size() ? 1 : 0);  // last block?
    z.insert(z.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                       static_cast<uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    if (raw.empty()) break;
  }
  uint32_t a = 1, b = 0;  // Adler-32 of the raw data
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, (b << 16) | a);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

}  // namespace texgen
