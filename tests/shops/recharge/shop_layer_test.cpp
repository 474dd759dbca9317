/*
 * Covers the store window: what it draws from the player record, which order a press sends, and
 * how it takes part in a purchase. A press goes to the login server for an order, or straight to
 * the device on a third-party build. The order's reply then starts the refresh on the developer
 * build or hands the purchase to the device on a channel build. Meanwhile the store refuses
 * further presses, until the credit replaces it with a fresh one, the order is refused or a time
 * limit passes.
 */
#include "shops/recharge/shop_layer.h"

#include <gtest/gtest.h>

#include "recharge_fixture.h"
#include "shops/recharge/vip_progress.h"
#include "ui/toolkit/color_markup.h"

namespace {

using nlohmann::json;
using paytest::packList;
using paytest::RechargeTest;

// A set bit hides its badge, counting from the lowest. 5 is binary 00101, so the first and third
// are hidden; 2.7 is cut to 2, which hides the second. A negative mask hides none.
TEST(FirstChargeBadges, BitsOfTheMask) {
  using B = std::array<bool, 5>;
  const std::pair<double, B> rows[] = {
      {0, {true, true, true, true, true}},   {31, {false, false, false, false, false}},
      {5, {false, true, false, true, true}}, {16, {true, true, true, true, false}},
      {-3, {true, true, true, true, true}},  {2.7, {true, false, true, true, true}}};
  for (const auto& [mask, shown] : rows) EXPECT_EQ(firstChargeBadges(mask), shown) << mask;
}

class StoreTest : public RechargeTest {
 protected:
  std::vector<bool> badgesShown(const ShopLayer& s) const {
    std::vector<bool> out;
    for (const engine::Sprite* b : s.im_three_times) out.push_back(b->isVisible());
    return out;
  }
  std::string descText(const ShopLayer& s) const {
    std::string text;
    // Joins the labels in the order of the node tree, since coloured text is split over several of
    // them.
    uitest::collectNodes(*s.ly_vip_desc, [&text](engine::Node& n) {
      if (auto* l = dynamic_cast<engine::Label*>(&n)) text += l->getString();
    });
    return text;
  }
  bool noted(const std::string& key) {
    // A short run lets the note reach the scene before its label is searched for.
    run(0.05);
    return uitest::labelWithText(*scene, lan.MultiLan(key)) != nullptr;
  }
  size_t storesOnScreen() const {
    size_t n = 0;
    // A closed store can still be in the child list for a while, so those already cleaned up are
    // left out.
    for (const auto& child : popups()->getChildren()) n += child->getName() == "shopRoot" && !child->isCleanedUp();
    return n;
  }
};

// The fuzzer's find: a level far outside any int was cast to one.
TEST_F(StoreTest, AVipLevelOutsideTheTableNamesNoLevelPastIt) {
  // Two values are far beyond the range of int, one is its maximum, where adding 1 would overflow,
  // and one is a plain negative. The next level has to stay between 1 and VIP_LEVEL_MAX + 1 for
  // all of them.
  for (double vip : {1e300, -1e300, 2147483647.0, -5.0}) {
    const VipProgress p = vipProgressOf(gameData, 0, vip, 100);
    EXPECT_GE(p.nextLevel, 1) << vip;
    EXPECT_LE(p.nextLevel, VIP_LEVEL_MAX + 1) << vip;
  }
}

TEST_F(StoreTest, BadgesAndTheVipHeader) {
  self()["firstpay"] = 5;
  self()["vip"] = 3;
  self()["pay_cash_count"] = 600;  // exactly what VIP 3 needs
  ShopLayer* s = openStore();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(badgesShown(*s), (std::vector<bool>{false, true, false, true, true}));
  EXPECT_EQ(s->lb_now_vip_level->getString(), "3");
  EXPECT_EQ(s->lb_next_vip_level->getString(), "4");
  EXPECT_TRUE(s->pic_vip->isVisible());
  EXPECT_FALSE(s->lb_vip_max->isVisible());
  // The bar measures progress from this level's threshold to the next, so 600, exactly the
  // threshold, gives an empty bar.
  EXPECT_FLOAT_EQ(s->bar->getPercentage(), 0);
  // The expected text goes through the same placeholder and markup steps as the store's, then
  // loses its colours. The 600 still needed is 1200 - 600.
  EXPECT_EQ(descText(*s), joinSegments(parseColorMarkup(fillPlaceholders(
                              lan.MultiLan("CL_vipLvlUpNeedGold_1"), {{"{#gemNum}", "600"}, {"{#vipLevel}", "4"}}))));
  EXPECT_EQ(s->title_gem_shop->getString(), lan.KHMultiLan("title_recharge"));
  EXPECT_EQ(s->btBuy[0]->getTitle(), lan.MultiLan("button_buy"));

  // Half-way to VIP 4 (600 of the 600 more it needs is 50 %).
  self()["pay_cash_count"] = 900;
  // Reads the player record again in the open store, so the bar follows without a new window.
  s->setBuyCallback();
  EXPECT_FLOAT_EQ(s->bar->getPercentage(), 50);
}

TEST_F(StoreTest, AtTheTopTheBarIsFull) {
  // There is no level after 15, so the bar is set to full instead of being worked out from a next
  // threshold. 31 has all five bits set, which hides every badge.
  self()["vip"] = 15;
  self()["pay_cash_count"] = 400000;
  self()["firstpay"] = 31;
  vipRow = *gameData.getTableRow("vip", 16);
  ShopLayer* s = openStore();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->bar->getPercentage(), 100);
  EXPECT_EQ(descText(*s), lan.MultiLan("CL_vipIsfull"));
  EXPECT_FALSE(s->pic_vip->isVisible());
  EXPECT_FALSE(s->lb_next_vip_level->isVisible());
  EXPECT_TRUE(s->lb_vip_max->isVisible());
  EXPECT_EQ(badgesShown(*s), (std::vector<bool>(5, false)));
}

