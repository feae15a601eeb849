#pragma once
// The game's sounds, synthesised: every clip the scenes name is made here from oscillators,
// filtered noise and envelopes, so the repository holds no recorded or downloaded audio.
//
// The output must be bit-identical on every machine (assets.sounds_up_to_date compares the
// committed files byte for byte), so the arithmetic is maths.h's. Each sound seeds its own
// noise, so the order in which sounds are made cannot change them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "maths.h"
#include "meter.h"

namespace soundgen {

constexpr int kRate = 44100;

using Signal = std::vector<double>;  // mono, nominally -1..1
using Pcm = std::vector<int16_t>;

// --- Shapes -------------------------------------------------------------------------------

// Decays by e every `tau` seconds from `t` = 0; silent before.
inline double decay(double t, double tau) { return t < 0 ? 0 : exp_det(-t / tau); }

// Rises from 0 to 1 over `len` seconds along a quarter sine, so onsets do not click.
inline double rise(double t, double len) {
  if (t <= 0) return 0;
  return t >= len ? 1 : sin_cycles(0.25 * t / len);
}

// Soft saturation: a loud shot flattens instead of wrapping round. It reaches 1 at 3 with no
// slope, so a signal driven near there holds one value for many samples, a flat top as from
// clipping; within kSaturationReach it still rounds every crest.
constexpr double kSaturationReach = 2.5;
inline double saturate(double x) {
  if (x > 3) return 1;
  if (x < -3) return -1;
  return x * (27 + x * x) / (27 + 9 * x * x);
}

// xorshift32, one stream per sound.
class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
  double operator()() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<int32_t>(s_) / 2147483648.0;
  }

 private:
  uint32_t s_;
};

