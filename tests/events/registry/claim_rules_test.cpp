// The claim records and the claim predicates of the activities, as tables of cases.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "events/registry/claim_predicates.h"
#include "events/registry/claim_records.h"

namespace {

using nlohmann::json;

TEST(ClaimBitMask, ReadsRowsLowBitFirstAndRefusesWhatIsNoWholeNonNegativeNumber) {
  struct Case {
    json mask;
    int row;
    // Row n is bit n - 1. Mask 5 is binary 101, so rows 1 and 3 are done and row 2 is open; 31
    // fills rows 1 to 5 and leaves 6 open. Row 0 and row 65 fall outside 64 bits and read as not
    // done. Negative, fractional, text and null masks also read as not done, even 2.5, which would
    // show row 2 as done if it were cut to 2.
    bool done;
  } cases[] = {{5, 1, true},   {5, 2, false}, {5, 3, true},  {31, 5, true},      {31, 6, false}, {0, 1, false},
               {-1, 1, false}, {2.5, 2, false}, {"5", 1, false}, {nullptr, 1, false}, {5, 0, false},  {5, 65, false}};
  // The mask and the row go into the failure message because the cases share one expectation and
  // could not be told apart otherwise.
  for (const Case& c : cases) EXPECT_EQ(ClaimBitMask::isDone(c.mask, c.row), c.done) << c.mask << " row " << c.row;
}

TEST(ClaimBitMask, AClaimSetsItsOwnBitOnceSoAReplayedClaimChangesNothing) {
  json mask = 1;
  // Row 2 has the bit value 2, so the mask goes from 1 to 3 and row 1 stays claimed.
  mask = ClaimBitMask::withDone(mask, 2);
  EXPECT_EQ(mask, 3);
  // The same claim replied twice: an addition would carry into row 3 (3 + 2 = 5); the bit stays as it is.
  mask = ClaimBitMask::withDone(mask, 2);
  EXPECT_EQ(mask, 3);
  EXPECT_FALSE(ClaimBitMask::isDone(mask, 3));
  // A null mask counts as empty, so claiming row 3 gives just its bit, 4. A row outside the mask,
  // such as 70, hands back the mask unchanged.
  EXPECT_EQ(ClaimBitMask::withDone(nullptr, 3), 4);
  EXPECT_EQ(ClaimBitMask::withDone(6, 70), 6);
}

TEST(ClaimPriceMap, KeysArePriceTextsAndOnlyTheNumberOneClaims) {
  json map = {{"100", 1}, {"300", 0}, {"600", "1"}};
  EXPECT_EQ(ClaimPriceMap::keyOf(100), "100");
  EXPECT_EQ(ClaimPriceMap::keyOf(2.5), "2.5");
  EXPECT_TRUE(ClaimPriceMap::isClaimed(map, "100"));
  EXPECT_FALSE(ClaimPriceMap::isClaimed(map, "300"));
  EXPECT_FALSE(ClaimPriceMap::isClaimed(map, "600"));
  EXPECT_FALSE(ClaimPriceMap::isClaimed(map, "1000"));
  // The array holds 1 at index 0, but a key is a text, so "0" must not be taken as an index into
  // something that is no object.
  EXPECT_FALSE(ClaimPriceMap::isClaimed(json::array({1}), "0"));
  // A repeated claim keeps one entry for the price.
  ClaimPriceMap::markClaimed(map, "300");
  ClaimPriceMap::markClaimed(map, "300");
  // The map already had "300" with 0; marking it overwrites that value, so the count stays at the
  // three original entries.
  EXPECT_EQ(map.size(), 3u);
  EXPECT_TRUE(ClaimPriceMap::isClaimed(map, "300"));
  // A null value becomes an object on the first claim, so a record without a map can be marked
  // without preparing it.
  json none;
  ClaimPriceMap::markClaimed(none, "100");
  EXPECT_EQ(none, json({{"100", 1}}));
}

TEST(ClaimPredicates, ContinuousChargeDaysNeedARewardRowAndAClearBit) {
  // An empty array still counts as a reward row for its day. Null does not, which is how the
  // second record leaves days 1 to 3 without one.
  const json rows = {{"reward", json::array({json::array(), json::array(), json::array()})}};
  const json laterOnly = {{"reward", json::array({nullptr, nullptr, nullptr, json::array()})}};
  // With three days reached, mask 5 (binary 101) leaves day 2 clear, so there is something to
  // claim; mask 7 leaves nothing. In the third case the mask is empty, but the first row belongs
  // to day 4 and three days do not reach it.
  struct Case {
    json self;
    json record;
    bool can;
  } cases[] = {
      {{{"conpay_days", 3}, {"conpay_reward", 5}}, rows, true},        // day 2 open
      {{{"conpay_days", 3}, {"conpay_reward", 7}}, rows, false},       // every day claimed
      {{{"conpay_days", 3}, {"conpay_reward", 0}}, laterOnly, false},  // rows only from day 4
      {{{"conpay_days", 0}}, rows, false},
      {{{"conpay_days", 1}}, rows, true},                              // no mask: nothing claimed
  };
  for (const Case& c : cases) EXPECT_EQ(IsConpayCanReward(c.self, c.record), c.can) << c.self;
  // The second kind reads its own fields.
  EXPECT_TRUE(IsTempConpayCanReward({{"actconpay_days", 2}, {"actconpay_reward", 1}, {"conpay_days", 0}}, rows));
  // The first kind's day count must not leak into the second: without actconpay_days no day is
  // reached, although conpay_days is 3.
  EXPECT_FALSE(IsTempConpayCanReward({{"conpay_days", 3}}, rows));
}

TEST(ClaimPredicates, DailySpendRowsByPriceAndMask) {
  auto daily = [](double spent, json mask) {
    return json{{"accpay", spent},
                {"accpay_reward", mask},
                {"reward", json::array({{{"price", 100}}, {{"price", 300}}, {{"price", 600}}})}};
  };
  // A spend of 300 reaches the rows priced 100 and 300. Mask 1 has taken the first, so the second
  // is open; mask 3 has taken both, and the row at 600 is out of reach. At 600 the third row
  // opens, and its bit (4) is clear in mask 3.
  EXPECT_TRUE(IsDailyCanReward(daily(300, 1)));
  EXPECT_FALSE(IsDailyCanReward(daily(300, 3)));
  EXPECT_FALSE(IsDailyCanReward(daily(50, 0)));
  EXPECT_TRUE(IsDailyCanReward(daily(600, 3)));
  EXPECT_FALSE(IsDailyCanReward(json::object()));
}

TEST(ClaimPredicates, AccumulatedChargeTiersByPriceMapKey) {
  const json tiers = json::array({{{"price", 100}}, {{"price", 500}}});
  // The count equals the first price exactly, so the comparison has to include the price itself.
  const json open = {{"count", 100}, {"config", tiers}, {"reward", json::object()}};
  EXPECT_TRUE(IsLeijiCanReward(&open));
  const json claimed = {{"count", 100}, {"config", tiers}, {"reward", {{"100", 1}}}};
  EXPECT_FALSE(IsLeijiCanReward(&claimed));
  // Only the text key "100" with the number 1 counts as claimed.
  const json numberValue = {{"count", 100}, {"config", tiers}, {"reward", {{"100", "1"}}}};
  EXPECT_TRUE(IsLeijiCanReward(&numberValue));
  // This predicate takes its total from accpay and its tiers from award, not from count and
  // config. At 600 both tiers are reached and the one at 500 has no entry in the map, so it can be
  // claimed.
  const json accpay = {{"accpay", 600}, {"award", tiers}, {"reward", {{"100", 1}}}};
  EXPECT_TRUE(IsLaofuLeijiCanReward(&accpay));
  EXPECT_FALSE(IsLaofuLeijiCanReward(nullptr));
}

TEST(ClaimPredicates, FirstChargeExistsUntilAllFivePacksAndBonusesAreTaken) {
  const json fourTaken = {{"101", 1}, {"102", 1}, {"103", 1}, {"104", 1}};
  json allTaken = fourTaken;
  allTaken["105"] = 1;
  EXPECT_TRUE(IsShouchong({{"firstpay", 31}, {"firstpay_extra", fourTaken}}));
  EXPECT_TRUE(IsShouchongCanReward({{"firstpay", 31}, {"firstpay_extra", fourTaken}}));
  EXPECT_FALSE(IsShouchong({{"firstpay", 31}, {"firstpay_extra", allTaken}}));
  EXPECT_TRUE(IsShouchong({{"firstpay", 0}}));
  EXPECT_FALSE(IsShouchongCanReward({{"firstpay", 0}}));
  // The entries 101 to 104 are taken, so only 105 is left. The value 4 is the third bit, whose
  // entry 103 is already taken, and gives nothing; 16 is the fifth bit and matches the open 105.
  EXPECT_FALSE(IsShouchongCanReward({{"firstpay", 4}, {"firstpay_extra", fourTaken}}));
  EXPECT_TRUE(IsShouchongCanReward({{"firstpay", 16}, {"firstpay_extra", fourTaken}}));
}

TEST(ClaimPredicates, FreeCardsVipBenefitLifetimeCardAndTurntable) {
  struct Card {
    json cards;
    double level, vip;
    // Each outcome turns on one open card. With 1 and 2 taken, card 3 opens at vip 4 but not at 3.
    // With 1 and 3 taken, card 2 opens at level 15 but not at 14. Null cards mean none taken, so
    // card 1 is open even at level 1 and vip 0.
    bool can;
  } cards[] = {{{1, 2}, 20, 3, false}, {{1, 2}, 20, 4, true},   {{1, 3}, 15, 0, true},
               {nullptr, 1, 0, true},   {{1, 2, 3}, 30, 9, false},
               // card 2 counts only from level 15, where its press claims it
               {{1, 3}, 14, 0, false},  {{1}, 14, 3, false},     {{1}, 14, 4, true}};
  for (const Card& c : cards)
    EXPECT_EQ(IsActFreeCanReward({{"free_card", c.cards}, {"level", c.level}, {"vip", c.vip}}), c.can)
        << c.cards << " level " << c.level << " vip " << c.vip;
  EXPECT_TRUE(IsActVipCanReward({{"vip_benefit", 0}, {"vip", 1}}));
  EXPECT_FALSE(IsActVipCanReward({{"vip_benefit", 0}, {"vip", 0}}));
  EXPECT_FALSE(IsActVipCanReward({{"vip_benefit", 1}, {"vip", 5}}));
  const json card = {{"has_life_vip_card", 1}, {"life_vip_card", 0}};
  const json taken = {{"has_life_vip_card", 1}, {"life_vip_card", 1}};
  EXPECT_TRUE(IsLifeCardCanReward(&card));
  EXPECT_FALSE(IsLifeCardCanReward(&taken));
  EXPECT_FALSE(IsLifeCardCanReward(nullptr));
  // A missing count behaves like 0, so an empty record offers no turn.
  EXPECT_TRUE(IsZhuanCanReward({{"left", 2}}));
  EXPECT_FALSE(IsZhuanCanReward({{"left", 0}}));
  EXPECT_FALSE(IsZhuanCanReward(json::object()));
}

TEST(ClaimPredicates, ExchangeGroupsAgainstTheBag) {
  const std::map<double, double> bag = {{100300, 2}, {100005, 1}};
  // The lambda holds the bag by reference, so the bag must outlive it. An item that is not in the
  // bag counts as 0 held.
  PropHeld held = [&bag](double id) {
    auto it = bag.find(id);
    return it == bag.end() ? 0.0 : it->second;
  };
  const json record = {{"id", 1},
                       {"info", json::array({{{"prop", json::array({{{"prop_id", 100300}, {"num", 3}}})}},
                                             {{"prop", json::array({{{"prop_id", 100300}, {"num", 2}},
                                                                    {{"prop_id", 100005}, {"num", 1}}})}},
                                             {{"prop", json::array()}}})}};
  // Groups count from 1. Group 1 needs 3 of 100300 and the bag has 2; group 2 needs 2 and 1, which
  // is exactly what is held. Numbers 0 and 5 name no group of this record and are refused.
  EXPECT_FALSE(IsExchangeCanReward(&record, held, 1));
  EXPECT_TRUE(IsExchangeCanReward(&record, held, 2));
  EXPECT_TRUE(IsExchangeCanReward(&record, held, 3));  // nothing needed: always complete
  EXPECT_FALSE(IsExchangeCanReward(&record, held, 5));
  EXPECT_FALSE(IsExchangeCanReward(&record, held, 0));
  // Without a group number one complete group is enough; groups 2 and 3 are complete here. The
  // record further down has a single group that is one item short, so the same call gives false.
  EXPECT_TRUE(IsExchangeCanReward(&record, held));
  EXPECT_FALSE(IsExchangeCanReward(nullptr, held));
  const json oneShort = {{"info", json::array({{{"prop", json::array({{{"prop_id", 100300}, {"num", 3}}})}}})}};
  EXPECT_FALSE(IsExchangeCanReward(&oneShort, held));
}

}  // namespace
