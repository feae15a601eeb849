// The synthesised sounds: every clip the scenes name has one, the files are plain PCM WAV and
// small, and each sound has the character it is made for, measured from the samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "soundgen/meter.h"
#include "soundgen/ogg.h"
#include "soundgen/synth.h"

namespace {
namespace fs = std::filesystem;
using soundgen::kRate;
using soundgen::Pcm;

const Pcm& sound(std::string_view name) {
  static const std::map<std::string, Pcm, std::less<>> made = [] {
    std::map<std::string, Pcm, std::less<>> m;
    for (const auto& s : soundgen::kSounds) m.emplace(std::string(s.name), s.make());
    return m;
  }();
  auto it = made.find(name);
  if (it == made.end()) throw std::runtime_error("no sound " + std::string(name));
  return it->second;
}

double seconds(const Pcm& p) { return static_cast<double>(p.size()) / kRate; }
double at(const Pcm& p, size_t i) { return p[i] / 32768.0; }

// --- Measures -----------------------------------------------------------------------------

// RMS level in consecutive windows of `win` seconds.
std::vector<double> envelope(const Pcm& p, double win) {
  const auto n = static_cast<size_t>(win * kRate);
  std::vector<double> out;
  for (size_t i = 0; i + n <= p.size(); i += n) {
    double e = 0;
    for (size_t j = i; j < i + n; ++j) e += at(p, j) * at(p, j);
    out.push_back(std::sqrt(e / n));
  }
  return out;
}

// Seconds until the level stays 40 dB under its loudest.
double ring_time(const Pcm& p) {
  const auto env = envelope(p, 0.01);
  const double top = *std::max_element(env.begin(), env.end());
  double last = 0;
  for (size_t k = 0; k < env.size(); ++k)
    if (env[k] > top / 100) last = (k + 1) * 0.01;
  return last;
}

// Magnitude of the Hann-windowed stretch [from, to) seconds at `hz`.
double magnitude(const Pcm& p, double from, double to, double hz) {
  const auto a = static_cast<size_t>(from * kRate);
  const auto b = std::min(p.size(), static_cast<size_t>(to * kRate));
  const std::complex<double> step = std::polar(1.0, -2 * M_PI * hz / kRate);
  const std::complex<double> wstep = std::polar(1.0, 2 * M_PI / (b - a));
  std::complex<double> turn = 1, wturn = 1, sum = 0;
  for (size_t i = a; i < b; ++i, turn *= step, wturn *= wstep) sum += (0.5 - 0.5 * wturn.real()) * at(p, i) * turn;
  return std::abs(sum);
}

// Spectral centroid of [from, to) up to 10 kHz: where the brightness sits.
double centroid(const Pcm& p, double from, double to) {
  double num = 0, den = 0;
  for (double hz = 50; hz <= 10000; hz += 25) {
    const double m = magnitude(p, from, to, hz);
    num += m * hz;
    den += m;
  }
  return num / den;
}

// The strongest frequency in [from, to) between 150 Hz and 4 kHz, to within about 1 Hz.
double dominant_hz(const Pcm& p, double from, double to) {
  double best = 0, best_hz = 0;
  for (double hz = 150; hz <= 4000; hz += 10) {
    const double m = magnitude(p, from, to, hz);
    if (m > best) best = m, best_hz = hz;
  }
  for (double hz = best_hz - 10; hz <= best_hz + 10; hz += 0.5) {
    const double m = magnitude(p, from, to, hz);
    if (m > best) best = m, best_hz = hz;
  }
  return best_hz;
}

// The pitches a tune moves through: dominant frequency every 40 ms in sounding windows, runs
// within 3% of each other merged into one.
std::vector<double> pitch_steps(const Pcm& p) {
  const auto env = envelope(p, 0.04);
  const double top = *std::max_element(env.begin(), env.end());
  std::vector<double> steps;
  for (size_t k = 0; k < env.size(); ++k) {
    if (env[k] < top / 10) continue;
    const double hz = dominant_hz(p, k * 0.04, (k + 1) * 0.04);
    if (steps.empty() || std::abs(hz - steps.back()) > 0.03 * steps.back()) steps.push_back(hz);
  }
  return steps;
}

bool near(double a, double b, double rel) { return std::abs(a - b) <= rel * std::max(a, b); }

// --- The meter ----------------------------------------------------------------------------

// A sine of `hz` at `amplitude` (of full scale), `seconds` long, in `channels` alike, cut off
// at `clip` of full scale.
std::vector<int16_t> sine(double hz, double amplitude, double seconds, int channels, double clip = 1) {
  std::vector<int16_t> s;
  for (size_t i = 0; i < static_cast<size_t>(seconds * kRate); ++i) {
    const double v = std::clamp(amplitude * soundgen::sin_cycles(hz * i / kRate), -clip, clip);
    for (int c = 0; c < channels; ++c) s.push_back(static_cast<int16_t>(std::lround(v * 32767)));
  }
  return s;
}

double lufs_of(const std::vector<int16_t>& s, int channels) {
  return soundgen::lufs(soundgen::loudest_power(s, channels, kRate));
}

// The figures BS.1770 gives: a full-scale 1 kHz sine in one channel reads -3.01; the weighting
// lifts the treble by up to 4 dB and cuts the deep bass; a burst shorter than the window reads
// as its share of it.
TEST(Meter, ReadsTheStandardsFigures) {
  EXPECT_NEAR(lufs_of(sine(1000, 1, 1, 1), 1), -3.01, 0.05);
  EXPECT_NEAR(lufs_of(sine(1000, 0.1, 1, 1), 1), -23.01, 0.05);
  EXPECT_NEAR(lufs_of(sine(1000, 1, 1, 2), 2), 0.0, 0.05);
  const double treble = lufs_of(sine(10000, 1, 1, 1), 1) - lufs_of(sine(1000, 1, 1, 1), 1);
  EXPECT_GT(treble, 3.0);
  EXPECT_LT(treble, 4.0);
  EXPECT_LT(lufs_of(sine(20, 1, 1, 1), 1), -13);
  EXPECT_NEAR(lufs_of(sine(1000, 1, 0.1, 1), 1), -3.01 - 6.02, 0.1);
  EXPECT_LT(lufs_of(std::vector<int16_t>(1000, 0), 1), -100);
}

TEST(Meter, FindsFullScaleSamplesAndFlatTops) {
  std::vector<int16_t> held = sine(200, 0.5, 0.02, 2);
  for (size_t i = 100; i < 110; ++i) held[2 * i + 1] = 9000;  // one channel held for 10 samples
  struct Case {
    const char* what;
    std::vector<int16_t> s;
    int channels;
    bool full_scale;
    size_t flat_tops;
  };
  const Case cases[] = {
      {"a full-scale 40 Hz sine", sine(40, 1, 0.1, 1), 1, true, 0},
      {"a 1 kHz sine clipped at 0.6", sine(1000, 1, 0.01, 1, 0.6), 1, false, 20},
      {"a 1 kHz sine clipped at full scale", sine(1000, 2, 0.01, 2), 2, true, 40},
      {"a stereo sine with one channel held", held, 2, false, 1},
      {"silence", std::vector<int16_t>(100, 0), 1, false, 0},
  };
  for (const Case& c : cases) {
    const soundgen::Clipping k = soundgen::clipping(c.s, c.channels);
    EXPECT_EQ(k.full_scale > 0, c.full_scale) << c.what;
    EXPECT_EQ(k.flat_tops, c.flat_tops) << c.what;
  }
}

// --- The clips the game names -------------------------------------------------------------

// Every string under a key that names a clip, in every scene and template file.
void collect_clips(const nlohmann::json& j, std::set<std::string>& out) {
  static const std::regex clip_key("clip|gunSound[0-9]*|reload");
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it->is_string() && std::regex_match(it.key(), clip_key) && !it->get<std::string>().empty())
        out.insert(it->get<std::string>());
      collect_clips(*it, out);
    }
  } else if (j.is_array()) {
    for (const auto& v : j) collect_clips(v, out);
  }
}

