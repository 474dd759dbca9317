// The rules of the charge panels from tables worked out by hand: the row states of the continuous charge, the
// daily spend, the first charge and the accumulated charge, the turntable's turn onto its prize, and the gates
// of the free cards, the VIP benefit and gifts, the lifetime card and the blessing.
#include "events/charge/charge_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nlohmann::json;
using S = ClaimRowState;

TEST(ChargeRowRules, ContinuousChargeDays) {
  struct Case {
    int row;
    double days;
    json mask;
    S state;
  } cases[] = {
      {1, 0, 0, S::NotReached},  {3, 0, 0, S::NotReached},   // no day charged: every row greyed
      {2, 2, 0, S::Claimable},   {3, 2, 0, S::NotReached},   // reached up to the day count
      {1, 2, 1, S::Claimed},     {2, 2, 1, S::Claimable},    // bit 0 marks row 1
      {5, 2, 16, S::Claimed},                                 // claimed beyond the days still shows claimed
      {7, 30, 0, S::Claimable},                               // a day count beyond the rows
      {2, 3, 5, S::Claimable},   {3, 3, 5, S::Claimed},      // mask 101: rows 1 and 3
      {1, 1, -1, S::Claimable},  {1, 1, "1", S::Claimable},  // a mask that is no whole number marks nothing
  };
  for (const Case& c : cases) EXPECT_EQ(conRowState(c.row, c.days, c.mask), c.state) << c.row << " " << c.days << " " << c.mask;
}

TEST(ChargeRowRules, DailySpendThresholds) {
  EXPECT_EQ(dailyRowState(1, 50, 50, 0), S::Claimable);  // the threshold itself is reached
  EXPECT_EQ(dailyRowState(2, 200, 199, 0), S::NotReached);
  EXPECT_EQ(dailyRowState(2, 200, 500, 2), S::Claimed);
  EXPECT_EQ(dailyRowState(1, 200, 0, 1), S::Claimed);
}

TEST(ChargeRowRules, FirstChargeTiersStandForTheirKeysAndBits) {
  const char* keys[] = {"105", "104", "103", "102", "101"};
  const char* prices[] = {"1.99", "9.99", "19.99", "59.99", "99.99"};
  for (int i = 1; i <= 5; ++i) {
    const FirstChargeTier& t = kFirstChargeTiers[static_cast<std::size_t>(i) - 1];
    EXPECT_STREQ(t.key, keys[i - 1]);
    EXPECT_STREQ(t.price, prices[i - 1]);
    EXPECT_EQ(t.bit, 5 - i);
  }
  EXPECT_EQ(kFirstChargeTiers[0].previewCount, 2);
  EXPECT_EQ(kFirstChargeTiers[4].preview[3][1], 500);
}

TEST(ChargeRowRules, FirstChargeRows) {
  const json none = json::object();
  // Only bit 4 charged (the 1.99 pack): row 1 claimable, the rest not charged.
  EXPECT_EQ(firstChargeRowState(16, none, 1), S::Claimable);
  for (int row = 2; row <= 5; ++row) EXPECT_EQ(firstChargeRowState(16, none, row), S::NotReached) << row;
  // Bit 2 is the 19.99 pack, row 3.
  EXPECT_EQ(firstChargeRowState(4, none, 3), S::Claimable);
  EXPECT_EQ(firstChargeRowState(4, {{"103", 1}}, 3), S::Claimed);
  // A key taken without its pack charged stays not charged.
  EXPECT_EQ(firstChargeRowState(0, {{"105", 1}}, 1), S::NotReached);
  EXPECT_EQ(firstChargeRowState(31, nullptr, 5), S::Claimable);
  EXPECT_EQ(firstChargeRowState(31, none, 6), S::NotReached);
}

TEST(ChargeRowRules, AccumulatedTiers) {
  EXPECT_EQ(accumulatedRowState(1000, 1000, json::object()), S::Claimable);  // the price equals the amount
  EXPECT_EQ(accumulatedRowState(999, 1000, json::object()), S::NotReached);
  EXPECT_EQ(accumulatedRowState(1000, 300, {{"300", 1}}), S::Claimed);
  EXPECT_EQ(accumulatedRowState(1000, 300, {{"300", 0}}), S::Claimable);
  EXPECT_EQ(accumulatedRowState(10, 2.5, {{"2.5", 1}}), S::Claimed);
  EXPECT_EQ(accumulatedRowState(100, 300, {{"300", 1}}), S::NotReached);
  EXPECT_STREQ(awardCellCaption(S::Claimed), "award_cell_button3");
  EXPECT_STREQ(awardCellCaption(S::Claimable), "award_cell_button2");
  EXPECT_STREQ(awardCellCaption(S::NotReached), "award_cell_button1");
}

