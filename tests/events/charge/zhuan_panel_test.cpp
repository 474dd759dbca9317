// The turntable: the spins line, the one and ten spins with their conditions, the pointer's turn onto the drawn
// prize with the gains told at its end, a prize the wheel lacks, a turn that ends after the player left, and the
// red dot of the last spin.
#include "events/charge/turntable/zhuan_panel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "events/charge/charge_fixture.h"
#include "items/icon/bag_item.h"

namespace {

using chargetest::ChargeTest;
using nlohmann::json;

class ZhuanTest : public ChargeTest {
 protected:
  ZhuanPanel* wheel() {
    ActivityPanel* p = registry.panel(registry.position(ACT_KIND_ZHUAN));
    return p ? dynamic_cast<ZhuanPanel*>(p->object.get()) : nullptr;
  }
  double rest() const { return std::fmod(zhen->getRotation(), 360.0); }
  void openWheel() {
    open(ACT_KIND_ZHUAN);
    ASSERT_NE(wheel(), nullptr);
    zhen = wheel()->mActZhuanZhen;
  }
  json spinReply(int idx, int left, int count, const char* gainsKey = "item") {
    return {{gainsKey, json::array({{{"prop_id", 100002}, {"num", 300}, {"amount", 300}}})},
            {"idx", idx},
            {"left", left},
            {"count", count}};
  }
  engine::Sprite* zhen = nullptr;
};

TEST_F(ZhuanTest, TheSpinsLineAndThePrizesOfTheFirstOpening) {
  openWheel();
  EXPECT_TRUE(wheel()->mActZhuan->isVisible());
  EXPECT_EQ(wheel()->mActZhuanDesc3->getString(), text("GAL_zhuan_desc4") + " 9/10");
  for (engine::Node* holder : wheel()->mActZhuanItem) EXPECT_EQ(holder->getChildrenCount(), 1u);
  tab.resetActLayer();
  tap(showRow(ACT_KIND_ZHUAN));
  for (engine::Node* holder : wheel()->mActZhuanItem) EXPECT_EQ(holder->getChildrenCount(), 1u);  // built once
}

// Each prize wears the frame of its prop's quality, counted from 1 (grey) to 5 (gold): the frames stood one
// quality too high.
TEST_F(ZhuanTest, EachPrizeWearsTheFrameOfItsQuality) {
  json prizes = json::array();
  for (int id : {100005, 100003, 100002, 100008, 100001, 100005, 100003, 100002})
    prizes.push_back({{"prop_id", id}, {"num", 1}});
  data()["activity"]["daily_lottery"]["award"] = prizes;
  openWheel();
  std::vector<std::string> frames;
  for (engine::Node* holder : wheel()->mActZhuanItem)
    for (BagItem* icon : uitest::nodesOf<BagItem>(*holder))
      frames.push_back(icon->itemOutLine ? icon->itemOutLine->getSpriteFrameName() : "<none>");
  EXPECT_EQ(frames,
            (std::vector<std::string>{"frame_grey.png", "frame_green.png", "frame_blue.png", "frame_violet.png",
                                      "frame_yellow.png", "frame_grey.png", "frame_green.png", "frame_blue.png"}));
}

// Opening the panel brings the wheel in with its opening timeline and closes the home screen's more-menu; a refill
// while it shows (the end of a turn) does not play it again.
TEST_F(ZhuanTest, OpeningPlaysTheWheelsTimelineAndClosesTheMoreMenu) {
  start();
  frame->nav.onClickSeeMore();
  ASSERT_TRUE(frame->nav.IsOpenHomeMore);
  openWheel();
  EXPECT_FALSE(frame->nav.IsOpenHomeMore);
  engine::Node* wheelGroup = wheel()->node("mActZhuanWheel");
  ASSERT_NE(wheelGroup, nullptr);
  run(0.05);
  EXPECT_LT(wheelGroup->getScaleX(), 1) << "coming in";
  run(0.5);
  EXPECT_FLOAT_EQ(wheelGroup->getScaleX(), 1);
  tap(wheel()->btZhuanpan1);
  ok(spinReply(3, 8, 2));
  run(3.9);
  ASSERT_FALSE(wheel()->turning());
  EXPECT_FLOAT_EQ(wheelGroup->getScaleX(), 1) << "the refill at the turn's end plays nothing";
}

TEST_F(ZhuanTest, NineSpinsLeftRefuseTheTenButNotTheOne) {
  openWheel();
  const size_t before = posts();
  tap(wheel()->btZhuanpan10);
  EXPECT_EQ(posts(), before);
  tap(wheel()->btZhuanpan1);
  tap(wheel()->btZhuanpan1);  // pressed twice: one request
  EXPECT_EQ(posts(), before + 1);
  EXPECT_EQ(lastInterface(), "activity/lottery");
}

TEST_F(ZhuanTest, TheTurnEndsOnTheDrawnPrizeAndOnlyThenTellsTheGains) {
  openWheel();
  tap(wheel()->btZhuanpan1);
  ok(spinReply(3, 8, 2));
  // In the bag at once; the buttons are off for the turn.
  EXPECT_TRUE(wheel()->turning());
  EXPECT_FALSE(wheel()->btZhuanpan1->isEnabled());
  EXPECT_FALSE(wheel()->mActZhuanBack->isEnabled());
  EXPECT_EQ(registry.info(ACT_KIND_ZHUAN)->at("left"), 8);
  EXPECT_EQ(wheel()->mActZhuanDesc3->getString(), text("GAL_zhuan_desc4") + " 9/10");
  run(3.9);
  EXPECT_FALSE(wheel()->turning());
  EXPECT_NEAR(rest(), 90, 0.01);
  EXPECT_TRUE(wheel()->btZhuanpan1->isEnabled());
  EXPECT_EQ(wheel()->mActZhuanDesc3->getString(), text("GAL_zhuan_desc4") + " 8/10");
  // From 90 degrees onto prize 8.
  tap(wheel()->btZhuanpan1);
  ok(spinReply(8, 7, 3));
  run(4.2);
  EXPECT_NEAR(rest(), 315, 0.01);
}

TEST_F(ZhuanTest, TenSpinsStopOnTheRepliesOnePrize) {
  data()["activity"]["daily_lottery"]["left"] = 12;
  openWheel();
  tap(wheel()->btZhuanpan10);
  EXPECT_EQ(lastInterface(), "activity/lotteryTen");
  ok(spinReply(5, 2, 11, "items"));
  run(4.2);
  EXPECT_NEAR(rest(), 180, 0.01);
  EXPECT_EQ(wheel()->mActZhuanDesc3->getString(), text("GAL_zhuan_desc4") + " 2/13");
}

// Ten spins that draw the same prizes again tell each prize once with its amounts added (ten notes piled up over
// the wheel); an equipment record keeps its own line.
TEST_F(ZhuanTest, TenSpinsTellEachPrizeOnce) {
  data()["activity"]["daily_lottery"]["left"] = 12;
  openWheel();
  std::vector<std::string> told;
  userInfo->setNotes({{}, [&told](const std::vector<NoteLine>& lines) {
                        for (const NoteLine& l : lines) told.push_back(l.text);
                      }});
  tap(wheel()->btZhuanpan10);
  json items = json::array();
  for (int i = 0; i < 10; ++i)
    items.push_back(i % 3 == 0 ? json{{"prop_id", 100003},
                                      {"num", 5},
                                      {"obj", {{"id", 60}, {"prop_id", 100003}, {"amount", 5 * (i / 3 + 1)}}}}
                               : json{{"prop_id", 100002}, {"num", 100}});
  json reply = spinReply(5, 2, 11, "items");
  reply["items"] = items;
  ok(reply);
  run(4.2);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[0].find("*20"), std::string::npos) << told[0];
  EXPECT_NE(told[1].find("600"), std::string::npos) << told[1];
  const json withEquipment = sameGainsJoined(json::array(
      {{{"prop_id", 7}, {"num", 1}, {"obj", {{"attr", 1}}}}, {{"prop_id", 7}, {"num", 1}, {"obj", {{"attr", 2}}}}}));
  EXPECT_EQ(withEquipment.size(), 2u);
}

