#include "engine/render/sprite_frames.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/layout/resources.h"
#include "engine/render/text_render.h"
#include "engine/scene/log.h"

namespace engine {

namespace {

Color4 modulate(Color4 a, Color4 b) {
  return {static_cast<uint8_t>(a.r * b.r / 255), static_cast<uint8_t>(a.g * b.g / 255),
          static_cast<uint8_t>(a.b * b.b / 255), static_cast<uint8_t>(a.a * b.a / 255)};
}

std::string dirOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string displayName(const std::string& frameName) {
  std::string n = frameName;
  auto slash = n.rfind('/');
  if (slash != std::string::npos) n = n.substr(slash + 1);
  if (n.size() > 4 && (n.ends_with(".png") || n.ends_with(".jpg"))) n.resize(n.size() - 4);
  // Long frame names may wrap after their underscores.
  std::string out;
  for (char c : n) {
    out += c;
    if (c == '_') out += "\u200B";
  }
  return out;
}

}  // namespace

SpriteFrameCache& SpriteFrameCache::instance() {
  static SpriteFrameCache c;
  return c;
}

bool SpriteFrameCache::isSheetLoaded(const std::string& name) const { return sheets_.count(name) != 0; }

bool SpriteFrameCache::loadSheet(const std::string& name) {
  if (isSheetLoaded(name)) return true;
  std::string path = "sheets/" + name + ".json";
  auto text = readResourceText(path);
  if (!text) {
    if (missingSeen_.insert(name).second) {
      missing_.push_back(name);
      // After the start's report, a sheet first asked for later is named at once.
      if (reported_) reportMissingSheets();
    }
    return false;
  }
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (!doc.is_object() || !doc.contains("image") || !doc["image"].is_string() || !doc.contains("frames") ||
      !doc["frames"].is_object()) {
    logLine("sprite sheet " + path + " is malformed");
    return false;
  }
  std::string imagePath = dirOf(path) + doc["image"].get<std::string>();
  std::shared_ptr<SheetImage> image;
  if (auto it = images_.find(imagePath); it != images_.end()) {
    image = it->second;
  } else {
    auto bytes = readResourceBytes(imagePath);
    auto decoded = bytes ? decodeImage(*bytes) : std::nullopt;
    if (!decoded) {
      logLine("sprite sheet image " + imagePath + " missing or unreadable");
      return false;
    }
    image = std::make_shared<SheetImage>();
    image->path = imagePath;
    image->pixels = std::move(*decoded);
  }
  std::vector<std::pair<std::string, Rect>> frames;
  for (auto& [frameName, f] : doc["frames"].items()) {
    if (!f.is_object()) continue;
    Rect r(f.value("x", 0.0f), f.value("y", 0.0f), f.value("w", 0.0f), f.value("h", 0.0f));
    bool inside = r.minX() >= 0 && r.minY() >= 0 && r.size.width > 0 && r.size.height > 0 &&
                  r.maxX() <= static_cast<float>(image->pixels.width) &&
                  r.maxY() <= static_cast<float>(image->pixels.height);
    if (!inside) {
      logLine("sprite sheet " + path + ": frame " + frameName + " lies outside its image");
      continue;
    }
    frames.emplace_back(frameName, r);
  }
  registerSheet(name, std::move(image), frames);
  return true;
}

void SpriteFrameCache::addSheet(const std::string& name, Image image,
                                const std::vector<std::pair<std::string, Rect>>& frames) {
  unloadSheet(name);
  auto img = std::make_shared<SheetImage>();
  img->path = "generated:" + name;
  img->pixels = std::move(image);
  registerSheet(name, std::move(img), frames);
}

void SpriteFrameCache::registerSheet(const std::string& name, std::shared_ptr<SheetImage> image,
                                     const std::vector<std::pair<std::string, Rect>>& frames) {
  Sheet sheet;
  sheet.image = image;
  images_[image->path] = image;
  for (const auto& [frameName, r] : frames) {
    putFrame(frameName, image, r);
    sheet.frames.emplace_back(frameName, r);
  }
  sheets_[name] = std::move(sheet);
}

void SpriteFrameCache::putFrame(const std::string& frameName, const std::shared_ptr<SheetImage>& image, Rect r) {
  auto f = std::make_shared<SpriteFrame>();
  f->name = frameName;
  f->image = image;
  f->rect = r;
  f->size = r.size;
  frames_[frameName] = std::move(f);
}

std::vector<std::string> SpriteFrameCache::reportMissingSheets() {
  reported_ = true;
  std::vector<std::string> names = std::move(missing_);
  missing_.clear();
  if (names.empty()) return names;
  std::string line = "sprite sheets not found under sheets/ (their frames draw as placeholders):";
  for (size_t i = 0; i < names.size(); ++i) line += (i ? ", " : " ") + names[i];
  logLine(line);
  return names;
}

void SpriteFrameCache::unloadSheet(const std::string& name) {
  auto it = sheets_.find(name);
  if (it == sheets_.end()) return;
  const Sheet gone = std::move(it->second);
  sheets_.erase(it);
  for (const auto& [f, rect] : gone.frames) {
    auto fi = frames_.find(f);
    // Another sheet loaded later may have taken the name over.
    if (fi == frames_.end() || fi->second->image != gone.image) continue;
    frames_.erase(fi);
    // A frame that a sheet still loaded also carries stays drawable from that sheet.
    for (const auto& [other, sheet] : sheets_) {
      auto carried = std::find_if(sheet.frames.begin(), sheet.frames.end(),
                                  [&f = f](const auto& entry) { return entry.first == f; });
      if (carried != sheet.frames.end()) {
        putFrame(f, sheet.image, carried->second);
        break;
      }
    }
  }
}

FramePtr SpriteFrameCache::find(const std::string& frameName) const {
  auto it = frames_.find(frameName);
  return it == frames_.end() ? nullptr : it->second;
}

FramePtr SpriteFrameCache::frame(const std::string& frameName) {
  if (auto f = find(frameName)) return f;
  loadPlaceholderSizes();
  auto it = placeholders_.find(frameName);
  if (it != placeholders_.end()) return it->second;
  auto f = std::make_shared<SpriteFrame>();
  f->name = frameName;
  f->size = placeholderSize(frameName);
  f->rect = Rect({0, 0}, f->size);
  f->placeholderColor = placeholderColorFor(frameName);
  placeholders_[frameName] = f;
  return f;
}

size_t SpriteFrameCache::removeUnusedImages() {
  size_t removed = 0;
  for (auto it = images_.begin(); it != images_.end();) {
    bool inSheet = false;
    for (const auto& [n, s] : sheets_) inSheet = inSheet || s.image == it->second;
    if (!inSheet && it->second.use_count() == 1) {
      it = images_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

void SpriteFrameCache::clear() {
  sheets_.clear();
  frames_.clear();
  placeholders_.clear();
  images_.clear();
  placeholderSizes_.clear();
  placeholderSizesRead_ = false;
  // A new start asks for its sheets afresh, and says again which are missing.
  missing_.clear();
  missingSeen_.clear();
  reported_ = false;
}

void SpriteFrameCache::loadPlaceholderSizes() {
  // A new resource root (tests, --resources) brings its own sizes.
  if (placeholderSizesRead_ && placeholderRoot_ == resourceRoot()) return;
  placeholderSizesRead_ = true;
  placeholderRoot_ = resourceRoot();
  placeholderSizes_.clear();
  placeholders_.clear();
  auto text = readResourceText("sheets/placeholders.json");
  if (!text) return;
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (!doc.is_object()) {
    logLine("sheets/placeholders.json is malformed");
    return;
  }
  for (auto& [name, v] : doc.items()) {
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
      placeholderSizes_[name] = Size(v[0].get<float>(), v[1].get<float>());
    }
  }
}

Size SpriteFrameCache::placeholderSize(const std::string& frameName) {
  loadPlaceholderSizes();
  auto it = placeholderSizes_.find(frameName);
  return it == placeholderSizes_.end() ? Size(100, 100) : it->second;
}

Color4 SpriteFrameCache::placeholderColorFor(const std::string& frameName) {
  // FNV-1a of the name picks a hue; saturation and value stay muted so white names read on every panel.
  uint32_t h = 2166136261u;
  for (unsigned char c : frameName) {
    h ^= c;
    h *= 16777619u;
  }
  float hue = static_cast<float>(h % 360);
  float s = 0.45f, v = 0.50f + static_cast<float>((h >> 12) % 16) / 100.0f;
  float c = v * s;
  float x = c * (1 - std::fabs(std::fmod(hue / 60.0f, 2.0f) - 1));
  float m = v - c;
  float r = 0, g = 0, b = 0;
  int sector = static_cast<int>(hue / 60) % 6;
  switch (sector) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  auto to8 = [&](float f) { return static_cast<uint8_t>(std::clamp((f + m) * 255.0f, 0.0f, 255.0f)); };
  return {to8(r), to8(g), to8(b), 255};
}

namespace {
std::set<std::string>& drawnPlaceholderNames() {
  static std::set<std::string> names;
  return names;
}
}  // namespace

const std::set<std::string>& placeholdersDrawn() { return drawnPlaceholderNames(); }
void clearPlaceholdersDrawn() { drawnPlaceholderNames().clear(); }

namespace {
std::set<std::string>& drawnFallbackFontNames() {
  static std::set<std::string> names;
  return names;
}
}  // namespace

const std::set<std::string>& fallbackFontsDrawn() { return drawnFallbackFontNames(); }
void noteFallbackFontDrawn(const std::string& fontName) { drawnFallbackFontNames().insert(fontName); }
void clearFallbackFontsDrawn() { drawnFallbackFontNames().clear(); }

std::string standInsDrawn(const std::set<std::string>& placeholdersAllowed) {
  std::string panels, fonts;
  for (const auto& frame : placeholdersDrawn())
    if (!placeholdersAllowed.count(frame)) panels += " " + frame;
  for (const auto& font : fallbackFontsDrawn()) fonts += " " + font;
  std::string out;
  if (!panels.empty()) out = "placeholder panels for pictures no loaded sheet has:" + panels;
  if (!fonts.empty())
    out += (out.empty() ? "" : "; ") + std::string("the system font for bitmap fonts not found:") + fonts;
  return out;
}

void drawFrame(Renderer& r, const SpriteFrame& frame, const Rect& src, const Rect& local, const Affine& world,
               Color4 tint, bool flipX, bool flipY) {
  if (frame.placeholder()) {
    drawnPlaceholderNames().insert(frame.name);
    r.fillRect(local, world, modulate(frame.placeholderColor, tint));
    return;
  }
  const Texture* tex = frame.texture(r);
  if (!tex) return;
  Rect texRect(frame.rect.minX() + src.minX(), frame.rect.minY() + src.minY(), src.size.width, src.size.height);
  r.drawTexture(*tex, texRect, local, world, tint, flipX, flipY);
}

void drawPlaceholder(Renderer& r, const SpriteFrame& frame, const Rect& local, const Affine& world, Color4 tint) {
  drawnPlaceholderNames().insert(frame.name);
  Color4 base = frame.placeholderColor;
  Color4 edge{static_cast<uint8_t>(base.r * 3 / 5), static_cast<uint8_t>(base.g * 3 / 5),
              static_cast<uint8_t>(base.b * 3 / 5), 255};
  r.fillRect(local, world, modulate(edge, tint));
  float w = local.size.width, h = local.size.height;
  if (w > 4 && h > 4) {
    r.fillRect(Rect(local.minX() + 2, local.minY() + 2, w - 4, h - 4), world, modulate(base, tint));
  }
  if (w < 24 || h < 14) return;
  // The name, as large as fits up to 16 px, wrapped inside the panel and centred.
  float size = std::clamp(std::min(h * 0.3f, w / 6.0f), 9.0f, 16.0f);
  TextKey key{displayName(frame.name), FontSpec{"", size}, w - 6, HAlign::Center, false};
  auto block = textBlock(key);
  if (block->fill.empty()) return;
  const Texture* tex = block->fillTex.get(r, block->fill);
  if (!tex) return;
  float bw = static_cast<float>(block->fill.width), bh = static_cast<float>(block->fill.height);
  float visibleH = std::min(bh, h - 4);
  // Names too long for the panel lose their last lines rather than spill out of it.
  Rect src(0, 0, bw, visibleH);
  float x = local.minX() + (w - bw) / 2;
  float y = local.minY() + (h - visibleH) / 2;
  Color4 textTint{tint.r, tint.g, tint.b, static_cast<uint8_t>(tint.a * 230 / 255)};
  r.drawTexture(*tex, src, Rect(x, y, bw, visibleH), world, textTint);
}

}  // namespace engine
