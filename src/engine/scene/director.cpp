#include "engine/scene/director.h"

#include <algorithm>
#include <cmath>

#include "engine/render/renderer.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/actions.h"
#include "engine/scene/error_boundary.h"

namespace engine {

namespace {
bool gDirectorAlive = false;
// Starts set: the first frame always draws.
bool gRedraw = true;
bool gAmbientRedraw = false;
}  // namespace

void requestRedraw() { gRedraw = true; }
void requestAmbientRedraw() { gAmbientRedraw = true; }

Scene::Scene() { setContentSize({kDesignWidth, kDesignHeight}); }

Director::Director() { gDirectorAlive = true; }

Director::~Director() {
  // Nodes destroyed from here on must not call back into a half-destroyed director.
  collectGarbage();
  gDirectorAlive = false;
  scene_.reset();
  graveyard_.clear();
  actionGraveyard_.clear();
}

Director& director() {
  static Director d;
  return d;
}

bool directorAlive() { return gDirectorAlive; }

// ---------------------------------------------------------------- scenes

Scene* Director::runScene(std::unique_ptr<Scene> scene) {
  if (!scene) return scene_.get();
  endScene();
  scene_ = std::move(scene);
  if (!scene_->isRunning()) scene_->onEnter();
  requestRedraw();
  sceneSwitched_ = true;
  return scene_.get();
}

void Director::endScene() {
  if (!scene_) return;
  std::unique_ptr<Scene> old = std::move(scene_);
  if (old->isRunning()) old->onExit();
  old->cleanup();
  destroyLater(std::move(old));
  requestRedraw();
}

// ---------------------------------------------------------------- window fit

void Director::setWindowSize(int width, int height) {
  windowW_ = std::max(1, width);
  windowH_ = std::max(1, height);
  scale_ = std::min(static_cast<float>(windowW_) / kDesignWidth, static_cast<float>(windowH_) / kDesignHeight);
  const float w = kDesignWidth * scale_, h = kDesignHeight * scale_;
  viewport_ = Rect((static_cast<float>(windowW_) - w) / 2, (static_cast<float>(windowH_) - h) / 2, w, h);
  requestRedraw();
}

Vec2 Director::windowToDesign(Vec2 p) const {
  return {(p.x - viewport_.origin.x) / scale_, (viewport_.maxY() - p.y) / scale_};
}

Vec2 Director::designToWindow(Vec2 d) const {
  return {viewport_.origin.x + d.x * scale_, viewport_.maxY() - d.y * scale_};
}

// ---------------------------------------------------------------- input

void Director::queueTouch(TouchPhase phase, int touchId, Vec2 designPoint) {
  QueuedInput q;
  q.phase = phase;
  q.touchId = touchId;
  q.point = designPoint;
  input_.push_back(q);
}

void Director::queueWindowTouch(TouchPhase phase, int touchId, Vec2 windowPixel) {
  queueTouch(phase, touchId, windowToDesign(windowPixel));
}

void Director::queueKey(KeyCode key) {
  QueuedInput q;
  q.isKey = true;
  q.key = key;
  input_.push_back(q);
}

// ---------------------------------------------------------------- frame hooks

FrameHookId Director::addFrameHook(std::function<void()> fn, LifetimeToken owner) {
  if (!fn || !owner.alive()) return 0;
  Hook h;
  h.id = nextHook_++;
  h.fn = std::move(fn);
  h.owner = std::move(owner);
  // While hooks run, hooks_ must not move under the running one.
  (hookDepth_ > 0 ? pendingHooks_ : hooks_).push_back(std::move(h));
  return nextHook_ - 1;
}

void Director::removeFrameHook(FrameHookId id) {
  for (auto* list : {&hooks_, &pendingHooks_})
    for (auto& h : *list)
      if (h.id == id) h.dead = true;
}

size_t Director::frameHookCount() const {
  size_t n = 0;
  for (const auto* list : {&hooks_, &pendingHooks_})
    for (const auto& h : *list)
      if (!h.dead && h.owner.alive()) ++n;
  return n;
}

void Director::runHooks() {
  ++hookDepth_;
  const size_t n = hooks_.size();
  for (size_t i = 0; i < n; ++i) {
    Hook& h = hooks_[i];
    if (h.dead) continue;
    if (!h.owner.alive()) {
      h.dead = true;
      continue;
    }
    guard("frame hook", [&] { h.fn(); });
  }
  --hookDepth_;
  if (hookDepth_ > 0) return;
  std::erase_if(hooks_, [](const Hook& h) { return h.dead || !h.owner.alive(); });
  for (auto& h : pendingHooks_)
    if (!h.dead) hooks_.push_back(std::move(h));
  pendingHooks_.clear();
}

// ---------------------------------------------------------------- frame loop

void Director::stepFrame(float dt, bool mayDraw) {
  if (inFrame_) return;  // a frame never nests
  inFrame_ = true;
  ++frames_;
  if (dt < 0) dt = 0;

  // Swapping keeps both buffers' capacity: an idle frame allocates nothing.
  std::swap(input_, inputWork_);
  // Input may change what is shown in ways no node reports (a pressed look, a caret).
  if (!inputWork_.empty()) requestRedraw();
  for (const QueuedInput& q : inputWork_) {
    if (q.isKey)
      events_.dispatchKey(q.key);
    else
      events_.dispatchTouch(q.phase, q.touchId, q.point);
  }
  inputWork_.clear();

  frameDt_ = dt;
  runningTime_ += dt;
  SpriteFrameCache::instance().passTime(dt);
  scheduler_.update(dt);
  runHooks();

  // A frame that may not draw leaves the change pending for the next one that may. Decorations alone wait for
  // the ambient rate (a small margin keeps a frame whose dt falls a hair short from skipping a beat).
  sinceDrawn_ += dt;
  const bool ambientDue = gAmbientRedraw && sinceDrawn_ + 1e-4 >= ambientInterval_;
  if (renderer_ && mayDraw && (gRedraw || ambientDue)) draw();

  inFrame_ = false;
  collectGarbage();
}

void Director::draw() {
  gRedraw = false;
  gAmbientRedraw = false;
  sinceDrawn_ = 0;
  ++drawnFrames_;
  clearPlaceholdersDrawn();
  clearFallbackFontsDrawn();
  renderer_->beginFrame(clear_);
  if (scene_) scene_->visit(renderer_, Affine{}, Color4{255, 255, 255, 255});
  renderer_->endFrame();
  // The first picture of a new scene shows what it needs: the pictures kept for the scene before may go.
  SpriteFrameCache::instance().pictureDrawn(sceneSwitched_);
  if (sceneSwitched_) renderer_->letUnusedGo();
  sceneSwitched_ = false;
}

bool Director::drawNow() {
  if (!renderer_ || inFrame_) return false;
  inFrame_ = true;
  // A shot is the whole picture painted afresh, never what is left of earlier frames.
  renderer_->invalidate();
  draw();
  inFrame_ = false;
  return true;
}

bool Director::ambientStepDue(double interval) const {
  if (interval <= 0) return true;
  if (frameDt_ <= 0) return false;
  return std::floor(runningTime_ / interval) != std::floor((runningTime_ - frameDt_) / interval);
}

bool Director::redrawPending() const { return gRedraw || gAmbientRedraw; }

void Director::mainLoopStep() {
  const double now = clock().monotonic();
  double dt = lastTime_ < 0 ? 0 : now - lastTime_;
  lastTime_ = now;
  dt = std::clamp(dt, 0.0, static_cast<double>(kMaxFrameDt));
  stepFrame(static_cast<float>(dt));
}

void Director::scaledLoopStep(ScaledClock& clock) {
  clock.takeSuspends();
  // Whole steps of the largest size, then the remainder; a due time of (almost) nothing still runs one frame, as
  // mainLoopStep does, so input and drawing never wait.
  double due = std::min(clock.due(), kMaxScaledStep * kMaxScaledFrames);
  int frames = std::max(1, static_cast<int>(std::ceil(due / kMaxScaledStep - 1e-9)));
  for (int i = 0; i < frames; ++i) {
    const double d = std::clamp(due - kMaxScaledStep * i, 0.0, kMaxScaledStep);
    clock.advance(d);
    stepFrame(static_cast<float>(d), i + 1 == frames);
  }
  lastTime_ = clock.monotonic();
}

void Director::runFor(FakeClock& clock, double seconds, double step) {
  if (step <= 0) step = 1.0 / 60.0;
  double left = seconds;
  while (left > 1e-9) {
    const double d = std::min(step, left);
    clock.advance(d);
    stepFrame(static_cast<float>(d));
    left -= d;
  }
  lastTime_ = clock.monotonic();
}

// ---------------------------------------------------------------- node destruction

void Director::destroyLater(std::unique_ptr<Node> node) {
  if (node) graveyard_.push_back(std::move(node));
}

void Director::destroyActionsLater(std::vector<std::unique_ptr<Action>> actions) {
  for (auto& a : actions) actionGraveyard_.push_back(std::move(a));
}

void Director::collectGarbage() {
  if (inFrame_) return;
  // A destructor may hand more to the graveyard (it never should, but a loop costs nothing).
  while (!graveyard_.empty()) {
    std::swap(graveyard_, graveWork_);
    graveWork_.clear();
  }
  actionGraveyard_.clear();
}

void Director::reset() {
  endScene();
  collectGarbage();
  scheduler_.unscheduleAll();
  events_.removeAll();
  for (auto& h : hooks_) h.dead = true;
  pendingHooks_.clear();
  if (hookDepth_ == 0) hooks_.clear();
  input_.clear();
  lastTime_ = -1;
  runningTime_ = 0;
  frameDt_ = 0;
  requestRedraw();
}

}  // namespace engine
