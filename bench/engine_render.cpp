// Budgets of the engine's drawing and layout loading: a headless 640x960 frame of 2,000 64x64 sprites and 200
// labels (under 16 ms), and loading a 500-node layout (under 5 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/scene/director.h"
#include "engine/widgets/label.h"
#include "engine/layout/layout_reader.h"
#include "engine/layout/resources.h"
#include "engine/render/sdl_renderer.h"
#include "engine/widgets/sprite.h"
#include "engine/render/sprite_frames.h"

namespace {

using namespace engine;

// 16 frames of 64x64: soft-edged discs in different colours, so every sprite blends its alpha.
void addBenchSheet() {
  Image img;
  img.width = 256;
  img.height = 256;
  img.rgba.assign(256 * 256 * 4, 0);
  std::vector<std::pair<std::string, Rect>> frames;
  for (int f = 0; f < 16; ++f) {
    int ox = (f % 4) * 64, oy = (f / 4) * 64;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        // The centre is 31.5 because the pixels of a 64-wide cell run from 0 to 63, which keeps
        // the disc symmetric in its cell.
        float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f);
        // Four bytes a pixel, in rows of the whole 256-wide sheet and not of the cell: frame 5 has
        // ox = oy = 64, so its first pixel starts at (64 * 256 + 64) * 4 = 65792.
        uint8_t* p = &img.rgba[(static_cast<size_t>(oy + y) * 256 + ox + x) * 4];
        p[0] = static_cast<uint8_t>(60 + f * 12);
        p[1] = static_cast<uint8_t>(200 - f * 8);
        p[2] = static_cast<uint8_t>(120 + (f % 3) * 40);
        // Alpha is full up to a distance of about 28, 128 at 30 and 0 from 32 outwards, so the rim
        // fades over four pixels. The clamp has to come before the cast: a corner gives about
        // -800, and converting a float outside the range of uint8_t is undefined.
        p[3] = static_cast<uint8_t>(std::clamp((32.0f - d) * 64.0f, 0.0f, 255.0f));
      }
    }
    frames.emplace_back("bench_" + std::to_string(f) + ".png",
                        Rect(static_cast<float>(ox), static_cast<float>(oy), 64, 64));
  }
  SpriteFrameCache::instance().addSheet("Bench", std::move(img), frames);
}

// The benchmark library may call this several times while it settles on an iteration count, so
// each call builds its whole scene and takes it down again.
void BM_HeadlessFrame(benchmark::State& state) {
  const int sprites = static_cast<int>(state.range(0));
  const int labels = static_cast<int>(state.range(1));
  director().reset();
  auto renderer = SdlRenderer::createOffscreen(640, 960);
  if (!renderer) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  addBenchSheet();
  director().setRenderer(renderer.get());
  auto scene = std::make_unique<Scene>();
  // The fixed seed scatters the nodes the same way on each run of a build, so the timings can be
  // compared.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(0, 640), y(0, 960);
  for (int i = 0; i < sprites; ++i) {
    auto* s = scene->makeChild<Sprite>("bench_" + std::to_string(i % 16) + ".png");
    s->setPosition(x(rng), y(rng));
  }
  // Each label has a text of its own, so no two of them can share one text image.
  for (int i = 0; i < labels; ++i) {
    auto* l = scene->makeChild<Label>("Label number " + std::to_string(i), 20.0f);
    l->setPosition(x(rng), y(rng));
  }
  director().runScene(std::move(scene));
  director().stepFrame(1.0f / 60);  // text images are made on the first frame, then come from the cache
  for (auto _ : state) director().stepFrame(1.0f / 60);
  state.counters["draw_calls"] = renderer->drawCalls();
  // The director outlives this function but the renderer does not, so its raw pointer must be
  // cleared before the return.
  director().reset();
  director().setRenderer(nullptr);
  SpriteFrameCache::instance().unloadSheet("Bench");
}
// The arguments are the sprite count, then the label count, as range(0) and range(1) read them.
BENCHMARK(BM_HeadlessFrame)->Args({2000, 200})->Unit(benchmark::kMillisecond);

// A 500-node layout in a temporary resource root: 100 rows of a panel, an icon, a label and a button.
std::string writeBenchLayout() {
  namespace fs = std::filesystem;
  // The process id keeps two runs at the same time out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("engine_bench_" + std::to_string(::getpid()));
  fs::create_directories(root / "layouts");
  nlohmann::json rows = nlohmann::json::array();
  // Each row is five nodes, itself and four children, so 100 rows make the 500, with the root on
  // top. The last row sits at y = 40 + 99 * 90 = 8950, inside the root's height of 9000.
  for (int i = 0; i < 100; ++i) {
    nlohmann::json row = {{"type", "Scale9Sprite"},     {"name", "row" + std::to_string(i)},
                          {"frame", "bench_panel.png"}, {"insets", 12},
                          {"size", {600, 80}},          {"position", {320, 40 + i * 90}}};
    row["children"] = {{{"type", "Sprite"}, {"frame", "bench_icon.png"}, {"position", {40, 40}}},
                       {{"type", "Label"},
                        {"name", "label" + std::to_string(i)},
                        {"text", "Row " + std::to_string(i)},
                        {"fontSize", 22},
                        {"position", {200, 40}}},
                       {{"type", "Button"},
                        {"name", "button" + std::to_string(i)},
                        {"frame", "bench_button.png"},
                        {"size", {120, 50}},
                        {"title", "Go"},
                        {"position", {520, 40}},
                        {"handler", "onGo"}},
                       {{"type", "Layer"}, {"size", {10, 10}}}};
    rows.push_back(row);
  }
  nlohmann::json doc = {{"root", {{"type", "Layer"}, {"name", "root"}, {"size", {640, 9000}}, {"children", rows}}}};
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the loader opens it.
  std::ofstream(root / "layouts" / "Bench500.json") << doc.dump();
  return root.string();
}

void BM_LoadLayout500Nodes(benchmark::State& state) {
  director().reset();
  // The resource root is shared by the whole process, so the old value is kept here and put back
  // after the loop.
  std::string previous = resourceRoot();
  std::string root = writeBenchLayout();
  setResourceRoot(root);
  CallbackTable callbacks;
  callbacks.addHandler("onGo", [](Node&) {});
  size_t nodes = 0;
  for (auto _ : state) {
    // A fresh table each time keeps names from piling up between loads. The result is declared
    // after it and so is destroyed first; both destructions count in the measured time.
    NodeTable owner;
    LayoutResult r = loadLayout("Bench500", owner, callbacks);
    nodes = owner.nodes().size();
    benchmark::DoNotOptimize(r.root.get());
  }
  // The layout names 301 nodes: the root, and a panel, a label and a button in each row. Icons and
  // inner layers have no name.
  state.counters["named_nodes"] = static_cast<double>(nodes);
  setResourceRoot(previous);
  std::filesystem::remove_all(root);
  director().collectGarbage();
}
BENCHMARK(BM_LoadLayout500Nodes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
