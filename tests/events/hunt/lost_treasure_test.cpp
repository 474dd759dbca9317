// The treasure hunt: the day's limits and the price tested at the tap, the request that leaves 0.65 s after it
// with the hunt buttons shut until the reply, ordinary items and the advanced prize, the free hunts and the row's
// dot.
#include "events/hunt/lost_treasure.h"

#include <gtest/gtest.h>

#include "engine/widgets/sprite.h"
#include "events/event_panels_fixture.h"

namespace {

using eventstest::EventPanelsTest;
using nlohmann::json;

// Each row changes one thing, so the row that fails tells which rule broke. The row with 30 of 30
// hunts used still has a free hunt and 999 currency yet gives DailyLimit, so a free hunt does not
// lift the day's limit. The row with five free hunts and 179 currency gives Cash for ten, because
// the full 180 is asked.
TEST(HuntRules, TheLimitsAndThePriceAtTheTap) {
  struct Case {
    const char* what;
    // Filled by position from the rows below, so a field added to or moved within HuntCounts
    // shifts their numbers.
    HuntCounts counts;
    int times;
    HuntRefusal refusal;
  };
  //                         max used free freeUsed one ten cash
  const Case cases[] = {
      {"a free hunt needs no currency", {30, 0, 1, 0, 20, 180, 0}, 1, HuntRefusal::None},
      {"no free hunt left", {30, 0, 1, 1, 20, 180, 19}, 1, HuntRefusal::Cash},
      {"the price exactly", {30, 0, 1, 1, 20, 180, 20}, 1, HuntRefusal::None},
      {"no hunt left today", {30, 30, 1, 0, 20, 180, 999}, 1, HuntRefusal::DailyLimit},
      {"nine left: no ten hunts", {30, 21, 1, 0, 20, 180, 999}, 10, HuntRefusal::DailyLimit},
      {"nine left: one hunt", {30, 21, 1, 0, 20, 180, 999}, 1, HuntRefusal::None},
      {"ten hunts never free", {30, 0, 5, 0, 20, 180, 179}, 10, HuntRefusal::Cash},
      {"ten left", {30, 20, 1, 0, 20, 180, 180}, 10, HuntRefusal::None},
  };
  for (const Case& c : cases) EXPECT_EQ(huntRefusal(c.counts, c.times), c.refusal) << c.what;
}

// Opening the panel in SetUp already sends the state request and leaves it unanswered. A test
// therefore starts before the state has arrived and calls answerInfo first, unless that gap is
// what it tests. answerHunt then answers a hunt request once enough time has been run for it to
// leave.
class HuntTest : public EventPanelsTest {
 protected:
  void SetUp() override {
    EventPanelsTest::SetUp();
    panel = open<LostTreasureLayer>(ACT_KIND_FIND);
    ASSERT_NE(panel, nullptr);
    // Makes sure that the first answer of a test goes to the state request and not to another one.
    ASSERT_EQ(lastInterface(), "activity/IndianaJonesInfo");
  }
  // The aim id counts from 1 into this list: aim 1 shows x50 and aim 2 shows x9000. The first
  // prize has more items than the three slots tested, the second has one, which leaves the second
  // slot hidden.
  static json prizes() {
    return json::array({{{"items", json::array({{{"prop_id", 100001}, {"num", 50}},
                                                {{"prop_id", 200100}, {"num", 1}},
                                                {{"prop_id", 100010}, {"num", 1}},
                                                {{"prop_id", 100011}, {"num", 1}}})}},
                        {{"items", json::array({{{"prop_id", 100002}, {"num", 9000}}})}}});
  }
  // The defaults give an unused day with one free hunt and the first prize as aim. The limits are
  // fixed at 30 hunts and 1 free hunt, so todayUsed 4 leaves 26.
  void answerInfo(double todayUsed = 0, double freeUsed = 0, double aim = 1) {
    answer(
        {{"ret", 0},
         {"msg", "ok"},
         {"data",
          {{"info",
            {{"free_per_day", 1}, {"max_per_day", 30}, {"price_one", 20}, {"price_ten", 180}, {"adv_items", prizes()}}},
           {"today_used", todayUsed},
           {"free_used_today", freeUsed},
           {"aim_adv_id", aim}}}});
  }
  // The reply has no count of the day's hunts; the panel adds those itself. A got of 0 means that
  // no advanced prize was won, and next is the aim that follows.
  void answerHunt(double cost, json normal, double got, json adv, double next, double freeUsed) {
    answer({{"ret", 0},
            {"msg", "ok"},
            {"data",
             {{"cost_cash", cost},
              {"normal_items", normal},
              {"got_adv_id", got},
              {"adv_items", adv},
              {"new_adv_id", next},
              {"free_used_today", freeUsed}}}});
  }
  std::string chest() { return panel->nodeAs<engine::Sprite>("treasureBox")->getSpriteFrameName(); }
  bool popupShown() { return panel->tanLayer->isVisible(); }
  bool shown(const char* name) { return panel->node(name)->isVisible(); }
  int rowPos() const { return registry.position(ACT_KIND_FIND); }
  LostTreasureLayer* panel = nullptr;
};

TEST_F(HuntTest, BeforeTheStateArrivesTheHuntAndSlotButtonsDoNothing) {
  // Counted after the state request has gone out, so that one is not mistaken for a hunt.
  const std::size_t sent = posts();
  tap(panel->node("btHunt1"));
  tap(panel->node("btPreview"));
  // Longer than the 0.65 s delay, so a hunt wrongly begun by the tap would have been sent by now.
  run(1);
  EXPECT_EQ(posts(), sent);
  EXPECT_FALSE(popupShown());
}

TEST_F(HuntTest, TheStateDrawsTheCountsAndTheAimsFirstThreeItems) {
  answerInfo(4, 0, 1);
  EXPECT_EQ(textOf(*panel, "lbremTimeNum"), formatTextOf(text("GAL_find_desc9"), 26));
  EXPECT_EQ(textOf(*panel, "lbFreeTimeNum"), formatTextOf(text("GAL_find_desc9"), 1));
  EXPECT_EQ(textOf(*panel, "lbNum1"), "x50");
  EXPECT_TRUE(shown("saleComLayer3"));
  EXPECT_TRUE(registry.canReward(rowPos()));
  tap(panel->node("btPreview"));
  EXPECT_TRUE(popupShown());
  EXPECT_FALSE(shown("btTanOk"));
  tap(panel->node("button2"));  // equipment: nothing
  // The third slot holds 100010. As it is the single detail recorded, the tap on the equipment
  // 200100 before it opened none.
  tap(panel->node("button3"));
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0]["prop_id"], 100010);
  tap(panel->node("btTanCancel"));
  EXPECT_FALSE(popupShown());
}