// State-variable filter in the trapezoidal form: stays stable when its centre moves every
// sample and for centres near the top of the band, which the plain form does not.
class Svf {
 public:
  void tune(double hz, double q) {
    const double c = std::min(hz, 0.45 * kRate) / kRate / 2;  // tan(pi*hz/rate) as sin/cos
    const double g = sin_cycles(c) / cos_cycles(c);
    k_ = 1 / q;
    a1_ = 1 / (1 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
  }
  void step(double x) {
    const double v3 = x - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    low_ = v2;
    band_ = v1;
    high_ = x - k_ * v1 - v2;
  }
  double low() const { return low_; }
  double band() const { return band_ * k_; }  // unity gain at the centre
  double high() const { return high_; }

 private:
  double k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0, low_ = 0, band_ = 0, high_ = 0;
};

inline size_t samples_for(double seconds) { return static_cast<size_t>(seconds * kRate + 0.5); }
inline double time_of(size_t i) { return static_cast<double>(i) / kRate; }

// Fades the last `fade` seconds to silence, so no sound ends on a step, then scales the sound
// to `loudness` LUFS at its loudest 400 ms (the meter's measure): sounds are levelled by how
// loud they are heard, not by their peaks, which differ with their shapes.
inline Signal finish(Signal s, double loudness, double fade) {
  const size_t n = std::min(s.size(), samples_for(fade));
  for (size_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(i) / n;  // 0 at the very end
    s[s.size() - 1 - i] *= u * u;
  }
  const double power = loudest_power(s.size(), 1, kRate, [&](size_t i, int) { return s[i]; });
  if (power > 0) {
    const double gain = std::sqrt(power_of_db(loudness + 0.691) / power);
    for (double& v : s) v *= gain;
  }
  return s;
}

// --- Levels -------------------------------------------------------------------------------

// How loud each sound is heard, in LUFS of the mono file: the four rifles alike, the sniper
// rifle a little over them, the wave warning just under them (plain over fire; it lasts where a
// shot is short, so any louder and it startles), the jingles and the head-shot ding under it,
// the reload and the click quiet. An enemy's shot is made a little under the player's rifle and
// played fainter with its distance; the kill's chime sits with the ding, the hurt's blow a step
// under it and the body hit's knock lower still, a tick the ear takes in under the rifle's
// report. The peakiest rifle's peak stays under -1 dBFS.
namespace level {
constexpr double kRifle = -18.5;
constexpr double kSniper = kRifle + 2;
constexpr double kWarning = kRifle - 1;
constexpr double kEnemyShot = kRifle - 2;
constexpr double kHeadshot = kRifle - 4;
constexpr double kKill = kRifle - 4;
constexpr double kJingle = kRifle - 4;
constexpr double kHurt = kRifle - 5;
constexpr double kBodyHit = kRifle - 7;
constexpr double kReload = kRifle - 8;
constexpr double kClick = kRifle - 10;
}  // namespace level

inline Pcm to_pcm(const Signal& s) {
  Pcm out(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const double v = std::clamp(s[i], -1.0, 1.0) * 32767;
    out[i] = static_cast<int16_t>(v < 0 ? v - 0.5 : v + 0.5);
  }
  return out;
}

// --- Shots --------------------------------------------------------------------------------

// A shot is four layers: the crack (a bright noise burst a few milliseconds long), the muzzle
// blast (band-passed noise), the thump (a low sine falling in pitch) and the tail (dark noise
// dying slowly, with echoes for the sniper rifle's distant terrain).
struct Shot {
  double length;                          // seconds in the file
  double crack_hz, crack_ms, crack_gain;  // high-pass corner, decay, level
  double body_hz, body_q, body_ms, body_gain;
  double thump_from_hz, thump_to_hz, thump_ms, thump_gain;
  double tail_hz, tail_ms, tail_gain;
  double echo_s, echo_gain;  // a feedback echo; 0 for none
  double drive;              // saturation before levelling: more is harder and denser (held to kSaturationReach)
  uint32_t seed;
};

inline Pcm shot(const Shot& p, double loudness) {
  Signal s(samples_for(p.length));
  Noise noise(p.seed);
  Svf crack, body, tail;
  crack.tune(p.crack_hz, 0.7);
  body.tune(p.body_hz, p.body_q);
  tail.tune(p.tail_hz, 0.6);
  double thump_phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i), n = noise();
    crack.step(n);
    body.step(n);
    tail.step(n);
    const double sweep = decay(t, p.thump_ms / 1000 / 2);
    thump_phase += (p.thump_to_hz + (p.thump_from_hz - p.thump_to_hz) * sweep) / kRate;
    const double attack = rise(t, 0.0008);
    double v = attack * (p.crack_gain * crack.high() * decay(t, p.crack_ms / 1000) +
                         p.body_gain * body.band() * decay(t, p.body_ms / 1000) +
                         p.thump_gain * sin_cycles(thump_phase) * decay(t, p.thump_ms / 1000));
    v += p.tail_gain * tail.low() * rise(t - 0.004, 0.03) * decay(t - 0.004, p.tail_ms / 1000);
    s[i] = v;
  }
  // The drive, held to what the saturation rounds without flattening the top.
  double top = 0;
  for (double v : s) top = std::max(top, v < 0 ? -v : v);
  const double drive = top > 0 ? std::min(p.drive, kSaturationReach / top) : p.drive;
  for (double& v : s) v = saturate(drive * v);
  if (p.echo_s > 0) {
    // The echo comes back duller each time round.
    const size_t d = samples_for(p.echo_s);
    double lp = 0;
    for (size_t i = d; i < s.size(); ++i) {
      lp += 0.18 * (s[i - d] - lp);
      s[i] += p.echo_gain * lp;
    }
  }
  return to_pcm(finish(std::move(s), loudness, std::min(0.08, p.length / 4)));
}

// Four rifles from light and bright to heavy and dark, then the sniper rifle: the deepest
// blast, the hardest crack and a long rolling tail.
inline const Shot kRifle1{0.40, 5200, 2.5,  0.9, 1500, 1.4, 28, 1.0, 210,       120,
                          30,   0.5,  1900, 80,  0.3,  0,   0,  2.2, 0x1a2b3c4d};
