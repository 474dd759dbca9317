// Companion star-up: the preview's walk through the star rows, the quota tiers, the counts sent, putting pills
// in and out within the day's quota, and the reply on the companion of the opening.
#include <gtest/gtest.h>

#include "companions/growth_fixture.h"
#include "companions/starup/hero_starup_layer.h"

namespace {

using companiontest::GrowthTest;
using nlohmann::json;

// Rows of star levels 0..10 needing 10, 20, .. 110 to rise.
json rows() {
  json r = json::array();
  for (int s = 0; s <= 10; ++s) r.push_back({{"exp", 10 * (s + 1)}});
  return r;
}

TEST(StarRules, ThePreviewWalksTheRowsAndBackExactly) {
  struct Case {
    StarPreview from;
    int current;
    double delta;
    StarPreview want;
  };
  const Case cases[] = {
      {{0, 0, 10}, 0, 5, {0, 5, 10}},
      {{0, 5, 10}, 0, 5, {1, 0, 20}},
      {{0, 5, 10}, 0, 40, {2, 15, 30}},         // 45 = 10 + 20 + 15
      {{2, 15, 30}, 0, -40, {0, 5, 10}},      // back where it came from
      {{1, 0, 20}, 1, -3, {1, -3, 20}},       // never below the current level
      {{9, 95, 100}, 0, 1000, {10, 995, 110}},  // at 10 the rest stays in e
  };
  const json r = rows();
  for (const Case& c : cases) {
    StarPreview p = c.from;
    expChange(r, p, c.current, c.delta);
    EXPECT_EQ(p, c.want) << c.delta;
  }
}

TEST(StarRules, QuotaTiersAndTheCountsSent) {
  for (auto [vip, tier] : {std::pair{0.0, 4}, {3.0, 4}, {4.0, 9}, {8.0, 9}, {9.0, 13}, {12.0, 13}})
    EXPECT_EQ(starQuotaTier(vip), tier) << vip;
  std::array<PillSlot, 4> eat{};
  eat[0] = {100302, 1};
  eat[2] = {100304, 3};
  EXPECT_EQ(starNumParam(eat), "3,0,1,0");
  EXPECT_EQ(starNumParam({}), "0,0,0,0");
}

TEST(StarRules, TheReplyIsCheckedBeforeAnyOfItIsApplied) {
  const StarReply whole =
      starReplyOf({{"star_level", 3},
                   {"star_exp", 7},
                   {"pill_use", 4},
                   {"use_items", {{{"prop_id", 100301}, {"num", 2}}, {{"prop_id", 100302}, {"num", 0}}}}});
  EXPECT_EQ(whole.level, 3);
  EXPECT_EQ(whole.exp, 7);
  EXPECT_EQ(whole.pillsToday, 4);
  ASSERT_EQ(whole.used.size(), 1u) << "nothing to take for a count of 0";
  EXPECT_EQ(whole.used[0].propId, 100301);
  // The star table has rows 0 to 10: a level beyond them is held at its ends.
  EXPECT_EQ(starReplyOf({{"star_level", 99}}).level, HERO_STAR_MAX);
  EXPECT_EQ(starReplyOf({{"star_level", -3}}).level, 0);
  // One spent entry that is no prop and count: no pill leaves the bag rather than some of them.
  const StarReply torn =
      starReplyOf({{"use_items", {{{"prop_id", 100301}, {"num", 2}}, {{"prop_id", "x"}, {"num", 1}}}}});
  EXPECT_TRUE(torn.used.empty());
  const StarReply none = starReplyOf({{"star_level", "3"}, {"pill_use", -1}});
  EXPECT_FALSE(none.level);
  EXPECT_FALSE(none.exp);
  EXPECT_FALSE(none.pillsToday);
}

class StarUp : public GrowthTest {
 protected:
  json props() override {
    return json::array({bagtest::stack(80, 100301, 5), bagtest::stack(81, 100303, 2)});
  }
  HeroStarupLayer* open() {
    showFirst();
    press(page().mHeroButtonStarup);
    return top<HeroStarupLayer>();
  }
};

TEST_F(StarUp, TheOwnedRowHoldsTheWeakestLeftAndPillsGoInAndOut) {
  HeroStarupLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->prepareArr().size(), 2u);
  EXPECT_EQ(popup->prepareArr()[0].id, 100303) << "PILL_ID_ARR order, best first";
  // Place 1 is the weakest held kind (100301), place 2 the best (100303).
  press(popup->ownButtons[1]);
  press(popup->ownButtons[0]);
  press(popup->ownButtons[0]);
  EXPECT_EQ(popup->eatArr()[0].id, 100303);
  EXPECT_EQ(popup->eatArr()[1].id, 100301);
  EXPECT_EQ(popup->eatArr()[1].num, 2);
  const StarPreview afterIn = popup->preview();
  EXPECT_GT(afterIn.level, 0) << "100 + 2 x 10 experience from star 0";
  press(popup->eatButtons[0]);
  EXPECT_EQ(popup->eatArr()[0].id, 0) << "taken out; slots do not move together";
  press(popup->ownButtons[1]);
  EXPECT_EQ(popup->eatArr()[0].id, 100303) << "the first empty slot";
  EXPECT_EQ(popup->preview(), afterIn);
}

