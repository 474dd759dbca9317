/*
 * Drives the frame's ShowNew() through its tabs and checks both what runs and what is left on
 * screen. The fixture logs gate checks, enters and exits in `calls` and screen names in `screens`,
 * and the tests compare those logs with the layers, title, help icon and highlight. The logs keep
 * growing, so a test clears them after moving to its starting tab and before the switch it
 * measures. The last test works on the tab table alone, without a frame.
 */
#include "ui/frame/tab_switch.h"

#include <gtest/gtest.h>

#include "frame_fixture.h"

namespace {

using frametest::FrameTest;

class TabSwitching : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    build();
    // Building the frame may already have recorded platform calls; events() should see only those
    // made by the test.
    fake.clearCalls();
  }
  std::string title() const { return dynamic_cast<engine::Label*>(node("mTitleBigTitle"))->getString(); }
  bool titleShown() const { return node("mBigTitleLayer")->isVisible(); }
  bool helpShown() const { return node("mHelpIcon")->isVisible(); }
  // Gives the number of the one highlighted button, 0 when there is none and -1 when there are
  // several. A found value of -1 is non-zero, so a third highlight keeps it at -1.
  int highlighted() const {
    int found = 0;
    for (int i = 1; i <= 6; ++i)
      if (node("mMainButton" + std::to_string(i))->getChildByTag(TabSwitch::kHighlightTag)) found = found ? -1 : i;
    return found;
  }
  // The first argument of each recorded event call, in call order.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& c : fake.callsNamed("setTalkingDateEvent")) out.push_back(c.args.at(0));
    return out;
  }
};

// Every tab from home: what runs, in order, and what the frame shows afterwards.
TEST_F(TabSwitching, EveryTabFromHome) {
  struct Row {
    int tab;
    std::vector<std::string> calls;  // home's exit runs first: tab 1 is below every other tab
    std::optional<std::string> titleKey;
    bool help;
    std::vector<std::string> events;
  };
  // A gated tab has its check before HomeExit, so a refusal can still leave home untouched. A
  // missing title key means that the whole title layer is hidden, not that its text is empty.
  const Row rows[] = {
      {2, {"HomeExit", "MapEnter"}, "title_subTitle_map", false, {}},
      {3, {"HomeExit", "EquipLayer:EquipLayerEnter"}, "title_subTitle_equip", false, {"onClickHero"}},
      {4, {"HomeExit", "BagLayer:BagLayerEnter"}, "title_subTitle_bag", false, {"onClickBag"}},
      {5, {"CheckSkill", "HomeExit", "SkillLayer:SkillLayerEnter"}, std::nullopt, true, {"onClickSkills"}},
      {6, {"CheckHero", "HomeExit", "HeroEnter"}, "title_subTitle_mercenary", false, {}},
      {7, {"CheckArena", "HomeExit", "ArenaEnter"}, "title_subTitle_pvp", false, {}},
      {8, {"HomeExit", "PvpEnter"}, std::nullopt, false, {}},
      {9, {"CheckFamily", "HomeExit", "FamilyEnter"}, "title_subTitle_guild", true, {}},
      {10, {"HomeExit", "ShopEnter"}, "title_subTitle_shopall", true, {}},
      {11, {"HomeExit", "ActEnter"}, std::nullopt, false, {}},
      {12, {"CheckGroup", "HomeExit", "GroupEnter"}, "title_subTitle_teamduobao", true, {}},
      {13, {"CheckTeam", "HomeExit", "TeamEnter"}, "title_subTitle_hfqunp", true, {}},
      {14, {"HomeExit", "TasksLayer"}, std::nullopt, false, {"onClickGift"}},
  };
  for (const Row& r : rows) {
    // Going home first runs the previous row's exit, which the clears below then drop from the
    // log.
    frame->ShowNew(1);
    calls.clear();
    screens.clear();
    fake.clearCalls();
    frame->ShowNew(r.tab);
    EXPECT_EQ(calls, r.calls) << "tab " << r.tab;
    EXPECT_EQ(frame->tabs.shownTab(), r.tab);
    for (int t = 1; t <= kMainTabCount; ++t) EXPECT_EQ(shown(t), t == r.tab) << r.tab << " / " << t;
    EXPECT_EQ(titleShown(), r.titleKey.has_value()) << r.tab;
    if (r.titleKey) {
      EXPECT_EQ(title(), lan.KHMultiLan(*r.titleKey)) << r.tab;
      // The comparison above would also pass if the lookup handed back the key itself for a
      // missing text; this one would not.
      EXPECT_NE(title(), *r.titleKey) << *r.titleKey << " needs an English text";
    }
    EXPECT_EQ(helpShown(), r.help) << r.tab;
    EXPECT_EQ(events(), r.events) << r.tab;
    EXPECT_EQ(screens, std::vector<std::string>{"tab " + mainTabName(r.tab)});
    // Each row starts from home, so a tab without a bottom bar button leaves button 1 lit.
    EXPECT_EQ(highlighted(), r.tab <= 6 ? r.tab : 1) << "tabs 7 to 14 leave the highlight on home";
  }
}

