// Companion skill refresh: the price by locks and the day's count, the refusals (locks reaching the open slots,
// the level, the day's table), the lock order sent, and the reply on the companion of the opening.
#include <gtest/gtest.h>

#include "companions/growth_fixture.h"
#include "companions/refresh/hero_skill_layer.h"
#include "core/data/game_data.h"
#include "ui/toolkit/text_helpers.h"

namespace {

using companiontest::GrowthTest;
using nlohmann::json;

TEST(RefreshRules, RefusalsInTheirOrder) {
  struct Case {
    size_t locks;
    int open;
    double level;
    bool left;
    RefreshRefusal want;
  };
  const Case cases[] = {
      {2, 2, 15, true, RefreshRefusal::AllLocked},
      // A row beyond the open slots can hold a skill and be locked: three locks with two open slots refuse too.
      {3, 2, 15, true, RefreshRefusal::AllLocked},
      {1, 2, 15, true, RefreshRefusal::None},
      {0, 1, 14, true, RefreshRefusal::Level},
      {0, 2, 20, false, RefreshRefusal::DailyLimit},
      {0, 0, 4, true, RefreshRefusal::AllLocked},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refreshRefusal(c.locks, c.open, c.level, c.left), c.want) << c.locks << "/" << c.open << " at " << c.level;
}

TEST(RefreshRules, LocksKeepTheOrderTheyWereSetIn) {
  std::vector<int> locks;
  toggleLock(locks, 2);
  toggleLock(locks, 1);
  EXPECT_EQ(lockParam(locks), "2,1");
  toggleLock(locks, 2);
  toggleLock(locks, 2);
  EXPECT_EQ(lockParam(locks), "1,2") << "unlocked and locked again: to the end";
  EXPECT_EQ(lockParam({}), "");
}

TEST(RefreshRules, TheRepliesLocksAreSlotsOneToFourEachOnce) {
  EXPECT_FALSE(refreshLocksOf(json::object())) << "no lock list: the locks stay as set";
  EXPECT_FALSE(refreshLocksOf(json{{"lock", "2"}}));
  EXPECT_EQ(refreshLocksOf(json{{"lock", json::array()}}), std::vector<int>{});
  // A slot repeated would count as more locks than there are slots, and raise the price shown with each.
  EXPECT_EQ(refreshLocksOf(json{{"lock", {2, 2, 9, 0, "1", 1, 2, 1.5}}}), (std::vector<int>{2, 1}));
}

class SkillRefresh : public GrowthTest {
 protected:
  HeroSkillLayer* open() {
    showFirst();
    press(page().btHeroSkill[1]);
    return top<HeroSkillLayer>();
  }
};

TEST_F(SkillRefresh, ThePriceIsTheDaysBasePriceOnceMorePerLock) {
  // The game data's refresh prices: 5 for the first five of a day, 10 for the next five, and so on.
  struct Case {
    double count;
    size_t locks;
    double price;
  };
  const GameData& data = *frame->deps().gameData();
  for (const Case& c : {Case{0, 0, 5}, Case{0, 2, 15}, Case{4, 1, 10}, Case{5, 0, 10}, Case{12, 3, 60}})
    EXPECT_EQ(refreshPrice(data, c.count, c.locks), c.price) << c.count << " " << c.locks;
  const double rows = static_cast<double>(data.getGameDataTable()["consume"].size());
  EXPECT_EQ(refreshPrice(data, rows, 0), std::nullopt);
}

TEST_F(SkillRefresh, RowsShowSkillsOpenSlotsAndLockedSlots) {
  setLevel(15);
  HeroSkillLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->rows[0]->layerSkill->isVisible());
  EXPECT_TRUE(popup->rows[1]->layerSkill->isVisible());
  EXPECT_TRUE(popup->rows[2]->layerLock->isVisible());
  EXPECT_EQ(popup->rows[2]->lbLock->getString(), formatTextOf(text("GHL_heroSkill_4"), 25));
  EXPECT_EQ(popup->rows[3]->lbLock->getString(), formatTextOf(text("GHL_heroSkill_4"), 35));
  press(popup->rows[0]->btChoose);
  press(popup->rows[1]->btChoose);
  const size_t sent = posts();
  press(popup->btRefresh);
  EXPECT_EQ(posts(), sent);
  EXPECT_TRUE(noted("GHL_heroSkill_7"));
}

TEST_F(SkillRefresh, TheRequestSendsTheLocksInOrderAndTheReplyRedrawsTheCompanion) {
  HeroSkillLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  press(popup->rows[1]->btChoose);
  press(popup->rows[0]->btChoose);
  EXPECT_EQ(popup->lb_desc_2->getString(), formatTextOf(text("GHL_heroSkill_1"), 15, text("prop_name_100001")));
  const double cash = self()["cash"].get<double>();
  press(popup->btRefresh);
  EXPECT_EQ(lastInterface(), "hire/srefresh");
  EXPECT_EQ(lastItem("hero"), "11");
  EXPECT_EQ(lastItem("lock"), "2,1");
  json& skills = (*hero(11))["skill"];
  const json* list = &skills;
  answer(ok({{"skill", {101, 102, 105}}, {"lock", {2, 1}}, {"count", 1}, {"cash", 15}}));
  EXPECT_EQ((*hero(11))["skill"], json({101, 102, 105}));
  EXPECT_EQ(&(*hero(11))["skill"], list) << "the list object stays";
  EXPECT_EQ(self()["cash"].get<double>(), cash - 15);
  EXPECT_EQ(self()["skill_refresh"], 1);
  EXPECT_EQ(popup->SkillLockedArr(), (std::vector<int>{2, 1}));
  EXPECT_TRUE(popup->rows[2]->layerSkill->isVisible());
  EXPECT_TRUE(popup->rows[0]->imLocked->isVisible() && popup->rows[1]->imLocked->isVisible()) << "the server's locks";
  EXPECT_FALSE(popup->rows[2]->imLocked->isVisible());
}

TEST_F(SkillRefresh, AFailedReplyKeepsTheLocksAndTheDocument) {
  HeroSkillLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  press(popup->rows[0]->btChoose);
  const json before = *userInfo->data();
  press(popup->btRefresh);
  answer(refused());
  EXPECT_EQ(popup->SkillLockedArr(), std::vector<int>{1});
  EXPECT_EQ(*userInfo->data(), before);
}

TEST_F(SkillRefresh, TheBackKeyLeavesThePopupAsItsCloseIconDoes) {
  HeroSkillLayer* popup = open();
  ASSERT_NE(popup, nullptr);
  const size_t open = popupCount();
  EXPECT_TRUE(closeTopPopupOnBack());
  frame_();
  EXPECT_EQ(popupCount(), open - 1);
}

}  // namespace
