/*
 * Plays one music track at a time and overlapping effects through SDL_mixer. Play and preload
 * calls open the device on first use and keep loaded files in maps by path until they are unloaded
 * or shutdown() runs. Without a device the calls still update the music state, the volumes and the
 * effect ids, so callers get the same kind of answers while nothing sounds. Volumes set before the
 * device opens are stored and applied by open().
 */
#include "engine/platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/scene/log.h"
#include "engine/layout/resources.h"

namespace engine {

struct Audio::Impl {
  // Set by the first open(), whatever its result, so a machine without audio is not probed again
  // at each sound. shutdown() clears it.
  bool tried = false;
  bool open = false;
  bool sdlAudioInit = false;

  // Both maps own their mixer objects and are keyed by the path as the caller gave it, so two
  // spellings of one file are loaded twice.
  std::map<std::string, Mix_Music*> music;
  std::map<std::string, Mix_Chunk*> chunks;
  // Limits the log to one line per path. Failures are not cached, so a later call tries the file
  // again.
  std::set<std::string> missingLogged;

  std::string current;
  bool currentLoop = false;
  // Follows the caller's requests rather than the mixer, and is never true together with paused.
  bool playing = false;
  bool paused = false;
  float musicVolume = 1.0f;
  float effectsVolume = 1.0f;

  // Effect ids map to mixer channels; ids keep counting up so a stale id never stops a newer sound.
  int nextEffectId = 1;
  std::map<int, int> effectChannel;  // id -> channel
  int started = 0;

  // Scales 0..1 to the mixer's 0..128: 0.5 gives 64, and 0.3 gives 38.4, rounded to 38.
  static int toMixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

  // An absolute path passes through unchecked, so a missing file there shows up only as a load
  // failure. Empty means not found.
  std::string resolve(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::string full = fullResourcePath(path);
    if (full.empty() && missingLogged.insert(path).second) logLine("audio: no sound file " + path);
    return full;
  }

  // Null when there is no device, no file or no way to decode it; playMusic() then keeps its state
  // and stays silent. The map keeps ownership of the returned pointer.
  Mix_Music* loadMusic(const std::string& path) {
    if (!open) return nullptr;
    if (auto it = music.find(path); it != music.end()) return it->second;
    std::string full = resolve(path);
    if (full.empty()) return nullptr;
    Mix_Music* m = Mix_LoadMUS(full.c_str());
    if (!m) {
      if (missingLogged.insert(path).second) logLine("audio: cannot load " + path + ": " + Mix_GetError());
      return nullptr;
    }
    music[path] = m;
    return m;
  }

  Mix_Chunk* loadChunk(const std::string& path) {
    if (!open) return nullptr;
    if (auto it = chunks.find(path); it != chunks.end()) return it->second;
    std::string full = resolve(path);
    if (full.empty()) return nullptr;
    Mix_Chunk* c = Mix_LoadWAV(full.c_str());
    if (!c) {
      if (missingLogged.insert(path).second) logLine("audio: cannot load " + path + ": " + Mix_GetError());
      return nullptr;
    }
    chunks[path] = c;
    return c;
  }

  // Halts playback first when this is the current track. The current path itself stays set, so
  // currentMusic() still names it.
  void freeMusic(const std::string& path) {
    auto it = music.find(path);
    if (it == music.end()) return;
    if (path == current && open) Mix_HaltMusic();
    Mix_FreeMusic(it->second);
    music.erase(it);
  }

  void freeChunk(const std::string& path) {
    auto it = chunks.find(path);
    if (it == chunks.end()) return;
    // A chunk must not be freed while a channel still plays it.
    if (open) {
      for (auto e = effectChannel.begin(); e != effectChannel.end();) {
        // The mixer also names the last chunk of a channel that has finished, so ids of ended
        // sounds are dropped here too.
        if (Mix_GetChunk(e->second) == it->second) {
          Mix_HaltChannel(e->second);
          e = effectChannel.erase(e);
        } else {
          ++e;
        }
      }
    }
    Mix_FreeChunk(it->second);
    chunks.erase(it);
  }
};

Audio::Audio() : impl_(std::make_unique<Impl>()) {}
Audio::~Audio() { shutdown(); }

bool Audio::open() {
  Impl& s = *impl_;
  if (s.tried) return s.open;
  s.tried = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logLine(std::string("audio: no audio device (") + SDL_GetError() + "); playing silently");
    return false;
  }
  s.sdlAudioInit = true;
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    logLine(std::string("audio: cannot open the audio device (") + Mix_GetError() + "); playing silently");
    // Undoes the earlier steps in reverse and clears the flag, so shutdown() does not quit the
    // audio subsystem a second time.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.sdlAudioInit = false;
    return false;
  }
  s.open = true;
  // Must come before the effects volume is set, because channel -1 addresses just the channels
  // that exist at that moment.
  Mix_AllocateChannels(16);
  Mix_VolumeMusic(Impl::toMixVolume(s.musicVolume));
  Mix_Volume(-1, Impl::toMixVolume(s.effectsVolume));
  return true;
}

bool Audio::deviceOpen() const { return impl_->open; }

