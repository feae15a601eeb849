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
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/frontend/window/MixerAudio.h"
#include "soundcheck/capture.h"
#include "soundgen/meter.h"
#include "soundgen/synth.h"
#include "support/Harness.h"

namespace {
namespace fs = std::filesystem;
using soundcheck::Capture;
using soundcheck::DiskMixer;
using soundcheck::kChannels;
using soundcheck::kRate;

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

class MixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    write_wav(dir_.path() / "tone.wav", tone(1000, 0.5, 3));
    write_wav(dir_.path() / "low.wav", tone(300, 0.5, 3));
    write_wav(dir_.path() / "soft.wav", tone(700, 0.5, 3));
    write_wav(dir_.path() / "quiet.wav", soundgen::Pcm(3 * kRate, 0));
    write_wav(dir_.path() / "blast.wav", tone(2000, 1, 0.3, true));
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
    const fs::path file = kGameSounds / (std::string(s.name) + ".wav");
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
    d->mixer().play_panned("tone", 1, k.pan);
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

// --- One sound per source -----------------------------------------------------------------

// A play on a source ends what it played: two in one frame (the menu's "Play") are heard as one,
// a restart while it rings (each hit on a lost level) as one; plays on separate sources, or on
// none, still add up.
TEST_F(MixerAudioTest, ASourcePlaysOneSoundAtATime) {
  struct Case {
    const char* what;
    uint64_t sources[3];  // 0: a play on no source; 99: no play
    double apart;         // seconds of sound between the plays
    double over_one_min, over_one_max;
  };
  const Case cases[] = {
      {"one source, twice at once", {7, 7, 99}, 0, -0.1, 0.1},
      {"one source, three times as it rings", {7, 7, 7}, 0.1, -0.1, 0.5},
      {"three sources as they ring", {7, 8, 9}, 0.1, 2, 10},
      {"no source, three times as it rings", {0, 0, 0}, 0.1, 2, 10},
  };
  const auto heard = [&](const uint64_t* sources, int plays, double apart) {
    auto d = disk(true);
    for (int k = 0; k < plays; ++k) {
      if (k > 0 && apart > 0) d->wait_seconds(apart);
      if (sources[k] == 99) continue;
      if (sources[k]) d->mixer().play_on(sources[k], "hiss", 1);
      else d->mixer().play("hiss", 1);
    }
    d->wait_seconds(0.6);
    return d->finish();
  };
  const uint64_t single[] = {7};
  const double one = heard(single, 1, 0).loudness();
  for (const Case& c : cases) {
    const double over = heard(c.sources, 3, c.apart).loudness() - one;
    EXPECT_GE(over, c.over_one_min) << c.what;
    EXPECT_LE(over, c.over_one_max) << c.what;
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