TEST_F(StarUp, QuickPutFillsTheQuotaBestKindFirstAndThenRefuses) {
  self()["hero_star"]["hero_11"] = 47;  // VIP 3: 50 a day, three left
  HeroStarupLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->leftEatCount(), 3);
  popup->quickPutFunc();
  frame_();
  EXPECT_EQ(popup->eatArr()[0].id, 100303);
  EXPECT_EQ(popup->eatArr()[0].num, 2);
  EXPECT_EQ(popup->eatArr()[1].id, 100301);
  EXPECT_EQ(popup->eatArr()[1].num, 1);
  EXPECT_EQ(popup->leftEatCount(), 0);
  const size_t popups = popupCount();
  popup->quickPutFunc();
  frame_();
  EXPECT_EQ(popupCount(), popups + 1) << "VIP 3: the recharge offer";
  closeTopPopupOnBack();
  frame_();
  press(popup->ownButtons[0]);
  EXPECT_EQ(popupCount(), popups + 1) << "a tap on an owned pill is refused the same way";
}

// The day's count is the server's: one below none leaves the day's quota, never more (a quick put-in takes a step
// per pill held, and a stack may hold millions).
TEST_F(StarUp, ADayCountBelowNoneLeavesTheDaysQuota) {
  for (const double today : {-3.0, -1e12}) {
    SCOPED_TRACE(today);
    self()["hero_star"]["hero_11"] = today;
    HeroStarupLayer* popup = open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->leftEatCount(), 50) << "VIP 3: 50 a day";
    closeTopPopupOnBack();
    frame_();
  }
}

TEST_F(StarUp, BelowLevelTwentyOrWithNothingPutInNothingIsSent) {
  setLevel(19);
  HeroStarupLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  const size_t sent = posts();
  press(popup->ownButtons[0]);
  popup->sendStarupFunc();
  EXPECT_TRUE(noted("GHL_star_desc8"));
  setLevel(32);
  press(popup->eatButtons[0]);
  popup->sendStarupFunc();
  EXPECT_TRUE(noted("GHL_star_desc5"));
  EXPECT_EQ(posts(), sent);
}

TEST_F(StarUp, TheReplyMovesTheStarsTakesThePillsAndRecomputesOnANewStar) {
  HeroStarupLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  press(popup->ownButtons[1]);
  press(popup->ownButtons[1]);
  press(popup->ownButtons[0]);
  press(popup->btStarup);
  EXPECT_EQ(lastInterface(), "hire/star");
  EXPECT_EQ(lastItem("hero"), "11");
  EXPECT_EQ(lastItem("num"), "0,2,0,1");
  const double hpBefore = userAttr->getHeroAttrTable(11)->value("hp");
  answer(ok({{"star_level", 2}, {"star_exp", 12}, {"pill_use", 5},
             {"use_items", {{{"prop_id", 100303}, {"num", 2}}, {{"prop_id", 100301}, {"num", 1}}}}}));
  EXPECT_EQ((*hero(11))["star_level"], 2);
  EXPECT_EQ((*hero(11))["star_exp"], 12);
  EXPECT_EQ(self()["hero_star"]["hero_11"], 5);
  EXPECT_EQ(propCount(100303), 0);
  EXPECT_EQ(propCount(100301), 4);
  EXPECT_EQ(popup->currentLevel(), 2);
  EXPECT_EQ(popup->eatArr()[0].id, 0) << "the put-in row is emptied";
  EXPECT_GT(userAttr->getHeroAttrTable(11)->value("hp"), hpBefore) << "a new star brings its bonuses";
  EXPECT_EQ(bagRefreshes, 1);
}

}  // namespace
