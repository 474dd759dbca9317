#pragma once
// The toolkit's screen fixture with the item icon sheet, a player document and its attributes, and the run view
// that the item helper and the bag read them through.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "core/run_view.h"
#include "engine/render/sprite_frames.h"
#include "items/icon/bag_item.h"
#include "items/items_builders.h"
#include "ui/ui_fixture.h"

namespace itemstest {

using nlohmann::json;

// Equipment of the game data: a level 1 warrior's sword (damage 17), a level 40 sword (damage 216), a level 1
// necklace for any sect (mp 54); gems: level 1 emerald (kind 1, agi +8), level 3 ruby (kind 2, str +17).
inline constexpr int kSword = 200100;
inline constexpr int kSword40 = 200104;
inline constexpr int kNecklace = 206000;
inline constexpr int kEmerald1 = 101101;
inline constexpr int kRuby3 = 101203;
// An id the game data lacks.
inline constexpr int kNoSuchProp = 999999;

inline json equipRecord(double id, int propId, json extra = nullptr) {
  return {{"id", id},         {"prop_id", propId}, {"obj", 0},      {"attr", {{"damage", 17}}},
          {"extra", extra},   {"strengthen", 0},   {"slots", 0},    {"stone", nullptr},
          {"locked", 0},      {"master", nullptr}, {"glyph", nullptr}};
}
inline json propStack(double id, int propId, double amount) {
  return {{"id", id}, {"prop_id", propId}, {"amount", amount}};
}

class ItemsTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
    fillItemFactories(ctx);
    setDocument(json{{"ret", 0},
                     {"data",
                      {{"info", {{"uid", 7}, {"name", "Aldric"}, {"level", 30}, {"role", 1}, {"bagslots", 60}}},
                       {"bag_equip", json::array()},
                       {"bag_prop", json::array()},
                       {"equip", {{"hero_1", json::array()}}}}}});
    view.userInfo = [this] { return userInfo.get(); };
    view.userAttr = [this] { return userAttr.get(); };
    view.lan = [this]() -> const MultiLanTables* { return &lan; };
    view.gameData = [this]() -> const GameData* { return &gameData; };
  }
  void TearDown() override {
    engine::SpriteFrameCache::instance().unloadSheet(kItemIconSheet);
    UiTest::TearDown();
  }
  void setDocument(json doc) {
    userAttr.reset();
    userInfo = std::make_unique<UserInfo>(gameData, lan);
    userInfo->setUserInfo(std::move(doc));
    userAttr = std::make_unique<UserAttr>(gameData, lan, *userInfo);
  }
  json& data() { return *userInfo->data(); }
  std::string text(const std::string& key) const { return lan.MultiLan(key); }

  std::unique_ptr<UserInfo> userInfo;
  std::unique_ptr<UserAttr> userAttr;
  RunView view;
};

}  // namespace itemstest
