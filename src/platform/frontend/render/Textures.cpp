/*
 * Turns PNG files into two OpenGL textures: an array texture with one layer for each material, and
 * a flat atlas into which a folder of pictures is packed. Both loaders decode through read_png,
 * warn about a file they cannot use and carry on without it. The atlas also records where each
 * picture landed, and find looks that up by name. Loading and deleting call OpenGL, so they need
 * the context current; the materials' filter may be set before or after their load.
 */
#include "platform/frontend/render/Textures.h"

#include <stb_image.h>

#include <algorithm>

#include "platform/core/Log.h"

namespace eng::desktop {

const char* material_file(Material m) {
  switch (m) {
    case Material::Plain:
      return "";
    case Material::Concrete:
      return "concrete";
    case Material::Brick:
      return "brick";
    case Material::Plaster:
      return "plaster";
    case Material::Wood:
      return "wood";
    case Material::Metal:
      return "metal";
    case Material::Sand:
      return "sand";
    case Material::Paving:
      return "paving";
    case Material::Container:
      return "container";
    case Material::Sandbag:
      return "sandbag";
    case Material::Cloth:
      return "cloth";
    case Material::Asphalt:
      return "asphalt";
    case Material::Grass:
      return "grass";
  }
  // A value that matches no case gets the empty name, so load keeps its layer plain without a
  // warning.
  return "";
}

bool read_png(const std::filesystem::path& file, std::vector<uint8_t>& rgba, int& w, int& h, std::string& err) {
  int channels = 0;
  // The last argument asks for four channels whatever the file holds, so the copy below can count
  // on 4 bytes a pixel.
  unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!px) {
    err = file.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot be read");
    return false;
  }
  // The cast comes first so that the whole product is worked out in size_t, not int; a 128x128
  // file gives 65536 bytes.
  rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  return true;
}

MaterialTextures::~MaterialTextures() {
  if (tex_) glDeleteTextures(1, &tex_);
}

void MaterialTextures::load(const std::filesystem::path& dir) {
  // A second load reuses the texture name, so a value taken from texture() earlier stays good.
  if (!tex_) glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D_ARRAY, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Only reserves the storage for all layers; the loop below must fill each one.
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kSize, kSize, kMaterials, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const std::vector<uint8_t> plain(static_cast<size_t>(kSize) * kSize * 4, 128);
  std::vector<uint8_t> px;
  for (int k = 0; k < kMaterials; ++k) {
    const char* name = material_file(static_cast<Material>(k));
    const std::vector<uint8_t>* layer = &plain;
    if (*name && !dir.empty()) {
      int w = 0, h = 0;
      std::string err;
      if (!read_png(dir / (std::string(name) + ".png"), px, w, h, err)) {
        warn("texture: " + err + "; the surface is drawn plain");
      } else if (w != kSize || h != kSize) {
        warn("texture: " + (dir / (std::string(name) + ".png")).string() + " is " + std::to_string(w) + "x" +
             std::to_string(h) + ", not " + std::to_string(kSize) + "x" + std::to_string(kSize) +
             "; the surface is drawn plain");
      } else {
        // px is reused by every round, so layer may point at it only once this round's read and
        // size check have passed.
        layer = &px;
      }
    }
    // The plain layer's alpha is 1: all of it takes the paint.
    std::vector<uint8_t> copy = *layer;
    if (layer == &plain)
      for (size_t i = 3; i < copy.size(); i += 4) copy[i] = 255;
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, k, kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE, copy.data());
  }
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Comes after the last layer, because the smaller levels are computed from level 0; a mipmapping
  // min_filter_ needs them all to sample the texture.
  glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, min_filter_);
}

PictureAtlas::~PictureAtlas() {
  if (tex_) glDeleteTextures(1, &tex_);
}

void PictureAtlas::load(const std::filesystem::path& dir) {
  struct Read {
    std::string name;
    std::vector<uint8_t> px;
    int w = 0, h = 0, x = 0, y = 0;
  };
  std::vector<Read> read;
  std::error_code ec;
  // With ec given, a folder that cannot be opened yields an empty range instead of an exception:
  // the atlas is then a clear 1024x1 texture and find returns null.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".png") continue;
    Read r;
    r.name = entry.path().stem().string();
    std::string err;
    if (!read_png(entry.path(), r.px, r.w, r.h, err)) warn("picture: " + err + "; left out");
    else if (r.w + 2 * kPad > kWidth) warn("picture: " + entry.path().string() + " is wider than the atlas; left out");
    else read.push_back(std::move(r));
  }
  // Tallest first, in rows (the order of a folder's listing is no order).
  std::sort(read.begin(), read.end(),
            [](const Read& a, const Read& b) { return a.h != b.h ? a.h > b.h : a.name < b.name; });
  int x = 0, y = 0, row = 0;
  for (Read& r : read) {
    // Two pictures 600 wide take 604 each with padding; the second would end at 1208, past 1024,
    // so it starts a new row under the tallest picture of the last.
    if (x + r.w + 2 * kPad > kWidth) x = 0, y += row, row = 0;
    r.x = x + kPad, r.y = y + kPad;
    x += r.w + 2 * kPad;
    row = std::max(row, r.h + 2 * kPad);
  }
  // Doubles until the rows fit: 300 pixels of rows give a height of 512.
  int height = 1;
  while (height < y + row) height *= 2;
  std::vector<uint8_t> atlas(static_cast<size_t>(kWidth) * height * 4, 0);
  places_.clear();
  for (const Read& r : read) {
    // Each picture's edge repeated into its padding, so filtering never blends in a neighbour.
    for (int py = -kPad; py < r.h + kPad; ++py)
      for (int px = -kPad; px < r.w + kPad; ++px) {
        const int sx = std::clamp(px, 0, r.w - 1), sy = std::clamp(py, 0, r.h - 1);
        const uint8_t* from = &r.px[(static_cast<size_t>(sy) * r.w + sx) * 4];
        std::copy(from, from + 4, &atlas[(static_cast<size_t>(r.y + py) * kWidth + r.x + px) * 4]);
      }
    const float W = kWidth, H = static_cast<float>(height);
    // The padding is left out of the place: a picture 100 wide at the atlas's left edge runs from
    // 2/1024 to 102/1024.
    places_.push_back({r.name, {r.x / W, r.y / H, (r.x + r.w) / W, (r.y + r.h) / H}});
  }
  if (!tex_) glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

// Matches the exact name, or returns null. The pointer looks into places_, so the next load makes
// it stale.
const PictureAtlas::Place* PictureAtlas::find(const std::string& name) const {
  for (const auto& [n, p] : places_)
    if (n == name) return &p;
  return nullptr;
}

GLint material_min_filter(Quality q) {
  // Indexed by the enum's own number: the order must follow Quality's, and a new step needs an
  // entry here.
  static constexpr GLint kByStep[] = {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
  return kByStep[static_cast<int>(q)];
}

void MaterialTextures::set_quality(Quality q) {
  min_filter_ = material_min_filter(q);
  if (!tex_) return;
  glBindTexture(GL_TEXTURE_2D_ARRAY, tex_);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, min_filter_);
}

}  // namespace eng::desktop
