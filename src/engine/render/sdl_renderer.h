#pragma once
// The SDL2 back end: a desktop window, or headless drawing into an offscreen surface through SDL's software
// renderer (no display needed). The 640x960 design canvas is fitted into the target, centred, keeping its
// proportions; y runs up on the canvas and down in the target.
//
// Painting only what changed: between beginFrame and endFrame the draw calls are written down, each with the
// target pixels it touches and everything that decides its pixels (picture, source, destination in whole target
// pixels, tint, blending, clip). endFrame compares the list with the last frame's; the pixels of every call
// that is not in both lists, in the same order, are the damage. Only the damage is painted again (cleared, then
// every call that touches it, clipped to it) into a target that keeps its pixels between frames, and only the
// damage is presented. A change that moves nothing by a whole pixel paints nothing. A window on a software GL
// rasteriser (llvmpipe and kin, which SDL would pick) gets SDL's software renderer on the window's own
// framebuffer instead, so that presenting costs the damaged rectangles, not the window.
#include <SDL.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/scene/lifetime.h"

namespace engine {

class SdlRenderer final : public Renderer {
 public:
  static constexpr float kDesignWidth = 640;
  static constexpr float kDesignHeight = 960;

  // Offscreen target of width x height pixels; works with no display at all.
  static std::unique_ptr<SdlRenderer> createOffscreen(int width = 640, int height = 960);
  // A resizable desktop window; nullptr when no window can be opened (the error goes to the log).
  static std::unique_ptr<SdlRenderer> createWindow(const std::string& title, int width, int height);
  // Whether OpenGL is a software rasteriser here is asked of a child process, started by this call before anything
  // else of SDL runs (the process has one thread then) and answered when the window is made: a software GL driver
  // brings a compiler of its own, some 50 MB that would stay in the client's memory once loaded. Without it,
  // createWindow asks in this process.
  static void startGlProbe();
  ~SdlRenderer() override;

  void beginFrame(Color4 clear) override;
  void endFrame() override;
  void invalidate() override { repaintAll_ = true; }
  void letUnusedGo() override { dropCopiesUnusedFor(0); }
  void fillRect(const Rect& local, const Affine& world, Color4 color) override;
  void drawTexture(const Texture& tex, const Rect& src, const Rect& local, const Affine& world, Color4 tint,
                   bool flipX = false, bool flipY = false) override;
  bool outside(const Rect& local, const Affine& world) const override;
  void pushClip(const Rect& world) override;
  void popClip() override;
  std::unique_ptr<Texture> createTexture(const Image& image) override;
  Size designSize() const override { return {kDesignWidth, kDesignHeight}; }
  Size outputSize() const override;
  std::optional<Image> readPixels() override;
  int drawCalls() const override { return drawCalls_; }

  bool saveScreenshot(const std::string& path);
  bool headless() const { return window_ == nullptr; }
  // SDL's software renderer draws (always headless; in a window when the GPU path would be software anyway).
  bool software() const { return software_; }
  // What the frames painted, for tests and benchmarks: frames ended, frames that painted something, and the
  // target pixels painted again, counted once per damaged rectangle.
  struct RepaintStats {
    uint64_t frames = 0;
    uint64_t painted = 0;
    uint64_t pixels = 0;
  };
  const RepaintStats& repaintStats() const { return stats_; }
  // The rectangles (target pixels, top left origin) the last frame painted; empty when it painted nothing.
  const std::vector<SDL_Rect>& lastDamage() const { return damage_; }
  // A picture of this renderer is going away: a call of the frame being written down may not draw it.
  void forgetTexture(uint64_t serial);
  SDL_Window* window() const { return window_; }
  // Canvas points per target pixel, and the mapping of a target pixel (mouse) back onto the canvas.
  float scale() const { return scale_; }
  Vec2 targetToDesign(Vec2 pixel) const;

 private:
  SdlRenderer() = default;
  void updateMapping();
  Affine toTarget() const;
  bool culled(const Rect& targetBounds) const;
  SDL_Rect currentClip() const;
  SDL_Rect placed(const SDL_FRect& r) const;
  void setClip(const SDL_Rect& r);
  std::optional<Image> readBack();
  bool makeCanvas();

