// What the screen benchmarks start from: a fresh 640x960 director on a fake clock, the game data and the English
// texts read from the resources folder.
#pragma once

#include <cstdio>

#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "engine/layout/resources.h"
#include "engine/scene/clock.h"
#include "engine/scene/director.h"

inline bool loadBenchResources(engine::FakeClock& clock, engine::Renderer* renderer, GameData& data, GameConfig& config,
                               MultiLanTables& lan) {
  engine::setClock(&clock);
  engine::director().reset();
  engine::director().setRenderer(renderer);
  engine::director().setWindowSize(640, 960);
  auto text = engine::readResourceText("jsonconf");
  if (!text) {
    std::fprintf(stderr, "resources/jsonconf not found (set CLIENT_RESOURCES)\n");
    return false;
  }
  data.setGameDataTable(GameData::decodeDocument(*text));
  config.loadConfigText(R"({"ReleaseVersion": 0, "TestVersion": 1, "ProjectType": "VEX", "Language": "EN"})");
  lan.loadString(config, "", "en");
  return true;
}
