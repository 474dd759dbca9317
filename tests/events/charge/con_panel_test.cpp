// The continuous-charge and daily-spend panel: the header and rows of each of its three kinds, the claims with
// their bit and dot, a claim pressed twice, the daily amount fetched on opening, and the payment refresh's
// redraw of the panel on show.
#include "events/charge/continuous/con_panel.h"

#include <gtest/gtest.h>

#include "events/charge/charge_fixture.h"

namespace {

using chargetest::ChargeTest;
using chargetest::rewards;
using nlohmann::json;

class ConPanelTest : public ChargeTest {
 protected:
  engine::Button* claim(int row) { return button(ACT_KIND_CONPAY, "claimRow" + std::to_string(row)); }
  size_t claimRows() {
    size_t n = 0;
    uitest::collectNodes(*con().mActConScroll, [&n](engine::Node& node) {
      if (node.getName().rfind("claimRow", 0) == 0) ++n;
    });
    return n;
  }
  ConPanel& con() { return shared.con; }
};

TEST_F(ConPanelTest, TheNewbieRowsFollowTheDaysAndTheClaimMask) {
  open(ACT_KIND_CONPAY);
  ASSERT_TRUE(con().mActCon->isVisible());
  EXPECT_EQ(con().lbActConTitle->getString(), lan.KHMultiLan("lbActConTitleConPayNew"));
  // The day count directly followed by its unit, no blank between.
  EXPECT_EQ(con().lb_livelayer_daysnum->getString(), "2" + text("GAL_Chargeday_2"));
  EXPECT_FLOAT_EQ(con().lb_livelayer_daysnum->getPositionX(),
                  con().lb_livelayer_days->getPositionX() + con().lb_livelayer_days->getContentSize().width);
  EXPECT_EQ(con().lb_livelayer_timenum->getString(), "3 " + text("lan_day") + " 2 " + text("lan_hour") + " 0 " + text("lan_minute"));
  // Mask 1 and two days: row 1 claimed, row 2 claimable, row 3 not reached.
  EXPECT_EQ(title(claim(1)), text("GAL_collected"));
  EXPECT_FALSE(claim(1)->isEnabled());
  EXPECT_EQ(title(claim(2)), text("button_collect"));
  EXPECT_TRUE(claim(2)->isEnabled());
  EXPECT_EQ(claim(3)->getBackgroundFrameName(engine::Button::State::Normal), "Event_btn_06.png");
  EXPECT_FALSE(claim(3)->isEnabled());
  EXPECT_FALSE(claim(2)->isSwallowTouches());  // the list drags from its buttons
}

TEST_F(ConPanelTest, AClaimSetsItsBitOnceGreysTheRowAndRemovesTheLastDot) {
  start();
  ASSERT_TRUE(dot(ACT_KIND_CONPAY));
  open(ACT_KIND_CONPAY);
  const size_t before = posts();
  tap(claim(2));
  tap(claim(2));  // the second press while the first is out is dropped
  ASSERT_EQ(posts(), before + 1);
  EXPECT_EQ(lastInterface(), "activity/conpayaward");
  EXPECT_EQ(lastItem("days"), "2");
  ok({{"items", json::array()}, {"days", 2}});
  EXPECT_EQ(self()["conpay_reward"], 3);
  EXPECT_EQ(title(claim(2)), text("GAL_collected"));
  EXPECT_FALSE(claim(2)->isEnabled());
  EXPECT_FALSE(registry.canReward(registry.position(ACT_KIND_CONPAY)));
  EXPECT_FALSE(dot(ACT_KIND_CONPAY));
}

TEST_F(ConPanelTest, ARefusedClaimLeavesTheRowClaimable) {
  open(ACT_KIND_CONPAY);
  tap(claim(2));
  answer({{"ret", 1301}, {"msg", "nothing to claim"}});
  EXPECT_EQ(self()["conpay_reward"], 1);
  EXPECT_TRUE(claim(2)->isEnabled());
}

TEST_F(ConPanelTest, TheOldServerKindUsesItsOwnDaysRequestAndMask) {
  open(ACT_KIND_CONPAY_TEMP);
  EXPECT_EQ(con().lbActConTitle->getString(), lan.KHMultiLan("lbActConTitleConPay"));
  EXPECT_EQ(con().lb_livelayer_daysnum->getString(), "1" + text("GAL_Chargeday_2"));
  engine::Button* first = button(ACT_KIND_CONPAY_TEMP, "claimRow1");
  ASSERT_TRUE(first->isEnabled());
  tap(first);
  EXPECT_EQ(lastInterface(), "activity/actconpayaward");
  ok({{"items", json::array()}, {"days", 1}});
  EXPECT_EQ(self()["actconpay_reward"], 1);
  EXPECT_EQ(self()["conpay_reward"], 1);
}

TEST_F(ConPanelTest, TheDailySpendFetchesItsAmountAndRedrawsOnlyOnAChange) {
  open(ACT_KIND_DAILY);
  EXPECT_EQ(con().lbActConTitle->getString(), lan.KHMultiLan("lbActConTitleNxf"));
  EXPECT_EQ(con().lb_livelayer_daysnum->getString(), "100");
  ASSERT_EQ(lastInterface(), "activity/dailypayinfo");
  engine::Button* second = button(ACT_KIND_DAILY, "claimRow2");
  EXPECT_FALSE(second->isEnabled());
  engine::WeakHandle<engine::Button> kept(button(ACT_KIND_DAILY, "claimRow1"));
  ok({{"accpay", 100}});
  EXPECT_TRUE(kept.alive());  // the same amount redraws nothing
  tab.resetActLayer();
  tap(showRow(ACT_KIND_DAILY));
  ok({{"accpay", 250}});
  EXPECT_EQ(con().lb_livelayer_daysnum->getString(), "250");
  EXPECT_TRUE(button(ACT_KIND_DAILY, "claimRow2")->isEnabled());
  EXPECT_EQ(registry.info(ACT_KIND_DAILY)->at("accpay"), 250);
}

TEST_F(ConPanelTest, ADailyClaimMarksTheRowFromTheReplysIndex) {
  open(ACT_KIND_DAILY);
  ok({{"accpay", 100}});
  tap(button(ACT_KIND_DAILY, "claimRow1"));
  EXPECT_EQ(lastInterface(), "activity/dailypayaward");
  EXPECT_EQ(lastItem("id"), "1");
  ok({{"items", json::array()}, {"idx", 1}});
  EXPECT_EQ(registry.info(ACT_KIND_DAILY)->at("accpay_reward"), 1);
  EXPECT_FALSE(button(ACT_KIND_DAILY, "claimRow1")->isEnabled());
  EXPECT_FALSE(registry.canReward(registry.position(ACT_KIND_DAILY)));
}

TEST_F(ConPanelTest, ThePaymentRefreshRedrawsTheContinuousPanelOnShowOnly) {
  open(ACT_KIND_CONPAY);
  registry.paymentRefreshed({{"conpay_days", 3}, {"firstpay", 0}});
  seams.setConAct();
  EXPECT_EQ(con().lb_livelayer_daysnum->getString(), "3" + text("GAL_Chargeday_2"));
  EXPECT_TRUE(claim(3)->isEnabled());
  // Another panel on show: the continuous-charge panel stays hidden.
  tab.resetActLayer();
  tap(showRow(ACT_KIND_FREE));
  seams.setConAct();
  EXPECT_FALSE(con().mActCon->isVisible());
}

// The credit's records take only what the payload gives as numbers (and a record's fields that are not null).
TEST_F(ConPanelTest, ThePaymentRefreshKeepsWhatThePayloadDoesNotGive) {
  start();
  const json before = self();
  const json lottery = *registry.info(ACT_KIND_ZHUAN);
  const json newServer = *registry.info(ACT_KIND_PAY);
  for (const json& bad : {json(nullptr), json("3"), json::array()}) {
    SCOPED_TRACE(bad.dump());
    registry.paymentRefreshed({{"firstpay", bad},
                               {"conpay_days", bad},
                               {"actconpay_days", bad},
                               {"accpay", bad},
                               {"daily_lottery", {{"left", bad}}},
                               {"newserver_pay", {{"config", nullptr}, {"count", 1000}}}});
    EXPECT_EQ(self()["firstpay"], before["firstpay"]);
    EXPECT_EQ(self()["conpay_days"], before["conpay_days"]);
    EXPECT_EQ(self()["actconpay_days"], before["actconpay_days"]);
    EXPECT_EQ(*registry.info(ACT_KIND_ZHUAN), lottery);
    EXPECT_EQ(registry.info(ACT_KIND_PAY)->at("config"), newServer["config"]);
  }
  registry.paymentRefreshed({{"conpay_days", 2}, {"actconpay_days", nullptr}});
  EXPECT_EQ(self()["actconpay_days"], before["actconpay_days"]);
}

TEST_F(ConPanelTest, AnEmptyRewardListGivesAnEmptyArea) {
  data()["activity"]["conpay"]["reward"] = json::array();
  open(ACT_KIND_CONPAY);
  EXPECT_EQ(claim(1), nullptr);
  EXPECT_TRUE(con().mActCon->isVisible());
}

// A reward list sent as an object is keyed by day; a key far beyond any run of the activity (and beyond what the
// claim mask records) builds no row, and a list longer than the mask builds only the days it can record.
TEST_F(ConPanelTest, RewardRowsStopAtTheLastDayTheClaimMaskRecords) {
  struct Case {
    const char* what;
    json reward;
    size_t rows;
  };
  json longList = json::array();
  for (int i = 0; i < 3000; ++i) longList.push_back(rewards({{100002, 1}}));
  const Case cases[] = {
      {"an object keyed by days", {{"1", rewards({{100002, 5}})}, {"3", rewards({{100003, 1}})}}, 3},
      {"a day key far out", {{"2000", json::array()}}, 0},
      {"a day key far out beside real days", {{"2", rewards({{100002, 5}})}, {"2000", json::array()}}, 2},
      {"keys that are no day", {{"x", json::array()}, {"-4", json::array()}, {"02", json::array()}}, 0},
      {"a list longer than the mask", longList, static_cast<size_t>(kConRewardDays)},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json* record = registry.info(ACT_KIND_CONPAY);
    ASSERT_NE(record, nullptr);
    (*record)["reward"] = c.reward;
    open(ACT_KIND_CONPAY);
    EXPECT_EQ(claimRows(), c.rows);
  }
}

// The daily spend's tiers and a row's items come from the server too: at most kMaxChargeRows rows and
// kMaxRowItems icons a row.
TEST_F(ConPanelTest, DailyRowsAndTheirIconsStopAtTheirCaps) {
  json items = json::array();
  for (int k = 0; k < 50; ++k) items.push_back({{"prop_id", 100002}, {"num", k + 1}});
  json tiers = json::array();
  for (int k = 0; k < 300; ++k) tiers.push_back({{"price", 10 * (k + 1)}, {"items", items}});
  start();
  (*registry.info(ACT_KIND_DAILY))["reward"] = tiers;
  open(ACT_KIND_DAILY);
  size_t rows = 0;
  uitest::collectNodes(*con().mActConScroll, [&rows](engine::Node& node) {
    if (node.getName().rfind("claimRow", 0) == 0) ++rows;
  });
  EXPECT_EQ(rows, static_cast<size_t>(kMaxChargeRows));
  engine::Node* first = button(ACT_KIND_DAILY, "claimRow1")->getParent();
  size_t counts = 0;
  uitest::collectNodes(*first, [&counts](engine::Node& node) {
    auto* l = dynamic_cast<engine::Label*>(&node);
    if (l && l->getString().rfind("x", 0) == 0) ++counts;
  });
  EXPECT_EQ(counts, kMaxRowItems);
}

// The attention mark reads an object-form reward list as the panel does.
TEST_F(ConPanelTest, AnObjectRewardListGetsItsAttentionMark) {
  data()["activity"]["conpay"]["reward"] = {{"1", rewards({{100002, 1000}})}, {"2", rewards({{100003, 20}})}};
  start();
  EXPECT_TRUE(registry.canReward(registry.position(ACT_KIND_CONPAY)));  // day 2 charged, its row unclaimed
  EXPECT_TRUE(dot(ACT_KIND_CONPAY));
}

TEST_F(ConPanelTest, TheChargeButtonOpensTheStore) {
  open(ACT_KIND_CONPAY);
  tap(con().mActConPay);
  ASSERT_EQ(pays.size(), 1u);
  EXPECT_TRUE(pays.back().is_null());
}

}  // namespace
