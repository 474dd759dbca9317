#pragma once
// The shops on the real main frame: the luck shop in the frame's shop record seam and tab, and the market behind
// its entry, on a request path with a fake transport; the hooks the screens call record their calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/sprite_frames.h"
#include "events/tab/act_helpers.h"
#include "items/icon/bag_item.h"
#include "shops/luck/goods_grid.h"
#include "shops/luck/luck_shop.h"
#include "shops/market/market_layer.h"
#include "ui/frame/frame_fixture.h"
#include "ui/toolkit/text_helpers.h"

namespace shopstest {

using nlohmann::json;

// A goods entry of the luck shop.
inline json goods(int id, int propId, int type, double cost, double sale = 1, double amount = 1) {
  return {{"id", id}, {"prop_id", propId}, {"type", type}, {"cost", cost}, {"sale", sale}, {"amount", amount},
          {"attr", nullptr}};
}

// A grade-5 item whose extra attributes are the given values.
inline json equipment(int id, std::vector<double> extras, int propId = 200108) {
  json extra = json::object();
  const char* keys[] = {"str", "int", "agi", "sta", "hp", "mp"};
  for (size_t i = 0; i < extras.size(); ++i) extra[keys[i]] = extras[i];
  return {{"id", id},        {"prop_id", propId}, {"obj", 0},         {"attr", {{"damage", 10}}},
          {"extra", extra},  {"strengthen", 0},   {"slots", 0},       {"stone", nullptr},
          {"master", nullptr}, {"glyph", nullptr}, {"master_level", 0}, {"glyph_level", 0},
          {"locked", 0}};
}

inline json listing(int id, double price, const std::string& seller = "Trader") {
  return {{"id", id}, {"price", price}, {"mtime", 7200 + id}, {"name", seller}, {"obj", equipment(500 + id, {10, 10, 11, 12})}};
}

class ShopsTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    engine::SpriteFrameCache::instance().loadSheet("Goods");
    self()["coupon"] = 500;
    shop = std::make_unique<LuckShopLayer>();
    LuckShopDeps d;
    d.userInfo = [this] { return userInfo.get(); };
    d.userAttr = [this] { return userAttr.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.gameData = [this]() -> const GameData* { return &gameData; };
    d.frameNode = [this](const std::string& name) { return frame->node(name); };
    d.setMainTaskByIndex = [this](int i) { hooks.push_back("main " + std::to_string(i)); };
    d.setPreTaskById = [this](int id, int n) { hooks.push_back("daily " + std::to_string(id) + " " + std::to_string(n)); };
    d.CommonGoldNeed = [this] { hooks.push_back("gold need"); };
    d.CommonCashNeed = [this] { hooks.push_back("cash need"); };
    d.CommonCouponNeed = [this] { hooks.push_back("coupon need"); };
    d.playEffect = [this](const std::string& f) { hooks.push_back("sound " + f); };
    d.showSaving = [this] { return saving; };
    d.useCash = [this](double n) { hooks.push_back("use cash " + jsonx::numberText(n)); };
    d.openMarket = [this] { market->onHomeMarketClick(); };
    shop->configure(std::move(d));
    LuckShopLayer* s = shop.get();
    frame->seams.ShopInfo = [s](std::function<void()> open) { s->fetchShopInfo(std::move(open)); };
    frame->seams.ShopEnter = [s] { s->ShopEnter(); };
    frame->seams.ShopExit = [s] { s->ShopExit(); };

    market = std::make_unique<MarketLayer>();
    MarketDeps m;
    m.userInfo = [this] { return userInfo.get(); };
    m.userAttr = [this] { return userAttr.get(); };
    m.lan = [this]() -> const MultiLanTables* { return &lan; };
    m.gameData = [this]() -> const GameData* { return &gameData; };
    m.frameNode = [this](const std::string& name) { return frame->node(name); };
    m.CommonGoldNeed = [this] { hooks.push_back("gold need"); };
    m.CommonCouponNeed = [this] { hooks.push_back("coupon need"); };
    m.showSellerShareInCoupons = [] { return false; };
    m.CheckMarket = [this] { return marketOpen; };
    m.MarketNotOpen = [this] { hooks.push_back("market not open"); };
    m.marketGuide = [this] { hooks.push_back("market guide"); };
    // As the events' builders fill it.
    m.TurnSecendsToDay = [this](double seconds, int type) {
      return TurnSecendsToDay(seconds, type, [this](const std::string& key) { return lan.MultiLan(key); });
    };
    market->configure(std::move(m));
    MarketLayer* mk = market.get();
    frame->seams.onHomeMarketClick = [mk] { mk->onHomeMarketClick(); };
    build();
    frame->UI_LAYER->setVisible(true);
  }
  void TearDown() override {
    market.reset();
    shop.reset();
    engine::director().collectGarbage();
    engine::SpriteFrameCache::instance().unloadSheet("Goods");
    engine::SpriteFrameCache::instance().unloadSheet("ItemIcon");
    FrameTest::TearDown();
  }

