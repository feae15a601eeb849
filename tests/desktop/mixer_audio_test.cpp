// The SDL_mixer backend on SDL's dummy audio driver, which needs no sound card. The test clips
// last a minute, so none ends while a test looks at the channels: nothing here depends on timing.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "platform/desktop/MixerAudio.h"
#include "soundgen/synth.h"

namespace {
namespace fs = std::filesystem;

// A quiet 8-bit 8 kHz tone: small on disk however long it lasts.
void write_long_wav(const fs::path& file, double seconds) {
  // One byte per sample at 8000 a second, so 60 seconds give 480000 samples and the same number of
  // data bytes.
  const auto n = static_cast<uint32_t>(seconds * 8000);
  std::ofstream out(file, std::ios::binary);
  // Shifting out the low byte first gives the little-endian order WAV wants, whatever the host's
  // own order.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.put(static_cast<char>(v));
    out.put(static_cast<char>(v >> 8));
  };
  out << "RIFF";
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk and 8 of data
  // header make 36, plus the samples.
  u32(36 + n);
  out << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(8000);
  u16(1);
  u16(8);
  out << "data";
  u32(n);
  // Unsigned 8-bit audio is silent at 128. The sample flips between 120 and 136 every 8 samples, a
  // period of 16, which is 500 Hz.
  for (uint32_t i = 0; i < n; ++i) out.put(static_cast<char>(128 + (i / 8 % 2 ? 8 : -8)));
}

class MixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before any backend opens, since SDL reads the variable when its audio starts up.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The process id keeps test processes running side by side out of each other's folders.
    dir_ = fs::temp_directory_path() / ("mixer_audio_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write_long_wav(dir_ / "long.wav", 60);
    write_long_wav(dir_ / "other.wav", 60);
  }
  void TearDown() override {
    audio_.reset();
    fs::remove_all(dir_);
  }
  // Only one backend may be open, and the new one is made before the assignment drops the old. A
  // test that opens twice must reset audio_ first, or this throws.
  eng::MixerAudio& open() {
    std::string err;
    audio_ = eng::make_mixer_audio(dir_, err);
    if (!audio_) throw std::runtime_error("the dummy device does not open: " + err);
    return *audio_;
  }
  // Plays `clip` and returns the channel it started on, or -1 when none started.
  static int started(eng::MixerAudio& a, const char* clip, float volume) {
    // Compares the channels before and after the play. A sound that takes over a busy channel is
    // therefore not seen and gives -1.
    bool before[32];
    for (int ch = 0; ch < 32; ++ch) before[ch] = Mix_Playing(ch);
    a.play(clip, volume);
    for (int ch = 0; ch < 32; ++ch)
      if (!before[ch] && Mix_Playing(ch)) return ch;
    return -1;
  }

  fs::path dir_;
  std::unique_ptr<eng::MixerAudio> audio_;
};

TEST_F(MixerAudioTest, OpensWith32Channels) {
  open();
  // An argument of -1 asks for the channel count without changing it.
  EXPECT_EQ(Mix_AllocateChannels(-1), 32);
  EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(MixerAudioTest, OnlyOneAtATimeAndReopensAfterTheFirstCloses) {
  open();
  std::string err;
  EXPECT_EQ(eng::make_mixer_audio(dir_, err), nullptr);
  EXPECT_NE(err.find("already open"), std::string::npos) << err;
  audio_.reset();
  open();
}

TEST_F(MixerAudioTest, AMissingSoundsFolderIsAClearError) {
  std::string err;
  EXPECT_EQ(eng::make_mixer_audio(dir_ / "nowhere", err), nullptr);
  EXPECT_NE(err.find((dir_ / "nowhere").string()), std::string::npos) << err;
  open();  // and it left nothing open behind it
}

TEST_F(MixerAudioTest, APlayStartsAChannelAtTheClipsVolume) {
  eng::MixerAudio& a = open();
  const int ch = started(a, "long", 0.5f);
  ASSERT_GE(ch, 0);
  EXPECT_EQ(Mix_Playing(-1), 1);
  // A volume of -1 only queries. MIX_MAX_VOLUME is 128, so 0.5 reads back as 64.
  EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME / 2);
}

TEST_F(MixerAudioTest, EffectsVolumeScalesPlayingAndLaterSounds) {
  eng::MixerAudio& a = open();
  const int first = started(a, "long", 1);
  a.set_effects_volume(0.25f);
  EXPECT_FLOAT_EQ(a.effects_volume(), 0.25f);
  EXPECT_EQ(Mix_Volume(first, -1), MIX_MAX_VOLUME / 4);
  const int second = started(a, "other", 0.5f);
  ASSERT_GE(second, 0);
  // Both factors apply: 0.5 of the clip times 0.25 of the effects volume times 128 is 16.
  EXPECT_EQ(Mix_Volume(second, -1), MIX_MAX_VOLUME / 8);
  a.set_effects_volume(1);
  EXPECT_EQ(Mix_Volume(first, -1), MIX_MAX_VOLUME);
  // The clip's own 0.5 must survive the change of effects volume, so this channel returns to 64
  // and not to full.
  EXPECT_EQ(Mix_Volume(second, -1), MIX_MAX_VOLUME / 2);
}

