/*
 * Checks how a boss is fought or swept and how a missing attempt is made up for by a ticket or a
 * purchase. A choice made with boss_num at 0 opens a dialog, its OK sends the request, and the
 * reply changes the player document and then resumes the choice: the frame's boss button fills the
 * loop's queue, a sweep posts "pve/fastboss". The tests act on one shared document and bag and
 * read what the fixture recorded. A request has to be answered or refused before the next one can
 * go out.
 */
#include "battle/boss/boss_attempts.h"

#include <gtest/gtest.h>

#include "battle/screenshot_fixture.h"
#include "battle/stage_fixture.h"

namespace {

using nlohmann::json;
using battletest::StageTest;

// The figures overlap on purpose. The 5 pieces of 100003 include the 2 from the opened box, and
// the stack of 100010 comes with a gain of 0 and the amount it has after one key was used.
json sweepReward() {
  return {{"exp", 300},
          {"gold", 900},
          {"expinfo", {{"exp", 50}, {"level", 32}, {"levelup", 0}}},
          {"items", json::array({{{"prop_id", 100002}, {"num", 900}},
                                 {{"prop_id", 100003}, {"num", 5}, {"obj", {{"id", 73}, {"prop_id", 100003}, {"amount", 5}}}},
                                 {{"prop_id", 100010}, {"num", 0}, {"obj", {{"id", 72}, {"prop_id", 100010}, {"amount", 1}}}}})},
          {"box_num", {0, 1, 0}},
          {"open_box_num", {0, 1, 0}},
          {"box_item", {nullptr, json::array({{{"id", 100003}, {"num", 2}}}), nullptr}},
          {"box_item_boxBlessing", {nullptr, nullptr, nullptr}}};
}

class BossTest : public StageTest {
 protected:
  // The pass id of the boss the loop fights next, or 0 when none is queued.
  int queued() { return view->loop().targets.bFightWithBoss; }
};

TEST_F(BossTest, WithAttemptsLeftTheBossIsQueuedForTheLoop) {
  frame->seams.onFightBoss();
  EXPECT_EQ(queued(), 1005) << "the highest opened pass";
  EXPECT_TRUE(view->NextFightLabel()->isVisible());
  EXPECT_EQ(popupCount(), 0u);
  EXPECT_EQ(self()["boss_num"], 3) << "no attempt is spent by the choice";
}

// The dialog offered depends on the amount and not on the stack being there: a stack of 0 leads to
// the purchase just as an empty bag does.
TEST_F(BossTest, WithoutAttemptsATicketComesBeforeThePurchase) {
  struct Case {
    const char* name;
    double ticketAmount;  // -1: no ticket stack
    const char* offered;  // a text of the dialog
  };
  const Case cases[] = {
      {"one ticket", 1, "boss tickets"},
      {"a stack of 0", 0, "Buy boss attempt"},
      {"no stack", -1, "Buy boss attempt"},
  };
  for (const Case& c : cases) {
    data()["bag_prop"] = json::array();
    if (c.ticketAmount >= 0) giveStack(50, PROP_ID_BOSS_NUM, c.ticketAmount);
    self()["boss_num"] = 0;
    // The dialog of the row before would otherwise still be part of popupText() and could satisfy
    // this row's search.
    popups()->removeAllChildren();
    frame->seams.onFightBoss();
    EXPECT_NE(popupText().find(c.offered), std::string::npos) << c.name << ": " << popupText();
    EXPECT_EQ(queued(), 0) << c.name;
    EXPECT_EQ(view->NextFightLabel()->getString(), "") << c.name;
  }
}

TEST_F(BossTest, AUsedTicketAddsAttemptsAndResumesTheSweep) {
  giveStack(50, PROP_ID_BOSS_NUM, 2);
  self()["boss_num"] = 0;
  boss->onFarmChoosed(1002);
  press("popup_ok");
  ASSERT_TRUE(sentTo("item/use"));
  EXPECT_NE(lastBody().find("id=50"), std::string::npos);
  EXPECT_NE(lastBody().find("n=1"), std::string::npos);
  // The request named stack 50, so a reply for stack 51 neither adds an attempt nor resumes the
  // sweep, and the count of posts stays at 1.
  answer({{"id", 51}, {"n", 1}});
  EXPECT_EQ(self()["boss_num"], 0) << "a reply about another stack changes nothing";
  EXPECT_EQ(posts(), 1u);

  // The ignored reply has still ended its request, so the same choice can be made and sent again.
  boss->onFarmChoosed(1002);
  press("popup_ok");
  answer({{"id", 50}, {"n", 1}});
  EXPECT_EQ(bagStack(PROP_ID_BOSS_NUM)->value("amount", 0.0), 1);
  EXPECT_EQ(self()["boss_num"], 1);
  EXPECT_EQ(tasks, (std::vector<std::string>{"index 3"}));
  EXPECT_TRUE(sentTo("pve/fastboss")) << "the sweep goes on at once";
  EXPECT_NE(lastBody().find("id=1002"), std::string::npos);
}

TEST_F(BossTest, APendingBossFightResumesIntoTheQueue) {
  // With a single ticket the amount falls to 0 and the stack itself is removed. The choice came
  // from the frame's boss button, so it resumes as a queued pass and not as a sweep.
  giveStack(50, PROP_ID_BOSS_NUM, 1);
  self()["boss_num"] = 0;
  frame->seams.onFightBoss();
  press("popup_ok");
  answer({{"id", 50}, {"n", 1}});
  EXPECT_EQ(bagStack(PROP_ID_BOSS_NUM), nullptr) << "the last ticket leaves the bag";
  EXPECT_EQ(queued(), 1005);
}

// The dialog opens even at the day's limit; the limit and then the cash are judged when OK is
// pressed. The limit rows have plenty of cash so that only the limit can stop them, and the last
// two rows put the cash one below the price and exactly on it.
TEST_F(BossTest, ThePurchaseChecksTheDayAndTheCurrencyOnOk) {
  struct Case {
    const char* name;
    double vip, bought, cash;
    bool sent, payPrompt, limitNote, cashNote;
  };
  const Case cases[] = {
      {"VIP 0 at its limit", 0, 2, 9999, false, true, false, false},
      {"VIP 15 at its limit", 15, 17, 9999, false, false, true, false},
      {"purchase 3 at 100 with 99", 3, 2, 99, false, false, false, true},
      {"purchase 3 at 100 with 100", 3, 2, 100, true, false, false, false},
  };
  for (const Case& c : cases) {
    self()["vip"] = c.vip;
    self()["buy_boss_num"] = c.bought;
    self()["cash"] = c.cash;
    popups()->removeAllChildren();
    // The layer pointer can be null, hence the test. Old notes are cleared because the search for
    // the limit note covers the whole scene.
    if (engine::Node* notes = ctx.roots.NOTE_LAYER.get()) notes->removeAllChildren();
    // Posts and cash notices add up over the rows, so each row compares with the counts taken
    // before it.
    const size_t before = posts();
    const int needs = cashNeeds;
    boss->onMapBuy();
    if (std::string(c.name).find("purchase 3") == 0) {
      EXPECT_NE(popupText().find("no. 3"), std::string::npos) << c.name;
      EXPECT_NE(popupText().find("100"), std::string::npos) << c.name;
    }
    press("popup_ok");
    EXPECT_EQ(posts() > before, c.sent) << c.name;
    EXPECT_EQ(popupText().find(kh("title_prompt")) != std::string::npos, c.payPrompt) << c.name;
    if (c.payPrompt) {
      EXPECT_NE(popupText().find("VIP 1 may buy"), std::string::npos);
    }
    EXPECT_EQ(uitest::labelWithText(*scene, t("map_desc2")) != nullptr, c.limitNote) << c.name;
    EXPECT_EQ(cashNeeds > needs, c.cashNote) << c.name;
    if (c.sent) refuse(9);
  }
}

// The reply carries no cash, so the price is the client's own: 500 less 100 for the second
// purchase leaves 400. The counters, in contrast, are taken from the reply.
TEST_F(BossTest, APurchaseFromASweepPaysItsPriceTakesTheCountsAndSweeps) {
  self()["boss_num"] = 0;
  self()["buy_boss_num"] = 1;
  self()["vip"] = 1;
  self()["cash"] = 500;
  boss->onFarmChoosed(1003);
  press("popup_ok");
  ASSERT_TRUE(sentTo("shop/buybossnum"));
  answer({{"boss_num", 1}, {"buy_boss_num", 2}});
  EXPECT_EQ(self()["cash"], 400) << "the price of purchase 2";
  EXPECT_EQ(self()["boss_num"], 1);
  EXPECT_EQ(self()["buy_boss_num"], 2);
  EXPECT_TRUE(sentTo("pve/fastboss"));
}

// The first purchase costs 50, which takes the fixture's 860 to 810. The single post shows that no
// sweep followed.
TEST_F(BossTest, ThePurchaseFromTheHeaderResumesNothing) {
  boss->onMapBuy();
  press("popup_ok");
  answer({{"boss_num", 4}, {"buy_boss_num", 1}});
  EXPECT_EQ(self()["boss_num"], 4);
  EXPECT_EQ(self()["cash"], 810);
  EXPECT_EQ(posts(), 1u);
  EXPECT_EQ(queued(), 0);
}

// Each of these spends premium currency or an attempt: a second press before the reply sends nothing.
TEST_F(BossTest, ASecondPressBeforeTheReplySendsOneRequest) {
  boss->onFarmChoosed(1002);
  boss->onFarmChoosed(1002);
  EXPECT_EQ(posts(), 1u) << "sweep";
  // Refusing the sweep frees the way for the purchase; the total of 2 is then one sweep and one
  // purchase.
  refuse(3);
  boss->onMapBuy();
  press("popup_ok");
  boss->onMapBuy();
  press("popup_ok");
  EXPECT_EQ(posts(), 2u) << "purchase";
}

// The order shows in the keys: 2 less the one used is 1, and the reply's stack then sets 1.
// Applying the gains first would set 1 and then take the key from it, leaving 0.
TEST_F(BossTest, TheSweepSpendsAnAttemptTakesTheKeysThenTheGains) {
  giveStack(72, 100010, 2);
  // The map is opened first so that its attempt label and its rows exist when the reply updates
  // them.
  openMap();
  boss->onFarmChoosed(1002);
  answer(sweepReward());
  EXPECT_EQ(self()["boss_num"], 2);
  EXPECT_EQ(map->mMapDesc3->getString(), "2");
  EXPECT_EQ(bagStack(100010)->value("amount", 0.0), 1) << "the key before the stack the reply sent";
  EXPECT_EQ(levelInfos.size(), 1u);
  EXPECT_EQ(tasks, (std::vector<std::string>{"index 2"}));
  const std::string text = boss->sweepText(sweepReward()).plain();
  EXPECT_NE(text.find(t("lan_get") + t("prop_name_100003") + ": 3"), std::string::npos)
      << "the two from the box come with the box's line: " << text;
  EXPECT_NE(text.find("Opened the "), std::string::npos);
  EXPECT_NE(popupText().find(kh("title_cleanboss")), std::string::npos);
  EXPECT_EQ(map->rows().size(), 5u) << "the list stays under the popup";
}

// The separator and line break after the win remain although no experience or silver follows them.
TEST_F(BossTest, ASweepWithoutExpAndGoldStartsWithTheWinAlone) {
  json reward = {{"expinfo", {{"exp", 1}, {"level", 32}, {"levelup", 0}}}, {"items", json::array()}};
  EXPECT_EQ(boss->sweepText(reward).plain(), t("GBLa_battleResult_4") + ", \n");
}

// The attempt is taken when the reply arrives and not when the request is sent, so a refusal has
// nothing to give back.
TEST_F(BossTest, ARefusedSweepChangesNothing) {
  boss->onFarmChoosed(1002);
  refuse(5);
  EXPECT_EQ(self()["boss_num"], 3);
  EXPECT_EQ(popupCount(), 0u);
}

using BossScreenshots = battletest::Screenshots<BossTest>;

TEST_F(BossScreenshots, PurchaseAndSweep) {
  openMap();
  boss->onMapBuy();
  shoot("boss/purchase");
  // Removes the purchase dialog so that the second picture shows the sweep's popup alone.
  popups()->removeAllChildren();
  boss->onFarmChoosed(1002);
  answer(sweepReward());
  shoot("boss/sweep");
}

}  // namespace
