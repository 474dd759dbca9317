// The flash sale: which offers can be bought, the rows drawn from the offers, buying a single item at once and a
// bundle through its popup, the shortage checks before anything is sent, and the list fetched again after every
// purchase (or kept when that fetch fails).
#include "events/flashsale/flash_sale.h"

#include <gtest/gtest.h>

#include "engine/widgets/button.h"
#include "events/event_panels_fixture.h"
#include "ui/toolkit/popup_kit.h"

namespace {

using eventstest::EventPanelsTest;
using nlohmann::json;

// The defaults describe an offer anyone can buy: none bought, two per player, ten on the server,
// no vip level. The price charged is price_co; price is set to twice that.
json offer(int id, int type, double priceCo, json items, int userBought = 0, int rnUser = 2, int serverBought = 0,
           int rnServer = 10, int vipMin = 0) {
  return {{"id", id},
          {"type", type},
          {"price", priceCo * 2},
          {"price_co", priceCo},
          {"items", items},
          {"userBought", userBought},
          {"rn_user", rnUser},
          {"serverBought", serverBought},
          {"rn_server", rnServer},
          {"vip_min", vipMin}};
}
json items(std::initializer_list<std::pair<int, int>> list) {
  json out = json::array();
  for (const auto& [id, n] : list) out.push_back({{"prop_id", id}, {"num", n}});
  return out;
}

TEST(FlashSaleRules, AnOfferIsBuyableFromItsVipLevelWhileItsLimitsLast) {
  const json one = items({{100002, 1}});
  struct Case {
    const char* what;
    json offer;
    double vip;
    bool buyable;
  };
  // The server's stock limits type 1 only: with 10 of 10 sold the bundle is refused, but the type
  // 2 item still sells while the player's own limit lasts. A type other than these two is refused
  // even at vip 9.
  const Case cases[] = {
      {"vip equal to vip_min", offer(1, 1, 10, one, 0, 1, 0, 5, 2), 2, true},
      {"vip one below", offer(1, 1, 10, one, 0, 1, 0, 5, 2), 1, false},
      {"own limit used up", offer(1, 2, 10, one, 2, 2), 0, false},
      {"bought beyond the limit", offer(1, 2, 10, one, 3, 2), 0, false},
      {"bundle sold out", offer(1, 1, 10, one, 0, 2, 10, 10), 0, false},
      {"single item sold out on the server", offer(1, 2, 10, one, 0, 2, 10, 10), 0, true},
      {"another type", offer(1, 3, 10, one), 9, false},
  };
  for (const Case& c : cases) EXPECT_EQ(flashSaleBuyable(c.offer, c.vip), c.buyable) << c.what;
  // What is left never drops below zero: 10 - 12 gives 0, while 10 - 3 gives 7.
  EXPECT_EQ(flashSaleLeft(offer(1, 1, 10, one, 0, 2, 12, 10), "rn_server", "serverBought"), 0);
  EXPECT_EQ(flashSaleLeft(offer(1, 1, 10, one, 0, 2, 3, 10), "rn_server", "serverBought"), 7);
}

class FlashSaleTest : public EventPanelsTest {
 protected:
  // Opening the panel sends the list request at once, so each test starts with that request
  // waiting and has to answer it before any rows exist.
  void SetUp() override {
    EventPanelsTest::SetUp();
    panel = open<FlashSaleLayer>(ACT_KIND_FLASH);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(lastInterface(), "activity/limitPurchaseInfo");
  }
  // A bundle of five items with 50 - 3 = 47 left, a single item bought once of three and sold out
  // on the server, and an equipment item whose 500 exceeds the player's 100 cash.
  static json list() {
    return json::array(
        {offer(11, 1, 60, items({{100002, 1000}, {100005, 2}, {100006, 1}, {100009, 1}, {100012, 1}}), 0, 1, 3, 50),
         offer(12, 2, 20, items({{100013, 3}}), 1, 3, 10, 10), offer(13, 2, 500, items({{200100, 1}}))});
  }
  // For the list, a msg other than "ok" is a failure even with ret 0, which is how a test makes
  // the fetch fail. Purchase replies succeed with an empty msg or none.
  void answerList(const json& offers, const char* msg = "ok") {
    answer({{"ret", 0}, {"msg", msg}, {"data", {{"info", offers}}}});
  }
  // at() throws for a row that was not drawn, so the test fails there rather than reading past the
  // end.
  FlashSaleCell& cell(std::size_t i) { return *panel->cells().at(i); }
  engine::Button* buy(std::size_t i) { return cell(i).nodeAs<engine::Button>("buttonclike"); }
  bool shown(engine::NodeTable& t, const char* name) { return t.node(name)->isVisible(); }
  FlashSaleLayer* panel = nullptr;
};

TEST_F(FlashSaleTest, RowsFollowTheOffersTopFirstWithTheirTexts) {
  answerList(list());
  ASSERT_EQ(panel->cells().size(), 3u);
  EXPECT_EQ(textOf(cell(0), "lbName"), text("flashsale_name_11"));
  EXPECT_EQ(textOf(cell(0), "lbStockNum"), "47");
  EXPECT_FALSE(shown(cell(0), "lbNum"));
  EXPECT_FALSE(shown(cell(0), "ico_flash_biankuang"));
  EXPECT_FALSE(shown(cell(1), "lbStock"));
  EXPECT_FALSE(shown(cell(1), "lbStockNum"));
  EXPECT_EQ(textOf(cell(1), "lbNum"), "x3");
  EXPECT_EQ(textOf(cell(1), "lbPurchases"), formatTextOf(text("flashsale_desc_1"), 1, 3));
  EXPECT_EQ(textOf(cell(1), "lbNow"), formatTextOf(text("flashsale_desc_3"), 20));
  EXPECT_TRUE(buy(1)->isEnabled());  // sold out on the server, still the player's to buy
  EXPECT_EQ(textOf(*panel, "lbTime"), TurnSecendsToDay(3700, 1, uiText));
  // The y axis points up, so the first offer has the larger y.
  EXPECT_GT(cell(0).node("flashSaleCell")->getPositionY(), cell(1).node("flashSaleCell")->getPositionY());
  // An empty list empties the area.
  tap(panel->node("mActPayBack"));
  tap(showRow(ACT_KIND_FLASH));
  answerList(json::array());
  EXPECT_TRUE(panel->cells().empty());
}

TEST_F(FlashSaleTest, ASingleItemIsBoughtAtOnceOncePerTapAndTheListIsFetchedAgain) {
  answerList(list());
  tap(buy(1));
  // No answer has been given yet, so the panel must ignore this press.
  tap(buy(1));  // the second press meets the request in flight
  EXPECT_EQ(lastInterface(), "activity/buyLimitPurchase");
  EXPECT_EQ(lastItem("buyId"), "12");
  const std::size_t sent = posts();
  answer(
      {{"ret", 0},
       {"msg", ""},
       {"data",
        {{"items",
          json::array({{{"prop_id", 100013}, {"num", 3}, {"obj", {{"id", 50}, {"prop_id", 100013}, {"amount", 3}}}}})},
         {"cost_cash", 20}}}});
  // The purchase reply itself triggers one request, the fresh list, which then waits for its own
  // answer.
  EXPECT_EQ(posts(), sent + 1);  // only the new list request
  // 100 held less the cost_cash of 20 from the reply.
  EXPECT_EQ(self()["cash"], 80);
  EXPECT_EQ(amountOf(100013), 3);
  EXPECT_EQ(lastInterface(), "activity/limitPurchaseInfo");
  json fresh = list();
  // Three bought of three allowed leaves nothing, so the redrawn row must have its button
  // disabled.
  fresh[1]["userBought"] = 3;
  answerList(fresh);
  EXPECT_FALSE(buy(1)->isEnabled());
}

TEST_F(FlashSaleTest, TooLittleCurrencyIsRefusedBeforeAnythingIsSentOrOpened) {
  answerList(list());
  const std::size_t sent = posts();
  // One below the price in both cases, 19 for 20 and 59 for 60, so the check is tested right at
  // its limit. For the bundle it has to come before the popup opens.
  self()["cash"] = 19;
  tap(buy(1));  // 20 for 19 held
  self()["cash"] = 59;
  tap(buy(0));  // a bundle: no popup either
  EXPECT_EQ(posts(), sent);
  EXPECT_EQ(shortages, (std::vector<std::string>{"cash", "cash"}));
  EXPECT_EQ(panel->popup(), nullptr);
}

TEST_F(FlashSaleTest, ABundleIsBoughtThroughItsPopupWhichShowsFourItems) {
  answerList(list());
  const std::size_t sent = posts();
  tap(buy(0));
  EXPECT_EQ(posts(), sent);
  FlashSaleTan* tan = panel->popup();
  ASSERT_NE(tan, nullptr);
  // When buying, the popup offers the buy button and hides the plain close button; viewing does
  // the opposite.
  EXPECT_FALSE(shown(*tan, "btTanClose"));
  // The bundle has five items but the popup has four slots, so the fifth is not shown.
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(shown(*tan, ("saleComLayer" + std::to_string(i)).c_str())) << i;
  EXPECT_EQ(textOf(*tan, "lbNum2"), "x2");
  tap(tan->node("button1"));
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0]["prop_id"], 100002);
  // A refused purchase keeps the popup and changes nothing.
  tap(tan->node("btTanBuy"));
  EXPECT_EQ(lastItem("buyId"), "11");
  answer({{"ret", 1016}, {"msg", "sold out"}});
  // The refused popup must be the one still open, because tan is used again for the second try.
  ASSERT_NE(panel->popup(), nullptr);
  EXPECT_EQ(self()["cash"], 100);
  tap(tan->node("btTanBuy"));
  answer(
      {{"ret", 0},
       {"data",
        {{"items",
          json::array({{{"prop_id", 100005}, {"num", 2}, {"obj", {{"id", 88}, {"prop_id", 100005}, {"amount", 2}}}}})},
         {"cost_cash", 60}}}});
  // The popup is gone after a successful purchase, so tan must not be used from here on.
  EXPECT_EQ(panel->popup(), nullptr);
  EXPECT_EQ(self()["cash"], 40);
  EXPECT_EQ(lastInterface(), "activity/limitPurchaseInfo");
  // The fresh list fails: the old rows stay with their counts.
  answerList(json::array(), "busy");
  // Three rows remain although the failed reply carried an empty list; the same list with "ok"
  // would have cleared them.
  EXPECT_EQ(panel->cells().size(), 3u);
}

TEST_F(FlashSaleTest, ViewingShowsFewerSlotsAndEquipmentOpensNothing) {
  json offers = list();
  // Two items leave slots 3 and 4 unused, and the first is equipment, which has no detail view to
  // open.
  offers[0]["items"] = items({{200100, 1}, {100005, 2}});
  answerList(offers);
  tap(cell(0).node("buttonHear"));
  FlashSaleTan* tan = panel->popup();
  ASSERT_NE(tan, nullptr);
  EXPECT_TRUE(shown(*tan, "btTanClose"));
  EXPECT_FALSE(shown(*tan, "btTanBuy"));
  EXPECT_FALSE(shown(*tan, "saleComLayer3"));
  tap(tan->node("button1"));  // equipment
  EXPECT_TRUE(details.empty());
  tap(tan->node("btTanClose"));
  EXPECT_EQ(panel->popup(), nullptr);
  // Single offers skip the popup. Equipment adds no detail and the prop adds one, so the one entry
  // expected below must come from the second tap.
  tap(cell(2).node("buttonHear"));  // a single equipment offer
  tap(cell(1).node("buttonHear"));
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0]["prop_id"], 100013);
}

}  // namespace