TEST(Sounds, EveryClipTheScenesNameIsGeneratedAndCommitted) {
  std::set<std::string> clips;
  for (const auto& e : fs::recursive_directory_iterator(SHOOTER_ASSETS_DIR)) {
    if (e.path().extension() != ".json") continue;
    std::ifstream in(e.path());
    collect_clips(nlohmann::json::parse(in), clips);
  }
  ASSERT_GE(clips.size(), 5u) << "the scan found too few clips: have the field names changed?";
  for (const std::string& c : clips) {
    const bool made = std::any_of(std::begin(soundgen::kSounds), std::end(soundgen::kSounds),
                                  [&](const soundgen::Sound& s) { return s.name == c; });
    EXPECT_TRUE(made) << "no sound is generated for the clip \"" << c << "\"";
    const auto it = std::find_if(std::begin(soundgen::kSounds), std::end(soundgen::kSounds),
                                 [&](const soundgen::Sound& s) { return s.name == c; });
    if (it == std::end(soundgen::kSounds)) continue;
    const std::string file = c + "." + std::string(it->ext());
    EXPECT_TRUE(fs::exists(fs::path(SHOOTER_ASSETS_DIR) / "sounds" / file))
        << "sounds/" << file << " is not in assets (run tools/regen)";
  }
}

