#pragma once
// `M`: the background music and the sound effects, with the player's two switches (music, effects) kept in
// local storage and applied at once. Everything else forwards to the platform's audio playback. A run builds
// its own `M`, which reads the switches afresh; the music that plays goes on across the restart.
#include <optional>
#include <string>

namespace engine {
class Audio;
class LocalStorage;
}  // namespace engine

inline constexpr const char* kLoginMusic = "sound/bgm.mp3";
inline constexpr const char* kBuySucceedSound = "sound/buy_succeed.mp3";

class M {
 public:
  static constexpr int MUSIC_ON = 0;
  static constexpr int MUSIC_OFF = 1;
  static constexpr const char* kMusicTagKey = "MusicTag";
  static constexpr const char* kEffectTagKey = "EffectTag";

  // Reads both switches; a key that was never stored reads as on.
  explicit M(engine::Audio& audio, engine::LocalStorage& storage);
  // The process-wide audio player and local storage.
  M();

  int musicTag = MUSIC_ON;
  int effectTag = MUSIC_ON;
  // The last music asked for, so that switching music back on resumes it.
  std::string musicFile;
  bool musicIsLoop = false;

  // Effects volume from the effect switch: 1 when on, 0 when off.
  void init();
  // Remembers the file and the loop flag that are given; plays the remembered music only while music is on.
  void playMusic(std::optional<std::string> file = std::nullopt, std::optional<bool> loop = std::nullopt);
  // Plays the effect only while effects are on; the effect's id, 0 when none was started.
  int playEffect(const std::string& file, bool loop = false);
  // Stores the switch; on to off stops the music, off to on plays the remembered music again.
  void setMusicTag(int value);
  // Stores the switch; on to off sets the effects volume to 0, off to on to 1.
  void setEffectTag(int value);
  void stopMusic(bool releaseData = false);

  void pauseMusic();
  void resumeMusic();
  void rewindMusic();
  bool isMusicPlaying() const;
  void preloadMusic(const std::string& file);
  void unloadMusic(const std::string& file);
  void preloadEffect(const std::string& file);
  void unloadEffect(const std::string& file);
  void setMusicVolume(float volume);
  float getMusicVolume() const;
  void setEffectsVolume(float volume);
  float getEffectsVolume() const;
  void stopEffect(int id);
  void stopAllEffects();

 private:
  engine::Audio& audio_;
  engine::LocalStorage& storage_;
};
