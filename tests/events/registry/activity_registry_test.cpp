// The activity registry: which kinds join and in which positions, their countdowns and first claim marks, and the
// changes that the daily spend, the battle sync and the level-up make afterwards.
#include "events/registry/activity_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/loop/battle_sync.h"
#include "events/registry/registry_links.h"
#include "ui/toolkit/time_down.h"
#include "ui/ui_fixture.h"

namespace {

using nlohmann::json;

// A player on day 2 with every sub-record present (the second edge case of the registry's rules).
json everyRecord() {
  // The countdowns all differ, 500 to 1600, so a timer given to the wrong kind shows up. The other
  // values decide the first claim marks: 1 of 2 free hunts used leaves one, one spin is left, and
  // a daily spend of 300 covers the first row's 100.
  return {{"stone_maker", {{"countdown", 500}}},
          {"Indiana_Jones", {{"countdown", 600}, {"free_per_day", 2}, {"free_used_today", 1}}},
          {"limit_purchase", {{"countdown", 700}}},
          {"rank", {{"countdown", 800}}},
          {"daily_pay",
           {{"countdown", 900},
            {"accpay", 300},
            {"accpay_reward", 1},
            {"reward", json::array({{{"price", 100}}, {{"price", 300}}, {{"price", 600}}})}}},
          {"conpay", {{"mtime", 1000}, {"reward", json::array({json::array()})}}},
          {"actconpay", {{"mtime", 1100}, {"reward", json::array()}}},
          {"accpay", {{"countdown", 1200}, {"accpay", 0}, {"award", json::array()}}},
          {"newserver_pay", {{"countdown", 1300}, {"count", 0}, {"config", json::array()}}},
          {"daily_lottery", {{"countdown", 1400}, {"left", 1}}},
          {"exchange", {{"id", 1}, {"mtime", 1500}, {"info", json::array({{{"prop", json::array()}}})}}},
          {"daily_boxBlessing", {{"countdown", 1600}, {"awardId", 0}}}};
}

// Owns the player record, the activity block and the clock that the registry works on. The
// registry gets access to them and not fixed values, so a test can change self_ or active_ after
// build() and the next call sees it.
class RegistryTest : public uitest::UiTest {
 protected:
  // Wires the registry first and builds last: InitActArr reads the inputs and asks for the panels,
  // so the inputs and the panel maker must be in place before it.
  void build(json self, json active, double openDays) {
    self_ = std::move(self);
    active_ = std::move(active);
    ActivityInputs in;
    in.self = [this] { return &self_; };
    // Anything but an object counts as no activity block, so a test passes nullptr for a player
    // without one.
    in.active = [this]() -> json* { return active_.is_object() ? &active_ : nullptr; };
    in.openDays = [openDays] { return openDays; };
    in.held = [](double) { return 0.0; };
    in.timeDown = [this] { return &clock_; };
    registry.configure(std::move(in));
    // Serves the kinds that have no panel plugged in, and notes the order in which they were asked
    // for.
    registry.setDefaultPanelMaker([this](const ActivityPanelContext& c) {
      made.push_back(c.kind);
      ActivityPanel p;
      p.callback = [] {};
      return p;
    });
    registry.InitActArr();
  }
  // Walks the positions from 1 and skips emptied ones, so the result has the kinds in order but
  // not their position numbers.
  std::vector<std::string> globals() const {
    std::vector<std::string> out;
    for (int pos = 1; pos <= registry.highestPosition(); ++pos)
      if (auto k = registry.kindAt(pos)) out.push_back(actKindRow(*k).global);
    return out;
  }