TEST_F(StoreTest, ACellOrdersThePackOfItsOwnId) {
  json reordered = packList();
  // Reversed and without 104, the list reads 105, 103, 102, 101, 100. Its second entry is 103, so
  // a cell that went by position would order the wrong pack.
  std::reverse(reordered.begin(), reordered.end());
  reordered.erase(reordered.begin() + 1);  // 104 is gone
  ShopLayer* s = openStore(reordered);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->btBuy[4]->isEnabled()) << "cell 5 sells pack 104, which the list lacks";
  tap(s->btBuy[4]);
  EXPECT_EQ(postsTo("pay/order"), 0u);
  tap(s->btBuy[1]);
  ASSERT_EQ(postsTo("pay/order"), 1u);
  EXPECT_EQ(lastUrl(), "http://login.test/pay/order");
  const std::string body = lastBody();
  // The closing '&' is part of the search, so a longer number that merely starts with 101 would
  // not match.
  EXPECT_NE(body.find("item_id=101&"), std::string::npos) << "not the list's second entry: " << body;
  EXPECT_NE(body.find("price=600&"), std::string::npos) << body;
  EXPECT_NE(body.find("platform=SDK_NONE&"), std::string::npos) << body;
  EXPECT_NE(body.find("sid=7&"), std::string::npos) << body;
}

