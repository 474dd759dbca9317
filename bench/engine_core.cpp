// Frame-loop budgets of the scene graph: update + visit of a large tree, many running action sequences, touch
// dispatch over many listeners, closing a screen, unloading a sheet. Heap allocations are counted by replacing
// operator new in this program; an idle frame of a static tree must allocate nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/actions.h"
#include "engine/scene/director.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_frames.h"

namespace {
std::atomic<uint64_t> gAllocations{0};
}  // namespace

// The replacements below pair malloc with free by design; GCC cannot see through the replacement and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace engine;

// Accepts every call and does nothing, so the figures are the scene graph's own cost.
class NullRenderer final : public Renderer {
 public:
  void beginFrame(Color4) override {}
  void endFrame() override {}
  void fillRect(const Rect&, const Affine&, Color4) override { ++calls_; }
  void drawTexture(const Texture&, const Rect&, const Rect&, const Affine&, Color4, bool, bool) override { ++calls_; }
  void pushClip(const Rect&) override {}
  void popClip() override {}
  std::unique_ptr<Texture> createTexture(const Image&) override { return nullptr; }
  Size designSize() const override { return {640, 960}; }
  Size outputSize() const override { return {640, 960}; }
  std::optional<Image> readPixels() override { return std::nullopt; }
  int drawCalls() const override { return calls_; }

 private:
  int calls_ = 0;
};

class PanelNode final : public Node {
 public:
  void update(float dt) override { phase_ += dt; }
  void draw(Renderer& r, const Affine& world, Color4 shown) override {
    r.fillRect(Rect(0, 0, getContentSize().width, getContentSize().height), world, shown);
  }

 private:
  float phase_ = 0;
};

// `count` nodes as rows of 50 under a few layers, the shape of a long list screen.
Scene* buildTree(int count, bool updates) {
  Scene* scene = director().runScene(std::make_unique<Scene>());
  Node* layer = nullptr;
  Node* row = nullptr;
  for (int i = 0; i < count; ++i) {
    if (i % 1000 == 0) layer = scene->makeChild<Node>();
    if (i % 50 == 0) {
      row = layer->makeChild<PanelNode>();
      row->setPosition(0, static_cast<float>(i / 50));
      if (updates) row->scheduleUpdate();
      continue;
    }
    auto* n = row->makeChild<PanelNode>();
    n->setContentSize({10, 10});
    n->setPosition(static_cast<float>(i % 50) * 12, 0);
    n->setAnchorPoint({0.5f, 0.5f});
    if (updates) n->scheduleUpdate();
  }
  return scene;
}

