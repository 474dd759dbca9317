// The wing screen's rules: the stars and stage picture of a level, the penetration line, the luck bar's fill,
// the price test against what the player holds, the game data's rows, and when an upgrade-all run goes on.
#include "companions/wings/wing_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/data/game_data.h"
#include "engine/layout/resources.h"

namespace {

// A stage spans ten levels and its last level shows ten stars, not zero: level 10 is ten stars of
// picture 1, level 11 one star of picture 2. Level 35 falls in 31 to 40, so it has five stars and
// picture 4. Infinity differs from a huge finite level: 1e18 counts as the full last stage, while
// HUGE_VAL has no stars yet still shows the last picture.
TEST(WingStars, ByLevelWithinItsStage) {
  const struct {
    double level;
    int stars;
    const char* picture;
  } cases[] = {{0, 0, "tianyu_cb_1.png"},  {1, 1, "tianyu_cb_1.png"},  {10, 10, "tianyu_cb_1.png"},
               {11, 1, "tianyu_cb_2.png"}, {20, 10, "tianyu_cb_2.png"}, {35, 5, "tianyu_cb_4.png"},
               {49, 9, "tianyu_cb_5.png"}, {50, 10, "tianyu_cb_5.png"},
               // What a server may send beyond the table: no integer overflow, no stage past the last.
               {-3, 0, "tianyu_cb_1.png"}, {1e18, 10, "tianyu_cb_5.png"}, {std::nan(""), 0, "tianyu_cb_1.png"},
               {HUGE_VAL, 0, "tianyu_cb_5.png"}};
  for (const auto& c : cases) {
    // The streamed level names the failing row, since the whole table shares these two lines.
    EXPECT_EQ(wingStars(c.level), c.stars) << c.level;
    EXPECT_EQ(wingStagePicture(c.level), c.picture) << c.level;
  }
}

// An empty key means that the line is hidden. The first argument is the row in force and the
// second the row of the next level, or nullopt when there is none.
TEST(WingPenetration, PhysicalBeforeMagicAndHiddenWithoutEither) {
  WingsRow none, prp, mrp, both;
  prp.prp = 4;
  mrp.mrp = 3;
  both.prp = 6;
  both.mrp = 5;
  EXPECT_TRUE(wingPenetration(none, none).key.empty());
  EXPECT_TRUE(wingPenetration(none, std::nullopt).key.empty());
  // The key comes from the next row because the current one has no penetration yet: value 0 and
  // gain 4 - 0 = 4.
  const PenetrationLine toPrp = wingPenetration(none, prp);
  EXPECT_EQ(toPrp.key, "attr_artifact_prp");
  EXPECT_EQ(toPrp.value, 0);
  EXPECT_EQ(toPrp.gain, 4);
  const PenetrationLine magic = wingPenetration(mrp, mrp);
  EXPECT_EQ(magic.key, "attr_artifact_mrp");
  EXPECT_EQ(magic.gain, 0);
  // Without a next row the gain is absent, which differs from the gain of 0 above, where a next
  // row exists but adds nothing. Both attributes are set here, 6 and 5, and the physical one wins.
  const PenetrationLine top = wingPenetration(both, std::nullopt);
  EXPECT_EQ(top.key, "attr_artifact_prp");
  EXPECT_EQ(top.value, 6);
  EXPECT_FALSE(top.gain.has_value());
}

// NaN fails every ordered comparison, so a clamp could let it through; the expected fill for it is
// 0.
TEST(WingLuck, TheBarStaysWithinEmptyAndFull) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double luck;
    float percent;
  } cases[] = {{0, 0}, {35, 35}, {100, 100}, {250, 100}, {-20, 0}, {nan, 0}};
  for (const auto& c : cases) EXPECT_EQ(wingLuckPercent(c.luck), c.percent) << c.luck;
}

// A row with ctype 1 draws on gold and one with ctype 2 on cash. One currency does not stand in
// for the other: 1999 gold fails a price of 2000 even with 9999 cash. Exact amounts are enough.
TEST(WingPrice, FeathersAndTheRowsCurrencyMustBothCover) {
  WingsRow silver;
  silver.wing = 6;
  silver.ctype = 1;
  silver.cvalue = 2000;
  WingsRow cash = silver;
  cash.ctype = 2;
  cash.cvalue = 200;
  const struct {
    const WingsRow& row;
    WingMeans means;
    bool ok;
  } cases[] = {{silver, {6, 2000, 0}, true},  {silver, {5, 2000, 0}, false}, {silver, {6, 1999, 9999}, false},
               {cash, {6, 0, 200}, true},     {cash, {6, 9999, 199}, false}};
  for (const auto& c : cases)
    EXPECT_EQ(wingAffordable(c.row, c.means), c.ok) << c.row.ctype << " " << c.means.feathers << " " << c.means.gold;
  // The braces fill WingMeans in the order feathers, gold, cash, so 2 and 3 show which field was
  // read.
  EXPECT_EQ(heldCurrency(silver, {1, 2, 3}), 2);
  EXPECT_EQ(heldCurrency(cash, {1, 2, 3}), 3);
}

