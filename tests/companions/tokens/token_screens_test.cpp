// The hero-token screens: the screen's opening gate and guide steps, the accept and its refusals, the task list
// from the server's lists, the collect; the detail popup's accept, sale and way into the merge popup; the merge
// popup's grades, refusals, reply and its close over the screen.
#include <gtest/gtest.h>

#include "companions/wings_fixture.h"
#include "companions/tokens/hero_token_layer.h"
#include "companions/tokens/hero_token_merge_layer.h"
#include "companions/tokens/hero_token_task_layer.h"

namespace {

using wingstest::WingsTest;
using nlohmann::json;

class TokenScreensTest : public WingsTest {
 protected:
  HeroTokenTaskLayer* openScreen() {
    HeroTokenTaskLayer* s = HeroTokenTaskLayer::onMainHeroToken(tokenDeps());
    if (s) answerInfo(json::array());
    return s;
  }
  void answerInfo(const json& list) {
    ASSERT_EQ(lastInterface(), "wing/info");
    answer({{"token_infos", list}});
  }
  // The newest popup on the popup layer.
  engine::Node* topPopup() const { return popups()->getChildren().back().get(); }
};

TEST_F(TokenScreensTest, BelowLevelFortyOnlyTheNote) {
  self()["level"] = 39;
  EXPECT_EQ(HeroTokenTaskLayer::onMainHeroToken(tokenDeps()), nullptr);
  EXPECT_TRUE(notedKey("lb_wing_tishi"));
  EXPECT_EQ(popupCount(), 0u);
  EXPECT_TRUE(hooks.empty());
}

TEST_F(TokenScreensTest, OpeningReportsTheGuideClearsTheMarkAndCountsEveryStack) {
  HeroTokenTaskLayer* s = openScreen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(hooks, (std::vector<std::string>{"event onClickWanted", "step 41", "mark off", "hand 42"}));
  EXPECT_EQ(s->grades.lb_token_num[0]->getString(), "x5");
  EXPECT_EQ(s->grades.lb_token_num[1]->getString(), "x4");
  EXPECT_EQ(s->grades.lb_token_num[2]->getString(), "x0");
  EXPECT_EQ(s->grades.marked(), 1);
  EXPECT_EQ(s->lb_desc->getString(), "Accepted today: 0/5");
}

TEST_F(TokenScreensTest, AnAcceptTakesATokenRaisesTheQuotaAndAsksForTheList) {
  HeroTokenTaskLayer* s = openScreen();
  hooks.clear();
  tap(s->btAct);
  ASSERT_EQ(lastInterface(), "wing/tokenuse");
  EXPECT_EQ(lastItem("propId"), "100701");
  answer(json::object());
  EXPECT_EQ(amountOf(100701), 4);
  EXPECT_EQ(data()["wing"]["day_limit"], 1);
  EXPECT_EQ(s->lb_desc->getString(), "Accepted today: 1/5");
  EXPECT_TRUE(notedKey("wings_desc_tishi_7"));
  EXPECT_EQ(hooks, (std::vector<std::string>{"step 42", "event WantedToken_Accept", "pre 13", "main 29"}));
  answerInfo(json::array({{{"prop_id", 100701}, {"num", 0}, {"total", 200}}}));
  ASSERT_EQ(s->rows().size(), 1u);
  EXPECT_FALSE(s->rows()[0]->bt_lingqu->isEnabled());
}

TEST_F(TokenScreensTest, TheQuotaAndAnEmptyGradeRefuseOnTheDevice) {
  HeroTokenTaskLayer* s = openScreen();
  const size_t before = posts();
  tap(s->grades.btToken[2]);
  EXPECT_EQ(s->showtag, 3);
  EXPECT_EQ(s->grades.marked(), 3);
  tap(s->btAct);
  EXPECT_TRUE(notedKey("wings_desc_tishi_9"));
  data()["wing"]["day_limit"] = 5;
  hooks.clear();
  tap(s->grades.btToken[0]);
  tap(s->btAct);
  EXPECT_TRUE(notedKey("wings_desc_tishi_8"));
  EXPECT_EQ(hooks, (std::vector<std::string>{"step 42"}));
  EXPECT_EQ(posts(), before);
}

TEST_F(TokenScreensTest, AcceptingTheLastTokenOfAGradeShowsNoneAndKeepsTheGrade) {
  data()["bag_prop"] = json::array({{{"id", 9}, {"prop_id", 100702}, {"amount", 1}}});
  HeroTokenTaskLayer* s = openScreen();
  tap(s->grades.btToken[1]);
  tap(s->btAct);
  answer(json::object());
  EXPECT_EQ(userInfo->getPropByPropid(100702), nullptr);
  EXPECT_EQ(s->grades.lb_token_num[1]->getString(), "x0");
  EXPECT_EQ(s->grades.marked(), 2);
}

// With no bounty accepted the box says how to take one, inside the box; the first task takes its place.
TEST_F(TokenScreensTest, AnEmptyListSaysHowToAcceptABountyUntilATaskArrives) {
  HeroTokenTaskLayer* s = openScreen();
  ASSERT_NE(s, nullptr);
  auto* hint = dynamic_cast<engine::Label*>(s->ScrollLayer->getChildByName("lbNoBounty"));
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->getString(), lan.MultiLan("wing_token_desc"));
  const engine::Rect box = s->ScrollLayer->getWorldBoundingBox();
  const engine::Rect drawn = hint->getWorldBoundingBox();
  EXPECT_GE(drawn.minX(), box.minX());
  EXPECT_LE(drawn.maxX(), box.maxX());
  s->refreshScrol();
  answerInfo(json::array({{{"prop_id", 100701}, {"num", 20}, {"total", 200}}}));
  EXPECT_EQ(s->ScrollLayer->getChildByName("lbNoBounty"), nullptr);
}

