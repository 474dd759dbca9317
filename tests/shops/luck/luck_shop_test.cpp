/*
 * Drives the luck shop tab from the player's side: the tests open the shop with a prepared offer,
 * press a button or call its handler, feed in a server reply with answer(), and check the
 * requests, the player's fields, the recorded hooks and the list. A purchase has two stages. The
 * reply applies the spends at once and sets LuckShopLock; the bought entries then leave one by one
 * as frames run, so a test has to let time pass before it looks at the list. Unless a test
 * overrides them, the amounts start from level 32, VIP 3, 152300 gold, 860 cash and 800 coupons.
 * The silver purchase runs through its own popup, which a successful reply opens again with new
 * numbers.
 */
#include "shops/luck/luck_shop.h"

#include <gtest/gtest.h>

#include "shops/shops_fixture.h"

namespace {

using nlohmann::json;
using shopstest::goods;
using shopstest::ShopsTest;

class LuckShop : public ShopsTest {
 protected:
  // Six entries: the VIP one (cash), coupons for silver, a discounted one, cash, coupon-priced, silver.
  static json six() {
    // The entries are not in id order, so reading 1 to 6 from the open shop proves the sorting.
    // After it, position p holds id p, which is why tests can pass a position and check an id. The
    // third argument picks the player field that pays: 1 is gold (shown as silver), 2 is cash, 6
    // is coupon. The fourth is the price and the fifth the price factor behind the discount badge.
    return json::array({goods(4, 100003, 2, 20, 0.45, 20), goods(1, 100012, 2, 30, 1, 2), goods(2, 110004, 1, 6000, 0.8, 300),
                        goods(3, 100004, 1, 9000, 0.5), goods(5, 100300, 6, 60), goods(6, 100600, 1, 4000, 0.9)});
  }
  // A reference into the shop's live data, not a copy, so ids() reads the order and content of the
  // moment, including the states between two removal steps.
  json& list() { return shop->UserShopInfo["info"]["list"]; }
  std::vector<int> ids() {
    std::vector<int> out;
    for (const json& e : list()) out.push_back(e["id"].get<int>());
    return out;
  }
  // Builds a purchase reply with nothing gained, nothing spent and a luck of 9. The keys in extra
  // replace whole top-level values, so a test that passes "use" gets exactly its own spends, and
  // one that leaves it out changes no money.
  void buyReply(json buy, json extra = json::object()) {
    json data = {{"item", json::array()}, {"buy", std::move(buy)}, {"use", json::array()}, {"luck", 9}};
    data.update(extra);
    answer(data);
  }
};

TEST_F(LuckShop, TheShopButtonFetchesTheOfferSortedAndTheTabShowsItWithTheMoneyBar) {
  openShop(record(six()));
  EXPECT_TRUE(lastHas("id=3"));
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(shown(kTabShop));
  EXPECT_EQ(shop->grid().cellCount(), 6);
  EXPECT_EQ(shop->mShopLuckLabel->getString(), "7");
  EXPECT_TRUE(node("mCommonMoneyLayer")->isVisible());
  EXPECT_EQ(labelOf("mCommonMoneyLevel"), "Lv.32");
  EXPECT_EQ(labelOf("mCommonMoneyGold"), "152300");
  EXPECT_EQ(labelOf("mCommonMoneyCash"), "860");
  EXPECT_EQ(labelOf("mCommonMoneyVip"), "VIP 3");
  frame->ShowNew(kTabHome);
  EXPECT_FALSE(node("mCommonMoneyLayer")->isVisible()) << "only the shop tab shows the money bar";
}

TEST_F(LuckShop, TheBadgesShowOnTheVipEntryAndTheDiscountedOnes) {
  openShop(record(six()));
  // Collects the badge frames of one cell, counted from 1. rfind with position 0 is a prefix test;
  // it leaves out the cell's other sprites, whose frames do not begin with "pic_".
  auto frames = [this](int p) {
    std::vector<std::string> out;
    for (auto* s : uitest::nodesOf<engine::Sprite>(*shop->grid().cell(p))) {
      const std::string f = s->getSpriteFrameName();
      if (f.rfind("pic_", 0) == 0) out.push_back(f);
    }
    return out;
  };
  EXPECT_EQ(frames(1), (std::vector<std::string>{"pic_vipicon.png"}));
  // The factor 0.8 gives the milder badge and 0.45 the stronger one; the border is 0.5, which
  // still counts as mild.
  EXPECT_EQ(frames(2), (std::vector<std::string>{"pic_discount02.png"}));
  EXPECT_EQ(frames(4), (std::vector<std::string>{"pic_discount01.png"}));
  EXPECT_TRUE(frames(5).empty());
  EXPECT_NE(uitest::labelWithText(*shop->grid().cell(2), "80%"), nullptr);
}

TEST_F(LuckShop, AGoodsIconTapOpensThePropDetailInShopModeAndAnEquipmentIconTakesNone) {
  json list = six();
  // Index 3 of the unsorted array is the entry with id 3, so the equipment takes third place in
  // the grid and is the one missing from the expected taps.
  list[3] = goods(3, 200108, 1, 9000);  // an item of equipment
  list[3]["attr"] = {{"damage", 10}};
  openShop(record(list));
  const std::string shopMode = std::to_string(BAG_ITEM_TYPE_THING_SHOP) + " ";
  EXPECT_EQ(tapGoodsIcons(shop->grid()), (std::vector<std::string>{shopMode + "100012", shopMode + "110004",
                                                                    shopMode + "100003", shopMode + "100300",
                                                                    shopMode + "100600"}));
}

TEST_F(LuckShop, ADeviceRefusalSendsNothing) {
  struct Row {
    double vip, gold, cash, coupon;
    int p;
    std::string hook;  // or the pay popup
  };
  // In the first row money is plentiful, so VIP 0 alone causes the refusal. The others are one
  // short of the price (8999 of 9000, 19 of 20, 59 of 60) with the other currencies at a million,
  // so the hook shows that the entry's own currency was tested.
  const Row rows[] = {{0, 1e6, 1e6, 1e6, 1, "pay popup"},  {3, 8999, 1e6, 1e6, 3, "gold need"},
                      {3, 1e6, 19, 1e6, 4, "cash need"},   {3, 1e6, 1e6, 59, 5, "coupon need"}};
  openShop(record(six()));
  for (const Row& r : rows) {
    self()["vip"] = r.vip;
    self()["gold"] = r.gold;
    self()["cash"] = r.cash;
    self()["coupon"] = r.coupon;
    hooks.clear();
    const size_t before = posts();
    shop->onShopBuy(r.p);
    EXPECT_EQ(posts(), before) << r.hook;
    if (r.hook == "pay popup") {
      EXPECT_EQ(popupCount(), 1u);
      EXPECT_NE(popupButton("popup_charge"), nullptr);
      popups()->removeAllChildren();
    } else {
      EXPECT_EQ(hooks, (std::vector<std::string>{r.hook}));
    }
  }
}

TEST_F(LuckShop, BuyingWithExactlyThePriceSendsTheEntryAndASecondPressSendsNothing) {
  openShop(record(six()));
  self()["gold"] = 9000;
  const size_t before = posts();
  tap(shop->grid().button(3));
  tap(shop->grid().button(3));
  ASSERT_EQ(posts(), before + 1) << "one request for two presses";
  EXPECT_EQ(lastUrl(), "http://game.test/shop/buy");
  // The opening request and buy-all carry id=3 too; itemid is what names the entry.
  EXPECT_TRUE(lastHas("id=3") && lastHas("itemid=3"));
}

TEST_F(LuckShop, BoughtEntriesLeaveOneNoteAfterTheOtherAndTheNewOfferComesAfterTheLast) {
  openShop(record(six()));
  shop->onShopBuy(6);
  // The sums match the bought entries: 6000 for id 2 and 4000 for id 6 in gold, 20 for id 4 in
  // cash. They come from the reply, not from the price of the pressed entry, which is 4000.
  const json spend = json::array({{{"use_type", "gold"}, {"use_num", 10000}}, {{"use_type", "cash"}, {"use_num", 20}}});
  // The entries leave in the order of this list, 4, 2, 6, not in grid order. 99 names no entry and
  // makes no step. The new offer arrives unsorted, 9 before 8.
  buyReply(json::array({4, 2, 99, 6}),
           {{"use", spend},
            {"item", json::array({{{"prop_id", 110004}, {"num", 300}}})},
            {"newinfo", {{"list", json::array({goods(9, 100003, 1, 10), goods(8, 100003, 1, 10)})}}}});
  EXPECT_TRUE(shop->LuckShopLock);
  EXPECT_EQ(self()["gold"], 152300 - 10000) << "the spends are applied once, with the reply";
  EXPECT_EQ(self()["cash"], 840);
  EXPECT_EQ(self()["coupon"], 800);
  EXPECT_EQ(labelOf("mCommonMoneyGold"), "142300");
  EXPECT_EQ(shop->UserShopInfo["luck"], 9);
  EXPECT_NE(std::find(hooks.begin(), hooks.end(), "use cash 20"), hooks.end());
  EXPECT_NE(std::find(hooks.begin(), hooks.end(), "main 6"), hooks.end());
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 5, 6})) << "nothing leaves before the first note";

  // The first removal waits for a frame; the later ones follow at intervals that fit in 0.2
  // seconds.
  UiTest::frame(0.01f);
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 5, 6}));
  EXPECT_NE(uitest::labelWithText(*scene, formatTextOf(text("shop_desc1"), text("prop_name_100003"))), nullptr);
  run(0.2);
  EXPECT_EQ(ids(), (std::vector<int>{1, 3, 5, 6}));
  EXPECT_TRUE(shop->LuckShopLock);
  // The lock must hold until the last step, because the steps still work on the old list. Buy-all
  // and refresh stop before their confirmation, so no popup opens either.
  const size_t sent = posts();
  shop->onShopBuy(1);
  shop->onShopBuyAll(*shop->mShopButtonBuyAll);
  shop->onShopRefresh(*shop->mShopButtonRefresh);
  EXPECT_EQ(posts(), sent) << "no purchase or refresh while the bought entries leave";
  EXPECT_EQ(popupCount(), 0u);
  run(0.2);
  EXPECT_EQ(ids(), (std::vector<int>{8, 9})) << "after the last step the new offer, sorted";
  EXPECT_EQ(shop->grid().cellCount(), 2);
  EXPECT_FALSE(shop->LuckShopLock);
  // Three sounds for four ids in the reply: one per step, none for 99.
  EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "sound sound/buy_succeed.mp3"), 3);
  // The remaining cells were laid out again with their new places and tags.
  EXPECT_EQ(shop->grid().button(2)->getTag(), 2);
}

