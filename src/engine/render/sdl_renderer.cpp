#include "engine/render/sdl_renderer.h"

#include <SDL_image.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <optional>

#include "engine/scene/log.h"

namespace engine {

namespace {

uint64_t gTextureSerial = 0;

class SdlTexture final : public Texture {
 public:
  SdlTexture(SDL_Texture* t, int w, int h, SdlRenderer* renderer, LifetimeToken alive, bool opaque)
      : tex_(t),
        w_(w),
        h_(h),
        owner_(renderer->id()),
        renderer_(renderer),
        alive_(std::move(alive)),
        opaque_(opaque),
        serial_(++gTextureSerial) {}
  ~SdlTexture() override {
    // SDL frees every texture with its renderer; destroying one after that would touch freed memory.
    if (alive_) {
      renderer_->forgetTexture(serial_);
      SDL_DestroyTexture(tex_);
    }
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
  SdlRenderer* renderer_;  // valid while alive_
  LifetimeToken alive_;
  bool opaque_;
  uint64_t serial_;
};

SDL_Color sdlColor(Color4 c) { return {c.r, c.g, c.b, c.a}; }

bool axisAligned(const Affine& t) { return std::fabs(t.b) < 1e-6f && std::fabs(t.c) < 1e-6f; }

// Where SDL's software renderer puts a float rectangle: each of x, y, w and h cut towards zero.
SDL_Rect truncated(const SDL_FRect& r) {
  return {static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h)};
}

SDL_Rect intersection(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out{0, 0, 0, 0};
  if (!SDL_IntersectRect(&a, &b, &out)) return {0, 0, 0, 0};
  return out;
}

SDL_Rect unionOf(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out;
  SDL_UnionRect(&a, &b, &out);
  return out;
}

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

int64_t area(const SDL_Rect& r) { return static_cast<int64_t>(r.w) * r.h; }

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return SDL_RectEquals(&a, &b) == SDL_TRUE; }

bool sameVertex(const SDL_Vertex& a, const SDL_Vertex& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y && a.color.r == b.color.r &&
         a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a && a.tex_coord.x == b.tex_coord.x &&
         a.tex_coord.y == b.tex_coord.y;
}

// The name of SDL's OpenGL renderer in this process, asked of a hidden probe window; nothing without OpenGL.
std::optional<std::string> glRendererName() {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!probe) return std::nullopt;
  std::optional<std::string> name;
  if (SDL_GLContext ctx = SDL_GL_CreateContext(probe)) {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    if (text) name = std::string(reinterpret_cast<const char*>(text));
    SDL_GL_DeleteContext(ctx);
  }
  SDL_DestroyWindow(probe);
  return name;
}

bool isSoftwareGl(const std::string& name) {
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "GDI Generic"})
    if (name.find(soft) != std::string::npos) return true;
  return false;
}

// The probe started in a child process (startGlProbe), while it has not been taken.
struct ChildProbe {
  pid_t pid = -1;
  int fd = -1;
};
ChildProbe gChildProbe;

