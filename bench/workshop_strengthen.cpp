// Budget of the workshop's main road: one "equip/strengthen" reply applied end to end (under 2 ms): the silver
// and the essence taken from the player document, the worn item one level up with its grade and score, the
// player's attributes and fight number recomputed with their change notes, and the strengthen popup redrawn for
// the next level. The player wears ten items and carries a bag of 500 items and 200 stacks.
#include <benchmark/benchmark.h>

#include <memory>

#include "game_resources.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "items/icon/bag_item.h"
#include "ui/ui_context.h"
#include "workshop/strengthen/equip_strengthen.h"

namespace {

using nlohmann::json;

json document(const GameData& data) {
  json equips = json::array(), props = json::array(), worn = json::array();
  static const char* keys[] = {"str", "int", "agi", "sta"};
  for (int i = 0; i < 510; ++i) {
    const int place = i % 10 + 1, tier = (i / 10) % 11;
    json extra = json::object();
    for (int k = 0; k < i % 5; ++k) extra[keys[k]] = 10 + k;
    json e = {{"id", i + 1},   {"prop_id", 200000 + (place - 1) * 1000 + (place <= 6 ? 100 : 0) + tier},
              {"obj", 0},      {"attr", {{"damage", 20 + i}}},
              {"extra", extra}, {"strengthen", 0},
              {"slots", 2},    {"stone", json::array({101101, 101201})},
              {"locked", 0},   {"master", nullptr},
              {"glyph", nullptr}};
    if (i < 10) {
      e["obj"] = 1;
      worn.push_back(e);
    } else {
      equips.push_back(e);
    }
  }
  std::vector<int> propIds;
  for (const json& row : data.getGameDataTable()["prop"])
    if (row["ptype"] != 7 && row["ptype"] != 1) propIds.push_back(row["id"].get<int>());
  for (int i = 0; i < 200; ++i)
    props.push_back({{"id", 1000 + i}, {"prop_id", propIds[static_cast<size_t>(i) % propIds.size()]}, {"amount", 1 + i}});
  props.push_back({{"id", 5000}, {"prop_id", 100003}, {"amount", 1e9}});
  return {{"ret", 0},
          {"data",
           {{"info", {{"uid", 1}, {"name", "Bench"}, {"level", 60}, {"role", 1}, {"bagslots", 600}, {"gold", 1e12}}},
            {"bag_equip", equips},
            {"bag_prop", props},
            {"equip", {{"hero_1", worn}}},
            {"hero", json::array()}}}};
}

void BM_StrengthenReply(benchmark::State& state) {
  engine::FakeClock clock;
  GameConfig config;
  MultiLanTables lan;
  GameData data;
  if (!loadBenchResources(clock, nullptr, data, config, lan)) {
    state.SkipWithError("no resources");
    return;
  }
  UiContext context;
  context.lan = &lan;
  context.gameData = &data;
  setUiContext(&context);
  engine::director().runScene(std::make_unique<engine::Scene>());
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  {
    UserInfo info(data, lan);
    info.setUserInfo(document(data));
    UserAttr attr(data, lan, info);
    AttrViews views;
    std::size_t notes = 0;
    views.notes.noteList = [&notes](const std::vector<NoteLine>& lines) { notes += lines.size(); };
    attr.setViews(views);
    attr.CalUserAttr();
    WorkshopDeps deps;
    deps.userInfo = [&info] { return &info; };
    deps.userAttr = [&attr] { return &attr; };
    deps.lan = [&lan]() -> const MultiLanTables* { return &lan; };
    deps.gameData = [&data]() -> const GameData* { return &data; };
    EquipStrengthen popup;
    popup.configure(deps);
    popup.EquipStrengthenEnter(*info.getEquipByIdAndObj(1, HOLDER_PLAYER));
    const json reply = {{"ret", 0},
                        {"msg", "ok"},
                        {"data", {{"gold", 2000}, {"prop_id", 100003}, {"prop_num", 1}, {"idx", 1}, {"obj", 1}}}};
    for (auto _ : state) {
      applyStrengthenReply(deps, reply, ItemRef{1, HOLDER_PLAYER});
      popup.RefreshEquipStrengthenInfo();
      state.PauseTiming();
      (*info.getEquipByIdAndObj(1, HOLDER_PLAYER))["strengthen"] = 0;  // always the same step, with its notes
      attr.CalUserAttr();
      state.ResumeTiming();
    }
    state.counters["notes"] = static_cast<double>(notes);
    popup.EquipStrengthenExit();
    engine::director().collectGarbage();
  }
  engine::director().reset();
  setUiContext(nullptr);
  engine::setClock(nullptr);
}
BENCHMARK(BM_StrengthenReply)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
