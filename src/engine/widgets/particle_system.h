#pragma once
// ParticleSystem in a simple format of our own (resources/particles/[<folder>/]<name>.json, see
// docs/formats.md): an emitter of square particles, drawn with a sprite frame or as plain squares. With no
// resource file it draws nothing but still takes every call and reports it (callLog), so screens behave the
// same with or without the effect art.
#include <random>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/render/sprite_frames.h"

namespace engine {

struct ParticleConfig {
  std::string frame;  // empty: plain squares
  int maxParticles = 50;
  float emissionRate = 20;  // per second
  float duration = -1;      // seconds of emission; -1 for ever
  float life = 1, lifeVar = 0;
  float speed = 50, speedVar = 0;
  float angle = 90, angleVar = 0;  // degrees, 0 to the right, 90 up
  float startSize = 16, endSize = 4;
  Color4 startColor{255, 255, 255, 255};
  Color4 endColor{255, 255, 255, 0};
  Vec2 gravity;
  Vec2 posVar;
};

class ParticleSystem : public Node {
 public:
  // Reads particles/<folder>/<name>.json (particles/<name>.json when folder is empty); ".json" or ".plist"
  // endings on the name are dropped.
  explicit ParticleSystem(const std::string& name, const std::string& folder = "");

  bool hasResource() const { return loaded_; }
  const std::string& getFileName() const { return file_; }
  const ParticleConfig& config() const { return config_; }

  void resetSystem();
  void stopSystem();
  bool isActive() const { return active_; }
  // Removes itself once emission has ended and the last particle died.
  void setAutoRemoveOnFinish(bool on);
  size_t getParticleCount() const { return particles_.size(); }
  const std::vector<std::string>& callLog() const { return calls_; }

  void onEnter() override;
  void update(float dt) override;
  void draw(Renderer& r, const Affine& world, Color4 displayed) override;

 private:
  struct Particle {
    Vec2 pos, vel;
    float age = 0, life = 1;
  };
  void emitOne();
  float spread(float base, float var);

  std::string file_;
  bool loaded_ = false;
  ParticleConfig config_;
  FramePtr frame_;
  std::vector<Particle> particles_;
  std::vector<std::string> calls_;
  std::mt19937 rng_;
  float emitDebt_ = 0;
  float elapsed_ = 0;
  bool active_ = true;
  bool autoRemove_ = false;
};

}  // namespace engine
