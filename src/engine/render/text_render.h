#pragma once
// System-font text: measuring, line breaking and rasterising through SDL2_ttf, and the cache of text images so a
// label is rasterised once per text and style, not every frame. Glyph images are white; the caller tints them.
// A letter the chosen font lacks is drawn with the first font of the fallback chain that has it (DejaVu Sans,
// then the CJK faces of the system's font packages), so every letter of the shipped languages shows. Full-width
// characters (CJK, full-width punctuation) count as one em (display width 2); one that no font has draws as a box.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/scene/types.h"

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct FontSpec {
  // Any system font name maps to DejaVu Sans (a name with "Bold" in it to the bold face); a name ending in .ttf
  // that exists among the resources is loaded from there.
  std::string name;
  float size = 24;
  bool operator==(const FontSpec&) const = default;
};

struct TextLine {
  std::string text;
  float width = 0;
};

struct TextLayout {
  std::vector<TextLine> lines;
  float width = 0;   // the widest line
  float height = 0;  // lines x lineHeight
  float lineHeight = 0;
};

// One code point per step; invalid bytes decode as U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& s);
std::string encodeUtf8(char32_t c);
bool isWideCodepoint(char32_t c);
// Display width in cells: 2 for each full-width character, 1 for every other one.
int displayWidth(const std::string& utf8);

// A text is laid out, measured and drawn from its first kMaxLaidOutBytes bytes (cut before a letter, with a log
// line): a label shows what a server sends, and a name or a number sent as a few megabytes of text took seconds to
// lay out on every change of the label. The longest text the game ships is a few hundred bytes.
inline constexpr std::size_t kMaxLaidOutBytes = 16384;
// Neither side of a text's image is longer than this: what lies past it is not drawn. A text laid out a whole
// screen wide per letter made an image of gigabytes, where the canvas is 640 pixels wide.
inline constexpr int kMaxTextImageSide = 8192;
// The part of a text that is laid out: the text itself, or its first kMaxLaidOutBytes bytes, cut before a letter
// (with a log line).
std::string laidOutText(const std::string& utf8);

// Breaks at explicit line breaks and, when wrapWidth > 0, before the first word that does not fit; CJK text
// breaks between any two characters, but never before closing or after opening punctuation.
TextLayout layoutText(const std::string& utf8, const FontSpec& font, float wrapWidth = 0);
float textWidth(const std::string& utf8, const FontSpec& font);
// The pen advance of a single line, trailing spaces included.
float textAdvance(const std::string& utf8, const FontSpec& font);
// The text cut where a line may break: each word with the spaces after it, each wide character (with the
// punctuation glued to it), and "\n" for every explicit line break. Joined again they give the text back.
std::vector<std::string> breakUnits(const std::string& utf8);
float lineHeight(const FontSpec& font);
// Whether the font, or a font of its fallback chain, draws the letter (else it shows as a box).
bool glyphAvailable(char32_t c, const FontSpec& font);

struct TextKey {
  std::string text;
  FontSpec font;
  float wrapWidth = 0;
  HAlign align = HAlign::Left;
  bool outline = false;
  // A maximum line width (no fixed box): the block is only as wide as its widest line, so alignment happens
  // inside the text's own width rather than across the whole wrap width.
  bool shrinkToText = false;
  bool operator==(const TextKey&) const = default;
};

// A rasterised block: lines aligned inside `blockWidth` (wrap width, or the widest line), padded by one pixel
// each side so a 1 px outline fits. Its pixels go once a renderer holds its own copy of them (a window would keep
// every text twice); a renderer that asks later has the text rasterised again.
class TextBlock {
 public:
  TextLayout layout;
  float blockWidth = 0;
  static constexpr int kPad = 1;

  // The images' size; 0 x 0 for a text without a font or without anything to draw.
  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }
  bool hasOutline() const { return key_.outline && outlined_; }
  // The renderer's copies, made on first use by that renderer; null when there is nothing to draw.
  const Texture* fillTexture(Renderer& r);
  const Texture* outlineTexture(Renderer& r);
  // The pixels, rasterised again if they went (tests).
  const Image& fillPixels();
  const Image& outlinePixels();
  // What the block holds now (the resident-size report).
  size_t pixelBytes() const { return fill_.rgba.size() + outline_.rgba.size(); }
  size_t textureBytes() const { return fillTex_.bytes() + outlineTex_.bytes(); }

 private:
  friend std::shared_ptr<TextBlock> textBlock(const TextKey& key);
  void rasterise();
  void dropPixels();

  TextKey key_;
  int width_ = 0, height_ = 0;
  bool outlined_ = false;  // an outline font was found
  Image fill_;
  Image outline_;  // empty unless asked for
  TextureSlot fillTex_;
  TextureSlot outlineTex_;
};

// Cached by key; a holder keeps its block alive even after the cache let it go.
std::shared_ptr<TextBlock> textBlock(const TextKey& key);
// Rasterisations done since the process started (tests check that redrawing does not rasterise again).
uint64_t textRasterCount();
void clearTextCache();
// What the text cache holds (the resident-size report): blocks, their pixels and their renderer copies, in bytes.
struct TextCacheMemory {
  size_t blocks = 0;
  size_t pixelBytes = 0;
  size_t textureBytes = 0;
};
TextCacheMemory textCacheMemory();

}  // namespace engine
