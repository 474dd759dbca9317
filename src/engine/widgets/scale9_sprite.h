#pragma once
// Nine-slice sprite: the frame's corners keep their size, its edges stretch along one axis and its centre along
// both, to fill the preferred size. Insets are in frame pixels; a frame with no art draws one placeholder panel.
#include <array>
#include <string>

#include "engine/scene/node.h"
#include "engine/render/sprite_frames.h"

namespace engine {

struct Insets {
  float left = 0, top = 0, right = 0, bottom = 0;
  constexpr Insets() = default;
  constexpr explicit Insets(float all) : left(all), top(all), right(all), bottom(all) {}
  constexpr Insets(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
  constexpr bool operator==(const Insets&) const = default;
};

struct NineSlicePart {
  Rect src;  // frame pixels, top-left origin
  Rect dst;  // node space, y up
};

// The nine parts, top row first, left to right; parts of zero area are left out (count says how many).
// Insets larger than half the frame are cut to half; caps larger than the target shrink in proportion.
struct NineSliceParts {
  std::array<NineSlicePart, 9> parts;
  int count = 0;
};
NineSliceParts nineSliceParts(Size frameSize, Insets insets, Size target);

class Scale9Sprite : public Node {
 public:
  Scale9Sprite();
  // Preferred size defaults to the frame's size.
  explicit Scale9Sprite(const std::string& frameName, Insets insets = Insets());

  void setSpriteFrame(const std::string& frameName);
  const FramePtr& getSpriteFrame() const { return frame_; }
  std::string getSpriteFrameName() const { return frame_ ? frame_->name : std::string(); }
  void setInsets(Insets insets) {
    insets_ = insets;
    changed();
  }
  Insets getInsets() const { return insets_; }
  void setPreferredSize(Size s) { setContentSize(s); }
  Size getPreferredSize() const { return getContentSize(); }

  void draw(Renderer& r, const Affine& world, Color4 displayed) override;

 private:
  FramePtr frame_;
  Insets insets_;
};

// The drawing itself, shared with controls that paint a nine-slice background without a child node.
void drawNineSlice(Renderer& r, const SpriteFrame& frame, Insets insets, const Rect& local, const Affine& world,
                   Color4 tint);

}  // namespace engine
