#pragma once
// Label: system-font text at a size, in the node's colour, in a box with horizontal and vertical alignment,
// wrapping at the box width, with an optional 1 px outline; its content size is the box, or the measured text
// where the box leaves a dimension open. The text image is rasterised once per text and style (text cache).
// BitmapLabel: text in a bitmap font of our own format (resources/fonts/<name>.json), falling back to the
// system font when the font file is missing.
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <unordered_map>

#include "engine/scene/node.h"
#include "engine/render/sprite_frames.h"
#include "engine/render/text_render.h"

namespace engine {

inline constexpr const char* kDefaultFontName = "DejaVuSans";

class Label : public Node {
 public:
  Label();
  Label(std::string text, float fontSize, std::string fontName = kDefaultFontName);

  void setString(std::string text);
  const std::string& getString() const { return text_; }
  void setFontSize(float size);
  float getFontSize() const { return font_.size; }
  void setFontName(std::string name);
  const std::string& getFontName() const { return font_.name; }
  // A box dimension of 0 follows the text; a box width wraps the text at it.
  void setDimensions(Size box);
  Size getDimensions() const { return box_; }
  // Lines wrap at this width while the box width is open (0: no wrapping).
  void setMaxLineWidth(float width);
  void setHorizontalAlignment(HAlign a);
  void setVerticalAlignment(VAlign a);
  void setAlignment(HAlign h, VAlign v) {
    setHorizontalAlignment(h);
    setVerticalAlignment(v);
  }
  HAlign getHorizontalAlignment() const { return hAlign_; }
  VAlign getVerticalAlignment() const { return vAlign_; }
  void enableOutline(Color4 color);
  void disableOutline();
  bool hasOutline() const { return outline_.has_value(); }
  std::optional<Color4> getOutline() const { return outline_; }

  // The text's own extent: the widest line by the number of lines times the line height.
  Size getMeasuredSize() const { return measured_; }
  int getStringNumLines() const { return lines_; }

  void draw(Renderer& r, const Affine& world, Color4 displayed) override;

 private:
  void relayout();
  TextKey key() const;

  std::string text_;
  FontSpec font_{kDefaultFontName, 24};
  Size box_;
  float maxLineWidth_ = 0;
  HAlign hAlign_ = HAlign::Left;
  VAlign vAlign_ = VAlign::Top;
  std::optional<Color4> outline_;
  Size measured_;
  int lines_ = 0;
  std::shared_ptr<TextBlock> block_;
  bool blockStale_ = true;
};

// Draws a text block into `box` (node space) with the block's horizontal alignment already applied; the block
// stands at the top, middle or bottom of the box.
void drawTextBlock(Renderer& r, TextBlock& block, const Rect& box, VAlign v, const Affine& world, Color4 fill,
                   std::optional<Color4> outline = std::nullopt);

struct BitmapGlyph {
  Rect rect;  // in the font image, pixels, top-left origin
  float xOffset = 0;
  float yOffset = 0;  // from the top of the line
  float advance = 0;
};

struct BitmapFont {
  std::shared_ptr<SheetImage> image;
  float lineHeight = 0;
  std::unordered_map<char32_t, BitmapGlyph> glyphs;
};

// "countdown_number" and "bmfont_vip.fnt" both read fonts/<base>.json; null when absent or malformed.
std::shared_ptr<const BitmapFont> loadBitmapFont(const std::string& name);
void clearBitmapFonts();

class BitmapLabel : public Node {
 public:
  BitmapLabel();
  BitmapLabel(std::string text, std::string fontName);

  void setString(std::string text);
  const std::string& getString() const { return text_; }
  void setFontName(std::string name);
  const std::string& getFontName() const { return fontName_; }
  // The system-font size used when the bitmap font is missing.
  void setFallbackFontSize(float size);
  bool usesSystemFont() const { return !font_; }
  void setHorizontalAlignment(HAlign a) {
    align_ = a;
    changed();
  }

  void draw(Renderer& r, const Affine& world, Color4 displayed) override;

 private:
  void relayout();
  std::string text_;
  std::vector<char32_t> letters_;  // the letters laid out and drawn (laidOutText), read once per change of text
  std::string fontName_;
  std::shared_ptr<const BitmapFont> font_;
  float fallbackSize_ = 24;
  HAlign align_ = HAlign::Left;
  std::unique_ptr<Label> fallback_;  // drawn in place of the glyphs when the font is missing
};

}  // namespace engine
