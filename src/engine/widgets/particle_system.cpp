/*
 * Reads an emitter description from JSON and simulates and draws its particles in the node's own
 * space. The constructor loads the settings and sets the loaded flag last; without it, update()
 * and draw() have no particles to handle, but the control calls still work and are logged. Each
 * update ages and moves the existing particles, removes the dead, then emits new ones, so a new
 * particle is first drawn at age zero. Emission and particle life are separate: stopping ends the
 * first and lets the second run out.
 */
#include "engine/widgets/particle_system.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/scene/log.h"
#include "engine/render/renderer.h"
#include "engine/layout/resources.h"

namespace engine {

namespace {

// The endings are tried in order, so "a.plist.json" loses both while "a.json.plist" loses just the
// last. A name that is nothing but an ending is kept.
std::string stripExt(std::string n) {
  for (const char* ext : {".json", ".plist"}) {
    std::string e(ext);
    if (n.size() > e.size() && n.compare(n.size() - e.size(), e.size(), e) == 0) n.resize(n.size() - e.size());
  }
  return n;
}

// An array of fewer than three entries gives the default. Otherwise channels are clamped and a
// missing alpha is opaque: [300, 10, 20] becomes 255, 10, 20, 255.
Color4 colorOf(const nlohmann::json& v, Color4 dflt) {
  if (!v.is_array() || v.size() < 3) return dflt;
  auto at = [&](size_t i, int d) {
    return static_cast<uint8_t>(std::clamp(i < v.size() && v[i].is_number() ? v[i].get<int>() : d, 0, 255));
  };
  return {at(0, 255), at(1, 255), at(2, 255), at(3, 255)};
}

Vec2 vecOf(const nlohmann::json& v) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return {};
  return {v[0].get<float>(), v[1].get<float>()};
}

// The difference is taken as int, so fading downwards works: from 255 to 0 at t = 0.25 gives 191.
uint8_t mix(uint8_t a, uint8_t b, float t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

}  // namespace

ParticleSystem::ParticleSystem(const std::string& name, const std::string& folder) {
  // Sparks and glows move by themselves and tell nothing: a decoration, paced like one.
  setAmbient(true);
  std::string base = stripExt(name);
  file_ = "particles/" + (folder.empty() ? std::string() : folder + "/") + base + ".json";
  // The seed comes from the name, so an effect plays the same way in every run (and in tests).
  rng_.seed(static_cast<uint32_t>(std::hash<std::string>{}(file_)));
  calls_.push_back("create " + file_);
  auto text = readResourceText(file_);
  // A missing file is a normal case and is not logged, unlike a malformed one.
  if (!text) return;
  nlohmann::json d = nlohmann::json::parse(*text, nullptr, false);
  if (!d.is_object()) {
    logLine("particle file " + file_ + " is malformed");
    return;
  }
  // Keys absent from the file keep the defaults of ParticleConfig.
  ParticleConfig& c = config_;
  c.frame = d.value("frame", std::string());
  // The upper bound limits the work per frame whatever the file asks for.
  c.maxParticles = std::clamp(d.value("maxParticles", c.maxParticles), 0, 2000);
  c.emissionRate = d.value("emissionRate", c.emissionRate);
  c.duration = d.value("duration", c.duration);
  c.life = d.value("life", c.life);
  c.lifeVar = d.value("lifeVar", c.lifeVar);
  c.speed = d.value("speed", c.speed);
  c.speedVar = d.value("speedVar", c.speedVar);
  c.angle = d.value("angle", c.angle);
  c.angleVar = d.value("angleVar", c.angleVar);
  c.startSize = d.value("startSize", c.startSize);
  c.endSize = d.value("endSize", c.endSize);
  if (d.contains("startColor")) c.startColor = colorOf(d["startColor"], c.startColor);
  if (d.contains("endColor")) c.endColor = colorOf(d["endColor"], c.endColor);
  if (d.contains("gravity")) c.gravity = vecOf(d["gravity"]);
  if (d.contains("posVar")) c.posVar = vecOf(d["posVar"]);
  if (!c.frame.empty()) frame_ = SpriteFrameCache::instance().frame(c.frame);
  loaded_ = true;
}

// Restarts emission from nothing. The random generator is not reseeded, so a second run continues
// the sequence instead of repeating the first.
void ParticleSystem::resetSystem() {
  calls_.push_back("resetSystem");
  active_ = true;
  elapsed_ = 0;
  emitDebt_ = 0;
  particles_.clear();
  changed();
}

// Particles already in flight live on until their age runs out.
void ParticleSystem::stopSystem() {
  calls_.push_back("stopSystem");
  active_ = false;
  changed();
}

void ParticleSystem::setAutoRemoveOnFinish(bool on) {
  calls_.push_back(std::string("setAutoRemoveOnFinish ") + (on ? "true" : "false"));
  autoRemove_ = on;
}

void ParticleSystem::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

// Draws a random number even when var is 0, so a variance of zero does not shift the values that
// follow.
float ParticleSystem::spread(float base, float var) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  return base + var * u(rng_);
}