TEST_F(ZhuanTest, APrizeTheWheelLacksIsToldWithoutATurn) {
  openWheel();
  tap(wheel()->btZhuanpan1);
  ok(spinReply(9, 8, 2));
  EXPECT_FALSE(wheel()->turning());
  EXPECT_DOUBLE_EQ(zhen->getRotation(), 0);
  EXPECT_TRUE(wheel()->btZhuanpan1->isEnabled());
  EXPECT_EQ(wheel()->mActZhuanDesc3->getString(), text("GAL_zhuan_desc4") + " 8/10");
}

TEST_F(ZhuanTest, ATurnThatEndsAfterThePlayerLeftRedrawsNothing) {
  openWheel();
  tap(wheel()->btZhuanpan1);
  ok(spinReply(2, 8, 2));
  tab.resetActLayer();  // the player leaves for the list
  run(4.2);
  EXPECT_FALSE(wheel()->turning());
  EXPECT_FALSE(wheel()->mActZhuan->isVisible());
  EXPECT_TRUE(tab.mActMain->isVisible());
}

TEST_F(ZhuanTest, TheLastSpinRemovesTheDotAndARefusedSpinTurnsNothing) {
  data()["activity"]["daily_lottery"]["left"] = 1;
  start();
  ASSERT_TRUE(dot(ACT_KIND_ZHUAN));
  openWheel();
  tap(wheel()->btZhuanpan1);
  answer({{"ret", 1303}, {"msg", "no spins"}});
  EXPECT_FALSE(wheel()->turning());
  EXPECT_TRUE(dot(ACT_KIND_ZHUAN));
  tap(wheel()->btZhuanpan1);
  ok(spinReply(1, 0, 2));
  EXPECT_FALSE(dot(ACT_KIND_ZHUAN));
  run(4);
  const size_t before = posts();
  tap(wheel()->btZhuanpan1);
  EXPECT_EQ(posts(), before);
}

TEST_F(ZhuanTest, NoTimeLeftNoSpin) {
  data()["activity"]["daily_lottery"]["countdown"] = 0;
  openWheel();
  const size_t before = posts();
  tap(wheel()->btZhuanpan1);
  EXPECT_EQ(posts(), before);
  EXPECT_EQ(wheel()->lb_fkzzz_timenub->getString(), text("GAL_actStateFinish"));
}

}  // namespace