// Stops playback, frees the sounds while the mixer is still open, then closes the device. Clearing
// tried lets the next play or preload open it again. The volumes and the effect id counter
// survive, so an id from before cannot match a later effect.
void Audio::shutdown() {
  Impl& s = *impl_;
  if (s.open) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
  }
  for (auto& [p, m] : s.music) Mix_FreeMusic(m);
  for (auto& [p, c] : s.chunks) Mix_FreeChunk(c);
  s.music.clear();
  s.chunks.clear();
  s.effectChannel.clear();
  if (s.open) {
    Mix_CloseAudio();
    Mix_Quit();
  }
  if (s.sdlAudioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.open = false;
  s.sdlAudioInit = false;
  s.tried = false;
  s.current.clear();
  s.playing = false;
  s.paused = false;
  s.started = 0;
  s.missingLogged.clear();
}

void Audio::preloadMusic(const std::string& path) {
  open();
  impl_->loadMusic(path);
}

void Audio::unloadMusic(const std::string& path) {
  Impl& s = *impl_;
  if (path == s.current) {
    s.playing = false;
    s.paused = false;
  }
  s.freeMusic(path);
}

void Audio::playMusic(const std::string& path, bool loop) {
  open();
  Impl& s = *impl_;
  s.current = path;
  s.currentLoop = loop;
  // Set before loading, so a missing file or an absent device still counts as playing.
  s.playing = true;
  s.paused = false;
  if (Mix_Music* m = s.loadMusic(path)) {
    // Mix_PlayMusic counts plays: 1 is once, -1 is without end.
    if (Mix_PlayMusic(m, loop ? -1 : 1) != 0)
      logLine(std::string("audio: cannot play ") + path + ": " + Mix_GetError());
  }
}

// With releaseData the track is freed as well and must be loaded again to play; its path is kept
// either way.
void Audio::stopMusic(bool releaseData) {
  Impl& s = *impl_;
  if (s.open) Mix_HaltMusic();
  s.playing = false;
  s.paused = false;
  if (releaseData && !s.current.empty()) s.freeMusic(s.current);
}

void Audio::pauseMusic() {
  Impl& s = *impl_;
  if (!s.playing) return;
  if (s.open) Mix_PauseMusic();
  s.playing = false;
  s.paused = true;
}

void Audio::resumeMusic() {
  Impl& s = *impl_;
  // Acts only after pauseMusic(); stopping or starting a track clears paused, so a late resume
  // does nothing.
  if (!s.paused) return;
  if (s.open) Mix_ResumeMusic();
  s.playing = true;
  s.paused = false;
}

void Audio::rewindMusic() {
  Impl& s = *impl_;
  if (s.open && (s.playing || s.paused)) Mix_RewindMusic();
}

bool Audio::isMusicPlaying() const { return impl_->playing; }
const std::string& Audio::currentMusic() const { return impl_->current; }

void Audio::setMusicVolume(float volume) {
  Impl& s = *impl_;
  s.musicVolume = std::clamp(volume, 0.0f, 1.0f);
  if (s.open) Mix_VolumeMusic(Impl::toMixVolume(s.musicVolume));
}

float Audio::musicVolume() const { return impl_->musicVolume; }

void Audio::preloadEffect(const std::string& path) {
  open();
  impl_->loadChunk(path);
}

void Audio::unloadEffect(const std::string& path) { impl_->freeChunk(path); }

int Audio::playEffect(const std::string& path, bool loop) {
  open();
  Impl& s = *impl_;
  // The id is used up even when nothing can be played. It then has no channel entry, and
  // stopEffect() ignores it.
  int id = s.nextEffectId++;
  ++s.started;
  if (Mix_Chunk* c = s.loadChunk(path)) {
    // Unlike music, the count here is of repeats, so 0 plays once. The result is -1 when no
    // channel is free.
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel >= 0) {
      // A channel reused by this new sound no longer belongs to the effect that had it.
      for (auto e = s.effectChannel.begin(); e != s.effectChannel.end();) {
        // If effect 3 ended on channel 0 and effect 9 now gets that channel, the entry of 3 goes,
        // and stopEffect(3) cannot silence 9.
        e = e->second == channel ? s.effectChannel.erase(e) : std::next(e);
      }
      s.effectChannel[id] = channel;
    }
  }
  return id;
}

void Audio::stopEffect(int id) {
  Impl& s = *impl_;
  auto it = s.effectChannel.find(id);
  if (it == s.effectChannel.end()) return;
  if (s.open) Mix_HaltChannel(it->second);
  s.effectChannel.erase(it);
}

void Audio::stopAllEffects() {
  Impl& s = *impl_;
  if (s.open) Mix_HaltChannel(-1);
  s.effectChannel.clear();
}

void Audio::setEffectsVolume(float volume) {
  Impl& s = *impl_;
  s.effectsVolume = std::clamp(volume, 0.0f, 1.0f);
  // Channel -1 applies the volume to all channels, including those playing now.
  if (s.open) Mix_Volume(-1, Impl::toMixVolume(s.effectsVolume));
}

float Audio::effectsVolume() const { return impl_->effectsVolume; }
int Audio::effectsStarted() const { return impl_->started; }

// Built at the first call and destroyed at normal program exit, where the destructor runs
// shutdown().
Audio& audio() {
  static Audio a;
  return a;
}

}  // namespace engine