// The child's answer: the renderer's name after "gl:", or "none"; nothing when the child gave none in time.
std::optional<std::optional<std::string>> takeChildProbe() {
  if (gChildProbe.pid < 0) return std::nullopt;
  const ChildProbe probe = gChildProbe;
  gChildProbe = ChildProbe{};
  std::string answer;
  char buffer[256];
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{probe.fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::read(probe.fd, buffer, sizeof buffer);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(probe.fd);
  int status = 0;
  if (::waitpid(probe.pid, &status, WNOHANG) == 0) {
    ::kill(probe.pid, SIGKILL);  // a driver that hangs: its answer was not given
    ::waitpid(probe.pid, &status, 0);
  }
  if (answer == "none") return std::optional<std::string>();
  if (answer.rfind("gl:", 0) == 0) return std::optional<std::string>(answer.substr(3));
  return std::nullopt;
}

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

void SdlRenderer::startGlProbe() {
  if (gChildProbe.pid >= 0) return;
  int fds[2];
  if (::pipe(fds) != 0) return;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  if (pid == 0) {
    // The child: its own connection to the display, one question, and gone without running the parent's exit code.
    ::close(fds[0]);
    std::optional<std::string> name;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) name = glRendererName();
    const std::string answer = name ? "gl:" + *name : "none";
    const ssize_t written = ::write(fds[1], answer.data(), answer.size());
    ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  gChildProbe = ChildProbe{pid, fds[0]};
}

std::unique_ptr<SdlRenderer> SdlRenderer::createWindow(const std::string& title, int width, int height) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    logLine(std::string("video init failed: ") + SDL_GetError());
    return nullptr;
  }
  // The software renderer presents through the window system's own framebuffer, rectangle by rectangle. SDL
  // would otherwise stand in for that framebuffer with a texture of an accelerated renderer and upload and draw
  // the whole window at every present. (An environment setting of the same name still wins.)
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // An OpenGL that rasterises on the processor would draw and present the whole window each frame; SDL's
  // software renderer does the same work for the damaged rectangles only. A renderer asked for by name
  // (SDL_RENDER_DRIVER) is taken as asked.
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  std::optional<std::optional<std::string>> answered = takeChildProbe();
  std::string gl;
  bool softwareGl = false;
  if (!asked || !*asked) {
    const std::optional<std::string> name = answered ? *answered : glRendererName();
    gl = name.value_or("");
    softwareGl = name && isSoftwareGl(*name);
  }
  std::unique_ptr<SdlRenderer> r(new SdlRenderer());
  r->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!r->window_) {
    logLine(std::string("window failed: ") + SDL_GetError());
    return nullptr;
  }
  if (!softwareGl) r->sdl_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r->sdl_) r->sdl_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!r->sdl_) {
    logLine(std::string("renderer failed: ") + SDL_GetError());
    return nullptr;
  }
  SDL_RendererInfo info;
  const bool known = SDL_GetRendererInfo(r->sdl_, &info) == 0;
  r->software_ = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  logLine(std::string("renderer: ") + (known ? info.name : "?") + (gl.empty() ? "" : " (OpenGL here: " + gl + ")"));
  r->updateMapping();
  return r;
}

SdlRenderer::~SdlRenderer() {
  alive_.end();
  for (const auto& [key, c] : scaled_) SDL_DestroyTexture(c.tex);
  if (canvas_) SDL_DestroyTexture(canvas_);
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
  // A new size is a new target: nothing of the old pixels can be kept.
  if (w != outW_ || h != outH_) repaintAll_ = true;
  outW_ = w;
  outH_ = h;
  scale_ = std::min(static_cast<float>(w) / kDesignWidth, static_cast<float>(h) / kDesignHeight);
  if (scale_ <= 0) scale_ = 1;
  offX_ = (static_cast<float>(w) - kDesignWidth * scale_) / 2;
  offY_ = (static_cast<float>(h) - kDesignHeight * scale_) / 2;
  sdlPlacement_ = software_ && scale_ == 1 && offX_ == 0 && offY_ == 0;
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

bool SdlRenderer::makeCanvas() {
  if (!window_ || software_) return true;  // the surface (or the window's framebuffer) keeps its pixels
  if (canvas_ && canvasW_ == outW_ && canvasH_ == outH_) return true;
  if (canvas_) SDL_DestroyTexture(canvas_);
  canvas_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, outW_, outH_);
  canvasW_ = outW_;
  canvasH_ = outH_;
  repaintAll_ = true;
  if (canvas_) SDL_SetTextureBlendMode(canvas_, SDL_BLENDMODE_NONE);
  return canvas_ != nullptr;
}

void SdlRenderer::beginFrame(Color4 clear) {
  if (window_) updateMapping();
  drawCalls_ = 0;
  clips_.clear();
  ops_.clear();
  vertices_.clear();
  ++frameStamp_;
  inFrame_ = true;
  // The canvas itself gets the clear colour; bands outside it on odd window shapes stay black.
  const SDL_FRect canvas{offX_, offY_, kDesignWidth * scale_, kDesignHeight * scale_};
  if (!(clear == clear_) || canvas.x != canvasRect_.x || canvas.y != canvasRect_.y || canvas.w != canvasRect_.w ||
      canvas.h != canvasRect_.h)
    repaintAll_ = true;
  clear_ = clear;
  canvasRect_ = canvas;
  // Without a canvas of its own an accelerated window keeps nothing between frames.
  if (!makeCanvas()) repaintAll_ = true;
}

