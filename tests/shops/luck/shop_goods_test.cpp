#include "shops/luck/shop_goods.h"

#include <gtest/gtest.h>

#include "shops/luck/silver_popup.h"
#include "ui/ui_fixture.h"

namespace {

using nlohmann::json;

TEST(ShopGoods, TheDiscountBadgeFollowsThePriceFactor) {
  struct Row {
    double sale;
    std::optional<std::string> badge;
    std::string factor;  // the number written on it
    std::string saving;  // on the channels that show the saving
  };
  const Row rows[] = {{0.85, "pic_discount02.png", "85", "15"},
                      {0.5, "pic_discount02.png", "50", "50"},
                      {0.49, "pic_discount01.png", "49", "51"},
                      {0.1, "pic_discount01.png", "10", "90"},
                      {1, std::nullopt, "100", "0"},
                      {1.2, std::nullopt, "120", "-20"}};
  for (const Row& r : rows) {
    EXPECT_EQ(discountBadge(r.sale), r.badge) << r.sale;
    EXPECT_EQ(discountText(r.sale, false), r.factor) << r.sale;
    EXPECT_EQ(discountText(r.sale, true), r.saving) << r.sale;
  }
}

TEST(ShopGoods, EachCurrencyIsTestedAgainstItsOwnFieldAndExactlyThePriceBuys) {
  const json self = {{"gold", 100}, {"cash", 20}, {"coupon", 5}};
  struct Row {
    int type;
    double cost;
    GoodsShortage shortage;
  };
  const Row rows[] = {{kGoodsPaidInSilver, 100, GoodsShortage::None},   {kGoodsPaidInSilver, 101, GoodsShortage::Silver},
                      {kGoodsPaidInCash, 20, GoodsShortage::None},      {kGoodsPaidInCash, 21, GoodsShortage::Cash},
                      {kGoodsPaidInCoupons, 5, GoodsShortage::None},    {kGoodsPaidInCoupons, 6, GoodsShortage::Coupons},
                      {3, 1000000, GoodsShortage::None}};
  for (const Row& r : rows)
    EXPECT_EQ(goodsShortage({{"type", r.type}, {"cost", r.cost}}, self), r.shortage) << r.type << " " << r.cost;
  EXPECT_EQ(goodsCurrencyIcon(kGoodsPaidInSilver), "icon_silver.png");
  EXPECT_EQ(goodsCurrencyIcon(kGoodsPaidInCash), "icon_gold.png");
  EXPECT_EQ(goodsCurrencyIcon(kGoodsPaidInCoupons), "icon_drafts.png");
  EXPECT_EQ(goodsCurrencyIcon(3), std::nullopt);
}

TEST(ShopGoods, CouponPricesNeverMakeTheOfferAffordableForBuyAll) {
  const json self = {{"gold", 100}, {"cash", 20}, {"coupon", 500}};
  EXPECT_FALSE(anyGoodsAffordable(json::array({{{"type", 6}, {"cost", 1}}, {{"type", 1}, {"cost", 101}}}), self));
  EXPECT_TRUE(anyGoodsAffordable(json::array({{{"type", 6}, {"cost", 1}}, {{"type", 2}, {"cost", 20}}}), self));
  EXPECT_FALSE(anyGoodsAffordable(json::array(), self));
  EXPECT_FALSE(anyGoodsAffordable(json(nullptr), self));
}

TEST(ShopGoods, TheGridHasThreeColumnsAndScrollsFromItsThirdRow) {
  struct Row {
    int n;
    float height;
    bool scrolls;
  };
  for (const Row& r : {Row{0, 535, false}, Row{1, 535, false}, Row{6, 535, false}, Row{7, 750, true},
                       Row{9, 750, true}, Row{10, 1000, true}}) {
    EXPECT_EQ(goodsContentHeight(r.n), r.height) << r.n;
    EXPECT_EQ(goodsGridScrolls(r.n), r.scrolls) << r.n;
  }
  EXPECT_EQ(goodsContentHeight(6, 527), 527) << "the area's own height";
  EXPECT_FALSE(goodsGridScrolls(6, 500));
  EXPECT_TRUE(goodsGridScrolls(6, 499));
  // Seven entries: three rows, the first at the top, the seventh alone in the bottom row's first column.
  EXPECT_EQ(goodsCellCentre(kLuckShopGrid, 1, 7), engine::Vec2(100, 625));
  EXPECT_EQ(goodsCellCentre(kLuckShopGrid, 3, 7), engine::Vec2(500, 625));
  EXPECT_EQ(goodsCellCentre(kLuckShopGrid, 4, 7), engine::Vec2(100, 375));
  EXPECT_EQ(goodsCellCentre(kLuckShopGrid, 7, 7), engine::Vec2(100, 125));
  EXPECT_EQ(goodsCellCentre(kMerchantGrid, 2, 3), engine::Vec2(300, 125));
}

// No board of any row reaches out of the grid's content, where the scroll view would cut it (the bottom row of the
// luck shop's two rows was cut by 9 px).
TEST(ShopGoods, EveryBoardStandsWithinTheContent) {
  for (const GoodsGridGeometry& g : {kLuckShopGrid, kMerchantGrid})
    for (int n = 1; n <= 13; ++n)
      for (int p = 1; p <= n; ++p) {
        const engine::Vec2 c = goodsCellCentre(g, p, n);
        EXPECT_GE(c.y - kGoodsBoardHalfHeight, 0) << p << "/" << n;
        EXPECT_LE(c.y + kGoodsBoardHalfHeight, goodsContentHeight(n)) << p << "/" << n;
      }
}

TEST(ShopGoods, OnlyTheBoughtIdsThatNameAnEntryCount) {
  const json list = json::array({{{"id", 2}}, {{"id", 5}}, {{"id", 5}}});
  EXPECT_EQ(boughtIds(json::array({5, 9, 2, "x", 5}), list), (std::vector<json>{5, 2, 5}));
  EXPECT_TRUE(boughtIds(json::array({9}), list).empty());
  EXPECT_TRUE(boughtIds(json(nullptr), list).empty());
}

// Each bought id is a step with a note and a sound: a reply that repeats an id thousands of times, or lists
// thousands of entries, makes no more steps than the list has entries or a grid shows.
TEST(ShopGoods, BoughtIdsStopAtTheListAndTheGridCap) {
  json big = json::array(), everyId = json::array();
  for (int i = 1; i <= 1000; ++i) {
    big.push_back({{"id", i}});
    everyId.push_back(i);
  }
  struct Case {
    const char* name;
    json buy;
    json list;
    size_t expected;
  };
  const Case cases[] = {
      {"one id repeated", json(std::vector<int>(10000, 5)), json::array({{{"id", 2}}, {{"id", 5}}, {{"id", 5}}}), 3},
      {"every id of a long list", everyId, big, kMaxGoodsShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<json> ids = boughtIds(c.buy, c.list);
    ASSERT_EQ(ids.size(), c.expected);
    EXPECT_EQ(ids.front(), c.buy[0]);
  }
}

TEST(ShopGoods, SortingIsByIdThenPropId) {
  json list = json::array({{{"id", 3}, {"prop_id", 1}}, {{"id", 1}, {"prop_id", 9}}, {{"id", 1}, {"prop_id", 4}},
                           {{"id", 2}, {"prop_id", 7}}});
  sortGoods(list);
  json order = json::array();
  for (const auto& e : list) order.push_back({e["id"], e["prop_id"]});
  EXPECT_EQ(order, json::parse("[[1,4],[1,9],[2,7],[3,1]]"));
}

class SilverPrices : public uitest::UiTest {};

TEST_F(SilverPrices, ThePurchasesFollowTheConsumeAndVipTables) {
  // Silver per purchase at a price of 20, 50 and 100, per player level.
  EXPECT_EQ(silverPerPurchase(30, 20), 60000);
  EXPECT_EQ(silverPerPurchase(1, 50), 3500);
  EXPECT_EQ(silverPerPurchase(2, 100), 10000);
  // The game data's first consume rows price silver at 10, 12, 14.
  EXPECT_EQ(silverPrice(gameData, 0), 10);
  EXPECT_EQ(silverPrice(gameData, 2), 14);
  EXPECT_EQ(silverPriceOfAll(gameData, 0, 3), 36);
  EXPECT_EQ(silverPriceOfAll(gameData, 3, 3), 0);
  EXPECT_EQ(silverPrice(gameData, 101), std::nullopt) << "past the table: no price";
  EXPECT_EQ(silverPriceOfAll(gameData, 99, 103), std::nullopt);
  EXPECT_EQ(silverQuota(gameData, 0), 5);
  EXPECT_EQ(silverQuota(gameData, 1), 7);
  EXPECT_EQ(silverQuota(gameData, 99), 0);
}

}  // namespace