// On the developer build the order's reply starts the poll itself, and the device is not asked to
// buy anything.
TEST_F(StoreTest, TheOrderReplyStartsTheRefreshAndTheCreditRedrawsTheStore) {
  ShopLayer* s = openStore();
  ASSERT_NE(s, nullptr);
  tap(s->btBuy[1]);
  answerData({{"order_id", "9"}, {"item_id", 101}, {"price", 600}});
  // The reply's handler sent the poll at once: the lock was free while it ran.
  ASSERT_EQ(lastUrl(), "http://game.test/user/payinfo");
  EXPECT_EQ(fake.count("buy"), 0u);
  // The server has not credited yet; while the refresh waits to ask again (the lock is free), a second press
  // orders nothing.
  answerData(payInfo());
  // Shows that the lock is free, so it is the store that turns down the presses below and not a
  // request still under way.
  ASSERT_FALSE(rig.path->NetWorkLock);
  tap(s->btBuy[1]);
  tap(s->btBuy[2]);
  EXPECT_EQ(postsTo("pay/order"), 1u);
  EXPECT_TRUE(noted("CL_ChargeInProgress")) << "the press says why it orders nothing";
  run(5.1);
  ASSERT_EQ(postsTo("user/payinfo"), 2u);
  // The credit also brings new values for the header and badges: firstpay 1 hides the first badge,
  // and the level becomes 6. The fresh store has to show both.
  answerData(payInfo({{"cash", 860 + 12000}, {"pay_cash_count", 6650}, {"vip", 6}, {"firstpay", 1}}));
  EXPECT_EQ(self()["cash"], 12860);
  EXPECT_EQ(storesOnScreen(), 1u) << "the credit closed the store and opened a fresh one";
  ShopLayer* fresh = store.current();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->ordering()) << "a fresh store takes orders";
  EXPECT_EQ(badgesShown(*fresh), (std::vector<bool>{false, true, true, true, true}));
  EXPECT_EQ(fresh->lb_now_vip_level->getString(), "6");
  tap(fresh->btBuy[1]);
  EXPECT_EQ(postsTo("pay/order"), 2u) << "the fresh store orders again";
}

// The order stands on the server however the store fares meanwhile: with the store closed and opened afresh before
// the order's reply, the developer build still polls for the credit (which reaches the player document) and a
// channel build still hands the purchase to the device.
TEST_F(StoreTest, AnOrderWhoseStoreWasClosedStillReachesTheCredit) {
  ShopLayer* s = openStore();
  tap(s->btBuy[1]);
  ASSERT_EQ(postsTo("pay/order"), 1u);
  // Closes the store that sent the order while its reply is still open, so the reply cannot rely
  // on that window.
  s->closeShop();
  openStore();
  answerData({{"order_id", "9"}, {"item_id", 101}, {"price", 600}});
  ASSERT_EQ(lastUrl(), "http://game.test/user/payinfo");
  answerData(payInfo({{"cash", 860 + 12000}, {"pay_cash_count", 6650}, {"vip", 6}}));
  EXPECT_EQ(self()["cash"], 12860);

  // The same closing and reopening on a channel build, where the reply has to end in one purchase
  // on the device.
  fake.sdkPlatform = "SDK_FENRA_IOS";
  s = openStore();
  tap(s->btBuy[3]);
  s->closeShop();
  openStore();
  answerData({{"order_id", 31}, {"item_id", 102}, {"price", 240}});
  EXPECT_EQ(fake.count("buy"), 1u);
}

// A refusal has to release the store as well: the same button orders again at once, without
// waiting for a refresh or a time limit.
TEST_F(StoreTest, ARefusedOrderLeavesTheStoreAsItWas) {
  ShopLayer* s = openStore();
  tap(s->btBuy[0]);
  answer({{"ret", 1004}});
  EXPECT_EQ(postsTo("user/payinfo"), 0u);
  EXPECT_EQ(rig.ui.count("error"), 1u);
  tap(s->btBuy[0]);
  EXPECT_EQ(postsTo("pay/order"), 2u);
}

TEST_F(StoreTest, ChannelBuildsHandTheOrderToTheDevice) {
  fake.sdkPlatform = "SDK_FENRA_IOS";
  ShopLayer* s = openStore();
  tap(s->btBuy[3]);
  answerData({{"order_id", 31}, {"item_id", 102}, {"price", 240}});
  ASSERT_EQ(fake.count("buy"), 1u);
  EXPECT_EQ(fake.last("buy")->data["productId"], "com.fenra.orr.2400");
  // The pieces after the leading number are the reply's order_id 31, its price 240 and the product
  // id. The order_id is a number here and text in other tests; both have to work.
  EXPECT_EQ(fake.last("buy")->data["extInfo"], "100234_31_240_com.fenra.orr.2400");
  EXPECT_EQ(postsTo("user/payinfo"), 0u) << "the channel's event starts the refresh";
}

