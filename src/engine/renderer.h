#pragma once
// The one rendering back-end interface. Nodes draw through it in design-canvas coordinates (world transform
// included); the back end maps the canvas into its target (window or offscreen surface).
#include <memory>
#include <string>

#include "engine/types.h"

namespace engine {

class Texture {
 public:
  virtual ~Texture() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  virtual void beginFrame(Color4 clear) = 0;
  virtual void endFrame() = 0;

  // A solid rectangle given in local coordinates, placed by `world`.
  virtual void fillRect(const Rect& local, const Affine& world, Color4 color) = 0;
  // `src` in texture pixels; `local` the destination rectangle in local coordinates; `tint` multiplies colour
  // and its alpha is the displayed opacity.
  virtual void drawTexture(const Texture& tex, const Rect& src, const Rect& local, const Affine& world, Color4 tint,
                           bool flipX = false, bool flipY = false) = 0;
  // Clipping rectangles in world (design-canvas) coordinates; nested clips intersect.
  virtual void pushClip(const Rect& world) = 0;
  virtual void popClip() = 0;
};

}  // namespace engine
