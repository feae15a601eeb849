#pragma once
// What the front end asks of the mixer beyond a plain play, as plain data: where a sound comes
// from, how the place throws sounds back, and the loops under everything. The window's mixer
// (window/MixerAudio.h) plays them; the HUD's feedback fills them without knowing the mixer.

namespace eng {

// Where one of the front end's own sounds comes from, as the player hears it.
struct Placement {
  float pan = 0;        // -1 all left, 0 both sides as a plain play, 1 all right; beyond is held to it
  float delay = 0;      // seconds before it is heard (its travel at the speed of sound), held to 0..2
  float cutoff_hz = 0;  // a low pass over it, as air dulls a far sound; 0 (or past 16 kHz) for none
};

// One way the place throws the world's sounds back: after `after_s` seconds (at most
// kMaxReflection), at `gain` of what was sent, low-passed at `cutoff_hz`.
struct Reflection {
  float after_s = 0, gain = 0, cutoff_hz = 0;
  bool operator==(const Reflection&) const = default;
};
constexpr float kMaxReflection = 0.5f;

// The two sounds that loop under everything else, each one clip at a time.
enum class Loop {
  Ambience,  // the level's air, under the effects slider
  Music,     // the menus' music, under its own slider
};

}  // namespace eng
