// The SDL_mixer backend, heard: SDL's disk audio driver writes what a sound card would play
// into a file, and the tests measure those samples (the captures of tools/soundcheck). The
// fixture clips are steady tones a few seconds long, so none ends while a test listens; the
// game's own scenes run on the game's own sounds. Where no sound needs measuring, SDL's dummy
// driver stands in.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Exports.h"
#include "platform/automation/Runner.h"
#include "platform/core/Camera.h"
#include "platform/core/Object.h"
#include "platform/frontend/view/HudFeedback.h"
#include "platform/frontend/window/MixerAudio.h"
#include "platform/fx/Feedback.h"
#include "soundcheck/capture.h"
#include "soundgen/meter.h"
#include "soundgen/ogg.h"
#include "soundgen/synth.h"
#include "support/Harness.h"
#include "support/LiveScene.h"

namespace {
namespace fs = std::filesystem;
using soundcheck::Capture;
using soundcheck::cracks;
using soundcheck::DiskMixer;
using soundcheck::kChannels;
using soundcheck::kRate;
using soundcheck::matches;

const fs::path kGameSounds = fs::path(SHOOTER_ASSETS_DIR) / "sounds";

// A sine of `hz` at `amplitude` of full scale for `seconds`, starting at its crest when `crest`
// (a full-scale step: the hardest start for a limiter).
soundgen::Pcm tone(double hz, double amplitude, double seconds, bool crest = false) {
  soundgen::Pcm p(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < p.size(); ++i) {
    const double v = amplitude * soundgen::sin_cycles(hz * static_cast<double>(i) / kRate + (crest ? 0.25 : 0));
    p[i] = static_cast<int16_t>(std::lround(v * 32767));
  }
  return p;
}

void write_wav(const fs::path& file, const soundgen::Pcm& p) {
  const std::vector<uint8_t> b = soundgen::wav_bytes(p);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The first frame that sounds, or the capture's end.
size_t onset(const Capture& c) {
  for (size_t i = 0; i < c.samples.size(); ++i)
    if (c.samples[i] != 0) return i / kChannels;
  return c.frames();
}

// Runs of sound in the left channel parted by at least `gap` seconds of silence.
int bursts(const Capture& c, double gap) {
  int n = 0;
  size_t quiet = static_cast<size_t>(gap * kRate);
  for (size_t i = 0; i < c.frames(); ++i) {
    if (c.samples[i * kChannels] == 0) {
      ++quiet;
      continue;
    }
    if (quiet >= static_cast<size_t>(gap * kRate)) ++n;
    quiet = 0;
  }
  return n;
}

// Amplitude (of full scale) of the left channel's component at `hz` over [from, to) seconds.
double amplitude_at(const Capture& c, double hz, double from, double to) {
  const auto a = std::min(c.frames(), static_cast<size_t>(from * kRate));
  const auto b = std::min(c.frames(), static_cast<size_t>(to * kRate));
  std::complex<double> sum = 0;
  for (size_t i = a; i < b; ++i)
    sum += c.samples[i * kChannels] / 32768.0 * std::polar(1.0, -2 * M_PI * hz * i / kRate);
  return b > a ? 2 * std::abs(sum) / static_cast<double>(b - a) : 0;
}

int peak(const Capture& c) { return c.clipping().peak; }

size_t starts(const std::string& trace, const std::string& clip) {
  size_t n = 0;
  for (size_t at = trace.find("sound: " + clip + "\n"); at != std::string::npos;
       at = trace.find("sound: " + clip + "\n", at + 1))
    ++n;
  return n;
}

// Tones the one-shot cap is heard by, one a shot: far enough apart to be measured one by one.
constexpr int kOneShotsPerSource = eng::kOneShotsPerSource;
constexpr double kNotes[] = {500, 610, 730, 870, 1030, 1210, 1410, 1630, 1870};
static_assert(std::size(kNotes) >= kOneShotsPerSource + 1);

class MixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    write_wav(dir_.path() / "tone.wav", tone(1000, 0.5, 3));
    write_wav(dir_.path() / "low.wav", tone(300, 0.5, 3));
    write_wav(dir_.path() / "soft.wav", tone(700, 0.5, 3));
    write_wav(dir_.path() / "quiet.wav", soundgen::Pcm(3 * kRate, 0));
    write_wav(dir_.path() / "blast.wav", tone(2000, 1, 0.3, true));
    // Whole cycles, so that it loops without a step.
    write_wav(dir_.path() / "loop.wav", tone(400, 0.5, 0.5));
    write_wav(dir_.path() / "tick.wav", tone(2000, 0.5, 0.01));  // whole cycles: no step at its end
    for (int k = 0; k < kOneShotsPerSource + 1; ++k)
      write_wav(dir_.path() / ("note" + std::to_string(k) + ".wav"), tone(kNotes[k], 0.1, 3));
    // Steady noise: copies that start apart add up in power, whatever their offsets.
    soundgen::Pcm hiss(kRate / 2);
    soundgen::Noise noise(17);
    for (int16_t& v : hiss) v = static_cast<int16_t>(std::lround(0.3 * 32767 * noise()));
    write_wav(dir_.path() / "hiss.wav", hiss);
  }
  void TearDown() override { audio_.reset(); }