TEST_F(LuckShop, AReplyThatNamesNothingOfTheGridUnlocksAtOnce) {
  openShop(record(six()));
  shop->onShopBuy(6);
  // With no removal step to wait for, the new offer and the unlock happen while the reply is
  // handled; no frame runs before the checks.
  buyReply(json::array({77}), {{"newinfo", {{"list", json::array({goods(1, 100003, 1, 10)})}}}});
  EXPECT_FALSE(shop->LuckShopLock);
  EXPECT_EQ(ids(), (std::vector<int>{1}));
}

TEST_F(LuckShop, BuyAllAsksOnceSendsOneRequestAndSpendsOnce) {
  openShop(record(six()));
  const size_t before = posts();
  shop->onShopBuyAll(*shop->mShopButtonBuyAll);
  ASSERT_NE(popupButton("popup_ok"), nullptr);
  EXPECT_EQ(posts(), before) << "the confirmation first";
  tap(popupButton("popup_ok"));
  ASSERT_EQ(posts(), before + 1);
  EXPECT_TRUE(lastHas("all=1") && lastHas("id=3"));
  // The coupon entry, id 5, is not among the bought ones and stays. The rest add up to 6000 + 9000
  // + 4000 = 19000 gold and 30 + 20 = 50 cash.
  buyReply(json::array({1, 2, 3, 4, 6}), {{"use", json::array({{{"use_type", "gold"}, {"use_num", 19000}},
                                                                 {{"use_type", "cash"}, {"use_num", 50}}})}});
  EXPECT_EQ(self()["gold"], 152300 - 19000);
  EXPECT_EQ(self()["cash"], 810);
  run(1);
  EXPECT_EQ(ids(), (std::vector<int>{5}));
  EXPECT_FALSE(shop->LuckShopLock);
}