// The mixer's importance table (sounds/mix.json) ranks every sound made, and only those.
TEST(Sounds, EverySoundHasAnImportance) {
  std::ifstream in(fs::path(SHOOTER_ASSETS_DIR) / "sounds" / "mix.json");
  ASSERT_TRUE(in) << "no sounds/mix.json";
  const nlohmann::json mix = nlohmann::json::parse(in), table = mix.at("importance");
  // And the sounds heard in the world (the place throws them back) are sounds made here.
  for (const auto& name : mix.value("world", nlohmann::json::array())) {
    const bool made = std::any_of(std::begin(soundgen::kSounds), std::end(soundgen::kSounds),
                                  [&](const soundgen::Sound& s) { return s.name == name.get<std::string>(); });
    EXPECT_TRUE(made) << "mix.json's world names " << name << ", which is not a sound";
  }
  for (const auto& s : soundgen::kSounds) {
    const auto it = table.find(std::string(s.name));
    EXPECT_TRUE(it != table.end() && it->is_number_integer()) << s.name << " has no whole-number importance";
  }
  for (auto it = table.begin(); it != table.end(); ++it) {
    const bool made = std::any_of(std::begin(soundgen::kSounds), std::end(soundgen::kSounds),
                                  [&](const soundgen::Sound& s) { return s.name == it.key(); });
    EXPECT_TRUE(made) << "mix.json ranks \"" << it.key() << "\", which is not a sound";
  }
}

// --- Files --------------------------------------------------------------------------------

uint32_t u32(const std::vector<uint8_t>& b, size_t pos) {
  return b[pos] | b[pos + 1] << 8 | b[pos + 2] << 16 | static_cast<uint32_t>(b[pos + 3]) << 24;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t pos) { return static_cast<uint16_t>(b[pos] | b[pos + 1] << 8); }
std::string tag(const std::vector<uint8_t>& b, size_t pos) { return std::string(b.begin() + pos, b.begin() + pos + 4); }

