#pragma once
// Music and sound effects through SDL2_mixer. One music track at a time and any number of effects. Where no
// audio device can be opened (no sound card, a CI machine) every call still works and keeps its state, it just
// makes no sound. Paths are resource paths ("sound/bgm.mp3"), looked up under the resource root; an absolute path
// is used as it is.
#include <memory>
#include <string>

namespace engine {

class Audio {
 public:
  Audio();
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Opens the device on first use; later calls return what the first found. False means silent.
  bool open();
  bool deviceOpen() const;
  // Frees every sound and closes the device (app exit, tests).
  void shutdown();

  void preloadMusic(const std::string& path);
  void unloadMusic(const std::string& path);  // stops it first when it is the track playing
  void playMusic(const std::string& path, bool loop);
  void stopMusic(bool releaseData = false);
  void pauseMusic();
  void resumeMusic();
  void rewindMusic();
  // True from playMusic until stopMusic, and while paused false; kept on a silent device too.
  bool isMusicPlaying() const;
  const std::string& currentMusic() const;
  void setMusicVolume(float volume);  // 0..1
  float musicVolume() const;

  void preloadEffect(const std::string& path);
  void unloadEffect(const std::string& path);
  // Returns an id for stopEffect; 0 when nothing could be started (a silent device still hands out ids).
  int playEffect(const std::string& path, bool loop = false);
  void stopEffect(int id);
  void stopAllEffects();
  void setEffectsVolume(float volume);  // 0..1, for every effect
  float effectsVolume() const;
  // Effects started since the last shutdown (tests of the sound switches).
  int effectsStarted() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process-wide player.
Audio& audio();

}  // namespace engine