TEST_F(HuntTest, NoFreeHuntLeftClearsTheClaimButLeavesTheDotForTheNextList) {
  // The dot has to exist beforehand, or its presence at the end would prove nothing.
  ASSERT_NE(registry.noteNode(rowPos()), nullptr);
  answerInfo(1, 1);
  EXPECT_EQ(textOf(*panel, "lbFreeTimeNum"), formatTextOf(text("GAL_find_desc9"), 0));
  EXPECT_FALSE(registry.canReward(rowPos()));
  EXPECT_NE(registry.noteNode(rowPos()), nullptr);
}

TEST_F(HuntTest, AFreeHuntLeavesAfterTheChestOpensAndFurtherTapsWaitForItsReply) {
  answerInfo();
  // Without currency a paid hunt would be refused, so the request below can come from the free
  // hunt alone.
  self()["cash"] = 0;
  const std::size_t sent = posts();
  tap(panel->node("btHunt1"));
  EXPECT_EQ(chest(), kChestOpen);
  run(0.3);
  tap(panel->node("btHunt1"));  // during the chest's opening: the request path cannot see it yet
  EXPECT_EQ(posts(), sent);
  // 0.3 s and 0.5 s make 0.8 s since the first tap, past the 0.65 s delay. A hunt begun by the
  // second tap would be due at 0.95 s, within the later run.
  run(0.5);
  ASSERT_EQ(posts(), sent + 1);
  EXPECT_EQ(lastItem("times"), "1");
  tap(panel->node("btHunt10"));
  run(1);
  EXPECT_EQ(posts(), sent + 1);
  answerHunt(
      0, json::array({{{"prop_id", 100005}, {"num", 2}, {"obj", {{"id", 60}, {"prop_id", 100005}, {"amount", 2}}}}}), 0,
      json::array(), 1, 1);
  EXPECT_EQ(self()["cash"], 0);
  EXPECT_EQ(amountOf(100005), 2);
  // Counted by the panel, 0 + 1, while the free count comes from the reply: 1 a day less 1 used
  // leaves 0.
  EXPECT_EQ(panel->IndianaJonesInfo["today_used"], 1);
  EXPECT_EQ(textOf(*panel, "lbFreeTimeNum"), formatTextOf(text("GAL_find_desc9"), 0));
  // The last free hunt: the claim and the dot go at once.
  EXPECT_FALSE(registry.canReward(rowPos()));
  // Unlike the state reply, which clears the claim and leaves the dot, a hunt's reply removes
  // both.
  EXPECT_EQ(registry.noteNode(rowPos()), nullptr);
  run(2.5);
  EXPECT_EQ(chest(), kChestClosed);
  EXPECT_FALSE(panel->hunting);
}

// The idle fights' request may be out when the chest has opened: the hunt waits for its answer and goes out
// then, instead of being given up with the press lost and the free count left as it was.
TEST_F(HuntTest, AHuntWaitsForTheRequestOutWhenTheChestHasOpened) {
  answerInfo();
  const std::size_t sent = posts();
  tap(panel->node("btHunt1"));
  // Set by hand after the tap to play another request that is still out when the 0.65 s end.
  rig.path->NetWorkLock = true;
  run(1.5);
  EXPECT_EQ(posts(), sent) << "nothing goes out while the other request is";
  EXPECT_TRUE(panel->hunting);
  rig.path->NetWorkLock = false;
  // One short step is enough: the waiting hunt goes out by itself, with no new tap.
  run(0.1);
  ASSERT_EQ(posts(), sent + 1);
  EXPECT_EQ(lastItem("times"), "1");
  answerHunt(0, json::array(), 0, json::array(), 1, 1);
  EXPECT_EQ(textOf(*panel, "lbFreeTimeNum"), formatTextOf(text("GAL_find_desc9"), 0));
  EXPECT_FALSE(panel->hunting);
}

