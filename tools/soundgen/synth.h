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
#include "weapons/ReloadSteps.h"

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

// How loud a sound is heard, as a power: halfway (in decibels) between its loudness on full-range
// speakers and through a phone's, so that a sound that lives in the bass is not levelled as loud
// as it is on headphones while a phone all but loses it.
inline double heard_power(const Signal& s) {
  const auto at = [&](size_t i, int) { return s[i]; };
  return std::sqrt(loudest_power(s.size(), 1, kRate, at) * phone_power(s.size(), 1, kRate, at));
}

// Scales the sound to `loudness` LUFS as heard_power() measures it: sounds are levelled by how
// loud they are heard, not by their peaks, which differ with their shapes.
inline Signal level_to(Signal s, double loudness) {
  const double power = heard_power(s);
  if (power > 0) {
    const double gain = std::sqrt(power_of_db(loudness + 0.691) / power);
    for (double& v : s) v *= gain;
  }
  return s;
}

// Fades the last `fade` seconds to silence, so no sound ends on a step, then levels it. A
// crack or a slap is a few milliseconds against a loudness of 400 ms: levelled, its crest may
// pass full scale. It is rounded down above a knee, where the ear cannot tell so short a peak,
// and the sound levelled again, until it keeps under the ceiling.
inline Signal finish(Signal s, double loudness, double fade) {
  const size_t n = std::min(s.size(), samples_for(fade));
  for (size_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(i) / n;  // 0 at the very end
    s[s.size() - 1 - i] *= u * u;
  }
  s = level_to(std::move(s), loudness);
  constexpr double kKnee = 0.5, kCeiling = 0.84;  // -1.5 dBFS
  for (int round = 0; round < 4; ++round) {
    double peak = 0;
    for (double v : s) peak = std::max(peak, v < 0 ? -v : v);
    if (peak <= kCeiling) break;
    for (double& v : s) {
      const double m = v < 0 ? -v : v;
      if (m <= kKnee) continue;
      const double over = (m - kKnee) / (kCeiling - kKnee);
      const double kept = kKnee + (kCeiling - kKnee) * over / (1 + over);  // rises ever slower, never flat
      v = v < 0 ? -kept : kept;
    }
    s = level_to(std::move(s), loudness);
  }
  return s;
}

// --- Levels -------------------------------------------------------------------------------