TEST(WingFeathers, EveryStackOfTheFeatherCounts) {
  using nlohmann::json;
  // The two stacks of 100700 give 3 + 4 = 7. The 100701 stack is another prop, and the null entry
  // must be passed over without throwing.
  EXPECT_EQ(feathersHeld(json::array({{{"prop_id", 100700}, {"amount", 3}}, {{"prop_id", 100701}, {"amount", 9}},
                                      {{"prop_id", 100700}, {"amount", 4}}, nullptr})),
            7);
  EXPECT_EQ(feathersHeld(json(nullptr)), 0);
}

// The arguments are the replies so far, the level reached and whether the next attempt is
// affordable. A false result can come from any one of them: ten replies, a price not covered, or
// level 50.
TEST(WingRun, AtMostTenRepliesAndNeverPastTheTopLevel) {
  EXPECT_TRUE(wingRunContinues(1, 1, true));
  EXPECT_TRUE(wingRunContinues(9, 9, true));
  EXPECT_FALSE(wingRunContinues(10, 10, true));
  EXPECT_FALSE(wingRunContinues(3, 3, false));
  EXPECT_FALSE(wingRunContinues(4, 50, true));
}

class WingRows : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes the framework skip the test body, so the tests below can count
  // on a loaded document.
  void SetUp() override {
    auto text = engine::readResourceText("jsonconf");
    ASSERT_TRUE(text.has_value());
    data.setGameDataTable(GameData::decodeDocument(*text));
  }
  GameData data;
};

TEST_F(WingRows, TheDocumentsRowsAndTheirPrices) {
  const std::optional<WingsRow> first = wingsRowOf(data, 0, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->wing, 5);
  EXPECT_EQ(first->cvalue, 0);
  EXPECT_TRUE(first->paysSilver());
  EXPECT_EQ(first->hp, 0);
  const std::optional<WingsRow> top = wingsRowOf(data, 50, 3);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->wing, 1600);
  EXPECT_EQ(top->cvalue, 200);
  EXPECT_FALSE(top->paysSilver());
  EXPECT_EQ(top->hp, 305101);
  EXPECT_EQ(top->damage, 67085);
  // Half of 67085 is 33542.5, and the expected minimum is the whole number above it.
  EXPECT_EQ(wingMinDamage(top->damage), 33543);
  EXPECT_EQ(top->prp, 100);
  EXPECT_FALSE(wingsRowOf(data, 51, 1));
}

// A run of ten from level 0 for sect 1 with the feathers and silver of the first ten rows' prices: every attempt is
// affordable until the tenth reply ends the run.
TEST_F(WingRows, ARunOfTenPaysEachRowsPriceInTurn) {
  // The sums are split by currency just as the payment loop splits them, so whatever the loop
  // takes out was put in here.
  WingMeans means{0, 0, 0};
  for (int lv = 0; lv < 10; ++lv) {
    const std::optional<WingsRow> row = wingsRowOf(data, lv, 1);
    ASSERT_TRUE(row) << lv;
    means.feathers += row->wing;
    means.gold += row->paysSilver() ? row->cvalue : 0;
    means.cash += row->paysSilver() ? 0 : row->cvalue;
  }
  int replies = 0;
  double level = 0;
  for (;;) {
    // The row is dereferenced unchecked because the loop above has asserted levels 0 to 9, the
    // levels this run pays for.
    const WingsRow row = *wingsRowOf(data, level, 1);
    ASSERT_TRUE(wingAffordable(row, means)) << level;
    means.feathers -= row.wing;
    (row.paysSilver() ? means.gold : means.cash) -= row.cvalue;
    ++replies;
    level += 1;  // every attempt succeeds in this run
    // The next row is looked up after the payment and the level rise, so the decision rests on
    // what is left. Testing next first keeps an empty optional from being dereferenced.
    const std::optional<WingsRow> next = wingsRowOf(data, level, 1);
    if (!wingRunContinues(replies, level, next && wingAffordable(*next, means))) break;
  }
  EXPECT_EQ(replies, 10);
  EXPECT_EQ(means.feathers, 0);
  EXPECT_EQ(means.gold, 0);
}

}  // namespace
