/*
 * Turns a list of text, breaks, images and custom nodes into wrapped lines of child nodes. The
 * calls that edit the list or the size end in a layout pass, which first gathers measured pieces
 * into lines, then sums the line heights, and only then creates labels and sprites, because
 * positions run down from a top edge that is unknown until the sum is done. One holder node
 * carries all the output and is replaced on each pass, while custom nodes are carried over from
 * the old holder to the new one.
 */
#include "engine/widgets/rich_text.h"

#include <algorithm>

#include "engine/widgets/sprite.h"

namespace engine {

namespace {

// Strips plain spaces only; tabs and other white space stay. A string of nothing but spaces
// becomes empty.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A stretch of one element on one line. It refers to its element by index, and an empty text marks
// an image or custom node, which the joining and trimming steps below test for.
struct Piece {
  size_t element = 0;
  std::string text;  // text pieces
  float width = 0;
  float height = 0;
};

struct Line {
  std::vector<Piece> pieces;
  float width = 0;
  float height = 0;
};

}  // namespace

RichText::RichText() {
  setAnchorPoint({0.5f, 0.5f});
  holder_ = makeChild<Node>();
}

void RichText::pushText(std::string text, float fontSize, Color3 color, uint8_t opacity, std::string fontName,
                        std::optional<Color4> outline) {
  Element e;
  e.kind = Element::Kind::Text;
  e.text = std::move(text);
  e.font = FontSpec{std::move(fontName), fontSize};
  e.color = color;
  e.opacity = opacity;
  e.outline = outline;
  elements_.push_back(std::move(e));
  formatText();
  changed();
}

void RichText::pushLineBreak() {
  Element e;
  e.kind = Element::Kind::LineBreak;
  elements_.push_back(std::move(e));
  formatText();
  changed();
}

void RichText::pushImage(const std::string& frameName, Color3 color, uint8_t opacity) {
  Element e;
  e.kind = Element::Kind::Image;
  e.text = frameName;
  e.color = color;
  e.opacity = opacity;
  elements_.push_back(std::move(e));
  formatText();
  changed();
}

void RichText::pushCustomNode(std::unique_ptr<Node> node) {
  if (!node) return;
  Element e;
  e.kind = Element::Kind::Custom;
  e.pending = std::move(node);
  elements_.push_back(std::move(e));
  formatText();
  changed();
}

// Dropping the elements also drops their raw pointers to placed nodes. Those nodes belong to the
// old holder and go when the next pass replaces it, so while layout is deferred they stay in
// place.
void RichText::clearElements() {
  elements_.clear();
  formatText();
  changed();
}

void RichText::setWrapWidth(float width) {
  wrap_ = width;
  formatText();
  changed();
}

void RichText::setFixedSize(Size size) {
  // Must be set before the pass, which then reads its wrap width from the content size and leaves
  // that size alone. From then on a new wrap width is stored but no longer decides where lines
  // break.
  fixed_ = true;
  setContentSize(size);
  wrap_ = size.width;
  formatText();
  changed();
}

void RichText::setLayoutDeferred(bool deferred) {
  deferred_ = deferred;
  // Passing false runs a pass even if nothing was deferred before.
  if (!deferred_) formatText();
}

void RichText::formatText() {
  if (deferred_) return;
  ++layoutPasses_;
  // Custom nodes move to the new holder; everything else is rebuilt.
  for (auto& e : elements_) {
    // Ownership has to be taken back before the old holder is removed, or the custom nodes would
    // go with it.
    if (e.kind == Element::Kind::Custom && e.placed) {
      e.pending = e.placed->detachFromParent();
      e.placed = nullptr;
    }
  }
  if (holder_) removeChild(holder_);
  holder_ = makeChild<Node>();

  // Starts with one line so that lines.back() is valid from the first element on.
  std::vector<Line> lines(1);
  float lastLineHeight = 0;
  // Closes the current line and opens the next. Spaces at the end of the closed line are cut from
  // its text and its width, so a line that measured 105 with a trailing space of 5 counts as 100.
  auto newLine = [&] {
    Line& cur = lines.back();
    if (!cur.pieces.empty() && !cur.pieces.back().text.empty()) {
      Piece& p = cur.pieces.back();
      const Element& e = elements_[p.element];
      std::string trimmed = rtrim(p.text);
      cur.width -= p.width - textAdvance(trimmed, e.font);
      p.width = textAdvance(trimmed, e.font);
      p.text = trimmed;
    }
    // An empty line has height 0 when no text has been placed before it.
    if (cur.pieces.empty()) cur.height = lastLineHeight;
    lines.emplace_back();
  };
  auto place = [&](size_t idx, const std::string& text, float width, float height) {
    Line& cur = lines.back();
    // Neighbouring units of the same text element grow one piece, so each line needs just one
    // label for them.
    if (!text.empty() && !cur.pieces.empty() && cur.pieces.back().element == idx && !cur.pieces.back().text.empty()) {
      cur.pieces.back().text += text;
      cur.pieces.back().width += width;
    } else {
      cur.pieces.push_back(Piece{idx, text, width, height});
    }
    cur.width += width;
    cur.height = std::max(cur.height, height);
    if (!text.empty()) lastLineHeight = height;  // an empty line is as high as the text before it
  };
  float wrap = fixed_ ? getContentSize().width : wrap_;
  for (size_t i = 0; i < elements_.size(); ++i) {
    Element& e = elements_[i];
    switch (e.kind) {
      case Element::Kind::LineBreak:
        newLine();
        break;
      case Element::Kind::Text: {
        float lh = lineHeight(e.font);
        for (const std::string& unit : breakUnits(laidOutText(e.text))) {
          if (unit == "\n") {
            newLine();
            continue;
          }
          float w = textAdvance(unit, e.font);
          // Fit is judged without trailing spaces. With a wrap width of 100 and 60 used, a word of
          // 40 plus a space of 5 stays on the line, and the overhang is cut when the line closes.
          float solid = textAdvance(rtrim(unit), e.font);
          if (wrap > 0 && lines.back().width + solid > wrap && lines.back().width > 0) newLine();
          if (wrap > 0 && solid > wrap) {
            // A unit wider than a whole line breaks between characters.
            for (char32_t c : decodeUtf8(unit)) {
              std::string ch = encodeUtf8(c);
              float cw = textAdvance(ch, e.font);
              // The check for a non-empty line lets a character wider than the wrap width stand
              // alone instead of opening empty lines before it.
              if (lines.back().width + cw > wrap && lines.back().width > 0) newLine();
              place(i, ch, cw, lh);
            }
            continue;
          }
          place(i, unit, w, lh);
        }
        break;
      }
      case Element::Kind::Image:
      case Element::Kind::Custom: {
        Size s;
        if (e.kind == Element::Kind::Image) {
          s = SpriteFrameCache::instance().frame(e.text)->size;
        } else if (e.pending) {
          // A custom node takes its content size times its scale; rotation is not counted.
          s = {e.pending->getContentSize().width * e.pending->getScaleX(),
               e.pending->getContentSize().height * e.pending->getScaleY()};
        }
        if (wrap > 0 && lines.back().width + s.width > wrap && lines.back().width > 0) newLine();
        place(i, std::string(), s.width, s.height);
        break;
      }
    }
  }
  // Closing the last line trims its trailing spaces; the empty line it opens is dropped again.
  newLine();
  // A break after text leaves an empty line with the text's height, which is kept and counted.
  // Empty lines of height 0 at the end are removed below, so a node without elements has a line
  // count of 0.
  lines.pop_back();
  while (!lines.empty() && lines.back().pieces.empty() && lines.back().height == 0) lines.pop_back();

  float total = 0, widest = 0;
  for (const auto& l : lines) {
    total += l.height;
    widest = std::max(widest, l.width);
  }
  laidOut_ = Size(widest, total);
  lineCount_ = static_cast<int>(lines.size());
  if (!fixed_) setContentSize(laidOut_);
  // With a fixed size the text starts at that height, and lines that do not fit run below 0.
  float top = fixed_ ? getContentSize().height : total;

  for (const auto& l : lines) {
    float bottom = top - l.height;
    float x = 0;
    for (const auto& p : l.pieces) {
      Element& e = elements_[p.element];
      if (e.kind == Element::Kind::Text) {
        auto* label = holder_->makeChild<Label>(p.text, e.font.size, e.font.name);
        label->setAnchorPoint({0, 0});
        label->setPosition(x, bottom);
        label->setColor(e.color);
        label->setOpacity(e.opacity);
        if (e.outline) label->enableOutline(*e.outline);
      } else if (e.kind == Element::Kind::Image) {
        auto* sprite = holder_->makeChild<Sprite>(e.text);
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition(x, bottom);
        sprite->setColor(e.color);
        sprite->setOpacity(e.opacity);
      } else if (e.pending) {
        Node* n = holder_->addChild(std::move(e.pending));
        Vec2 a = n->getAnchorPointInPoints();
        // Shifts the node by its scaled anchor so that its lower left corner lands on (x, bottom).
        // With width 40, anchor 0.5 and scale 2 the shift is 40, half of the 80 units reserved.
        n->setPosition(x + a.x * n->getScaleX(), bottom + a.y * n->getScaleY());
        e.placed = n;
      }
      x += p.width;
    }
    top = bottom;
  }
}

}  // namespace engine