void SdlRenderer::endFrame() {
  inFrame_ = false;
  ++stats_.frames;
  findDamage();
  if (!damage_.empty()) {
    paint();
    present();
    ++stats_.painted;
    for (const SDL_Rect& d : damage_) stats_.pixels += static_cast<uint64_t>(area(d));
  }
  std::swap(ops_, lastOps_);
  std::swap(vertices_, lastVertices_);
  lastOpsEpoch_ = copyEpoch_;
  dropIdleCopies();
  repaintAll_ = window_ && !software_ && !canvas_;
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

SDL_Rect SdlRenderer::placed(const SDL_FRect& r) const {
  // At the design size the software renderer places a float rectangle itself, cutting each of x, y, w and h
  // towards zero (what the reference pictures hold). Scaled, and on the other renderers, the edges are rounded
  // to the nearest pixel instead, so that neighbours (the parts of a nine-slice) meet without a gap.
  if (sdlPlacement_) return truncated(r);
  const int x0 = static_cast<int>(std::floor(r.x + 0.5f)), y0 = static_cast<int>(std::floor(r.y + 0.5f));
  const int x1 = static_cast<int>(std::floor(r.x + r.w + 0.5f)), y1 = static_cast<int>(std::floor(r.y + r.h + 0.5f));
  return {x0, y0, x1 - x0, y1 - y0};
}

SDL_Rect SdlRenderer::currentClip() const {
  const SDL_Rect whole{0, 0, outW_, outH_};
  return clips_.empty() ? whole : intersection(clips_.back(), whole);
}

namespace {

// The pixels a rectangle may cover: the software renderer fills at least one pixel of a thin one.
SDL_Rect covered(const SDL_Rect& r) { return {r.x, r.y, std::max(r.w, 1), std::max(r.h, 1)}; }

SDL_Rect vertexBounds(const SDL_Vertex* v, int n) {
  float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
  for (int i = 1; i < n; ++i) {
    x0 = std::min(x0, v[i].position.x);
    x1 = std::max(x1, v[i].position.x);
    y0 = std::min(y0, v[i].position.y);
    y1 = std::max(y1, v[i].position.y);
  }
  // A pixel of margin each side: the rasteriser's rounding never reaches past it.
  const int ix0 = static_cast<int>(std::floor(x0)) - 1, iy0 = static_cast<int>(std::floor(y0)) - 1;
  const int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
  return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

}  // namespace

bool SdlRenderer::outside(const Rect& local, const Affine& world) const {
  const Affine t = toTarget() * world;
  const Rect bounds = t.applyRect(local);
  if (culled(bounds)) return true;
  if (!axisAligned(t)) return false;
  // Placed as a copy would be: a picture that only meets the target's edge (the strips beside a canvas that
  // fills the window) touches no pixel of it.
  const SDL_Rect area = intersection(
      covered(placed({bounds.minX(), bounds.minY(), bounds.size.width, bounds.size.height})), currentClip());
  return area.w <= 0 || area.h <= 0;
}

void SdlRenderer::record(Op op) { ops_.push_back(op); }

void SdlRenderer::fillRect(const Rect& local, const Affine& world, Color4 color) {
  if (color.a == 0) return;
  Affine t = toTarget() * world;
  Rect bounds = t.applyRect(local);
  if (culled(bounds)) return;
  ++drawCalls_;
  Op op;
  op.blend = color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  op.color = color;
  op.clip = currentClip();
  if (axisAligned(t)) {
    op.kind = Op::Kind::Fill;
    op.dstF = {bounds.minX(), bounds.minY(), bounds.size.width, bounds.size.height};
    op.dst = placed(op.dstF);
    op.area = intersection(covered(op.dst), op.clip);
    op.occludes = op.blend == SDL_BLENDMODE_NONE && op.dst.w >= 1 && op.dst.h >= 1;
    record(op);
    return;
  }
  SDL_Color c = sdlColor(color);
  Vec2 p[4] = {t.apply({local.minX(), local.minY()}), t.apply({local.maxX(), local.minY()}),
               t.apply({local.minX(), local.maxY()}), t.apply({local.maxX(), local.maxY()})};
  op.kind = Op::Kind::Geometry;
  op.vertex = static_cast<uint32_t>(vertices_.size());
  for (int i = 0; i < 4; ++i) vertices_.push_back(SDL_Vertex{{p[i].x, p[i].y}, c, {0, 0}});
  op.area = intersection(vertexBounds(&vertices_[op.vertex], 4), op.clip);
  op.clipSensitive = software_;
  record(op);
}

void SdlRenderer::drawTexture(const Texture& tex, const Rect& src, const Rect& local, const Affine& world, Color4 tint,
                              bool flipX, bool flipY) {
  if (tint.a == 0 || tex.rendererId() != id()) return;
  if (local.size.width == 0 || local.size.height == 0) return;
  const auto& stex = static_cast<const SdlTexture&>(tex);
  SDL_Texture* st = stex.sdl();
  Affine t = toTarget() * world;
  Rect bounds = t.applyRect(local);
  if (culled(bounds)) return;
  ++drawCalls_;
  Op op;
  op.serial = stex.serial();
  op.tex = st;
  op.color = tint;
  op.clip = currentClip();
  op.blend = stex.opaque() && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  if (axisAligned(t)) {
    // The common case (no rotation or skew anywhere up the tree) takes SDL's plain blits.
    bool hflip = (t.a < 0) != flipX;
    bool vflip = (t.d > 0) != flipY;
    op.kind = Op::Kind::Copy;
    op.flip = static_cast<uint8_t>((hflip ? SDL_FLIP_HORIZONTAL : 0) | (vflip ? SDL_FLIP_VERTICAL : 0));
    op.src = toIntRect(src);
    op.dstF = {bounds.minX(), bounds.minY(), bounds.size.width, bounds.size.height};
    op.dst = placed(op.dstF);
    op.area = intersection(covered(op.dst), op.clip);
    const bool scaled = op.dst.w != op.src.w || op.dst.h != op.src.h;
    if (software_ && scaled) {
      Scaled* copy = nullptr;
      if (op.flip == 0 && op.dst.w > 0 && op.dst.h > 0) {
        // Most calls are the same as the one at their place in the last frame.
        const size_t at = ops_.size();
        if (lastOpsEpoch_ == copyEpoch_ && at < lastOps_.size()) {
          const Op& was = lastOps_[at];
          if (was.copy && was.serial == op.serial && sameRect(was.src, op.src) && was.dst.w == op.dst.w &&
              was.dst.h == op.dst.h) {
            copy = was.copy;
            copy->lastUse = frameStamp_;
          }
        }
        if (!copy) copy = scaledCopy(st, op.serial, op.src, op.dst.w, op.dst.h);
      }
      if (copy) {
        op.tex = copy->tex;
        op.copy = copy;
        op.fromCopy = true;
        // Blending a pixel of full alpha gives that pixel whatever lay below: an opaque copy is copied
        // without blending (the same pixels, at the cost of a plain copy) and hides what it covers.
        if (copy->opaque && tint.a == 255) {
          op.blend = SDL_BLENDMODE_NONE;
          op.occludes = true;
        }
      } else {
        op.clipSensitive = true;
      }
    }
    const bool srcInside =
        op.src.x >= 0 && op.src.y >= 0 && op.src.x + op.src.w <= tex.width() && op.src.y + op.src.h <= tex.height();
    if (op.blend == SDL_BLENDMODE_NONE && !op.clipSensitive && srcInside) op.occludes = true;
    if (op.dst.w < 1 || op.dst.h < 1) op.occludes = false;
    record(op);
    return;
  }
  float tw = static_cast<float>(tex.width()), th = static_cast<float>(tex.height());
  float u0 = src.minX() / tw, u1 = src.maxX() / tw;
  float v0 = src.minY() / th, v1 = src.maxY() / th;  // v0: the top row of the picture
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  SDL_Color c = sdlColor(tint);
  Vec2 p[4] = {t.apply({local.minX(), local.minY()}), t.apply({local.maxX(), local.minY()}),
               t.apply({local.minX(), local.maxY()}), t.apply({local.maxX(), local.maxY()})};
  op.kind = Op::Kind::Geometry;
  op.vertex = static_cast<uint32_t>(vertices_.size());
  vertices_.push_back(SDL_Vertex{{p[0].x, p[0].y}, c, {u0, v1}});
  vertices_.push_back(SDL_Vertex{{p[1].x, p[1].y}, c, {u1, v1}});
  vertices_.push_back(SDL_Vertex{{p[2].x, p[2].y}, c, {u0, v0}});
  vertices_.push_back(SDL_Vertex{{p[3].x, p[3].y}, c, {u1, v0}});
  op.area = intersection(vertexBounds(&vertices_[op.vertex], 4), op.clip);
  op.clipSensitive = software_;
  record(op);
}

// ---------------------------------------------------------------- what changed

bool SdlRenderer::sameOp(const Op& a, const std::vector<SDL_Vertex>& va, const Op& b,
                         const std::vector<SDL_Vertex>& vb) const {
  if (a.kind != b.kind || a.blend != b.blend || a.flip != b.flip || a.fromCopy != b.fromCopy || a.serial != b.serial ||
      !(a.color == b.color) || !sameRect(a.clip, b.clip))
    return false;
  if (a.kind == Op::Kind::Geometry) {
    for (uint32_t i = 0; i < 4; ++i)
      if (!sameVertex(va[a.vertex + i], vb[b.vertex + i])) return false;
    return true;
  }
  // What is drawn is decided by the whole-pixel destination (the accelerated renderers are given that one too).
  return sameRect(a.dst, b.dst) && (a.kind == Op::Kind::Fill || sameRect(a.src, b.src));
}

void SdlRenderer::addDamage(const SDL_Rect& r) {
  const SDL_Rect d = intersection(r, SDL_Rect{0, 0, outW_, outH_});
  if (d.w <= 0 || d.h <= 0) return;
  for (const SDL_Rect& have : damage_)
    if (contains(have, d)) return;
  damage_.push_back(d);
}

void SdlRenderer::mergeDamage() {
  // Rectangles that overlap, or lie so close that one rectangle round both costs little more, become one.
  constexpr int64_t kSlack = 32 * 32;
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < damage_.size() && !merged; ++i) {
      for (size_t j = i + 1; j < damage_.size() && !merged; ++j) {
        const SDL_Rect u = unionOf(damage_[i], damage_[j]);
        if (area(u) <= area(damage_[i]) + area(damage_[j]) + kSlack) {
          damage_[i] = u;
          damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
      }
    }
  }
  while (damage_.size() > kMaxDamageRects) {
    size_t bi = 0, bj = 1;
    int64_t best = -1;
    for (size_t i = 0; i < damage_.size(); ++i) {
      for (size_t j = i + 1; j < damage_.size(); ++j) {
        const int64_t waste = area(unionOf(damage_[i], damage_[j])) - area(damage_[i]) - area(damage_[j]);
        if (best < 0 || waste < best) {
          best = waste;
          bi = i;
          bj = j;
        }
      }
    }
    damage_[bi] = unionOf(damage_[bi], damage_[bj]);
    damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(bj));
  }
}

