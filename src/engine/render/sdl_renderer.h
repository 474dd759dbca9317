#pragma once
// The SDL2 back end: a desktop window, or headless drawing into an offscreen surface through SDL's software
// renderer (no display needed). The 640x960 design canvas is fitted into the target, centred, keeping its
// proportions; y runs up on the canvas and down in the target.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/lifetime.h"
#include "engine/render/renderer.h"

namespace engine {

class SdlRenderer final : public Renderer {
 public:
  static constexpr float kDesignWidth = 640;
  static constexpr float kDesignHeight = 960;

  // Offscreen target of width x height pixels; works with no display at all.
  static std::unique_ptr<SdlRenderer> createOffscreen(int width = 640, int height = 960);
  // A resizable desktop window; nullptr when no window can be opened (the error goes to the log).
  static std::unique_ptr<SdlRenderer> createWindow(const std::string& title, int width, int height);
  ~SdlRenderer() override;

  void beginFrame(Color4 clear) override;
  void endFrame() override;
  void fillRect(const Rect& local, const Affine& world, Color4 color) override;
  void drawTexture(const Texture& tex, const Rect& src, const Rect& local, const Affine& world, Color4 tint,
                   bool flipX = false, bool flipY = false) override;
  void pushClip(const Rect& world) override;
  void popClip() override;
  std::unique_ptr<Texture> createTexture(const Image& image) override;
  Size designSize() const override { return {kDesignWidth, kDesignHeight}; }
  Size outputSize() const override;
  std::optional<Image> readPixels() override;
  int drawCalls() const override { return drawCalls_; }

  bool saveScreenshot(const std::string& path);
  // A window's back buffer is undefined after presenting, so a window keeps a copy of each finished frame
  // while this is on (screenshots on quitting); offscreen targets can always be read.
  void keepLastFrame(bool on) { keepFrame_ = on; }
  bool headless() const { return window_ == nullptr; }
  SDL_Window* window() const { return window_; }
  // Canvas points per target pixel, and the mapping of a target pixel (mouse) back onto the canvas.
  float scale() const { return scale_; }
  Vec2 targetToDesign(Vec2 pixel) const;

 private:
  SdlRenderer() = default;
  void updateMapping();
  Affine toTarget() const;
  bool culled(const Rect& targetBounds) const;
  void applyClip();
  std::optional<Image> readBack();
  // The software renderer scales a picture on every copy, through a temporary surface the size of the
  // destination whenever that reaches past the target's edge. A picture drawn at another size is scaled once
  // into a texture of that size and copied 1:1 from then on; the copies least recently drawn go past a budget.
  SDL_Texture* scaledCopy(SDL_Texture* tex, uint64_t serial, const SDL_Rect& src, int w, int h);

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // headless target
  SDL_Renderer* sdl_ = nullptr;
  Lifetime alive_;  // textures outliving their renderer must not touch it
  float scale_ = 1;
  float offX_ = 0;
  float offY_ = 0;
  int outW_ = 0;
  int outH_ = 0;
  std::vector<SDL_Rect> clips_;
  int drawCalls_ = 0;
  bool keepFrame_ = false;
  std::optional<Image> kept_;
  bool software_ = false;
  struct Scaled {
    uint64_t serial = 0;  // the picture's, never reused (a freed texture's address may be)
    SDL_Rect src{};
    int w = 0, h = 0;
    SDL_Texture* tex = nullptr;
    uint64_t lastUse = 0;
  };
  std::vector<Scaled> scaled_;
  std::vector<Scaled> seenOnce_;  // sizes asked for once, not kept yet
  static constexpr size_t kSeenOnceSlots = 64;
  size_t scaledBytes_ = 0;
  uint64_t useClock_ = 0;

 public:
  static constexpr size_t kScaledBudgetBytes = 48u << 20;
  // Scaled copies held now (tests).
  size_t scaledCopies() const { return scaled_.size(); }
};

}  // namespace engine
