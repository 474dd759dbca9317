#include "engine/render/text_render.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/scene/log.h"
#include "engine/layout/resources.h"

namespace engine {

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

std::string fontPath(const std::string& name) {
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ttf") == 0) {
    std::string full = fullResourcePath(name);
    if (!full.empty()) return full;
  }
  bool bold = name.find("Bold") != std::string::npos || name.find("bold") != std::string::npos;
  return std::string(kFontDir) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
}

int pixelSize(float size) { return std::max(1, static_cast<int>(std::lround(size))); }

struct FontKey {
  std::string path;
  int size = 0;
  bool outline = false;
  bool operator<(const FontKey& o) const { return std::tie(path, size, outline) < std::tie(o.path, o.size, o.outline); }
};

struct FontEntry {
  TTF_Font* font = nullptr;
  FontKey key;
  std::unordered_map<char32_t, float> advances;
  // The font of the chain that draws each letter met so far (this one, or a fallback).
  std::unordered_map<char32_t, FontEntry*> owners;
};

// The fonts a letter falls back to when the chosen font lacks it, in order: DejaVu Sans (Latin, Greek,
// Cyrillic), then the CJK faces (Chinese, Japanese kana and kanji, Korean Hangul) of the font packages that
// scripts/setup installs. Files that are not there are skipped.
const std::vector<std::string>& fallbackPaths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> out;
    for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                          "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"}) {
      std::error_code ec;
      if (std::filesystem::exists(p, ec)) out.emplace_back(p);
    }
    return out;
  }();
  return paths;
}

// Open fonts live for the whole process: the table is never destroyed, so no font is closed after the font
// engine may have shut down at exit.
std::map<FontKey, FontEntry>& fonts() {
  static auto* f = new std::map<FontKey, FontEntry>();
  return *f;
}

FontEntry* openFontAt(const FontKey& key) {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    logLine(std::string("font engine failed: ") + TTF_GetError());
    return nullptr;
  }
  auto it = fonts().find(key);
  if (it != fonts().end()) return it->second.font ? &it->second : nullptr;
  FontEntry e;
  e.font = TTF_OpenFont(key.path.c_str(), key.size);
  if (!e.font) {
    logLine("font " + key.path + " failed: " + TTF_GetError());
  } else {
    // Kerning off keeps a run's rendered width equal to the sum of the advances we measured with.
    TTF_SetFontKerning(e.font, 0);
    if (key.outline) TTF_SetFontOutline(e.font, 1);
  }
  e.key = key;
  auto& slot = fonts()[key];
  slot = std::move(e);
  return slot.font ? &slot : nullptr;
}

FontEntry* openFont(const FontSpec& font, bool outline) {
  // A rich text measures every word on its own, so the same few fonts are asked for over and over: the last ones
  // found are kept by name and size, without building the font's path and searching the table each time. A
  // resource font (a .ttf name) is looked up each time, since the resource root can change.
  struct Recent {
    std::string name;
    int size = 0;
    bool outline = false;
    FontEntry* entry = nullptr;
  };
  static std::array<Recent, 8> recent;
  static std::size_t next = 0;
  const int size = pixelSize(font.size);
  for (const Recent& r : recent)
    if (r.entry && r.size == size && r.outline == outline && r.name == font.name) return r.entry;
  FontEntry* entry = openFontAt(FontKey{fontPath(font.name), size, outline});
  const bool resourceFont = font.name.size() > 4 && font.name.compare(font.name.size() - 4, 4, ".ttf") == 0;
  if (entry && !resourceFont) {
    recent[next] = Recent{font.name, size, outline, entry};
    next = (next + 1) % recent.size();
  }
  return entry;
}

// The first font of the chain (f, then the fallbacks at f's size) that has a glyph for c; f when none has.
FontEntry& ownerOf(FontEntry& f, char32_t c) {
  auto it = f.owners.find(c);
  if (it != f.owners.end()) return *it->second;
  FontEntry* owner = &f;
  if (c >= 0x20 && !TTF_GlyphIsProvided32(f.font, c)) {
    for (const std::string& path : fallbackPaths()) {
      if (path == f.key.path) continue;
      FontEntry* next = openFontAt(FontKey{path, f.key.size, f.key.outline});
      if (next && TTF_GlyphIsProvided32(next->font, c)) {
        owner = next;
        break;
      }
    }
  }
  f.owners.emplace(c, owner);
  return *owner;
}