// How loud each sound is heard (heard_power(), in LUFS of the mono file): the four rifles alike,
// the sniper rifle a little over them, the wave warning just under them (plain over fire; it
// lasts where a shot is short, so any louder and it startles), the jingles and the head-shot
// ding under it, the reload and the click quiet. An enemy's shot is made a little under the
// player's rifle and played fainter with its distance; the kill's chime sits with the ding, the
// hurt's blow a step under it and the body hit's knock lower still, heard just after the shot's
// crack. Footsteps are near and soft; the level's air and the menus' music lie far under
// everything, a bed and not an event. The peakiest rifle's peak stays under -1 dBFS.
namespace level {
constexpr double kRifle = -19.5;
constexpr double kSniper = kRifle + 2;
constexpr double kWarning = kRifle - 1;
constexpr double kEnemyShot = kRifle - 2;
constexpr double kHeadshot = kRifle - 4;
constexpr double kKill = kRifle - 4;
constexpr double kJingle = kRifle - 4;
constexpr double kHurt = kRifle - 5;
constexpr double kBodyHit = kRifle - 6;
constexpr double kReload = kRifle - 8;
constexpr double kClick = kRifle - 10;
constexpr double kFootstep = kRifle - 9.5;
// The air is made loud enough for 16 bits to hold its quietest stretches smoothly, and played
// at kAmbienceVolume, 12 dB down: about 20 dB under the rifles.
constexpr double kAmbience = kRifle - 8;
constexpr double kAmbienceVolume = 0.25;
constexpr double kMusic = kRifle - 9;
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

// A gunshot as the one who fires it hears it: the crack (a broadband burst of a few
// milliseconds, most of it between 500 Hz and 6 kHz: the muzzle's blast and the bullet's
// shock), the body (band-passed noise under it, the weapon's own colour), a little bass only as
// support (what a phone cannot play must not carry the shot), and the tail of the place: the
// ground and the walls around throwing it back, diffuse and then as distinct echoes, duller at
// each return.
struct Echo {
  double after_s, gain, dull;  // dull: the one-pole low pass's step (smaller is duller)
};
struct Shot {
  double length;                                   // seconds in the file
  double crack_hz, crack_q, crack_ms, crack_gain;  // the burst's centre, width, decay, level
  double body_hz, body_q, body_ms, body_gain;
  double bass_hz, bass_ms, bass_gain;
  double tail_hz, tail_ms, tail_gain;  // the diffuse tail: its low pass and decay
  Echo echoes[3];                      // gain 0: none
  double drive;                        // saturation: more is harder and denser (held to kSaturationReach)
  uint32_t seed;
};

inline Pcm shot(const Shot& p, double loudness) {
  Signal s(samples_for(p.length));
  Noise noise(p.seed);
  Svf crack, body, tail;
  crack.tune(p.crack_hz, p.crack_q);
  body.tune(p.body_hz, p.body_q);
  tail.tune(p.tail_hz, 0.6);
  double bass_phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i), n = noise();
    crack.step(n);
    body.step(n);
    tail.step(noise());
    bass_phase += p.bass_hz * (1 + 0.6 * decay(t, 0.01)) / kRate;  // the thump drops as it goes
    const double v = rise(t, 0.0003) * (p.crack_gain * crack.band() * decay(t, p.crack_ms / 1000) +
                                        p.body_gain * body.band() * decay(t, p.body_ms / 1000)) +
                     rise(t, 0.002) * p.bass_gain * sin_cycles(bass_phase) * decay(t, p.bass_ms / 1000) +
                     p.tail_gain * tail.low() * rise(t - 0.008, 0.03) * decay(t - 0.008, p.tail_ms / 1000);
    s[i] = v;
  }
  // The drive, held to what the saturation rounds without flattening the top.
  double top = 0;
  for (double v : s) top = std::max(top, v < 0 ? -v : v);
  const double drive = top > 0 ? std::min(p.drive, kSaturationReach / top) : p.drive;
  for (double& v : s) v = saturate(drive * v);
  // The place's echoes, each a duller copy of the shot as it left the gun.
  const Signal dry = s;
  for (const Echo& e : p.echoes) {
    if (e.gain <= 0) continue;
    const size_t d = samples_for(e.after_s);
    double lp1 = 0, lp2 = 0;
    for (size_t i = d; i < s.size(); ++i) {
      lp1 += e.dull * (dry[i - d] - lp1);
      lp2 += e.dull * (lp1 - lp2);
      s[i] += e.gain * lp2;
    }
  }
  return to_pcm(finish(std::move(s), loudness, std::min(0.12, p.length / 4)));
}

// Four rifles from light to heavy: a bright snappy carbine, a rifle with a fuller mid, a
// battle rifle with a deep punch, a machine gun's heavy boom; then the sniper rifle: the
// sharpest crack of all and its echo rolling back from far off. Each has the tail of a place
// it suits: open ground for the carbine, a street's walls for the rifles, a compound's yard.
inline const Shot kRifle1{0.40, 4200,      0.9, 3.0,  1.0,  2400, 1.4,  14,
                          0.5,  150,       12,  0.10, 3500, 60,   0.22, {{0.09, 0.10, 0.30}, {}, {}},
                          2.0,  0x1a2b3c4d};
inline const Shot kRifle2{0.50, 2600,      0.8, 3.6,  1.0,  1250, 1.1,  26,
                          0.8,  120,       20,  0.16, 2400, 110,  0.26, {{0.06, 0.16, 0.22}, {0.13, 0.09, 0.16}, {}},
                          2.4,  0x2b3c4d5e};
inline const Shot kRifle3{
    0.60, 1700,      0.7, 4.5,  1.0,  820, 0.9,  40,
    1.0,  95,        30,  0.16, 1700, 150, 0.30, {{0.05, 0.18, 0.16}, {0.11, 0.12, 0.12}, {0.19, 0.07, 0.09}},
    2.8,  0x3c4d5e6f};
inline const Shot kRifle4{
    0.70, 1250,      0.6, 6.0,  1.0,  680, 0.8,  60,
    1.1,  72,        45,  0.14, 1200, 200, 0.34, {{0.04, 0.20, 0.12}, {0.09, 0.14, 0.09}, {0.16, 0.09, 0.07}},
    3.2,  0x4d5e6f70};
inline const Shot kSniper{
    1.50, 6000,      1.2, 2.5,  1.3,  3000, 0.8,  18,
    0.6,  60,        40,  0.08, 2600, 260,  0.16, {{0.32, 0.34, 0.20}, {0.71, 0.22, 0.12}, {1.10, 0.13, 0.08}},
    3.6,  0x5e6f7081};
