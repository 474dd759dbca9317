/*
 * Drives the guild boss panel, the daily sign-in and the contribution shop through taps and canned
 * replies on the guild fixture. A test opens the guild with a chosen boss record, taps a node,
 * answers the pending request with ok() and then reads the labels, the live record and the
 * recorded callbacks. The panel draws from that same record, so a test that writes to it directly
 * calls SetBossInfo when the nodes must follow. Post counts are taken just before the step under
 * test, which lets an unchanged count prove a refusal.
 */
#include "guild/boss/family_boss.h"

#include <gtest/gtest.h>

#include "guild/guild_fixture.h"

namespace {

using namespace guildtest;

class FamilyBossTest : public GuildTest {
 protected:
  // Builds a guild of two, the player first and Bera second. Later tests rely on that order when
  // they erase the first entry or read the second. The defaults give the player position 0 and
  // leave the sign-in undone.
  void openWith(const json& b, int myPosition = 0, int signin = 0) {
    openGuild(guildRecord({member(kMe, "Aldric", myPosition), member(2, "Bera", 100)}, 1, b, signin));
  }
  FamilyBoss& panel() { return screens->boss; }
  // Returns a reference into the live record, so assigning to it changes what the panel will draw
  // next. It does not redraw by itself.
  json& bossRecord() { return record()["boss"]; }
};

// With 5 s to the start, 6 s carry the record into type 2 and the label turns to the retreat. Two
// hours then run, and 7201 s more pass their end, after which the status is not open and the panel
// returns to its first state.
TEST_F(FamilyBossTest, TheCountdownRunsFromTheStartToTheRetreatAndThenClosesThePanel) {
  openWith(boss(STATE_IS_JOIN, 1, 5));
  EXPECT_TRUE(panel().mBossState2->isVisible());
  EXPECT_EQ(panel().lbBossCountDown->getString(), lan.KHMultiLan("lbBossCountDown_start"));
  EXPECT_EQ(panel().mBossCountDown->getString(), "00:00:05");
  EXPECT_TRUE(panel().mFamilyBossAdd->isVisible());
  EXPECT_FALSE(panel().mFamilyBossJoin->isVisible());
  run(6);
  EXPECT_EQ(bossRecord()["type"], 2);
  EXPECT_EQ(panel().lbBossCountDown->getString(), lan.KHMultiLan("lbBossCountDown_retreat"));
  run(2);
  // The seconds are left out of the comparison: a few have already gone from the two hours, and
  // the exact number depends on the ticks.
  EXPECT_EQ(panel().mBossCountDown->getString().substr(0, 6), "01:59:");
  run(7201);
  EXPECT_EQ(bossRecord()["status"], STATE_NOT_OPEN);
  EXPECT_TRUE(panel().mBossState1->isVisible());
  EXPECT_FALSE(panel().mBossState2->isVisible());
}

TEST_F(FamilyBossTest, EachStateShowsItsButtonsAndAnUnknownTypeHidesTheCountdown) {
  struct Row {
    json record;
    bool state1, join, add, list2, countdown;
  };
  // Type 2 turns the joined player's button from inspiring to the damage list, whereas type 1 in
  // the countdown test shows inspiring. Type 7 stands for a value the panel does not know: the
  // join button stays and just the countdown goes.
  const Row rows[] = {{boss(STATE_NOT_OPEN), true, false, false, false, false},
                      {boss(STATE_NOT_JOIN, 2, 100), false, true, false, false, true},
                      {boss(STATE_IS_JOIN, 2, 100), false, false, true, true, true},
                      {boss(STATE_NOT_JOIN, 7, 100), false, true, false, false, false}};
  for (const Row& r : rows) {
    bossRecord() = r.record;
    panel().SetBossInfo(true);
    EXPECT_EQ(panel().mBossState1->isVisible(), r.state1) << r.record.dump();
    // In the closed state the remaining nodes are not compared.
    if (r.state1) continue;
    EXPECT_EQ(panel().mFamilyBossJoin->isVisible(), r.join) << r.record.dump();
    EXPECT_EQ(panel().mFamilyBossAdd->isVisible(), r.add) << r.record.dump();
    EXPECT_EQ(panel().mFamilyBossList2->isVisible(), r.list2) << r.record.dump();
    EXPECT_EQ(panel().lbBossCountDown->isVisible(), r.countdown) << r.record.dump();
  }
  // One entry, because a single row of the four has the joined status.
  EXPECT_EQ(mainTasks, (std::vector<int>{15})) << "the boss task on the joined drawing";
}

TEST_F(FamilyBossTest, OpeningIsTheLeadersAndVicesAndCostsByTheOpeningsMade) {
  // Position 100 is refused with a note before any confirmation appears. The record is then
  // changed to position 10, which gets the popup.
  openWith(boss(STATE_NOT_OPEN, 0, 0, 0, 0), 100);
  tap(panel().mFamilyBossOpen);
  EXPECT_TRUE(noted("GFL_openBoss_1"));
  EXPECT_EQ(popupButton(text("button_ok")), nullptr);
  (*ctx().myMember())["position"] = 10;
  // The first opening is free, so an empty purse must not stop the request.
  self()["cash"] = 0;
  tap(panel().mFamilyBossOpen);
  EXPECT_TRUE(popupsShow("free")) << shownText(*popups());
  tap(popupButton(text("button_ok")));
  ASSERT_TRUE(lastIs("union/openboss")) << "sent even with no cash";
  ok({{"boss", boss(STATE_NOT_JOIN, 1, 60, 0, 1)}, {"cash", 0}});
  EXPECT_TRUE(panel().mBossState2->isVisible());
  EXPECT_GT(timeDown.getTimeById(panel().FamalyTimerId), 0);
  // The next costs 500.
  bossRecord() = boss(STATE_NOT_OPEN, 0, 0, 0, 1);
  // The record was replaced by hand with one opening made, so the panel has to be redrawn before
  // the next tap shows the new price.
  panel().SetBossInfo(false);
  // One short of 500. The price is still shown, and the shortage is told once OK is tapped,
  // without a post.
  self()["cash"] = 499;
  tap(panel().mFamilyBossOpen);
  EXPECT_TRUE(popupsShow("500")) << shownText(*popups());
  const size_t before = posts();
  tap(popupButton(text("button_ok")));
  EXPECT_EQ(posts(), before);
  EXPECT_EQ(cashNeeds, 1);
  // An opening reply without a boss record changes nothing.
  self()["cash"] = 900;
  // Calls the request directly, past the popup and its cash check. The reply carries cash but no
  // boss, and the whole of it is dropped: the balance stays 900.
  panel().sendOpenBoss(500);
  ok({{"cash", 500}});
  EXPECT_EQ(bossRecord()["status"], STATE_NOT_OPEN);
  EXPECT_EQ(self()["cash"], 900);
}

TEST_F(FamilyBossTest, InspiringStopsAtTheCapAndNeedsMoreThanItsPrice) {
  struct Row {
    double inspire, cash;
    bool sent;
  };
  // The first two rows sit on either side of the cap of 200, the last two on either side of the
  // price. Cash of exactly 20 is refused, so the balance must be above the price, not equal to it.
  for (const Row& r : {Row{199, 100, true}, Row{200, 100, false}, Row{0, 21, true}, Row{0, 20, false}}) {
    bossRecord() = boss(STATE_IS_JOIN, 2, 500, r.inspire);
    self()["cash"] = r.cash;
    // The guild is opened while the panel has no nodes yet. Later passes reuse the same panel with
    // the row's record.
    if (!panel().mBossState2) openWith(bossRecord());
    panel().SetBossInfo(false);
    const size_t before = posts();
    tap(panel().mFamilyBossAdd);
    EXPECT_EQ(posts() > before, r.sent) << r.inspire << " " << r.cash;
    if (r.sent) {
      ok({{"add", 7}, {"cash", 20}});
      // The cap stops the sending, not the result: 199 + 7 becomes 206.
      EXPECT_EQ(bossRecord()["inspire"], r.inspire + 7) << "the reply's amount in full";
      EXPECT_EQ(self()["cash"], r.cash - 20);
    }
  }
  // Two of the four rows are sent, and each adds one entry.
  EXPECT_EQ(preTasks, (std::vector<int>{9, 9}));
}

// Three replies to the same tap: a join_status of 1 gives a refusal note, an empty object gives
// another, and both leave the status as it was. The last reply is the boss record itself, not
// wrapped under "boss" as in the opening reply, and it replaces the stored one.
TEST_F(FamilyBossTest, JoiningReplacesTheBossOrSaysWhyNot) {
  openWith(boss(STATE_NOT_JOIN, 1, 30));
  tap(panel().mFamilyBossJoin);
  ok({{"join_status", 1}});
  EXPECT_TRUE(noted("GFL_openBoss_7"));
  EXPECT_EQ(bossRecord()["status"], STATE_NOT_JOIN);
  tap(panel().mFamilyBossJoin);
  ok(json::object());
  EXPECT_TRUE(noted("GFL_noBossRecord")) << "a reply without a boss changes nothing";
  EXPECT_EQ(bossRecord()["status"], STATE_NOT_JOIN);
  tap(panel().mFamilyBossJoin);
  ok(boss(STATE_IS_JOIN, 1, 20));
  EXPECT_EQ(bossRecord()["status"], STATE_IS_JOIN);
  EXPECT_TRUE(panel().mFamilyBossAdd->isVisible());
}

TEST_F(FamilyBossTest, TheDamageListSortsByDamageThenLevelAndFindsThePlayer) {
  openWith(boss(STATE_IS_JOIN, 1, 30));
  const size_t before = posts();
  tap(panel().mFamilyBossList2);
  EXPECT_EQ(posts(), before) << "not before the fight starts";
  EXPECT_TRUE(noted("GFL_bossRank_6"));
  bossRecord()["type"] = 2;
  tap(panel().mFamilyBossList2);
  ASSERT_TRUE(lastIs("union/damage"));
  // Sent out of order on purpose: Cato leads by damage, then Aldric at level 30 goes before Bera
  // at level 20 on equal damage of 50, which puts the player at rank 2.
  ok(json::array({{{"id", 2}, {"name", "Bera"}, {"damage", 50}, {"level", 20}},
                  {{"id", kMe}, {"name", "Aldric"}, {"damage", 50}, {"level", 30}},
                  {{"id", 3}, {"name", "Cato"}, {"damage", 500000}, {"level", 1}}}));
  EXPECT_NE(uitest::labelWithText(*popups(), text("GFL_bossRank_3") + "2"), nullptr) << "level breaks the tie";
  EXPECT_NE(uitest::labelWithText(*popups(), "100.0%"), nullptr);
  // The first list is closed so that its labels cannot satisfy the next search. The second list
  // lacks the player and must show the text for having no rank.
  closePopups();
  panel().showDamageList(json::array({{{"id", 2}, {"name", "Bera"}, {"damage", 1}, {"level", 1}}}));
  EXPECT_NE(uitest::labelWithText(*popups(), text("GFL_bossRank_1")), nullptr);
}

TEST_F(FamilyBossTest, TheSignInPaysOnceAndLeavesOutTheItemLineWithoutItems) {
  openWith(boss(STATE_NOT_OPEN));
  tap(node("mFamilyButton5"));
  ASSERT_TRUE(lastIs("union/signin"));
  // The contribution in the reply is an amount to add, 120 + 20 = 140, while the level is taken as
  // the new value and shows in the guild's name. The empty prop list must produce no item line,
  // though the experience line still appears.
  ok({{"level", 2}, {"exp", 40}, {"contribution", 20}, {"prop", json::array()}, {"addexp", 50}});
  EXPECT_EQ(record()["signin"], 1);
  EXPECT_EQ(labelText("mFamilyName"), "Lv.2 Iron Wolves");
  EXPECT_EQ(ctx().myMember()->at("contribution"), 140);
  EXPECT_EQ(ctx().myMember()->at("total_contribution"), 500);
  EXPECT_FALSE(marks.at("mFamilyButton5"));
  run(1);
  EXPECT_EQ(uitest::labelWithText(*scene, text("GFL_sign_3")), nullptr);
  EXPECT_NE(uitest::labelWithText(*scene, text("GFL_sign_4") + "50"), nullptr);
  const size_t before = posts();
  tap(node("mFamilyButton5"));
  EXPECT_EQ(posts(), before);
  EXPECT_TRUE(noted("GFL_sign_5"));
}

TEST_F(FamilyBossTest, TheContributionShopOpensOnlyWithAMemberEntry) {
  openWith(boss(STATE_NOT_OPEN));
  tap(node("mFamilyButton6"));
  ASSERT_TRUE(lastIs("shop/info"));
  EXPECT_NE(lastBody().find("id=4"), std::string::npos);
  ok({{"info", {{"list", json::array()}}}});
  EXPECT_EQ(shops, (std::vector<int>{4}));
  // With the members gone, the same reply opens no second shop: the count of opened shops stays 1.
  ctx().record.members().clear();
  tap(node("mFamilyButton6"));
  ok({{"info", {{"list", json::array()}}}});
  EXPECT_EQ(shops.size(), 1u);
}

// A reply's contribution spend (the contribution shop's purchase) goes to the player's own member entry once the
// guild record is in; with no entry (no guild) it changes nothing.
TEST_F(FamilyBossTest, AContributionSpendLowersTheOwnMemberEntry) {
  // The spend is tried in three states: before a guild record exists, with the player's entry,
  // where 120 - 45 = 75, and after that entry is erased. The return value tells the caller whether
  // the spend was applied.
  const json spend = {{"use_type", "contribution"}, {"use_num", 45}};
  EXPECT_FALSE(userInfo->applySpendEntry(spend)) << "no guild record yet";
  openWith(boss(STATE_NOT_OPEN));
  EXPECT_TRUE(userInfo->applySpendEntry(spend));
  EXPECT_EQ(ctx().myMember()->value("contribution", 0.0), 75);
  EXPECT_EQ(record()["member"][1]["contribution"], 120) << "only the player's entry";
  ctx().record.members().erase(ctx().record.members().begin());
  EXPECT_FALSE(userInfo->applySpendEntry(spend));
}

}  // namespace
