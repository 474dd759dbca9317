#pragma once
// ScrollView: a view of fixed size onto a larger container, scrolled by dragging (vertically, horizontally or
// both), clipped to its bounds, bouncing past the edges, with a content offset set with or without animation
// and a scroll event on every change. The view swallows the touches it claims, so nothing below it hears them,
// and it claims only touches inside its visible rectangle.
//
// Controls inside (buttons, edit boxes, touch layers) hand the touches they claim on through childTouch*, so a
// drag that starts on a button still scrolls; a control asks isDragging() before it acts, so a button does not
// fire after a drag. enclosingScrollView() and visibleRectFor() tell any node whether it lies inside a scroll
// view and what part of the screen that view shows.
#include <functional>
#include <memory>
#include <optional>

#include "engine/scene/event_dispatcher.h"
#include "engine/scene/node.h"

namespace engine {

class ScrollView : public Layer {
 public:
  enum class Direction { Vertical, Horizontal, Both };
  using ScrollHandler = std::function<void(ScrollView&)>;

  // Distance a touch travels before it counts as a drag.
  static constexpr float kDragThreshold = 8;
  static constexpr float kAnimationSeconds = 0.15f;

  explicit ScrollView(Size viewSize = {}, std::unique_ptr<Node> container = nullptr);
  ~ScrollView() override;

  void setViewSize(Size s);
  Size getViewSize() const { return getContentSize(); }
  // Replaces the container (the old one is removed with cleanup); the container's content size is the
  // scrollable extent.
  Node* setContainer(std::unique_ptr<Node> container);
  Node* getContainer() const { return container_; }
  void setDirection(Direction d) { dir_ = d; }
  Direction getDirection() const { return dir_; }
  void setClippingToBounds(bool on) {
    clipping_ = on;
    if (container_) container_->setCullsChildrenToParent(on);
    changed();
  }
  bool isClippingToBounds() const { return clipping_; }
  void setBounceable(bool on) { bounce_ = on; }
  bool isBounceable() const { return bounce_; }
  void setTouchEnabled(bool on);
  bool isTouchEnabled() const { return touchEnabled_; }

  // The container's position. Without bounce the offset is held inside the allowed range.
  void setContentOffset(Vec2 offset, bool animated = false);
  void setContentOffsetInDuration(Vec2 offset, float seconds);
  Vec2 getContentOffset() const;
  // The allowed range: min shows the end (bottom or right), max (0, 0) the start of a long container. A
  // container shorter than the view rests at its top (vertical) and its left (horizontal).
  Vec2 minContainerOffset() const;
  Vec2 maxContainerOffset() const;
  void setOnScroll(ScrollHandler h) { onScroll_ = std::move(h); }

  // A touch is down on the view (or on a control inside it).
  bool isTouching() const { return tracking_; }
  // The current touch has moved past the drag threshold.
  bool isDragging() const { return dragging_; }
  // Scrolling on after a drag, bouncing back or animating to an offset.
  bool isMoving() const;

  // The visible area in world (design-canvas) coordinates.
  Rect visibleWorldRect() const;
  // Moves the content by delta, held inside the allowed range; false when it cannot move that way (at its end,
  // or while a finger holds it).
  bool scrollBy(Vec2 delta);

  // Touches claimed by a control inside.
  void childTouchBegan(const Touch& t);
  void childTouchMoved(const Touch& t);
  void childTouchEnded(const Touch& t);
  void childTouchCancelled(const Touch& t);

  void onEnter() override;
  void update(float dt) override;
  void beforeChildren(Renderer& r, const Affine& world) override;
  void afterChildren(Renderer& r, const Affine& world) override;

 private:
  enum class Source { None, Self, Child };
  bool beginTouch(const Touch& t, Source src);
  void moveTouch(const Touch& t, Source src);
  void endTouch(const Touch& t, Source src, bool cancelled);
  void applyOffset(Vec2 offset);
  Vec2 clamped(Vec2 offset) const;
  bool outOfBounds(Vec2 offset) const;
  Vec2 restingOffset(Vec2 offset) const;
  void startTween(Vec2 to, float seconds);
  void registerListener();

  Node* container_ = nullptr;
  Direction dir_ = Direction::Vertical;
  bool clipping_ = true;
  bool bounce_ = true;
  bool touchEnabled_ = true;
  ListenerId listener_ = 0;
  ScrollHandler onScroll_;

  bool tracking_ = false;
  bool dragging_ = false;
  Source source_ = Source::None;
  int touchId_ = -1;
  Vec2 lastMove_;
  Vec2 velocity_;  // units per second after release
  bool inertia_ = false;
  bool tweening_ = false;
  Vec2 tweenFrom_, tweenTo_;
  float tweenTime_ = 0, tweenDuration_ = 0;
};

// Design units the content moves for one notch of a mouse wheel.
inline constexpr float kWheelStep = 40;
// The mouse wheel turned `notches` (x right, y up) with the pointer at worldPoint: scrolls the topmost visible
// scroll view under the pointer that can move that way. False when none could.
bool scrollWheelAt(Node& root, Vec2 worldPoint, Vec2 notches);

// The nearest scroll view above `node` (its container's subtree), or null.
ScrollView* enclosingScrollView(const Node* node);
// The visible world rectangle of that scroll view; empty when the node is not inside one.
std::optional<Rect> visibleRectFor(const Node* node);

// The touch handlers of a hand-made row or icon inside a list: they never swallow, so the list still scrolls under
// a finger that began on the row, and `tap` runs when the taken touch ends without having gone
// ScrollView::kDragThreshold from its start (a finger that went farther was moving the list). `takes` says whether a
// world point is on the row (and whether the row takes touches now); with `endOnRow` the touch must also end there.
TouchHandlers tapInListHandlers(std::function<bool(Vec2)> takes, std::function<void()> tap, bool endOnRow);

}  // namespace engine
