/*
 * Holds what rendering needs whatever the back end: renderer ids, the slot that keeps a texture
 * matched to its renderer, and the way between encoded pictures and Image through SDL surfaces.
 */
#include "engine/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {
std::atomic<uint64_t> gNextRendererId{1};

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;
}  // namespace

Renderer::Renderer() : id_(gNextRendererId++) {}

// Compares renderers, not pixels: after the image changes, reset() must come first. A failed
// upload leaves the slot empty, so the next call tries again.
const Texture* TextureSlot::get(Renderer& r, const Image& image) {
  if (!tex_ || tex_->rendererId() != r.id()) tex_ = r.createTexture(image);
  return tex_.get();
}

std::optional<Image> decodeImage(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  // The stream reads bytes in place; the 1 passed to IMG_Load_RW closes it even when loading
  // fails.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return std::nullopt;
  SurfacePtr loaded(IMG_Load_RW(rw, 1));
  if (!loaded) return std::nullopt;
  SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) return std::nullopt;
  Image img;
  img.width = rgba->w;
  img.height = rgba->h;
  img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
  SDL_LockSurface(rgba.get());
  // Row by row, because a surface's pitch may be wider than width * 4.
  for (int y = 0; y < img.height; ++y) {
    std::memcpy(&img.rgba[static_cast<size_t>(y) * img.width * 4],
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(img.width) * 4);
  }
  SDL_UnlockSurface(rgba.get());
  return img;
}

bool savePng(const Image& image, const std::string& path) {
  if (image.empty()) return false;
  // The surface borrows the image's pixels, so image must outlive it; freeing the surface leaves
  // them alone.
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width, image.height,
                                                  32, image.width * 4, SDL_PIXELFORMAT_RGBA32));
  if (!s) return false;
  // Written to a temporary name first so a reader never sees half a file.
  std::string tmp = path + ".tmp";
  if (IMG_SavePNG(s.get(), tmp.c_str()) != 0) return false;
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace engine
