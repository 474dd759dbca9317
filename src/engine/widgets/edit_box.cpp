/*
 * A single-line text field that takes focus on a tap, edits its text at the end and reports each
 * step to one handler. The focus lives in one slot shared by all boxes, so focusing a box first
 * blurs the previous one. Text entry arrives through insertText(), deleteBackward() and submit(),
 * which do nothing while the box is disabled. draw() shows the text or the placeholder, and a
 * blinking caret while focused.
 */
#include "engine/widgets/edit_box.h"

#include <cmath>

#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/render/renderer.h"
#include "engine/widgets/scroll_view.h"

namespace engine {

namespace {

WeakHandle<EditBox>& focusSlot() {
  static WeakHandle<EditBox> h;
  return h;
}

std::string cutToChars(const std::string& s, int chars) {
  // A limit of 0 means no limit. Length is counted in code points, not bytes, so a two-byte letter
  // counts as one and is not cut in half.
  if (chars <= 0) return s;
  auto cps = decodeUtf8(s);
  if (static_cast<int>(cps.size()) <= chars) return s;
  std::string out;
  for (int i = 0; i < chars; ++i) out += encodeUtf8(cps[static_cast<size_t>(i)]);
  return out;
}

}  // namespace

EditBox::EditBox() { setAnchorPoint({0.5f, 0.5f}); }

EditBox::EditBox(Size size, const std::string& backgroundFrame, Insets insets) : EditBox() {
  setContentSize(size);
  background_ = backgroundFrame;
  insets_ = insets;
}

void EditBox::setText(std::string text) {
  // A single line: line breaks from a paste become spaces.
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // Setting the text directly emits no event; Changed comes from insertText() and
  // deleteBackward().
  text_ = cutToChars(text, maxLength_);
}

void EditBox::setMaxLength(int chars) {
  maxLength_ = chars < 0 ? 0 : chars;
  text_ = cutToChars(text_, maxLength_);
}

void EditBox::setEnabled(bool on) {
  Control::setEnabled(on);
  // blur() does not check the enabled flag, so a focused box still sends Ended here.
  if (!on) blur();
}

EditBox* EditBox::focused() { return focusSlot().get(); }

bool EditBox::isFocused() const { return focused() == this; }

void EditBox::focus() {
  if (!isEnabled() || isFocused()) return;
  // The other box blurs first, so its Ended comes before this box's Began.
  if (EditBox* other = focused()) other->blur();
  focusSlot() = WeakHandle<EditBox>(this);
  emit(Event::Began);
}

void EditBox::blur() {
  if (!isFocused()) return;
  // The slot is emptied before the event, so a handler that calls blur() again returns at once.
  focusSlot().reset();
  emit(Event::Ended);
}

void EditBox::insertText(const std::string& utf8) {
  if (!isEnabled()) return;
  std::string before = text_;
  setText(text_ + utf8);
  // Text cut off by the limit is no change: with a limit of 5, adding "x" to "hello" leaves
  // "hello" and sends nothing.
  if (text_ != before) emit(Event::Changed);
}

void EditBox::deleteBackward() {
  if (!isEnabled() || text_.empty()) return;
  // Removes a whole code point; dropping one byte could leave broken UTF-8.
  auto cps = decodeUtf8(text_);
  cps.pop_back();
  std::string out;
  for (char32_t c : cps) out += encodeUtf8(c);
  text_ = out;
  emit(Event::Changed);
}

void EditBox::submit() {
  if (!isEnabled()) return;
  // Return is sent while the box still has focus, and the blur then adds Ended.
  emit(Event::Return);
  blur();
}

void EditBox::emit(Event e) {
  if (!onEvent_) return;
  // The copy keeps the function alive if the handler replaces it during the call.
  EventHandler h = onEvent_;
  guard("edit box handler", [&] { h(*this, e); });
}

void EditBox::registerListener() {
  if (!directorAlive()) return;
  auto& ev = director().events();
  if (listener_ != 0 && ev.hasListener(listener_)) return;
  TouchHandlers h;
  h.hits = [this](Vec2 world) {
    if (!isEnabled() || !isVisibleUpToRoot()) return false;
    Vec2 p = convertToNodeSpace(world);
    Size s = getContentSize();
    if (p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height) return false;
    auto visible = visibleRectFor(this);
    return !visible || visible->contains(world);
  };
  // Takes its own copy of the hit test, because h is moved into the dispatcher below.
  h.began = [this, hits = h.hits](const Touch& t) {
    if (!hits(t.location)) return false;
    if (ScrollView* sv = enclosingScrollView(this)) sv->childTouchBegan(t);
    return true;
  };
  h.moved = [this](const Touch& t) {
    if (ScrollView* sv = enclosingScrollView(this)) sv->childTouchMoved(t);
  };
  h.ended = [this](const Touch& t) {
    ScrollView* sv = enclosingScrollView(this);
    // Read before the view hears the end of the touch, which may reset its dragging state.
    bool dragged = sv && sv->isDragging();
    if (sv) sv->childTouchEnded(t);
    Vec2 p = convertToNodeSpace(t.location);
    Size s = getContentSize();
    // Focus is taken on release, not on press, so a scroll that starts on the field does not focus
    // it.
    if (!dragged && p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height) focus();
  };
  h.cancelled = [this](const Touch& t) {
    if (ScrollView* sv = enclosingScrollView(this)) sv->childTouchCancelled(t);
  };
  h.swallow = true;
  listener_ = ev.addTouchListener(this, std::move(h));
}

void EditBox::onEnter() {
  Control::onEnter();
  registerListener();
}

void EditBox::onExit() {
  blur();
  Control::onExit();
}

void EditBox::cleanup() {
  // Empties the slot directly instead of calling blur(), so cleanup itself sends no Ended to the
  // handler.
  if (isFocused()) focusSlot().reset();
  Control::cleanup();
}

void EditBox::draw(Renderer& r, const Affine& world, Color4 displayed) {
  Size s = getContentSize();
  if (!background_.empty()) {
    FramePtr frame = SpriteFrameCache::instance().frame(background_);
    Color4 tint = displayed;
    if (!isEnabled())
      tint = {static_cast<uint8_t>(tint.r * 3 / 5), static_cast<uint8_t>(tint.g * 3 / 5),
              static_cast<uint8_t>(tint.b * 3 / 5), tint.a};
    drawNineSlice(r, *frame, insets_, Rect({0, 0}, s), world, tint);
  }
  bool showPlaceholder = text_.empty();
  const std::string& shown = showPlaceholder ? placeholder_ : text_;
  // A tenth of the width, at most 10: a width of 60 gives 6, a width of 200 gives 10.
  float pad = std::min(10.0f, s.width / 10);
  float textRight = pad;
  if (!shown.empty()) {
    TextKey key{shown, font_, 0, HAlign::Left, false};
    if (!block_ || !(key == blockKey_)) {
      block_ = textBlock(key);
      blockKey_ = key;
    }
    Color3 c = showPlaceholder ? placeholderColor_ : fontColor_;
    Color4 tint{static_cast<uint8_t>(displayed.r * c.r / 255), static_cast<uint8_t>(displayed.g * c.g / 255),
                static_cast<uint8_t>(displayed.b * c.b / 255), displayed.a};
    // Text longer than the field shows its end, where the typing happens.
    float avail = s.width - 2 * pad;
    float w = block_->blockWidth;
    // With width 200, pad 10 and text 250 wide, x is -60 and the text ends at 190. A long
    // placeholder keeps its start visible instead.
    float x = w > avail && !showPlaceholder ? s.width - pad - w : pad;
    // Cuts off the part of a long text that would run outside the padding.
    r.pushClip(world.applyRect(Rect(pad, 0, std::max(0.0f, avail), s.height)));
    drawTextBlock(r, *block_, Rect(x, 0, w, s.height), VAlign::Center, world, tint);
    r.popClip();
    // Over a placeholder the caret stays at the left padding, where the first character will
    // appear.
    if (!showPlaceholder) textRight = std::min(x + w, s.width - pad);
  }
  // The caret shows for the first half of each second of the monotonic clock, so blinking needs no
  // timer or stored state.
  if (isFocused() && std::fmod(clock().monotonic(), 1.0) < 0.5) {
    float h = lineHeight(font_);
    // The caret is 2 wide and 2 shorter than the line at each end: height 50 and line height 30
    // give y 12 and height 26.
    r.fillRect(Rect(textRight + 1, (s.height - h) / 2 + 2, 2, h - 4), world, displayed);
  }
}

}  // namespace engine
