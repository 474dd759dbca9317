/*
 * Drives the market screen from entry to purchase with canned server replies: a handler or tap
 * sends a request, the test reads its address and body, then answers it and checks what the screen
 * holds. Fetched listings gather in MarketItems, and the scroll layer shows ten of them at a time,
 * chosen by MarketPage. Paging therefore sends a request only when the held listings don't fill
 * the wanted page. A new entry or a confirmed filter starts again at page 1, while a purchase
 * takes its listing out of the held ones.
 */
#include "shops/market/market_layer.h"

#include <gtest/gtest.h>

#include "engine/scene/test_input.h"
#include "shops/shops_fixture.h"

namespace {

using nlohmann::json;
using shopstest::listing;
using shopstest::ShopsTest;

// Prices follow the ids, so a test can work out a cost from the id: listings(21, 3) gives ids 21
// to 23 at 121 to 123.
json listings(int from, int count) {
  json out = json::array();
  for (int id = from; id < from + count; ++id) out.push_back(listing(id, 100 + id));
  return out;
}

class Market : public ShopsTest {
 protected:
  // The request has to be out before the answer is given. A failed ASSERT here leaves only this
  // helper, so the test itself would go on with the payload unanswered.
  void open(const json& payload) {
    market->onHomeMarketClick();
    ASSERT_EQ(lastUrl(), "http://game.test/market/info");
    answer(payload);
  }
  // Counts the direct children of the scroll layer, one for each listing on the current page, not
  // the listings held.
  int cells() const { return static_cast<int>(market->mMarketScrollLayer->getChildrenCount()); }
  // Searches the current page only. A listing that is held but stands on another page gives null.
  engine::Button* button(const std::string& name) const {
    for (auto* b : uitest::nodesOf<engine::Button>(*market->mMarketScrollLayer))
      if (b->getName() == name) return b;
    return nullptr;
  }
  // Only the two ends of the gesture are sent, with no move between them, so the page turn is
  // judged from where the touch began and ended.
  void swipe(float fromX, float toX, float y = 500) {
    engine::test_input::touchBegan({fromX, y});
    engine::test_input::touchEnded({toX, y});
  }
};

TEST_F(Market, TheHomeTabsMarketButtonAndTheShopTabsOpenIt) {
  tap(node("mHomeMarketButton"));
  EXPECT_EQ(lastUrl(), "http://game.test/market/info");
  // Status 1 brings no listings, yet the market opens all the same.
  answer({{"status", 1}});
  EXPECT_TRUE(market->shown());
  tap(market->node("mMarketBack"));
  openShop({{"info", {{"list", json::array()}}}});
  tap(shop->mShopButtonMarket);
  EXPECT_EQ(lastUrl(), "http://game.test/market/info");
}

TEST_F(Market, TheGateComesBeforeAnyRequest) {
  marketOpen = false;
  const size_t before = posts();
  market->onHomeMarketClick();
  EXPECT_EQ(posts(), before);
  // The whole list of hooks is compared, so a closed market may report this one thing and nothing
  // else.
  EXPECT_EQ(hooks, (std::vector<std::string>{"market not open"}));
}

TEST_F(Market, TheEntryFetchesFromTheStartAndShowsPageOneOverTheWholeFrame) {
  open({{"status", 0}, {"equip", listings(1, 15)}});
  // The commas of the filter are percent-encoded in the request body, hence %2C between the four
  // zeros.
  EXPECT_TRUE(lastHas("idx=0") && lastHas("filter=0%2C0%2C0%2C0"));
  ASSERT_TRUE(market->shown());
  EXPECT_TRUE(node("mMarketLayer")->isVisible());
  EXPECT_EQ(market->MarketPage, 1);
  // Fifteen listings came, ten fit on the page and five stay held for page 2.
  EXPECT_EQ(cells(), 10);
  EXPECT_EQ(market->mMarketPageLabel->getString(), "1");
  EXPECT_EQ(market->mMarketCash->getString(), "500");
  EXPECT_EQ(hooks, (std::vector<std::string>{"market guide"}));
  // The first listing of the page sits top left, the second top right.
  engine::Button* first = button("market_buy_1");
  engine::Button* second = button("market_buy_2");
  ASSERT_TRUE(first && second);
  EXPECT_LT(first->convertToWorldSpace({0, 0}).x, second->convertToWorldSpace({0, 0}).x);
  EXPECT_EQ(first->convertToWorldSpace({0, 0}).y, second->convertToWorldSpace({0, 0}).y);

  tap(market->node("mMarketBack"));
  EXPECT_FALSE(market->shown());
}

// The screen stands over the home tab: a tap on it, on a listing's icon or elsewhere, reaches nothing below.
TEST_F(Market, TapsOnTheScreenNeverReachTheTabBelow) {
  open({{"status", 0}, {"equip", listings(1, 3)}});
  calls.clear();
  engine::Node* fb = node("mHomeFbButton");
  ASSERT_NE(fb, nullptr);
  // The touch goes to the button's place on the screen rather than to the button itself, so
  // whatever stands on top there receives it.
  engine::test_input::tap(engine::test_input::centerOf(*fb));
  tap(button("market_detail_1"));
  EXPECT_TRUE(std::find(calls.begin(), calls.end(), "onHomeFbClick") == calls.end());
}

TEST_F(Market, NoListingsGiveTheNoteAndAnEmptyPage) {
  open({{"status", 1}});
  EXPECT_TRUE(noted("market_note7"));
  EXPECT_TRUE(market->MarketItems.empty());
  EXPECT_EQ(cells(), 0);
}

TEST_F(Market, PagingFetchesOnlyWhatIsNotHeldAndStaysWhenNothingComes) {
  open({{"status", 0}, {"equip", listings(1, 15)}});
  size_t before = posts();
  market->onMarketLeft(*market->node("mMarketLeft"));
  EXPECT_EQ(posts(), before) << "left of page 1: nothing sent";
  EXPECT_EQ(market->MarketPage, 1);

  // Page 2 is full only with 20 held. With 15 the move fetches first, starting at idx 15, the
  // number already held.
  market->onMarketRight(*market->node("mMarketRight"));
  ASSERT_EQ(posts(), before + 1);
  EXPECT_TRUE(lastHas("idx=15"));
  answer({{"status", 1}});
  EXPECT_EQ(market->MarketPage, 2) << "the five held listings make page 2";
  EXPECT_EQ(cells(), 5);
  // Page 3 needs at least a 21st listing. The empty reply leaves 15 held, so the page doesn't
  // change.
  market->onMarketRight(*market->node("mMarketRight"));
  ASSERT_EQ(posts(), before + 2);
  answer({{"status", 1}});
  EXPECT_EQ(market->MarketPage, 2) << "no page 3 without a listing on it";

  // With 20 held, page 2 opens without a request and page 3 fetches.
  open({{"status", 0}, {"equip", listings(1, 20)}});
  EXPECT_EQ(market->MarketPage, 1) << "the market opens on page 1 each time";
  before = posts();
  market->onMarketRight(*market->node("mMarketRight"));
  EXPECT_EQ(posts(), before);
  EXPECT_EQ(market->MarketPage, 2);
  market->onMarketRight(*market->node("mMarketRight"));
  EXPECT_EQ(posts(), before + 1);
  answer({{"status", 0}, {"equip", listings(21, 3)}});
  EXPECT_EQ(market->MarketPage, 3);
  // A further fetch adds to the held listings, 20 + 3, and doesn't replace them.
  EXPECT_EQ(market->MarketItems.size(), 23u);
}

TEST_F(Market, ASwipeOfMoreThanAThirdTurnsThePage) {
  open({{"status", 0}, {"equip", listings(1, 20)}});
  // The swipe area is 600 wide from x 20: a third is 200.
  swipe(500, 300);
  EXPECT_EQ(market->MarketPage, 1) << "exactly a third does nothing";
  // From 500 to 299 is 201, just over the 200 limit. A leftward swipe goes forward and a rightward
  // one goes back.
  swipe(500, 299);
  EXPECT_EQ(market->MarketPage, 2);
  swipe(100, 301);
  EXPECT_EQ(market->MarketPage, 1);
  swipe(500, 100);
  engine::test_input::touchBegan({500, 500});
  engine::test_input::touchEnded({100, 900});
  EXPECT_EQ(market->MarketPage, 2) << "a swipe ending above the area does nothing";
}

TEST_F(Market, BuyingAsksThenTheItemEntersTheBagAndTheListingLeaves) {
  open({{"status", 0}, {"equip", listings(1, 12)}});
  // One short of the price of 101, so the tap ends in the hook and no confirmation appears.
  // Exactly 101 is enough further down.
  self()["coupon"] = 100;
  hooks.clear();
  tap(button("market_buy_1"));  // price 101
  EXPECT_EQ(hooks, (std::vector<std::string>{"coupon need"}));
  EXPECT_EQ(popupCount(), 0u);
  self()["coupon"] = 101;
  tap(button("market_buy_1"));
  ASSERT_NE(popupButton("popup_ok"), nullptr);
  const size_t before = posts();
  tap(popupButton("popup_ok"));
  ASSERT_EQ(posts(), before + 1);
  EXPECT_EQ(lastUrl(), "http://game.test/market/buy");
  EXPECT_TRUE(lastHas("id=1"));
  json item = shopstest::equipment(9001, {10, 10, 11, 12});
  // The reply decides what changes: "use" is taken from the coupons, 101 - 101 = 0, and the "obj"
  // of the item is what enters the equipment bag.
  answer({{"items", json::array({{{"prop_id", 200108}, {"num", 1}, {"obj", item}}})}, {"use", 101}});
  EXPECT_EQ(self()["coupon"], 0);
  EXPECT_EQ(market->mMarketCash->getString(), "0");
  EXPECT_EQ(market->MarketItems.size(), 11u);
  EXPECT_EQ(market->MarketItems[0]["id"], 2);
  ASSERT_EQ(data()["bag_equip"].size(), 1u);
  EXPECT_EQ(data()["bag_equip"][0]["id"], 9001);
  EXPECT_TRUE(noted("GALa_buySucceed"));
}

TEST_F(Market, BuyingTheOnlyListingOfTheLastPageLeavesItEmpty) {
  open({{"status", 0}, {"equip", listings(1, 20)}});
  market->onMarketRight(*market->node("mMarketRight"));
  // The first move shows page 2 from the 20 held listings. This second one needs a fetch, and its
  // reply puts listing 21 alone on page 3.
  market->onMarketRight(*market->node("mMarketRight"));
  answer({{"status", 0}, {"equip", listings(21, 1)}});
  ASSERT_EQ(market->MarketPage, 3);
  market->buyListing(21);
  tap(popupButton("popup_ok"));
  answer({{"items", json::array()}, {"use", 121}});
  // The page number stays where it was even though only 20 listings remain, so the player sees an
  // empty page 3 instead of being moved back.
  EXPECT_EQ(market->MarketPage, 3);
  EXPECT_EQ(cells(), 0);
}

TEST_F(Market, TheFilterPopupEditsACopyAndItsOkFetchesPageOne) {
  open({{"status", 0}, {"equip", listings(1, 20)}});
  market->onMarketRight(*market->node("mMarketRight"));
  market->onMarketFilter(*market->mMarketButtonFilter);
  // The button names carry the group, counted from 1, and then the choice: market_filter_1_2 puts
  // 2 in the first place. The third group is tapped twice and so returns to 0.
  tap(popupButton("market_filter_1_2"));
  tap(popupButton("market_filter_4_10"));
  tap(popupButton("market_filter_3_1"));
  tap(popupButton("market_filter_3_1"));
  EXPECT_EQ(market->filter, (MarketFilter{0, 0, 0, 0})) << "the popup edits a copy";
  tap(popupButton("popup_ok"));
  EXPECT_TRUE(lastHas("idx=0") && lastHas("filter=2%2C0%2C0%2C10"));
  answer({{"status", 0}, {"equip", listings(40, 2)}});
  EXPECT_EQ(market->filter, (MarketFilter{2, 0, 0, 10}));
  EXPECT_EQ(market->MarketPage, 1);
  // The reply to a new filter replaces the 20 held listings. Were it added to them, page 1 would
  // show ten cells.
  EXPECT_EQ(cells(), 2);

  market->onMarketFilter(*market->mMarketButtonFilter);
  // Choice 2 is already set in this group, so the tap clears it in the copy. Cancel drops that
  // copy and the filter keeps its 2.
  tap(popupButton("market_filter_1_2"));
  tap(popupButton("popup_cancel"));
  EXPECT_EQ(market->filter, (MarketFilter{2, 0, 0, 10})) << "cancel changes nothing";
}

TEST_F(Market, TheDetailPopupShowsTheListingAndBuysIt) {
  open({{"status", 0}, {"equip", listings(1, 3)}});
  tap(button("market_detail_2"));
  ASSERT_EQ(popupCount(), 1u);
  EXPECT_NE(uitest::labelWithText(*popups(), text("market_desc2") + "Trader"), nullptr);
  // 7202 s left: the activity centre's remaining time in hours, rounded up.
  EXPECT_NE(uitest::labelWithText(*popups(), text("market_desc3") + "3" + text("lan_hour")), nullptr);
  tap(popupButton("market_detail_buy"));
  // The scene runs for a moment before the count, which expects the confirmation in place of the
  // detail and not on top of it.
  run(0.1);
  ASSERT_NE(popupButton("popup_ok"), nullptr) << "the detail gives way to the confirmation";
  EXPECT_EQ(popupCount(), 1u);
}

}  // namespace