void ParticleSystem::emitOne() {
  Particle p;
  // Each particle takes its random values in a fixed order: x, y, angle, speed, life. Reordering
  // these lines would change how a seeded effect plays.
  p.pos = {spread(0, config_.posVar.x), spread(0, config_.posVar.y)};
  float a = spread(config_.angle, config_.angleVar) * 3.14159265f / 180.0f;
  float v = spread(config_.speed, config_.speedVar);
  p.vel = {std::cos(a) * v, std::sin(a) * v};
  // The lower limit keeps life above zero when the variance exceeds the base, and draw() divides
  // by it.
  p.life = std::max(0.05f, spread(config_.life, config_.lifeVar));
  particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
  if (!loaded_) {
    // Without settings no duration can run out, so the node waits for stopSystem() before it
    // removes itself.
    if (autoRemove_ && !active_) removeFromParent();
    return;
  }
  elapsed_ += dt;
  const bool had = !particles_.empty();
  // A negative duration never ends. Once the time is reached, nothing more is emitted in this same
  // update.
  if (active_ && config_.duration >= 0 && elapsed_ >= config_.duration) active_ = false;
  for (auto& p : particles_) {
    p.age += dt;
    // Velocity changes before position, so gravity acts within the same step: -100 over 0.1 s adds
    // -10 to the speed and -1 to the position.
    p.vel = p.vel + config_.gravity * dt;
    p.pos = p.pos + p.vel * dt;
  }
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
      particles_.end());
  if (active_) {
    // Fractions of a particle carry over between frames. At 20 per second and 60 frames per
    // second, a third is added per frame, so one appears about every third frame.
    emitDebt_ += config_.emissionRate * dt;
    while (emitDebt_ >= 1 && static_cast<int>(particles_.size()) < config_.maxParticles) {
      emitOne();
      emitDebt_ -= 1;
    }
    // A full system drops what it owes; otherwise the backlog would burst out as soon as places
    // came free.
    if (static_cast<int>(particles_.size()) >= config_.maxParticles) emitDebt_ = 0;
  }
  // The earlier state counts too: when the last particle has just died, one more redraw is needed
  // to clear it from the screen.
  if (had || !particles_.empty()) changed();
  if (autoRemove_ && !active_ && particles_.empty()) removeFromParent();
}

void ParticleSystem::draw(Renderer& r, const Affine& world, Color4 displayed) {
  if (!loaded_) return;
  for (const auto& p : particles_) {
    float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    float size = config_.startSize + (config_.endSize - config_.startSize) * t;
    // Sizes are interpolated without a limit, so a negative endSize makes a particle vanish before
    // its life ends.
    if (size <= 0) continue;
    const Color4& a = config_.startColor;
    const Color4& b = config_.endColor;
    // The particle's colour is multiplied by the node's: an alpha of 128 under a node alpha of 128
    // draws at 64.
    Color4 c{static_cast<uint8_t>(mix(a.r, b.r, t) * displayed.r / 255),
             static_cast<uint8_t>(mix(a.g, b.g, t) * displayed.g / 255),
             static_cast<uint8_t>(mix(a.b, b.b, t) * displayed.b / 255),
             static_cast<uint8_t>(mix(a.a, b.a, t) * displayed.a / 255)};
    Rect box(p.pos.x - size / 2, p.pos.y - size / 2, size, size);
    if (frame_ && !frame_->placeholder()) {
      drawFrame(r, *frame_, Rect({0, 0}, frame_->size), box, world, c);
    } else {
      r.fillRect(box, world, c);
    }
  }
}

}  // namespace engine
