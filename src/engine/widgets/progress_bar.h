#pragma once
// A bar progress indicator over a sprite frame: the shown part grows from one edge with the percentage.
// ProgressTo/ProgressFromTo animate the percentage.
#include <memory>
#include <string>

#include "engine/scene/actions.h"
#include "engine/scene/node.h"
#include "engine/render/sprite_frames.h"

namespace engine {

enum class BarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class ProgressBar : public Node {
 public:
  ProgressBar();
  explicit ProgressBar(const std::string& frameName, BarDirection dir = BarDirection::LeftToRight);

  void setSpriteFrame(const std::string& frameName);
  std::string getSpriteFrameName() const { return frame_ ? frame_->name : std::string(); }
  void setDirection(BarDirection d) {
    dir_ = d;
    changed();
  }
  BarDirection getDirection() const { return dir_; }
  // Clamped to 0..100.
  void setPercentage(float p);
  float getPercentage() const { return percent_; }
  // The shown part in node space.
  Rect filledRect() const;

  void draw(Renderer& r, const Affine& world, Color4 displayed) override;

 private:
  FramePtr frame_;
  BarDirection dir_ = BarDirection::LeftToRight;
  float percent_ = 0;
};

class ProgressFromTo : public ActionInterval {
 public:
  ProgressFromTo(float duration, float from, float to);
  // Starts from wherever the bar stands when the action begins.
  static std::unique_ptr<ProgressFromTo> fromCurrent(float duration, float to);
  std::unique_ptr<Action> clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  float from_, to_;
  bool fromCurrent_ = false;
};

std::unique_ptr<ProgressFromTo> progressTo(float duration, float percent);
std::unique_ptr<ProgressFromTo> progressFromTo(float duration, float from, float to);

}  // namespace engine
