#pragma once
// Named timelines of a layout: each animates properties of named nodes (position, scale, rotation, opacity,
// colour, visibility, sprite frame) along keyed values. One timeline plays at a time; playing another stops the
// one before. The player ticks itself every frame while it lives; a node gone meanwhile is skipped.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

namespace engine {

enum class TimelineProperty { Position, Scale, Rotation, Opacity, Color, Visible, Frame };
enum class TimelineEase { Linear, In, Out, InOut };

struct TimelineKey {
  float time = 0;
  // By property: Position and Scale use x and y (Scale with one number sets both), Rotation and Opacity x,
  // Color r g b, Visible flag, Frame text.
  float x = 0, y = 0;
  Color3 color;
  bool flag = true;
  std::string text;
  TimelineEase ease = TimelineEase::Linear;  // shapes the stretch that ends at this key
};

struct TimelineTrack {
  std::string node;
  TimelineProperty property = TimelineProperty::Position;
  std::vector<TimelineKey> keys;  // sorted by time
  WeakHandle<Node> target;
};

struct Timeline {
  std::string name;
  float duration = 0;
  std::vector<TimelineTrack> tracks;
};

class TimelinePlayer {
 public:
  TimelinePlayer(std::vector<Timeline> timelines, Node* root);
  ~TimelinePlayer();
  TimelinePlayer(const TimelinePlayer&) = delete;
  TimelinePlayer& operator=(const TimelinePlayer&) = delete;

  bool has(const std::string& name) const;
  std::vector<std::string> names() const;
  float duration(const std::string& name) const;

  // Starts the timeline from its beginning (restarting it when it already plays); false when unknown.
  bool play(const std::string& name);
  void stop();
  bool isPlaying() const { return playing_ >= 0; }
  // The timeline playing now, or the empty string.
  std::string running() const;
  // Called with the timeline's name when it reaches its end.
  void setOnFinished(std::function<void(const std::string&)> fn) { onFinished_ = std::move(fn); }

  // Moves the player onto another subtree: tracks look their nodes up by name below it (or the root itself).
  void setRootNode(Node* root);
  Node* rootNode() const { return root_.get(); }

  // Advances the playing timeline (the player's own frame tick calls this).
  void step(float dt);

 private:
  void apply(const Timeline& tl, float t);
  void resolve();

  std::vector<Timeline> timelines_;
  WeakHandle<Node> root_;
  int playing_ = -1;
  float time_ = 0;
  TimerId tick_ = 0;
  std::function<void(const std::string&)> onFinished_;
  Lifetime life_;
};

}  // namespace engine