// An enemy's rifle as heard a street away: no crack of its own left (the mixer dulls it further
// with its distance), a hollow mid body and the walls giving it back.
inline const Shot kEnemyRifle{0.70, 1500,      1.6, 2.0,  0.6, 700, 2.2,  35,
                              1.0,  110,       25,  0.10, 900, 180, 0.50, {{0.11, 0.35, 0.10}, {0.27, 0.18, 0.07}, {}},
                              1.8,  0x6f708192};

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

// The slide of metal on metal: friction noise whose pitch climbs as the part travels, with a judder.
inline void add_slide(Signal& s, Noise& noise, double from, double len, double lo_hz, double hi_hz, double gain) {
  Svf slide;
  for (size_t i = samples_for(from); i < std::min(s.size(), samples_for(from + len)); ++i) {
    const double u = (time_of(i) - from) / len;
    slide.tune(lo_hz + (hi_hz - lo_hz) * u, 2.2);
    slide.step(noise());
    const double judder = 0.65 + 0.35 * sin_cycles(38 * (time_of(i) - from));
    s[i] += gain * slide.band() * 4 * u * (1 - u) * judder;
  }
}

// A dull thud under a click: the weight of the part that lands.
inline void add_thud(Signal& s, double at, double hz, double gain) {
  double phase = 0;
  for (size_t i = samples_for(at); i < s.size(); ++i) {
    const double t = time_of(i) - at;
    phase += hz / kRate;
    s[i] += gain * sin_cycles(phase) * decay(t, 0.025) * rise(t, 0.001);
  }
}

// The reload in its three steps, spread over the second a player takes to do it: the empty
// magazine released and drawn out, the full one seated with a solid clack, then the bolt
// pulled and let go home.
inline Pcm reload() {
  Signal s(samples_for(1.15));
  Noise noise(0x7e1f0ad);
  add_click(s, noise, reload_steps::kMagazineOut, 2600, 0.8, 10);  // the catch
  add_slide(s, noise, 0.08, 0.22, 1500, 900, 0.35);                // the magazine drawn out
  add_slide(s, noise, 0.42, 0.10, 900, 1400, 0.3);                 // the new one pushed in
  add_click(s, noise, reload_steps::kMagazineIn, 1300, 1.1, 14);   // and seated
  add_thud(s, reload_steps::kMagazineIn, 140, 0.5);
  add_click(s, noise, 0.86, 3000, 0.7, 8);  // the bolt pulled back
  add_slide(s, noise, 0.87, 0.12, 1200, 2600, 0.3);
  add_click(s, noise, reload_steps::kBoltHome, 1700, 1.0, 16);  // and home, heavier
  add_thud(s, reload_steps::kBoltHome, 170, 0.45);
  return to_pcm(finish(std::move(s), level::kReload, 0.05));
}

// A footstep on hard ground: the heel's scuff, then the sole's, dark and short.
inline Pcm footstep() {
  Signal s(samples_for(0.16));
  Noise noise(0xf00757e9);
  Svf scuff, grit;
  scuff.tune(650, 0.8);
  grit.tune(2200, 1.5);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i), n = noise();
    scuff.step(n);
    grit.step(n);
    const double heel = decay(t, 0.012) * rise(t, 0.001), sole = decay(t - 0.045, 0.02) * rise(t - 0.045, 0.004);
    s[i] = (heel + 0.6 * sole) * (1.2 * scuff.band() + 0.25 * grit.band());
  }
  return to_pcm(finish(std::move(s), level::kFootstep, 0.03));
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

// A body hit: a short knock heard just after the shot's crack (the front end plays it late),
// low-passed noise on a falling thump with a slap on top, bright enough to read over the tail.
inline Pcm hit_body() {
  Signal s(samples_for(0.18));
  Noise noise(0xb0d1e5);
  Svf lp, slap;
  lp.tune(1400, 0.8);
  slap.tune(1500, 1.5);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i), n = noise();
    lp.step(n);
    slap.step(n);
    phase += (150 + 160 * decay(t, 0.02)) / kRate;
    s[i] = rise(t, 0.0006) * (0.8 * lp.low() * decay(t, 0.012) + 0.35 * sin_cycles(phase) * decay(t, 0.03) +
                              1.8 * slap.band() * decay(t, 0.008));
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

// The player hit by a bullet: a blow to the body (a boxy mid thud, as a phone plays it too),
// a short breath knocked out over it and a little weight under it; no crack and no tail, so it
// is never taken for a shot.
inline Pcm hurt() {
  Signal s(samples_for(0.34));
  Noise noise(0x4a27b1);
  Svf thud, breath, breath2;
  thud.tune(560, 1.2);
  breath.tune(1100, 4);
  breath2.tune(1850, 5);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i), n = noise();
    thud.step(n);
    breath.step(noise());
    breath2.step(noise());
    phase += (95 + 70 * decay(t, 0.03)) / kRate;
    const double puff = rise(t - 0.02, 0.03) * decay(t - 0.02, 0.07);
    const double v = 1.1 * thud.band() * decay(t, 0.045) + 0.15 * sin_cycles(phase) * decay(t, 0.06) +
                     puff * (0.9 * breath.band() + 0.5 * breath2.band());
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

