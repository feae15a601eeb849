#pragma once
// The materials' textures (made by tools/texgen, under the assets' textures/ folder) as one
// array texture, layer k for Material k, with mipmaps; layer 0, the plain material, is a flat
// mid grey that leaves the paint as it is. A file that is missing or cannot be read leaves its
// layer plain, and says so once on stderr; the game plays on.
#include "platform/frontend/render/Gl.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/exports/Look.h"
#include "platform/frontend/view/SceneDescription.h"

namespace eng::desktop {

// The file name (without .png) of a material's texture; "" for the plain one.
const char* material_file(Material m);

// The minifying filter a quality step asks of the materials: High blends between mipmap levels
// too (trilinear); Low and Medium stay within the nearest level, which is cheaper.
GLint material_min_filter(Quality q);

// Reads a PNG as RGBA, rows top first. False with `err` naming the file.
bool read_png(const std::filesystem::path& file, std::vector<uint8_t>& rgba, int& w, int& h, std::string& err);

class MaterialTextures {
 public:
  static constexpr int kSize = 128;  // every layer's size: the files must have it
  ~MaterialTextures();
  // Needs a current OpenGL context. `dir` empty: every layer plain.
  void load(const std::filesystem::path& dir);
  // The step's filter (material_min_filter), kept for a load after it.
  void set_quality(Quality q);
  GLuint texture() const { return tex_; }

 private:
  GLuint tex_ = 0;
  GLint min_filter_ = material_min_filter(Quality::Low);
};

// The UI's pictures (the menu's title, the levels' pictures: PNG files in the assets' pictures/
// folder, by file name without .png) packed into one texture, so the UI stays one batch. A
// sprite that names none of them is drawn as before; a file that cannot be read is left out
// and said once on stderr.
class PictureAtlas {
 public:
  static constexpr int kWidth = 1024, kPad = 2;
  struct Place {
    float u0, v0, u1, v1;
  };
  ~PictureAtlas();
  // Needs a current OpenGL context.
  void load(const std::filesystem::path& dir);
  const Place* find(const std::string& name) const;
  GLuint texture() const { return tex_; }

 private:
  GLuint tex_ = 0;
  std::vector<std::pair<std::string, Place>> places_;
};

}  // namespace eng::desktop