inline const Shot kRifle2{0.50, 4200, 3.5,  0.7, 1050, 1.1, 42, 1.0, 160,       95,
                          45,   0.7,  1300, 110, 0.34, 0,   0,  2.6, 0x2b3c4d5e};
inline const Shot kRifle3{0.60, 3600, 3.0, 0.6, 720, 0.9, 60, 1.1, 125,       72,
                          65,   0.9,  900, 140, 0.4, 0,   0,  3.0, 0x3c4d5e6f};
inline const Shot kRifle4{0.70, 3000, 4.5, 0.8, 520,  0.8, 75, 1.2, 100,       58,
                          85,   1.1,  650, 170, 0.45, 0,   0,  3.6, 0x4d5e6f70};
inline const Shot kSniper{1.60, 4800, 6.0, 1.2, 380, 0.7,  110,  1.3, 80,        40,
                          150,  1.4,  480, 260, 0.5, 0.23, 0.38, 4.2, 0x5e6f7081};
// An enemy's rifle, heard from where the player stands: the crack dulled by the distance, the
// blast darker than any of the player's rifles, and the street throwing back an echo.
inline const Shot kEnemyRifle{0.70, 1800, 1.5, 0.1, 320, 0.9,  45,   1.0, 130,       75,
                              45,   0.8,  380, 170, 0.5, 0.12, 0.25, 1.6, 0x6f708192};

// --- Reload -------------------------------------------------------------------------------

// A metallic tick: a short noise burst through a resonance plus two ringing modes.
inline void add_click(Signal& s, Noise& noise, double at, double hz, double gain, double ring_ms) {
  Svf f;
  f.tune(hz, 5);
  const size_t from = samples_for(at), to = std::min(s.size(), from + samples_for(0.06));
  double p1 = 0, p2 = 0;
  for (size_t i = from; i < to; ++i) {
    const double t = time_of(i - from);
    f.step(noise() * decay(t, 0.0015));
    p1 += hz / kRate;
    p2 += hz * 2.31 / kRate;
    const double ring = decay(t, ring_ms / 1000) * rise(t, 0.0004);
    s[i] += gain * (2.5 * f.band() + 0.5 * ring * sin_cycles(p1) + 0.3 * ring * sin_cycles(p2));
  }
}

inline Pcm reload() {
  Signal s(samples_for(0.80));
  Noise noise(0x7e1f0ad);
  add_click(s, noise, 0.05, 2600, 0.8, 10);  // the magazine released
  // The slide: friction noise whose pitch climbs as the bolt travels, with the judder of metal
  // dragging on metal.
  Svf slide;
  const double from = 0.20, len = 0.27;
  for (size_t i = samples_for(from); i < samples_for(from + len); ++i) {
    const double u = (time_of(i) - from) / len;
    slide.tune(1200 + 1600 * u, 2.2);
    slide.step(noise());
    const double judder = 0.65 + 0.35 * sin_cycles(38 * (time_of(i) - from));
    s[i] += 0.55 * slide.band() * 4 * u * (1 - u) * judder;
  }
  add_click(s, noise, 0.56, 1700, 1.0, 16);  // the bolt home, heavier
  double thud = 0;
  for (size_t i = samples_for(0.56); i < s.size(); ++i) {
    const double t = time_of(i) - 0.56;
    thud += 170 / static_cast<double>(kRate);
    s[i] += 0.45 * sin_cycles(thud) * decay(t, 0.025) * rise(t, 0.001);
  }
  return to_pcm(finish(std::move(s), level::kReload, 0.05));
}

// --- Interface and music ------------------------------------------------------------------

// A bell struck once: partials in a not-quite-harmonic series, the higher ones dying first.
inline Pcm headshot() {
  Signal s(samples_for(0.60));
  Noise noise(0x0d1a6);
  const double f0 = 1318.5;  // E6
  const double ratio[] = {1, 2.01, 2.76, 4.07}, gain[] = {1, 0.45, 0.3, 0.12};
  const double tau[] = {0.15, 0.09, 0.06, 0.035};
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    double v = 0;
    for (int k = 0; k < 4; ++k) v += gain[k] * sin_cycles(f0 * ratio[k] * t) * decay(t, tau[k]);
    v += 0.3 * noise() * decay(t, 0.0012);  // the strike
    s[i] = v * rise(t, 0.001);
  }
  return to_pcm(finish(std::move(s), level::kHeadshot, 0.12));
}

