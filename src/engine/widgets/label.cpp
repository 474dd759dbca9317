/*
 * Draws text in two ways: as one ready-made image of system-font text, or glyph by glyph from a
 * bitmap font. Changes that affect measurement go through relayout(), which measures at once, so
 * the content size is right before the next draw. For system-font text the image itself is fetched
 * later, in draw(), once a change has marked it stale. A bitmap label whose font did not load
 * hands its text to an inner system-font label and takes over that label's size. Loaded bitmap
 * fonts are shared through one map for the whole process.
 */
#include "engine/widgets/label.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/scene/log.h"
#include "engine/render/renderer.h"
#include "engine/layout/resources.h"

namespace engine {

namespace {

// Scales the colour's own alpha by the node's opacity, so a half-transparent outline on a
// half-faded label gives 128 * 128 / 255 = 64.
Color4 withAlpha(Color4 c, uint8_t opacity) { return {c.r, c.g, c.b, static_cast<uint8_t>(c.a * opacity / 255)}; }

}  // namespace

Label::Label() {
  setAnchorPoint({0.5f, 0.5f});
  relayout();
}

// Laid out once, with its own text and font (not first as an empty label in the default font).
Label::Label(std::string text, float fontSize, std::string fontName)
    : text_(std::move(text)), font_{std::move(fontName), fontSize} {
  setAnchorPoint({0.5f, 0.5f});
  relayout();
}

void Label::setString(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  relayout();
}

void Label::setFontSize(float size) {
  if (size == font_.size) return;
  font_.size = size;
  relayout();
}

void Label::setFontName(std::string name) {
  font_.name = std::move(name);
  relayout();
}

void Label::setDimensions(Size box) {
  box_ = box;
  relayout();
}

void Label::setMaxLineWidth(float width) {
  maxLineWidth_ = width;
  relayout();
}

// Alignment is part of the text key, so a new block is needed, but it does not alter the measured
// size and relayout() is skipped.
void Label::setHorizontalAlignment(HAlign a) {
  if (a == hAlign_) return;
  hAlign_ = a;
  blockStale_ = true;
  changed();
}

// The vertical place is worked out in drawTextBlock() on each draw, so the block stays valid.
void Label::setVerticalAlignment(VAlign a) {
  if (a == vAlign_) return;
  vAlign_ = a;
  changed();
}

void Label::enableOutline(Color4 color) {
  if (outline_ == color) return;
  outline_ = color;
  blockStale_ = true;
  changed();
}

void Label::disableOutline() {
  if (!outline_) return;
  outline_.reset();
  blockStale_ = true;
  changed();
}

// Everything that selects a text image must be in this key, or draw() would fetch the wrong block.
// A box width takes precedence over the maximum line width; the last field is true when the wrap
// width comes from the latter. Of the outline, the key holds its presence and not its colour,
// which is applied when drawing.
TextKey Label::key() const {
  float wrap = box_.width > 0 ? box_.width : maxLineWidth_;
  // The text image cache is keyed by what is laid out, so a text of megabytes is not kept there twice over.
  return TextKey{laidOutText(text_), font_, wrap, hAlign_, outline_.has_value(), box_.width <= 0 && maxLineWidth_ > 0};
}

void Label::relayout() {
  TextKey k = key();
  TextLayout l = layoutText(text_, font_, k.wrapWidth);
  // Empty text is zero wide but keeps one line's height, so a layout around the label does not
  // collapse. Its line count is still 0.
  measured_ = text_.empty() ? Size(0, l.lineHeight) : Size(l.width, l.height);
  lines_ = text_.empty() ? 0 : static_cast<int>(l.lines.size());
  // Each open dimension follows the text: a 200 x 0 box around text measuring 120 x 60 gives a
  // content size of 200 x 60.
  Size content(box_.width > 0 ? box_.width : measured_.width, box_.height > 0 ? box_.height : measured_.height);
  setContentSize(content);
  blockStale_ = true;
  changed();
}

void Label::draw(Renderer& r, const Affine& world, Color4 displayed) {
  if (text_.empty()) return;
  // Fetching here means that several setters called between two draws cost one block lookup.
  if (blockStale_ || !block_) {
    block_ = textBlock(key());
    blockStale_ = false;
  }
  Size s = getContentSize();
  Rect box(0, 0, s.width, s.height);
  // Without a box width the text is as wide as its widest line, and the lines align inside that.
  std::optional<Color4> outline;
  if (outline_) outline = withAlpha(*outline_, displayed.a);
  drawTextBlock(r, *block_, box, vAlign_, world, displayed, outline);
}

void drawTextBlock(Renderer& r, TextBlock& block, const Rect& box, VAlign v, const Affine& world, Color4 fill,
                   std::optional<Color4> outline) {
  if (block.empty()) return;
  // In node space y runs upwards, so the top of the box is maxY. For a block 40 high in a box 100
  // high, y0 is 60 for Top, 30 for Center and 0 for the remaining case.
  float h = block.layout.height;
  float y0 = box.minY();
  if (v == VAlign::Top) y0 = box.maxY() - h;
  if (v == VAlign::Center) y0 = box.minY() + (box.size.height - h) / 2;
  // Whole pixels keep glyph edges crisp on the unscaled canvas.
  float x0 = std::round(box.minX()) - TextBlock::kPad;
  // The image has a margin of kPad around the text. Stepping back by it after rounding puts the
  // text itself, not the margin, on the computed position.
  y0 = std::round(y0) - TextBlock::kPad;
  float iw = static_cast<float>(block.width()), ih = static_cast<float>(block.height());
  // The image's top row is at y0 + h + pad: the block's first line sits at the top of its area.
  Rect dst(x0, y0 + (h + 2 * TextBlock::kPad) - ih, iw, ih);
  Rect src(0, 0, iw, ih);
  // The outline goes down first so that the fill covers its inner part.
  if (outline && block.hasOutline()) {
    if (const Texture* t = block.outlineTexture(r)) r.drawTexture(*t, src, dst, world, *outline);
  }
  if (const Texture* t = block.fillTexture(r)) r.drawTexture(*t, src, dst, world, fill);
}

// ---- bitmap fonts

namespace {

std::map<std::string, std::shared_ptr<const BitmapFont>>& bitmapFonts() {
  static std::map<std::string, std::shared_ptr<const BitmapFont>> m;
  return m;
}

// Reduces the accepted spellings of a font name to one: "fonts/bmfont_vip.fnt" becomes
// "bmfont_vip". A dot before the last slash belongs to a folder and is kept.
std::string baseName(const std::string& name) {
  std::string n = name;
  auto dot = n.rfind('.');
  auto slash = n.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) n.resize(dot);
  if (n.rfind("fonts/", 0) == 0) n = n.substr(6);
  return n;
}

}  // namespace

