/*
 * Turns a TrueType file into one single-channel atlas with a sorted glyph table, and turns UTF-8
 * text into quads that point into that atlas. Loading has to succeed first, since layout looks
 * glyphs up in the table it fills. Layout decodes one codepoint at a time, finds its glyph by
 * binary search and moves a pen along by the glyph's advance. Positions are kept at the baked size
 * and multiplied by the caller's scale only at layout.
 */
#include "platform/frontend/render/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace eng::desktop {

// Needs `i` inside the text, and moves it on by at least one byte, so a loop over bad text still
// ends. A truncated sequence consumes its lead byte alone.
uint32_t next_codepoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = byte(i++);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + extra > s.size()) return 0xFFFD;
  // Keeps the lead byte's payload bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    uint8_t b = byte(i);
    // `i` stays on the byte that broke the sequence, so that byte is decoded afresh next time.
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = cp << 6 | (b & 0x3F);
    ++i;
  }
  return cp;
}

bool Font::load(const std::string& file, float pixel_height, std::string& err) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    err = "cannot read the font " + file;
    return false;
  }
  pixel_height_ = pixel_height;
  const float scale = stbtt_ScaleForPixelHeight(&info, pixel_height);
  int asc, desc, gap;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  ascent_ = asc * scale;
  descent_ = desc * scale;

  // Latin-1 and the few symbols the UI draws.
  std::vector<int> cps;
  for (int c = 32; c < 127; ++c) cps.push_back(c);
  for (int c = 160; c < 256; ++c) cps.push_back(c);
  for (int c : {0x2022, 0x2026, 0x2013, 0x2014, 0x2713, 0x2715, 0x266A, 0x2699, 0x25B6, 0x2190, 0x2192})
    if (stbtt_FindGlyphIndex(&info, c)) cps.push_back(c);

  atlas_w_ = 1024;
  atlas_h_ = 1024;
  std::vector<stbtt_packedchar> packed(cps.size());
  for (;;) {
    // Each try starts from a blank atlas; the height goes 1024, 2048, 4096, and failing at 4096 is
    // an error.
    atlas_.assign(static_cast<size_t>(atlas_w_) * atlas_h_, 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, atlas_.data(), atlas_w_, atlas_h_, 0, 1, nullptr)) {
      err = "cannot bake the font " + file;
      return false;
    }
    stbtt_pack_range range{};
    range.font_size = pixel_height;
    range.array_of_unicode_codepoints = cps.data();
    range.num_chars = static_cast<int>(cps.size());
    range.chardata_for_range = packed.data();
    const bool ok = stbtt_PackFontRanges(&pc, ttf.data(), 0, &range, 1);
    stbtt_PackEnd(&pc);
    if (ok) break;
    if (atlas_h_ >= 4096) {
      err = "the font " + file + " does not fit its atlas";
      return false;
    }
    atlas_h_ *= 2;
  }
  glyphs_.clear();
  for (size_t k = 0; k < cps.size(); ++k) {
    const stbtt_packedchar& p = packed[k];
    glyphs_.push_back({static_cast<uint32_t>(cps[k]), p.xoff, p.yoff, p.xoff2, p.yoff2,
                       p.x0 / static_cast<float>(atlas_w_), p.y0 / static_cast<float>(atlas_h_),
                       p.x1 / static_cast<float>(atlas_w_), p.y1 / static_cast<float>(atlas_h_), p.xadvance});
  }
  // The symbols were added out of order, and the binary search in glyph() needs them sorted.
  std::sort(glyphs_.begin(), glyphs_.end(), [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
  return true;
}

const Font::Glyph* Font::glyph(uint32_t cp) const {
  auto it =
      std::lower_bound(glyphs_.begin(), glyphs_.end(), cp, [](const Glyph& g, uint32_t c) { return g.codepoint < c; });
  if (it != glyphs_.end() && it->codepoint == cp) return &*it;
  // A codepoint that was not baked shows as '?'; the test stops the recursion if '?' is missing
  // too.
  if (cp != '?') return glyph('?');
  return nullptr;
}

float Font::layout(std::string_view utf8, float scale, float x, float baseline, std::vector<Quad>* out) const {
  float pen = 0;
  for (size_t i = 0; i < utf8.size();) {
    const Glyph* g = glyph(next_codepoint(utf8, i));
    if (!g) continue;
    // A glyph without ink, such as a space, adds no quad but still moves the pen.
    if (out && g->x1 > g->x0)
      out->push_back({x + pen + g->x0 * scale, baseline + g->y0 * scale, x + pen + g->x1 * scale,
                      baseline + g->y1 * scale, g->s0, g->t0, g->s1, g->t1});
    pen += g->advance * scale;
  }
  return pen;
}

}  // namespace eng::desktop