float advanceOf(FontEntry& f, char32_t c, float em) {
  if (isWideCodepoint(c)) return std::round(em);
  auto it = f.advances.find(c);
  if (it != f.advances.end()) return it->second;
  int adv = 0;
  if (TTF_GlyphMetrics32(ownerOf(f, c).font, c, nullptr, nullptr, nullptr, nullptr, &adv) != 0) adv = 0;
  float a = static_cast<float>(adv);
  f.advances.emplace(c, a);
  return a;
}

// U+200B (zero-width space) marks a break opportunity inside a word.
bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0x200B; }

// Never at the start of a line.
bool isClosingPunct(char32_t c) {
  static const std::u32string set = U"，。、！？；：）」』】〉》”’…・ー〕｝］,.!?;:)]}%";
  return set.find(c) != std::u32string::npos;
}
// Never at the end of a line.
bool isOpeningPunct(char32_t c) {
  static const std::u32string set = U"（「『【〈《“‘〔｛［";
  return set.find(c) != std::u32string::npos;
}

struct Token {
  std::u32string cps;
  float width = 0;
  bool space = false;
  bool newline = false;
};

std::u32string toU32(const std::string& s) {
  auto v = decodeUtf8(s);
  return {v.begin(), v.end()};
}

std::string toUtf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out += encodeUtf8(c);
  return out;
}

std::vector<Token> tokenize(const std::u32string& text, FontEntry* f, float em) {
  std::vector<Token> out;
  Token cur;
  auto flush = [&] {
    if (!cur.cps.empty()) out.push_back(std::move(cur));
    cur = Token{};
  };
  for (char32_t c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      flush();
      Token nl;
      nl.newline = true;
      out.push_back(nl);
      continue;
    }
    if (isSpace(c)) {
      flush();
      Token sp;
      sp.space = true;
      sp.cps.push_back(c);
      sp.width = f ? advanceOf(*f, c, em) : 0;
      out.push_back(sp);
      continue;
    }
    if (isWideCodepoint(c)) {
      // Each wide character stands alone, so a line can break on either side of it.
      flush();
      cur.cps.push_back(c);
      cur.width = f ? advanceOf(*f, c, em) : 0;
      flush();
      continue;
    }
    cur.cps.push_back(c);
    if (f) cur.width += advanceOf(*f, c, em);
  }
  flush();
  // Glue closing punctuation to what precedes it and opening punctuation to what follows.
  std::vector<Token> glued;
  for (auto& t : out) {
    bool closing = !t.space && !t.newline && !t.cps.empty() && isClosingPunct(t.cps.front());
    bool prevOpening = !glued.empty() && !glued.back().space && !glued.back().newline && !glued.back().cps.empty() &&
                       isOpeningPunct(glued.back().cps.back());
    if (!glued.empty() && !t.space && !t.newline && !glued.back().space && !glued.back().newline &&
        (closing || prevOpening)) {
      glued.back().cps += t.cps;
      glued.back().width += t.width;
    } else {
      glued.push_back(std::move(t));
    }
  }
  return glued;
}

void pushLine(TextLayout& l, std::u32string& cps, float& width) {
  // Trailing spaces do not count towards a line's width.
  while (!cps.empty() && isSpace(cps.back())) cps.pop_back();
  l.lines.push_back({toUtf8(cps), 0});
  cps.clear();
  width = 0;
}

float measure(const std::u32string& s, FontEntry& f, float em) {
  float w = 0;
  for (char32_t c : s) w += advanceOf(f, c, em);
  return w;
}

struct CacheEntry {
  std::shared_ptr<TextBlock> block;
  uint64_t lastUse = 0;
};

struct TextCacheState {
  std::unordered_map<std::string, CacheEntry> entries;
  uint64_t tick = 0;
  uint64_t rasterised = 0;
};

TextCacheState& cache() {
  static TextCacheState c;
  return c;
}

