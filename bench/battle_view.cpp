// Budgets of the battle view: one playback tick of a record with four fighters a side while the log holds its 21
// entries (under 0.2 ms), and one whole frame of the battle view mid-fight, software-rendered at 640x960 (under
// 4 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "battle/view/battle_view.h"
#include "game_resources.h"
#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "engine/layout/resources.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/clock.h"
#include "engine/scene/director.h"

namespace {

using nlohmann::json;

// Four fighters a side and many rounds of one action each: every tick plays an action and writes its line.
json longRecord(int rounds) {
  json left = json::array({{{"t", 1}, {"i", 1}, {"s", 1}, {"h", 1e9}, {"m", 500}, {"l", 40}, {"n", "Aldric"}}});
  json right = json::array();
  for (int i = 0; i < 3; ++i) left.push_back({{"t", 3}, {"i", 11 + i}, {"h", 1e9}, {"m", 0}, {"l", 38}, {"n", "hero_name_11"}});
  for (int i = 0; i < 4; ++i)
    right.push_back({{"t", 4}, {"i", 11 + i % 3}, {"h", 1e9}, {"m", 0}, {"l", 40}, {"n", "monster_name_11"}});
  json b = json::array();
  for (int r = 0; r < rounds; ++r) {
    json round = json::array();
    for (int k = 0; k < 2; ++k) {
      for (int i = 1; i <= 4; ++i) {
        round.push_back({{"k", k}, {"i", i}, {"n", 1 - k}, {"o", 1 + (i + r) % 4}, {"t", 1 + (r + i) % 3},
                         {"v", -(100 + i)}, {"b", 11 + i}, {"c", 2}});
      }
    }
    b.push_back(round);
  }
  return {{"a", {left, right}}, {"b", b}, {"s", 1}};
}

struct Rig {
  engine::FakeClock clock;
  GameConfig config;
  MultiLanTables lan;
  GameData data;
  engine::Lifetime life;
  std::unique_ptr<BattleView> view;
  engine::Node* battleLayer = nullptr;
  json self = {{"level", 40}, {"exp", 10}, {"last_passid", 1001}, {"regdays", 3}};
  json pve = {{"id", 1001}};

  bool load(engine::Renderer* renderer = nullptr) {
    if (!loadBenchResources(clock, renderer, data, config, lan)) return false;
    auto scene = std::make_unique<engine::Scene>();
    battleLayer = scene->makeChild<engine::Layer>();
    battleLayer->setContentSize({640, 960});
    engine::director().runScene(std::move(scene));
    FightTexts texts;
    texts.lan = [this] { return &lan; };
    texts.gameData = [this] { return &data; };
    view = std::make_unique<BattleView>(texts, BattleLinks{}, life.token());
    BattleViewHost host;
    host.battleLayer = battleLayer;
    host.userSelfInfo = &self;
    host.pveInfo = &pve;
    view->CommonBattleLayerInit(host);
    return true;
  }
  // A fight under way with a full log.
  void startFight(int rounds) {
    view->loop().playback().InitFightLayer(longRecord(rounds), 1);
    for (int i = 0; i < 24; ++i) view->loop().playback().FightStep();
  }
  ~Rig() {
    view.reset();
    engine::director().reset();
    engine::director().setRenderer(nullptr);
    engine::setClock(nullptr);
  }
};

void BM_PlaybackTick(benchmark::State& state) {
  Rig rig;
  if (!rig.load()) {
    state.SkipWithError("no resources");
    return;
  }
  constexpr int kRounds = 4000;
  rig.startFight(kRounds);
  long ticks = 0;
  for (auto _ : state) {
    rig.view->loop().playback().FightStep();
    if (++ticks % (kRounds * 8) == 0) {
      state.PauseTiming();
      rig.startFight(kRounds);
      state.ResumeTiming();
    }
  }
  state.counters["log_entries"] = static_cast<double>(rig.view->ShowedRichTex().size());
}
BENCHMARK(BM_PlaybackTick)->Unit(benchmark::kMicrosecond);

void BM_BattleViewFrame(benchmark::State& state) {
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
  rig.startFight(200);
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
BENCHMARK(BM_BattleViewFrame)->Unit(benchmark::kMillisecond);

}  // namespace


BENCHMARK_MAIN();
