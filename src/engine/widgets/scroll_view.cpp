/*
 * Scrolls by moving a container node inside a fixed view: the content offset is simply the
 * container's position. Touches come in from the view's own listener or from controls inside it,
 * and both run through the same begin, move and end steps, which accept one touch from one source
 * at a time. Letting go starts inertia or a spring back, which the per-frame update carries on
 * until it settles. Free functions find the views around a node, route the mouse wheel and build
 * tap handlers for list rows.
 */
#include "engine/widgets/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {
float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
}  // namespace

ScrollView::ScrollView(Size viewSize, std::unique_ptr<Node> container) {
  setContentSize(viewSize);
  if (!container) {
    container = std::make_unique<Layer>();
    container->setContentSize(viewSize);
  }
  setContainer(std::move(container));
}

ScrollView::~ScrollView() = default;

void ScrollView::setViewSize(Size s) { setContentSize(s); }

// The node tree owns the container and the returned pointer only refers to it. Null leaves the
// view without one, which the scrolling methods check for.
Node* ScrollView::setContainer(std::unique_ptr<Node> container) {
  if (container_) removeChild(container_);
  container_ = nullptr;
  if (!container) return nullptr;
  // The offset arithmetic takes the position to be the lower left corner, so the anchor must stay
  // at (0, 0).
  container->setAnchorPoint({0, 0});
  container->setPosition(0, 0);
  container_ = addChild(std::move(container));
  // What the clip hides is not walked at all.
  container_->setCullsChildrenToParent(clipping_);
  return container_;
}

void ScrollView::setTouchEnabled(bool on) {
  touchEnabled_ = on;
  if (!on) {
    if (listener_ != 0 && directorAlive()) director().events().removeListener(listener_);
    listener_ = 0;
    // Forgets the touch in progress, so later moves of that finger are ignored even if touch is
    // switched on again.
    tracking_ = false;
    dragging_ = false;
    source_ = Source::None;
  } else if (isRunning()) {
    registerListener();
  }
}

void ScrollView::registerListener() {
  if (!touchEnabled_ || !directorAlive()) return;
  auto& ev = director().events();
  // Entering the scene and switching touch on both come here; a listener that is still registered
  // is kept, so touches are not handled twice.
  if (listener_ != 0 && ev.hasListener(listener_)) return;
  TouchHandlers h;
  h.began = [this](const Touch& t) { return beginTouch(t, Source::Self); };
  h.hits = [this](Vec2 p) { return touchEnabled_ && isVisibleUpToRoot() && visibleWorldRect().contains(p); };
  h.moved = [this](const Touch& t) { moveTouch(t, Source::Self); };
  h.ended = [this](const Touch& t) { endTouch(t, Source::Self, false); };
  h.cancelled = [this](const Touch& t) { endTouch(t, Source::Self, true); };
  h.swallow = true;
  listener_ = ev.addTouchListener(this, std::move(h));
}

void ScrollView::onEnter() {
  Layer::onEnter();
  registerListener();
  scheduleUpdate();
}

Vec2 ScrollView::getContentOffset() const { return container_ ? container_->getPosition() : Vec2(); }

// For a view 100 high, content of 300 gives a lowest y of -200, where the top edges meet, and 0 is
// the highest, where the bottom edges meet. Content of 60 gives 40 for both, so it has one resting
// place.
Vec2 ScrollView::minContainerOffset() const {
  if (!container_) return {};
  Size vs = getViewSize();
  Size cs = container_->getContentSize();
  float w = cs.width * container_->getScaleX(), h = cs.height * container_->getScaleY();
  float minX = vs.width - w, minY = vs.height - h;
  if (minX > 0) minX = 0;  // short rows rest at the left
  return {minX, minY};     // short lists rest at the top: min == max == view height - content height
}

Vec2 ScrollView::maxContainerOffset() const {
  if (!container_) return {};
  Vec2 mn = minContainerOffset();
  // Never below the minimum, as std::clamp requires of its bounds.
  return {0, std::max(0.0f, mn.y)};
}

// Only the axes that the direction allows are held in range; the other one passes through
// unchanged.
Vec2 ScrollView::clamped(Vec2 o) const {
  Vec2 mn = minContainerOffset(), mx = maxContainerOffset();
  if (dir_ != Direction::Vertical) o.x = std::clamp(o.x, mn.x, mx.x);
  if (dir_ != Direction::Horizontal) o.y = std::clamp(o.y, mn.y, mx.y);
  return o;
}

bool ScrollView::outOfBounds(Vec2 o) const { return !(clamped(o) == o); }

Vec2 ScrollView::restingOffset(Vec2 o) const { return clamped(o); }

bool ScrollView::isMoving() const { return inertia_ || tweening_; }

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
  // With bounce on, a caller may set an offset outside the range, and it is applied as given.
  if (!bounce_) offset = clamped(offset);
  inertia_ = false;
  if (animated) {
    startTween(offset, kAnimationSeconds);
    return;
  }
  tweening_ = false;
  applyOffset(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float seconds) {
  if (!bounce_) offset = clamped(offset);
  inertia_ = false;
  if (seconds <= 0) {
    tweening_ = false;
    applyOffset(offset);
    return;
  }
  startTween(offset, seconds);
}