void BM_FrameUpdateVisit(benchmark::State& state) {
  director().reset();
  NullRenderer r;
  director().setRenderer(&r);
  buildTree(static_cast<int>(state.range(0)), true);
  director().stepFrame(1.0f / 60);  // warm the buffers
  uint64_t before = gAllocations.load();
  for (auto _ : state) director().stepFrame(1.0f / 60);
  state.counters["allocs_per_frame"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  director().setRenderer(nullptr);
  director().reset();
}
BENCHMARK(BM_FrameUpdateVisit)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_IdleFrameStaticTree(benchmark::State& state) {
  director().reset();
  NullRenderer r;
  director().setRenderer(&r);
  buildTree(static_cast<int>(state.range(0)), false);
  director().stepFrame(1.0f / 60);
  uint64_t before = gAllocations.load();
  for (auto _ : state) director().stepFrame(1.0f / 60);
  state.counters["allocs_per_frame"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  director().setRenderer(nullptr);
  director().reset();
}
BENCHMARK(BM_IdleFrameStaticTree)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ActionSequences(benchmark::State& state) {
  director().reset();
  Scene* scene = director().runScene(std::make_unique<Scene>());
  for (int i = 0; i < state.range(0); ++i) {
    auto* n = scene->makeChild<Node>();
    n->runAction(repeatForever(sequence(moveBy(0.5f, {10, 0}), spawn(fadeTo(0.3f, 100), scaleTo(0.3f, 1.2f)),
                                        delayTime(0.2f), moveBy(0.5f, {-10, 0}), fadeTo(0.2f, 255))));
  }
  director().stepFrame(1.0f / 60);
  uint64_t before = gAllocations.load();
  for (auto _ : state) director().stepFrame(1.0f / 60);
  state.counters["allocs_per_frame"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
  director().reset();
}
BENCHMARK(BM_ActionSequences)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TouchDispatch(benchmark::State& state) {
  director().reset();
  Scene* scene = director().runScene(std::make_unique<Scene>());
  int claimed = 0;
  for (int i = 0; i < state.range(0); ++i) {
    auto* n = scene->makeChild<Node>();
    n->setContentSize({20, 20});
    n->setPosition(static_cast<float>(i % 32) * 20, static_cast<float>(i / 32) * 20);
    TouchHandlers h;
    // Every listener tests the point against its own box, as buttons do; one of them claims.
    h.began = [n](const Touch& t) { return n->getWorldBoundingBox().contains(t.location); };
    h.ended = [&claimed](const Touch&) { ++claimed; };
    h.swallow = true;
    director().events().addTouchListener(n, std::move(h));
  }
  EventDispatcher& ev = director().events();
  for (auto _ : state) {
    ev.dispatchTouch(TouchPhase::Began, 0, {5, 5});
    ev.dispatchTouch(TouchPhase::Ended, 0, {5, 5});
  }
  benchmark::DoNotOptimize(claimed);
  director().reset();
}
BENCHMARK(BM_TouchDispatch)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A screen of N nodes with a touch listener each (a list of buttons) built over a scene that keeps N listeners of
// its own, then taken down: the cost of closing it must grow with N, not with N times the listeners alive.
void BM_CloseScreenOfListeners(benchmark::State& state) {
  director().reset();
  Scene* scene = director().runScene(std::make_unique<Scene>());
  EventDispatcher& ev = director().events();
  const auto listen = [&ev](Node* n) {
    TouchHandlers h;
    h.began = [](const Touch&) { return false; };
    ev.addTouchListener(n, std::move(h));
  };
  for (int i = 0; i < state.range(0); ++i) listen(scene->makeChild<Node>());
  for (auto _ : state) {
    state.PauseTiming();
    auto* screen = scene->makeChild<Node>();
    for (int i = 0; i < state.range(0); ++i) listen(screen->makeChild<Node>());
    state.ResumeTiming();
    scene->removeChild(screen);
  }
  benchmark::DoNotOptimize(ev.listenerCount());
  director().reset();
}
BENCHMARK(BM_CloseScreenOfListeners)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A sheet of N frames unloaded (a language change) while another sheet of N frames stays loaded: the frames left
// are searched once for carriers of the dropped ones, not once per dropped frame.
void BM_UnloadSheetBesideALargeSheet(benchmark::State& state) {
  SpriteFrameCache& cache = SpriteFrameCache::instance();
  cache.clear();
  const auto frames = [&state](const std::string& prefix) {
    std::vector<std::pair<std::string, Rect>> out;
    for (int i = 0; i < state.range(0); ++i) out.emplace_back(prefix + std::to_string(i) + ".png", Rect(0, 0, 4, 4));
    return out;
  };
  const auto items = frames("item_"), words = frames("word_");
  cache.addSheet("Items", Image{4, 4, std::vector<uint8_t>(64, 255)}, items);
  for (auto _ : state) {
    state.PauseTiming();
    cache.addSheet("Language", Image{4, 4, std::vector<uint8_t>(64, 255)}, words);
    state.ResumeTiming();
    cache.unloadSheet("Language");
  }
  benchmark::DoNotOptimize(cache.find("item_0.png"));
  cache.clear();
}
BENCHMARK(BM_UnloadSheetBesideALargeSheet)->Arg(500)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
