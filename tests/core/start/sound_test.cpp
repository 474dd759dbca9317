/*
 * Checks the sound component's music and effect switches against an engine audio object and a
 * storage file in a temporary directory. The tests change a switch or ask for a sound, then read
 * the result from the audio object, the component's remembered track or the storage. Audio and
 * storage belong to the fixture and outlive a component, so building a second one imitates a
 * restart.
 */
#include "core/start/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/audio.h"
#include "engine/platform/local_storage.h"
#include "support/temp_dir.h"

namespace {

class SoundTest : public ::testing::Test {
 protected:
  // The storage is opened in the body because dir_ is declared after it: members are initialised
  // in declaration order, so an initialiser here would use dir_ before it exists.
  SoundTest() { storage = std::make_unique<engine::LocalStorage>((dir_ / "storage.json").string()); }
  ~SoundTest() override { audio.shutdown(); }

  // A component built afresh, as every reset builds it.
  std::unique_ptr<M> build() { return std::make_unique<M>(audio, *storage); }

  engine::Audio audio;
  std::unique_ptr<engine::LocalStorage> storage;

 private:
  testing_support::TempDir dir_{"sound-test"};
};

TEST_F(SoundTest, FreshInstallPlaysMusicAndEffects) {
  auto m = build();
  EXPECT_EQ(m->musicTag, M::MUSIC_ON);
  EXPECT_EQ(m->effectTag, M::MUSIC_ON);
  m->init();
  EXPECT_FLOAT_EQ(audio.effectsVolume(), 1.0f);
  m->playMusic(kLoginMusic, true);
  EXPECT_TRUE(audio.isMusicPlaying());
  EXPECT_EQ(audio.currentMusic(), kLoginMusic);
  EXPECT_NE(m->playEffect(kBuySucceedSound), 0);
  EXPECT_EQ(audio.effectsStarted(), 1);
}

// With music off, a request only records the track and its loop flag; switching on then starts
// that track without another playMusic() call.
TEST_F(SoundTest, MusicOffRemembersTheTrackAndSwitchingOnPlaysItWithItsLoopFlag) {
  auto m = build();
  m->setMusicTag(M::MUSIC_OFF);
  m->playMusic("sound/other.mp3", true);
  EXPECT_FALSE(audio.isMusicPlaying());
  EXPECT_EQ(m->musicFile, "sound/other.mp3");
  EXPECT_TRUE(m->musicIsLoop);

  m->setMusicTag(M::MUSIC_ON);
  EXPECT_TRUE(audio.isMusicPlaying());
  EXPECT_EQ(audio.currentMusic(), "sound/other.mp3");
  EXPECT_TRUE(m->musicIsLoop);
}

TEST_F(SoundTest, MusicOnToOffStopsAndSameValueOnlyStores) {
  auto m = build();
  m->playMusic(kLoginMusic, true);
  m->setMusicTag(M::MUSIC_ON);  // already on: nothing but the stored value
  EXPECT_TRUE(audio.isMusicPlaying());
  // The fallback of -1 would come back if the switch had not been written.
  EXPECT_EQ(storage->getInteger(M::kMusicTagKey, -1), M::MUSIC_ON);
  m->setMusicTag(M::MUSIC_OFF);
  EXPECT_FALSE(audio.isMusicPlaying());
  m->setMusicTag(M::MUSIC_OFF);
  EXPECT_FALSE(audio.isMusicPlaying());
}

TEST_F(SoundTest, PlayMusicWithoutArgumentsKeepsTheRememberedTrack) {
  auto m = build();
  m->playMusic("sound/a.mp3", false);
  // An absent file name means the remembered track, while the loop flag is still replaced, here
  // from false to true.
  m->playMusic(std::nullopt, true);  // only the loop flag is given
  EXPECT_EQ(m->musicFile, "sound/a.mp3");
  EXPECT_TRUE(m->musicIsLoop);
  EXPECT_EQ(audio.currentMusic(), "sound/a.mp3");
}

TEST_F(SoundTest, EffectsOffPlayNothingAndTurningOnRestoresVolume) {
  auto m = build();
  m->setEffectTag(M::MUSIC_OFF);
  EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.0f);
  // A return value of 0 means that no effect was started, which the unchanged counter confirms.
  EXPECT_EQ(m->playEffect(kBuySucceedSound), 0);
  EXPECT_EQ(audio.effectsStarted(), 0);
  m->setEffectTag(M::MUSIC_ON);
  EXPECT_FLOAT_EQ(audio.effectsVolume(), 1.0f);
  m->playEffect(kBuySucceedSound);
  EXPECT_EQ(audio.effectsStarted(), 1);
}

// The first component is gone before the second is built, so the switches can only have come
// through the storage.
TEST_F(SoundTest, SwitchesAreReadAgainByTheNextBuild) {
  {
    auto m = build();
    m->setMusicTag(M::MUSIC_OFF);
    m->setEffectTag(M::MUSIC_OFF);
  }
  auto again = build();
  EXPECT_EQ(again->musicTag, M::MUSIC_OFF);
  EXPECT_EQ(again->effectTag, M::MUSIC_OFF);
  // The tags are already there after construction; the volume is checked only after init().
  again->init();
  EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.0f);
  EXPECT_EQ(again->musicFile, "");  // the remembered track starts empty in every run
}

TEST_F(SoundTest, TheRestartDoesNotStopTheMusic) {
  auto m = build();
  m->playMusic(kLoginMusic, true);
  // Destroys the component, as a restart does, while the audio object plays on.
  m.reset();
  EXPECT_TRUE(audio.isMusicPlaying());
}

}  // namespace
