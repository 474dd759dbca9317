#pragma once
// Skeleton in a simple format of our own (resources/skeletons/<base>.json, see docs/formats.md): parts drawn
// from sprite frames, moved by named animations of keyed position, rotation, scale and opacity, played once or
// looping on tracks. With no resource file it draws nothing but still takes every call and reports it
// (callLog, getCurrentAnimation), so screens behave the same with or without the animation art.
#include <map>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/render/sprite_frames.h"

namespace engine {

class Skeleton : public Node {
 public:
  // "hero_1" and "hero_1.json" both read skeletons/hero_1.json.
  explicit Skeleton(const std::string& baseName, float scale = 1);

  bool hasResource() const { return loaded_; }
  const std::string& getFileName() const { return file_; }
  std::vector<std::string> getAnimationNames() const;
  bool hasAnimation(const std::string& name) const { return animations_.count(name) != 0; }

  // Replaces what plays on the track. An animation the file lacks is still taken (and reported).
  void setAnimation(int track, const std::string& name, bool loop);
  // Queued after what plays on the track, after `delay` seconds of it.
  void addAnimation(int track, const std::string& name, bool loop, float delay = 0);
  void clearTracks();
  void setTimeScale(float s);
  float getTimeScale() const { return timeScale_; }

  // Track 0's animation, empty when none.
  std::string getCurrentAnimation(int track = 0) const;
  bool isLooping(int track = 0) const;
  const std::vector<std::string>& callLog() const { return calls_; }

  void onEnter() override;
  void update(float dt) override;
  void draw(Renderer& r, const Affine& world, Color4 displayed) override;

 private:
  struct Key {
    float t = 0;
    Vec2 pos;
    float rotation = 0;
    float scale = 1;
    float opacity = 255;
  };
  struct Part {
    std::string name;
    FramePtr frame;
    Vec2 pos;
    Vec2 anchor{0.5f, 0.5f};
  };
  struct Anim {
    float duration = 1;
    std::map<std::string, std::vector<Key>> keys;  // by part name, sorted by time
  };
  struct Entry {
    std::string name;
    bool loop = false;
    float delay = 0;
  };
  struct Track {
    Entry current;
    float time = 0;
    std::vector<Entry> queue;
    bool active = false;
  };
  Key sample(const Anim& a, const std::string& part, float t) const;

  std::string file_;
  bool loaded_ = false;
  std::vector<Part> parts_;
  std::map<std::string, Anim> animations_;
  std::map<int, Track> tracks_;
  float timeScale_ = 1;
  std::vector<std::string> calls_;
};

}  // namespace engine