TEST_F(LuckShop, BuyAllRefusesOnTheDevice) {
  struct Row {
    json list;
    double vip;
    std::string note;
  };
  // The first row offers nothing but the VIP entry to a VIP 0 player, which has its own note. In
  // the second, 30000 exceeds the 860 cash, and the coupon entry at 1 does not count as affordable
  // although the player has 800. In the third, ten million exceeds the gold.
  const Row rows[] = {{json::array({goods(1, 100012, 2, 30)}), 0, "shop_desc2"},
                      {json::array({goods(1, 100012, 2, 30000), goods(5, 100300, 6, 1)}), 0, "shop_desc9"},
                      {json::array({goods(3, 100004, 1, 1e7)}), 3, "shop_desc9"}};
  for (const Row& r : rows) {
    self()["vip"] = r.vip;
    openShop(record(r.list));
    const size_t before = posts();
    shop->onShopBuyAll(*shop->mShopButtonBuyAll);
    EXPECT_EQ(posts(), before) << r.note;
    EXPECT_EQ(popupCount(), 0u) << r.note;
    EXPECT_TRUE(noted(r.note)) << r.note;
    // Rows two and three expect the same note, so time passes and the tab is left before the next
    // offer opens.
    run(4);
    frame->ShowNew(kTabHome);
  }
  // At VIP 0 the VIP entry beside others goes on to the affordability test and the confirmation.
  self()["vip"] = 0;
  openShop(record(json::array({goods(1, 100012, 2, 30), goods(2, 100004, 1, 10)})));
  shop->onShopBuyAll(*shop->mShopButtonBuyAll);
  EXPECT_NE(popupButton("popup_ok"), nullptr);
}