std::shared_ptr<const BitmapFont> loadBitmapFont(const std::string& name) {
  std::string base = baseName(name);
  // The resource root is part of the key, so the same font name under another root is loaded
  // separately.
  std::string key = resourceRoot() + "|" + base;
  auto& fonts = bitmapFonts();
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  std::shared_ptr<const BitmapFont> result;
  std::string path = "fonts/" + base + ".json";
  if (auto text = readResourceText(path)) {
    // Parsing with exceptions off yields a discarded value on bad JSON, which fails the
    // is_object() test below and ends in the log line.
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_object() && doc.value("image", "") != "" && doc.contains("glyphs") && doc["glyphs"].is_object()) {
      std::string imagePath = "fonts/" + doc["image"].get<std::string>();
      auto bytes = readResourceBytes(imagePath);
      auto img = bytes ? decodeImage(*bytes) : std::nullopt;
      if (img) {
        auto font = std::make_shared<BitmapFont>();
        font->image = std::make_shared<SheetImage>(imagePath, std::move(*img));
        font->lineHeight = doc.value("lineHeight", 0.0f);
        float maxH = 0;
        for (auto& [ch, g] : doc["glyphs"].items()) {
          auto cps = decodeUtf8(ch);
          // A glyph key must be exactly one code point; other entries are skipped and the rest of
          // the font still loads.
          if (cps.size() != 1 || !g.is_object()) continue;
          BitmapGlyph bg;
          bg.rect = Rect(g.value("x", 0.0f), g.value("y", 0.0f), g.value("w", 0.0f), g.value("h", 0.0f));
          bg.xOffset = g.value("xoffset", 0.0f);
          bg.yOffset = g.value("yoffset", 0.0f);
          bg.advance = g.value("advance", bg.rect.size.width);
          maxH = std::max(maxH, bg.yOffset + bg.rect.size.height);
          font->glyphs[cps[0]] = bg;
        }
        // Without a usable line height, the lowest glyph bottom measured from the line's top is
        // used: offset 4 plus height 28 gives 32.
        if (font->lineHeight <= 0) font->lineHeight = maxH;
        result = font;
      } else {
        logLine("bitmap font image " + imagePath + " missing or unreadable");
      }
    } else {
      logLine("bitmap font " + path + " is malformed");
    }
  }
  // Failures are stored as null too, so a missing font is not read again, nor a malformed one
  // logged again, until clearBitmapFonts().
  fonts[key] = result;
  return result;
}