// --- Loops --------------------------------------------------------------------------------

// A loop is levelled like the rest but not faded, and must join up. Notes are laid on a ring:
// whatever rings past the end comes round to the start. A steady noise is made a little longer
// than the loop, and its overshoot laid over its start with a crossfade of equal power: the
// last sample then runs on into the first as the noise ran on.
struct Ring {
  Signal s;
  explicit Ring(double seconds) : s(samples_for(seconds)) {}
  double& at(size_t i) { return s[i % s.size()]; }
};
constexpr double kSeamSeconds = 0.25;
inline Signal seamed(const Signal& y, size_t n) {
  Signal out(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  const size_t x = y.size() - n;
  for (size_t j = 0; j < x; ++j) {
    const double w = static_cast<double>(j) / x;  // 0..1 across the crossfade
    out[j] = y[j] * sin_cycles(0.25 * w) + y[n + j] * cos_cycles(0.25 * w);
  }
  return out;
}

// Wind over open ground: noise through a band that wanders slowly, in gusts.
inline Pcm ambience_open() {
  const size_t n = samples_for(4.0);
  Signal y(n + samples_for(kSeamSeconds));
  Noise noise(0xa1b0001);
  Svf band, low;
  low.tune(180, 0.7);
  for (size_t i = 0; i < y.size(); ++i) {
    const double u = static_cast<double>(i) / n;  // whole cycles of every wobble in the loop
    band.tune(420 + 260 * sin_cycles(u) + 120 * sin_cycles(3 * u + 0.2), 1.6);
    const double x = noise();
    band.step(x);
    low.step(x);
    const double gust = 0.55 + 0.3 * sin_cycles(2 * u) + 0.15 * sin_cycles(5 * u + 0.4);
    y[i] = gust * (band.band() + 0.5 * low.low()) * rise(time_of(i), 0.05);
  }
  return to_pcm(level_to(seamed(y, n), level::kAmbience));
}

// A town a few streets off: the hum of traffic, a car passing and a horn far away.
inline Pcm ambience_street() {
  const size_t n = samples_for(4.0);
  Signal y(n + samples_for(kSeamSeconds));
  Noise noise(0xa1b0002);
  Svf hum, car;
  hum.tune(220, 0.6);
  for (size_t i = 0; i < y.size(); ++i) {
    const double u = static_cast<double>(i % n) / n;
    hum.step(noise());
    car.tune(500 + 300 * u, 1.2);  // the passing car's hiss rises as it nears
    car.step(noise());
    const double pass = u > 0.2 && u < 0.7 ? sin_cycles((u - 0.2) / 2) : 0;  // swells and dies away
    y[i] = (0.8 * hum.low() + 0.5 * pass * pass * car.band()) * rise(time_of(i), 0.05);
  }
  Ring r(4.0);
  r.s = seamed(y, n);
  // The horn: two notes, soft, once.
  double phase = 0;
  for (size_t i = samples_for(2.9); i < samples_for(3.3); ++i) {
    const double t = time_of(i) - 2.9;
    phase += (t < 0.18 ? 392 : 349) / static_cast<double>(kRate);
    const double v = sin_cycles(phase) + sin_cycles(2 * phase) / 3 + sin_cycles(3 * phase) / 5;
    r.at(i) += 0.04 * v * rise(t, 0.02) * std::min(1.0, (0.4 - t) / 0.05);
  }
  return to_pcm(level_to(std::move(r.s), level::kAmbience));
}

// A port: water lapping at the quay, and gulls crying overhead now and then.
inline Pcm ambience_port() {
  const size_t n = samples_for(4.0);
  Signal y(n + samples_for(kSeamSeconds));
  Noise noise(0xa1b0003);
  Svf water;
  water.tune(350, 0.8);
  for (size_t i = 0; i < y.size(); ++i) {
    const double u = static_cast<double>(i) / n;
    water.step(noise());
    const double lap = 0.5 + 0.5 * sin_cycles(6 * u) * sin_cycles(6 * u);  // six laps a loop
    y[i] = 0.7 * lap * water.low() * rise(time_of(i), 0.05);
  }
  Ring r(4.0);
  r.s = seamed(y, n);
  // Each cry a falling glide with a harsh edge: "kee-ow".
  const double cries[][2] = {{0.4, 1.0}, {0.75, 0.7}, {2.6, 0.8}};
  for (const auto& [at, gain] : cries) {
    double phase = 0;
    for (size_t i = samples_for(at); i < samples_for(at + 0.32); ++i) {
      const double t = time_of(i) - at, u = t / 0.32;
      phase += (2300 - 900 * u + 250 * sin_cycles(2 * u)) / kRate;
      const double v = sin_cycles(phase) + 0.4 * sin_cycles(2 * phase) + 0.15 * sin_cycles(3 * phase);
      r.at(i) += 0.05 * gain * v * sin_cycles(0.5 * u) * (0.7 + 0.3 * sin_cycles(31 * t));
    }
  }
  return to_pcm(level_to(std::move(r.s), level::kAmbience));
}

// The menus' music: four bars at 120 beats a minute (eight seconds), a bass walking the root
// and fifth, soft chords and a plucked line over them, a light kick and hat keeping time.
inline Pcm menu_music() {
  constexpr double kBeat = 0.5;
  Ring r(16 * kBeat);
  Noise noise(0x5e1e0);
  // A minor, F, C, G: one chord a bar.
  const double roots[] = {110.0, 87.31, 130.81, 98.0};
  const double chords[][3] = {
      {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {261.63, 329.63, 392.0}, {196.0, 246.94, 293.66}};
  const int line[16] = {0, 2, 1, 2, 0, 2, 1, 0, 1, 2, 0, 2, 2, 1, 0, 1};  // which chord note each beat plucks
  auto note = [&](double at, double hz, double len, double gain, double tau, int harmonics) {
    double phase = 0;
    for (size_t i = samples_for(at); i < samples_for(at + len); ++i) {
      const double t = time_of(i) - at;
      phase += hz / kRate;
      double v = 0;
      for (int h = 1; h <= harmonics; ++h) v += sin_cycles(h * phase) / (h * h);
      r.at(i) += gain * v * rise(t, 0.005) * decay(t, tau) * std::min(1.0, (len - t) / 0.02);
    }
  };
  for (int bar = 0; bar < 4; ++bar) {
    const double at = bar * 4 * kBeat;
    for (double hz : chords[bar]) note(at, hz, 4 * kBeat, 0.10, 1.6, 3);  // the pad
    for (int b = 0; b < 4; ++b) {
      note(at + b * kBeat, b % 2 ? roots[bar] * 1.5 : roots[bar], kBeat, 0.14, 0.25, 6);               // bass
      note(at + b * kBeat + kBeat / 2, 2 * chords[bar][line[bar * 4 + b]], kBeat / 2, 0.12, 0.12, 5);  // pluck
      // Kick on every beat, a hat between.
      double kick = 0;
      for (size_t i = samples_for(at + b * kBeat); i < samples_for(at + b * kBeat + 0.2); ++i) {
        const double t = time_of(i) - (at + b * kBeat);
        kick += (50 + 70 * decay(t, 0.02)) / kRate;
        r.at(i) += 0.12 * sin_cycles(kick) * decay(t, 0.06) * rise(t, 0.002);
      }
      Svf hat;
      hat.tune(8000, 0.7);
      for (size_t i = samples_for(at + b * kBeat + kBeat / 2); i < samples_for(at + b * kBeat + kBeat / 2 + 0.05);
           ++i) {
        hat.step(noise());
        r.at(i) += 0.08 * hat.high() * decay(time_of(i) - (at + b * kBeat + kBeat / 2), 0.012);
      }
    }
  }
  return to_pcm(level_to(std::move(r.s), level::kMusic));
}

// --- The table ----------------------------------------------------------------------------

// How a sound is stored: a few milliseconds of PCM are smaller than an Ogg stream's headers
// (its codebooks alone are some 3 KB); everything longer goes as Ogg Vorbis (ogg.h).
enum class Store { Wav, Ogg };

struct Sound {
  std::string_view name;  // the clip name the scenes use; the file is sounds/NAME.wav or NAME.ogg
  Pcm (*make)();
  bool loop = false;  // played round and round: it starts and ends mid-sound, and joins up
  Store store = Store::Ogg;
  std::string_view ext() const { return store == Store::Ogg ? "ogg" : "wav"; }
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
    {"click", click, false, Store::Wav},
    {"warning", warning},
    {"level_complete", level_complete},
    {"level_failed", level_failed},
    {"footstep", footstep},
    {"ambience_open", ambience_open, true},
    {"ambience_street", ambience_street, true},
    {"ambience_port", ambience_port, true},
    {"menu_music", menu_music, true},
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
