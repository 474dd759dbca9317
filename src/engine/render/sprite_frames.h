#pragma once
// Sprite frames and the sheets that hold them. A sheet is resources/sheets/<Name>.json in our own atlas format
// (see docs/formats.md): one image and the frame rectangles in it. Frames are looked up by name across every
// loaded sheet; a frame that no loaded sheet has is a placeholder: a plain panel with its name, in a colour
// derived from the name, at the size resources/sheets/placeholders.json gives it (100x100 otherwise), so every
// screen renders without the original art.
#include <map>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/scene/types.h"

namespace engine {

struct SheetImage {
  std::string path;
  Image pixels;
  TextureSlot texture;
};

struct SpriteFrame {
  std::string name;
  std::shared_ptr<SheetImage> image;  // null for a placeholder
  Rect rect;                          // in image pixels, top-left origin
  Size size;                          // design units
  Color4 placeholderColor;

  bool placeholder() const { return !image; }
  // Uploads the sheet's image on first use by this renderer; null for placeholders.
  const Texture* texture(Renderer& r) const { return image ? image->texture.get(r, image->pixels) : nullptr; }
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
