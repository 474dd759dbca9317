/*
 * Turns sheet descriptions into named frames, and draws each frame from its own small texture or
 * as a coloured panel when no sheet supplies it. loadSheet checks a JSON file and hands its
 * rectangles to registerSheet, which fills the name table that find and frame read. Pixels move
 * late: the first draw of a frame asks its sheet image to cut them, and that may decode the file.
 * Two counters, pictures drawn and time passed, are stamped on frames and images at use, and the
 * sweeps in passTime and pictureDrawn compare those stamps to decide what to free.
 */
#include "engine/render/sprite_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "engine/layout/parsed_resources.h"
#include "engine/layout/resources.h"
#include "engine/render/text_render.h"
#include "engine/scene/log.h"

namespace engine {

namespace {

// Treats 255 as one, so a white opaque tint changes nothing. The division drops the remainder: 128
// by 128 gives 64.
Color4 modulate(Color4 a, Color4 b) {
  return {static_cast<uint8_t>(a.r * b.r / 255), static_cast<uint8_t>(a.g * b.g / 255),
          static_cast<uint8_t>(a.b * b.b / 255), static_cast<uint8_t>(a.a * b.a / 255)};
}

// Keeps the trailing slash so a file name can be appended directly; a path without a slash gives
// an empty string.
std::string dirOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string displayName(const std::string& frameName) {
  std::string n = frameName;
  auto slash = n.rfind('/');
  if (slash != std::string::npos) n = n.substr(slash + 1);
  // The length test keeps a name that is nothing but an extension from becoming empty.
  if (n.size() > 4 && (n.ends_with(".png") || n.ends_with(".jpg"))) n.resize(n.size() - 4);
  // Long frame names may wrap after their underscores.
  std::string out;
  for (char c : n) {
    out += c;
    // A zero-width space offers a line break without showing in the text.
    if (c == '_') out += "\u200B";
  }
  return out;
}

// The size a PNG file's header states, read without decoding the file; nothing for a file that is not a PNG.
std::optional<std::pair<int, int>> pngHeaderSize(const std::string& fullPath) {
  std::ifstream in(fullPath, std::ios::binary);
  unsigned char h[24];
  // The 24 bytes span the signature, the first chunk's length and type, and its width and height.
  // A missing or shorter file fails here.
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(h, kSignature, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0) return std::nullopt;
  // PNG stores numbers with the high byte first: 00 00 01 00 is 256. Widening before the shift
  // keeps a high top byte out of a signed int's sign bit.
  auto be32 = [&h](int at) {
    return (static_cast<uint32_t>(h[at]) << 24) | (static_cast<uint32_t>(h[at + 1]) << 16) |
           (static_cast<uint32_t>(h[at + 2]) << 8) | static_cast<uint32_t>(h[at + 3]);
  };
  const uint32_t w = be32(16), hgt = be32(20);
  // The upper limit also keeps the casts to int in range. A refusal here makes loadSheet decode
  // the whole file at once to learn its size.
  if (w == 0 || hgt == 0 || w > (1u << 16) || hgt > (1u << 16)) return std::nullopt;
  return std::make_pair(static_cast<int>(w), static_cast<int>(hgt));
}

}  // namespace

namespace {
// Only pictureDrawn raises this; lastUsed_ and lastDrawn_ hold earlier values of it.
uint64_t gPictures = 0;
double gNow = 0;  // the director's time passed, as passTime counts it

// Gives the pages of what went back to the system: what went was many allocations between others that stay.
void returnFreedPages(bool released) {
#if defined(__GLIBC__)
  // Skipped when a sweep freed nothing, because pictureDrawn comes through here after every
  // picture.
  if (released) malloc_trim(0);
#else
  (void)released;
#endif
}
}  // namespace

SheetImage::SheetImage(std::string key, std::string fullPath, int width, int height)
    : key_(std::move(key)), file_(std::move(fullPath)), width_(width), height_(height) {}

// The size is read before the pixels are moved because the class declares width_ and height_ ahead
// of pixels_; members initialise in that order. file_ stays empty, which is what stops
// releasePixelsIfIdle from dropping pixels that could not be decoded again.
SheetImage::SheetImage(std::string key, Image pixels)
    : key_(std::move(key)), width_(pixels.width), height_(pixels.height), pixels_(std::move(pixels)) {}

// Each call counts as a use, even when nothing needs decoding. The returned reference is to the
// member that releasePixelsIfIdle empties, so it should not be kept across pictures.
const Image& SheetImage::pixels() {
  lastUsed_ = gPictures;
  if (pixels_.empty() && !file_.empty() && !broken_) {
    auto bytes = readFileBytes(file_);
    auto decoded = bytes ? decodeImage(*bytes) : std::nullopt;
    // Frame rectangles were checked against the header's size, so a decoded picture of another
    // size is refused.
    if (decoded && decoded->width == width_ && decoded->height == height_) {
      pixels_ = std::move(*decoded);
    } else {
      // Without this mark, each later draw would read the file and log the failure again.
      broken_ = true;
      logLine("sprite sheet image " + key_ + " unreadable; its frames draw nothing");
    }
  }
  return pixels_;
}

Image SheetImage::cut(const Rect& rect) {
  const Image& all = pixels();
  Image out;
  if (all.empty()) return out;
  // Edges are rounded, not the width: 10.4 to 20.6 becomes 10 to 21, eleven pixels. Clamping the
  // far edges from x0 and y0 upwards keeps the size from going negative.
  const int x0 = std::clamp(static_cast<int>(std::lround(rect.minX())), 0, all.width);
  const int y0 = std::clamp(static_cast<int>(std::lround(rect.minY())), 0, all.height);
  const int x1 = std::clamp(static_cast<int>(std::lround(rect.maxX())), x0, all.width);
  const int y1 = std::clamp(static_cast<int>(std::lround(rect.maxY())), y0, all.height);
  out.width = x1 - x0;
  out.height = y1 - y0;
  out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
  const size_t row = static_cast<size_t>(out.width) * 4;
  // Copies row by row, four bytes a pixel. In a sheet 100 wide, row 2 from column 5 starts at byte
  // (2 * 100 + 5) * 4 = 820.
  for (int y = 0; y < out.height; ++y)
    std::memcpy(&out.rgba[static_cast<size_t>(y) * row],
                &all.rgba[(static_cast<size_t>(y0 + y) * static_cast<size_t>(all.width) + static_cast<size_t>(x0)) * 4],
                row);
  return out;
}

bool SheetImage::releasePixelsIfIdle(uint64_t pictures) {
  if (file_.empty() || pixels_.empty() || lastUsed_ + pictures >= gPictures) return false;
  // Assigning a new Image gives the buffer up, where clearing the vector would keep its capacity.
  // width_ and height_ stay, so the size is still known while nothing is decoded.
  pixels_ = Image{};
  return true;
}

const Texture* SheetImage::texture(Renderer& r) {
  // Checked first so that a picture already uploaded neither decodes its file again nor counts as
  // a use of the pixels.
  if (const Texture* held = texture_.held(r)) return held;
  const Image& image = pixels();
  return image.empty() ? nullptr : texture_.get(r, image);
}

const Texture* SpriteFrame::texture(Renderer& r) const {
  if (!image) return nullptr;
  // Stamped before the early return, or a frame drawn from its held copy would look idle and be
  // released. The fields are mutable because frames are shared as const.
  lastDrawn_ = gPictures;
  lastDrawnAt_ = gNow;
  if (const Texture* held = texture_.held(r)) return held;
  const Image own = image->cut(rect);
  return own.empty() ? nullptr : texture_.get(r, own);
}

bool SpriteFrame::releaseIfIdle(double seconds) const {
  // lastDrawn_ == gPictures: drawn in the picture being drawn now; + 1: in the one drawn last.
  if (!texture_.bytes() || lastDrawn_ + 1 >= gPictures || gNow - lastDrawnAt_ < seconds) return false;
  texture_.reset();
  return true;
}

SpriteFrameCache& SpriteFrameCache::instance() {
  static SpriteFrameCache c;
  return c;
}

bool SpriteFrameCache::isSheetLoaded(const std::string& name) const { return sheets_.count(name) != 0; }

// Everything is checked before registerSheet runs, so a failed load leaves the loaded sheets and
// frames as they were. One bad frame is skipped without failing its sheet.
bool SpriteFrameCache::loadSheet(const std::string& name) {
  if (isSheetLoaded(name)) return true;
  std::string path = "sheets/" + name + ".json";
  const std::shared_ptr<const nlohmann::json> parsed = parsedResource(path);
  if (!parsed) {
    // The insert succeeds only the first time a name is missed, so repeated requests do not queue
    // it again.
    if (missingSeen_.insert(name).second) {
      missing_.push_back(name);
      // After the start's report, a sheet first asked for later is named at once.
      if (reported_) reportMissingSheets();
    }
    return false;
  }
  const nlohmann::json& doc = *parsed;
  if (!doc.is_object() || !doc.contains("image") || !doc["image"].is_string() || !doc.contains("frames") ||
      !doc["frames"].is_object()) {
    logLine("sprite sheet " + path + " is malformed");
    return false;
  }
  // The image is named relative to the JSON file: "a.png" in sheets/Activity.json becomes
  // "sheets/a.png".
  std::string imagePath = dirOf(path) + doc["image"].get<std::string>();
  std::shared_ptr<SheetImage> image;
  // Sheets that name the same image share one SheetImage, so it is decoded once for all of them.
  if (auto it = images_.find(imagePath); it != images_.end()) {
    image = it->second;
  } else {
    const std::string full = fullResourcePath(imagePath);
    if (auto size = full.empty() ? std::nullopt : pngHeaderSize(full)) {
      // Decoded when a frame of it is first drawn.
      image = std::make_shared<SheetImage>(imagePath, full, size->first, size->second);
    } else {
      // Without a usable PNG header the size is known only after decoding, and the frames need it
      // below. An image made this way has no file_, so it keeps its pixels.
      auto bytes = full.empty() ? std::nullopt : readFileBytes(full);
      auto decoded = bytes ? decodeImage(*bytes) : std::nullopt;
      if (!decoded) {
        logLine("sprite sheet image " + imagePath + " missing or unreadable");
        return false;
      }
      image = std::make_shared<SheetImage>(imagePath, std::move(*decoded));
    }
  }
  std::vector<std::pair<std::string, Rect>> frames;
  for (auto& [frameName, f] : doc["frames"].items()) {
    if (!f.is_object()) continue;
    Rect r(f.value("x", 0.0f), f.value("y", 0.0f), f.value("w", 0.0f), f.value("h", 0.0f));
    // A missing key reads as 0, so a frame without a width or height fails here. Touching the far
    // edge is allowed: in an image 256 wide, x 200 with w 56 passes and w 57 does not.
    bool inside = r.minX() >= 0 && r.minY() >= 0 && r.size.width > 0 && r.size.height > 0 &&
                  r.maxX() <= static_cast<float>(image->width()) && r.maxY() <= static_cast<float>(image->height());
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
  // Drops the old sheet's frames first, or names absent from the new list would stay drawable from
  // the old image.
  unloadSheet(name);
  registerSheet(name, std::make_shared<SheetImage>("generated:" + name, std::move(image)), frames);
}

// A frame name already in the table passes to this sheet. The sheet also keeps its own full list,
// from which unloadSheet can hand a name back later.
void SpriteFrameCache::registerSheet(const std::string& name, std::shared_ptr<SheetImage> image,
                                     const std::vector<std::pair<std::string, Rect>>& frames) {
  Sheet sheet;
  sheet.image = image;
  images_[image->path()] = image;
  for (const auto& [frameName, r] : frames) {
    putFrame(frameName, image, r);
    sheet.frames.emplace_back(frameName, r);
  }
  sheets_[name] = std::move(sheet);
}

// Makes a new object instead of changing the old one, so a sprite holding the earlier FramePtr
// keeps its picture. One image pixel counts as one design unit.
void SpriteFrameCache::putFrame(const std::string& frameName, const std::shared_ptr<SheetImage>& image, Rect r) {
  auto f = std::make_shared<SpriteFrame>();
  f->name = frameName;
  f->image = image;
  f->rect = r;
  f->size = r.size;
  frames_[frameName] = std::move(f);
}

std::vector<std::string> SpriteFrameCache::reportMissingSheets() {
  // Set even when nothing is missing, since it is what makes loadSheet report later misses at
  // once.
  reported_ = true;
  std::vector<std::string> names = std::move(missing_);
  // A moved-from vector has no promised contents, so it is emptied explicitly.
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
  // Taken out before the erase so that the loops below can still read it. It also owns the strings
  // that the views in `dropped` point to, so it must outlive that set.
  const Sheet gone = std::move(it->second);
  sheets_.erase(it);
  std::unordered_set<std::string_view> dropped;
  for (const auto& [f, rect] : gone.frames) {
    auto fi = frames_.find(f);
    // Another sheet loaded later may have taken the name over.
    if (fi == frames_.end() || fi->second->image != gone.image) continue;
    frames_.erase(fi);
    dropped.insert(f);
  }
  // A frame that a sheet still loaded also carries stays drawable from that sheet (the first such sheet by name,
  // its first entry of that frame). One pass over the other sheets, whatever their size: a language's sheet is
  // unloaded while the item sheets hold thousands of frames.
  for (const auto& [other, sheet] : sheets_) {
    if (dropped.empty()) break;
    // The erase succeeds once per name, so the first sheet found restores the frame and later ones
    // leave it alone.
    for (const auto& [f, rect] : sheet.frames)
      if (dropped.erase(f)) putFrame(f, sheet.image, rect);
  }
}

FramePtr SpriteFrameCache::find(const std::string& frameName) const {
  auto it = frames_.find(frameName);
  return it == frames_.end() ? nullptr : it->second;
}

// Sheets are asked first, so a frame loaded later wins over a placeholder already made. The sizes
// are refreshed before the placeholder lookup because a changed resource root empties that table.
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

uint64_t SpriteFrameCache::picturesDrawn() { return gPictures; }

void SpriteFrameCache::passTime(double dt) {
  if (dt > 0) gNow += dt;
  if (gNow < nextSweepAt_) return;
  // Counted from now, so a long step causes one sweep and not several: a sweep at 3.2 seconds sets
  // the next for 3.7.
  nextSweepAt_ = gNow + kSweepSeconds;
  bool released = false;
  // The call stands left of the || so that it runs for every frame; the other way round, the first
  // release would end the sweep.
  for (const auto& [name, frame] : frames_) released = frame->releaseIfIdle(kIdleSeconds) || released;
  returnFreedPages(released);
}

void SpriteFrameCache::pictureDrawn(bool newScene) {
  // Raised before the sweeps, so frames of the picture just finished carry a stamp one below the
  // count and are kept.
  ++gPictures;
  bool released = false;
  if (newScene)
    for (const auto& [name, frame] : frames_) released = frame->releaseIfIdle(0) || released;
  // Decoded pixels serve the frames a new screen cuts in its first pictures, and then no more.
  if (gPictures % kPixelSweepPictures == 0)
    for (auto& [path, image] : images_) released = image->releasePixelsIfIdle(kPixelSweepPictures) || released;
  returnFreedPages(released);
}

std::vector<SpriteFrameCache::SheetMemory> SpriteFrameCache::memoryBySheet() const {
  std::vector<SheetMemory> out;
  for (const auto& [name, sheet] : sheets_) {
    if (!sheet.image) continue;
    SheetMemory m{name, sheet.image->pixelBytes(), sheet.image->textureBytes()};
    for (const auto& [frameName, r] : sheet.frames) {
      auto it = frames_.find(frameName);
      // A name that a sheet with another image has taken over is not counted here. An image shared
      // by two sheets is counted under both.
      if (it != frames_.end() && it->second->image == sheet.image) m.textureBytes += it->second->textureBytes();
    }
    out.push_back(std::move(m));
  }
  return out;
}

size_t SpriteFrameCache::removeUnusedImages() {
  size_t removed = 0;
  for (auto it = images_.begin(); it != images_.end();) {
    bool inSheet = false;
    for (const auto& [n, s] : sheets_) inSheet = inSheet || s.image == it->second;
    // A count of one means that only images_ still holds the image; any frame a sprite keeps alive
    // would add to it.
    if (!inSheet && it->second.use_count() == 1) {
      it = images_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

// Frames that sprites hold survive this. The picture count, the time and the next sweep run on, so
// the stamps on those frames stay comparable.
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
  // Set before reading, so a missing or malformed file is not tried again for each frame while the
  // root stays the same.
  placeholderSizesRead_ = true;
  placeholderRoot_ = resourceRoot();
  placeholderSizes_.clear();
  // Cached placeholders carry sizes from the previous root and must go with them.
  placeholders_.clear();
  auto text = readResourceText("sheets/placeholders.json");
  if (!text) return;
  // With exceptions turned off, bad JSON gives a discarded value, which fails the object test
  // below.
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (!doc.is_object()) {
    logLine("sheets/placeholders.json is malformed");
    return;
  }
  for (auto& [name, v] : doc.items()) {
    // An entry of another shape is passed over, and its frame falls back to 100x100.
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
    // The product is meant to wrap at 32 bits. The same name gives the same colour on every run.
    h *= 16777619u;
  }
  float hue = static_cast<float>(h % 360);
  // The value lies between 0.50 and 0.65 and is taken from higher bits of the hash than the plain
  // remainder used for the hue.
  float s = 0.45f, v = 0.50f + static_cast<float>((h >> 12) % 16) / 100.0f;
  // Converts hue, saturation and value to RGB. For hue 90 and value 0.50, c is 0.225, x 0.1125 and
  // m 0.275; sector 1 then gives 98, 127, 70.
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
// A set names each frame once however often it is drawn, and keeps the names sorted for the
// report.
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

// Only the panels can be excused by the caller; each fallback font is listed. When both kinds
// occur, "; " separates them.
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
    // Noted before the visibility test below, so a placeholder outside the view is reported too.
    drawnPlaceholderNames().insert(frame.name);
    r.fillRect(local, world, modulate(frame.placeholderColor, tint));
    return;
  }
  // Comes before texture(), so a frame out of view is neither cut nor uploaded. It is not stamped
  // as drawn either, and its copy can be released.
  if (r.outside(local, world)) return;
  const Texture* tex = frame.texture(r);
  if (!tex) return;
  // The frame's own picture: `src` is in its pixels.
  r.drawTexture(*tex, src, local, world, tint, flipX, flipY);
}

void drawPlaceholder(Renderer& r, const SpriteFrame& frame, const Rect& local, const Affine& world, Color4 tint) {
  drawnPlaceholderNames().insert(frame.name);
  Color4 base = frame.placeholderColor;
  // The border is three fifths of the panel's colour: 100 becomes 60. It is filled over the whole
  // area, and the lighter panel on top leaves 2 units of it showing.
  Color4 edge{static_cast<uint8_t>(base.r * 3 / 5), static_cast<uint8_t>(base.g * 3 / 5),
              static_cast<uint8_t>(base.b * 3 / 5), 255};
  r.fillRect(local, world, modulate(edge, tint));
  float w = local.size.width, h = local.size.height;
  // Guards the inner rectangle against a zero or negative size.
  if (w > 4 && h > 4) {
    r.fillRect(Rect(local.minX() + 2, local.minY() + 2, w - 4, h - 4), world, modulate(base, tint));
  }
  if (w < 24 || h < 14) return;
  // The name, as large as fits up to 16 px, wrapped inside the panel and centred.
  float size = std::clamp(std::min(h * 0.3f, w / 6.0f), 9.0f, 16.0f);
  TextKey key{displayName(frame.name), FontSpec{"", size}, w - 6, HAlign::Center, false};
  auto block = textBlock(key);
  if (block->empty()) return;
  const Texture* tex = block->fillTexture(r);
  if (!tex) return;
  float bw = static_cast<float>(block->width()), bh = static_cast<float>(block->height());
  // Source and target share this height, so long text is cut and not squeezed: a block 60 high in
  // a panel 40 high shows its top 36.
  float visibleH = std::min(bh, h - 4);
  // Names too long for the panel lose their last lines rather than spill out of it.
  Rect src(0, 0, bw, visibleH);
  float x = local.minX() + (w - bw) / 2;
  float y = local.minY() + (h - visibleH) / 2;
  // The text is slightly more transparent than the panel: a tint alpha of 255 becomes 230.
  Color4 textTint{tint.r, tint.g, tint.b, static_cast<uint8_t>(tint.a * 230 / 255)};
  r.drawTexture(*tex, src, Rect(x, y, bw, visibleH), world, textTint);
}

}  // namespace engine