  struct Scaled;
  // One draw call as written down: what decides its pixels, and where they go.
  struct Op {
    enum class Kind : uint8_t { Fill, Copy, Geometry };
    Kind kind = Kind::Fill;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    uint8_t flip = 0;
    // SDL's software scaling (and triangle filling) reads the clip when it places pixels: such a call is
    // repainted whole or not at all, so that a partial repaint gives the pixels a full one gives.
    bool clipSensitive = false;
    // Writes every pixel of its area without reading what lies below (no blending): what a call before it
    // changes there cannot be seen.
    bool occludes = false;
    Color4 color;
    uint64_t serial = 0;         // the picture's; 0 for a plain fill
    SDL_Texture* tex = nullptr;  // what is drawn: the picture or its kept scaled copy (this frame's calls only)
    bool fromCopy = false;       // tex is a kept scaled copy, drawn 1:1 to dst
    SDL_Rect src{};
    SDL_Rect dst{};          // in whole target pixels, as the software renderer places a destination
    SDL_FRect dstF{};        // as asked for (the accelerated renderers place it to the sub-pixel)
    SDL_Rect clip{};         // the whole target when nothing clips
    SDL_Rect area{};         // the target pixels it may touch
    uint32_t vertex = 0;     // Geometry: the first of its four vertices
    Scaled* copy = nullptr;  // the kept copy drawn, while copyEpoch_ has not moved
  };
  bool sameOp(const Op& a, const std::vector<SDL_Vertex>& va, const Op& b, const std::vector<SDL_Vertex>& vb) const;
  void record(Op op);
  void findDamage();
  void addDamage(const SDL_Rect& r);
  void addUncovered(const std::vector<Op>& list, size_t k);
  void mergeDamage();
  void paint();
  void paintBackground(const SDL_Rect* within);
  void replay(const Op& op, const SDL_Rect* within);
  void present();
  // The software renderer scales a picture on every copy, through a temporary surface the size of the
  // destination whenever that reaches past the target's edge. A picture drawn at another size is scaled once
  // into a texture of that size and copied 1:1 from then on; the copies least recently drawn go past a budget.
  Scaled* scaledCopy(SDL_Texture* tex, uint64_t serial, const SDL_Rect& src, int w, int h);
  // The copies that no frame of the last kIdleCopyFrames drew (another screen's) go, every so many frames.
  void dropIdleCopies();
  void dropCopiesUnusedFor(uint64_t frames);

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
  bool software_ = false;
  bool sdlPlacement_ = false;  // see placed()
  // Accelerated window: the canvas lives in a target texture, since a window's back buffer is undefined after
  // presenting; it is copied to the window whole at each present.
  SDL_Texture* canvas_ = nullptr;
  int canvasW_ = 0, canvasH_ = 0;
  bool inFrame_ = false;
  bool repaintAll_ = true;
  Color4 clear_{0, 0, 0, 255};
  SDL_FRect canvasRect_{};
  std::vector<Op> ops_, lastOps_;
  std::vector<SDL_Vertex> vertices_, lastVertices_;
  std::vector<SDL_Rect> damage_;
  std::vector<SDL_Rect> pieces_, split_;
  SDL_Rect activeClip_{};
  bool clipNone_ = true;
  RepaintStats stats_;
  uint64_t frameStamp_ = 0;
  // A picture's part at one size, and its kept copy at that size.
  struct ScaledKey {
    uint64_t serial = 0;  // the picture's, never reused (a freed texture's address may be)
    SDL_Rect src{};
    int w = 0, h = 0;
    bool operator==(const ScaledKey& o) const {
      return serial == o.serial && src.x == o.src.x && src.y == o.src.y && src.w == o.src.w && src.h == o.src.h &&
             w == o.w && h == o.h;
    }
  };
  struct ScaledKeyHash {
    size_t operator()(const ScaledKey& k) const;
  };
  struct Scaled {
    SDL_Texture* tex = nullptr;
    uint64_t lastUse = 0;  // the frame that last drew it
    bool opaque = false;   // every pixel of the copy has full alpha
  };
  std::unordered_map<ScaledKey, Scaled, ScaledKeyHash> scaled_;
  // Sizes asked for once, not kept yet, with the frame that asked; sizes not asked for again within a few
  // frames (the steps of a zoom) are forgotten.
  std::unordered_map<ScaledKey, uint64_t, ScaledKeyHash> seenOnce_;
  static constexpr size_t kSeenOnceSlots = 4096;
  size_t scaledBytes_ = 0;
  std::vector<uint32_t> alphaScratch_;
  // Moves whenever a kept copy goes, so that the last frame's calls may lend theirs to the same call of this
  // frame (no lookup) only while none has.
  uint64_t copyEpoch_ = 0;
  uint64_t lastOpsEpoch_ = ~uint64_t{0};
  static constexpr size_t kMaxDamageRects = 8;

 public:
  static constexpr size_t kScaledBudgetBytes = 32u << 20;
  static constexpr uint64_t kIdleCopyFrames = 150;
  // Scaled copies held now (tests), and their bytes.
  size_t scaledCopies() const { return scaled_.size(); }
  size_t scaledCopyBytes() const { return scaledBytes_; }
};

}  // namespace engine
