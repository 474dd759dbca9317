/*
 * Shows part of a sprite frame according to a percentage and animates that percentage over time.
 * The filled rectangle is computed in node space and mapped back to the matching part of the
 * picture, so the image is uncovered and not squeezed. The action drives the bar through
 * setPercentage(), which clamps and asks for a redraw.
 */
#include "engine/widgets/progress_bar.h"

#include <algorithm>

namespace engine {

ProgressBar::ProgressBar() { setAnchorPoint({0.5f, 0.5f}); }

ProgressBar::ProgressBar(const std::string& frameName, BarDirection dir) : ProgressBar() {
  dir_ = dir;
  setSpriteFrame(frameName);
}

// The content size follows the frame, so a size set earlier is lost; an empty name clears both.
void ProgressBar::setSpriteFrame(const std::string& frameName) {
  frame_ = frameName.empty() ? nullptr : SpriteFrameCache::instance().frame(frameName);
  setContentSize(frame_ ? frame_->size : Size());
  changed();
}

void ProgressBar::setPercentage(float p) {
  percent_ = std::clamp(p, 0.0f, 100.0f);
  changed();
}

// The filled part stays attached to the edge it grows from: at 25 percent of a width of 200,
// RightToLeft gives x = 150 and width 50.
Rect ProgressBar::filledRect() const {
  Size s = getContentSize();
  float k = percent_ / 100.0f;
  switch (dir_) {
    case BarDirection::LeftToRight:
      return {0, 0, s.width * k, s.height};
    case BarDirection::RightToLeft:
      return {s.width * (1 - k), 0, s.width * k, s.height};
    case BarDirection::BottomToTop:
      return {0, 0, s.width, s.height * k};
    case BarDirection::TopToBottom:
      return {0, s.height * (1 - k), s.width, s.height * k};
  }
  return {};
}

void ProgressBar::draw(Renderer& r, const Affine& world, Color4 displayed) {
  if (!frame_ || percent_ <= 0) return;
  Rect dst = filledRect();
  Size s = getContentSize();
  // The scale factors below divide by both dimensions.
  if (s.width <= 0 || s.height <= 0) return;
  // The same part of the picture, in frame pixels (y down), scaled if the content size differs.
  float kx = frame_->size.width / s.width, ky = frame_->size.height / s.height;
  // With a frame 100 high shown at 50, TopToBottom at 20 percent covers y 40 to 50, which maps to
  // picture rows 0 to 20.
  Rect src(dst.minX() * kx, (s.height - dst.maxY()) * ky, dst.size.width * kx, dst.size.height * ky);
  drawFrame(r, *frame_, src, dst, world, displayed);
}

ProgressFromTo::ProgressFromTo(float duration, float from, float to) : ActionInterval(duration), from_(from), to_(to) {}

std::unique_ptr<Action> ProgressFromTo::clone() const {
  auto a = std::make_unique<ProgressFromTo>(duration_, from_, to_);
  // Without the flag, a copy would start from 0 instead of the bar's value.
  a->fromCurrent_ = fromCurrent_;
  return a;
}

void ProgressFromTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (fromCurrent_) {
    // Read at each start, so a repeated action sets off from the value the bar has by then.
    if (auto* bar = dynamic_cast<ProgressBar*>(target)) from_ = bar->getPercentage();
  }
}

void ProgressFromTo::update(float t) {
  // A target that is not a ProgressBar is left alone.
  if (auto* bar = dynamic_cast<ProgressBar*>(getTarget())) bar->setPercentage(from_ + (to_ - from_) * t);
}

std::unique_ptr<ProgressFromTo> progressTo(float duration, float percent) {
  return ProgressFromTo::fromCurrent(duration, percent);
}

std::unique_ptr<ProgressFromTo> ProgressFromTo::fromCurrent(float duration, float to) {
  // The 0 is replaced in startWithTarget() when the target is a bar.
  auto a = std::make_unique<ProgressFromTo>(duration, 0.0f, to);
  a->fromCurrent_ = true;
  return a;
}

std::unique_ptr<ProgressFromTo> progressFromTo(float duration, float from, float to) {
  return std::make_unique<ProgressFromTo>(duration, from, to);
}

}  // namespace engine
