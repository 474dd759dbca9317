// The wing screen: the redraw at the levels that matter, one attempt and its notes, the upgrade-all run and its
// ends, the luck bar, the pop-over's gallery, and the ranking page with short, long, null and refused replies.
#include "companions/wings/wing_layer.h"

#include <gtest/gtest.h>

#include "companions/wings_fixture.h"
#include "core/data/constants.h"
#include "support/screen_bounds.h"

namespace {

using wingstest::WingsTest;
using nlohmann::json;

class WingLayerTest : public WingsTest {
 protected:
  int starsShown(WingLayer& w) const {
    int n = 0;
    for (engine::Sprite* s : w.imStart) n += s->getChildByTag(1) != nullptr;
    return n;
  }
  // The reply of an attempt from the stored level for sect 1 at the row's price, succeeding or not.
  json reply(bool success, double luck) {
    const double lv = data()["wing"]["lv"].get<double>();
    const WingsRow row = *wingsRowOf(gameData, lv, 1);
    return {{"isSuccess", success ? 1 : 0}, {"lv", success ? lv + 1 : lv}, {"luck", luck},
            {"ctype", row.ctype},           {"cvalue", row.cvalue},        {"wing", row.wing}};
  }
};

TEST_F(WingLayerTest, AtLevelZeroNoStarsTheFirstStageAndTheFirstRowsPrice) {
  WingLayer* w = openWing();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(hooked("title off"));
  EXPECT_EQ(starsShown(*w), 0);
  EXPECT_EQ(w->im_wing_wings->getSpriteFrameName(), "tianyu_cb_1.png");
  EXPECT_EQ(w->lbWingNum->getString(), "30/5");
  EXPECT_EQ(w->lbWingNum->getColor(), COLOR_WHITE);
  EXPECT_EQ(w->lbCashNum->getString(), "100000/0");
  EXPECT_EQ(w->iconGold->getSpriteFrameName(), "icon_silver.png");
  EXPECT_TRUE(w->btUpdate->isEnabled());
}

// The screen stands in the equipment tab above the frame's tab bar: its panel, its buttons and the pop-over's
// close button stay clear of it, and the player's attributes read as whole points (the level-45 warrior's
// stamina grows by 3.5 a level).
TEST_F(WingLayerTest, NothingReachesUnderTheTabBarAndTheAttributesAreWholePoints) {
  WingLayer* w = openWing();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(testing_support::drawnUnderTabBar(*w->layerWing), std::vector<std::string>{});
  for (engine::Label* value : w->attrValue)
    EXPECT_EQ(value->getString().find('.'), std::string::npos) << value->getString();
  tap(w->btTan);
  ASSERT_TRUE(w->layerTan->isVisible());
  EXPECT_EQ(testing_support::drawnUnderTabBar(*w->layerTan), std::vector<std::string>{});
}

TEST_F(WingLayerTest, StarsAndStageFollowTheLevel) {
  const struct {
    double lv;
    int stars;
    const char* picture;
  } cases[] = {{10, 10, "tianyu_cb_1.png"}, {11, 1, "tianyu_cb_2.png"}, {49, 9, "tianyu_cb_5.png"}};
  for (const auto& c : cases) {
    data()["wing"]["lv"] = c.lv;
    WingLayer* w = openWing();
    EXPECT_EQ(starsShown(*w), c.stars) << c.lv;
    EXPECT_EQ(w->im_wing_wings->getSpriteFrameName(), c.picture) << c.lv;
  }
}

TEST_F(WingLayerTest, AtLevelFortyNineTheGainsAreTheTopRowMinusItsOwn) {
  data()["wing"]["lv"] = 49;
  WingLayer* w = openWing();
  const WingsRow a = *wingsRowOf(gameData, 49, 1), b = *wingsRowOf(gameData, 50, 1);
  EXPECT_EQ(w->bonusGain[0]->getString(), "+" + jsonx::numberText(b.hp - a.hp));
  EXPECT_EQ(w->bonusGain[2]->getString(), "+" + jsonx::numberText(b.damage - a.damage));
  EXPECT_TRUE(w->bonusGain[0]->isVisible());
}

TEST_F(WingLayerTest, AtTheTopLevelNoGainsBothButtonsOffAndTheTopPriceInRed) {
  data()["wing"]["lv"] = 50;
  WingLayer* w = openWing();
  EXPECT_EQ(starsShown(*w), 10);
  EXPECT_EQ(w->im_wing_wings->getSpriteFrameName(), "tianyu_cb_5.png");
  for (engine::Label* g : w->bonusGain) EXPECT_FALSE(g->isVisible());
  EXPECT_FALSE(w->btUpdate->isEnabled());
  EXPECT_FALSE(w->btUpdateAll->isEnabled());
  const WingsRow top = *wingsRowOf(gameData, 50, 1);
  EXPECT_EQ(w->lbWingNum->getString(), "30/" + jsonx::numberText(top.wing));
  EXPECT_EQ(w->lbWingNum->getColor(), COLOR_RED);
}

TEST_F(WingLayerTest, AFailedAttemptNotesTheLuckRiseChargesAndLeavesTheAttributes) {
  data()["wing"] = {{"lv", 3}, {"luck", 20}, {"day_limit", 0}};
  WingLayer* w = openWing();
  const double power = userAttr->getFightNum();
  tap(w->btUpdate);
  ASSERT_EQ(lastInterface(), "wing/upgrade");
  EXPECT_TRUE(hooked("step 52"));
  const json r = reply(false, 35);
  answer(r);
  EXPECT_TRUE(notedKey("wings_desc_tishi_1"));
  EXPECT_TRUE(noted(lan.MultiLan("wings_desc_tishi_2") + "+15"));
  EXPECT_TRUE(noted(lan.MultiLan("wings_desc_tishi_4") + jsonx::numberText(r["cvalue"].get<double>())));
  EXPECT_EQ(data()["wing"]["luck"], 35);
  EXPECT_EQ(data()["wing"]["lv"], 3);
  EXPECT_EQ(self()["gold"].get<double>(), 100000 - r["cvalue"].get<double>());
  EXPECT_EQ(amountOf(100700), 30 - r["wing"].get<double>());
  EXPECT_EQ(userAttr->getFightNum(), power);
  EXPECT_TRUE(hooked("main 31"));
  EXPECT_FALSE(hooked("type 7"));
}

TEST_F(WingLayerTest, ASuccessRecomputesTheAttributesAndTheWingQuests) {
  WingLayer* w = openWing();
  tap(w->btUpdate);
  answer(reply(true, 0));
  EXPECT_TRUE(notedKey("wings_desc_tishi_3"));
  EXPECT_EQ(data()["wing"]["lv"], 1);
  EXPECT_TRUE(hooked("type 7"));
  EXPECT_TRUE(hooked("main 31"));
  EXPECT_EQ(starsShown(*w), 1);
}

TEST_F(WingLayerTest, AnAttemptThePlayerCannotPayIsNotSent) {
  data()["bag_prop"] = json::array();
  WingLayer* w = openWing();
  tap(w->btUpdate);
  tap(w->btUpdateAll);
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(notedKey("wings_desc_tishi_6"));
  EXPECT_EQ(w->lbWingNum->getString(), "0/5");
}

// Feathers in two stacks: both count towards the price, as the server charges across stacks.
TEST_F(WingLayerTest, FeathersOfEveryStackCount) {
  data()["bag_prop"] = json::array({{{"id", 1}, {"prop_id", 100700}, {"amount", 3}}, {{"id", 2}, {"prop_id", 100700}, {"amount", 4}}});
  WingLayer* w = openWing();
  EXPECT_EQ(w->lbWingNum->getString(), "7/5");
  tap(w->btUpdate);
  EXPECT_EQ(posts(), 1u);
}

TEST_F(WingLayerTest, TheLastFeathersSpentLeaveTheBag) {
  data()["bag_prop"] = json::array({{{"id", 1}, {"prop_id", 100700}, {"amount", 5}}});
  WingLayer* w = openWing();
  tap(w->btUpdate);
  answer(reply(true, 0));
  EXPECT_EQ(userInfo->getPropByPropid(100700), nullptr);
  EXPECT_EQ(w->lbWingNum->getString().substr(0, 2), "0/");
}

// Means for a number of attempts: the run sends one request per reply while the next price can be met.
TEST_F(WingLayerTest, UpgradeAllStopsWhenThePriceCannotBeMetAfterTenRepliesOrAtTheTop) {
  const struct {
    double feathers;
    double startLevel;
    size_t requests;
    bool note;
  } cases[] = {{19, 0, 3, true}, {1000, 0, 10, false}, {100000, 46, 4, false}};
  for (const auto& c : cases) {
    rig.transport.posts.clear();
    data()["wing"] = {{"lv", c.startLevel}, {"luck", 0}, {"day_limit", 0}};
    data()["bag_prop"] = json::array({{{"id", 1}, {"prop_id", 100700}, {"amount", c.feathers}}});
    self()["cash"] = 100000;
    self()["gold"] = 1000000;
    const size_t shortNotes = notesOf(lan.MultiLan("wings_desc_tishi_6"));
    WingLayer* w = openWing();
    tap(w->btUpdateAll);
    for (size_t answered = 0; posts() > answered && answered < 12;) {
      answered = posts();
      answer(reply(true, 0));
    }
    EXPECT_EQ(posts(), c.requests) << c.feathers << " " << c.startLevel;
    EXPECT_EQ(notesOf(lan.MultiLan("wings_desc_tishi_6")) > shortNotes, c.note) << c.feathers;
    EXPECT_FALSE(w->runReplies().has_value());
    removeSelf(wingRoot);
    run(0.05);
  }
}

TEST_F(WingLayerTest, ARefusedReplyEndsTheRunAndChangesNothing) {
  WingLayer* w = openWing();
  tap(w->btUpdateAll);
  answer(json::object(), 1202);
  EXPECT_EQ(posts(), 1u);
  EXPECT_EQ(amountOf(100700), 30);
  EXPECT_EQ(data()["wing"]["lv"], 0);
  EXPECT_FALSE(hooked("main 31"));
}

TEST_F(WingLayerTest, TheLuckBarStaysWithinItsRange) {
  data()["wing"]["luck"] = 40;
  WingLayer* w = openWing();
  ASSERT_NE(w->progressBar, nullptr);
  EXPECT_EQ(w->progressBar->getPercentage(), 40);
  tap(w->btUpdate);
  answer(reply(false, 400));
  EXPECT_EQ(w->progressBar->getPercentage(), 100);
  tap(w->btUpdate);
  answer(reply(false, -5));
  EXPECT_EQ(w->progressBar->getPercentage(), 0);
}

TEST_F(WingLayerTest, TheGalleryShowsAStageOfTenLevelsWithItsMark) {
  WingLayer* w = openWing();
  tap(w->btTan);
  EXPECT_FALSE(w->layerWing->isVisible());
  EXPECT_TRUE(w->layerPic->isVisible());
  EXPECT_FALSE(w->btPic->isEnabled());
  tap(w->btPicWings[2]);
  EXPECT_EQ(w->im_tan_wings->getSpriteFrameName(), "tianyu_cb_3.png");
  EXPECT_NE(w->btPicWings[2]->getChildByTag(1), nullptr);
  EXPECT_EQ(w->btPicWings[0]->getChildByTag(1), nullptr);
  EXPECT_EQ(w->picValue[0]->getString(), jsonx::numberText(wingsRowOf(gameData, 30, 1)->hp));
  tap(w->btTanClose);
  EXPECT_TRUE(w->layerWing->isVisible());
  tap(w->mActPayBack);
  EXPECT_TRUE(hooked("title on"));
}

// The equipment tab empties its wing host when it is left: the screen goes without its back steps, and a reply
// that comes after it is gone changes nothing.
// The server has made the attempt whether or not the screen still stands: the document follows it, but no back
// step runs and no run goes on.
TEST_F(WingLayerTest, AScreenRemovedWithItsHostRunsNoBackStepsYetItsLateReplyIsApplied) {
  WingLayer* w = openWing();
  tap(w->btUpdateAll);
  hooks.clear();
  removeSelf(wingRoot);
  run(0.05);
  const size_t sent = posts();
  answer(reply(true, 0));
  EXPECT_FALSE(hooked("title on"));
  EXPECT_EQ(data()["wing"]["lv"], 1);
  EXPECT_EQ(amountOf(100700), 25);
  EXPECT_TRUE(hooked("main 31"));
  EXPECT_EQ(posts(), sent) << "the run ends with its screen";
}

TEST_F(WingLayerTest, AReplysLevelStaysInsideTheWingsTable) {
  WingLayer* w = openWing();
  tap(w->btUpdate);
  json r = reply(true, 0);
  r["lv"] = 99;
  answer(r);
  EXPECT_EQ(data()["wing"]["lv"], kWingLevelMax);
  EXPECT_FALSE(w->btUpdate->isEnabled()) << "drawn at the top level";
}

json rankList(int n) {
  json list = json::array();
  for (int i = 1; i <= n; ++i)
    list.push_back({{"uid", 500 + i}, {"UName", "P" + std::to_string(i)}, {"role", 2}, {"sex", 1}, {"wing_lv", 50 - i % 50}});
  return list;
}

TEST_F(WingLayerTest, TheRankingBuildsARowPerEntryUpToAHundredWithMedalsForTheFirstThree) {
  WingLayer* w = openWing();
  tap(w->btTan);
  tap(w->btRank);
  ASSERT_EQ(lastInterface(), "wing/rank");
  answer({{"rank", rankList(2)}});
  ASSERT_EQ(w->rankRows().size(), 2u);
  EXPECT_TRUE(w->layerRank->isVisible());
  EXPECT_FALSE(w->btRank->isEnabled());
  EXPECT_EQ(w->rankRows()[0]->im_rank->getSpriteFrameName(), "tianyu_paihang1.png");
  EXPECT_EQ(w->rankRows()[1]->im_rank->getSpriteFrameName(), "tianyu_paihang2.png");
  EXPECT_EQ(w->rankRows()[0]->lb_rank->getString(), lan.MultiLan("lan_rank") + ":1");
  tap(w->rankRows()[0]->btHead);
  EXPECT_TRUE(hooked("detail 501"));
  // A null list leaves the rows of the earlier reply.
  tap(w->btPic);
  tap(w->btRank);
  answer({{"rank", nullptr}});
  EXPECT_EQ(w->rankRows().size(), 2u);
  tap(w->btPic);
  tap(w->btRank);
  answer({{"rank", rankList(150)}});
  ASSERT_EQ(w->rankRows().size(), kWingRankMaxRows);
  EXPECT_FALSE(w->rankRows()[3]->im_rank->isVisible());
}

TEST_F(WingLayerTest, ARefusedRankingKeepsTheGalleryAndItsButtons) {
  WingLayer* w = openWing();
  tap(w->btTan);
  tap(w->btRank);
  answer(json::object(), 1004);
  EXPECT_TRUE(w->layerPic->isVisible());
  EXPECT_FALSE(w->layerRank->isVisible());
  EXPECT_TRUE(w->btRank->isEnabled());
}

TEST_F(WingLayerTest, RepliesWithMissingAndWrongFieldsCrashNothing) {
  WingLayer* w = openWing();
  for (const json& payload : {json(nullptr), json::object(), json{{"lv", "x"}, {"luck", json::array()}},
                              json{{"isSuccess", 1}, {"wing", -3}}}) {
    tap(w->btUpdate);
    answer(payload);
  }
  tap(w->btTan);
  for (const json& payload : {json(nullptr), json{{"rank", 7}}, json{{"rank", json::array({1, nullptr, "x"})}}}) {
    tap(w->btRank);
    answer(payload);
    tap(w->btPic);
  }
  EXPECT_TRUE(w->rankRows().empty());
}

}  // namespace
