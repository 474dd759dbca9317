/*
 * Loads a figure from JSON into parts and named animations, then plays those animations on
 * numbered tracks. Calls such as setAnimation and addAnimation only change track state; update
 * moves each active track's clock and hands over to queued entries, and draw turns the clock of
 * track 0 into a pose for each part. The clock is kept apart from the loaded data, so tracks run
 * and report the same when the file is missing, with 1 second as the length of an unknown
 * animation. Part names tie the two halves of the file together: an animation's keys are looked up
 * by the name of the part they move.
 */
#include "engine/widgets/skeleton.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/scene/log.h"
#include "engine/render/renderer.h"
#include "engine/layout/resources.h"

namespace engine {

namespace {

// Anything but an array of exactly two numbers gives the default, so an absent or misshapen field
// never stops the load.
Vec2 vecOf(const nlohmann::json& v, Vec2 dflt) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return dflt;
  return {v[0].get<float>(), v[1].get<float>()};
}

std::string flag(bool b) { return b ? "true" : "false"; }

}  // namespace

// A missing file ends the load quietly and a malformed one is logged; both leave loaded_ false,
// which makes draw return at once. The create call is logged before the read, so callLog has it
// either way.
Skeleton::Skeleton(const std::string& baseName, float scale) {
  setAnchorPoint({0, 0});
  // A figure's loop moves by itself and tells nothing: a decoration, paced like one.
  setAmbient(true);
  std::string base = baseName;
  if (base.size() > 5 && base.compare(base.size() - 5, 5, ".json") == 0) base.resize(base.size() - 5);
  file_ = "skeletons/" + base + ".json";
  setScale(scale);
  calls_.push_back("create " + file_);
  auto text = readResourceText(file_);
  if (!text) return;
  // With exceptions turned off, a syntax error yields a discarded value, which fails the is_object
  // test below.
  nlohmann::json d = nlohmann::json::parse(*text, nullptr, false);
  if (!d.is_object() || !d.contains("parts") || !d["parts"].is_array()) {
    logLine("skeleton file " + file_ + " is malformed");
    return;
  }
  // The order in the file is kept, and draw follows it, so later parts cover earlier ones.
  for (const auto& p : d["parts"]) {
    if (!p.is_object()) continue;
    Part part;
    part.name = p.value("name", std::string());
    std::string frame = p.value("frame", std::string());
    if (!frame.empty()) part.frame = SpriteFrameCache::instance().frame(frame);
    part.pos = vecOf(p.value("position", nlohmann::json()), {});
    part.anchor = vecOf(p.value("anchor", nlohmann::json()), {0.5f, 0.5f});
    parts_.push_back(std::move(part));
  }
  if (d.contains("animations") && d["animations"].is_object()) {
    for (auto& [name, a] : d["animations"].items()) {
      if (!a.is_object()) continue;
      Anim anim;
      // The floor keeps the length above zero, since update uses it as the divisor in fmod.
      anim.duration = std::max(0.01f, a.value("duration", 1.0f));
      if (a.contains("keys") && a["keys"].is_object()) {
        for (auto& [part, keys] : a["keys"].items()) {
          if (!keys.is_array()) continue;
          std::vector<Key> list;
          for (const auto& k : keys) {
            if (!k.is_object()) continue;
            Key key;
            key.t = k.value("t", 0.0f);
            key.pos = vecOf(k.value("position", nlohmann::json()), {});
            key.rotation = k.value("rotation", 0.0f);
            key.scale = k.value("scale", 1.0f);
            key.opacity = k.value("opacity", 255.0f);
            list.push_back(key);
          }
          // sample takes the first and last keys as the time limits and searches forward between
          // them, so the list must be in time order whatever the file's order.
          std::sort(list.begin(), list.end(), [](const Key& x, const Key& y) { return x.t < y.t; });
          anim.keys[part] = std::move(list);
        }
      }
      animations_[name] = std::move(anim);
    }
  }
  Vec2 size = vecOf(d.value("size", nlohmann::json()), {});
  setContentSize({size.x, size.y});
  loaded_ = true;
}

std::vector<std::string> Skeleton::getAnimationNames() const {
  std::vector<std::string> out;
  for (const auto& [n, a] : animations_) out.push_back(n);
  return out;
}

// Takes effect at once: the old entry is dropped mid-play, its queue is thrown away and the clock
// restarts at 0. A track number not used before is created here.
void Skeleton::setAnimation(int track, const std::string& name, bool loop) {
  calls_.push_back("setAnimation " + std::to_string(track) + " " + name + " " + flag(loop));
  Track& t = tracks_[track];
  t.current = Entry{name, loop, 0};
  t.time = 0;
  t.queue.clear();
  t.active = true;
  changed();
}

void Skeleton::addAnimation(int track, const std::string& name, bool loop, float delay) {
  calls_.push_back("addAnimation " + std::to_string(track) + " " + name + " " + flag(loop));
  Track& t = tracks_[track];
  if (!t.active) {
    t.current = Entry{name, loop, delay};
    // An idle track has nothing to wait behind, so the delay becomes negative time. With a delay
    // of 0.5 the clock runs from -0.5 up to 0, and draw holds the pose of time 0 meanwhile.
    t.time = -delay;
    t.active = true;
    return;
  }
  t.queue.push_back(Entry{name, loop, delay});
  changed();
}