// --- What the player's shots and the enemies' do ---------------------------------------------

// A body hit: a short dull knock, low-passed noise on a falling thump, over well before the
// rifle's tail.
inline Pcm hit_body() {
  Signal s(samples_for(0.18));
  Noise noise(0xb0d1e5);
  Svf lp;
  lp.tune(1400, 0.8);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    lp.step(noise());
    phase += (110 + 140 * decay(t, 0.02)) / kRate;
    s[i] = rise(t, 0.0008) * (0.8 * lp.low() * decay(t, 0.012) + 0.9 * sin_cycles(phase) * decay(t, 0.03));
  }
  return to_pcm(finish(std::move(s), level::kBodyHit, 0.04));
}

// A kill confirmed: two quick bell strikes a fifth apart, rising, each with the head-shot
// ding's inharmonic partials but shorter.
inline Pcm kill() {
  Signal s(samples_for(0.55));
  Noise noise(0x41117e);
  const double strikes[][2] = {{0, 1046.5}, {0.085, 1568.0}};  // C6, then G6
  const double ratio[] = {1, 2.01, 2.9}, gain[] = {1, 0.35, 0.15}, tau[] = {0.12, 0.07, 0.04};
  for (const auto& [at, f0] : strikes)
    for (size_t i = samples_for(at); i < s.size(); ++i) {
      const double t = time_of(i) - at;
      double v = 0;
      for (int k = 0; k < 3; ++k) v += gain[k] * sin_cycles(f0 * ratio[k] * t) * decay(t, tau[k]);
      v += 0.25 * noise() * decay(t, 0.001);
      s[i] += 0.7 * v * rise(t, 0.001);
    }
  return to_pcm(finish(std::move(s), level::kKill, 0.1));
}

// The player hit by a bullet: a deep blow to the body with a muffled crack on top.
inline Pcm hurt() {
  Signal s(samples_for(0.32));
  Noise noise(0x4a27b1);
  Svf lp, bp;
  lp.tune(500, 0.9);
  bp.tune(2200, 1.2);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i), n = noise();
    lp.step(n);
    bp.step(n);
    phase += (75 + 90 * decay(t, 0.03)) / kRate;
    const double v =
        sin_cycles(phase) * decay(t, 0.09) + 0.9 * lp.low() * decay(t, 0.05) + 0.25 * bp.band() * decay(t, 0.006);
    s[i] = saturate(1.5 * v * rise(t, 0.001));
  }
  return to_pcm(finish(std::move(s), level::kHurt, 0.06));
}

inline Pcm click() {
  Signal s(samples_for(0.04));
  Noise noise(0xc11c);
  Svf hp;
  hp.tune(5000, 0.7);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    hp.step(noise());
    s[i] = rise(t, 0.0003) * (0.7 * sin_cycles(1800 * t) * decay(t, 0.004) +
                              0.4 * sin_cycles(900 * t) * decay(t, 0.008) + 0.3 * hp.high() * decay(t, 0.0015));
  }
  return to_pcm(finish(std::move(s), level::kClick, 0.01));
}

// Hi-lo siren: two tones a quarter second each, three times; a few odd harmonics make it buzz
// like a horn, and the pitch glides for 12 ms at each change so the switch does not click.
inline Pcm warning() {
  Signal s(samples_for(1.5));
  const double hi = 960, lo = 770, seg = 0.25, glide = 0.012;
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    const int k = static_cast<int>(t / seg);
    const double into = t - k * seg;
    const double now = k % 2 ? lo : hi, before = k % 2 ? hi : lo;
    const double hz = k == 0 || into >= glide ? now : before + (now - before) * into / glide;
    phase += hz / kRate;
    const double v = sin_cycles(phase) + sin_cycles(3 * phase) / 4 + sin_cycles(5 * phase) / 9;
    s[i] = v * rise(t, 0.015);
  }
  return to_pcm(finish(std::move(s), level::kWarning, 0.05));
}

