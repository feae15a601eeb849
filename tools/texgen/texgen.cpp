// texgen: writes the game's surface textures into an assets folder.
//
//   texgen --out DIR   writes DIR/textures/NAME.png for every texture in textures.h
//
// The files in assets/textures/ are this tool's output; the test assets.textures_up_to_date
// fails when they fall behind it. tools/regen rewrites them.
#include "GeneratedFiles.h"
#include "png.h"
#include "textures.h"

int main(int argc, char** argv) {
  return tools::write_generated(
      argc, argv, "texgen", "textures", "png", texgen::kTextures,
      [](const texgen::Texture& t) { return texgen::png_bytes(t.make().bytes(), texgen::kSize, texgen::kSize); });
}
