/*
 * Drives the roaming merchant's panel from its opening to a purchase, with the server's replies
 * given by hand. The fixture wires MerchantPanel to the shop fixture's player, texts and frame,
 * and writes what the panel asks of the outside into hooks. open() sends the shop/info request and
 * answers it, and the buying tests call it first because a buy names a position in the loaded
 * offer. A buy's reply charges the price at once, then takes the bought goods out in timed steps,
 * and buyLock stays set until the last one.
 */
#include "events/merchant/merchant_panel.h"

#include <gtest/gtest.h>

#include "engine/widgets/scroll_view.h"
#include "shops/shops_fixture.h"
#include "ui/toolkit/widget_builders.h"

namespace {

using nlohmann::json;
using shopstest::goods;

class Merchant : public shopstest::ShopsTest {
 protected:
  void SetUp() override {
    ShopsTest::SetUp();
    merchant = std::make_unique<MerchantPanel>();
    MerchantDeps d;
    d.userInfo = [this] { return userInfo.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.gameData = [this]() -> const GameData* { return &gameData; };
    // The panel's nodes belong to the shared frame, so the panel looks them up by name and does
    // not bring its own.
    d.frameNode = [this](const std::string& name) { return frame->node(name); };
    d.CommonGoldNeed = [this] { hooks.push_back("gold need"); };
    d.CommonCashNeed = [this] { hooks.push_back("cash need"); };
    d.CommonCouponNeed = [this] { hooks.push_back("coupon need"); };
    d.playEffect = [this](const std::string& f) { hooks.push_back("sound " + f); };
    d.useCash = [this](double n) { hooks.push_back("use cash " + jsonx::numberText(n)); };
    merchant->configure(std::move(d));
  }
  void TearDown() override {
    // The panel goes first because its functions reach into this fixture's player and frame, which
    // the base class takes down next.
    merchant.reset();
    ShopsTest::TearDown();
  }
  // The ids are out of order on purpose: 3, 1, 2, 5 tells the server's order from a sorted one.
  // The first entry costs 15000 gold and the third 12000, which the buying tests count on.
  static json offer() {
    return {{"info", {{"list", json::array({goods(3, 100004, 1, 15000), goods(1, 100013, 2, 50), goods(2, 110004, 1, 12000),
                                            goods(5, 100700, 6, 40)})}}}};
  }
  void open(const json& record) {
    merchant->setShopAct();
    ASSERT_EQ(lastUrl(), "http://game.test/shop/info");
    EXPECT_TRUE(lastHas("id=5"));
    answer(record);
  }
  // Reads the panel's stored offer and not the drawn cells, so it shows a removal as soon as the
  // data has changed.
  std::vector<int> ids() {
    std::vector<int> out;
    for (const json& e : merchant->offer["info"]["list"]) out.push_back(e["id"].get<int>());
    return out;
  }
  std::string money(const std::string& name) {
    auto* l = dynamic_cast<engine::Label*>(merchant->node(name));
    return l ? l->getString() : "<none>";
  }
  std::unique_ptr<MerchantPanel> merchant;
};

TEST_F(Merchant, OpeningShowsThePanelWithItsMoneyBarAndTheOfferInTheServersOrder) {
  open(offer());
  EXPECT_TRUE(node("mActShop")->isVisible());
  EXPECT_EQ(ids(), (std::vector<int>{3, 1, 2, 5}));
  EXPECT_EQ(merchant->grid().cellCount(), 4);
  EXPECT_EQ(money("mRoamMoneyLevel"), "Lv.32");
  EXPECT_EQ(money("mRoamMoneyGold"), "152300");
  EXPECT_EQ(money("mRoamMoneyCash"), "860");
  EXPECT_EQ(money("mRoamMoneyVip"), "VIP 3");
  EXPECT_TRUE(uitest::spritesWithFrame(*merchant->mActShopScrollLayer, "pic_vipicon.png").empty()) << "no badges";
  // A failed opening keeps the earlier grid.
  merchant->setShopAct();
  refuse();
  EXPECT_EQ(merchant->grid().cellCount(), 4);
}

// Every board and Buy button of the grid stands inside the list's view, above the tab bar (the activity panels
// stand on it): with two rows the lower boards ran under it. Past two rows the list scrolls.
TEST_F(Merchant, TheGridsBoardsStandInsideTheListAboveTheTabBarAndMoreRowsScroll) {
  // The list fits three goods a row: 5 take two rows and fit, 7 need a third and scroll.
  for (int n : {5, 7}) {
    SCOPED_TRACE(n);
    json list = json::array();
    for (int i = 1; i <= n; ++i) list.push_back(goods(i, 100004, 1, 100));
    open({{"info", {{"list", list}}}});
    auto views = uitest::nodesOf<engine::ScrollView>(*merchant->mActShopScrollLayer);
    // The second round opens the same panel again, so a single view also shows that the first
    // round's grid was replaced.
    ASSERT_EQ(views.size(), 1u);
    engine::ScrollView& view = *views.front();
    EXPECT_EQ(view.isTouchEnabled(), n > 6);
    const engine::Rect shown = CommonScrollViewRect(view);
    EXPECT_GE(shown.minY(), node("mActShop")->getWorldBoundingBox().minY()) << "above the tab bar";
    const engine::Rect content = view.getContainer()->getWorldBoundingBox();
    std::vector<engine::Node*> parts;
    for (engine::Sprite* board : uitest::spritesWithFrame(*view.getContainer(), "board_pvpgoods.png")) parts.push_back(board);
    for (engine::Button* buy : uitest::nodesOf<engine::Button>(*view.getContainer())) parts.push_back(buy);
    // One board and one Buy button for each of the n goods. Without this count the loop below
    // would pass on an empty grid.
    ASSERT_GE(parts.size(), static_cast<size_t>(2 * n));
    for (engine::Node* part : parts) {
      const engine::Rect box = part->getWorldBoundingBox();
      EXPECT_GE(box.minY(), content.minY()) << part->getName();
      EXPECT_LE(box.maxY(), content.maxY()) << part->getName();
      // With 7 goods the third row lies outside the visible part until scrolled, so there the
      // parts are held to the content's bounds alone.
      if (n <= 6) {
        EXPECT_GE(box.minY(), shown.minY()) << part->getName();
        EXPECT_LE(box.maxY(), shown.maxY()) << part->getName();
      }
    }
  }
}

TEST_F(Merchant, AGoodsIconTapOpensThePropDetailInShopMode) {
  frame->ShowNew(kTabAct);  // the panel stands over the activity tab
  open(offer());
  // tapGoodsIcons gives one text per opened detail, the mode and then the prop id, in the order of
  // the cells.
  const std::string shopMode = std::to_string(BAG_ITEM_TYPE_THING_SHOP) + " ";
  EXPECT_EQ(tapGoodsIcons(merchant->grid()),
            (std::vector<std::string>{shopMode + "100004", shopMode + "100013", shopMode + "110004", shopMode + "100700"}));
}

TEST_F(Merchant, AVipZeroPlayerGetsTheNoteAndExactlyThePriceBuys) {
  open(offer());
  self()["vip"] = 0;
  size_t before = posts();
  merchant->onMerchantBuy(2);  // the VIP entry, second in the server's order
  EXPECT_EQ(posts(), before);
  EXPECT_EQ(popupCount(), 0u) << "a note, not a pay popup";
  EXPECT_TRUE(noted("shop_desc2"));
  // Exactly the price of the first entry, so a check that asked for more than the price would
  // refuse it. The buy takes position 1, while the request carries that entry's id, 3.
  self()["gold"] = 15000;
  merchant->onMerchantBuy(1);
  ASSERT_EQ(posts(), before + 1);
  EXPECT_TRUE(lastHas("id=5") && lastHas("itemid=3"));
}

TEST_F(Merchant, ABuyLeavesTheGridByTheLuckShopsStepsWithItsOwnLock) {
  open(offer());
  merchant->onMerchantBuy(1);
  // Names ids 3 and 2 as bought, so 15000 + 12000 = 27000 gold is charged. The new offer comes as
  // 9, 7 to show that it gets sorted.
  answer({{"item", json::array()},
          {"buy", json::array({3, 2})},
          {"use", json::array({{{"use_type", "gold"}, {"use_num", 27000}}})},
          {"newinfo", {{"list", json::array({goods(9, 100004, 1, 1), goods(7, 100004, 1, 1)})}}}});
  EXPECT_TRUE(merchant->buyLock);
  EXPECT_FALSE(shop->LuckShopLock) << "the luck shop's lock is its own";
  EXPECT_EQ(self()["gold"], 152300 - 27000);
  EXPECT_EQ(money("mRoamMoneyGold"), "125300");
  run(0.1);
  // After 0.1 s only the first named id, 3, has left. Id 2 follows in a later step, before the new
  // offer replaces the list.
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 5}));
  run(0.2);
  EXPECT_EQ(ids(), (std::vector<int>{7, 9})) << "the new offer, sorted, after the last step";
  EXPECT_FALSE(merchant->buyLock);
}

TEST_F(Merchant, AReplyNamingNothingUnlocksAtOnce) {
  open(offer());
  merchant->onMerchantBuy(1);
  // Id 42 is not in the offer, so there is no step to wait for. A lock left to the last step would
  // stay set for good.
  answer({{"item", json::array()}, {"buy", json::array({42})}, {"use", json::array()}});
  EXPECT_FALSE(merchant->buyLock);
  EXPECT_EQ(ids(), (std::vector<int>{3, 1, 2, 5}));
}

}  // namespace