// The switch walks the tabs in rising number and handles each one as it is reached. From 11 to 10
// the enter of 10 therefore comes before the exit of 11, while from 10 to 11 the exit comes first.
// An enter must not count on the old tab having been left. A gate check still precedes both, as
// the step from 3 to 13 shows.
TEST_F(TabSwitching, ExitsOfLowerTabsRunBeforeTheEnterAndHigherOnesAfter) {
  frame->ShowNew(11);
  calls.clear();
  frame->ShowNew(10);
  EXPECT_EQ(calls, (std::vector<std::string>{"ShopEnter", "ActExit"}));
  calls.clear();
  frame->ShowNew(11);
  EXPECT_EQ(calls, (std::vector<std::string>{"ShopExit", "ActEnter"}));
  calls.clear();
  frame->ShowNew(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"EquipLayer:EquipLayerEnter", "ActExit"}));
  calls.clear();
  frame->ShowNew(13);
  EXPECT_EQ(calls, (std::vector<std::string>{"CheckTeam", "EquipLayer:EquipLayerExit", "TeamEnter"}));
}

TEST_F(TabSwitching, TheShownTabDoesNothingExceptTheMap) {
  for (int t : {1, 3, 10, 14}) {
    frame->ShowNew(t);
    calls.clear();
    screens.clear();
    fake.clearCalls();
    const std::string before = title();
    frame->ShowNew(t);
    EXPECT_TRUE(calls.empty()) << t;
    EXPECT_TRUE(screens.empty()) << t;
    EXPECT_TRUE(events().empty()) << t;
    EXPECT_EQ(title(), before);
  }
  frame->ShowNew(2);
  calls.clear();
  frame->ShowNew(2);
  // Only the enter runs again; there is no MapExit, because the map was never left.
  EXPECT_EQ(calls, std::vector<std::string>{"MapEnter"}) << "tab 2 walks again and brings the battle view back";
  EXPECT_TRUE(shown(2));
}

// The gates point at the fixture's flags. One is closed per row and opened again at its end, so
// each refusal has a single cause.
TEST_F(TabSwitching, AClosedGateRefusesAndChangesNothing) {
  struct Gate {
    int tab;
    bool* open;
    std::string check, note;
  };
  const Gate rows[] = {{5, &gates.skill, "CheckSkill", "SkillNotOpen"},
                       {6, &gates.hero, "CheckHero", "HeroNotOpen"},
                       {7, &gates.arena, "CheckArena", "ArenaNotOpen"},
                       {9, &gates.family, "CheckFamily", "FamilyNotOpen"},
                       {12, &gates.group, "CheckGroup", "GroupNotOpen"},
                       {13, &gates.team, "CheckTeam", "TeamNotOpen"}};
  // Tab 3 has a title, no help icon and its own highlight, so a refused switch that changed one of
  // these would show up.
  frame->ShowNew(3);
  for (const Gate& g : rows) {
    *g.open = false;
    calls.clear();
    screens.clear();
    frame->ShowNew(g.tab);
    // The check and its note are the whole log: the exit of tab 3 must not run before the gate has
    // agreed.
    EXPECT_EQ(calls, (std::vector<std::string>{g.check, g.note})) << g.tab;
    EXPECT_TRUE(shown(3));
    EXPECT_FALSE(shown(g.tab));
    EXPECT_EQ(title(), lan.KHMultiLan("title_subTitle_equip"));
    EXPECT_TRUE(titleShown());
    EXPECT_FALSE(helpShown());
    EXPECT_EQ(highlighted(), 3);
    EXPECT_TRUE(screens.empty());
    *g.open = true;
  }
}

