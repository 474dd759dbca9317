#pragma once
// Sprite frames and the sheets that hold them. A sheet is resources/sheets/<Name>.json in our own atlas format
// (see docs/formats.md): one image and the frame rectangles in it. Frames are looked up by name across every
// loaded sheet; a frame that no loaded sheet has is a placeholder: a plain panel with its name, in a colour
// derived from the name, at the size resources/sheets/placeholders.json gives it (100x100 otherwise), so every
// screen renders without the original art.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/scene/types.h"

namespace engine {

// A sheet's picture, read from a file or made in code. A file is decoded only when a frame of it is first drawn
// (a headless run that draws nothing decodes nothing), and its pixels are let go again once no frame has been cut
// from them for a while (SpriteFrameCache::pictureDrawn): the file is decoded again when another frame of it is
// first drawn. A picture made in code keeps its pixels.
class SheetImage {
 public:
  // A picture in a file, `fullPath`, of the size its header gives.
  SheetImage(std::string key, std::string fullPath, int width, int height);
  // A picture made in code (or decoded already).
  SheetImage(std::string key, Image pixels);

  const std::string& path() const { return key_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The decoded pixels (decoding the file if need be); empty when the file cannot be decoded.
  const Image& pixels();
  // The pixels of `rect` (image pixels, whole numbers), decoding the file if need be; empty when it cannot be.
  Image cut(const Rect& rect);
  // The whole picture's renderer copy, uploaded on first use by that renderer (a bitmap font draws from its whole
  // page); null when the picture cannot be had.
  const Texture* texture(Renderer& r);
  // Whether the pixels are held in memory now (tests, the resident-size report).
  bool decoded() const { return !pixels_.empty(); }
  size_t pixelBytes() const { return pixels_.rgba.size(); }
  size_t textureBytes() const { return texture_.bytes(); }
  // A file's decoded pixels go when nothing was cut from them in the last `pictures` pictures drawn; true when
  // they went.
  bool releasePixelsIfIdle(uint64_t pictures);

 private:
  std::string key_;
  std::string file_;  // empty: made in code
  int width_ = 0, height_ = 0;
  Image pixels_;
  bool broken_ = false;  // the file could not be decoded: said once, drawn as nothing
  TextureSlot texture_;
  uint64_t lastUsed_ = 0;  // the picture (SpriteFrameCache::picturesDrawn) that last needed the pixels
};

struct SpriteFrame {
  std::string name;
  std::shared_ptr<SheetImage> image;  // null for a placeholder
  Rect rect;                          // in image pixels, top-left origin
  Size size;                          // design units
  Color4 placeholderColor;

  bool placeholder() const { return !image; }
  // The frame's own picture, cut from its sheet and uploaded on its first use by this renderer: a renderer holds
  // the frames that were drawn, not whole sheets (a figure of the creation screen, not the login screen's sheet).
  // Null for placeholders and for a sheet whose file cannot be decoded.
  const Texture* texture(Renderer& r) const;
  size_t textureBytes() const { return texture_.bytes(); }
  // The renderer's copy goes when the last picture did not draw the frame and no picture drew it in the last
  // `seconds` of the director's time (0: at once); made again when drawn.
  bool releaseIfIdle(double seconds) const;

 private:
  mutable TextureSlot texture_;
  mutable uint64_t lastDrawn_ = 0;  // the picture (SpriteFrameCache::picturesDrawn) that last drew it
  mutable double lastDrawnAt_ = 0;  // and the time passed then
};

using FramePtr = std::shared_ptr<const SpriteFrame>;

class SpriteFrameCache {
 public:
  static SpriteFrameCache& instance();

  // "Activity" reads sheets/Activity.json. False when the file or its image is missing or malformed (the reason
  // goes to the log, but for a missing file, which reportMissingSheets names with the others); a sheet already
  // loaded answers true.
  bool loadSheet(const std::string& name);
  // One log line naming every sheet found missing since the last report, each once, in the order first asked
  // for; no line when none is new. Returns the names reported. A start calls it once its sheets are loaded;
  // from then on a sheet first found missing is named at once.
  std::vector<std::string> reportMissingSheets();
  // Forgets the sheet's frames; sprites showing them keep their pictures until they change frame.
  void unloadSheet(const std::string& name);
  bool isSheetLoaded(const std::string& name) const;
  // A sheet made in code (generated art, tests, benchmarks).
  void addSheet(const std::string& name, Image image, const std::vector<std::pair<std::string, Rect>>& frames);