  json self_, active_;
  TimeDown clock_;
  ActivityRegistry registry;
  std::vector<ActKind> made;
};

TEST_F(RegistryTest, APlayerWithNothingRunningGetsTheFourKindsThatAreAlwaysThere) {
  // firstpay 31 does not close the first charge by itself: with the same 31 and an empty
  // firstpay_extra, a later test still gets ACT_TYPE_FIRST. It takes these extras as well.
  const json extra = {{"101", 1}, {"102", 1}, {"103", 1}, {"104", 1}, {"105", 1}};
  build({{"regdays", 9}, {"level", 24}, {"firstpay", 31}, {"firstpay_extra", extra}, {"vip", 0}, {"free_card", {1, 2}}},
        json::object(), 5);
  EXPECT_EQ(globals(), (std::vector<std::string>{"ACT_TYPE_LIFETIME", "ACT_TYPE_VIP_GIFT", "ACT_TYPE_FREE",
                                                 "ACT_TYPE_VIP_FREE"}));
  // Positions count from 1, which leaves 0 free to mean that a kind is not in the list.
  EXPECT_EQ(registry.position(ACT_KIND_LIFETIME), 1);
  EXPECT_EQ(registry.position(ACT_KIND_VIP_FREE), 4);
  for (ActKind k : {ACT_KIND_THREE_TIMES, ACT_KIND_FIRST, ACT_KIND_NEW, ACT_KIND_SHOP, ACT_KIND_LEVEL, ACT_KIND_EXC})
    EXPECT_EQ(registry.position(k), 0) << actKindRow(k).global;
  EXPECT_FALSE(registry.anyCanReward());
  EXPECT_EQ(clock_.entryCount(), 0u);
}

TEST_F(RegistryTest, EveryRecordPresentGivesTwentyOneEntriesInTheFixedOrder) {
  // The null free_card leaves the free gift to be claimed, where the player with cards 1 and 2 has
  // no claim at all. vip 0 keeps the VIP gift's mark off although its benefit has not been taken.
  build({{"regdays", 2}, {"level", 30}, {"firstpay", 0}, {"vip", 0}, {"vip_benefit", 0}, {"free_card", nullptr}},
        everyRecord(), 10);
  EXPECT_EQ(registry.highestPosition(), 21);
  // These two kinds stay out even with every sub-record present.
  EXPECT_EQ(registry.position(ACT_KIND_EASY_GEMS), 0);
  EXPECT_EQ(registry.position(ACT_KIND_LUCKY_DRAW), 0);
  EXPECT_EQ(registry.position(ACT_KIND_NEW), 8);
  EXPECT_EQ(registry.position(ACT_KIND_SHOP), 9);
  EXPECT_EQ(registry.position(ACT_KIND_LEVEL), 20);
  EXPECT_EQ(registry.position(ACT_KIND_WISHES), 21);
  // Each kind's panel was asked for once, in build order.
  ASSERT_EQ(made.size(), 21u);
  EXPECT_EQ(made.front(), ACT_KIND_LIFETIME);
  EXPECT_EQ(made.back(), ACT_KIND_WISHES);

  // The first claim marks, by each kind's rule.
  struct Mark {
    ActKind kind;
    bool can;
  } marks[] = {{ACT_KIND_FIND, true},  {ACT_KIND_DAILY, true}, {ACT_KIND_CONPAY, false}, {ACT_KIND_ZHUAN, true},
               {ACT_KIND_FREE, true},  {ACT_KIND_EXC, true},   {ACT_KIND_VIP_FREE, false}, {ACT_KIND_WISHES, false},
               {ACT_KIND_FIRST, false}, {ACT_KIND_LIFETIME, false}};
  for (const Mark& m : marks) EXPECT_EQ(registry.canReward(registry.position(m.kind)), m.can) << actKindRow(m.kind).global;

  // The countdowns: the sub-record's seconds, the world level's at 0; kinds without one have no entry.
  struct Count {
    ActKind kind;
    double seconds;
  } counts[] = {{ACT_KIND_JEWEL, 500}, {ACT_KIND_CONPAY, 1000}, {ACT_KIND_EXC, 1500}, {ACT_KIND_LEVEL, 0}};
  for (const Count& c : counts) {
    // The world level's countdown reads 0, so the seconds alone could not tell it from a missing
    // one. The id can, as 0 stands for no entry.
    ASSERT_NE(registry.timerId(c.kind), 0) << actKindRow(c.kind).global;
    EXPECT_EQ(clock_.getTimeById(registry.timerId(c.kind)), c.seconds) << actKindRow(c.kind).global;
  }
  EXPECT_EQ(registry.timerId(ACT_KIND_LIFETIME), 0);
  // The twelve sub-records bring one countdown each, and the world level adds the thirteenth.
  EXPECT_EQ(clock_.entryCount(), 13u);
  // The kinds with a record keep one copy of it, which the changers and panels share.
  ASSERT_NE(registry.info(ACT_KIND_DAILY), nullptr);
  EXPECT_EQ((*registry.info(ACT_KIND_DAILY))["accpay"], 300);
  // The gem workshop has a countdown but no stored record, so code that asks for a record has to
  // allow for null.
  EXPECT_EQ(registry.info(ACT_KIND_JEWEL), nullptr);
  // A second build in the same run changes nothing.
  registry.InitActArr();
  EXPECT_EQ(registry.highestPosition(), 21);
}

TEST_F(RegistryTest, ARecordThatIsNullOrNoRecordLeavesItsKindOut) {
  // Three ways to be unusable on one build: null for two records, a plain number for the third.
  json active = everyRecord();
  active["daily_pay"] = nullptr;
  active["exchange"] = 3;
  active["conpay"] = nullptr;
  build({{"regdays", 2}, {"level", 1}, {"firstpay", 0}}, active, 1);
  EXPECT_EQ(registry.position(ACT_KIND_DAILY), 0);
  EXPECT_EQ(registry.position(ACT_KIND_EXC), 0);
  EXPECT_EQ(registry.position(ACT_KIND_CONPAY), 0);
  // A missing conpay record takes out its own kind and not this related one.
  EXPECT_NE(registry.position(ACT_KIND_CONPAY_TEMP), 0);
}

TEST_F(RegistryTest, WithoutAnActivityBlockOnlyTheKindsWithoutRecordsJoin) {
  // The null block removes the kinds that need a record. Day 2 keeps the newbie kind, and the
  // empty extras keep the first charge.
  build({{"regdays", 2}, {"level", 1}, {"firstpay", 31}, {"firstpay_extra", json::object()}}, nullptr, 1);
  EXPECT_EQ(globals(), (std::vector<std::string>{"ACT_TYPE_LIFETIME", "ACT_TYPE_FIRST", "ACT_TYPE_NEW",
                                                 "ACT_TYPE_VIP_GIFT", "ACT_TYPE_FREE", "ACT_TYPE_VIP_FREE"}));
  EXPECT_FALSE(registry.canReward(registry.position(ACT_KIND_LIFETIME)));
}

TEST_F(RegistryTest, TheDailySpendCountsTowardItsRowsAndLeavesTheDotAlone) {
  build({{"regdays", 2}, {"level", 1}}, everyRecord(), 1);
  (*registry.info(ACT_KIND_DAILY))["accpay_reward"] = 3;
  // Clears the mark by hand, so that a mark seen later must come from dailySpendAdded.
  registry.claimed(ACT_KIND_DAILY, false);
  // accpay_reward 3 makes the third row, at 600, the one to reach. 300 + 250 = 550 falls short of
  // it, and the 50 added next reaches it exactly.
  registry.dailySpendAdded(250);
  EXPECT_EQ((*registry.info(ACT_KIND_DAILY))["accpay"], 550);
  EXPECT_FALSE(registry.canReward(registry.position(ACT_KIND_DAILY)));
  registry.dailySpendAdded(50);
  EXPECT_TRUE(registry.canReward(registry.position(ACT_KIND_DAILY)));
}

TEST_F(RegistryTest, TheDailySpendDoesNothingWithoutItsRecord) {
  json active = everyRecord();
  active.erase("daily_pay");
  build({{"regdays", 2}}, active, 1);
  // There is no record to add to, so the call has to return without creating one or touching a
  // position.
  registry.dailySpendAdded(100);
  EXPECT_EQ(registry.position(ACT_KIND_DAILY), 0);
}

TEST_F(RegistryTest, TheMerchantJoinsOnceAfterTheLastPositionEvenBehindAnEmptiedSlot) {
  build({{"regdays", 3}, {"level", 24}}, json::object(), 1);
  const int newbie = registry.position(ACT_KIND_NEW);
  const int last = registry.highestPosition();
  ASSERT_NE(newbie, 0);
  // Emptying leaves a hole: the entry is null, but the kind keeps its number and the highest
  // position stays. The merchant must therefore go to last + 1 and not into the hole, or two kinds
  // would share a position.
  registry.emptySlot(newbie);
  registry.addRoamingMerchant();
  EXPECT_EQ(registry.position(ACT_KIND_SHOP), last + 1);
  EXPECT_EQ(registry.entry(newbie), nullptr);
  EXPECT_EQ(registry.position(ACT_KIND_NEW), newbie);
  // A repeated call finds the merchant in the list and adds nothing, so callers need not check
  // first.
  registry.addRoamingMerchant();
  EXPECT_EQ(registry.highestPosition(), last + 1);
  EXPECT_EQ(made.back(), ACT_KIND_SHOP);
}

TEST_F(RegistryTest, APanelPluggedTwiceIsAWiringFault) {
  // Plugging needs no configure() or InitActArr() before it, so builders can plug their panels
  // ahead of the list's build.
  registry.plugPanel(ACT_KIND_SHOP, "merchant", [](const ActivityPanelContext&) { return ActivityPanel{}; });
  EXPECT_TRUE(registry.plugged(ACT_KIND_SHOP));
  // Throws even though the second name differs: what counts is the kind, so one module cannot
  // silently replace another's panel.
  EXPECT_THROW(
      registry.plugPanel(ACT_KIND_SHOP, "other", [](const ActivityPanelContext&) { return ActivityPanel{}; }),
      std::logic_error);
}

TEST_F(RegistryTest, APaymentRefreshUpdatesTheChargeKindsThatArePresent) {
  json active = everyRecord();
  // Two reward rows, so that one paid day has a row to claim.
  active["conpay"]["reward"] = json::array({json::array(), json::array()});
  build({{"regdays", 2}, {"level", 1}, {"firstpay", 0}, {"conpay_days", 0}, {"vip", 0}, {"vip_benefit", 0}}, active, 1);
  const json pay = {{"firstpay", 1},
                    {"conpay_days", 1},
                    {"actconpay_days", 0},
                    {"newserver_pay", {{"count", 100}, {"countdown", 42}}},
                    {"accpay", 60},
                    {"daily_lottery", {{"left", 0}}}};
  // The reply carries no VIP level. The refresh reads it from the player record, so the record
  // must be raised before the call for the VIP gift to become claimable.
  self_["vip"] = 1;
  registry.paymentRefreshed(pay);
  EXPECT_EQ(self_["firstpay"], 1);
  EXPECT_EQ(self_["conpay_days"], 1);
  EXPECT_TRUE(registry.canReward(registry.position(ACT_KIND_CONPAY)));
  EXPECT_TRUE(registry.canReward(registry.position(ACT_KIND_FIRST)));
  EXPECT_TRUE(registry.canReward(registry.position(ACT_KIND_VIP_FREE)));
  EXPECT_FALSE(registry.canReward(registry.position(ACT_KIND_ZHUAN)));
  EXPECT_EQ((*registry.info(ACT_KIND_PAY))["count"], 100);
  // The reply's 42 replaces the 1300 s that were running on the same timer, and the timer id stays
  // valid.
  EXPECT_EQ(clock_.getTimeById(registry.timerId(ACT_KIND_PAY)), 42);
  EXPECT_EQ((*registry.info(ACT_KIND_PAY_TEMP))["accpay"], 60);
  // The accumulated charges' marks wait for their panels.
  EXPECT_FALSE(registry.canReward(registry.position(ACT_KIND_PAY_TEMP)));
  // Without continuous-charge days in the reply the days stay.
  registry.paymentRefreshed({{"firstpay", 3}});
  EXPECT_EQ(self_["conpay_days"], 1);
}

// The battle sync through the registry's seam.
class RegistrySyncTest : public RegistryTest {
 protected:
  // The player starts on day 8, so the newbie kind is still in the list and the sync can be seen
  // to empty it. The seam hands out active_ itself, so what the sync writes there can be read
  // back, and buttonNotes counts the calls that the sync makes for the button's mark.
  void SetUp() override {
    RegistryTest::SetUp();
    build({{"regdays", 8}, {"level", 30}}, everyRecord(), 10);
    seam = battleSyncSeam(registry, [this] { return &active_; }, [this] { ++buttonNotes; });
  }
  ActivitySeam seam;
  int buttonNotes = 0;
};

TEST_F(RegistrySyncTest, PastDayEightTheNewbieSlotEmptiesAndNothingMoves) {
  const int newbie = registry.position(ACT_KIND_NEW);
  const int shop = registry.position(ACT_KIND_SHOP);
  applyActivitySync(json::object(), 8, seam);
  // Day 8 is the last with the newbie slot, and day 9 empties it. The merchant behind it keeps its
  // position, so positions held elsewhere stay right.
  EXPECT_NE(registry.entry(newbie), nullptr);
  applyActivitySync(json::object(), 9, seam);
  EXPECT_EQ(registry.entry(newbie), nullptr);
  EXPECT_EQ(registry.position(ACT_KIND_NEW), newbie);
  EXPECT_EQ(registry.kindAt(shop), ACT_KIND_SHOP);
}

TEST_F(RegistrySyncTest, TheDailySpendOfTheSyncRemovesTheRowDotWhenNothingIsLeft) {
  const int daily = registry.position(ACT_KIND_DAILY);
  // No activity list is drawn in this fixture, so a row and its dot are built by hand and given to
  // the registry.
  engine::Node* row = scene->addChild(std::make_unique<engine::Node>());
  engine::Node* dot = row->addChild(std::make_unique<engine::Node>());
  registry.setNoteNode(daily, dot);
  applyActivitySync({{"daily_pay", {{"accpay", 600}}}}, 2, seam);
  EXPECT_TRUE(registry.canReward(daily));
  EXPECT_EQ(registry.noteNode(daily), dot);
  (*registry.info(ACT_KIND_DAILY))["accpay_reward"] = 7;
  // accpay_reward 7 lies past the three rows, so no amount leaves anything to claim. This time the
  // sync also takes the dot off its row, and the registry forgets the node so that it does not
  // keep a pointer to a removed one.
  applyActivitySync({{"daily_pay", {{"accpay", 600}}}}, 2, seam);
  EXPECT_FALSE(registry.canReward(daily));
  EXPECT_EQ(registry.noteNode(daily), nullptr);
  EXPECT_TRUE(row->getChildren().empty());
}

TEST_F(RegistrySyncTest, TurntableSpinsAndTheAccumulatedChargeCountdown) {
  applyActivitySync({{"daily_lottery", {{"left", 0}}}}, 2, seam);
  EXPECT_FALSE(registry.canReward(registry.position(ACT_KIND_ZHUAN)));
  // One sync, one call for the button's mark.
  EXPECT_EQ(buttonNotes, 1);
  // The seconds go to the running timer, which started at 1200, and the amount goes to the stored
  // record.
  applyActivitySync({{"accpay", {{"countdown", 77}, {"accpay", 40}}}}, 2, seam);
  EXPECT_EQ((*registry.info(ACT_KIND_PAY_TEMP))["accpay"], 40);
  EXPECT_EQ(clock_.getTimeById(registry.timerId(ACT_KIND_PAY_TEMP)), 77);
  // profit replaces the block's own field only where the block has one.
  applyActivitySync({{"profit", 4}}, 2, seam);
  EXPECT_FALSE(active_.contains("profit"));
  active_["profit"] = 1;
  applyActivitySync({{"profit", 4}}, 2, seam);
  EXPECT_EQ(active_["profit"], 4);
}

}  // namespace
