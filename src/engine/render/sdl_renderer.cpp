#include "engine/render/sdl_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/scene/log.h"

namespace engine {

namespace {

uint64_t gTextureSerial = 0;

class SdlTexture final : public Texture {
 public:
  SdlTexture(SDL_Texture* t, int w, int h, uint64_t owner, LifetimeToken alive, bool opaque)
      : tex_(t), w_(w), h_(h), owner_(owner), alive_(std::move(alive)), opaque_(opaque), serial_(++gTextureSerial) {}
  ~SdlTexture() override {
    // SDL frees every texture with its renderer; destroying one after that would touch freed memory.
    if (alive_) SDL_DestroyTexture(tex_);
  }
  int width() const override { return w_; }
  int height() const override { return h_; }
  uint64_t rendererId() const override { return owner_; }
  SDL_Texture* sdl() const { return tex_; }
  // No pixel with any transparency: such a picture can be copied without blending.
  bool opaque() const { return opaque_; }
  uint64_t serial() const { return serial_; }

 private:
  SDL_Texture* tex_;
  int w_, h_;
  uint64_t owner_;
  LifetimeToken alive_;
  bool opaque_;
  uint64_t serial_;
};

SDL_Color sdlColor(Color4 c) { return {c.r, c.g, c.b, c.a}; }

bool axisAligned(const Affine& t) { return std::fabs(t.b) < 1e-6f && std::fabs(t.c) < 1e-6f; }

SDL_Rect toIntRect(const Rect& r) {
  int x0 = static_cast<int>(std::floor(r.minX() + 0.5f));
  int y0 = static_cast<int>(std::floor(r.minY() + 0.5f));
  int x1 = static_cast<int>(std::floor(r.maxX() + 0.5f));
  int y1 = static_cast<int>(std::floor(r.maxY() + 0.5f));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(int width, int height) {
  std::unique_ptr<SdlRenderer> r(new SdlRenderer());
  r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!r->surface_) {
    logLine(std::string("offscreen surface failed: ") + SDL_GetError());
    return nullptr;
  }
  r->sdl_ = SDL_CreateSoftwareRenderer(r->surface_);
  if (!r->sdl_) {
    logLine(std::string("software renderer failed: ") + SDL_GetError());
    return nullptr;
  }
  r->software_ = true;
  r->updateMapping();
  return r;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createWindow(const std::string& title, int width, int height) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    logLine(std::string("video init failed: ") + SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlRenderer> r(new SdlRenderer());
  r->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!r->window_) {
    logLine(std::string("window failed: ") + SDL_GetError());
    return nullptr;
  }
  r->sdl_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r->sdl_) r->sdl_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!r->sdl_) {
    logLine(std::string("renderer failed: ") + SDL_GetError());
    return nullptr;
  }
  SDL_RendererInfo info;
  r->software_ = SDL_GetRendererInfo(r->sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  r->updateMapping();
  return r;
}

SdlRenderer::~SdlRenderer() {
  alive_.end();
  for (const Scaled& c : scaled_) SDL_DestroyTexture(c.tex);
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
}

void SdlRenderer::updateMapping() {
  int w = 0, h = 0;
  if (surface_) {
    w = surface_->w;
    h = surface_->h;
  } else {
    SDL_GetRendererOutputSize(sdl_, &w, &h);
  }
  outW_ = w;
  outH_ = h;
  scale_ = std::min(static_cast<float>(w) / kDesignWidth, static_cast<float>(h) / kDesignHeight);
  if (scale_ <= 0) scale_ = 1;
  offX_ = (static_cast<float>(w) - kDesignWidth * scale_) / 2;
  offY_ = (static_cast<float>(h) - kDesignHeight * scale_) / 2;
}

Affine SdlRenderer::toTarget() const { return {scale_, 0, 0, -scale_, offX_, offY_ + kDesignHeight * scale_}; }

Vec2 SdlRenderer::targetToDesign(Vec2 pixel) const {
  // Mouse positions come in window points; with a high-density display the output has more pixels.
  float k = 1;
  if (window_) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (ww > 0) k = static_cast<float>(outW_) / static_cast<float>(ww);
  }
  return toTarget().inverse().apply({pixel.x * k, pixel.y * k});
}