TEST_F(HuntTest, AWonPrizeGivesItsItemsOnlyAtOkAndNoneOfTheOrdinaryOnes) {
  // The free hunt is used, so this one costs 20 and leaves 80 of 100.
  answerInfo(9, 1);
  tap(panel->node("btHunt1"));
  run(1);
  answerHunt(
      20, json::array({{{"prop_id", 100005}, {"num", 2}, {"obj", {{"id", 60}, {"prop_id", 100005}, {"amount", 2}}}}}),
      1, json::array({{{"prop_id", 100010}, {"num", 1}, {"obj", {{"id", 61}, {"prop_id", 100010}, {"amount", 1}}}}}), 2,
      1);
  EXPECT_EQ(self()["cash"], 80);
  EXPECT_TRUE(popupShown());
  EXPECT_TRUE(shown("btTanOk"));
  EXPECT_FALSE(shown("btTanCancel"));
  // The ordinary item stands in the reply but is dropped because a prize was won. The prize waits
  // for the OK button, the one button this popup shows.
  EXPECT_EQ(amountOf(100005), 0);
  EXPECT_EQ(amountOf(100010), 0);
  tap(panel->node("btTanOk"));
  EXPECT_EQ(amountOf(100010), 1);
  EXPECT_EQ(amountOf(100005), 0);
  // The aim moves at OK too, from 1 to the 2 named in the reply, and the slots are redrawn.
  EXPECT_EQ(panel->IndianaJonesInfo["aim_adv_id"], 2);
  EXPECT_EQ(textOf(*panel, "lbNum1"), "x9000");
  EXPECT_FALSE(shown("saleComLayer2"));
}

TEST_F(HuntTest, TenHuntsAlwaysEndInThePrizePopupAndKeepTheStoredFreeCount) {
  answerInfo(20, 0);
  self()["cash"] = 200;
  tap(panel->node("btHunt10"));
  run(1);
  EXPECT_EQ(lastItem("times"), "10");
  // The reply says 3 free hunts used of 1 a day, which would show as -2, so the label stops at 0.
  // The stored count stays at 0, and that is why the claim mark remains.
  answerHunt(
      180, json::array({{{"prop_id", 100005}, {"num", 2}, {"obj", {{"id", 60}, {"prop_id", 100005}, {"amount", 2}}}}}),
      0, nullptr, 2, 3);
  EXPECT_EQ(self()["cash"], 20);
  EXPECT_EQ(amountOf(100005), 2);
  EXPECT_TRUE(popupShown());
  EXPECT_EQ(textOf(*panel, "lbremTimeNum"), formatTextOf(text("GAL_find_desc9"), 0));
  EXPECT_EQ(textOf(*panel, "lbFreeTimeNum"), formatTextOf(text("GAL_find_desc9"), 0));  // never below 0
  EXPECT_EQ(panel->IndianaJonesInfo["free_used_today"], 0);
  EXPECT_TRUE(registry.canReward(rowPos()));
  tap(panel->node("btTanOk"));  // nothing to collect; the aim moves
  EXPECT_EQ(panel->IndianaJonesInfo["aim_adv_id"], 2);
  // The day's hunts are used up now.
  const std::size_t sent = posts();
  // The stored count still has a free hunt, but 20 + 10 = 30 uses up the day, and the limit is
  // tested first.
  tap(panel->node("btHunt1"));
  EXPECT_EQ(posts(), sent);
  EXPECT_TRUE(noted("GAL_find_desc10"));
}

TEST_F(HuntTest, ARefusedHuntChangesNothingAndLetsTheNextHuntGo) {
  answerInfo(21, 1);
  // 21 used leaves 9. The 100 currency is also short of 180, yet the note is that of the daily
  // limit.
  tap(panel->node("btHunt10"));
  EXPECT_TRUE(noted("GAL_find_desc10"));
  tap(panel->node("btHunt1"));
  run(1);
  // ret is 0 here as in a success, so ret alone does not mark a hunt as done.
  answer({{"ret", 0}, {"msg", "busy"}});
  EXPECT_EQ(self()["cash"], 100);
  EXPECT_EQ(chest(), kChestOpen);
  EXPECT_EQ(panel->IndianaJonesInfo["today_used"], 21);
  const std::size_t sent = posts();
  // Goes out only if the refused reply has opened the hunt buttons again, although the chest still
  // stands open.
  tap(panel->node("btHunt1"));
  run(1);
  EXPECT_EQ(posts(), sent + 1);
}

}  // namespace
