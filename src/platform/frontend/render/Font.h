#pragma once
// A TrueType font baked into one alpha atlas (stb_truetype), and text laid out as quads on it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng::desktop {

class Font {
 public:
  struct Quad {
    float x0, y0, x1, y1;  // pixels, y down
    float s0, t0, s1, t1;  // atlas coordinates
  };

  // Bakes Latin-1 and a few symbols at `pixel_height`. False with `err` if the file is unusable.
  bool load(const std::string& file, float pixel_height, std::string& err);

  // Appends the quads of `utf8` drawn at `scale` times the baked size, with the pen starting at
  // (x, baseline); returns the advance. `out` may be null to measure only.
  float layout(std::string_view utf8, float scale, float x, float baseline, std::vector<Quad>* out) const;

  float baked_height() const { return pixel_height_; }
  float ascent() const { return ascent_; }    // above the baseline, at the baked size
  float descent() const { return descent_; }  // below it, negative
  int atlas_width() const { return atlas_w_; }
  int atlas_height() const { return atlas_h_; }
  const std::vector<uint8_t>& atlas() const { return atlas_; }

 private:
  struct Glyph {
    uint32_t codepoint;
    float x0, y0, x1, y1;  // offsets from the pen at the baked size
    float s0, t0, s1, t1;
    float advance;
  };
  const Glyph* glyph(uint32_t cp) const;

  std::vector<Glyph> glyphs_;  // sorted by codepoint
  std::vector<uint8_t> atlas_;
  int atlas_w_ = 0, atlas_h_ = 0;
  float pixel_height_ = 0, ascent_ = 0, descent_ = 0;
};

// The next codepoint of UTF-8 text at `i`, advancing `i`; U+FFFD for a malformed sequence.
uint32_t next_codepoint(std::string_view s, size_t& i);

}  // namespace eng::desktop
