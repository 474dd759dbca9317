// Every reply of the luck shop, the silver purchase and the market with its screen gone before the reply came (the
// shop tab left, the popup closed, the market shut): the player document, the shop's record and the market's lists
// follow the server all the same, and no closed popup comes back for the reply. (The exchange shops' table is in
// exchange/exchange_shop_test.cpp, the store's order in recharge/shop_layer_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shops/shops_fixture.h"
#include "support/closed_screen_table.h"
#include "support/reply_builders.h"

namespace {

using nlohmann::json;
using shopstest::equipment;
using shopstest::goods;
using shopstest::listing;

// Helpers that read the data behind the screens, since the screens are gone by the time each row
// is checked.
class ShopsClosedScreenTest : public shopstest::ShopsTest {
 protected:
  // Popups lie above the market, so they are cleared before the market itself is left.
  void shutMarket() {
    popups()->removeAllChildren();
    market->onMarketBack(*market->mMarketButtonSell);
  }
  // Reads the shop's own record in its stored order, so a check covers order as well as content.
  std::vector<double> offerIds() const {
    std::vector<double> ids;
    for (const json& e : shop->UserShopInfo["info"]["list"]) ids.push_back(e["id"]);
    return ids;
  }
  bool bagHoldsEquipment(int id) {
    for (const json& e : data()["bag_equip"])
      if (e["id"] == id) return true;
    return false;
  }
  // A prop without a stack counts as 0, so the caller need not tell a missing stack from an empty
  // one.
  double propAmount(double propId) {
    const json* stack = userInfo->getPropByPropid(propId);
    return stack ? jsonx::numberOr(*stack, "amount", 0) : 0;
  }
};

// Each row names the request, the steps that send it, the step that closes the screen, the reply,
// and the checks made afterwards. The rows share one fixture, so what one row spends is still
// spent in the next unless that row sets its own balance.
TEST_F(ShopsClosedScreenTest, EveryReplyReachesTheDocumentWithItsScreenGone) {
  json onSale = listing(34, 300);
  onSale["pos"] = 1;
  json listed = listing(33, 100);
  listed["pos"] = 1;
  using testing_support::ClosedScreenCase;
  const std::vector<ClosedScreenCase> cases = {
      {"shop/buy",
       [this] {
         openLuckShop();
         shop->onShopBuy(3);
       },
       [this] { frame->ShowNew(kTabHome); },
       {{"item", testing_support::propGain(801, 100600, 1)},
        {"buy", json::array({6})},
        {"use", json::array({{{"use_type", "gold"}, {"use_num", 4000}}})},
        {"luck", 9}},
       [this] {
         EXPECT_EQ(self()["gold"], 152300 - 4000);
         EXPECT_EQ(propAmount(100600), 1);
         EXPECT_EQ(offerIds(), (std::vector<double>{1, 2})) << "the bought entry left the shop's record";
         EXPECT_EQ(shop->UserShopInfo["luck"], 9);
         // The lock must be released by the reply even with no screen left.
         EXPECT_FALSE(shop->LuckShopLock);
       }},
      {"shop/refresh",
       [this] {
         openLuckShop();
         shop->onShopRefresh(*shop->mShopButtonRefresh);
         // The request goes out only after the confirmation, so the popup has to be answered
         // before the tab is left.
         tap(popupButton("popup_ok"));
       },
       [this] { frame->ShowNew(kTabHome); },
       {{"use_type", "cash"},
        {"use_num", 25},
        {"info", {{"list", json::array({goods(2, 100003, 1, 5)})}}},
        {"refresh_num", 2}},
       [this] {
         EXPECT_EQ(self()["cash"], 860 - 25);
         // A refresh replaces the whole offer: only the new entry 2 is left, and nothing is merged
         // with the old list.
         EXPECT_EQ(offerIds(), (std::vector<double>{2}));
         EXPECT_EQ(shop->UserShopInfo["refresh_num"], 2);
       }},
      {"shop/gold",
       [this] {
         // Sets its own balances, because the rows above spent gold and cash. The results are then
         // 100000 + 64000 = 164000 silver and 860 - 14 = 846 cash.
         self()["cash"] = 860;
         self()["gold"] = 100000;
         openLuckShop();
         shop->onShopBuyGold(*shop->mShopButtonBuyGold);
         tap(popupButton("silver_buy"));
       },
       [this] { popups()->removeAllChildren(); },
       {{"count", 3},
        {"prop", json::array({{{"prop_id", 100002}, {"num", 64000}}})},
        {"use_type", "cash"},
        {"use_num", 14}},
       [this] {
         EXPECT_EQ(self()["gold"], 100000 + 64000);
         EXPECT_EQ(self()["cash"], 860 - 14);
         // The reply's count replaces the number of silver purchases in the shop's record; it is
         // not added to it.
         EXPECT_EQ(shop->UserShopInfo["buy_gold"], 3);
         EXPECT_EQ(shop->silver().root(), nullptr) << "the closed popup stays closed";
       }},
      {"market/buy",
       [this] {
         self()["coupon"] = 500;
         openMarket();
         market->buyListing(1);
         tap(popupButton("popup_ok"));
       },
       [this] { shutMarket(); },
       {{"items", json::array({{{"prop_id", 200108}, {"num", 1}, {"obj", equipment(9001, {10, 10, 11, 12})}}})},
        {"use", 101}},
       [this] {
         // The price taken is the one in the reply: 500 - 101 = 399. The bought listing leaves the
         // market's list, so only id 2 remains.
         EXPECT_EQ(self()["coupon"], 500 - 101);
         EXPECT_TRUE(bagHoldsEquipment(9001));
         ASSERT_EQ(market->MarketItems.size(), 1u);
         EXPECT_EQ(market->MarketItems[0]["id"], 2);
       }},
      {"market/sell",
       [this] {
         openSelling();
         // Three windows in turn: an empty slot opens the chooser, the pick opens the detail, and
         // the detail's button sends the request.
         tap(buttonIn(market->sell().popup(), "market_slot_1"));
         tap(buttonIn(market->sell().chooser(), "market_pick_1"));
         tap(buttonIn(market->sell().detail(), "market_put_on"));
       },
       [this] { shutMarket(); },
       {{"use", 22000}, {"id", 71}, {"equip", listed}},
       [this] {
         // The fee comes from the reply, 50000 - 22000 = 28000. The item moves from the bag to the
         // selling list, so both sides are checked.
         EXPECT_EQ(self()["gold"], 50000 - 22000);
         EXPECT_FALSE(bagHoldsEquipment(71));
         // SellingItems is an optional, so it is checked before it is read, and fatally, because
         // reading an empty one is undefined.
         ASSERT_TRUE(market->sell().SellingItems.has_value());
         EXPECT_EQ(market->sell().SellingItems->size(), 1u);
         EXPECT_EQ(market->sell().popup(), nullptr) << "the closed selling popup stays closed";
       }},
      {"market/off",
       [this, onSale] {
         openSelling(json::array({onSale}));
         tap(buttonIn(market->sell().popup(), "market_off_1"));
         tap(popupButton("popup_ok"));
       },
       [this] { shutMarket(); },
       {{"items", json::array({{{"prop_id", 200108}, {"num", 1}, {"obj", equipment(534, {10, 10, 11, 12})}}})}},
       [this] {
         EXPECT_TRUE(bagHoldsEquipment(534));
         // After the last item is withdrawn the list must be present but empty, which is not the
         // same as having no list at all.
         ASSERT_TRUE(market->sell().SellingItems.has_value());
         EXPECT_TRUE(market->sell().SellingItems->empty());
         EXPECT_EQ(market->sell().popup(), nullptr) << "the closed selling popup stays closed";
       }},
  };
  // The runner reaches the fixture through four functions: the number of requests, the last
  // address without its host so that it matches names such as "shop/buy", the reply, and time to
  // let it take effect.
  testing_support::runClosedScreenTable(cases,
                                        {[this] { return posts(); },
                                         [this] { return lastUrl().substr(std::string("http://game.test/").size()); },
                                         [this](const json& payload) { answer(payload); },
                                         [this] { run(5); }});
}

}  // namespace
