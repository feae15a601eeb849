// stb's implementations for the web build: the desktop build links Debian's libstb, which has
// no wasm build; the headers carry the code.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
// The materials' textures are PNG files: the reader needs no other format.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
