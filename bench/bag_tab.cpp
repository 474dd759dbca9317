// Budgets of the bag tab: building it with 500 items of equipment and 200 prop stacks (under 60 ms), one
// UpdateItem patch with the layout that follows it (under 1 ms), and one whole frame of the full bag scrolled to
// the middle of its equipment list, software-rendered at 640x960 (under 4 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "game_resources.h"
#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/player/user_info.h"
#include "engine/layout/resources.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "items/bag/bag_layer.h"
#include "ui/ui_context.h"

namespace {

using nlohmann::json;

// 500 items of equipment over every place, tier and grade, some strengthened and socketed; 200 prop stacks over
// the props of the game data.
json fullBag(const GameData& data) {
  json equips = json::array(), props = json::array();
  std::vector<int> propIds;
  for (const json& row : data.getGameDataTable()["prop"])
    if (row["ptype"] != 7 && row["ptype"] != 1) propIds.push_back(row["id"].get<int>());
  static const char* keys[] = {"str", "int", "agi", "sta"};
  for (int i = 0; i < 500; ++i) {
    const int place = i % 10 + 1, tier = (i / 10) % 11;
    json extra = json::object();
    for (int k = 0; k < i % 5; ++k) extra[keys[k]] = 10 + k;
    equips.push_back({{"id", i + 1},
                      {"prop_id", 200000 + (place - 1) * 1000 + (place <= 6 ? 100 : 0) + tier},
                      {"obj", 0},
                      {"attr", {{"damage", 20 + i}}},
                      {"extra", extra},
                      {"strengthen", i % 9},
                      {"slots", i % 5},
                      {"stone", i % 5 >= 1 ? json::array({101101 + (i % 15)}) : json(nullptr)},
                      {"locked", i % 7 == 0 ? 1 : 0},
                      {"master", nullptr},
                      {"glyph", nullptr}});
  }
  for (int i = 0; i < 200; ++i)
    props.push_back({{"id", 1000 + i}, {"prop_id", propIds[static_cast<size_t>(i) % propIds.size()]}, {"amount", 1 + i}});
  return {{"ret", 0},
          {"data",
           {{"info", {{"uid", 1}, {"name", "Bench"}, {"level", 60}, {"role", 1}, {"bagslots", 600}}},
            {"bag_equip", equips},
            {"bag_prop", props},
            {"equip", {{"hero_1", json::array()}}}}}};
}

struct Rig {
  engine::FakeClock clock;
  GameConfig config;
  MultiLanTables lan;
  GameData data;
  UiContext context;
  std::unique_ptr<UserInfo> info;
  std::unique_ptr<BagLayer> bag;
  engine::Node* tab = nullptr;
  json document;

  bool load(engine::Renderer* renderer = nullptr) {
    if (!loadBenchResources(clock, renderer, data, config, lan)) return false;
    context.lan = &lan;
    context.gameData = &data;
    setUiContext(&context);
    engine::director().runScene(std::make_unique<engine::Scene>());
    document = fullBag(data);
    return true;
  }
  // A fresh document and bag screen on a fresh tab layer; the screen is not built yet.
  void fresh() {
    if (tab) tab->removeFromParent();
    engine::director().collectGarbage();
    info = std::make_unique<UserInfo>(data, lan);
    info->setUserInfo(document);
    bag = std::make_unique<BagLayer>();
    auto layer = std::make_unique<engine::Layer>();
    layer->setContentSize({640, 960});
    tab = engine::director().getRunningScene()->addChild(std::move(layer));
    BagLayerDeps d;
    d.userInfo = [this] { return info.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.gameData = [this]() -> const GameData* { return &data; };
    engine::Node* t = tab;
    d.bagTabLayer = [t] { return t; };
    bag->configure(std::move(d));
  }
  ~Rig() {
    bag.reset();
    engine::director().reset();
    engine::director().setRenderer(nullptr);
    setUiContext(nullptr);
    engine::setClock(nullptr);
  }
};

void BM_BagBuild(benchmark::State& state) {
  Rig rig;
  if (!rig.load()) {
    state.SkipWithError("no resources");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    rig.fresh();
    state.ResumeTiming();
    rig.bag->BagLayerEnter();
  }
  state.counters["icons"] = static_cast<double>(rig.bag->iconCount());
}
BENCHMARK(BM_BagBuild)->Unit(benchmark::kMillisecond);

void BM_BagUpdateItem(benchmark::State& state) {
  Rig rig;
  if (!rig.load()) {
    state.SkipWithError("no resources");
    return;
  }
  rig.fresh();
  rig.bag->BagLayerEnter();
  json* equips = rig.info->getBagEquip();
  double strengthen = 0;
  for (auto _ : state) {
    // A reply's replaced record: the middle item, strengthened once more.
    json replaced = (*equips)[250];
    replaced.erase("bagBtn");
    replaced["strengthen"] = ++strengthen;
    rig.info->setEquipByIdAndObj(replaced);
    rig.bag->RefreshBagScrollLayer();
  }
  state.counters["icons"] = static_cast<double>(rig.bag->iconCount());
}
BENCHMARK(BM_BagUpdateItem)->Unit(benchmark::kMicrosecond);

void BM_BagFrame(benchmark::State& state) {
  auto renderer = engine::SdlRenderer::createOffscreen(640, 960);
  if (!renderer) {
    state.SkipWithError("no offscreen renderer");
    return;
  }
  Rig rig;
  if (!rig.load(renderer.get())) {
    state.SkipWithError("no resources");
    return;
  }
  rig.fresh();
  rig.bag->BagLayerEnter();
  // The middle of the equipment list: 100 rows, scrolled half way.
  engine::ScrollView* view = rig.bag->bagEquipScroll;
  const float height = view->getContainer()->getContentSize().height;
  view->setContentOffset({0, (view->getViewSize().height - height) / 2});
  engine::director().stepFrame(1.0f / 60);  // text images are made on the first frame, then come from the cache
  for (auto _ : state) {
    // The whole picture each time: the figure is a full frame's, not only what moved since the last.
    renderer->invalidate();
    engine::requestRedraw();
    rig.clock.advance(1.0 / 60);
    engine::director().stepFrame(1.0f / 60);
  }
  state.counters["draw_calls"] = renderer->drawCalls();
  engine::director().setRenderer(nullptr);
}
BENCHMARK(BM_BagFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
