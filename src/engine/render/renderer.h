#pragma once
// The one rendering back-end interface. Nodes draw through it in design-canvas coordinates (world transform
// included); the back end maps the canvas into its target (window or offscreen surface).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/types.h"

namespace engine {

// Decoded pixels in memory, rows top to bottom, 4 bytes a pixel in the order R, G, B, A (straight alpha).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  bool empty() const { return width <= 0 || height <= 0; }
  Color4 pixel(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// PNG or JPEG bytes to pixels; empty when the bytes are not an image.
std::optional<Image> decodeImage(const std::vector<uint8_t>& bytes);
bool savePng(const Image& image, const std::string& path);

class Texture {
 public:
  virtual ~Texture() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // The renderer that made it; a texture is drawn only by its own renderer.
  virtual uint64_t rendererId() const = 0;
};

class Renderer {
 public:
  Renderer();
  virtual ~Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Unique for the life of the process, so caches can tell renderers apart even when one replaces another at
  // the same address.
  uint64_t id() const { return id_; }

  virtual void beginFrame(Color4 clear) = 0;
  virtual void endFrame() = 0;
  // The next frame paints the whole target, whatever it has in common with the last one (a window uncovered,
  // a picture to be saved). Back ends that always paint everything ignore it.
  virtual void invalidate() {}

  // What the back end keeps to paint faster and the last frame did not draw (another scene's) may go.
  virtual void letUnusedGo() {}

  // A solid rectangle given in local coordinates, placed by `world`.
  virtual void fillRect(const Rect& local, const Affine& world, Color4 color) = 0;
  // `src` in texture pixels (top-left origin, y down); `local` the destination rectangle in local coordinates
  // (y up: the texture's top row lands on local maxY); `tint` multiplies colour and its alpha is the displayed
  // opacity.
  virtual void drawTexture(const Texture& tex, const Rect& src, const Rect& local, const Affine& world, Color4 tint,
                           bool flipX = false, bool flipY = false) = 0;
  // Whether a picture at `local`, placed by `world`, would land wholly outside the target and the clip, so that
  // its pixels need not even be made (a board that covers the bands beside a narrower canvas).
  virtual bool outside(const Rect& local, const Affine& world) const {
    (void)local;
    (void)world;
    return false;
  }
  // Clipping rectangles in world (design-canvas) coordinates; nested clips intersect.
  virtual void pushClip(const Rect& world) = 0;
  virtual void popClip() = 0;

  // Uploads pixels; nullptr when the back end cannot hold them.
  virtual std::unique_ptr<Texture> createTexture(const Image& image) = 0;
  // The design canvas (640x960) and the target's pixel size.
  virtual Size designSize() const = 0;
  virtual Size outputSize() const = 0;
  // The last finished frame, in target pixels; empty when the back end cannot read back.
  virtual std::optional<Image> readPixels() = 0;
  // Draw calls issued since beginFrame (benchmarks and tests).
  virtual int drawCalls() const = 0;

 private:
  uint64_t id_;
};

// Holds one uploaded copy of an image and re-uploads it when asked for by another renderer.
class TextureSlot {
 public:
  const Texture* get(Renderer& r, const Image& image);
  // The copy this renderer holds already, or null.
  const Texture* held(const Renderer& r) const { return tex_ && tex_->rendererId() == r.id() ? tex_.get() : nullptr; }
  void reset() { tex_.reset(); }
  // What the uploaded copy takes, at four bytes a pixel (0 without one).
  size_t bytes() const { return tex_ ? static_cast<size_t>(tex_->width()) * static_cast<size_t>(tex_->height()) * 4 : 0; }

 private:
  std::unique_ptr<Texture> tex_;
};

}  // namespace engine
