// The world-level bonus: the bonus by lag, the hours by the time since the last claim, the bar, and the panel's
// claims with their refusals, confirmations and shortages.
#include "events/worldlevel/world_level.h"

#include <gtest/gtest.h>

#include "events/events_fixture.h"

namespace {

using eventstest::EventsTest;
using nlohmann::json;

// The cases pin both sides of the threshold, a lag of 10 giving 0 and a lag of 11 giving 1, and
// show that the bonus does not rise in even steps: 11 and 12 both give 1, while 30 gives 67. A
// negative lag, a player above the world level, gives 0 and not a negative bonus.
TEST(WorldLevelRules, BonusByLag) {
  const std::pair<double, double> cases[] = {{10, 0}, {11, 1}, {12, 1}, {13, 2}, {16, 6}, {20, 17}, {30, 67}, {-5, 0}};
  for (const auto& [lag, bonus] : cases) EXPECT_EQ(worldLevelBonus(lag), bonus) << lag;
}

// Whole hours are counted downwards and stop at 24: 3 h 59 min gives 3, and 30 h gives 24. Below
// one hour nothing can be claimed and the rest of the hour is reported as the wait, so 3599 s
// elapsed leaves 1 s.
TEST(WorldLevelRules, HoursSinceTheLastClaim) {
  struct Case {
    double elapsed, lag;
    double hours;
    bool waiting;
    double left;
  } cases[] = {
      {3 * 3600 + 59 * 60, 20, 3, false, 0},
      {30 * 3600, 20, 24, false, 0},
      {3600, 20, 1, false, 0},     // a full hour is ready
      {3599, 20, 0, true, 1},
      {0, 20, 0, true, 3600},
      {5 * 3600, 10, 0, false, 0},  // no lag above 10: nothing, and no wait
      {-30, 20, 0, true, 3600},    // a claim time ahead of the clock waits the whole hour
  };
  for (const Case& c : cases) {
    const WorldLevelWait w = worldLevelWait(c.elapsed, c.lag);
    EXPECT_EQ(w.hours, c.hours) << c.elapsed;
    EXPECT_EQ(w.waiting, c.waiting) << c.elapsed;
    EXPECT_EQ(w.waitLeft, c.left) << c.elapsed;
  }
}

// The percentage is the experience over the row's exp, 100 / 400 = 25, and is held at 100 when the
// experience exceeds it, as with 900 / 400. A null row or an exp of 0 also reads as full, which
// keeps the division away from a missing or zero span.
TEST(WorldLevelRules, TheBarIsFullWithoutARowOrASpan) {
  const json row = {{"exp", 400}};
  const json zero = {{"exp", 0}};
  EXPECT_EQ(worldLevelBarPercent(100, &row), 25);
  EXPECT_EQ(worldLevelBarPercent(900, &row), 100);
  EXPECT_EQ(worldLevelBarPercent(100, nullptr), 100);
  EXPECT_EQ(worldLevelBarPercent(100, &zero), 100);
}

class WorldLevelTest : public EventsTest {
 protected:
  // Opens the panel and answers its fetch with world level W claimed `ago` seconds before the server clock.
  void open(double world, double ago) {
    // The clock is set before the tap so that the claim time in the answer, kNow - ago, lies
    // exactly `ago` seconds in the past.
    start(kNow);
    tap(showRow(ACT_KIND_LEVEL));
    // A failed ASSERT here leaves this helper, not the calling test, whose own checks would still
    // run.
    ASSERT_EQ(lastInterface(), "activity/exp");
    answer({{"ret", 0}, {"msg", "ok"}, {"data", {{"world_level", world}, {"get_time", kNow - ago}}}});
  }
  std::string text(engine::Label* l) const { return l ? l->getString() : "<none>"; }
  static constexpr double kNow = 2000000;
};

// The 10 s beyond three hours must not change the reward: 10810 s still count as 3 hours. The time
// label stays empty because no wait is running while a reward is ready.
TEST_F(WorldLevelTest, AReadyBonusShowsItsHoursPercentAndCosts) {
  open(40, 3 * 3600 + 10);
  // Level 20 against 40: a lag of 20, 17 %.
  EXPECT_EQ(worldLevel->ActLevelRewardHour, 3);
  EXPECT_EQ(text(worldLevel->mActLevelAdd), "17%");
  EXPECT_EQ(text(worldLevel->mActLevelCost1), "60000");
  EXPECT_EQ(text(worldLevel->mActLevelCost2), "45");
  EXPECT_EQ(text(worldLevel->mActLevelDesc1), lan.MultiLan("GAL_level_desc10") + "40");
  EXPECT_EQ(text(worldLevel->mActLevelDesc5), lan.MultiLan("GAL_level_desc11"));
  EXPECT_TRUE(worldLevel->mActLevelDesc5->isVisible());
  EXPECT_EQ(text(worldLevel->mActLevelTime), "");
}

// One tap sends the claim with no popup in between. The reply's expinfo has to reach the level
// callback unchanged, and the panel then asks for its state again, which is why the last interface
// returns to activity/exp.
TEST_F(WorldLevelTest, TheFreeClaimAppliesTheReplyAndFetchesAgain) {
  open(40, 3 * 3600);
  tap(eventstest::named(*panelOf(ACT_KIND_LEVEL), "mActLevelButton1"));
  ASSERT_EQ(lastInterface(), "activity/getexp");
  EXPECT_EQ(lastItem("etype"), "1");
  const json expinfo = {{"exp", 50}, {"level", 20}, {"levelup", 0}};
  answer({{"ret", 0},
          {"msg", "ok"},
          {"data", {{"expinfo", expinfo}, {"use_type", "gold"}, {"use_num", 0}, {"exp", 300}}}});
  EXPECT_EQ(levelInfos, (std::vector<json>{expinfo}));
  EXPECT_EQ(lastInterface(), "activity/exp");
  EXPECT_TRUE(noted("lan_exp") || uitest::labelWithText(*scene, lan.MultiLan("lan_exp") + "+300"));
}

TEST_F(WorldLevelTest, ThePremiumClaimAsksFirstPaysAndCountsTowardTheDailySpend) {
  std::vector<double> spends;
  entry.dailySpendAdded = [&spends](double a) { spends.push_back(a); };
  open(40, 3 * 3600);
  tap(eventstest::named(*panelOf(ACT_KIND_LEVEL), "mActLevelButton3"));
  // Counted after the button's tap, so the one post that follows belongs to the confirmation's OK.
  const size_t before = posts();
  ASSERT_GT(popupCount(), 0u);
  tap(uitest::buttonTitled(*popups(), lan.MultiLan("button_ok")));
  ASSERT_EQ(posts(), before + 1);
  EXPECT_EQ(lastItem("etype"), "3");
  answer({{"ret", 0},
          {"msg", "ok"},
          {"data", {{"expinfo", {{"exp", 1}, {"level", 20}}}, {"use_type", "cash"}, {"use_num", 45}, {"exp", 900}}}});
  // The reply's use_num is the amount spent, not the new balance: 860 - 45 leaves 815, and the
  // same 45 is passed on once to the daily spend.
  EXPECT_EQ(self()["cash"], 860 - 45);
  EXPECT_EQ(spends, (std::vector<double>{45}));
}

TEST_F(WorldLevelTest, AShortPurseIsToldAfterTheConfirmationAndNothingIsSent) {
  // One below the price of 45, the nearest balance that must be refused.
  self()["cash"] = 44;
  open(40, 3 * 3600);
  tap(eventstest::named(*panelOf(ACT_KIND_LEVEL), "mActLevelButton3"));
  const size_t before = posts();
  tap(uitest::buttonTitled(*popups(), lan.MultiLan("button_ok")));
  EXPECT_EQ(posts(), before);
  EXPECT_EQ(shortages, (std::vector<std::string>{"cash"}));
}

// Each row breaks one condition of a claim and keeps the others: a missing hourly rate, 1800 s of
// the 3600 s needed, or world level 30 against the player's 20. All three end in the same note and
// send nothing.
TEST_F(WorldLevelTest, ClaimsAreRefusedWithTheirNote) {
  struct Case {
    const char* why;
    double world, ago;
    bool rate;
  } cases[] = {
      {"no idle rate yet", 40, 3 * 3600, false},
      {"no full hour: the wait runs", 40, 1800, true},
      {"a lag of 10", 30, 3 * 3600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Every row needs a fresh fixture. The framework's own SetUp is undone first, and its final
    // TearDown matches the last SetUp made here.
    TearDown();
    SetUp();
    if (!c.rate) expPerHour.reset();
    open(c.world, c.ago);
    const size_t before = posts();
    tap(eventstest::named(*panelOf(ACT_KIND_LEVEL), "mActLevelButton1"));
    EXPECT_EQ(posts(), before);
    EXPECT_TRUE(noted("GAL_level_desc9"));
  }
}

TEST_F(WorldLevelTest, TheWaitRunsOnTheKindsCountdownAndOffersTheHourWhenItEnds) {
  // A claim 3000 s ago leaves 3600 - 3000 = 600 s, shown as 10:00. Running 601 s goes just past
  // the end, where the reward changes from 0 to 1 hour without another answer from the server.
  open(40, 3000);
  const int timer = registry.timerId(ACT_KIND_LEVEL);
  EXPECT_EQ(timeDown.getTimeById(timer), 600);
  EXPECT_EQ(text(worldLevel->mActLevelTime), "10:00");
  EXPECT_EQ(worldLevel->ActLevelRewardHour, 0);
  run(601, 0.5);
  EXPECT_EQ(timeDown.getTimeById(timer), 0);
  EXPECT_EQ(worldLevel->ActLevelRewardHour, 1);
}

TEST_F(WorldLevelTest, AButtonTagOutsideTheThreeIsIgnoredAndTheRankingOpensOnLevel) {
  open(40, 3 * 3600);
  const size_t before = posts();
  // The claim is called directly because the tag 4 belongs to none of the three claim buttons. It
  // must neither post nor show the refusal note, unlike a claim that fails a condition.
  worldLevel->claim(4);
  EXPECT_EQ(posts(), before);
  EXPECT_FALSE(noted("GAL_level_desc9"));
  tap(eventstest::named(*panelOf(ACT_KIND_LEVEL), "btnActLevelMore"));
  EXPECT_EQ(rankings, (std::vector<int>{4}));
}

}  // namespace