// One note of the jingles: a few harmonics that fade faster than the fundamental, so each
// note starts bright and mellows; `vibrato` wobbles held notes.
inline void add_note(Signal& s, double at, double hz, double len, double tau, double gain, double vibrato = 0,
                     double droop = 0) {
  const size_t from = samples_for(at), to = std::min(s.size(), from + samples_for(len));
  double phase = 0;
  for (size_t i = from; i < to; ++i) {
    const double t = time_of(i - from);
    const double bend = 1 + vibrato * sin_cycles(5.5 * t) * rise(t, 0.15) - droop * t / len;
    phase += hz * bend / kRate;
    double v = 0;
    for (int h = 1; h <= 5; ++h) v += sin_cycles(h * phase) / h * decay(t, tau / (1 + 0.8 * (h - 1)));
    const double tail = std::min(1.0, (len - t) / 0.03);  // each note ends on its own fade
    s[i] += gain * v * rise(t, 0.006) * tail;
  }
}

// C major, up: C5 E5 G5 then C6 held while the others ring under it.
inline Pcm level_complete() {
  Signal s(samples_for(1.3));
  const double notes[] = {523.25, 659.26, 783.99};
  for (int k = 0; k < 3; ++k) add_note(s, 0.12 * k, notes[k], 1.3 - 0.12 * k, 0.22, 0.6);
  add_note(s, 0.36, 1046.5, 0.94, 0.5, 0.8, 0.004);
  return to_pcm(finish(std::move(s), level::kJingle, 0.25));
}

// Down by semitones, the last note long, wavering and sagging: the comic "you lost".
inline Pcm level_failed() {
  Signal s(samples_for(1.5));
  const double notes[] = {392.00, 369.99, 349.23};
  for (int k = 0; k < 3; ++k) add_note(s, 0.3 * k, notes[k], 0.28, 0.35, 0.7);
  add_note(s, 0.9, 329.63, 0.6, 0.6, 0.8, 0.015, 0.06);
  return to_pcm(finish(std::move(s), level::kJingle, 0.08));
}

// --- The table ----------------------------------------------------------------------------

struct Sound {
  std::string_view name;  // the clip name the scenes use; the file is sounds/NAME.wav
  Pcm (*make)();
};

inline const Sound kSounds[] = {
    {"rifle1_fire", [] { return shot(kRifle1, level::kRifle); }},
    {"rifle2_fire", [] { return shot(kRifle2, level::kRifle); }},
    {"rifle3_fire", [] { return shot(kRifle3, level::kRifle); }},
    {"rifle4_fire", [] { return shot(kRifle4, level::kRifle); }},
    {"sniper_fire", [] { return shot(kSniper, level::kSniper); }},
    {"enemy_fire", [] { return shot(kEnemyRifle, level::kEnemyShot); }},
    {"hit_body", hit_body},
    {"kill", kill},
    {"hurt", hurt},
    {"reload", reload},
    {"headshot", headshot},
    {"click", click},
    {"warning", warning},
    {"level_complete", level_complete},
    {"level_failed", level_failed},
};

// --- WAV ----------------------------------------------------------------------------------

// The canonical 44-byte header: RIFF, a 16-byte PCM fmt chunk, then the data chunk.
inline std::vector<uint8_t> wav_bytes(const Pcm& pcm) {
  const auto data = static_cast<uint32_t>(pcm.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + data);
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
  };
  tag("RIFF");
  u32(36 + data);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);  // bytes per second
  u16(2);          // bytes per frame
  u16(16);
  tag("data");
  u32(data);
  for (int16_t v : pcm) u16(static_cast<uint16_t>(v));
  return out;
}

}  // namespace soundgen