  eng::MixerAudio& open_dummy() {
    std::string err;
    audio_ = eng::make_mixer_audio(dir_.path(), err);
    if (!audio_) throw std::runtime_error("the dummy device does not open: " + err);
    return *audio_;
  }
  // The disk driver, writing as fast as it can: a test of one play at a time, or of plays
  // parted by waits, which are in sound written. Plays that must land together, however slowly
  // the test runs, need the driver at a sound card's pace (`paced`).
  std::unique_ptr<DiskMixer> disk(bool paced = false) {
    return std::make_unique<DiskMixer>(dir_.path() / "capture.raw", dir_.path(), paced);
  }

  testing_support::TempDir dir_;
  std::unique_ptr<eng::MixerAudio> audio_;
};

// --- Opening and closing ------------------------------------------------------------------

TEST_F(MixerAudioTest, OnlyOneAtATimeAndReopensAfterTheFirstCloses) {
  open_dummy();
  std::string err;
  EXPECT_EQ(eng::make_mixer_audio(dir_.path(), err), nullptr);
  EXPECT_NE(err.find("already open"), std::string::npos) << err;
  audio_.reset();
  open_dummy();
}

TEST_F(MixerAudioTest, AMissingSoundsFolderIsAClearError) {
  std::string err;
  EXPECT_EQ(eng::make_mixer_audio(dir_.path() / "nowhere", err), nullptr);
  EXPECT_NE(err.find((dir_.path() / "nowhere").string()), std::string::npos) << err;
  open_dummy();  // and it left nothing open behind it
}

// The window code may shut SDL down before the engine lets go of its audio.
TEST_F(MixerAudioTest, OutlivingSdlQuitIsHarmless) {
  eng::MixerAudio& a = open_dummy();
  a.play("tone", 1);
  SDL_Quit();
  audio_.reset();
  open_dummy().play("tone", 1);
}

// SDL reads every committed sound, at the length soundgen made it.
TEST_F(MixerAudioTest, TheCommittedSoundsLoadWhole) {
  std::string err;
  audio_ = eng::make_mixer_audio(kGameSounds, err);
  ASSERT_TRUE(audio_) << err;
  int rate = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
  for (const auto& s : soundgen::kSounds) {
    const fs::path file = kGameSounds / (std::string(s.name) + "." + std::string(s.ext()));
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    ASSERT_NE(chunk, nullptr) << file << ": " << Mix_GetError();
    if (rate == soundgen::kRate) {
      EXPECT_EQ(chunk->alen, s.make().size() * channels * SDL_AUDIO_BITSIZE(format) / 8) << s.name;
    }
    Mix_FreeChunk(chunk);
  }
}

// --- Clips --------------------------------------------------------------------------------

TEST_F(MixerAudioTest, AClipIsReadOnceAndKept) {
  auto d = disk();
  d->mixer().play("blast", 1);
  d->wait_seconds(0.5);
  fs::remove(dir_.path() / "blast.wav");
  testing::internal::CaptureStderr();
  d->mixer().play("blast", 1);
  d->wait_seconds(0.5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(bursts(d->finish(), 0.1), 2);
}

// A clip with an Ogg file plays from it, whatever WAV of the same name lies beside it; one
// with only a WAV still plays from that.
TEST_F(MixerAudioTest, AClipPlaysFromItsOggWhereThereIsOne) {
  write_wav(dir_.path() / "both.wav", tone(300, 0.5, 1));
  const std::vector<uint8_t> ogg = soundgen::ogg_bytes(tone(1000, 0.5, 1), soundgen::kOggClipQuality);
  std::ofstream(dir_.path() / "both.ogg", std::ios::binary)
      .write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
  auto d = disk(true);  // at a sound card's pace: the second play must land half a second in
  d->mixer().play("both", 1);
  d->wait_seconds(0.5);
  d->mixer().play("low", 1);
  d->wait_seconds(0.5);
  const Capture c = d->finish();
  const double from = static_cast<double>(onset(c)) / kRate;
  EXPECT_GT(amplitude_at(c, 1000, from + 0.1, from + 0.4), 0.2);
  EXPECT_LT(amplitude_at(c, 300, from + 0.1, from + 0.4), 0.02);
  EXPECT_GT(amplitude_at(c, 300, from + 0.6, from + 0.9), 0.2);
}

TEST_F(MixerAudioTest, AMissingClipIsSilentAndReportedOnce) {
  auto d = disk();
  testing::internal::CaptureStderr();
  d->mixer().play("nope", 1);
  d->mixer().play("nope", 1);
  const std::string said = testing::internal::GetCapturedStderr();
  d->wait_seconds(0.1);
  const size_t first = said.find("nope.wav");
  ASSERT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find("nope.wav", first + 1), std::string::npos) << said;
  d->mixer().play("tone", 1);  // other clips still play
  d->wait_seconds(0.2);
  const Capture c = d->finish();
  EXPECT_GT(amplitude_at(c, 1000, c.seconds() - 0.1, c.seconds()), 0.2);
}

