// Every success reply of the luck shop, the silver purchase and the market with one field it reads absent, null
// or of the wrong type: a field the purchase cannot be shown without leaves the player document, the shop's record
// and the market's lists exactly as they were and shows no success; any other field keeps only its own value. (The
// exchange shop's replies have their table in exchange/exchange_shop_test.cpp, the payment refresh's in
// recharge/pay_refresh_test.cpp.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shops/shops_fixture.h"
#include "support/reply_builders.h"
#include "support/reply_cases.h"

namespace {

using nlohmann::json;
using shopstest::equipment;
using shopstest::goods;
using shopstest::listing;

class ShopsRepliesTest : public shopstest::ShopsTest {
 protected:
  json state() {
    return {{"self", self()},
            {"equip", data().value("bag_equip", json())},
            {"props", data().value("bag_prop", json())},
            {"shop", shop->UserShopInfo},
            {"lock", shop->LuckShopLock},
            {"listings", market->MarketItems},
            {"own", market->sell().SellingItems.value_or(json())}};
  }
  bool shows(const char* key) {
    run(0.05);
    return noted(key);
  }
};

TEST_F(ShopsRepliesTest, AFieldMissingFromASuccessReplyKeepsWhatTheDocumentHolds) {
  json own = listing(33, 100);
  own["pos"] = 1;
  json onSale = listing(34, 300);
  onSale["pos"] = 1;
  using testing_support::RequestFields;
  const std::vector<RequestFields> cases = {
      {"shop/buy",
       [this] {
         openLuckShop();
         shop->onShopBuy(3);
       },
       {{"item", testing_support::propGain(801, 100600, 1)},
        {"buy", json::array({6})},
        {"use", json::array({{{"use_type", "gold"}, {"use_num", 4000}}})},
        {"luck", 9}},
       {"item", "buy", "use"},
       {{"luck", [this] { return shop->UserShopInfo["luck"]; }}},
       {}},
      {"shop/refresh",
       [this] {
         openLuckShop();
         shop->onShopRefresh(*shop->mShopButtonRefresh);
         tap(popupButton("popup_ok"));
       },
       {{"use_type", "cash"},
        {"use_num", 25},
        {"info", {{"list", json::array({goods(2, 100003, 1, 5)})}}},
        {"refresh_num", 2}},
       {"use_type", "use_num", "info"},
       {{"refresh_num", [this] { return shop->UserShopInfo["refresh_num"]; }}},
       [this] { return shows("shop_desc14"); }},
      {"shop/gold",
       [this] {
         openLuckShop();
         shop->onShopBuyGold(*shop->mShopButtonBuyGold);
         tap(popupButton("silver_buy"));
       },
       {{"count", 3},
        {"prop", json::array({{{"prop_id", 100002}, {"num", 64000}}})},
        {"use_type", "cash"},
        {"use_num", 14}},
       {"prop", "use_type", "use_num"},
       {{"count", [this] { return shop->UserShopInfo["buy_gold"]; }}},
       {}},
      {"market/buy",
       [this] {
         openSelling();
         popups()->removeAllChildren();
         market->buyListing(1);
         tap(popupButton("popup_ok"));
       },
       {{"items", json::array({{{"prop_id", 200108}, {"num", 1}, {"obj", equipment(9001, {10, 10, 11, 12})}}})},
        {"use", 101}},
       {"items", "use"},
       {},
       [this] { return shows("GALa_buySucceed"); }},
      {"market/sell",
       [this] {
         openSelling();
         tap(buttonIn(market->sell().popup(), "market_slot_1"));
         tap(buttonIn(market->sell().chooser(), "market_pick_1"));
         tap(buttonIn(market->sell().detail(), "market_put_on"));
       },
       {{"use", 22000}, {"id", 71}, {"equip", own}},
       {"use", "id", "equip"},
       {},
       [this] { return shows("market_note6"); }},
      {"market/off",
       [this, onSale] {
         openSelling(json::array({onSale}));
         tap(buttonIn(market->sell().popup(), "market_off_1"));
         tap(popupButton("popup_ok"));
       },
       {{"items", json::array({{{"prop_id", 200108}, {"num", 1}, {"obj", equipment(534, {10, 10, 11, 12})}}})}},
       {"items"},
       {},
       [this] { return shows("market_note2"); }},
  };
  testing_support::runReplyTable(
      testing_support::requestCases(cases, [this] { return state(); }),
      {[this] { return posts(); }, [this] { return lastUrl().substr(std::string("http://game.test/").size()); },
       [this](const json& payload) { answer(payload); }, [this] { run(5); }});
}

// A shop fetch whose reply is no record keeps the shop's record, with the day's counts that price the next
// refresh and silver purchase.
TEST_F(ShopsRepliesTest, AShopFetchWithoutARecordKeepsTheShopsRecord) {
  openLuckShop();
  const json before = shop->UserShopInfo;
  frame->ShowNew(kTabHome);
  openShop(nullptr);
  EXPECT_EQ(shop->UserShopInfo, before);
}

// No list a server sends makes the shops build without limit: the goods grid draws at most kMaxGoodsShown cells,
// and paging the market holds at most kMaxMarketListings listings.
TEST_F(ShopsRepliesTest, ShopListsStopAtTheirCaps) {
  json many = json::array();
  for (int i = 1; i <= 1000; ++i) many.push_back(goods(i, 100003, 1, 5));
  openShop(record(many));
  EXPECT_EQ(shop->grid().cellCount(), static_cast<int>(kMaxGoodsShown));

  json page = json::array();
  for (int i = 1; i <= 600; ++i) page.push_back(listing(i, 100));
  market->onHomeMarketClick();
  answer({{"equip", page}});
  market->appendListings({{"equip", page}});
  EXPECT_EQ(market->MarketItems.size(), kMaxMarketListings);
}

}  // namespace
