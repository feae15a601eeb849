// soundgen: writes the game's sounds into an assets folder.
//
//   soundgen --out DIR   writes DIR/sounds/NAME.ogg (or NAME.wav) for every sound in synth.h
//
// The files in assets/sounds/ are this tool's output; the test assets.sounds_up_to_date fails
// when they fall behind it. tools/regen rewrites them.
#include "GeneratedFiles.h"
#include "ogg.h"
#include "synth.h"

int main(int argc, char** argv) {
  return tools::write_generated(argc, argv, "soundgen", "sounds", "ogg|wav", soundgen::kSounds, soundgen::file_bytes,
                                [](const soundgen::Sound& s) { return s.ext(); });
}