void SdlRenderer::addUncovered(const std::vector<Op>& list, size_t k) {
  // The call's area less what later opaque calls cover: each cover splits every piece it overlaps into the
  // parts round it (at most four). Past a few dozen pieces the rest stays damaged, which only paints more.
  constexpr size_t kMaxPieces = 32;
  pieces_.clear();
  pieces_.push_back(list[k].area);
  for (size_t m = k + 1; m < list.size() && !pieces_.empty() && pieces_.size() <= kMaxPieces; ++m) {
    const Op& o = list[m];
    if (!o.occludes) continue;
    const SDL_Rect& c = o.area;
    split_.clear();
    for (const SDL_Rect& r : pieces_) {
      if (!SDL_HasIntersection(&r, &c)) {
        split_.push_back(r);
        continue;
      }
      const int r1 = r.y + r.h, c1 = c.y + c.h;
      if (c.y > r.y) split_.push_back({r.x, r.y, r.w, c.y - r.y});
      if (c1 < r1) split_.push_back({r.x, c1, r.w, r1 - c1});
      const int y0 = std::max(r.y, c.y), y1 = std::min(r1, c1);
      if (c.x > r.x) split_.push_back({r.x, y0, c.x - r.x, y1 - y0});
      if (c.x + c.w < r.x + r.w) split_.push_back({c.x + c.w, y0, r.x + r.w - (c.x + c.w), y1 - y0});
    }
    std::swap(pieces_, split_);
  }
  for (const SDL_Rect& r : pieces_) addDamage(r);
}