constexpr size_t kCacheMax = 1024;
constexpr size_t kCacheKeep = 768;

std::string keyString(const TextKey& k) {
  std::string s = k.text;
  s += '\x1f';
  s += k.font.name;
  s += '\x1f';
  s += std::to_string(pixelSize(k.font.size));
  s += '\x1f';
  s += std::to_string(static_cast<int>(std::lround(k.wrapWidth * 4)));
  s += '\x1f';
  s += static_cast<char>('0' + static_cast<int>(k.align));
  s += k.outline ? '1' : '0';
  s += k.shrinkToText ? '1' : '0';
  return s;
}

// Copies a glyph surface's coverage into a white image, keeping the stronger coverage where glyphs overlap.
void stamp(Image& img, SDL_Surface* src, int x, int y) {
  SurfacePtr conv(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0));
  if (!conv) return;
  SDL_LockSurface(conv.get());
  for (int sy = 0; sy < conv->h; ++sy) {
    int dy = y + sy;
    if (dy < 0 || dy >= img.height) continue;
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + sy * conv->pitch);
    for (int sx = 0; sx < conv->w; ++sx) {
      int dx = x + sx;
      if (dx < 0 || dx >= img.width) continue;
      uint8_t a = static_cast<uint8_t>(row[sx] >> 24);
      uint8_t& d = img.rgba[(static_cast<size_t>(dy) * img.width + dx) * 4 + 3];
      d = std::max(d, a);
    }
  }
  SDL_UnlockSurface(conv.get());
}

void hollowBox(Image& img, int x0, int y0, int w, int h) {
  auto set = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < img.width && y < img.height)
      img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + 3] = 255;
  };
  for (int x = x0; x < x0 + w; ++x) {
    set(x, y0);
    set(x, y0 + h - 1);
  }
  for (int y = y0; y < y0 + h; ++y) {
    set(x0, y);
    set(x0 + w - 1, y);
  }
}

Image blankWhite(int w, int h) {
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 0;
  return img;
}

void rasteriseInto(Image& img, const TextLayout& layout, float blockWidth, HAlign align, FontEntry& f, float em,
                   bool outlined) {
  static const SDL_Color white{255, 255, 255, 255};
  int shift = outlined ? 1 : 0;  // an outlined glyph image grows by the outline on every side
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    const TextLine& line = layout.lines[i];
    float x = TextBlock::kPad;
    if (align == HAlign::Center) x += (blockWidth - line.width) / 2;
    if (align == HAlign::Right) x += blockWidth - line.width;
    int top = TextBlock::kPad + static_cast<int>(std::lround(static_cast<float>(i) * layout.lineHeight));
    if (top >= img.height) break;  // the lines below the image's edge are not drawn
    std::u32string cps = toU32(line.text);
    std::u32string run;
    FontEntry* runFont = &f;
    float runX = x;
    // A fallback face stands on the chosen font's baseline.
    auto baseline = [&](const FontEntry& face) { return TTF_FontAscent(f.font) - TTF_FontAscent(face.font); };
    auto flushRun = [&] {
      if (run.empty()) return;
      std::string u = toUtf8(run);
      SurfacePtr s(TTF_RenderUTF8_Blended(runFont->font, u.c_str(), white));
      if (s) stamp(img, s.get(), static_cast<int>(std::lround(runX)) - shift, top - shift + baseline(*runFont));
      run.clear();
    };
    for (char32_t c : cps) {
      if (x >= static_cast<float>(img.width)) break;  // nor the letters past its right edge
      float adv = advanceOf(f, c, em);
      if (isWideCodepoint(c)) {
        flushRun();
        // A full-width form no font of the chain has (the full-width colon of CJK texts) takes its ASCII
        // glyph, centred in its em box.
        FontEntry* face = &ownerOf(f, c);
        char32_t glyph = c;
        if (!TTF_GlyphIsProvided32(face->font, c) && c >= 0xFF01 && c <= 0xFF5E) {
          glyph = c - 0xFEE0;
          face = &ownerOf(f, glyph);
        }
        if (TTF_GlyphIsProvided32(face->font, glyph)) {
          SurfacePtr s(TTF_RenderGlyph32_Blended(face->font, glyph, white));
          if (s)
            stamp(img, s.get(), static_cast<int>(std::lround(x + (adv - static_cast<float>(s->w)) / 2)),
                  top - shift + baseline(*face));
        } else if (!outlined) {
          // No glyph in the system font: a box one em wide keeps the line's measured shape.
          int bw = std::max(2, static_cast<int>(adv * 0.8f));
          int bh = std::max(2, static_cast<int>(em * 0.8f));
          int bx = static_cast<int>(x + (adv - static_cast<float>(bw)) / 2);
          int by = top + std::max(0, (static_cast<int>(layout.lineHeight) - bh) / 2);
          hollowBox(img, bx, by, bw, bh);
        }
        x += adv;
        runX = x;
        continue;
      }
      FontEntry* face = &ownerOf(f, c);
      if (!run.empty() && face != runFont) flushRun();
      if (run.empty()) {
        runX = x;
        runFont = face;
      }
      run.push_back(c);
      x += adv;
    }
    flushRun();
  }
}

}  // namespace

