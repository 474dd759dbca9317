/*
 * Checks that engine::Audio keeps its playing state, current track, volumes and effect ids right
 * whether or not a sound device opens. The fixture writes a small WAV file for each test and
 * removes it afterwards. The checks look at reported state and not at sound, so they give the same
 * result on a machine without a sound card.
 */
#include "engine/platform/audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A short silent 16-bit mono WAV, so the mixer has a real file to load where a device exists.
std::string writeSilentWav() {
  fs::path p = fs::temp_directory_path() / "audio-test-silence.wav";
  // 2205 samples at 22050 per second last a tenth of a second, and at two bytes each take 4410
  // bytes.
  const uint32_t rate = 22050, samples = 2205;
  const uint32_t dataBytes = samples * 2;
  std::ofstream out(p, std::ios::binary);
  // Writes the bytes as they lie in memory. WAV fields are little-endian, so the header comes out
  // right on little-endian machines.
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36, plus the samples.
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  // The format chunk is 16 bytes: PCM, one channel, sample rate, bytes per second, bytes per
  // sample frame and bits per sample.
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  std::string zeros(dataBytes, '\0');
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  return p.string();
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { wav_ = writeSilentWav(); }
  void TearDown() override {
    // Shut down before the file is removed, so nothing is still playing from it.
    audio_.shutdown();
    fs::remove(wav_);
  }
  // The fixture does not open the device; a test that wants it calls open() itself.
  engine::Audio audio_;
  std::string wav_;
};

// Whether or not this machine has a sound device, every call works and keeps its state.
TEST_F(AudioTest, MusicStateFollowsTheCalls) {
  // The result is not checked, since the calls below must behave the same either way.
  audio_.open();
  audio_.preloadMusic(wav_);
  audio_.playMusic(wav_, true);
  EXPECT_TRUE(audio_.isMusicPlaying());
  EXPECT_EQ(audio_.currentMusic(), wav_);
  audio_.pauseMusic();
  EXPECT_FALSE(audio_.isMusicPlaying());
  audio_.resumeMusic();
  EXPECT_TRUE(audio_.isMusicPlaying());
  audio_.rewindMusic();
  audio_.setMusicVolume(0.25f);
  EXPECT_FLOAT_EQ(audio_.musicVolume(), 0.25f);
  audio_.stopMusic(true);
  EXPECT_FALSE(audio_.isMusicPlaying());
  audio_.resumeMusic();
  EXPECT_FALSE(audio_.isMusicPlaying()) << "resume after stop does not restart";
  audio_.playMusic(wav_, false);
  audio_.unloadMusic(wav_);
  EXPECT_FALSE(audio_.isMusicPlaying()) << "unloading the track that plays stops it";
}

TEST_F(AudioTest, EffectsPlayStopAndTakeVolume) {
  audio_.preloadEffect(wav_);
  // No open() came before this, and the effect still gets a positive id.
  int a = audio_.playEffect(wav_);
  int b = audio_.playEffect(wav_, true);
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  // Counts starts and not what still sounds; the looping effect counts once.
  EXPECT_EQ(audio_.effectsStarted(), 2);
  audio_.stopEffect(b);
  audio_.stopEffect(12345);  // unknown ids are ignored
  audio_.setEffectsVolume(0);
  EXPECT_FLOAT_EQ(audio_.effectsVolume(), 0.0f);
  audio_.setEffectsVolume(3);
  EXPECT_FLOAT_EQ(audio_.effectsVolume(), 1.0f) << "volume is clamped to 0..1";
  audio_.stopAllEffects();
  audio_.unloadEffect(wav_);
}

TEST_F(AudioTest, WithoutADeviceEveryCallStillWorksSilently) {
  // A driver name that does not exist makes the device fail to open, as on a machine without a sound card.
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied because setenv may make the pointer from getenv invalid.
  std::string keep = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  engine::Audio silent;
  EXPECT_FALSE(silent.open());
  EXPECT_FALSE(silent.deviceOpen());
  // Put back as soon as open() has failed, so later tests see the old driver; a variable that was
  // unset is unset again and not left empty.
  if (old) {
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  silent.preloadMusic(wav_);
  silent.playMusic(wav_, true);
  EXPECT_TRUE(silent.isMusicPlaying());
  silent.pauseMusic();
  silent.resumeMusic();
  silent.rewindMusic();
  silent.setMusicVolume(0.5f);
  EXPECT_FLOAT_EQ(silent.musicVolume(), 0.5f);
  EXPECT_GT(silent.playEffect(wav_, true), 0);
  EXPECT_EQ(silent.effectsStarted(), 1);
  silent.stopAllEffects();
  silent.stopMusic(true);
  EXPECT_FALSE(silent.isMusicPlaying());
}

TEST_F(AudioTest, MissingFilesAreSilentNotFatal) {
  audio_.playMusic("sound/does-not-exist.mp3", true);
  // The state follows the request, so a track that cannot be loaded still counts as playing until
  // it is stopped.
  EXPECT_TRUE(audio_.isMusicPlaying());
  EXPECT_GT(audio_.playEffect("sound/nothing.mp3"), 0);
  audio_.stopMusic();
}

}  // namespace
