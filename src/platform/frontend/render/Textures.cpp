#include "platform/frontend/render/Textures.h"

#include <stb_image.h>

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
  return "";
}

bool read_png(const std::filesystem::path& file, std::vector<uint8_t>& rgba, int& w, int& h, std::string& err) {
  int channels = 0;
  unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!px) {
    err = file.string() + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot be read");
    return false;
  }
  rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  return true;
}

MaterialTextures::~MaterialTextures() {
  if (tex_) glDeleteTextures(1, &tex_);
}

void MaterialTextures::load(const std::filesystem::path& dir) {
  if (!tex_) glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D_ARRAY, tex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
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
  glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, min_filter_);
}

GLint material_min_filter(Quality q) {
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