Size SdlRenderer::outputSize() const { return {static_cast<float>(outW_), static_cast<float>(outH_)}; }

void SdlRenderer::beginFrame(Color4 clear) {
  if (window_) updateMapping();
  drawCalls_ = 0;
  clips_.clear();
  SDL_RenderSetClipRect(sdl_, nullptr);
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  // The canvas itself gets the clear colour; bands outside it on odd window shapes stay black.
  SDL_FRect canvas{offX_, offY_, kDesignWidth * scale_, kDesignHeight * scale_};
  bool fills =
      canvas.x <= 0 && canvas.y <= 0 && canvas.w >= static_cast<float>(outW_) && canvas.h >= static_cast<float>(outH_);
  if (!fills) {
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
  }
  SDL_SetRenderDrawColor(sdl_, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderFillRectF(sdl_, &canvas);
}

void SdlRenderer::endFrame() {
  if (window_) {
    if (keepFrame_) {
      kept_.reset();
      kept_ = readBack();
    }
    SDL_RenderPresent(sdl_);
  } else {
    SDL_RenderFlush(sdl_);
  }
}

bool SdlRenderer::culled(const Rect& b) const {
  if (b.maxX() < 0 || b.maxY() < 0 || b.minX() > static_cast<float>(outW_) || b.minY() > static_cast<float>(outH_))
    return true;
  if (!clips_.empty()) {
    const SDL_Rect& c = clips_.back();
    if (c.w <= 0 || c.h <= 0) return true;
    if (b.maxX() < static_cast<float>(c.x) || b.maxY() < static_cast<float>(c.y) ||
        b.minX() > static_cast<float>(c.x + c.w) || b.minY() > static_cast<float>(c.y + c.h))
      return true;
  }
  return false;
}

void SdlRenderer::fillRect(const Rect& local, const Affine& world, Color4 color) {
  if (color.a == 0) return;
  Affine t = toTarget() * world;
  Rect bounds = t.applyRect(local);
  if (culled(bounds)) return;
  ++drawCalls_;
  SDL_SetRenderDrawBlendMode(sdl_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (axisAligned(t)) {
    SDL_FRect r{bounds.minX(), bounds.minY(), bounds.size.width, bounds.size.height};
    SDL_SetRenderDrawColor(sdl_, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(sdl_, &r);
    return;
  }
  SDL_Color c = sdlColor(color);
  Vec2 p[4] = {t.apply({local.minX(), local.minY()}), t.apply({local.maxX(), local.minY()}),
               t.apply({local.minX(), local.maxY()}), t.apply({local.maxX(), local.maxY()})};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{{p[i].x, p[i].y}, c, {0, 0}};
  const int idx[6] = {0, 1, 2, 2, 1, 3};
  SDL_RenderGeometry(sdl_, nullptr, v, 4, idx, 6);
}

void SdlRenderer::drawTexture(const Texture& tex, const Rect& src, const Rect& local, const Affine& world, Color4 tint,
                              bool flipX, bool flipY) {
  if (tint.a == 0 || tex.rendererId() != id()) return;
  if (local.size.width == 0 || local.size.height == 0) return;
  const auto& stex = static_cast<const SdlTexture&>(tex);
  SDL_Texture* st = stex.sdl();
  SDL_SetTextureBlendMode(st, stex.opaque() && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  Affine t = toTarget() * world;
  Rect bounds = t.applyRect(local);
  if (culled(bounds)) return;
  ++drawCalls_;
  if (axisAligned(t)) {
    // The common case (no rotation or skew anywhere up the tree) takes SDL's plain blits.
    bool hflip = (t.a < 0) != flipX;
    bool vflip = (t.d > 0) != flipY;
    SDL_SetTextureColorMod(st, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(st, tint.a);
    SDL_Rect s = toIntRect(src);
    SDL_FRect d{bounds.minX(), bounds.minY(), bounds.size.width, bounds.size.height};
    int flip = (hflip ? SDL_FLIP_HORIZONTAL : 0) | (vflip ? SDL_FLIP_VERTICAL : 0);
    // Where SDL's software path puts a float destination: each of x, y, w and h cut to a whole pixel.
    const SDL_Rect whole{static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(d.w), static_cast<int>(d.h)};
    if (flip == 0 && software_ && (whole.w != s.w || whole.h != s.h) && whole.w > 0 && whole.h > 0) {
      if (SDL_Texture* copy = scaledCopy(st, stex.serial(), s, whole.w, whole.h)) {
        SDL_SetTextureBlendMode(copy, stex.opaque() && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(copy, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(copy, tint.a);
        SDL_RenderCopy(sdl_, copy, nullptr, &whole);
        return;
      }
    }
    if (flip == 0) {
      SDL_RenderCopyF(sdl_, st, &s, &d);
    } else {
      SDL_RenderCopyExF(sdl_, st, &s, &d, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    }
    return;
  }
  float tw = static_cast<float>(tex.width()), th = static_cast<float>(tex.height());
  float u0 = src.minX() / tw, u1 = src.maxX() / tw;
  float v0 = src.minY() / th, v1 = src.maxY() / th;  // v0: the top row of the picture
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  SDL_SetTextureColorMod(st, 255, 255, 255);
  SDL_SetTextureAlphaMod(st, 255);
  SDL_Color c = sdlColor(tint);
  Vec2 p[4] = {t.apply({local.minX(), local.minY()}), t.apply({local.maxX(), local.minY()}),
               t.apply({local.minX(), local.maxY()}), t.apply({local.maxX(), local.maxY()})};
  SDL_Vertex v[4] = {SDL_Vertex{{p[0].x, p[0].y}, c, {u0, v1}}, SDL_Vertex{{p[1].x, p[1].y}, c, {u1, v1}},
                     SDL_Vertex{{p[2].x, p[2].y}, c, {u0, v0}}, SDL_Vertex{{p[3].x, p[3].y}, c, {u1, v0}}};
  const int idx[6] = {0, 1, 2, 2, 1, 3};
  SDL_RenderGeometry(sdl_, st, v, 4, idx, 6);
}

SDL_Texture* SdlRenderer::scaledCopy(SDL_Texture* tex, uint64_t serial, const SDL_Rect& src, int w, int h) {
  ++useClock_;
  for (Scaled& c : scaled_) {
    if (c.serial == serial && c.w == w && c.h == h && SDL_RectEquals(&c.src, &src)) {
      c.lastUse = useClock_;
      return c.tex;
    }
  }
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (bytes > kScaledBudgetBytes) return nullptr;
  // A size seen for the first time may be one step of a zoom: only a size asked for again is kept.
  Scaled key{serial, src, w, h, nullptr, useClock_};
  auto seen = std::find_if(seenOnce_.begin(), seenOnce_.end(), [&](const Scaled& c) {
    return c.serial == serial && c.w == w && c.h == h && SDL_RectEquals(&c.src, &src);
  });
  if (seen == seenOnce_.end()) {
    if (seenOnce_.size() >= kSeenOnceSlots) seenOnce_.erase(seenOnce_.begin());
    seenOnce_.push_back(key);
    return nullptr;
  }
  seenOnce_.erase(seen);
  while (!scaled_.empty() && scaledBytes_ + bytes > kScaledBudgetBytes) {
    auto oldest = std::min_element(scaled_.begin(), scaled_.end(),
                                   [](const Scaled& a, const Scaled& b) { return a.lastUse < b.lastUse; });
    scaledBytes_ -= static_cast<size_t>(oldest->w) * static_cast<size_t>(oldest->h) * 4;
    SDL_DestroyTexture(oldest->tex);
    scaled_.erase(oldest);
  }
  SDL_Texture* copy = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!copy) return nullptr;
  // Scaled the way a direct copy would scale it (smoothly), with the picture's own pixels and alpha.
  SDL_Texture* previous = SDL_GetRenderTarget(sdl_);
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  SDL_GetTextureColorMod(tex, &r, &g, &b);
  SDL_GetTextureAlphaMod(tex, &a);
  SDL_GetTextureBlendMode(tex, &mode);
  bool ok = SDL_SetRenderTarget(sdl_, copy) == 0;
  if (ok) {
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_RenderSetClipRect(sdl_, nullptr);
    ok = SDL_RenderCopy(sdl_, tex, &src, nullptr) == 0;
    SDL_SetTextureColorMod(tex, r, g, b);
    SDL_SetTextureAlphaMod(tex, a);
    SDL_SetTextureBlendMode(tex, mode);
  }
  SDL_SetRenderTarget(sdl_, previous);
  applyClip();
  if (!ok) {
    SDL_DestroyTexture(copy);
    return nullptr;
  }
  SDL_SetTextureScaleMode(copy, SDL_ScaleModeNearest);
  scaled_.push_back({serial, src, w, h, copy, useClock_});
  scaledBytes_ += bytes;
  return copy;
}

void SdlRenderer::applyClip() {
  if (clips_.empty()) {
    SDL_RenderSetClipRect(sdl_, nullptr);
  } else {
    SDL_Rect r = clips_.back();
    // SDL treats an empty clip as "no clip"; one pixel off-target stands in for "nothing visible".
    if (r.w <= 0 || r.h <= 0) r = {-2, -2, 1, 1};
    SDL_RenderSetClipRect(sdl_, &r);
  }
}

void SdlRenderer::pushClip(const Rect& world) {
  SDL_Rect r = toIntRect(toTarget().applyRect(world));
  if (!clips_.empty()) {
    SDL_Rect out;
    if (!SDL_IntersectRect(&clips_.back(), &r, &out)) out = {0, 0, 0, 0};
    r = out;
  }
  clips_.push_back(r);
  applyClip();
}

void SdlRenderer::popClip() {
  if (!clips_.empty()) clips_.pop_back();
  applyClip();
}

std::unique_ptr<Texture> SdlRenderer::createTexture(const Image& image) {
  if (image.empty()) return nullptr;
  // Textures match the target's pixel format so the software path blits without converting.
  SDL_Texture* t =
      SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
  if (!t) {
    logLine(std::string("texture failed: ") + SDL_GetError());
    return nullptr;
  }
  std::vector<uint8_t> argb(image.rgba.size());
  SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), image.width * 4,
                    SDL_PIXELFORMAT_ARGB8888, argb.data(), image.width * 4);
  SDL_UpdateTexture(t, nullptr, argb.data(), image.width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  // Scaled sprites (icons at 0.8, particles) sample smoothly instead of dropping pixels.
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  bool opaque = true;
  for (size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
  return std::make_unique<SdlTexture>(t, image.width, image.height, id(), alive_.token(), opaque);
}

std::optional<Image> SdlRenderer::readPixels() {
  if (window_) return kept_;
  return readBack();
}

std::optional<Image> SdlRenderer::readBack() {
  Image img;
  img.width = outW_;
  img.height = outH_;
  img.rgba.resize(static_cast<size_t>(outW_) * outH_ * 4);
  // Reading back must see the whole target, not the last clip.
  SDL_RenderSetClipRect(sdl_, nullptr);
  int rc = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), outW_ * 4);
  applyClip();
  if (rc != 0) return std::nullopt;
  return img;
}

bool SdlRenderer::saveScreenshot(const std::string& path) {
  auto img = readPixels();
  return img && savePng(*img, path);
}

}  // namespace engine