TEST_F(TokenScreensTest, TheListTakesOnlyTheRecordsAndCollectIsOnForFinishedTasks) {
  HeroTokenTaskLayer* s = openScreen();
  EXPECT_TRUE(s->rows().empty());
  s->refreshScrol();
  answer({{"token_infos", nullptr}});
  EXPECT_TRUE(s->rows().empty());
  s->refreshScrol();
  answerInfo(json::array({{{"prop_id", 100701}, {"num", 200}, {"total", 200}}, nullptr,
                          {{"prop_id", 100702}, {"num", 399}, {"total", 400}}, {{"prop_id", 555}}}));
  ASSERT_EQ(s->rows().size(), 3u);
  EXPECT_TRUE(s->rows()[0]->bt_lingqu->isEnabled());
  EXPECT_FALSE(s->rows()[1]->bt_lingqu->isEnabled());
  EXPECT_EQ(s->rows()[1]->imBian->getSpriteFrameName(), "frame_green.png");
  EXPECT_EQ(s->rows()[1]->lbJindu->getString(), "Progress: 399/400");
  // The first row stands at the top of the list.
  EXPECT_GT(s->rows()[0]->bt_lingqu->convertToWorldSpace({0, 0}).y, s->rows()[1]->bt_lingqu->convertToWorldSpace({0, 0}).y);
  tap(s->rows()[0]->bt_lingqu);
  ASSERT_EQ(lastInterface(), "wing/tokenreward");
  EXPECT_EQ(lastItem("propId"), "100701");
  answer({{"items", json::array({{{"prop_id", 100700}, {"num", 5}, {"obj", {{"id", 1}, {"prop_id", 100700}, {"amount", 35}}}}})},
          {"wingInfo", json::array({{{"prop_id", 100702}, {"num", 399}, {"total", 400}}})}});
  EXPECT_EQ(amountOf(100700), 35);
  ASSERT_EQ(s->rows().size(), 1u);
  EXPECT_EQ(data()["wing"]["day_limit"], 0);
}

TEST_F(TokenScreensTest, TheMergePopupFromTheScreenStartsAtOneAndHandsTheGradeBackOnClose) {
  HeroTokenTaskLayer* s = openScreen();
  tap(s->grades.btToken[2]);
  tap(s->btMerge);
  HeroTokenMergeLayer* m = HeroTokenMergeLayer::of(*topPopup());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->showtag, 1);
  EXPECT_EQ(m->grades.marked(), 1);
  data()["bag_prop"].push_back({{"id", 20}, {"prop_id", 100703}, {"amount", 2}});
  tap(m->btnClose);
  run(0.05);
  EXPECT_EQ(s->grades.marked(), 3);
  EXPECT_EQ(s->grades.lb_token_num[2]->getString(), "x2");
}