TEST_F(TabSwitching, AnEmptyGateSlotLeavesTheTabOpen) {
  // A slot without a function must be skipped, not called, and counts as agreement.
  frame->seams.CheckGroup = {};
  frame->ShowNew(12);
  EXPECT_TRUE(shown(12));
}

TEST_F(TabSwitching, TheHubStandsShownBehindTheRaidAndTheClash) {
  frame->ShowNew(12);
  // Sets the layer of tab 8 visible without a switch. ShowNew(8) then finds it visible and returns
  // early, although tab 12 was the last one entered.
  node("mPvpLayer")->setVisible(true);  // the raid screen shows the hub's layer behind itself
  calls.clear();
  frame->ShowNew(8);
  EXPECT_TRUE(calls.empty()) << "a visible layer counts as the shown tab";
}

TEST_F(TabSwitching, TheTasksTabIsBuiltAnewOnEveryEntry) {
  frame->ShowNew(14);
  engine::Node* tasks = node("mTasksLayer");
  ASSERT_EQ(tasks->getChildrenCount(), 1u);
  // The number in the name tells the screens apart: 1 on the first entry and 2 on the second
  // proves that a new one was made, not the old one shown again. The layer holding them stays the
  // same throughout.
  EXPECT_EQ(tasks->getChildren()[0]->getName(), "TasksScreen1");
  frame->ShowNew(4);
  EXPECT_EQ(tasks->getChildrenCount(), 0u) << "the exit removes the screen";
  frame->ShowNew(14);
  ASSERT_EQ(tasks->getChildrenCount(), 1u);
  EXPECT_EQ(tasks->getChildren()[0]->getName(), "TasksScreen2");
}

TEST_F(TabSwitching, TheHighlightKeepsTheLastBottomBarTab) {
  frame->ShowNew(4);
  EXPECT_EQ(highlighted(), 4);
  // Going through 7 to 14 in a row also shows that leaving one of these tabs does not move the
  // highlight.
  for (int t = 7; t <= 14; ++t) {
    frame->ShowNew(t);
    EXPECT_EQ(highlighted(), 4) << t;
  }
  frame->ShowNew(6);
  EXPECT_EQ(highlighted(), 6);
}

TEST_F(TabSwitching, UnknownTabsAndAnEndedFrameDoNothing) {
  // The values just outside 1 to 14, and a negative one, must not be used as an index into the
  // table.
  for (int t : {0, 15, -1}) frame->ShowNew(t);
  EXPECT_TRUE(shown(1));
  EXPECT_TRUE(calls.empty());
  // The frame object itself stays alive here; only its nodes are removed and released, so
  // ShowNew() has to notice that by itself.
  frame->UI_LAYER->removeFromParent();
  engine::director().collectGarbage();
  frame->ShowNew(3);
  EXPECT_TRUE(calls.empty()) << "nothing is touched once the frame's nodes are gone";
}

// Tabs count from 1 and the columns from 0, so the row set for tab 9 is read back at index 8. An
// unset exit stays an empty function that callers can test, and a number outside the table gives
// an entry with a null layer.
TEST(TabTable, RowsRoundTripThroughTheColumns) {
  MainTabTable t;
  engine::Node layer;
  int entered = 0;
  t.set(9, {&layer, [] { return false; }, [] {}, [&] { ++entered; }, {}, "guild", true});
  MainTabEntry e = t.entry(9);
  EXPECT_EQ(e.layer, &layer);
  EXPECT_EQ(t.UiChildArr[8], &layer);
  EXPECT_FALSE(e.check());
  ASSERT_TRUE(e.enter);
  e.enter();
  EXPECT_EQ(entered, 1);
  EXPECT_FALSE(e.exit);
  EXPECT_EQ(t.UiChildTitleArr[8], std::optional<std::string>("guild"));
  EXPECT_TRUE(t.UiChildNeedHelp[8]);
  EXPECT_EQ(t.entry(0).layer, nullptr);
  EXPECT_EQ(t.entry(15).layer, nullptr);
  // mainTabName() takes no table, so this name does not come from the row set above.
  EXPECT_EQ(mainTabName(9), "guild");
  EXPECT_EQ(mainTabName(0), "");
}

}  // namespace