// --- Levels -------------------------------------------------------------------------------

// A clip alone comes out at the mix's headroom and otherwise untouched: the limiter lets it through.
TEST_F(MixerAudioTest, AClipAloneComesOutAtTheHeadroomAndUnchanged) {
  auto d = disk();
  d->mixer().play("tone", 1);
  d->wait_seconds(0.5);
  const Capture c = d->finish();
  const soundgen::Pcm in = tone(1000, 0.5, 3);
  const size_t at = onset(c);
  ASSERT_LT(at + kRate / 4, c.frames());
  int worst = 0;
  for (size_t i = 0; i < kRate / 4; ++i) {
    const auto expected = static_cast<int>(std::lround(in[i] * eng::kMixHeadroom * 32767 / 32768));
    // The tone's first sample is 0, so the onset is one frame late.
    for (int ch = 0; ch < kChannels; ++ch)
      worst = std::max(worst, std::abs(c.samples[(at - 1 + i) * kChannels + ch] - expected));
  }
  EXPECT_LE(worst, 1);
}

// However many full-scale sounds start at once, from silence, nothing goes over -1 dBFS.
TEST_F(MixerAudioTest, TheLimiterHoldsAnyPileUnderTheCeiling) {
  for (int copies : {1, 2, 4, 16, 32}) {
    auto d = disk(true);
    for (int k = 0; k < copies; ++k) d->mixer().play("blast", 1);
    d->wait_seconds(0.4);
    const Capture c = d->finish();
    EXPECT_LE(peak(c), 29196) << copies << " at once";  // 0.891 of full scale
    EXPECT_EQ(c.clipping().full_scale, 0u) << copies << " at once";
    EXPECT_GT(peak(c), copies == 1 ? 16000 : 29000) << copies << " at once";
  }
}

// Each step of the slider is the same number of decibels, 4 a tenth; 0 is silence.
TEST_F(MixerAudioTest, TheEffectsSliderStepsInDecibelsDownToSilence) {
  double top = 0;
  for (int step = 10; step >= 0; --step) {
    auto d = disk();
    d->mixer().set_effects_volume(static_cast<float>(step) / 10);
    d->wait_seconds(0.05);
    d->mixer().play("tone", 1);
    d->wait_seconds(0.5);
    const Capture c = d->finish();
    if (step == 0) {
      EXPECT_EQ(peak(c), 0);
      continue;
    }
    const double level = c.loudness();
    if (step == 10) top = level;
    EXPECT_NEAR(level - top, -4.0 * (10 - step), 0.2) << step * 10 << "%";
  }
}