std::string laidOutText(const std::string& utf8) {
  if (utf8.size() <= kMaxLaidOutBytes) return utf8;
  std::size_t cut = kMaxLaidOutBytes;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  logLine("text: a text of " + std::to_string(utf8.size()) + " bytes is laid out from its first " +
          std::to_string(cut));
  return utf8.substr(0, cut);
}

std::vector<char32_t> decodeUtf8(const std::string& s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < s.size()) {
    unsigned char c = byte(i);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = byte(i + k);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string encodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

bool isWideCodepoint(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

int displayWidth(const std::string& utf8) {
  int w = 0;
  for (char32_t c : decodeUtf8(utf8)) w += isWideCodepoint(c) ? 2 : 1;
  return w;
}

float lineHeight(const FontSpec& font) {
  FontEntry* f = openFont(font, false);
  return f ? static_cast<float>(TTF_FontLineSkip(f->font)) : std::round(font.size * 1.2f);
}

float textWidth(const std::string& utf8, const FontSpec& font) { return layoutText(utf8, font, 0).width; }

TextLayout layoutText(const std::string& utf8, const FontSpec& font, float wrapWidth) {
  TextLayout l;
  FontEntry* f = openFont(font, false);
  if (!f) return l;
  float em = static_cast<float>(pixelSize(font.size));
  l.lineHeight = static_cast<float>(TTF_FontLineSkip(f->font));
  std::vector<Token> tokens = tokenize(toU32(laidOutText(utf8)), f, em);
  std::u32string line;
  float width = 0;
  for (const Token& t : tokens) {
    if (t.newline) {
      pushLine(l, line, width);
      continue;
    }
    if (wrapWidth > 0 && !t.space && width + t.width > wrapWidth && width > 0) pushLine(l, line, width);
    if (t.space && line.empty() && !l.lines.empty() && wrapWidth > 0) continue;  // no leading space after a wrap
    if (wrapWidth > 0 && !t.space && t.width > wrapWidth) {
      // A word longer than the whole line breaks between characters.
      for (char32_t c : t.cps) {
        float a = advanceOf(*f, c, em);
        if (width + a > wrapWidth && width > 0) pushLine(l, line, width);
        line.push_back(c);
        width += a;
      }
      continue;
    }
    line += t.cps;
    width += t.width;
  }
  pushLine(l, line, width);
  for (auto& ln : l.lines) {
    ln.width = measure(toU32(ln.text), *f, em);
    l.width = std::max(l.width, ln.width);
  }
  l.height = l.lineHeight * static_cast<float>(l.lines.size());
  return l;
}

std::shared_ptr<TextBlock> textBlock(const TextKey& key) {
  auto& c = cache();
  std::string ks = keyString(key);
  auto it = c.entries.find(ks);
  if (it != c.entries.end()) {
    it->second.lastUse = ++c.tick;
    return it->second.block;
  }
  auto block = std::make_shared<TextBlock>();
  block->key_ = key;
  block->layout = layoutText(key.text, key.font, key.wrapWidth);
  block->blockWidth = key.wrapWidth > 0 && !key.shrinkToText ? key.wrapWidth : block->layout.width;
  block->rasterise();
  if (c.entries.size() >= kCacheMax) {
    std::vector<std::pair<uint64_t, std::string>> ages;
    ages.reserve(c.entries.size());
    for (auto& [k, e] : c.entries) ages.emplace_back(e.lastUse, k);
    std::sort(ages.begin(), ages.end());
    for (size_t i = 0; i + kCacheKeep < ages.size(); ++i) c.entries.erase(ages[i].second);
  }
  c.entries[ks] = CacheEntry{block, ++c.tick};
  return block;
}

void TextBlock::rasterise() {
  const int w = std::min(static_cast<int>(std::ceil(blockWidth)) + 2 * kPad, kMaxTextImageSide);
  const int h = std::min(static_cast<int>(std::ceil(layout.height)) + 2 * kPad, kMaxTextImageSide);
  const float em = static_cast<float>(pixelSize(key_.font.size));
  FontEntry* f = openFont(key_.font, false);
  if (!f || layout.width <= 0) return;
  width_ = w;
  height_ = h;
  fill_ = blankWhite(w, h);
  rasteriseInto(fill_, layout, blockWidth, key_.align, *f, em, false);
  if (key_.outline) {
    if (FontEntry* fo = openFont(key_.font, true)) {
      outlined_ = true;
      outline_ = blankWhite(w, h);
      rasteriseInto(outline_, layout, blockWidth, key_.align, *fo, em, true);
    }
  }
  ++cache().rasterised;
}

void TextBlock::dropPixels() {
  fill_ = Image{};
  outline_ = Image{};
}

const Image& TextBlock::fillPixels() {
  if (fill_.empty() && !empty()) rasterise();
  return fill_;
}

const Image& TextBlock::outlinePixels() {
  if (outline_.empty() && hasOutline()) rasterise();
  return outline_;
}

const Texture* TextBlock::fillTexture(Renderer& r) {
  if (empty()) return nullptr;
  if (const Texture* held = fillTex_.held(r)) return held;
  const Texture* made = fillTex_.get(r, fillPixels());
  // A renderer that holds both copies needs the pixels no more.
  if (made && (!hasOutline() || outlineTex_.held(r))) dropPixels();
  return made;
}

const Texture* TextBlock::outlineTexture(Renderer& r) {
  if (!hasOutline()) return nullptr;
  if (const Texture* held = outlineTex_.held(r)) return held;
  const Texture* made = outlineTex_.get(r, outlinePixels());
  if (made && fillTex_.held(r)) dropPixels();
  return made;
}

float textAdvance(const std::string& utf8, const FontSpec& font) {
  FontEntry* f = openFont(font, false);
  if (!f) return 0;
  return measure(toU32(laidOutText(utf8)), *f, static_cast<float>(pixelSize(font.size)));
}

std::vector<std::string> breakUnits(const std::string& utf8) {
  std::vector<std::string> out;
  bool lastWasNewline = true;
  for (const Token& t : tokenize(toU32(utf8), nullptr, 0)) {
    if (t.newline) {
      out.emplace_back("\n");
      lastWasNewline = true;
      continue;
    }
    // Spaces ride with the unit before them, so a unit at a line's end carries them off the line.
    if (t.space && !out.empty() && !lastWasNewline) {
      out.back() += toUtf8(t.cps);
      continue;
    }
    out.push_back(toUtf8(t.cps));
    lastWasNewline = false;
  }
  return out;
}

uint64_t textRasterCount() { return cache().rasterised; }

bool glyphAvailable(char32_t c, const FontSpec& font) {
  FontEntry* f = openFont(font, false);
  return f && TTF_GlyphIsProvided32(ownerOf(*f, c).font, c);
}

void clearTextCache() { cache().entries.clear(); }

TextCacheMemory textCacheMemory() {
  TextCacheMemory m;
  for (const auto& [key, entry] : cache().entries) {
    const TextBlock& b = *entry.block;
    ++m.blocks;
    m.pixelBytes += b.pixelBytes();
    m.textureBytes += b.textureBytes();
  }
  return m;
}

}  // namespace engine
