// soundgen: writes the game's sounds into an assets folder.
//
//   soundgen --out DIR   writes DIR/sounds/NAME.wav for every sound in synth.h
//
// The files in assets/sounds/ are this tool's output; the test assets.sounds_up_to_date fails
// when they fall behind it. tools/regen rewrites them.
#include "GeneratedFiles.h"
#include "synth.h"

int main(int argc, char** argv) {
  return tools::write_generated(argc, argv, "soundgen", "sounds", "wav", soundgen::kSounds,
                                [](const soundgen::Sound& t) { return soundgen::wav_bytes(t.make()); });
}