TEST_F(MixerAudioTest, VolumesOutsideZeroToOneAreHeldToIt) {
  open_dummy();
  audio_->set_effects_volume(7);
  EXPECT_FLOAT_EQ(audio_->effects_volume(), 1);
  audio_->set_effects_volume(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(audio_->effects_volume(), 0);
  audio_.reset();
  struct Case {
    float volume;
    bool heard;
  };
  for (Case k : {Case{3, true}, {-1, false}, {std::numeric_limits<float>::quiet_NaN(), false}}) {
    auto d = disk();
    d->mixer().play("tone", k.volume);
    d->wait_seconds(0.3);
    const Capture c = d->finish();
    EXPECT_NEAR(peak(c), k.heard ? 16384 * eng::kMixHeadroom : 0, 2) << k.volume;  // a half-scale tone
  }
}

// A panned play turns the far channel down by the pan and leaves the near one as a plain play
// has it; pans beyond either side are held to it, and NaN plays from the middle.
TEST_F(MixerAudioTest, APanTurnsTheFarSideDown) {
  struct Case {
    float pan;
    double left, right;  // of a plain play's level
  };
  const Case cases[] = {{0, 1, 1}, {0.5f, 0.5, 1}, {-0.75f, 1, 0.25},
                        {1, 0, 1}, {-4, 1, 0},     {std::numeric_limits<float>::quiet_NaN(), 1, 1}};
  for (const Case& k : cases) {
    auto d = disk();
    d->mixer().play_placed("tone", 1, {.pan = k.pan});
    d->wait_seconds(0.3);
    const Capture c = d->finish();
    const size_t at = onset(c);
    ASSERT_LT(at + kRate / 5, c.frames()) << k.pan;
    int left = 0, right = 0;
    for (size_t i = at; i < at + kRate / 5; ++i) {
      left = std::max(left, std::abs(static_cast<int>(c.samples[i * kChannels])));
      right = std::max(right, std::abs(static_cast<int>(c.samples[i * kChannels + 1])));
    }
    const double plain = 16384 * eng::kMixHeadroom;  // a half-scale tone
    EXPECT_NEAR(left, k.left * plain, 3) << k.pan;
    EXPECT_NEAR(right, k.right * plain, 3) << k.pan;
  }
}

// A placed sound is heard late by its travel and duller by its low pass; a corner past hearing
// and a delay past two seconds are held to none and to two.
TEST_F(MixerAudioTest, APlacedSoundIsLateByItsTravelAndDullerFarOff) {
  struct Case {
    eng::Placement where;
    double late;                  // seconds
    double at_1k_min, at_1k_max;  // the 1 kHz tone's amplitude, of a plain play's
  };
  const Case cases[] = {
      {{}, 0, 0.99, 1.01},
      {{.delay = 0.25f}, 0.25, 0.99, 1.01},
      {{.delay = -1}, 0, 0.99, 1.01},
      {{.cutoff_hz = 250}, 0, 0.03, 0.09},  // two poles at 250 Hz: -25 dB at 1 kHz
      {{.cutoff_hz = 4000}, 0, 0.85, 1.0},
      {{.cutoff_hz = 40000}, 0, 0.99, 1.01},
  };
  for (const Case& k : cases) {
    auto d = disk(true);
    d->mixer().play("tone", 0);  // read before the plays, which then land together
    d->mixer().play("low", 1);   // where the plays were made
    d->mixer().play_placed("tone", 1, k.where);
    d->wait_seconds(0.6);
    const Capture c = d->finish();
    const double full = 0.5 * eng::kMixHeadroom, made = static_cast<double>(onset(c)) / kRate;
    double start = made;
    while (start < c.seconds() && amplitude_at(c, 1000, start, start + 0.01) < k.at_1k_min * full / 2) start += 0.0025;
    EXPECT_NEAR(start - made, k.late, 0.01) << k.where.delay;
    const double a = amplitude_at(c, 1000, made + k.late + 0.2, made + k.late + 0.3) / full;
    EXPECT_GE(a, k.at_1k_min) << k.where.cutoff_hz;
    EXPECT_LE(a, k.at_1k_max) << k.where.cutoff_hz;
  }
}

// The place throws a world sound back at each reflection's delay and gain, duller by its low
// pass; a sound that is not of the world, and any sound in the open, comes back not at all.
TEST_F(MixerAudioTest, ThePlaceThrowsTheWorldsSoundsBack) {
  dir_.write("mix.json", R"({"world": ["tick"]})");
  write_wav(dir_.path() / "tock.wav", tone(2000, 0.5, 0.01));
  struct Case {
    const char* clip;
    std::vector<eng::Reflection> place;
    double back;  // of the sound itself, 100 ms later
  };
  const Case cases[] = {
      {"tick", {{0.1f, 0.5f, 20000}}, 0.5},
      {"tick", {{0.1f, 0.5f, 500}}, 0.5 / 17},  // two poles an octave and more under 2 kHz: -25 dB
      {"tick", {}, 0},
      {"tock", {{0.1f, 0.5f, 20000}}, 0},
  };
  for (const Case& k : cases) {
    auto d = disk(true);
    d->mixer().set_place(k.place);
    d->mixer().play(k.clip, 0);  // read first
    d->wait_seconds(0.05);
    d->mixer().play(k.clip, 1);
    d->wait_seconds(0.3);
    const Capture c = d->finish();
    const double at = static_cast<double>(onset(c)) / kRate;
    const double first = amplitude_at(c, 2000, at, at + 0.01), back = amplitude_at(c, 2000, at + 0.1, at + 0.11);
    EXPECT_NEAR(first, 0.5 * eng::kMixHeadroom, 0.02) << k.clip;
    EXPECT_NEAR(back / first, k.back, 0.02 + 0.1 * k.back) << k.clip << " " << k.place.size();
  }
}

// --- Loops --------------------------------------------------------------------------------

// A loop goes on past its clip's end, fades in and out rather than stepping, follows its own
// slider (the music the music's, the ambience the effects'), and a new clip in its layer
// replaces it.
TEST_F(MixerAudioTest, LoopsRingOnUnderTheirOwnSliders) {
  struct Case {
    const char* what;
    eng::Loop layer;
    float effects, music;
    bool heard;
  };
  const Case cases[] = {
      {"music", eng::Loop::Music, 1, 1, true},
      {"music with the effects down", eng::Loop::Music, 0, 1, true},
      {"music with its own slider down", eng::Loop::Music, 1, 0, false},
      {"ambience", eng::Loop::Ambience, 1, 1, true},
      {"ambience with the music down", eng::Loop::Ambience, 1, 0, true},
      {"ambience with the effects down", eng::Loop::Ambience, 0, 1, false},
  };
  for (const Case& k : cases) {
    auto d = disk(true);
    d->mixer().set_effects_volume(k.effects);
    d->mixer().set_music_volume(k.music);
    d->mixer().play("loop", 0);  // read before the clock starts
    d->mixer().play_loop(k.layer, "loop", 1);
    d->wait_seconds(1.1);  // twice round
    const Capture c = d->finish();
    const double end = c.seconds();
    const double full = 0.5 * eng::kMixHeadroom;
    EXPECT_NEAR(amplitude_at(c, 400, end - 0.2, end), k.heard ? full : 0, 0.01) << k.what;
    if (k.heard) {
      EXPECT_LT(amplitude_at(c, 400, 0, 0.1), full / 2) << k.what << ": fades in";
    }
  }
  auto d = disk(true);
  d->mixer().play_loop(eng::Loop::Music, "loop", 1);
  d->wait_seconds(1.0);
  d->mixer().play_loop(eng::Loop::Music, "tone", 1);
  d->wait_seconds(1.0);
  d->mixer().stop_loop(eng::Loop::Music);
  d->wait_seconds(0.25);
  const Capture c = d->finish();
  const double t = c.seconds();
  EXPECT_LT(amplitude_at(c, 400, t - 0.45, t - 0.25), 0.002) << "replaced";
  EXPECT_GT(amplitude_at(c, 1000, t - 0.45, t - 0.25), 0.3);
  EXPECT_LT(amplitude_at(c, 1000, t - 0.05, t), 0.3) << "fading out";
  EXPECT_GT(amplitude_at(c, 1000, t - 0.05, t), 0.02) << "not cut";
}

// --- One sound per source -----------------------------------------------------------------

// A play on a source ends what it played: two in one frame (the menu's "Play") are heard as one,
// a restart while it rings (each hit on a lost level) as one; plays on separate sources, or on
// none, still add up.
TEST_F(MixerAudioTest, ASourcePlaysOneSoundAtATime) {
  struct Case {
    const char* what;
    uint64_t sources[3];  // 0: a play on no source; 99: no play
    bool one_shots;       // played once on the source rather than from its start
    double apart;         // seconds of sound between the plays
    double over_one_min, over_one_max;
  };
  const Case cases[] = {
      {"one source, twice at once", {7, 7, 99}, false, 0, -0.1, 0.1},
      {"one source, three times as it rings", {7, 7, 7}, false, 0.1, -0.1, 0.5},
      {"three sources as they ring", {7, 8, 9}, false, 0.1, 2, 10},
      {"no source, three times as it rings", {0, 0, 0}, false, 0.1, 2, 10},
      {"one source, three one-shots as they ring", {7, 7, 7}, true, 0.1, 2, 10},
      {"one source, two one-shots at once", {7, 7, 99}, true, 0, 2, 7},
  };
  const auto heard = [&](const uint64_t* sources, int plays, bool one_shots, double apart) {
    auto d = disk(true);
    for (int k = 0; k < plays; ++k) {
      if (k > 0 && apart > 0) d->wait_seconds(apart);
      if (sources[k] == 99) continue;
      if (!sources[k]) d->mixer().play("hiss", 1);
      else if (one_shots) d->mixer().play_one_shot(sources[k], "hiss", 1);
      else d->mixer().play_on(sources[k], "hiss", 1);
    }
    d->wait_seconds(0.6);
    return d->finish();
  };
  const uint64_t single[] = {7};
  const double one = heard(single, 1, false, 0).loudness();
  for (const Case& c : cases) {
    const double over = heard(c.sources, 3, c.one_shots, c.apart).loudness() - one;
    EXPECT_GE(over, c.over_one_min) << c.what;
    EXPECT_LE(over, c.over_one_max) << c.what;
  }
}

// One-shots ring on up to the cap; the next ends the source's oldest with a fade and leaves
// the rest, the source's own sound and other sources' one-shots as they were. A restart of the
// source ends its own sound, not the one-shots.
TEST_F(MixerAudioTest, OneShotsOverlapUpToTheCapAndTheOldestGivesWay) {
  auto d = disk(true);
  // Every clip read first, so that the plays land where the waits put them.
  for (int k = 0; k <= kOneShotsPerSource; ++k) d->mixer().play("note" + std::to_string(k), 0);
  d->mixer().play_on(7, "tone", 1);
  d->mixer().play_one_shot(8, "low", 1);
  for (int k = 0; k <= kOneShotsPerSource; ++k) {
    d->wait_seconds(0.05);
    d->mixer().play_one_shot(7, "note" + std::to_string(k), 1);
  }
  d->wait_seconds(0.2);
  const Capture capped = d->finish();
  const double end = capped.seconds();
  EXPECT_LT(amplitude_at(capped, kNotes[0], end - 0.1, end), 0.002) << "the oldest one-shot gave way";
  for (int k = 1; k <= kOneShotsPerSource; ++k)
    EXPECT_NEAR(amplitude_at(capped, kNotes[k], end - 0.1, end), 0.1 * eng::kMixHeadroom, 0.01) << kNotes[k] << " Hz";
  EXPECT_GT(amplitude_at(capped, 1000, end - 0.1, end), 0.3) << "the source's own sound";
  EXPECT_GT(amplitude_at(capped, 300, end - 0.1, end), 0.3) << "another source's one-shot";

  d = disk(true);
  d->mixer().play_one_shot(7, "note0", 1);
  d->mixer().play_on(7, "tone", 1);
  d->wait_seconds(0.1);
  d->mixer().play_on(7, "low", 1);
  d->wait_seconds(0.2);
  const Capture restarted = d->finish();
  const double t = restarted.seconds();
  EXPECT_NEAR(amplitude_at(restarted, kNotes[0], t - 0.1, t), 0.1 * eng::kMixHeadroom, 0.01);
  EXPECT_LT(amplitude_at(restarted, 1000, t - 0.1, t), 0.002);
  EXPECT_GT(amplitude_at(restarted, 300, t - 0.1, t), 0.3);
}

// Ten shots a second of each rifle, played once on the rifle's source as the game plays them:
// every shot rings on under the next, so after the last one the tails of those before it are
// still heard (as many as the cap keeps), and the burst holds ten shots' energy.
TEST_F(MixerAudioTest, RapidFireKeepsEachTailUnderTheNext) {
  for (const char* rifle : {"rifle1_fire", "rifle2_fire", "rifle3_fire", "rifle4_fire"}) {
    const soundcheck::RapidFire r = soundcheck::rapid_fire(dir_.path(), kGameSounds, rifle);
    ASSERT_EQ(r.shots, static_cast<size_t>(soundcheck::RapidFire::kShots)) << rifle;
    EXPECT_GT(r.tails_kept, 0.85) << rifle << ": the tails were cut";
    EXPECT_LT(r.tails_kept, 1.2) << rifle;
    // Copies of one noise burst apart add in power; the limiter may take a little.
    EXPECT_GT(r.burst, 0.95) << rifle;
    EXPECT_LT(r.burst, 1.1) << rifle;
  }
}

// The jingle at every hit of a lost level 20, played by the game: one jingle's loudness, not a pile.
TEST_F(MixerAudioTest, ALostLevelsJinglesDoNotPileUp) {
  const double one = soundcheck::clip_alone(dir_.path(), kGameSounds, "level_failed", 1.6).loudness();
  const soundcheck::Run r = soundcheck::run_scene(soundcheck::lost_level(), dir_.path(), kGameSounds);
  ASSERT_GE(starts(r.trace, "level_failed"), 4u) << r.trace;
  EXPECT_LT(r.capture.loudness() - one, 0.5);
  EXPECT_EQ(r.capture.clipping().full_scale, 0u);
}

// --- The busiest moment -------------------------------------------------------------------

// Level 20 with everything at once, played by the game: nothing reaches full scale.
TEST_F(MixerAudioTest, TheBusiestMomentOfLevel20NeverClips) {
  const soundcheck::Run r = soundcheck::run_scene(soundcheck::busiest_moment(), dir_.path(), kGameSounds);
  // The moment is what it says.
  EXPECT_GE(starts(r.trace, "rifle4_fire"), 25u) << r.trace;
  EXPECT_GE(starts(r.trace, "level_failed"), 3u) << r.trace;
  EXPECT_EQ(starts(r.trace, "warning"), 1u) << r.trace;
  EXPECT_EQ(starts(r.trace, "headshot"), 1u) << r.trace;
  const soundgen::Clipping k = r.capture.clipping();
  EXPECT_EQ(k.full_scale, 0u);
  EXPECT_LE(k.peak, 29196);              // -1 dBFS
  EXPECT_GT(r.capture.loudness(), -25);  // and it was heard
}

// As heard through the mixer, the four rifles within 1 dB of each other, the wave warning at
// most 4 dB under them and not over: plain over the fire, not a blast.
TEST_F(MixerAudioTest, TheWarningSitsJustUnderTheRifles) {
  double lo = 1e9, hi = -1e9;
  for (const char* rifle : {"rifle1_fire", "rifle2_fire", "rifle3_fire", "rifle4_fire"}) {
    const double l = soundcheck::clip_alone(dir_.path(), kGameSounds, rifle, 0.8).loudness();
    lo = std::min(lo, l);
    hi = std::max(hi, l);
  }
  EXPECT_LT(hi - lo, 1) << "rifles from " << lo << " to " << hi << " LUFS";
  const double warning = soundcheck::clip_alone(dir_.path(), kGameSounds, "warning", 1.6).loudness();
  EXPECT_GE(warning - hi, -4) << warning << " LUFS against the rifles' " << hi;
  EXPECT_LE(warning - hi, 0) << warning << " LUFS against the rifles' " << hi;
}

// --- The front end's own sounds -------------------------------------------------------------

// Three enemies firing in the same frame from about the same distance: three starts, not one
// (counted over the 100 ms from the first, before the street's echo comes back), each found by
// its match with the shot alone.
TEST_F(MixerAudioTest, OneVolleyOfThreeMakesThreeStarts) {
  const Capture shot = soundcheck::front_end_frame(dir_.path(), kGameSounds, [](eng::Engine& e, eng::Vec3 eye) {
    e.feedback()->push({eng::FeedbackEvent::Kind::Shot, false, eye + eng::Vec3{0, 0, 25}, {0, 0, -1}, {}, 0});
  });
  const auto starts = [&](const Capture& c) { return matches(c, shot, 0.1); };
  EXPECT_EQ(starts(shot).size(), 1u) << testing::PrintToString(starts(shot));
  const Capture volley = soundcheck::front_end_frame(dir_.path(), kGameSounds, [](eng::Engine& e, eng::Vec3 eye) {
    for (float x : {-1.0f, 0.0f, 1.0f})
      e.feedback()->push({eng::FeedbackEvent::Kind::Shot, false, eye + eng::Vec3{x, 0, 25}, {0, 0, -1}, {}, 0});
  });
  EXPECT_EQ(starts(volley).size(), 3u) << testing::PrintToString(starts(volley));
}

// Three bullets striking the player in one frame: one hurt, within +1 dB of a single one.
TEST_F(MixerAudioTest, ThreeBulletsInAFrameMakeOneHurt) {
  const auto hit = [&](int bullets) {
    return soundcheck::front_end_frame(dir_.path(), kGameSounds, [bullets](eng::Engine& e, eng::Vec3 eye) {
      for (int k = 0; k < bullets; ++k)
        e.feedback()->push({eng::FeedbackEvent::Kind::Hurt, false, eye, {1, 0, 0}, {}, 5});
    });
  };
  const Capture one = hit(1), three = hit(3);
  EXPECT_EQ(cracks(three).size(), 1u);
  EXPECT_GE(three.loudness() - one.loudness(), 0);
  EXPECT_LE(three.loudness() - one.loudness(), 1) << one.loudness() << " / " << three.loudness() << " LUFS";
  EXPECT_LE(peak(three), peak(one) * 1.122) << "+1 dB";
}

// --- Running out of voices ----------------------------------------------------------------

// With 32 sounds playing, a new one ends the least important (whatever its loudness or age),
// and of equals the quietest, with a fade; a new one less important than all is not started.
TEST_F(MixerAudioTest, WhenVoicesRunOutTheLeastImportantQuietestGivesWay) {
  dir_.write("mix.json", R"({"importance": {"quiet": 90, "tone": 50, "soft": 50, "low": 10}})");
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, float>> playing;  // after as many silent ones as make 32
    const char* then;
    std::vector<std::pair<double, bool>> after;  // a tone's frequency and whether it still sounds
  };
  const Case cases[] = {
      {"the least important goes, though the loudest and newest",
       {{"tone", 0.4f}, {"low", 1}},
       "quiet",
       {{1000, true}, {300, false}}},
      {"of equals the quietest goes, though the newest",
       {{"tone", 1}, {"soft", 0.3f}},
       "quiet",
       {{1000, true}, {700, false}}},
      {"a new sound less important than all is dropped", {{"tone", 1}}, "low", {{1000, true}, {300, false}}},
  };
  for (const Case& k : cases) {
    auto d = disk(true);
    for (size_t i = 0; i + k.playing.size() < 32; ++i) d->mixer().play("quiet", 1);
    for (auto [clip, volume] : k.playing) d->mixer().play(clip, volume);
    d->wait_seconds(0.3);
    d->mixer().play(k.then, 1);
    d->wait_seconds(0.3);
    const Capture c = d->finish();
    const double end = c.seconds();
    for (auto [hz, sounds] : k.after) {
      const double a = amplitude_at(c, hz, end - 0.1, end);
      if (sounds) EXPECT_GT(a, 0.05) << k.what << ": " << hz << " Hz";
      else EXPECT_LT(a, 0.001) << k.what << ": " << hz << " Hz";
    }
  }
}

