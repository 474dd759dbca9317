// Pill merge: the choice of an opening prop, the refusals (nothing chosen, currency and material both noted),
// the spend taken from the reply, a gain of the spent pill, and the star-up popup rebuilt on close.
#include <gtest/gtest.h>

#include "companions/growth_fixture.h"
#include "companions/pills/pill_merge_popup.h"
#include "companions/starup/hero_starup_layer.h"

namespace {

using companiontest::GrowthTest;
using nlohmann::json;

TEST(PillRules, ThePreselectedChoiceOfAProp) {
  for (auto [id, choice] : {std::pair{100300.0, 1}, {100301.0, 2}, {100302.0, 3}, {100303.0, 4}, {100304.0, 5},
                            {100600.0, 1}})
    EXPECT_EQ(pillChoiceOf(id), choice) << id;
  EXPECT_EQ(pillChoiceOf(std::nullopt), 1);
  // The ladder: each step's input and price; the top step has none.
  EXPECT_EQ(kPillMerges[0].count, 5);
  EXPECT_EQ(std::string(kPillMerges[0].field), "gold");
  EXPECT_EQ(kPillMerges[0].amount, 50000);
  EXPECT_EQ(kPillMerges[3].amount, 60);
  EXPECT_EQ(kPillMerges[4].field, nullptr);
}

class PillMerge : public GrowthTest {
 protected:
  json props() override {
    return json::array({bagtest::stack(90, 100300, 7), bagtest::stack(91, 100301, 2)});
  }
  PillMergePopup* open(std::optional<double> type = std::nullopt) {
    PillMergePopup* p = PillMergePopup::open(deps, type);
    frame_();
    return p;
  }
};

TEST_F(PillMerge, TheTopPillCannotBeMergedAndShortagesAreAllNoted) {
  PillMergePopup* popup = open(100304);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->choice(), 5);
  EXPECT_EQ(popup->descTitle->getString(), text("GHL_star_desc9"));
  const size_t sent = posts();
  press(popup->btMerge);
  EXPECT_TRUE(noted("GHL_star_desc11"));
  self()["cash"] = 5;
  press(popup->choiceButtons[1]);  // three of 100301 and 10 cash: two pills and 5 cash held
  EXPECT_EQ(popup->counts[1]->getColor(), COLOR_RED);
  EXPECT_EQ(popup->materialLine->getColor(), COLOR_RED);
  EXPECT_EQ(popup->currencyLine->getColor(), COLOR_RED);
  press(popup->btMerge);
  EXPECT_EQ(shortages, std::vector<std::string>{"cash"});
  EXPECT_TRUE(noted("GHL_star_desc12"));
  EXPECT_EQ(posts(), sent);
}

TEST_F(PillMerge, TheSpendComesFromTheReplyAndTheColoursFollow) {
  PillMergePopup* popup = open();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->choice(), 1);
  const double gold = self()["gold"].get<double>();
  press(popup->btMerge);
  EXPECT_EQ(lastInterface(), "hire/propup");
  EXPECT_EQ(lastItem("id"), "100300");
  answer(ok({{"items", {{{"prop_id", 100301}, {"num", 1}, {"obj", bagtest::stack(91, 100301, 3)}}}},
             {"use_prop_id", 100300}, {"use_prop_num", 5}, {"use_type", "gold"}, {"use_num", 40000}}));
  EXPECT_EQ(propCount(100300), 2);
  EXPECT_EQ(propCount(100301), 3);
  EXPECT_EQ(self()["gold"].get<double>(), gold - 40000) << "the reply's amount";
  EXPECT_EQ(popup->counts[0]->getColor(), COLOR_RED) << "two left of five";
  EXPECT_EQ(popup->materialLine->getColor(), COLOR_RED);
  EXPECT_EQ(popup->choice(), 1) << "the choice stays";
  EXPECT_EQ(bagRefreshes, 1);
}

TEST_F(PillMerge, AGainOfTheSpentPillKeepsTheServersAmount) {
  // The server's reply names the stack it left after the merge among the gains (a merge that gives back one of
  // the pills it took): that stack is already net of the spend.
  applyPillMerge(*userInfo, {{"items", {{{"prop_id", 100300}, {"num", 1}, {"obj", bagtest::stack(90, 100300, 3)}},
                                        {{"prop_id", 100301}, {"num", 1}, {"obj", bagtest::stack(91, 100301, 3)}}}},
                             {"use_prop_id", 100300}, {"use_prop_num", 5}, {"use_type", "gold"}, {"use_num", 1}});
  EXPECT_EQ(propCount(100300), 3);
  EXPECT_EQ(propCount(100301), 3);
}

TEST_F(PillMerge, AFieldOutsideTheCurrenciesIsIgnored) {
  const json before = self();
  applyPillMerge(*userInfo, {{"items", json::array()}, {"use_type", "vip"}, {"use_num", 3}});
  EXPECT_EQ(self(), before);
}

TEST_F(PillMerge, ClosingOverAStarUpPopupBringsItBackFreshForItsCompanion) {
  showFirst();
  press(page().mHeroButtonStarup);
  HeroStarupLayer* starup = top<HeroStarupLayer>();
  ASSERT_NE(starup, nullptr);
  press(starup->btMerge);
  PillMergePopup* popup = top<PillMergePopup>();
  ASSERT_NE(popup, nullptr);
  syncMovesToThird();
  press(popup->btMerge);
  answer(ok({{"items", {{{"prop_id", 100301}, {"num", 1}, {"obj", bagtest::stack(91, 100301, 3)}}}},
             {"use_prop_id", 100300}, {"use_prop_num", 5}, {"use_type", "gold"}, {"use_num", 50000}}));
  const size_t popups = popupCount();
  press(existingPopupLayer()->getChildren().back()->findDescendant("popup_close"));
  EXPECT_EQ(popupCount(), popups - 1) << "the merge popup went, the star-up popup was replaced";
  HeroStarupLayer* fresh = top<HeroStarupLayer>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, starup);
  EXPECT_EQ(fresh->companion().id, 11) << "the companion it showed, not the page's";
  bool has301 = false;
  for (const PillSlot& s : fresh->prepareArr()) has301 = has301 || (s.id == 100301 && s.num == 3);
  EXPECT_TRUE(has301);
}

}  // namespace