void ScrollView::startTween(Vec2 to, float seconds) {
  tweening_ = true;
  // Starts from where the container is now, so an animation that replaces a running one does not
  // jump.
  tweenFrom_ = getContentOffset();
  tweenTo_ = to;
  tweenTime_ = 0;
  tweenDuration_ = seconds;
}

void ScrollView::applyOffset(Vec2 o) {
  // An unchanged offset returns early, so the scroll handler hears only real moves. The position
  // is set first, so the handler reads the new offset.
  if (!container_ || container_->getPosition() == o) return;
  container_->setPosition(o);
  if (onScroll_) guard("scroll view: scroll handler", [&] { onScroll_(*this); });
}

Rect ScrollView::visibleWorldRect() const { return getNodeToWorldTransform().applyRect(Rect({0, 0}, getViewSize())); }

bool ScrollView::beginTouch(const Touch& t, Source src) {
  if (!touchEnabled_ || !isVisibleUpToRoot()) return false;
  if (tracking_) {
    // A control inside already handed this touch on: the view claims it too, only so it cannot fall through
    // to what lies below; the control keeps feeding it.
    return src == Source::Self && source_ == Source::Child && t.id == touchId_;
  }
  if (!visibleWorldRect().contains(t.location)) return false;
  tracking_ = true;
  dragging_ = false;
  source_ = src;
  touchId_ = t.id;
  // Putting a finger down stops the content where it is, whether it was coasting or animating.
  inertia_ = false;
  tweening_ = false;
  velocity_ = {};
  lastMove_ = {};
  return true;
}

void ScrollView::moveTouch(const Touch& t, Source src) {
  if (!tracking_ || src != source_ || t.id != touchId_ || !container_) return;
  if (!dragging_) {
    // The distance counts both axes, even one that is locked. Once it is passed, movement is taken
    // from the previous location, so the content does not jump by the threshold.
    if (length(t.location - t.startLocation) < kDragThreshold) return;
    dragging_ = true;
  }
  Vec2 delta = t.location - t.previousLocation;
  if (dir_ == Direction::Vertical) delta.x = 0;
  if (dir_ == Direction::Horizontal) delta.y = 0;
  Vec2 cur = getContentOffset();
  Vec2 next = cur + delta;
  if (bounce_) {
    // Past an edge the content follows the finger at half speed.
    Vec2 c = clamped(next);
    // The whole step is halved, including the part still inside the range: from -4 with a limit of
    // 0, a move of 10 gives 1, not 6.
    if (c.x != next.x) next.x = cur.x + delta.x * 0.5f;
    if (c.y != next.y) next.y = cur.y + delta.y * 0.5f;
  } else {
    next = clamped(next);
  }
  lastMove_ = delta;
  applyOffset(next);
}

void ScrollView::endTouch(const Touch& t, Source src, bool cancelled) {
  if (!tracking_ || src != source_ || t.id != touchId_) return;
  // The dragging flag is left set until the next touch begins, so a control that asks after the
  // release still learns that this was a drag.
  tracking_ = false;
  source_ = Source::None;
  touchId_ = -1;
  if (dragging_ && !cancelled && length(lastMove_) > 0) {
    // Treats the last move as one frame at 60 per second: 5 units become 300 units per second.
    velocity_ = lastMove_ * 60.0f;
    inertia_ = true;
  } else if (outOfBounds(getContentOffset())) {
    startTween(restingOffset(getContentOffset()), 0.2f);
  }
}

void ScrollView::childTouchBegan(const Touch& t) { beginTouch(t, Source::Child); }
void ScrollView::childTouchMoved(const Touch& t) { moveTouch(t, Source::Child); }
void ScrollView::childTouchEnded(const Touch& t) { endTouch(t, Source::Child, false); }
void ScrollView::childTouchCancelled(const Touch& t) { endTouch(t, Source::Child, true); }

void ScrollView::update(float dt) {
  if (!container_ || dt <= 0) return;
  // An animation takes precedence over inertia and ends the step here.
  if (tweening_) {
    tweenTime_ += dt;
    float k = tweenDuration_ > 0 ? std::min(1.0f, tweenTime_ / tweenDuration_) : 1.0f;
    // Ease-out curve: halfway through the time, three quarters of the way is done.
    float e = 1 - (1 - k) * (1 - k);
    applyOffset(tweenFrom_ + (tweenTo_ - tweenFrom_) * e);
    if (k >= 1) tweening_ = false;
    return;
  }
  if (!inertia_ || tracking_) return;
  Vec2 next = getContentOffset() + velocity_ * dt;
  float frames = dt * 60.0f;
  // Raising the factor to the number of 60ths passed makes the slowdown independent of frame rate:
  // a step of 1/30 s keeps 0.95 squared, about 0.90.
  velocity_ = velocity_ * std::pow(0.95f, frames);
  if (!bounce_) {
    Vec2 c = clamped(next);
    // Without bounce each axis stops by itself at its edge, while the other may go on.
    if (c.x != next.x) velocity_.x = 0;
    if (c.y != next.y) velocity_.y = 0;
    next = c;
  } else if (outOfBounds(next)) {
    velocity_ = velocity_ * std::pow(0.5f, frames);  // past the edge it slows hard, then springs back
  }
  applyOffset(next);
  // Below 20 units per second the motion ends, and content left past an edge is animated back into
  // range.
  if (length(velocity_) < 20) {
    inertia_ = false;
    if (outOfBounds(getContentOffset())) startTween(restingOffset(getContentOffset()), 0.2f);
  }
}