TEST_F(TokenScreensTest, TheMergeRefusesInItsOrderAndAppliesTheReply) {
  popups()->addChild(HeroTokenMergeLayer::create(tokenDeps()));
  HeroTokenMergeLayer* m = HeroTokenMergeLayer::of(*topPopup());
  ASSERT_NE(m, nullptr);
  // Grade 1: five tokens in two stacks, 20 diamonds.
  EXPECT_EQ(m->needCash, 20);
  EXPECT_TRUE(m->layerLbDesc->isVisible());
  EXPECT_EQ(m->lb_token_desc[4]->getString(), "4 ( " + lan.MultiLan("wing_merge_desc_3") + "5 )");
  self()["cash"] = 19;
  tap(m->btMerge);
  EXPECT_TRUE(hooked("cash short"));
  self()["cash"] = 500;
  data()["bag_prop"][1]["amount"] = 0;
  m->TokenTabll[1] = 3;
  tap(m->btMerge);
  EXPECT_TRUE(notedKey("wings_desc_tishi_6"));
  EXPECT_EQ(posts(), 0u);
  m->TokenTabll[1] = 5;
  data()["bag_prop"][1]["amount"] = 3;
  tap(m->btMerge);
  ASSERT_EQ(lastInterface(), "wing/tokenmerge");
  EXPECT_EQ(lastItem("propId"), "100701");
  EXPECT_TRUE(hooked("event WantedToken_Craft"));
  // The four leave both stacks (three, then one of the second); the counts are the reply's.
  answer({{"newToken", json::array({{{"prop_id", 100702}, {"num", 1}, {"obj", {{"id", 4}, {"prop_id", 100702}, {"amount", 5}}}}})},
          {"cost_cash", 20},
          {"remine", 1}});
  EXPECT_EQ(amountOf(100701), 1);
  EXPECT_EQ(amountOf(100702), 5);
  EXPECT_EQ(self()["cash"], 480);
  EXPECT_EQ(m->grades.lb_token_num[0]->getString(), "x1");
  EXPECT_EQ(m->grades.lb_token_num[1]->getString(), "x5");
  EXPECT_TRUE(hooked("main 30"));
  EXPECT_TRUE(hooked("bag"));
  // The top grade: no price lines and no merge.
  tap(m->grades.btToken[4]);
  EXPECT_FALSE(m->btMerge->isEnabled());
  EXPECT_FALSE(m->layerLbDesc->isVisible());
  EXPECT_TRUE(m->lb_token_desc[7]->isVisible());
}

TEST_F(TokenScreensTest, AMergeThatLeavesNoneShowsNone) {
  popups()->addChild(HeroTokenMergeLayer::create(tokenDeps()));
  HeroTokenMergeLayer* m = HeroTokenMergeLayer::of(*topPopup());
  tap(m->grades.btToken[1]);
  tap(m->btMerge);
  answer({{"newToken", json::array({{{"prop_id", 100703}, {"num", 1}, {"obj", {{"id", 30}, {"prop_id", 100703}, {"amount", 1}}}}})},
          {"cost_cash", 40},
          {"remine", 0}});
  EXPECT_EQ(userInfo->getPropByPropid(100702), nullptr);
  EXPECT_EQ(m->grades.lb_token_num[1]->getString(), "x0");
  EXPECT_EQ(m->grades.lb_token_num[2]->getString(), "x1");
}

TEST_F(TokenScreensTest, TheDetailPopupFillsItsLinesAndAcceptsWithinTheQuota) {
  const json stack = data()["bag_prop"][2];
  popups()->addChild(HeroTokenLayer::create(tokenDeps(), stack));
  HeroTokenLayer* d = HeroTokenLayer::of(*topPopup());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->lbAimsDesc->getString(), "Defeat 200 monsters");
  EXPECT_EQ(d->lbRemindDesc->getString(), "Accepted 0/5");
  EXPECT_EQ(d->im_token_biankuang->getSpriteFrameName(), "frame_grey.png");
  EXPECT_FALSE(d->layerTan->isVisible());
  tap(d->btGet);
  ASSERT_EQ(lastInterface(), "wing/tokenuse");
  answer(json::object());
  EXPECT_EQ(amountOf(100701), 4);
  EXPECT_EQ(data()["wing"]["day_limit"], 1);
  run(0.05);
  EXPECT_EQ(popupCount(), 0u);
  EXPECT_TRUE(hooked("pre 13"));
  EXPECT_TRUE(hooked("main 29"));
  data()["wing"]["day_limit"] = 5;
  popups()->addChild(HeroTokenLayer::create(tokenDeps(), stack));
  const size_t before = posts();
  tap(HeroTokenLayer::of(*topPopup())->btGet);
  EXPECT_EQ(posts(), before);
  EXPECT_TRUE(notedKey("wings_desc_tishi_8"));
}