void SdlRenderer::findDamage() {
  damage_.clear();
  const SDL_Rect whole{0, 0, outW_, outH_};
  if (repaintAll_) {
    damage_.push_back(whole);
    return;
  }
  // Both lists in order: a call found in both (a common subsequence) paints the same pixels in both frames; the
  // others, inserted, removed or changed, damage what they cover. A short look ahead finds the calls that
  // follow an inserted or removed one.
  constexpr size_t kLookAhead = 16;
  const size_t np = lastOps_.size(), nc = ops_.size();
  size_t i = 0, j = 0;
  while (i < np && j < nc) {
    if (sameOp(lastOps_[i], lastVertices_, ops_[j], vertices_)) {
      ++i;
      ++j;
      continue;
    }
    size_t inserted = 0, removed = 0;
    for (size_t k = 1; k <= kLookAhead && j + k < nc; ++k)
      if (sameOp(lastOps_[i], lastVertices_, ops_[j + k], vertices_)) {
        inserted = k;
        break;
      }
    for (size_t k = 1; k <= kLookAhead && i + k < np; ++k)
      if (sameOp(lastOps_[i + k], lastVertices_, ops_[j], vertices_)) {
        removed = k;
        break;
      }
    if (inserted && (!removed || inserted <= removed)) {
      for (size_t k = 0; k < inserted; ++k) addUncovered(ops_, j + k);
      j += inserted;
    } else if (removed) {
      for (size_t k = 0; k < removed; ++k) addUncovered(lastOps_, i + k);
      i += removed;
    } else {
      addUncovered(lastOps_, i++);
      addUncovered(ops_, j++);
    }
  }
  for (; i < np; ++i) addUncovered(lastOps_, i);
  for (; j < nc; ++j) addUncovered(ops_, j);
  if (damage_.empty()) return;
  mergeDamage();
  // A call whose pixels depend on the clip is repainted whole or not at all: a damaged rectangle that cuts one
  // grows round it (which may make it cut another).
  bool grown = true;
  for (int pass = 0; grown && pass < 8; ++pass) {
    grown = false;
    for (const Op& op : ops_) {
      if (!op.clipSensitive) continue;
      for (SDL_Rect& d : damage_) {
        if (SDL_HasIntersection(&d, &op.area) && !contains(d, op.area)) {
          d = unionOf(d, op.area);
          grown = true;
        }
      }
    }
    if (grown) mergeDamage();
  }
  int64_t total = 0;
  for (const SDL_Rect& d : damage_) total += area(d);
  // Past most of the target one rectangle is cheaper than many (and still grows round everything).
  if (grown || total * 10 > area(whole) * 7) {
    damage_.clear();
    damage_.push_back(whole);
  }
}