  void answer(const json& payload) {
    rig.transport.answerLast(200, json({{"ret", 0}, {"msg", "ok"}, {"data", payload}}).dump());
  }
  void refuse() { rig.transport.answerLast(200, json({{"ret", 1101}, {"msg", "no"}, {"data", json::object()}}).dump()); }
  size_t posts() const { return rig.transport.posts.size(); }
  std::string lastUrl() const { return rig.transport.posts.back().url; }
  std::string lastBody() const { return rig.transport.posts.back().body; }
  bool lastHas(const std::string& item) const { return lastBody().find(item) != std::string::npos; }
  bool noted(const std::string& key) const { return uitest::labelWithText(*scene, lan.MultiLan(key)) != nullptr; }
  std::string text(const std::string& key) const { return lan.MultiLan(key); }
  engine::Button* popupButton(const std::string& name) const {
    if (!popups()) return nullptr;
    for (auto* b : uitest::nodesOf<engine::Button>(*popups()))
      if (b->getName() == name) return b;
    return nullptr;
  }
  std::string labelOf(const std::string& name) const {
    auto* l = dynamic_cast<engine::Label*>(node(name));
    return l ? l->getString() : "<none>";
  }

  // The shop button, then the "shop/info" reply.
  void openShop(const json& record) {
    frame->nav.onShopClick();
    ASSERT_EQ(lastUrl(), "http://game.test/shop/info");
    answer(record);
  }
  // Taps the item icon of every cell of a goods grid, through the icons' own touch listeners; what reaches the
  // item taps' dispatch, as "<display type> <prop id>".
  std::vector<std::string> tapGoodsIcons(const GoodsGrid& grid) {
    std::vector<std::string> taps;
    ctx.factories.itemTap = [&taps](engine::Node& node) {
      auto* icon = dynamic_cast<BagItem*>(&node);
      taps.push_back(icon ? std::to_string(icon->itemType.value_or(-1)) + " " +
                                jsonx::textOrNumber(icon->itemInfoTable, "prop_id")
                          : "not an item icon");
    };
    for (int p = 1; p <= grid.cellCount(); ++p)
      for (BagItem* icon : uitest::nodesOf<BagItem>(*grid.cell(p))) tap(icon);
    ctx.factories.itemTap = {};
    return taps;
  }
  // The shop tab afresh from home, with three goods (ids 1, 2, 6; the last in silver), luck 7, one refresh and two
  // silver purchases made today.
  void openLuckShop() {
    popups()->removeAllChildren();
    frame->ShowNew(kTabHome);
    openShop(record(json::array({goods(1, 100012, 2, 30), goods(2, 110004, 1, 6000), goods(6, 100600, 1, 4000)}), 7,
                    1, 2));
  }
  // The button of that name under root, or null.
  engine::Button* buttonIn(engine::Node* root, const std::string& name) const {
    if (!root) return nullptr;
    for (auto* b : uitest::nodesOf<engine::Button>(*root))
      if (b->getName() == name) return b;
    return nullptr;
  }
  // The market entered afresh with two listings (ids 1 and 2), an item to sell and silver to pay its fee.
  void openMarket() {
    popups()->removeAllChildren();
    data()["bag_equip"] = json::array({equipment(71, {10, 10, 11, 12})});
    self()["gold"] = 50000;
    market->onHomeMarketClick();
    answer({{"equip", json::array({listing(1, 101), listing(2, 120)})}});
  }
  // The same with the selling popup open over the own listings `own`.
  void openSelling(json own = json::array()) {
    openMarket();
    market->onMarketSell(*market->mMarketButtonSell);
    answer({{"equip", std::move(own)}});
  }
  static json record(json list, double luck = 7, double refreshes = 0, double silverBought = 0) {
    return {{"info", {{"list", std::move(list)}}}, {"luck", luck}, {"refresh_num", refreshes}, {"buy_gold", silverBought}};
  }

  std::unique_ptr<LuckShopLayer> shop;
  std::unique_ptr<MarketLayer> market;
  std::vector<std::string> hooks;
  bool saving = false;
  bool marketOpen = true;
};

}  // namespace shopstest
