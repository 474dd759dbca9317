#pragma once
// Shared set-up of the toolkit's screen tests: a fake clock, a fresh director with a running scene, the run's
// texts, edition tables and game data read from the resources, and a UI context pointing at them. Tests add the
// main frame's root layers themselves when they need them, and find buttons the way a player does: by caption
// or by picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/fresh_director.h"
#include "support/test_paths.h"
#include "core/data/constants.h"
#include "core/data/edition_tables.h"
#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "engine/widgets/button.h"
#include "engine/scene/clock.h"
#include "engine/scene/director.h"
#include "engine/scene/error_boundary.h"
#include "engine/widgets/label.h"
#include "engine/layout/parsed_resources.h"
#include "engine/layout/resources.h"
#include "engine/widgets/sprite.h"
#include "engine/scene/test_input.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/ui_context.h"

namespace uitest {

inline void collectNodes(engine::Node& n, const std::function<void(engine::Node&)>& f) {
  f(n);
  for (const auto& c : n.getChildren()) collectNodes(*c, f);
}

template <typename T>
std::vector<T*> nodesOf(engine::Node& root) {
  std::vector<T*> out;
  collectNodes(root, [&](engine::Node& n) {
    if (auto* t = dynamic_cast<T*>(&n)) out.push_back(t);
  });
  return out;
}

inline engine::Button* buttonTitled(engine::Node& root, const std::string& title) {
  for (auto* b : nodesOf<engine::Button>(root))
    if (b->getTitle() == title) return b;
  return nullptr;
}

inline engine::Button* buttonWithFrame(engine::Node& root, const std::string& frame) {
  for (auto* b : nodesOf<engine::Button>(root))
    if (b->getBackgroundFrameName(engine::Button::State::Normal) == frame) return b;
  return nullptr;
}

inline engine::Label* labelWithText(engine::Node& root, const std::string& text) {
  for (auto* l : nodesOf<engine::Label>(root))
    if (l->getString() == text) return l;
  return nullptr;
}

inline std::vector<engine::Sprite*> spritesWithFrame(engine::Node& root, const std::string& frame) {
  std::vector<engine::Sprite*> out;
  for (auto* s : nodesOf<engine::Sprite>(root))
    if (s->getSpriteFrameName() == frame) out.push_back(s);
  return out;
}

using testing_support::renderDir;

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::freshDirector(clock);
    engine::keepParsedResources(true);  // the same screens are built test after test
    scene = engine::director().runScene(std::make_unique<engine::Scene>());
    engine::setScriptErrorHandler([this](const std::string& m, const std::string&) { errors.push_back(m); });
    loadRun(R"({"ReleaseVersion": 0, "TestVersion": 1, "ProjectType": "VEX", "Language": "EN",
                "LoginAddress": "http://127.0.0.1:1/"})");
    setUiContext(&ctx);
  }

  void TearDown() override {
    setUiContext(nullptr);
    engine::director().reset();
    engine::director().setRenderer(nullptr);
    engine::setScriptErrorHandler({});
    engine::setClock(nullptr);
    EXPECT_TRUE(errors.empty()) << errors.front();
  }

  // Rebuilds the run's tables for another build configuration (edition, language). The language tables and the
  // game data are read and decoded once per process (per configuration and resource root) and copied from there:
  // reading them was most of a screen test's set-up, and a fuzz target sets a world up for every input. A test
  // gets its own copies, so what it changes in them stays in it.
  // Language tables this fixture already holds for the same configuration (a fuzz target lends each of its worlds
  // the ones the world before it read) are kept as they are.
  void loadRun(const std::string& configText) {
    config.loadConfigText(configText);
    const std::string lanKey = engine::resourceRoot() + '\n' + configText;
    if (lanRead_ != lanKey) {
      lan = readOnce(languageTables_(), lanKey, [&] {
        MultiLanTables tables;
        tables.loadString(config, "", "en");
        return tables;
      });
      lanRead_ = lanKey;
    }
    edition = std::make_unique<EditionTables>(config);
    if (!gameData.loaded()) {
      const std::optional<GameData>& read = readOnce(gameDataTables_(), engine::resourceRoot(), [] {
        auto text = engine::readResourceText("jsonconf");
        std::optional<GameData> data;
        if (text) data.emplace().setGameDataTable(GameData::decodeDocument(*text));
        return data;
      });
      ASSERT_TRUE(read.has_value());
      gameData = *read;
    }
    ctx.lan = &lan;
    ctx.edition = edition.get();
    ctx.config = &config;
    ctx.gameData = &gameData;
  }

  // The popup and note layers as the main frame makes them.
  void addRootLayers() {
    auto make = [&](int z) {
      auto layer = std::make_unique<engine::Layer>();
      layer->setContentSize(CommonSize);
      layer->setAnchorPoint({0.5f, 0.5f});
      layer->setPosition(320, 480);
      return scene->addChild(std::move(layer), z, z);
    };
    ctx.roots.POPUP_LAYER = engine::WeakHandle<engine::Layer>(make(POPUP_TAG));
    ctx.roots.NOTE_LAYER = engine::WeakHandle<engine::Layer>(make(NOTE_TAG));
  }

  engine::Layer* popups() const { return ctx.roots.POPUP_LAYER.get(); }
  size_t popupCount() const { return popups() ? popups()->getChildrenCount() : 0; }

  void frame(float dt = 1.0f / 60.0f) {
    clock.advance(dt);
    engine::director().stepFrame(dt);
  }
  void run(double seconds, double step = 1.0 / 60.0) { engine::director().runFor(clock, seconds, step); }

  static void tap(const engine::Node* n) {
    ASSERT_NE(n, nullptr);
    engine::test_input::tapNode(*n);
  }

  // What `read` gives for `key`, read the first time the key is asked for and kept for the process.
  template <class T, class Read>
  static const T& readOnce(std::map<std::string, T>& kept, const std::string& key, Read&& read) {
    auto it = kept.find(key);
    if (it == kept.end()) it = kept.emplace(key, read()).first;
    return it->second;
  }
  static std::map<std::string, MultiLanTables>& languageTables_() {
    static std::map<std::string, MultiLanTables> kept;
    return kept;
  }
  static std::map<std::string, std::optional<GameData>>& gameDataTables_() {
    static std::map<std::string, std::optional<GameData>> kept;
    return kept;
  }

  engine::FakeClock clock;
  engine::Scene* scene = nullptr;
  std::vector<std::string> errors;
  GameConfig config;
  MultiLanTables lan;
  std::string lanRead_;  // the resource root and configuration `lan` was read for
  std::unique_ptr<EditionTables> edition;
  GameData gameData;
  UiContext ctx;
};

}  // namespace uitest
