#pragma once
// Sprite: one sprite frame (from the frame cache, or its placeholder), flip x and y, colour and opacity.
// Animation/Animate: a sprite-frame animation with a delay per frame, run once or looping as an action.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/actions.h"
#include "engine/scene/node.h"
#include "engine/render/sprite_frames.h"

namespace engine {

class Sprite : public Node {
 public:
  Sprite();
  // A sprite of the named frame; its content size is the frame's size.
  explicit Sprite(const std::string& frameName);

  void setSpriteFrame(const std::string& frameName);
  void setSpriteFrame(FramePtr frame);
  const FramePtr& getSpriteFrame() const { return frame_; }
  // The frame's name; empty when the sprite shows nothing.
  std::string getSpriteFrameName() const { return frame_ ? frame_->name : std::string(); }
  bool isPlaceholder() const { return frame_ && frame_->placeholder(); }

  void setFlippedX(bool f) {
    if (f != flipX_) changed();
    flipX_ = f;
  }
  void setFlippedY(bool f) {
    if (f != flipY_) changed();
    flipY_ = f;
  }
  bool isFlippedX() const { return flipX_; }
  bool isFlippedY() const { return flipY_; }

  void draw(Renderer& r, const Affine& world, Color4 displayed) override;

 private:
  FramePtr frame_;
  bool flipX_ = false;
  bool flipY_ = false;
};

struct Animation {
  std::vector<std::string> frames;
  float delayPerUnit = 0.1f;
  // How many times the frames play; 0 loops for ever.
  unsigned loops = 1;
  // Puts the sprite's first frame back when a finite animation ends.
  bool restoreOriginalFrame = false;
};

// Runs on a Sprite (on another node it does nothing). A looping animation never finishes; stop it or its node.
class Animate : public ActionInterval {
 public:
  explicit Animate(Animation animation);
  std::unique_ptr<Action> clone() const override;
  void startWithTarget(Node* target) override;
  bool isDone() const override;
  void step(float dt) override;
  void update(float t) override;
  const Animation& animation() const { return anim_; }
  // Frame index shown now.
  int currentFrame() const { return current_; }

 private:
  void show(int index);
  Animation anim_;
  FramePtr original_;
  float loopElapsed_ = 0;
  int current_ = -1;
};

std::unique_ptr<Animate> animate(Animation animation);

}  // namespace engine