// The clip pushed here is popped in afterChildren under the same flag, so the two calls must stay
// paired.
void ScrollView::beforeChildren(Renderer& r, const Affine& world) {
  if (clipping_) r.pushClip(world.applyRect(Rect({0, 0}, getViewSize())));
}

void ScrollView::afterChildren(Renderer& r, const Affine&) {
  if (clipping_) r.popClip();
}

// The search begins at the parent, so a scroll view passed in is not its own answer.
// visibleRectFor relies on this to climb from view to view.
ScrollView* enclosingScrollView(const Node* node) {
  for (Node* p = node ? node->getParent() : nullptr; p; p = p->getParent()) {
    if (auto* sv = dynamic_cast<ScrollView*>(p)) return sv;
  }
  return nullptr;
}

std::optional<Rect> visibleRectFor(const Node* node) {
  std::optional<Rect> out;
  // Nested views: what shows is the overlap of every view on the way up.
  for (ScrollView* sv = enclosingScrollView(node); sv; sv = enclosingScrollView(sv)) {
    Rect r = sv->visibleWorldRect();
    if (!out) {
      out = r;
      continue;
    }
    float x0 = std::max(out->minX(), r.minX()), y0 = std::max(out->minY(), r.minY());
    float x1 = std::min(out->maxX(), r.maxX()), y1 = std::min(out->maxY(), r.maxY());
    // Views that do not overlap give a rectangle of zero size, which differs from no value at all,
    // the result outside any scroll view.
    out = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
  }
  return out;
}

bool ScrollView::scrollBy(Vec2 delta) {
  if (!container_ || tracking_) return false;
  if (dir_ == Direction::Vertical) delta.x = 0;
  if (dir_ == Direction::Horizontal) delta.y = 0;
  Vec2 from = getContentOffset();
  // At the end of the range the clamped target equals the current offset, and the false that
  // follows lets the wheel search try another view.
  Vec2 to = clamped(from + delta);
  if (to == from) return false;
  inertia_ = false;
  tweening_ = false;
  applyOffset(to);
  return true;
}

namespace {

// The view that shows `point` and lies on top: children are searched last-drawn first, a view's own content
// before the view itself, so an inner list wins over the page around it.
bool wheelInto(Node& node, Vec2 point, Vec2 delta) {
  // A hidden node rules out its whole subtree.
  if (!node.isVisible()) return false;
  const auto& children = node.getChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (wheelInto(**it, point, delta)) return true;
  auto* view = dynamic_cast<ScrollView*>(&node);
  if (!view || !view->isTouchEnabled() || !view->visibleWorldRect().contains(point)) return false;
  return view->scrollBy(delta);
}

}  // namespace

bool scrollWheelAt(Node& root, Vec2 worldPoint, Vec2 notches) {
  // Wheel up shows what lies above (the container moves down), wheel right what lies to the right.
  const Vec2 delta{-notches.x * kWheelStep, -notches.y * kWheelStep};
  return wheelInto(root, worldPoint, delta);
}

TouchHandlers tapInListHandlers(std::function<bool(Vec2)> takes, std::function<void()> tap, bool endOnRow) {
  struct Taken {
    int id = -1;         // the taken touch, -1 while none
    bool moved = false;  // it went as far as a drag
  };
  // The handlers are separate function objects, so they share the state through one pointer that
  // lives as long as any of them.
  auto taken = std::make_shared<Taken>();
  auto farFromStart = [](const Touch& t) { return length(t.location - t.startLocation) >= ScrollView::kDragThreshold; };
  TouchHandlers h;
  h.hits = takes;
  h.began = [taken, takes](const Touch& t) {
    if (!takes(t.getLocation())) return false;
    *taken = {t.id, false};
    return true;
  };
  h.moved = [taken, farFromStart](const Touch& t) {
    // The flag stays set, so a finger that went far and came back is still no tap.
    if (t.id == taken->id && farFromStart(t)) taken->moved = true;
  };
  // Moves `takes` away, so the handlers above must have made their copies before this.
  h.ended = [taken, farFromStart, takes = std::move(takes), tap = std::move(tap), endOnRow](const Touch& t) {
    if (t.id != taken->id) return;
    taken->id = -1;
    // The distance is measured again here, as the touch may end at a place that no move reported.
    if (taken->moved || farFromStart(t) || (endOnRow && !takes(t.getLocation()))) return;
    tap();
  };
  h.cancelled = [taken](const Touch& t) {
    if (t.id == taken->id) taken->id = -1;
  };
  h.swallow = false;
  return h;
}

}  // namespace engine