// Labels hold their font by shared pointer, so one already in use survives this and stays with its
// label until the font name is set again.
void clearBitmapFonts() { bitmapFonts().clear(); }

// No layout happens here: with neither font nor fallback label, nothing is drawn until a setter
// runs relayout().
BitmapLabel::BitmapLabel() { setAnchorPoint({0.5f, 0.5f}); }

BitmapLabel::BitmapLabel(std::string text, std::string fontName) : BitmapLabel() {
  text_ = std::move(text);
  fontName_ = std::move(fontName);
  font_ = loadBitmapFont(fontName_);
  relayout();
}

void BitmapLabel::setString(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  relayout();
}

void BitmapLabel::setFontName(std::string name) {
  fontName_ = std::move(name);
  font_ = loadBitmapFont(fontName_);
  relayout();
}

void BitmapLabel::setFallbackFontSize(float size) {
  fallbackSize_ = size;
  relayout();
}

// Must run after any change of text, font or fallback size, since it refreshes both the content
// size and the letters that draw() walks through.
void BitmapLabel::relayout() {
  if (!font_) {
    if (!fallback_) fallback_ = std::make_unique<Label>(text_, fallbackSize_);
    fallback_->setString(text_);
    fallback_->setFontSize(fallbackSize_);
    fallback_->setHorizontalAlignment(align_);
    setContentSize(fallback_->getContentSize());
    changed();
    return;
  }
  fallback_.reset();
  letters_ = decodeUtf8(laidOutText(text_));
  float width = 0, lineW = 0;
  // Counting starts at one because the last line has no newline after it; empty text therefore
  // keeps one line's height.
  int lines = 1;
  for (char32_t c : letters_) {
    if (c == '\n') {
      width = std::max(width, lineW);
      lineW = 0;
      ++lines;
      continue;
    }
    auto it = font_->glyphs.find(c);
    // A letter missing from the font takes half a line height. The draw loop uses the same step,
    // and the two must agree or alignment drifts: an advance of 20 plus a missing letter at line
    // height 30 makes 35.
    lineW += it != font_->glyphs.end() ? it->second.advance : font_->lineHeight / 2;
  }
  width = std::max(width, lineW);
  setContentSize({width, font_->lineHeight * static_cast<float>(lines)});
  changed();
}

void BitmapLabel::draw(Renderer& r, const Affine& world, Color4 displayed) {
  if (!font_) {
    noteFallbackFontDrawn(fontName_);
    if (fallback_) fallback_->draw(r, world, displayed);
    return;
  }
  const Texture* tex = font_->image->texture(r);
  if (!tex) return;
  Size s = getContentSize();
  const std::vector<char32_t>& cps = letters_;
  size_t i = 0;
  float top = s.height;
  // The test is <= so that the step past the final line ends the loop. For "ab\nc", i goes 0, 3, 5
  // against a size of 4.
  while (i <= cps.size()) {
    // One line at a time, so each can be aligned on its own width.
    size_t end = i;
    float lineW = 0;
    while (end < cps.size() && cps[end] != '\n') {
      auto it = font_->glyphs.find(cps[end]);
      lineW += it != font_->glyphs.end() ? it->second.advance : font_->lineHeight / 2;
      ++end;
    }
    float x = align_ == HAlign::Left ? 0 : align_ == HAlign::Center ? (s.width - lineW) / 2 : s.width - lineW;
    for (size_t k = i; k < end; ++k) {
      auto it = font_->glyphs.find(cps[k]);
      if (it == font_->glyphs.end()) {
        x += font_->lineHeight / 2;
        continue;
      }
      const BitmapGlyph& g = it->second;
      // yOffset counts down from the line's top while node y runs up: top 40, offset 5 and height
      // 20 put the glyph's lower edge at 15.
      Rect dst(x + g.xOffset, top - g.yOffset - g.rect.size.height, g.rect.size.width, g.rect.size.height);
      r.drawTexture(*tex, g.rect, dst, world, displayed);
      x += g.advance;
    }
    top -= font_->lineHeight;
    i = end + 1;
  }
}

}  // namespace engine