// Two stacks of one token: the sale lowers the stack that was tapped (instance id 3), not the first of its prop.
TEST_F(TokenScreensTest, ASaleTakesTheTokenFromTheStackWhoseIdWasSent) {
  popups()->addChild(HeroTokenLayer::create(tokenDeps(), data()["bag_prop"][2]));
  HeroTokenLayer* d = HeroTokenLayer::of(*topPopup());
  tap(d->btSell);
  EXPECT_TRUE(d->layerTan->isVisible());
  tap(d->btCloseTan);
  EXPECT_FALSE(d->layerTan->isVisible());
  tap(d->btSell);
  tap(d->btTanSell);
  ASSERT_EQ(lastInterface(), "wing/tokensell");
  EXPECT_EQ(lastItem("pid"), "3");
  answer({{"got_gold", 500}});
  EXPECT_EQ(data()["bag_prop"][1]["amount"], 3);
  EXPECT_EQ(data()["bag_prop"][2]["amount"], 1);
  EXPECT_EQ(self()["gold"], 100500);
  EXPECT_TRUE(notedKey("wing_sell_desc_2"));
}

TEST_F(TokenScreensTest, TheDetailPopupGivesWayToTheMergePopup) {
  popups()->addChild(HeroTokenLayer::create(tokenDeps(), data()["bag_prop"][1]));
  tap(HeroTokenLayer::of(*topPopup())->btAdd);
  run(0.05);
  ASSERT_EQ(popupCount(), 1u);
  HeroTokenMergeLayer* m = HeroTokenMergeLayer::of(*topPopup());
  ASSERT_NE(m, nullptr);
  tap(m->btnClose);
  run(0.05);
  EXPECT_EQ(popupCount(), 0u);
}

TEST_F(TokenScreensTest, RepliesWithMissingAndWrongFieldsCrashNothingAndClaimNothing) {
  HeroTokenTaskLayer* s = openScreen();
  for (const json& payload : {json(nullptr), json{{"token_infos", "x"}}, json{{"token_infos", json::array({1, "a"})}}}) {
    s->refreshScrol();
    answer(payload);
    EXPECT_TRUE(s->rows().empty()) << payload.dump();
  }
  const json bagBefore = data()["bag_prop"];
  s->collected(json{{"items", nullptr}, {"wingInfo", 4}});
  EXPECT_TRUE(s->rows().empty());
  EXPECT_EQ(data()["bag_prop"], bagBefore) << "no gain list, no gain";
  tap(s->btMerge);
  HeroTokenMergeLayer* m = HeroTokenMergeLayer::of(*topPopup());
  ASSERT_NE(m, nullptr);
  const double cash = self()["cash"].get<double>();
  const double grade2 = m->TokenTabll[2];
  tap(m->btMerge);
  ASSERT_EQ(lastInterface(), "wing/tokenmerge");
  // No token made, and a charge that is no number: the reply applies nothing rather than part of itself.
  const json bagNow = data()["bag_prop"];
  answer(json{{"newToken", nullptr}, {"cost_cash", "x"}});
  EXPECT_EQ(data()["bag_prop"], bagNow);
  EXPECT_EQ(self()["cash"], cash);
  EXPECT_EQ(m->TokenTabll[1], 5) << "not a count of 0";
  EXPECT_EQ(m->TokenTabll[2], grade2) << "no new token shown";
  EXPECT_EQ(m->grades.lb_token_num[0]->getString(), "x5");
  EXPECT_FALSE(hooked("main 30"));
  // The token made but no count of what is left: the count the removal leaves.
  tap(m->btMerge);
  answer({{"newToken",
           json::array({{{"prop_id", 100702}, {"num", 1}, {"obj", {{"id", 4}, {"prop_id", 100702}, {"amount", 5}}}}})},
          {"cost_cash", 20}});
  EXPECT_EQ(amountOf(100701), 1);
  EXPECT_EQ(m->TokenTabll[1], 1) << "what the bag holds, not a count of 0";
  EXPECT_EQ(m->TokenTabll[2], grade2 + 1);
}

}  // namespace