// ---------------------------------------------------------------- painting

void SdlRenderer::setClip(const SDL_Rect& r) {
  if (r.x <= 0 && r.y <= 0 && r.x + r.w >= outW_ && r.y + r.h >= outH_) {
    SDL_RenderSetClipRect(sdl_, nullptr);
    return;
  }
  // SDL treats an empty clip as "no clip"; one pixel off-target stands in for "nothing visible".
  SDL_Rect c = r;
  if (c.w <= 0 || c.h <= 0) c = {-2, -2, 1, 1};
  SDL_RenderSetClipRect(sdl_, &c);
}

void SdlRenderer::paintBackground(const SDL_Rect* within) {
  const bool fills = canvasRect_.x <= 0 && canvasRect_.y <= 0 && canvasRect_.w >= static_cast<float>(outW_) &&
                     canvasRect_.h >= static_cast<float>(outH_);
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  if (within) {
    setClip(*within);
  } else {
    SDL_RenderSetClipRect(sdl_, nullptr);
  }
  if (!fills) {
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    // Clearing ignores the clip: a part is filled instead.
    if (within) {
      SDL_RenderFillRect(sdl_, within);
    } else {
      SDL_RenderClear(sdl_);
    }
  }
  SDL_SetRenderDrawColor(sdl_, clear_.r, clear_.g, clear_.b, clear_.a);
  SDL_RenderFillRectF(sdl_, &canvasRect_);
}