TEST(Sounds, FilesAreMono16BitPcmAt44100) {
  for (const auto& s : soundgen::kSounds) {
    SCOPED_TRACE(std::string(s.name));
    const Pcm& p = sound(s.name);
    const std::vector<uint8_t> b = soundgen::wav_bytes(p);
    ASSERT_EQ(b.size(), 44 + 2 * p.size());
    EXPECT_EQ(tag(b, 0), "RIFF");
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    EXPECT_EQ(tag(b, 8), "WAVE");
    EXPECT_EQ(tag(b, 12), "fmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    EXPECT_EQ(u16(b, 20), 1);  // PCM
    EXPECT_EQ(u16(b, 22), 1);  // mono
    EXPECT_EQ(u32(b, 24), 44100u);
    EXPECT_EQ(u32(b, 28), 88200u);
    EXPECT_EQ(u16(b, 32), 2);
    EXPECT_EQ(u16(b, 34), 16);
    EXPECT_EQ(tag(b, 36), "data");
    EXPECT_EQ(u32(b, 40), 2 * p.size());
    // Little-endian two's complement: the loudest negative sample reads back as itself.
    const size_t i = std::min_element(p.begin(), p.end()) - p.begin();
    ASSERT_LT(p[i], 0);
    EXPECT_EQ(static_cast<int16_t>(u16(b, 44 + 2 * i)), p[i]);
  }
}

// The loops (the level's air, the menus' music) are a few seconds each and have a budget of
// their own; every other sound is short.
TEST(Sounds, FilesAreSmall) {
  size_t total = 0, loops = 0;
  for (const auto& s : soundgen::kSounds) {
    const size_t bytes = soundgen::wav_bytes(sound(s.name)).size();
    EXPECT_LT(bytes, (s.loop ? 720u : 150u) * 1024) << s.name;
    (s.loop ? loops : total) += bytes;
  }
  EXPECT_LT(total, 1024u * 1024);
  EXPECT_LT(loops, 2048u * 1024);
}

// A sound starts and ends at silence (no click when it starts or stops), a loop's join steps no
// more than the loop does anywhere else, and no crest is flattened or near full scale.
void expect_clean_edges_and_crests(const Pcm& p, bool loop) {
  if (loop) {
    int steepest = 0;
    for (size_t i = 1; i < p.size(); ++i) steepest = std::max(steepest, std::abs(p[i] - p[i - 1]));
    EXPECT_LE(std::abs(p.front() - p.back()), steepest);
  } else {
    EXPECT_LT(std::abs(at(p, 0)), 0.01);
    EXPECT_LT(std::abs(at(p, p.size() - 1)), 0.01);
  }
  const soundgen::Clipping k = soundgen::clipping(p);
  EXPECT_EQ(k.flat_tops, 0u) << "the longest is " << k.longest_top << " samples";
  EXPECT_LT(k.peak, 0.95 * 32768);
}

// What the page downloads: the Ogg streams and the one WAV, all of them in a budget that leaves
// the page room under its 3 MB.
TEST(Sounds, ShippedFilesAreSmall) {
  size_t total = 0;
  for (const auto& s : soundgen::kSounds) {
    const size_t bytes =
        fs::file_size(fs::path(SHOOTER_ASSETS_DIR) / "sounds" / (std::string(s.name) + "." + std::string(s.ext())));
    EXPECT_LT(bytes, (s.loop ? 64u : 32u) * 1024) << s.name;
    total += bytes;
  }
  EXPECT_LT(total, 512u * 1024);
}

std::vector<uint8_t> committed(const soundgen::Sound& s) {
  std::ifstream in(fs::path(SHOOTER_ASSETS_DIR) / "sounds" / (std::string(s.name) + "." + std::string(s.ext())),
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A committed Ogg stream, decoded as a player decodes it, is the sound that was made: every
// sample of it, at the level it was made for, clear of full scale, starting and ending at
// silence, and a loop still joins without a click.
TEST(Sounds, OggFilesDecodeToTheSoundMade) {
  int oggs = 0;
  for (const auto& s : soundgen::kSounds) {
    if (s.store != soundgen::Store::Ogg) continue;
    SCOPED_TRACE(std::string(s.name));
    ++oggs;
    const Pcm& made = sound(s.name);
    const Pcm heard = soundgen::ogg_pcm(committed(s));
    ASSERT_EQ(heard.size(), made.size());
    const double db = 10 * std::log10(soundgen::heard_power(heard) / soundgen::heard_power(made));
    EXPECT_LT(std::abs(db), 0.05) << "decoded " << db << " dB from the level made";
    expect_clean_edges_and_crests(heard, s.loop);
    if (s.loop) {
      // Played round, the join is no kink: the sharpest bend within 2 ms of it (a click is one)
      // is no sharper than the loop bends elsewhere, and its step a small part of the steepest.
      const auto n = static_cast<long>(heard.size());
      const auto v = [&](long i) { return static_cast<int>(heard[static_cast<size_t>((i % n + n) % n)]); };
      const auto bend = [&](long i) { return std::abs(v(i + 1) - 2 * v(i) + v(i - 1)); };
      int at_join = 0, elsewhere = 0, steepest = 0;
      for (long i = -88; i <= 88; ++i) at_join = std::max(at_join, bend(i));
      for (long i = 89; i < n - 89; ++i) elsewhere = std::max(elsewhere, bend(i));
      for (long i = 1; i < n; ++i) steepest = std::max(steepest, std::abs(v(i) - v(i - 1)));
      EXPECT_LE(at_join, elsewhere);
      EXPECT_LE(4 * std::abs(v(0) - v(-1)), steepest);
    }
  }
  EXPECT_GE(oggs, 4) << "the loops at least are Ogg";
}

// Every sound starts and ends at silence (no click when it starts or stops), has no flat tops
// (a clipped or over-driven crest) and keeps clear of full scale, and has no offset that would
// thump when a channel starts.
TEST(Sounds, CleanEdgesNoFlatTopsNoOffset) {
  for (const auto& s : soundgen::kSounds) {
    SCOPED_TRACE(std::string(s.name));
    const Pcm& p = sound(s.name);
    ASSERT_GT(p.size(), 100u);
    expect_clean_edges_and_crests(p, s.loop);
    const soundgen::Clipping k = soundgen::clipping(p);
    EXPECT_GT(k.peak, 0.05 * 32768);
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) sum += at(p, i);
    EXPECT_LT(std::abs(sum / p.size()), 0.005);
  }
}

// Levelled by how loud they are heard, halfway between full-range speakers and a phone's: the
// rifles alike (and near alike on either kind of speaker), the sniper rifle a little over them,
// the wave warning just under them, everything else quieter, the interface click the quietest
// of the events (the loops lie under it all, a bed rather than an event).
TEST(Sounds, AreLevelledByLoudness) {
  std::map<std::string, double, std::less<>> l, full, phone;
  for (const auto& s : soundgen::kSounds) {
    if (s.loop) continue;
    const Pcm& p = sound(s.name);
    full[std::string(s.name)] = soundgen::lufs(soundgen::loudest_power(p, 1, kRate));
    phone[std::string(s.name)] = soundgen::lufs(soundgen::phone_power(p, 1, kRate));
    l[std::string(s.name)] = (full[std::string(s.name)] + phone[std::string(s.name)]) / 2;
  }
  double lo = 1e9, hi = -1e9;
  for (const char* r : {"rifle1_fire", "rifle2_fire", "rifle3_fire", "rifle4_fire"}) {
    lo = std::min(lo, l[r]);
    hi = std::max(hi, l[r]);
  }
  EXPECT_LT(hi - lo, 0.5) << "the rifles span " << lo << " to " << hi << " LUFS";
  for (const auto* m : {&full, &phone}) {
    double a = 1e9, b = -1e9;
    for (const char* r : {"rifle1_fire", "rifle2_fire", "rifle3_fire", "rifle4_fire", "sniper_fire"}) {
      a = std::min(a, m->at(r));
      b = std::max(b, m->at(r) - (std::string_view(r) == "sniper_fire" ? 2 : 0));
    }
    EXPECT_LT(b - a, 1.5) << (m == &full ? "full range" : "through a phone") << ": " << a << " to " << b;
  }
  EXPECT_GT(l["sniper_fire"] - hi, 1);
  EXPECT_LT(l["sniper_fire"] - hi, 3);
  EXPECT_GE(l["warning"] - hi, -4);
  EXPECT_LE(l["warning"] - hi, 0);
  for (const auto& [name, loudness] : l) {
    if (name != "sniper_fire") {
      EXPECT_LE(loudness, hi + 0.1) << name << " is louder than the rifles";
    }
    if (name != "click") {
      EXPECT_GT(loudness, l["click"]) << name << " is quieter than the click";
    }
  }
}

// Noise is seeded per sound: making them in another order, or twice, changes nothing.
TEST(Sounds, DoNotDependOnTheOrderTheyAreMade) {
  std::vector<Pcm> backwards;
  for (auto it = std::rbegin(soundgen::kSounds); it != std::rend(soundgen::kSounds); ++it)
    backwards.push_back(it->make());
  std::reverse(backwards.begin(), backwards.end());
  for (size_t k = 0; k < std::size(soundgen::kSounds); ++k)
    EXPECT_TRUE(backwards[k] == sound(soundgen::kSounds[k].name)) << soundgen::kSounds[k].name;
}

// --- Character ----------------------------------------------------------------------------

const char* const kRifles[] = {"rifle1_fire", "rifle2_fire", "rifle3_fire", "rifle4_fire"};

// Each rifle model is told apart by ear: brighter or darker by a clear step, or ringing longer.
TEST(Sounds, EachRifleSoundsItsOwn) {
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) {
      const Pcm &x = sound(kRifles[a]), &y = sound(kRifles[b]);
      const double cx = centroid(x, 0, 0.05), cy = centroid(y, 0, 0.05);
      const double rx = ring_time(x), ry = ring_time(y);
      EXPECT_TRUE(!near(cx, cy, 0.1) || std::abs(rx - ry) >= 0.05)
          << kRifles[a] << " and " << kRifles[b] << " are alike: brightness " << cx << " / " << cy << " Hz, ring " << rx
          << " / " << ry << " s";
    }
}

// The sniper rifle: the sharpest crack of all (the brightest first 20 ms) and the longest tail,
// its echo coming back from far off well after the shot.
TEST(Sounds, SniperShotIsTheSharpestWithTheLongestTail) {
  const Pcm& sniper = sound("sniper_fire");
  const double ring = ring_time(sniper), bright = centroid(sniper, 0, 0.02);
  EXPECT_GT(ring, 1.0);
  for (const char* r : kRifles) {
    EXPECT_GT(ring, ring_time(sound(r)) + 0.3) << r;
    EXPECT_GT(bright, centroid(sound(r), 0, 0.02)) << r;
  }
  // An echo: the level climbs again after the shot has died away.
  const auto env = envelope(sniper, 0.02);
  bool climbs = false;
  for (size_t k = static_cast<size_t>(0.25 / 0.02); k + 1 < env.size(); ++k) climbs |= env[k + 1] > 1.5 * env[k];
  EXPECT_TRUE(climbs);
}

// A gunshot as a player hears one: at least half its energy above 500 Hz (what a phone plays),
// bass only under it.
TEST(Sounds, GunshotsLiveAbove500Hz) {
  for (const char* shot : {"rifle1_fire", "rifle2_fire", "rifle3_fire", "rifle4_fire", "sniper_fire", "enemy_fire"}) {
    const Pcm& p = sound(shot);
    std::vector<double> x(p.size());
    for (size_t i = 0; i < p.size(); ++i) x[i] = at(p, i);
    EXPECT_GE(soundgen::energy_above(x, kRate, 500), 0.5) << shot;
  }
}

// Sounds that mean different things have spectra of different shapes: no two of the events
// correlate at 0.85 or more, on thirds of an octave.
TEST(Sounds, DistinctSoundsHaveDistinctSpectra) {
  std::vector<std::pair<std::string, std::vector<double>>> bands;
  for (const auto& s : soundgen::kSounds) {
    if (s.loop) continue;
    const Pcm& p = sound(s.name);
    std::vector<double> x(p.size());
    for (size_t i = 0; i < p.size(); ++i) x[i] = at(p, i);
    bands.emplace_back(std::string(s.name), soundgen::third_octaves(x, kRate));
  }
  for (size_t a = 0; a < bands.size(); ++a)
    for (size_t b = a + 1; b < bands.size(); ++b)
      EXPECT_LT(soundgen::correlation(bands[a].second, bands[b].second), 0.85)
          << bands[a].first << " and " << bands[b].first;
}

// Three steps a second apart in all: the magazine out, the new one in, the bolt home; the
// slide's friction between the first two, not silence.
TEST(Sounds, ReloadIsThreeStepsWithASlide) {
  const Pcm& p = sound("reload");
  const auto env = envelope(p, 0.005);
  const double top = *std::max_element(env.begin(), env.end());
  std::vector<size_t> clicks;  // the first window of each burst above half the loudest
  for (size_t k = 0; k < env.size(); ++k)
    if (env[k] > top / 2 && (k == 0 || env[k - 1] <= top / 2) && (clicks.empty() || k - clicks.back() > 10))
      clicks.push_back(k);
  ASSERT_EQ(clicks.size(), 3u);
  EXPECT_GT((clicks[1] - clicks[0]) * 0.005, 0.3);
  EXPECT_GT((clicks[2] - clicks[1]) * 0.005, 0.3);
  // Between the clicks: a stretch of at least 0.15 s that sounds (above -30 dB), quieter than them.
  int sounding = 0;
  for (size_t k = clicks[0] + 10; k < clicks[1] - 2; ++k)
    if (env[k] > top * 0.03 && env[k] < top / 2) ++sounding;
  EXPECT_GE(sounding * 0.005, 0.15);
}

TEST(Sounds, HeadshotIsAHighDingThatDiesAway) {
  const Pcm& p = sound("headshot");
  EXPECT_GT(dominant_hz(p, 0.01, 0.2), 1000);
  const auto env = envelope(p, 0.1);
  EXPECT_LT(env.back(), env.front() / 10);  // 20 dB down by the end
}

TEST(Sounds, UiClickIsShort) {
  EXPECT_LT(seconds(sound("click")), 0.1);
  EXPECT_LT(ring_time(sound("click")), 0.05);
}

// A siren swinging between two tones, several times, for about a second and a half.
TEST(Sounds, WarningAlternatesTwoTones) {
  const Pcm& p = sound("warning");
  EXPECT_NEAR(seconds(p), 1.5, 0.1);
  const std::vector<double> steps = pitch_steps(p);
  ASSERT_GE(steps.size(), 4u);
  EXPECT_FALSE(near(steps[0], steps[1], 0.1)) << steps[0] << " / " << steps[1];
  // 5%: a window that straddles a change reads a little off its tone.
  for (size_t k = 2; k < steps.size(); ++k) EXPECT_TRUE(near(steps[k], steps[k - 2], 0.05)) << k;
}

TEST(Sounds, LevelCompleteRisesAndLevelFailedFalls) {
  const std::vector<double> up = pitch_steps(sound("level_complete"));
  const std::vector<double> down = pitch_steps(sound("level_failed"));
  ASSERT_GE(up.size(), 3u);
  ASSERT_GE(down.size(), 3u);
  for (size_t k = 1; k < up.size(); ++k) EXPECT_GT(up[k], up[k - 1]) << "level_complete step " << k;
  for (size_t k = 1; k < down.size(); ++k) EXPECT_LT(down[k], down[k - 1]) << "level_failed step " << k;
}

// The body hit's knock, heard 60 ms after the shot (the front end plays it late), stands over
// what is left of every gun's report above 1.5 kHz by 3 dB or more: it is not masked.
TEST(Sounds, TheBodyHitReadsOverTheShotsTail) {
  const auto treble = [](const Pcm& p, double from, double to) {
    std::vector<double> x;
    for (size_t i = static_cast<size_t>(from * kRate); i < std::min(p.size(), static_cast<size_t>(to * kRate)); ++i)
      x.push_back(at(p, i));
    double step = 0, e = 0;
    const std::vector<double> power = soundgen::power_spectrum(x, kRate, step);
    for (size_t k = 0; k < power.size(); ++k)
      if (static_cast<double>(k) * step > 1500) e += power[k];
    return e;
  };
  const double knock = treble(sound("hit_body"), 0, 0.03);
  for (const char* shot : {"rifle1_fire", "rifle2_fire", "rifle3_fire", "rifle4_fire", "sniper_fire"})
    EXPECT_GT(10 * std::log10(knock / treble(sound(shot), 0.06, 0.09)), 3) << shot;
}

// The feedback of a shot, told apart from the head-shot ding and from each other: the body hit
// a knock over at once, under the ding's brightness, the kill a chime rising through two
// strikes, the player's hurt a blow that a phone still plays and that is no shot (darker than
// every crack of the player's guns, and apart from an enemy's shot in its spectrum's shape, a
// test of its own); an enemy's shot darker than every rifle of the player's, so a
// firefight reads by ear.
TEST(Sounds, HitsKillsHurtsAndEnemyShotsSoundTheirOwn) {
  const Pcm &hit = sound("hit_body"), &kill = sound("kill"), &hurt = sound("hurt"), &ding = sound("headshot");
  EXPECT_LT(ring_time(hit), 0.15);
  EXPECT_LT(centroid(hit, 0, 0.05), centroid(ding, 0, 0.05));

  const std::vector<double> steps = pitch_steps(kill);
  ASSERT_GE(steps.size(), 2u);
  EXPECT_GT(steps[1], steps[0] * 1.3) << "the second strike is a fifth up";
  EXPECT_LT(ring_time(kill), ring_time(ding) + 0.1);

  std::vector<double> x(hurt.size());
  for (size_t i = 0; i < hurt.size(); ++i) x[i] = at(hurt, i);
  EXPECT_GT(soundgen::energy_above(x, kRate, 500), 0.4);
  for (const char* shot : {"rifle1_fire", "rifle2_fire", "rifle3_fire", "rifle4_fire", "sniper_fire"})
    EXPECT_LT(centroid(hurt, 0, 0.05), centroid(sound(shot), 0, 0.05)) << shot;
  EXPECT_LT(ring_time(hurt), 0.3);

  const double enemy = centroid(sound("enemy_fire"), 0, 0.05);
  for (const char* r : kRifles) EXPECT_LT(enemy, centroid(sound(r), 0, 0.05)) << r;
}

}  // namespace