TEST_F(LuckShop, TheRefreshIsPricedByTheConsumeRowAndStopsAtTheTablesEnd) {
  // The third argument is the number of refreshes already made; the price comes from the row after
  // it, so 101 asks for row 102 and 1 asks for row 2.
  openShop(record(six(), 7, 101));
  shop->onShopRefresh(*shop->mShopButtonRefresh);
  EXPECT_EQ(popupCount(), 0u) << "no row 102: the daily limit, no confirmation";
  EXPECT_TRUE(noted("CD_countIsNotEnough"));

  frame->ShowNew(kTabHome);
  openShop(record(six(), 7, 1));
  // One short of the 25: the confirmation still opens, since cash is tested when the player
  // agrees, not when the button is pressed.
  self()["cash"] = 24;
  shop->onShopRefresh(*shop->mShopButtonRefresh);
  ASSERT_NE(popupButton("popup_ok"), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), formatTextOf(text("shop_desc15"), 25)), nullptr) << "row 2 costs 25";
  const size_t before = posts();
  tap(popupButton("popup_ok"));
  EXPECT_EQ(posts(), before);
  EXPECT_EQ(hooks.back(), "cash need");

  self()["cash"] = 25;
  shop->onShopRefresh(*shop->mShopButtonRefresh);
  tap(popupButton("popup_ok"));
  ASSERT_EQ(posts(), before + 1);
  EXPECT_EQ(lastUrl(), "http://game.test/shop/refresh");
  // Cleared so that the comparison below covers exactly the hooks of the reply, in their order.
  hooks.clear();
  answer({{"use_type", "cash"}, {"use_num", 25}, {"info", {{"list", json::array({goods(2, 100003, 1, 5)})}}},
          {"refresh_num", 2}});
  EXPECT_EQ(self()["cash"], 0);
  EXPECT_EQ(ids(), (std::vector<int>{2}));
  EXPECT_EQ(shop->UserShopInfo["refresh_num"], 2);
  EXPECT_EQ(shop->UserShopInfo["luck"], 7) << "a refresh leaves the luck";
  EXPECT_EQ(hooks, (std::vector<std::string>{"use cash 25", "daily 3 1", "main 5"}));
  EXPECT_TRUE(noted("shop_desc14"));
}

TEST_F(LuckShop, ASpendNamingAnotherFieldChangesNothing) {
  openShop(record(six()));
  shop->onShopBuy(6);
  // Spends may touch the currency fields but not other numbers of the player. Were the names taken
  // as they come, the level would fall from 32 to 2 and VIP from 3 to 0; the gold spend beside
  // them still applies, 152300 - 4000 = 148300.
  buyReply(json::array({6}), {{"use", json::array({{{"use_type", "level"}, {"use_num", 30}},
                                                    {{"use_type", "vip"}, {"use_num", 3}},
                                                    {{"use_type", "gold"}, {"use_num", 4000}}})}});
  EXPECT_EQ(self()["level"], 32);
  EXPECT_EQ(self()["vip"], 3);
  EXPECT_EQ(self()["gold"], 148300);
}

TEST_F(LuckShop, ARefusedReplyChangesNothing) {
  openShop(record(six()));
  shop->onShopBuy(6);
  refuse();
  // A refusal has to release the lock, or no further purchase could be made; the list and the gold
  // stay as they were.
  EXPECT_FALSE(shop->LuckShopLock);
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(self()["gold"], 152300);
}

// ---- the silver purchase

class SilverPurchase : public ShopsTest {
 protected:
  // Opens the popup over an empty offer; bought is the number of silver purchases already made
  // today.
  void open(double bought) {
    openShop(record(json::array(), 0, 0, bought));
    shop->onShopBuyGold(*shop->mShopButtonBuyGold);
  }
};