TEST_F(MixerAudioTest, VolumesOutsideZeroToOneAreHeldToIt) {
  eng::MixerAudio& a = open();
  a.set_effects_volume(7);
  EXPECT_FLOAT_EQ(a.effects_volume(), 1);
  a.set_effects_volume(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(a.effects_volume(), 0);
  // The NaN left the effects volume at 0, which would silence every clip volume checked below.
  a.set_effects_volume(1);
  EXPECT_EQ(Mix_Volume(started(a, "long", 3), -1), MIX_MAX_VOLUME);
  // SDL_mixer takes a negative volume as a query, so one passed on unclamped would leave the
  // channel's old volume in place.
  EXPECT_EQ(Mix_Volume(started(a, "long", -1), -1), 0);
  EXPECT_EQ(Mix_Volume(started(a, "long", std::numeric_limits<float>::quiet_NaN()), -1), 0);
}

TEST_F(MixerAudioTest, PauseHoldsWhatPlaysAndDropsNewPlaysUntilResumed) {
  eng::MixerAudio& a = open();
  a.play("long", 1);
  a.set_paused(true);
  EXPECT_EQ(Mix_Paused(-1), 1);
  a.play("other", 1);
  a.play("long", 1);
  // Mix_Playing counts paused channels too, so the 1 is the held sound and neither new play took a
  // channel.
  EXPECT_EQ(Mix_Playing(-1), 1);
  a.set_paused(false);
  EXPECT_EQ(Mix_Paused(-1), 0);
  // Still one after resuming: the plays made during the pause were dropped, not queued.
  EXPECT_EQ(Mix_Playing(-1), 1);
  a.play("other", 1);
  EXPECT_EQ(Mix_Playing(-1), 2);
}

// With every channel busy the oldest sound gives way, even when all started in one millisecond.
TEST_F(MixerAudioTest, ANewSoundStopsTheOldestWhenAllChannelsAreBusy) {
  eng::MixerAudio& a = open();
  const int oldest = started(a, "long", 1);
  const int next = started(a, "long", 1);
  // The chunk pointer tells which clip a channel holds, because repeated plays of a clip share one
  // loaded chunk.
  Mix_Chunk* long_chunk = Mix_GetChunk(oldest);
  // Two are already playing, so 30 more fill the 32 channels.
  for (int k = 2; k < 32; ++k) a.play("long", 1);
  ASSERT_EQ(Mix_Playing(-1), 32);
  a.play("other", 0.5f);
  EXPECT_EQ(Mix_Playing(-1), 32);
  Mix_Chunk* other_chunk = Mix_GetChunk(oldest);
  EXPECT_NE(other_chunk, long_chunk);
  EXPECT_EQ(Mix_Volume(oldest, -1), MIX_MAX_VOLUME / 2);
  a.play("other", 1);  // now the second oldest goes, not the sound just started
  EXPECT_EQ(Mix_GetChunk(oldest), other_chunk);
  EXPECT_EQ(Mix_GetChunk(next), other_chunk);
  int others = 0;
  for (int ch = 0; ch < 32; ++ch) others += Mix_GetChunk(ch) != long_chunk;
  EXPECT_EQ(others, 2);
}

TEST_F(MixerAudioTest, AClipIsReadOnceAndKept) {
  eng::MixerAudio& a = open();
  a.play("long", 1);
  // With the file gone, the second play can only come from memory; a fresh read would fail and be
  // reported on stderr.
  fs::remove(dir_ / "long.wav");
  testing::internal::CaptureStderr();
  a.play("long", 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Mix_Playing(-1), 2);
}

TEST_F(MixerAudioTest, AMissingClipIsSilentAndReportedOnce) {
  eng::MixerAudio& a = open();
  testing::internal::CaptureStderr();
  a.play("nope", 1);
  a.play("nope", 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Mix_Playing(-1), 0);
  const size_t first = said.find("nope.wav");
  ASSERT_NE(first, std::string::npos) << said;
  // Searching on from just past the first mention shows that the second play added no message.
  EXPECT_EQ(said.find("nope.wav", first + 1), std::string::npos) << said;
  a.play("long", 1);  // other clips still play
  EXPECT_EQ(Mix_Playing(-1), 1);
}

// The window code may shut SDL down before the engine lets go of its audio.
TEST_F(MixerAudioTest, OutlivingSdlQuitIsHarmless) {
  eng::MixerAudio& a = open();
  a.play("long", 1);
  SDL_Quit();
  // The backend is destroyed after SDL has already shut its audio down, and a new one must then
  // open normally.
  audio_.reset();
  open().play("long", 1);
  EXPECT_EQ(Mix_Playing(-1), 1);
}

// SDL reads every committed sound, at the length soundgen made it.
TEST_F(MixerAudioTest, TheCommittedSoundsLoadWhole) {
  std::string err;
  // The device must be open before the loads below, as Mix_LoadWAV converts each sound to the
  // device's format.
  audio_ = eng::make_mixer_audio(fs::path(SHOOTER_ASSETS_DIR) / "sounds", err);
  ASSERT_TRUE(audio_) << err;
  int rate = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
  for (const auto& s : soundgen::kSounds) {
    const fs::path file = fs::path(SHOOTER_ASSETS_DIR) / "sounds" / (std::string(s.name) + ".wav");
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    ASSERT_NE(chunk, nullptr) << file << ": " << Mix_GetError();
    // At another device rate SDL resamples, so the length would no longer follow from the sample
    // count.
    if (rate == soundgen::kRate) {
      // alen is in bytes: 1000 made samples on a 16-bit stereo device become 1000 * 2 * 16 / 8 =
      // 4000.
      EXPECT_EQ(chunk->alen, s.make().size() * channels * SDL_AUDIO_BITSIZE(format) / 8) << s.name;
    }
    Mix_FreeChunk(chunk);
  }
}

}  // namespace
