/*
 * Splits a frame into a grid of up to nine source and target rectangles and draws each with the
 * same transform and tint. The geometry is a pure function of frame size, insets and target size,
 * worked out again on every draw, so a change of size or insets needs no cached state to be
 * refreshed. The sprite class only holds a frame and its insets and hands its content rectangle to
 * the shared drawing function.
 */
#include "engine/widgets/scale9_sprite.h"

#include <algorithm>

namespace engine {

NineSliceParts nineSliceParts(Size frameSize, Insets in, Size target) {
  NineSliceParts out;
  float fw = frameSize.width, fh = frameSize.height;
  // Cutting each inset to half the frame keeps the source columns in order: for a frame 40 wide,
  // insets of 30 and 30 become 20 and 20, and the middle column has no width.
  float l = std::clamp(in.left, 0.0f, fw / 2), r = std::clamp(in.right, 0.0f, fw / 2);
  float t = std::clamp(in.top, 0.0f, fh / 2), b = std::clamp(in.bottom, 0.0f, fh / 2);
  float tw = target.width, th = target.height;
  // Caps wider than the target shrink together so the picture never turns inside out.
  float dl = l, dr = r, dt = t, db = b;
  if (l + r > tw && l + r > 0) {
    // Only the target caps shrink; the source caps stay whole and are drawn squeezed. Caps of 30
    // and 10 in a target 20 wide become 15 and 5. Taking the second by subtraction makes the two
    // fill the target.
    dl = tw * l / (l + r);
    dr = tw - dl;
  }
  if (t + b > th && t + b > 0) {
    dt = th * t / (t + b);
    db = th - dt;
  }
  const float srcX[4] = {0, l, fw - r, fw};
  const float srcY[4] = {0, t, fh - b, fh};  // top to bottom
  const float dstX[4] = {0, dl, tw - dr, tw};
  // The source counts down from the top and the target up from the bottom, so this list falls. For
  // height 100 with caps 10 and 20 it is 100, 90, 20, 0, and the top row covers 90 to 100.
  const float dstY[4] = {th, th - dt, db, 0};  // top to bottom, y up
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      Rect src(srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);
      Rect dst(dstX[col], dstY[row + 1], dstX[col + 1] - dstX[col], dstY[row] - dstY[row + 1]);
      // Parts are packed without gaps, so an index in the result does not tell the grid cell. With
      // all insets 0 only the centre remains.
      if (src.size.width <= 0 || src.size.height <= 0 || dst.size.width <= 0 || dst.size.height <= 0) continue;
      out.parts[static_cast<size_t>(out.count++)] = {src, dst};
    }
  }
  return out;
}

void drawNineSlice(Renderer& r, const SpriteFrame& frame, Insets insets, const Rect& local, const Affine& world,
                   Color4 tint) {
  if (frame.placeholder()) {
    drawPlaceholder(r, frame, local, world, tint);
    return;
  }
  NineSliceParts parts = nineSliceParts(frame.size, insets, local.size);
  for (int i = 0; i < parts.count; ++i) {
    const auto& p = parts.parts[static_cast<size_t>(i)];
    // The parts are computed from a corner at (0, 0), so they are moved to where the local
    // rectangle begins.
    Rect dst(local.minX() + p.dst.minX(), local.minY() + p.dst.minY(), p.dst.size.width, p.dst.size.height);
    drawFrame(r, frame, p.src, dst, world, tint);
  }
}

Scale9Sprite::Scale9Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Scale9Sprite::Scale9Sprite(const std::string& frameName, Insets insets) : Scale9Sprite() {
  insets_ = insets;
  setSpriteFrame(frameName);
}

void Scale9Sprite::setSpriteFrame(const std::string& frameName) {
  // Counts as first whenever no frame is held, also after an empty name has cleared it. The size
  // check below then still protects a size that was set earlier.
  bool first = !frame_;
  frame_ = frameName.empty() ? nullptr : SpriteFrameCache::instance().frame(frameName);
  // A new picture keeps the size the caller asked for; the first one gives the starting size.
  if (first && frame_ && getContentSize() == Size()) setContentSize(frame_->size);
  changed();
}

void Scale9Sprite::draw(Renderer& r, const Affine& world, Color4 displayed) {
  if (!frame_) return;
  drawNineSlice(r, *frame_, insets_, Rect({0, 0}, getContentSize()), world, displayed);
}

}  // namespace engine