// The sound that gives way fades out over about 10 ms instead of stopping dead.
TEST_F(MixerAudioTest, TheSoundThatGivesWayFadesOut) {
  dir_.write("mix.json", R"({"importance": {"quiet": 90, "low": 10}})");
  auto d = disk(true);
  for (int i = 0; i < 31; ++i) d->mixer().play("quiet", 1);
  d->mixer().play("low", 1);
  d->wait_seconds(0.3);
  d->mixer().play("quiet", 1);
  d->wait_seconds(0.3);
  const Capture c = d->finish();
  // From the last frame at the tone's full level to silence.
  size_t last_full = 0, last_sound = 0;
  for (size_t i = 0; i < c.frames(); ++i) {
    const int v = std::abs(c.samples[i * kChannels]);
    if (v > 0.9 * 16384 * eng::kMixHeadroom) last_full = i;
    if (v > 0) last_sound = i;
  }
  const double fade_ms = (last_sound - last_full) * 1000.0 / kRate;
  EXPECT_GT(fade_ms, 7) << "stopped with a click";
  EXPECT_LT(fade_ms, 15);
}

// --- Pause --------------------------------------------------------------------------------

// A pause holds what plays, drops new plays, and drops a sound that starts with it; the held
// sound goes on after the resume.
TEST_F(MixerAudioTest, PauseHoldsWhatPlaysAndDropsWhatStartsWithIt) {
  auto d = disk(true);
  d->mixer().play("tone", 1);
  d->wait_seconds(0.3);
  d->mixer().play("low", 1);  // started in the same frame as the mute
  d->mixer().set_paused(true);
  d->mixer().play("soft", 1);  // while muted
  d->wait_seconds(0.3);
  d->mixer().set_paused(false);
  d->wait_seconds(0.3);
  const Capture c = d->finish();
  const double end = c.seconds();
  EXPECT_GT(amplitude_at(c, 1000, end - 0.1, end), 0.2);
  EXPECT_LT(amplitude_at(c, 300, end - 0.1, end), 0.001);
  EXPECT_LT(amplitude_at(c, 700, end - 0.1, end), 0.001);
  // And the pause was silent in between: the tone stopped, then went on to the end.
  size_t gap = 0, longest = 0;
  for (size_t i = onset(c); i < c.frames(); ++i) {
    gap = c.samples[i * kChannels] == 0 ? gap + 1 : 0;
    longest = std::max(longest, gap);
  }
  EXPECT_GT(longest, static_cast<size_t>(0.15 * kRate));
  EXPECT_EQ(gap, 0u);
}

// --- The importance table -----------------------------------------------------------------

TEST_F(MixerAudioTest, ABadImportanceTableIsReportedByFileAndField) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"{not json", "not a JSON object"},
      {"[1, 2]", "not a JSON object"},
      {R"({"importance": 5})", "importance: expected an object"},
      {R"({"importance": {"tone": "high", "low": 10}})", "importance.tone: expected a whole number"},
      {R"({"importance": {"tone": 2.5}})", "importance.tone: expected a whole number"},
      {R"({"importence": {"tone": 5}})", "unknown field \"importence\""},
      {R"({"world": "tone"})", "world: expected a list of clip names"},
      {R"({"world": ["tone", 3]})", "world: 3 is not a clip name"},
  };
  for (const Case& c : cases) {
    dir_.write("mix.json", c.text);
    testing::internal::CaptureStderr();
    open_dummy();
    const std::string said = testing::internal::GetCapturedStderr();
    audio_.reset();
    EXPECT_NE(said.find((dir_.path() / "mix.json").string()), std::string::npos) << c.text << ": " << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.text << ": " << said;
  }
  fs::remove(dir_.path() / "mix.json");
  testing::internal::CaptureStderr();
  open_dummy();  // none at all is no fault
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