void Skeleton::clearTracks() {
  calls_.push_back("clearTracks");
  tracks_.clear();
  changed();
}

void Skeleton::setTimeScale(float s) {
  calls_.push_back("setTimeScale " + std::to_string(s));
  timeScale_ = s;
  changed();
}

std::string Skeleton::getCurrentAnimation(int track) const {
  auto it = tracks_.find(track);
  return it != tracks_.end() && it->second.active ? it->second.current.name : std::string();
}

bool Skeleton::isLooping(int track) const {
  auto it = tracks_.find(track);
  return it != tracks_.end() && it->second.active && it->second.current.loop;
}

void Skeleton::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

void Skeleton::update(float dt) {
  // Only a pose that moves needs drawing again; a finished one-shot holds still.
  bool moving = false;
  for (auto& [id, t] : tracks_) {
    if (!t.active) continue;
    const float before = t.time;
    t.time += dt * timeScale_;
    auto it = animations_.find(t.current.name);
    // Without the file the animation still has a length, so queued entries follow each other as they would.
    float duration = it != animations_.end() ? it->second.duration : 1.0f;
    // Tests the time before this step, so the step that reaches the end still gets its redraw.
    // With a length of 1, going from 0.95 to the end counts as moving; the next step starts at 1
    // and does not.
    moving = moving || t.current.loop || before < duration;
    if (t.current.loop) {
      // A loop has no end of its own, so the queued entry takes over once the clock reaches its
      // delay. This comes before the wrap: with length and delay both 1, a clock of 1.02 switches
      // here, but wrapped to 0.02 it would miss.
      if (!t.queue.empty() && t.time >= t.queue.front().delay) {
        t.current = t.queue.front();
        t.queue.erase(t.queue.begin());
        t.time = 0;
      } else if (t.time >= duration) {
        // Keeps the overshoot so the loop stays even: 1.05 in a loop of length 1 goes on from
        // 0.05.
        t.time = std::fmod(t.time, duration);
      }
      continue;
    }
    if (t.time >= duration) {
      if (!t.queue.empty()) {
        t.current = t.queue.front();
        t.queue.erase(t.queue.begin());
        t.time = 0;
      } else {
        t.time = duration;  // a finished one-shot holds its last pose
      }
    }
  }
  if (moving) changed();
}

// Before the first key and after the last, the nearest key holds. Between two keys every value is
// blended linearly: with rotation 0 at time 0 and 90 at time 2, time 0.5 gives f 0.25 and a
// rotation of 22.5. A part without keys gets the default Key, which leaves it at its rest pose.
Skeleton::Key Skeleton::sample(const Anim& a, const std::string& part, float t) const {
  auto it = a.keys.find(part);
  if (it == a.keys.end() || it->second.empty()) return {};
  const auto& keys = it->second;
  if (t <= keys.front().t) return keys.front();
  if (t >= keys.back().t) return keys.back();
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].t) {
      const Key& k0 = keys[i - 1];
      const Key& k1 = keys[i];
      float span = k1.t - k0.t;
      float f = span > 0 ? (t - k0.t) / span : 1;
      Key k;
      k.t = t;
      k.pos = k0.pos + (k1.pos - k0.pos) * f;
      k.rotation = k0.rotation + (k1.rotation - k0.rotation) * f;
      k.scale = k0.scale + (k1.scale - k0.scale) * f;
      k.opacity = k0.opacity + (k1.opacity - k0.opacity) * f;
      return k;
    }
  }
  return keys.back();
}

void Skeleton::draw(Renderer& r, const Affine& world, Color4 displayed) {
  if (!loaded_) return;
  const Anim* anim = nullptr;
  float time = 0;
  // Only track 0 shapes the picture. If its animation is not in the file, anim stays null and the
  // parts are drawn at rest.
  if (auto t = tracks_.find(0); t != tracks_.end() && t->second.active) {
    auto a = animations_.find(t->second.current.name);
    if (a != animations_.end()) {
      anim = &a->second;
      time = std::max(0.0f, t->second.time);
    }
  }
  for (const Part& p : parts_) {
    if (!p.frame) continue;
    Key k = anim ? sample(*anim, p.name, time) : Key{};
    float rad = k.rotation * 3.14159265f / 180.0f;
    float c = std::cos(rad) * k.scale, s = std::sin(rad) * k.scale;
    Vec2 at = p.pos + k.pos;
    // Rotation is clockwise, as for nodes.
    Affine local{c, -s, s, c, at.x, at.y};
    Size fs = p.frame->size;
    // Shifts the frame so that its anchor lies on the local origin, the point that rotation and
    // scale turn about. A 40 by 20 frame anchored at its middle starts at (-20, -10).
    Rect box(-p.anchor.x * fs.width, -p.anchor.y * fs.height, fs.width, fs.height);
    // The key's opacity multiplies the node's own: 128 under an alpha of 100 gives 50. The clamp
    // keeps the result within a byte.
    Color4 tint{displayed.r, displayed.g, displayed.b,
                static_cast<uint8_t>(std::clamp(k.opacity, 0.0f, 255.0f) * displayed.a / 255)};
    if (p.frame->placeholder()) {
      drawPlaceholder(r, *p.frame, box, world * local, tint);
    } else {
      drawFrame(r, *p.frame, Rect({0, 0}, fs), box, world * local, tint);
    }
  }
}

}  // namespace engine