void SdlRenderer::replay(const Op& op, const SDL_Rect* within) {
  setClip(within ? intersection(op.clip, *within) : op.clip);
  static const int kQuad[6] = {0, 1, 2, 2, 1, 3};
  switch (op.kind) {
    case Op::Kind::Fill: {
      SDL_SetRenderDrawBlendMode(sdl_, op.blend);
      SDL_SetRenderDrawColor(sdl_, op.color.r, op.color.g, op.color.b, op.color.a);
      if (sdlPlacement_) {
        SDL_RenderFillRectF(sdl_, &op.dstF);
      } else {
        const SDL_Rect d = covered(op.dst);
        SDL_RenderFillRect(sdl_, &d);
      }
      return;
    }
    case Op::Kind::Geometry: {
      if (op.serial != 0 && !op.tex) return;  // the picture went away during the frame
      if (op.tex) {
        SDL_SetTextureBlendMode(op.tex, op.blend);
        SDL_SetTextureColorMod(op.tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(op.tex, 255);
      } else {
        SDL_SetRenderDrawBlendMode(sdl_, op.blend);
      }
      SDL_RenderGeometry(sdl_, op.tex, &vertices_[op.vertex], 4, kQuad, 6);
      return;
    }
    case Op::Kind::Copy:
      break;
  }
  if (!op.tex) return;
  SDL_SetTextureBlendMode(op.tex, op.blend);
  SDL_SetTextureColorMod(op.tex, op.color.r, op.color.g, op.color.b);
  SDL_SetTextureAlphaMod(op.tex, op.color.a);
  if (op.fromCopy) {
    SDL_RenderCopy(sdl_, op.tex, nullptr, &op.dst);
  } else if (op.flip == 0) {
    // The software renderer places the float destination on whole pixels itself; the others are given the whole
    // pixels, so that what they draw is what the comparison of frames saw.
    if (sdlPlacement_) {
      SDL_RenderCopyF(sdl_, op.tex, &op.src, &op.dstF);
    } else {
      SDL_RenderCopy(sdl_, op.tex, &op.src, &op.dst);
    }
  } else {
    const auto flip = static_cast<SDL_RendererFlip>(op.flip);
    if (sdlPlacement_) {
      SDL_RenderCopyExF(sdl_, op.tex, &op.src, &op.dstF, 0, nullptr, flip);
    } else {
      SDL_RenderCopyEx(sdl_, op.tex, &op.src, &op.dst, 0, nullptr, flip);
    }
  }
}

void SdlRenderer::paint() {
  if (canvas_) SDL_SetRenderTarget(sdl_, canvas_);
  const SDL_Rect whole{0, 0, outW_, outH_};
  if (damage_.size() == 1 && sameRect(damage_[0], whole)) {
    paintBackground(nullptr);
    for (const Op& op : ops_) replay(op, nullptr);
  } else {
    for (const SDL_Rect& d : damage_) {
      paintBackground(&d);
      for (const Op& op : ops_)
        if (SDL_HasIntersection(&op.area, &d)) replay(op, &d);
    }
  }
  SDL_RenderSetClipRect(sdl_, nullptr);
}

void SdlRenderer::present() {
  if (!window_) {
    SDL_RenderFlush(sdl_);
    return;
  }
  if (software_) {
    // The window's framebuffer is the target: only the damaged rectangles go to the screen.
    SDL_RenderFlush(sdl_);
    SDL_UpdateWindowSurfaceRects(window_, damage_.data(), static_cast<int>(damage_.size()));
    return;
  }
  if (canvas_) {
    SDL_SetRenderTarget(sdl_, nullptr);
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_RenderCopy(sdl_, canvas_, nullptr, nullptr);
  }
  SDL_RenderPresent(sdl_);
}

void SdlRenderer::forgetTexture(uint64_t serial) {
  // A call of this frame that draws it (or its scaled copy) draws nothing and counts as changed.
  if (inFrame_) {
    for (Op& op : ops_) {
      if (op.serial == serial) {
        op.tex = nullptr;
        op.copy = nullptr;
        op.serial = ~uint64_t{0};
      }
    }
  }
  std::erase_if(scaled_, [this, serial](const auto& entry) {
    if (entry.first.serial != serial) return false;
    scaledBytes_ -= static_cast<size_t>(entry.first.w) * static_cast<size_t>(entry.first.h) * 4;
    SDL_DestroyTexture(entry.second.tex);
    ++copyEpoch_;
    return true;
  });
  std::erase_if(seenOnce_, [serial](const auto& entry) { return entry.first.serial == serial; });
}

size_t SdlRenderer::ScaledKeyHash::operator()(const ScaledKey& k) const {
  // Each field folded in through a full 64-bit mix, so neighbouring sizes land far apart.
  auto mix = [](uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  uint64_t h = mix(k.serial);
  for (int v : {k.src.x, k.src.y, k.src.w, k.src.h, k.w, k.h}) h = mix(h + static_cast<uint32_t>(v));
  return static_cast<size_t>(h);
}

void SdlRenderer::dropIdleCopies() {
  constexpr uint64_t kSweepEvery = 64;
  if (frameStamp_ % kSweepEvery == 0) dropCopiesUnusedFor(kIdleCopyFrames);
}

void SdlRenderer::dropCopiesUnusedFor(uint64_t frames) {
  std::erase_if(scaled_, [this, frames](const auto& entry) {
    if (entry.second.lastUse + frames >= frameStamp_) return false;
    scaledBytes_ -= static_cast<size_t>(entry.first.w) * static_cast<size_t>(entry.first.h) * 4;
    SDL_DestroyTexture(entry.second.tex);
    ++copyEpoch_;
    return true;
  });
}

SdlRenderer::Scaled* SdlRenderer::scaledCopy(SDL_Texture* tex, uint64_t serial, const SDL_Rect& src, int w, int h) {
  const ScaledKey key{serial, src, w, h};
  if (auto kept = scaled_.find(key); kept != scaled_.end()) {
    kept->second.lastUse = frameStamp_;
    return &kept->second;
  }
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (bytes > kScaledBudgetBytes) return nullptr;
  // A size seen for the first time may be one step of a zoom: only a size asked for again is kept.
  auto seen = seenOnce_.find(key);
  if (seen == seenOnce_.end()) {
    if (seenOnce_.size() >= kSeenOnceSlots) {
      // Whatever was not asked for again in the last frames was a passing size.
      std::erase_if(seenOnce_, [this](const auto& entry) { return entry.second + 2 < frameStamp_; });
      if (seenOnce_.size() >= kSeenOnceSlots) seenOnce_.clear();
    }
    seenOnce_.emplace(key, frameStamp_);
    return nullptr;
  }
  seenOnce_.erase(seen);
  // The copies least recently drawn go; never one that a call of this frame draws.
  while (scaledBytes_ + bytes > kScaledBudgetBytes) {
    auto oldest = scaled_.end();
    for (auto it = scaled_.begin(); it != scaled_.end(); ++it)
      if (it->second.lastUse < frameStamp_ && (oldest == scaled_.end() || it->second.lastUse < oldest->second.lastUse))
        oldest = it;
    if (oldest == scaled_.end()) return nullptr;
    scaledBytes_ -= static_cast<size_t>(oldest->first.w) * static_cast<size_t>(oldest->first.h) * 4;
    SDL_DestroyTexture(oldest->second.tex);
    scaled_.erase(oldest);
    ++copyEpoch_;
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
  // Whether the copy hides what lies below it, read from its own pixels once.
  bool opaque = false;
  if (ok) {
    alphaScratch_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, alphaScratch_.data(), w * 4) == 0)
      opaque = std::all_of(alphaScratch_.begin(), alphaScratch_.end(), [](uint32_t p) { return (p >> 24) == 0xFF; });
  }
  SDL_SetRenderTarget(sdl_, previous);
  if (!ok) {
    SDL_DestroyTexture(copy);
    return nullptr;
  }
  SDL_SetTextureScaleMode(copy, SDL_ScaleModeNearest);
  scaledBytes_ += bytes;
  return &scaled_.emplace(key, Scaled{copy, frameStamp_, opaque}).first->second;
}

void SdlRenderer::pushClip(const Rect& world) {
  SDL_Rect r = toIntRect(toTarget().applyRect(world));
  if (!clips_.empty()) {
    SDL_Rect out;
    if (!SDL_IntersectRect(&clips_.back(), &r, &out)) out = {0, 0, 0, 0};
    r = out;
  }
  clips_.push_back(r);
}

void SdlRenderer::popClip() {
  if (!clips_.empty()) clips_.pop_back();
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
  return std::make_unique<SdlTexture>(t, image.width, image.height, this, alive_.token(), opaque);
}

std::optional<Image> SdlRenderer::readPixels() { return readBack(); }

std::optional<Image> SdlRenderer::readBack() {
  Image img;
  img.width = outW_;
  img.height = outH_;
  img.rgba.resize(static_cast<size_t>(outW_) * outH_ * 4);
  // The target keeps the last finished frame (a window's own back buffer would not): read it whole.
  SDL_Texture* previous = SDL_GetRenderTarget(sdl_);
  if (canvas_) SDL_SetRenderTarget(sdl_, canvas_);
  SDL_RenderSetClipRect(sdl_, nullptr);
  int rc = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), outW_ * 4);
  if (canvas_) SDL_SetRenderTarget(sdl_, previous);
  if (rc != 0) return std::nullopt;
  return img;
}

bool SdlRenderer::saveScreenshot(const std::string& path) {
  auto img = readPixels();
  return img && savePng(*img, path);
}

}  // namespace engine
