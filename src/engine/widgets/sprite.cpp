/*
 * Shows one sprite frame at a time and plays lists of frames on it as an action. Animate turns
 * elapsed time into a frame index, and show passes that frame's name to the sprite, which fetches
 * the frame, takes its size and asks for a redraw. Finite animations use the base class's progress
 * from 0 to 1, while endless ones keep a clock of their own in step.
 */
#include "engine/widgets/sprite.h"

#include <cmath>

namespace engine {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Sprite::Sprite(const std::string& frameName) : Sprite() { setSpriteFrame(frameName); }

void Sprite::setSpriteFrame(const std::string& frameName) {
  if (frameName.empty()) {
    // The typed empty pointer selects the FramePtr overload, which clears the picture and the
    // size.
    setSpriteFrame(FramePtr());
    return;
  }
  setSpriteFrame(SpriteFrameCache::instance().frame(frameName));
}

void Sprite::setSpriteFrame(FramePtr frame) {
  // Setting the frame already shown costs no redraw and leaves the content size as it is.
  if (frame == frame_) return;
  frame_ = std::move(frame);
  setContentSize(frame_ ? frame_->size : Size());
  changed();
}

void Sprite::draw(Renderer& r, const Affine& world, Color4 displayed) {
  if (!frame_) return;
  Rect local({0, 0}, getContentSize());
  if (frame_->placeholder()) {
    drawPlaceholder(r, *frame_, local, world, displayed);
    return;
  }
  drawFrame(r, *frame_, Rect({0, 0}, frame_->size), local, world, displayed, flipX_, flipY_);
}

// Four frames at 0.1 played twice last 0.8 seconds. An endless animation is given the length of
// one pass. The base is built before anim_, so the argument is read before it is moved from.
Animate::Animate(Animation animation)
    : ActionInterval(animation.delayPerUnit * static_cast<float>(animation.frames.size()) *
                     static_cast<float>(animation.loops == 0 ? 1 : animation.loops)),
      anim_(std::move(animation)) {}

std::unique_ptr<Action> Animate::clone() const { return std::make_unique<Animate>(anim_); }

// The frame to restore must be noted before show(0) replaces it. Setting current_ to -1 makes that
// call count as a change, even when the action is started again.
void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  loopElapsed_ = 0;
  current_ = -1;
  if (auto* s = dynamic_cast<Sprite*>(target)) original_ = s->getSpriteFrame();
  show(0);
}

bool Animate::isDone() const {
  if (isStopped()) return true;
  // Without frames an endless animation has nothing to play and is done at once.
  if (anim_.loops == 0) return anim_.frames.empty();
  return ActionInterval::isDone();
}

void Animate::step(float dt) {
  if (anim_.loops != 0) {
    ActionInterval::step(dt);
    return;
  }
  if (anim_.frames.empty() || anim_.delayPerUnit <= 0) return;
  float loop = anim_.delayPerUnit * static_cast<float>(anim_.frames.size());
  // Wraps instead of growing: with three frames at 0.1, a clock of 0.25 plus a step of 0.1 becomes
  // 0.05, which is frame 0 again.
  loopElapsed_ = std::fmod(loopElapsed_ + dt, loop);
  show(static_cast<int>(loopElapsed_ / anim_.delayPerUnit));
}

void Animate::update(float t) {
  if (anim_.frames.empty()) return;
  auto n = static_cast<float>(anim_.frames.size());
  float loops = static_cast<float>(anim_.loops == 0 ? 1 : anim_.loops);
  // The end needs its own branch, because the fmod below would give 0 there and jump back to the
  // first frame.
  if (t >= 1) {
    if (anim_.restoreOriginalFrame) {
      if (auto* s = dynamic_cast<Sprite*>(getTarget()); s && original_) s->setSpriteFrame(original_);
      return;
    }
    show(static_cast<int>(anim_.frames.size()) - 1);
    return;
  }
  // The fraction of the current pass picks the frame: with 2 loops of 4 frames, t 0.7 gives 1.4
  // passes, 0.4 of a pass, position 1.6 and so frame 1.
  float pos = std::fmod(t * loops, 1.0f) * n;
  show(static_cast<int>(pos));
}

void Animate::show(int index) {
  // An index outside the list is ignored, and a frame already on show is not looked up again.
  if (index < 0 || index >= static_cast<int>(anim_.frames.size()) || index == current_) return;
  auto* s = dynamic_cast<Sprite*>(getTarget());
  if (!s) return;
  current_ = index;
  s->setSpriteFrame(anim_.frames[static_cast<size_t>(index)]);
}

std::unique_ptr<Animate> animate(Animation animation) { return std::make_unique<Animate>(std::move(animation)); }

}  // namespace engine
