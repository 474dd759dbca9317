/*
 * Draws a button from its per-state looks and turns a touch sequence into a handler call. Entering
 * the scene registers the touch listener; began claims a touch, moved keeps the highlight and the
 * drag flag current, and ended decides whether it was a press. Each phase is also passed to an
 * enclosing scroll view, whose dragging state can cancel the press. getState() combines the
 * enabled flag and the highlight, and draw() picks the look from it.
 */
#include "engine/widgets/button.h"

#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/widgets/label.h"
#include "engine/render/renderer.h"
#include "engine/widgets/scroll_view.h"

namespace engine {

namespace {

// The enum values 0 to 2 are the positions in looks_, so a new state needs a larger array.
size_t idx(Button::State s) { return static_cast<size_t>(s); }

// The products are computed as int, so they do not wrap at 255; num must not exceed den for the
// result to fit. Alpha is kept.
Color4 scaled(Color4 c, int num, int den) {
  return {static_cast<uint8_t>(c.r * num / den), static_cast<uint8_t>(c.g * num / den),
          static_cast<uint8_t>(c.b * num / den), c.a};
}

Color4 times(Color4 a, Color3 b) {
  return {static_cast<uint8_t>(a.r * b.r / 255), static_cast<uint8_t>(a.g * b.g / 255),
          static_cast<uint8_t>(a.b * b.b / 255), a.a};
}

}  // namespace

Button::Button() { setAnchorPoint({0.5f, 0.5f}); }

Button::Button(const std::string& frameName, Size preferredSize, Insets insets) : Button() {
  insets_ = insets;
  looks_[idx(State::Normal)].frame = frameName;
  Size s = preferredSize;
  // One missing side is enough to take both sides from the frame.
  if ((s.width <= 0 || s.height <= 0) && !frameName.empty()) s = SpriteFrameCache::instance().frame(frameName)->size;
  setContentSize(s);
}

void Button::setBackground(State s, const std::string& frameName) {
  looks_[idx(s)].frame = frameName;
  // Only a button with no size yet adopts the picture's size; a later picture leaves the size as
  // it is.
  if (s == State::Normal && getContentSize() == Size() && !frameName.empty()) {
    setContentSize(SpriteFrameCache::instance().frame(frameName)->size);
  }
}

std::string Button::getBackgroundFrameName(State s) const {
  const auto& own = looks_[idx(s)].frame;
  return own.empty() ? looks_[idx(State::Normal)].frame : own;
}

void Button::setPreferredSize(Size s) { setContentSize(s); }

void Button::setTitle(State s, std::string title) {
  looks_[idx(s)].title = std::move(title);
  // Tells a title deliberately set to empty from one never set; only the latter falls back to the
  // normal title.
  looks_[idx(s)].hasTitle = true;
  if (getContentSize() == Size() && s == State::Normal) {
    // A button with neither picture nor size is as large as its title with a margin.
    TextLayout l = layoutText(looks_[idx(s)].title, font_, 0);
    // The margins are totals for both sides: a 100 by 30 text gives a 124 by 42 button.
    setContentSize(Size(l.width + 24, l.height + 12));
  }
}

const std::string& Button::getTitle(State s) const {
  const auto& own = looks_[idx(s)];
  return own.hasTitle ? own.title : looks_[idx(State::Normal)].title;
}

void Button::setTitleColor(State s, Color3 c) { looks_[idx(s)].titleColor = c; }

Color3 Button::getTitleColor(State s) const {
  if (looks_[idx(s)].titleColor) return *looks_[idx(s)].titleColor;
  Color3 normal = looks_[idx(State::Normal)].titleColor.value_or(kWhite);
  if (s == State::Disabled) {
    return {static_cast<uint8_t>(normal.r * 3 / 5), static_cast<uint8_t>(normal.g * 3 / 5),
            static_cast<uint8_t>(normal.b * 3 / 5)};
  }
  return normal;
}

void Button::setEnabled(bool on) {
  Control::setEnabled(on);
  // Otherwise a button disabled during a press would show as highlighted when enabled again.
  if (!on) highlighted_ = false;
}

Button::State Button::getState() const {
  if (!isEnabled()) return State::Disabled;
  return highlighted_ ? State::Highlighted : State::Normal;
}

void Button::setSwallowTouches(bool on) {
  swallow_ = on;
  // The listener took its swallow flag at registration, so a registered one has to be told of the
  // change.
  if (listener_ != 0 && directorAlive()) director().events().setSwallowTouches(listener_, on);
}

bool Button::inside(Vec2 world) const {
  Vec2 p = convertToNodeSpace(world);
  Size s = getContentSize();
  return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
}

bool Button::acceptsTouchAt(Vec2 world) const {
  if (!isEnabled() || !isVisibleUpToRoot() || !inside(world)) return false;
  // Both rectangles are in world space, so they are tested with the unconverted point.
  if (clip_ && !clip_->contains(world)) return false;
  if (auto visible = visibleRectFor(this); visible && !visible->contains(world)) return false;
  return true;
}

bool Button::activate() {
  if (!isEnabled() || !onUp_) return false;
  // The handler may drop the last reference to itself (a layout rebuilt under it); call a copy.
  Handler h = onUp_;
  return guard("button handler", [&] { h(*this); });
}

void Button::registerListener() {
  if (!directorAlive()) return;
  auto& ev = director().events();
  // onEnter() can run again for the same button; a listener that still exists is kept, so a touch
  // is not handled twice.
  if (listener_ != 0 && ev.hasListener(listener_)) return;
  TouchHandlers h;
  h.began = [this](const Touch& t) { return began(t); };
  h.hits = [this](Vec2 p) { return acceptsTouchAt(p); };
  h.moved = [this](const Touch& t) { moved(t); };
  h.ended = [this](const Touch& t) { ended(t); };
  h.cancelled = [this](const Touch& t) { cancelled(t); };
  h.swallow = swallow_;
  listener_ = ev.addTouchListener(this, std::move(h));
}

void Button::onEnter() {
  Control::onEnter();
  registerListener();
}

bool Button::began(const Touch& t) {
  if (!acceptsTouchAt(t.location)) return false;
  highlighted_ = true;
  // Left over from an earlier scroll, the flag would block this press.
  dragCancelled_ = false;
  if (ScrollView* sv = enclosingScrollView(this)) sv->childTouchBegan(t);
  return true;
}

void Button::moved(const Touch& t) {
  ScrollView* sv = enclosingScrollView(this);
  // The view gets the move first, so isDragging() already takes it into account. Once set,
  // dragCancelled_ holds until the next began, and sliding back onto the button does not revive
  // the press.
  if (sv) sv->childTouchMoved(t);
  if (sv && sv->isDragging()) dragCancelled_ = true;
  highlighted_ = !dragCancelled_ && isEnabled() && inside(t.location);
}

void Button::ended(const Touch& t) {
  ScrollView* sv = enclosingScrollView(this);
  // Asked before the view hears the end: a touch that dragged the list is a scroll, not a press.
  bool dragged = dragCancelled_ || (sv && sv->isDragging());
  if (sv) sv->childTouchEnded(t);
  // Cleared before the handler runs, so the handler does not see its button as highlighted.
  highlighted_ = false;
  if (dragged || !isEnabled() || !inside(t.location)) return;
  if (onUp_) {
    Handler h = onUp_;
    h(*this);
  }
}

void Button::cancelled(const Touch& t) {
  if (ScrollView* sv = enclosingScrollView(this)) sv->childTouchCancelled(t);
  highlighted_ = false;
}

void Button::draw(Renderer& r, const Affine& world, Color4 displayed) {
  State s = getState();
  Size size = getContentSize();
  Rect box({0, 0}, size);
  std::string frameName = getBackgroundFrameName(s);
  if (!frameName.empty()) {
    Color4 tint = displayed;
    // Without a picture of its own, a state shows the normal one darkened or greyed.
    if (looks_[idx(s)].frame.empty()) {
      // With a displayed channel of 255, highlighted gives 204 and disabled 140.
      if (s == State::Highlighted) tint = scaled(displayed, 4, 5);
      if (s == State::Disabled) tint = scaled(displayed, 11, 20);
    }
    FramePtr frame = SpriteFrameCache::instance().frame(frameName);
    drawNineSlice(r, *frame, insets_, box, world, tint);
  }
  const std::string& title = getTitle(s);
  if (title.empty()) return;
  TextKey key{title, font_, 0, HAlign::Center, outline_.has_value()};
  // The text block is rebuilt only when the title, the font or the presence of an outline changes.
  // Colours are applied at drawing time and need no new block.
  if (!titleBlock_ || !(key == titleKey_)) {
    titleBlock_ = textBlock(key);
    titleKey_ = key;
  }
  float bw = titleBlock_->blockWidth;
  // The box is as wide as the text, so a title wider than the button sticks out equally on both
  // sides: width 100 and text 120 give x = -10.
  Rect titleBox((size.width - bw) / 2, 0, bw, size.height);
  std::optional<Color4> outline;
  // The outline's alpha is scaled by the displayed alpha, so it fades together with the button.
  if (outline_)
    outline = Color4{outline_->r, outline_->g, outline_->b, static_cast<uint8_t>(outline_->a * displayed.a / 255)};
  drawTextBlock(r, *titleBlock_, titleBox, VAlign::Center, world, times(displayed, getTitleColor(s)), outline);
}

}  // namespace engine
