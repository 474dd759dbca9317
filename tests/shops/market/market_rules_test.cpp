/*
 * Checks the market's rules as plain functions, with no server reply or market screen: the filter
 * text, the page plan, prices and fees, what may be sold, the selling slots and the grid that
 * CreateMxN lays out. Tables of rows pin down the edges of the rules, and each row names itself in
 * the failure message. The market screen and the selling popups depend on these same limits, so a
 * changed number here also shows in their tests.
 */
#include "shops/market/market_rules.h"

#include <gtest/gtest.h>

#include "shops/market/create_mxn.h"
#include "shops/shops_fixture.h"

namespace {

using nlohmann::json;
using shopstest::equipment;

TEST(MarketRules, AFilterChoiceTappedTwiceReturnsItsGroupToAny) {
  MarketFilter f{};
  EXPECT_EQ(marketFilterParam(f), "filter=0,0,0,0");
  toggleMarketFilter(f, 0, 2);
  // Groups are counted from 0 here, so 3 is the last of the four places. The other places keep
  // their values.
  toggleMarketFilter(f, 3, 10);
  EXPECT_EQ(marketFilterParam(f), "filter=2,0,0,10");
  toggleMarketFilter(f, 0, 3);
  EXPECT_EQ(f[0], 3) << "one choice per group";
  toggleMarketFilter(f, 0, 3);
  toggleMarketFilter(f, 3, 10);
  EXPECT_EQ(marketFilterParam(f), "filter=0,0,0,0");
  // There is no group 7. The call has to leave the filter alone, since writing there would go past
  // its four places.
  toggleMarketFilter(f, 7, 1);
  EXPECT_EQ(marketFilterParam(f), "filter=0,0,0,0");
}

TEST(MarketRules, APageMoveShowsAFullPageAtOnceAndFetchesOtherwise) {
  struct Row {
    int current, move, held;
    MarketPageStep step;
    int page;
  };
  // A page is shown at once when ten listings are held for it and for each page before it: page 2
  // needs 20, page 3 needs 30. With 20 held, moving on from page 2 therefore fetches. A move left
  // of page 1, or a move of 0, redraws the current page.
  const Row rows[] = {{1, -1, 20, MarketPageStep::Redraw, 1}, {1, 1, 20, MarketPageStep::Show, 2},
                      {2, 1, 20, MarketPageStep::Fetch, 3},   {1, 1, 15, MarketPageStep::Fetch, 2},
                      {2, -1, 15, MarketPageStep::Show, 1},   {3, 0, 40, MarketPageStep::Redraw, 3}};
  for (const Row& r : rows) {
    const MarketPagePlan plan = planMarketPage(r.current, r.move, r.held);
    EXPECT_EQ(plan.step, r.step) << r.current << " " << r.move << " " << r.held;
    EXPECT_EQ(plan.page, r.page) << r.current << " " << r.move << " " << r.held;
  }
  // One listing on the page is enough to reach it: page 2 begins with the 11th, so 15 held will do
  // and 10 will not.
  EXPECT_TRUE(marketPageReached(2, 15));
  EXPECT_FALSE(marketPageReached(2, 10));
}

TEST(MarketRules, PricesFeesAndShares) {
  json red = equipment(1, {10, 10, 11, 12});
  // The "master" entry is what lifts an item into the higher price band, 1000 instead of 100 at
  // the low end.
  red["master"] = {{"damage", 0.02}};
  const json plain = equipment(2, {10, 10, 11, 12});
  struct Row {
    std::string typed;
    bool redItem;
    std::optional<int> price;
  };
  // Spaces are dropped wherever they stand, and after that only digits count: a sign, a point or a
  // letter refuses the text. Both ends of a band belong to it. The twenty-digit number doesn't fit
  // an int and must be refused, not wrapped round.
  const Row rows[] = {{" 1 5 0 ", false, 150}, {"100", false, 100},   {"1000", false, 1000}, {"99", false, std::nullopt},
                      {"1001", false, std::nullopt}, {"15a", false, std::nullopt}, {"1.5", false, std::nullopt},
                      {"-150", false, std::nullopt}, {"+150", false, std::nullopt}, {"", false, std::nullopt},
                      {"   ", false, std::nullopt},  {"1000", true, 1000},   {"10000", true, 10000},
                      {"999", true, std::nullopt},   {"99999999999999999999", true, std::nullopt}};
  for (const Row& r : rows)
    EXPECT_EQ(parseMarketPrice(r.typed, marketPriceBand(r.redItem ? red : plain)), r.price) << "'" << r.typed << "'";
  EXPECT_EQ(marketPriceBand(plain).low, 100);
  EXPECT_EQ(marketPriceBand(red).low, 1000);
  // The seller gets four fifths: 101 gives 80.8, which becomes 81, while 100 gives exactly 80.
  EXPECT_EQ(marketSellerShare(101), 81);
  EXPECT_EQ(marketSellerShare(100), 80);
  EXPECT_EQ(marketListingFee(101), 200 * 101 + 2000);
}

TEST(MarketRules, OnlyUnworkedGradeFiveItemsWithCloseExtrasAreSellable) {
  // The item is taken by value, so the rows that start from master change a copy and master itself
  // stays at level 1 for the others.
  auto with = [](json e, const char* key, json value) {
    e[key] = std::move(value);
    return e;
  };
  json master = equipment(1, {10, 10, 11, 12});
  master["master"] = {{"damage", 0.02}};
  master["master_level"] = 1;
  struct Row {
    const char* what;
    json item;
    bool sellable;
  };
  // The rows with only plain extras test their number and spread: four are needed, 12 over 10 and
  // 104 over 100 pass, 15 over 10 does not. The other rows change one thing on an item that would
  // otherwise sell.
  const Row rows[] = {
      {"10 10 11 12", equipment(1, {10, 10, 11, 12}), true},
      {"10 12 13 15", equipment(1, {10, 12, 13, 15}), false},
      {"100 101 102 104", equipment(1, {100, 101, 102, 104}), true},
      {"grade 4", equipment(1, {10, 10, 10}), false},
      {"strengthened", with(equipment(1, {10, 10, 11, 12}), "strengthen", 1), false},
      {"three slots", with(equipment(1, {10, 10, 11, 12}), "slots", 3), false},
      {"two slots", with(equipment(1, {10, 10, 11, 12}), "slots", 2), true},
      {"a gem set", with(equipment(1, {10, 10, 11, 12}), "stone", json::array({0, 101102})), false},
      {"empty gem list", with(equipment(1, {10, 10, 11, 12}), "stone", json::array({0, 0})), true},
      {"artifact at level 1", master, true},
      {"artifact raised", with(master, "master_level", 2), false},
      {"artifact and glyph", with(master, "glyph", {{"hp", 0.01}}), false},
  };
  for (const Row& r : rows) EXPECT_EQ(isMarketSellable(r.item), r.sellable) << r.what;
}

TEST(MarketRules, TheSellingSlotsOpenByVipLevel) {
  std::vector<bool> vip0, vip15;
  for (int slot = 1; slot <= kMarketSlots; ++slot) {
    vip0.push_back(marketSlotOpen(slot, 0));
    vip15.push_back(marketSlotOpen(slot, 15));
  }
  EXPECT_EQ(vip0, (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_EQ(vip15, (std::vector<bool>(6, true)));
  EXPECT_TRUE(marketSlotOpen(4, 6));
  EXPECT_FALSE(marketSlotOpen(4, 5));
  // A slot beyond the sixth stays closed at the highest level tried here.
  EXPECT_FALSE(marketSlotOpen(7, 15));
}

TEST(CreateMxN, AnEmptyListOnlyClearsAndSevenNodesInTwoColumnsMakeFourRows) {
  engine::Node father;
  // A child is put in first so that the empty list has something to clear.
  father.addChild(std::make_unique<engine::Node>());
  CreateMxN(father, 2, 5, {});
  EXPECT_EQ(father.getChildrenCount(), 0u);
  std::vector<std::unique_ptr<engine::Node>> nodes;
  for (int i = 0; i < 7; ++i) {
    auto n = std::make_unique<engine::Node>();
    n->setContentSize({100, 50});
    nodes.push_back(std::move(n));
  }
  // Seven nodes in two columns need four rows, so the father becomes 2 x 100 wide and 4 x 50 high.
  // Rows fill from the top and positions are cell centres: the first row lies at 200 - 25 = 175,
  // the last at 25.
  CreateMxN(father, 2, 0, std::move(nodes));
  EXPECT_EQ(father.getContentSize(), engine::Size(200, 200));
  ASSERT_EQ(father.getChildrenCount(), 7u);
  EXPECT_EQ(father.getChildren()[0]->getPosition(), engine::Vec2(50, 175));
  EXPECT_EQ(father.getChildren()[1]->getPosition(), engine::Vec2(150, 175));
  EXPECT_EQ(father.getChildren()[6]->getPosition(), engine::Vec2(50, 25));
  // A fixed area with margins: the area shrinks and the grid moves by the left and bottom margins.
  std::vector<std::unique_ptr<engine::Node>> three;
  for (int i = 0; i < 3; ++i) three.push_back(std::make_unique<engine::Node>());
  CreateMxN(father, 3, 1, std::move(three), GridMargins{10, 20, 5, 15}, engine::Size(330, 100));
  // The margins leave 330 - 10 - 20 = 300 across, or 100 for each of three columns, and 100 - 5 -
  // 15 = 80 for the single row. The first centre is thus 50 and 40 in from the left and bottom
  // margins.
  EXPECT_EQ(father.getChildren()[0]->getPosition(), engine::Vec2(10 + 50, 15 + 40));
}

}  // namespace
