/*
 * Keeps the music and effect switches, stores them in local storage and passes sound calls to the
 * audio engine. The switches act differently: music is stopped and restarted, while effects are
 * refused at the start and muted by volume. The plain forwarding calls at the end do not consult
 * either switch.
 */
#include "core/start/sound.h"

#include "engine/platform/audio.h"
#include "engine/platform/local_storage.h"

namespace {
int readSwitch(const engine::LocalStorage& storage, const char* key) {
  // A key that was never stored reads as on, for effects as well as music.
  return static_cast<int>(storage.getInteger(key, M::MUSIC_ON));
}
}  // namespace

M::M(engine::Audio& audio, engine::LocalStorage& storage)
    : musicTag(readSwitch(storage, kMusicTagKey)),
      effectTag(readSwitch(storage, kEffectTagKey)),
      audio_(audio),
      storage_(storage) {}

M::M() : M(engine::audio(), engine::localStorage()) {}

// Brings the engine's effect volume in line with the stored switch, which the constructor reads
// but does not apply.
void M::init() { audio_.setEffectsVolume(effectTag == MUSIC_ON ? 1.0f : 0.0f); }

void M::playMusic(std::optional<std::string> file, std::optional<bool> loop) {
  // File and loop flag are remembered even while music is off: a file requested then starts once
  // setMusicTag() turns music on. An omitted argument keeps the earlier value.
  if (file) musicFile = std::move(*file);
  if (loop) musicIsLoop = *loop;
  if (musicTag != MUSIC_ON || musicFile.empty()) return;
  audio_.playMusic(musicFile, musicIsLoop);
}

int M::playEffect(const std::string& file, bool loop) {
  // Returns 0 in place of an effect id when nothing is played.
  if (effectTag != MUSIC_ON) return 0;
  return audio_.playEffect(file, loop);
}

void M::setMusicTag(int value) {
  const bool wasOn = musicTag == MUSIC_ON;
  const bool on = value == MUSIC_ON;
  // Assigned before playMusic() runs below, since that method checks the switch. Setting the same
  // state again neither stops nor restarts the music.
  musicTag = value;
  storage_.setInteger(kMusicTagKey, value);
  if (wasOn && !on) stopMusic();
  if (!wasOn && on) playMusic();
}

void M::setEffectTag(int value) {
  const bool wasOn = effectTag == MUSIC_ON;
  const bool on = value == MUSIC_ON;
  effectTag = value;
  storage_.setInteger(kEffectTagKey, value);
  // Muting by volume also silences effects that are already playing.
  if (wasOn && !on) audio_.setEffectsVolume(0.0f);
  if (!wasOn && on) audio_.setEffectsVolume(1.0f);
}

void M::stopMusic(bool releaseData) { audio_.stopMusic(releaseData); }
void M::pauseMusic() { audio_.pauseMusic(); }
void M::resumeMusic() { audio_.resumeMusic(); }
void M::rewindMusic() { audio_.rewindMusic(); }
bool M::isMusicPlaying() const { return audio_.isMusicPlaying(); }
void M::preloadMusic(const std::string& file) { audio_.preloadMusic(file); }
void M::unloadMusic(const std::string& file) { audio_.unloadMusic(file); }
void M::preloadEffect(const std::string& file) { audio_.preloadEffect(file); }
void M::unloadEffect(const std::string& file) { audio_.unloadEffect(file); }
void M::setMusicVolume(float volume) { audio_.setMusicVolume(volume); }
float M::getMusicVolume() const { return audio_.musicVolume(); }
void M::setEffectsVolume(float volume) { audio_.setEffectsVolume(volume); }
float M::getEffectsVolume() const { return audio_.effectsVolume(); }
void M::stopEffect(int id) { audio_.stopEffect(id); }
void M::stopAllEffects() { audio_.stopAllEffects(); }