// No order is placed with the server, so it is the store's own state and not the request lock that
// has to catch the second press.
TEST_F(StoreTest, AThirdPartyBuildAsksTheDeviceOnceAndTheServerNothing) {
  fake.sdkPlatform = "SDK_BRISKO_THIRD";
  ShopLayer* s = openStore();
  tap(s->btBuy[1]);
  tap(s->btBuy[1]);
  EXPECT_EQ(posts(), 0u);
  ASSERT_EQ(fake.count("buy"), 1u) << "a double press buys once";
  EXPECT_TRUE(noted("CL_ChargeInProgress"));
  EXPECT_EQ(fake.last("buy")->data, (json{{"buyNum", 1}, {"realPrice", ""}, {"productname", ""}, {"extInfo", ""},
                                          {"notifyUrl", "7"}}));
}

// The channel's page sends no word when the player abandons the payment: the store must not stay dead.
TEST_F(StoreTest, AnAbandonedThirdPartyPaymentLeavesTheButtonsWorking) {
  fake.sdkPlatform = "SDK_BRISKO_THIRD";
  ShopLayer* s = openStore();
  tap(s->btBuy[1]);
  ASSERT_EQ(fake.count("buy"), 1u);
  EXPECT_TRUE(s->ordering());
  // The store frees itself after kHandOverSeconds; the extra 0.1 s steps past the limit, so the
  // result does not hang on rounding.
  run(ShopLayer::kHandOverSeconds + 0.1f);
  EXPECT_FALSE(s->ordering());
  tap(s->btBuy[2]);
  EXPECT_EQ(fake.count("buy"), 2u);
}

TEST_F(StoreTest, ClosingTheStore) {
  // With this flag the close button also resets the activity layer. The VIP button closes the
  // store too, yet goes to the VIP popup without that reset.
  ShopLayer* s = openStore(packList(), true);
  tap(s->btClose);
  EXPECT_EQ(credits, (std::vector<std::string>{"resetActLayer"})) << "a store of the first-charge entry";
  EXPECT_EQ(frame->nav.PAY_POPUP_ROOT.get(), nullptr);
  credits.clear();
  s = openStore(packList(), true);
  tap(s->btVip);
  EXPECT_EQ(credits, (std::vector<std::string>{"onVipClick"})) << "the VIP button resets nothing";
  EXPECT_EQ(frame->nav.PAY_POPUP_ROOT.get(), nullptr);
  EXPECT_TRUE(vip.shown());
  // Closes the popup and empties the records, so the count of stores below starts from a clear
  // screen.
  vip.closeFunc();
  credits.clear();
  s = openStore(packList(), "lifetimecard");
  openStore();
  EXPECT_EQ(storesOnScreen(), 2u) << "showPayShop itself opens; onMainPay closes the old one first";
}

TEST_F(StoreTest, OnMainPayLeavesExactlyOneStore) {
  // The press asks for the pack list, and the store opens with its reply. The second round closes
  // the first store, so one remains.
  frame->nav.onMainPay();
  answerData(packList());
  frame->nav.onMainPay();
  answerData(packList());
  EXPECT_EQ(storesOnScreen(), 1u);
  EXPECT_NE(store.current(), nullptr);
}

using StoreScreenshots = paytest::Screenshots<StoreTest>;

TEST_F(StoreScreenshots, TheStore) {
  // Mask 5 puts hidden and shown badges into the same picture.
  self()["firstpay"] = 5;
  self()["pay_cash_count"] = 900;
  openStore();
  shoot("recharge/store");
}

}  // namespace