TEST(WheelRules, FromRestOntoPrizeOne) {
  const WheelTurn t = wheelTurn(0, 1);
  EXPECT_DOUBLE_EQ(t.angle[0], 3780);
  EXPECT_NEAR(t.seconds[0], 2.423, 0.001);
  EXPECT_DOUBLE_EQ(t.seconds[1], 0.6);
  EXPECT_DOUBLE_EQ(t.seconds[2], 0.4);
  EXPECT_DOUBLE_EQ(t.seconds[3], 0.4);
  EXPECT_NEAR(t.duration(), 3.823, 0.001);
  EXPECT_DOUBLE_EQ(t.total(), 12 * 360);
}

TEST(WheelRules, FromPrizeEightOntoPrizeThree) {
  const WheelTurn t = wheelTurn(315, 3);
  EXPECT_DOUBLE_EQ(t.angle[0], 3600 + 90 - 315 + 180);
  EXPECT_DOUBLE_EQ(std::fmod(315 + t.total(), 360), 90);
}

TEST(WheelRules, EveryStartRestsOnTheDrawnPrize) {
  for (double src : {0.0, 44.0, 315.0, 359.5, 720.0 + 90, -45.0, 3 * 360.0 + 10}) {
    for (int idx = 1; idx <= 8; ++idx) {
      const WheelTurn t = wheelTurn(src, idx);
      double rest = std::fmod(src + t.total(), 360);
      if (rest < 0) rest += 360;
      EXPECT_NEAR(rest, 45.0 * (idx - 1), 1e-9) << src << " to " << idx;
      EXPECT_GT(t.total(), 11 * 360) << src;
      EXPECT_LE(t.total(), 13 * 360) << src;
    }
  }
  EXPECT_TRUE(wheelHolds(1));
  EXPECT_TRUE(wheelHolds(8));
  EXPECT_FALSE(wheelHolds(0));
  EXPECT_FALSE(wheelHolds(9));
}

TEST(ChargeGateRules, FreeCardsVipAndCard) {
  struct Gate {
    int row;
    double level, vip;
    const char* note;
  } gates[] = {{1, 1, 0, ""},          {2, 14, 9, "yearcard_need_lv_15"}, {2, 15, 0, ""},
               {3, 99, 3, "GAL_free_needvip"}, {3, 14, 4, ""}};
  for (const Gate& g : gates) EXPECT_EQ(freeCardGateNote(g.row, g.level, g.vip), g.note) << g.row;
  EXPECT_FALSE(freeCardClaimed(nullptr, 1));
  EXPECT_TRUE(freeCardClaimed({1, 3}, 3));
  EXPECT_FALSE(freeCardClaimed({1, 3}, 2));

  EXPECT_FALSE(vipBenefitEnabled({{"vip", 0}, {"vip_benefit", 0}}));
  EXPECT_TRUE(vipBenefitEnabled({{"vip", 2}, {"vip_benefit", 0}}));
  EXPECT_FALSE(vipBenefitEnabled({{"vip", 2}, {"vip_benefit", 1}}));
  EXPECT_EQ(vipBenefitPressNote({{"vip", 0}, {"vip_benefit", 0}}), "GAL_vipBenefit_1");
  EXPECT_EQ(vipBenefitPressNote({{"vip", 3}, {"vip_benefit", 1}}), "GAL_vipBenefit_2");
  EXPECT_EQ(vipBenefitPressNote({{"vip", 3}, {"vip_benefit", 0}}), "");

  // A VIP 3 player buys the gifts of levels 0 to 3 (ids 1 to 4); id 5 is level 4.
  for (int id = 1; id <= 4; ++id) EXPECT_EQ(vipGiftPress(id, 3, json::array()), VipGiftPress::Confirm) << id;
  EXPECT_EQ(vipGiftPress(5, 3, json::array()), VipGiftPress::NeedLevel);
  EXPECT_EQ(vipGiftPress(2, 3, {2}), VipGiftPress::Nothing);
  EXPECT_EQ(vipGiftPress(1, 0, nullptr), VipGiftPress::Confirm);

  EXPECT_TRUE(lifeCardMakeEnabled(880));
  EXPECT_FALSE(lifeCardMakeEnabled(879));

  const std::pair<json, int> days[] = {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {4, 0}, {nullptr, 0}, {2.5, 0}};
  for (const auto& [award, day] : days) EXPECT_EQ(blessingOpenDay(award), day) << award;
}

}  // namespace