  // Null when no loaded sheet has the frame.
  FramePtr find(const std::string& frameName) const;
  // Never null: the sheet's frame, else the frame's placeholder.
  FramePtr frame(const std::string& frameName);
  // Releases sheet images that neither a loaded sheet nor a live sprite uses; returns how many went.
  size_t removeUnusedImages();
  // Unloads every sheet and forgets the placeholder sizes (read again on next use) and the missing sheets.
  void clear();

  // `dt` seconds of the director's time have passed (a stepped frame). Twice a second, the frames that the last
  // picture did not draw and no picture drew in the last kIdleSeconds give their renderer copies back, to be made
  // again when needed: a screen closed or covered gives back its pictures within seconds, whether the screen
  // after it draws sixty pictures a second or none.
  void passTime(double dt);
  static constexpr double kIdleSeconds = 1.5;
  static constexpr double kSweepSeconds = 0.5;
  // The director has drawn a picture. Sheets that no new frame was cut from in the last few pictures let their
  // decoded pixels go. The first picture of a new scene (`newScene`) lets go at once of the frames it did not
  // draw (the update screen's once the game's scene runs).
  void pictureDrawn(bool newScene = false);
  static constexpr uint64_t kPixelSweepPictures = 8;
  // The pictures drawn so far.
  static uint64_t picturesDrawn();

  // What the loaded sheets hold, by sheet (the resident-size report): decoded pixels and renderer copies, in bytes.
  struct SheetMemory {
    std::string sheet;
    size_t pixelBytes = 0;
    size_t textureBytes = 0;
  };
  std::vector<SheetMemory> memoryBySheet() const;

  Size placeholderSize(const std::string& frameName);
  static Color4 placeholderColorFor(const std::string& frameName);

 private:
  struct Sheet {
    std::shared_ptr<SheetImage> image;
    std::vector<std::pair<std::string, Rect>> frames;
  };
  void registerSheet(const std::string& name, std::shared_ptr<SheetImage> image,
                     const std::vector<std::pair<std::string, Rect>>& frames);
  void putFrame(const std::string& frameName, const std::shared_ptr<SheetImage>& image, Rect r);
  void loadPlaceholderSizes();

  std::map<std::string, Sheet> sheets_;
  std::unordered_map<std::string, FramePtr> frames_;
  std::unordered_map<std::string, FramePtr> placeholders_;
  std::map<std::string, std::shared_ptr<SheetImage>> images_;
  std::unordered_map<std::string, Size> placeholderSizes_;
  std::string placeholderRoot_;  // the resource root the sizes were read from
  bool placeholderSizesRead_ = false;
  double nextSweepAt_ = 0;
  std::vector<std::string> missing_;  // not reported yet
  std::set<std::string> missingSeen_;
  bool reported_ = false;
};

// Draws a frame's picture (or its placeholder panel) into `local`; `src` is a sub-rectangle of the frame in
// frame pixels (nine-slice parts and progress bars draw parts of a frame).
void drawFrame(Renderer& r, const SpriteFrame& frame, const Rect& src, const Rect& local, const Affine& world,
               Color4 tint, bool flipX = false, bool flipY = false);
void drawPlaceholder(Renderer& r, const SpriteFrame& frame, const Rect& local, const Affine& world, Color4 tint);

// The names of the frames drawn as placeholder panels since the director began its newest frame, so a check of a
// finished screen can name the pictures it lacks.
const std::set<std::string>& placeholdersDrawn();
void clearPlaceholdersDrawn();

// Likewise the bitmap fonts that were not found and drew in the system font instead (`BitmapLabel`), by the name
// the label asked for; the director clears both at the start of a frame.
const std::set<std::string>& fallbackFontsDrawn();
void noteFallbackFontDrawn(const std::string& fontName);
void clearFallbackFontsDrawn();

// What the last frame drew in place of missing resources, for the checks of a finished screen: the placeholder
// panels (less the frames of `placeholdersAllowed`) and the fallback fonts, each named; empty when there were none.
std::string standInsDrawn(const std::set<std::string>& placeholdersAllowed = {});

}  // namespace engine
