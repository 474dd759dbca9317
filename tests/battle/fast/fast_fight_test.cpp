/*
 * Checks the quick fight from its price dialog to the report. The frame's button opens the dialog,
 * OK runs the guards on uses and cash and posts "pve/fast", and the reply is applied to the player
 * document before the report opens. Price, uses and colours are computed from the day, the VIP
 * level and the uses so far, so the tests set those and read the text again. A request in flight
 * blocks another one, which is why rows that send end with a refusal.
 */
#include "battle/fast/fast_fight.h"

#include <gtest/gtest.h>

#include "battle/reward/daily_limits.h"
#include "battle/screenshot_fixture.h"
#include "battle/stage_fixture.h"
#include "core/net/http_send.h"
#include "ui/toolkit/color_markup.h"

namespace {

using nlohmann::json;
using battletest::StageTest;

class FastFightTest : public StageTest {
 protected:
  std::string dialog() const { return joinSegments(fast->dialogText()); }
  // The segment that carries the uses left.
  engine::Color3 usesColour() {
    // The segment is found by its text. If none matches, black is returned, which is neither the
    // green nor the red a test expects, so the test fails.
    for (const ColorSegment& s : fast->dialogText())
      if (s.str == usesLeft()) return s.color;
    return engine::kBlack;
  }
  // Computed from the same allowance table as the game: 3 uses at VIP 0 with 3 spent gives "0".
  std::string usesLeft() {
    return jsonx::numberText(vipAllowance(&gameData, self()["vip"].get<double>(), "fast_fight") -
                             self()["fast_fight"].get<double>());
  }
  // The key stack 100009 comes with a gain of 0 and its amount after one box was opened, so a test
  // can tell in which order keys and gains were applied.
  json fastReply(double cash = 30) {
    return {{"cash", cash},
            {"fast_fight", 1},
            {"time", 7200},
            {"wnum", 200},
            {"lnum", 20},
            {"exp", 900},
            {"gold", 2000},
            {"expinfo", {{"exp", 10}, {"level", 33}, {"levelup", 1}, {"upLevelItems", json::array()}}},
            {"items", json::array({{{"prop_id", 100002}, {"num", 2000}},
                                   {{"prop_id", 100009}, {"num", 0}, {"obj", {{"id", 71}, {"prop_id", 100009}, {"amount", 2}}}}})},
            {"open_box_num", {1, 0, 0}},
            {"box_num", {1, 0, 0}},
            {"box_item", {json::array({{{"id", 100003}, {"num", 2}}}), nullptr, nullptr}},
            {"box_item_boxBlessing", {nullptr, nullptr, nullptr}},
            {"equip_num", {0, 0, 0, 0, 0}},
            {"sell", {0, 0, 0, 0, 0}}};
  }
};

TEST_F(FastFightTest, ThePriceFollowsTheDayAndTheUsesTheVipLevel) {
  struct Case {
    double day, used, vip;
    std::string price;  // a piece the price text shows
    bool green;
  };
  // A price follows the number of uses so far: 30, then 50, and 90 for the fourth. Day 8 halves
  // the 90 to 45 and still shows the full price beside it.
  const Case cases[] = {
      {3, 0, 0, ">30<", true},   // the first of the day at 30
      {3, 1, 0, ">50<", true},   // the second at 50
      {8, 3, 3, ">45<", true},   // day 8, the fourth at 90: half of it shown too
      {8, 3, 3, "of 90", true},
      {5, 0, 0, ">30<", true},
      {3, 3, 0, ">90<", false},  // VIP 0 allows 3: none left, in red
  };
  for (const Case& c : cases) {
    day = c.day;
    self()["fast_fight"] = c.used;
    self()["vip"] = c.vip;
    const std::vector<ColorSegment> segments = fast->dialogText();
    std::string marked;
    // Each segment that is not white is put between > and <, so ">30<" matches a coloured segment
    // that is exactly 30 and not a 30 inside other text.
    for (const ColorSegment& s : segments) marked += s.color == engine::kWhite ? s.str : ">" + s.str + "<";
    const std::string wanted = c.price == "of 90" ? "instead of 90" : c.price;
    EXPECT_NE(marked.find(wanted), std::string::npos) << c.day << "/" << c.used << ": " << marked;
    EXPECT_EQ(usesColour(), c.green ? COLOR_GREEN : COLOR_RED) << c.day << "/" << c.used;
  }
  day = 5;
  EXPECT_NE(dialog().find("Bonus day"), std::string::npos);
}

TEST_F(FastFightTest, TheButtonEndsTheGuideAndOpensTheDialog) {
  frame->seams.onBattleQuick();
  EXPECT_EQ(guideEnds, 1);
  EXPECT_NE(popupText().find(kh("title_battlefast")), std::string::npos);
  EXPECT_EQ(posts(), 0u) << "nothing is sent before OK";
  press("popup_ok");
  ASSERT_TRUE(sentTo("pve/fast"));
  EXPECT_NE(lastBody().find("id=1001"), std::string::npos) << "the idle pass";
}

TEST_F(FastFightTest, TheGuardsSendNothing) {
  struct Case {
    const char* name;
    double used, vip, cash;
    bool sent, payPrompt, cashNote;
  };
  // The first row lacks both a use and cash but gets only the VIP prompt, so the uses are checked
  // before the cash. At VIP 15 there is no prompt either. The last two rows put the cash one below
  // the price of 30 and exactly on it.
  const Case cases[] = {
      {"no use left, no cash either", 3, 0, 0, false, true, false},
      {"no use left at VIP 15", 18, 15, 9999, false, false, false},
      {"short of cash", 0, 0, 29, false, false, true},
      {"cash equal to the price", 0, 0, 30, true, false, false},
  };
  for (const Case& c : cases) {
    self()["fast_fight"] = c.used;
    self()["vip"] = c.vip;
    self()["cash"] = c.cash;
    const size_t before = posts();
    const int needs = cashNeeds;
    fast->sendQuickFight();
    EXPECT_EQ(posts() > before, c.sent) << c.name;
    EXPECT_EQ(popupText().find(kh("title_prompt")) != std::string::npos, c.payPrompt) << c.name;
    EXPECT_EQ(cashNeeds > needs, c.cashNote) << c.name;
    if (c.payPrompt) {
      EXPECT_NE(popupText().find("VIP 1 allows"), std::string::npos) << "the next level's uses";
    }
    while (popupCount() > 0) popups()->removeAllChildren();
    // Ends the request that the row sent, since one left in flight would block any later send.
    if (c.sent) refuse(12);
  }
}

// One of 3 keys is used, which leaves 2, and the reply's stack then sets 2; the other order would
// end at 1. The reply charges 25 where the dialog shows 30, so the 75 left can only come from the
// reply. The report also saw 75, so it opened after the cash was taken.
TEST_F(FastFightTest, TheReplyIsAppliedBeforeTheReportOpens) {
  giveStack(71, 100009, 3);
  self()["cash"] = 100;
  fast->sendQuickFight();
  answer(fastReply(25));
  EXPECT_EQ(self()["cash"], 75) << "the reply's cash, not the price shown";
  EXPECT_EQ(self()["fast_fight"], 1);
  ASSERT_EQ(levelInfos.size(), 1u);
  EXPECT_EQ(bagStack(100009)->value("amount", 0.0), 2) << "the key left before the stack the reply sent";
  EXPECT_EQ(tasks, (std::vector<std::string>{"pre 1 1", "index 4"}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reportCash[0], 75);
  EXPECT_EQ(reports[0].second, 1001);
  EXPECT_NE(popupText().find(kh("title_battlefast")), std::string::npos);
  EXPECT_TRUE(ctx.showOutlinePopup);
}

// The cash is still whole because nothing is charged when the request goes out.
TEST_F(FastFightTest, ARefusedReplyChangesNothing) {
  fast->sendQuickFight();
  refuse(7);
  EXPECT_EQ(self()["cash"], 860);
  EXPECT_TRUE(reports.empty());
}

// The second call comes before any reply, so a double press cannot pay for two quick fights.
TEST_F(FastFightTest, OkWhileARequestIsInFlightSendsNothing) {
  fast->sendQuickFight();
  fast->sendQuickFight();
  EXPECT_EQ(posts(), 1u);
}

using FastFightScreenshots = battletest::Screenshots<FastFightTest>;

// The dialog is confirmed by its own OK, so both pictures come from one pass through the real
// sequence.
TEST_F(FastFightScreenshots, DialogAndReport) {
  frame->seams.onBattleQuick();
  shoot("fast/dialog");
  press("popup_ok");
  answer(fastReply());
  shoot("fast/report");
}

}  // namespace