TEST_F(SilverPurchase, ThePopupShowsTheNextPurchaseAndWhatIsLeftOfTheQuota) {
  // Two purchases made leaves 11 - 2 = 9, and the price is that of the third.
  open(2);  // VIP 3: 11 a day; purchase 3 costs 14
  ASSERT_NE(shop->silver().root(), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), text("prop_name_100002") + ": 64000"), nullptr) << "32 x 2000";
  EXPECT_NE(uitest::labelWithText(*popups(), text("shop_desc12") + ": 14 " + text("lan_cash")), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), text("shop_desc13") + "9"), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), "VIP 3: 11 purchases a day"), nullptr) << "colour tags dropped";
}

TEST_F(SilverPurchase, BuyingSendsTheRequestAndTheReplyOpensThePopupAgain) {
  open(2);
  const size_t before = posts();
  tap(popupButton("silver_buy"));
  ASSERT_EQ(posts(), before + 1);
  EXPECT_EQ(lastUrl(), "http://game.test/shop/gold");
  EXPECT_FALSE(lastHas("all=1"));
  // The silver arrives as prop 100002 but is credited to the gold field. The count replaces the
  // stored number of purchases, so the reopened popup shows 11 - 3 = 8 left.
  answer({{"count", 3}, {"prop", json::array({{{"prop_id", 100002}, {"num", 64000}}})}, {"use_type", "cash"}, {"use_num", 14}});
  EXPECT_EQ(shop->UserShopInfo["buy_gold"], 3);
  EXPECT_EQ(self()["gold"], 152300 + 64000);
  EXPECT_EQ(self()["cash"], 846);
  EXPECT_NE(std::find(hooks.begin(), hooks.end(), "daily 12 14"), hooks.end());
  EXPECT_NE(std::find(hooks.begin(), hooks.end(), "use cash 14"), hooks.end());
  EXPECT_TRUE(uitest::labelWithText(*scene, text("prop_name_100002") + " +64000"));
  EXPECT_EQ(labelOf("mCommonMoneyGold"), "216300");
  run(0.1);
  EXPECT_EQ(popupCount(), 1u) << "the old popup gone, the new one open";
  EXPECT_NE(uitest::labelWithText(*popups(), text("shop_desc13") + "8"), nullptr);
}

TEST_F(SilverPurchase, BuyAllIsPricedOverTheRestOfTheQuota) {
  open(9);  // purchases 10 and 11 cost 28 and 30
  // The two remaining purchases cost 28 + 30 = 58. With 57 one of them would be affordable, yet
  // buy-all is refused as a whole; the popup stays open for the second press.
  self()["cash"] = 57;
  tap(popupButton("silver_buy_all"));
  EXPECT_EQ(hooks.back(), "cash need");
  self()["cash"] = 58;
  const size_t before = posts();
  tap(popupButton("silver_buy_all"));
  ASSERT_EQ(posts(), before + 1);
  EXPECT_TRUE(lastHas("all=1"));
}

// The silver and its price go in together: a reply without its silver takes no premium currency and counts no
// purchase, and announces nothing.
TEST_F(SilverPurchase, AReplyWithoutItsSilverChangesNothing) {
  open(2);
  tap(popupButton("silver_buy"));
  answer({{"count", 3}, {"use_type", "cash"}, {"use_num", 14}});
  EXPECT_EQ(uitest::labelWithText(*scene, text("prop_name_100002") + " +"), nullptr);
  EXPECT_EQ(self()["cash"], 860);
}

TEST_F(SilverPurchase, AUsedUpQuotaShowsThePayPopupWithTheNextLevelsQuota) {
  struct Row {
    double vip;
    double bought;
    std::string text;
  };
  // VIP 3 has used its 11 and is told of the next level's 13. For VIP 15 the text has no second
  // line, as there is no higher level to name.
  const Row rows[] = {{3, 11,
                       "At VIP 3 you can buy silver 11 times a day, and today's are used up.\nAt VIP 4: 13 times a day."},
                      {15, 35, "At VIP 15 you can buy silver 35 times a day, and today's are used up."}};
  for (const Row& r : rows) {
    self()["vip"] = r.vip;
    open(r.bought);
    const size_t before = posts();
    tap(popupButton("silver_buy"));
    EXPECT_EQ(posts(), before);
    ASSERT_NE(popupButton("popup_charge"), nullptr) << r.vip;
    EXPECT_NE(uitest::labelWithText(*popups(), r.text), nullptr) << r.vip;
    popups()->removeAllChildren();
    frame->ShowNew(kTabHome);
  }
}

}  // namespace
