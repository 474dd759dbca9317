// The activity tab: the list built from the registry, a row's panel and the way back, the triple first charge
// over the list, the home banner's way in, the help key, and the shared time text and item rows.
#include "events/tab/act_layer.h"

#include <gtest/gtest.h>

#include "events/events_fixture.h"
#include "events/tab/act_helpers.h"
#include "events/tab/events_cell.h"

namespace {

using eventstest::EventsTest;
using nlohmann::json;

TEST(TurnSecendsToDay, DaysAndHoursLeftOutWhenZeroAndAtLeastAMinute) {
  // The stub returns the key in brackets, so the expected texts show which keys were asked for and
  // do not depend on a language table.
  const ActText text = [](const std::string& key) { return "<" + key + ">"; };
  struct Case {
    double seconds;
    // An absent type formats like type 1. Type 2 gives hours alone, rounded up, so 3601 seconds
    // become 2, and an empty text at 0; type 3 gives an empty text.
    std::optional<int> type;
    const char* shown;
  } cases[] = {
      {59, 1, "1 <lan_minute>"},
      {3600, std::nullopt, "1 <lan_hour> 0 <lan_minute>"},
      {86400 + 3600 + 61, 1, "1 <lan_day> 1 <lan_hour> 1 <lan_minute>"},
      {86400, 1, "1 <lan_day> 0 <lan_minute>"},
      {0, 1, "<GAL_actStateFinish>"},
      {-5, 1, "<GAL_actStateFinish>"},
      {3601, 2, "2<lan_hour>"},
      {0, 2, ""},
      {100, 3, ""},
  };
  // The lift to one minute applies when there is no day or hour: 59 seconds show 1 minute, yet
  // 3600 show 1 hour 0 minutes. The longest case, 90061 seconds, splits into 1 day, 1 hour and 61
  // seconds, which is 1 minute.
  for (const Case& c : cases) EXPECT_EQ(TurnSecendsToDay(c.seconds, c.type, text), c.shown) << c.seconds;
}

TEST(ActHelpKey, TheFirstVisiblePanelChoosesAndTheListHasItsOwn) {
  // Builds a visibility test that answers true for one node name, so each expectation has a single
  // panel on show.
  auto only = [](const std::string& shown) {
    return [shown](const std::string& node) { return node == shown; };
  };
  EXPECT_EQ(actHelpKey(only("mActLevel"), false), "actilevel");
  EXPECT_EQ(actHelpKey(only("mActCon"), true), "actilastpay");
  // No key and the list's key are different answers: mActCon without the flag, and mActExc, give
  // nullopt, while no known panel on show falls back to "actimain".
  EXPECT_EQ(actHelpKey(only("mActCon"), false), std::nullopt);
  EXPECT_EQ(actHelpKey(only("mActExc"), false), std::nullopt);
  EXPECT_EQ(actHelpKey(only("mActShop"), false), "actishop");
  EXPECT_EQ(actHelpKey(only("nothing"), false), "actimain");
}

// Adds nothing to the fixture; the separate name gathers these tests in a suite of their own.
class ActListTest : public EventsTest {};

TEST_F(ActListTest, TheListShowsEveryPresentKindInOrderWithItsDot) {
  start();
  // The whole list is compared, so a second report of the same opening would fail as well.
  EXPECT_EQ(sdkEvents, (std::vector<std::string>{"onClickEvents"}));
  EXPECT_TRUE(tab.mActMain->isVisible());
  // Level 20, day 12, a server open 12 days, an exchange running, no charge yet.
  const std::vector<ActKind> expected = {ACT_KIND_LIFETIME, ACT_KIND_THREE_TIMES, ACT_KIND_FIRST, ACT_KIND_VIP_GIFT,
                                         ACT_KIND_FREE,     ACT_KIND_EXC,         ACT_KIND_VIP_FREE, ACT_KIND_LEVEL};
  std::vector<float> ys;
  for (ActKind k : expected) {
    engine::Node* button = row(k);
    ASSERT_NE(button, nullptr) << actKindRow(k).global;
    // The buttons can sit under different parents, so their heights are compared in world space,
    // where y grows upward and a row nearer the top has the larger value.
    ys.push_back(button->convertToWorldSpace({0, 0}).y);
  }
  // From the top down, one row height apart.
  for (size_t i = 1; i < ys.size(); ++i) EXPECT_NEAR(ys[i - 1] - ys[i], kEventsCellHeight, 0.5f) << i;
  // Only the exchange has something to claim; its row carries the dot and the registry knows it.
  const int exc = registry.position(ACT_KIND_EXC);
  ASSERT_NE(registry.noteNode(exc), nullptr);
  EXPECT_EQ(registry.noteNode(exc)->getPosition(), engine::Vec2(530, 70));
  EXPECT_EQ(registry.noteNode(registry.position(ACT_KIND_FREE)), nullptr);
}

TEST_F(ActListTest, ARowOpensItsPanelAndBackReturnsToTheList) {
  start();
  tap(showRow(ACT_KIND_LEVEL));
  EXPECT_FALSE(tab.mActMain->isVisible());
  // GameActShowTag holds the registry position of the chosen row and goes back to 0 with the list,
  // so the panel, the list and this number have to change together.
  EXPECT_EQ(tab.GameActShowTag, registry.position(ACT_KIND_LEVEL));
  EXPECT_TRUE(panelOf(ACT_KIND_LEVEL)->isVisible());
  EXPECT_EQ(lastInterface(), "activity/exp");
  EXPECT_EQ(sdkEvents.back(), "Event_Level");
  tap(eventstest::named(*panelOf(ACT_KIND_LEVEL), "btnActLevelBack"));
  EXPECT_TRUE(tab.mActMain->isVisible());
  EXPECT_FALSE(panelOf(ACT_KIND_LEVEL)->isVisible());
  EXPECT_EQ(tab.GameActShowTag, 0);
}

TEST_F(ActListTest, AKindWithoutItsOwnPanelYetOpensAStandInWithItsTimeAndAWayBack) {
  // The record is put in before start(), because the list is built from the data there and the row
  // has to exist to be tapped.
  data()["activity"]["limit_purchase"] = {{"countdown", 90061}};
  start();
  tap(showRow(ACT_KIND_FLASH));
  engine::Node* panel = panelOf(ACT_KIND_FLASH);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_NE(uitest::labelWithText(*panel, lan.KHMultiLan("act_title_flashsale")), nullptr);
  // The expected text comes from the same formatter and language table as the panel's, so a change
  // of wording does not break the test.
  EXPECT_NE(uitest::labelWithText(*panel, TurnSecendsToDay(90061, 1, [this](const std::string& k) {
              return lan.MultiLan(k);
            })),
            nullptr);
  tap(eventstest::named(*panel, "btnStandInBack"));
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(tab.mActMain->isVisible());
}

TEST_F(ActListTest, TheTripleFirstChargeOpensTheStoreOverTheList) {
  start();
  tap(row(ACT_KIND_THREE_TIMES));
  // One call with true is expected. The list stays visible because the store lies over it, yet the
  // tag is set as for a panel, so something has to clear it afterwards.
  EXPECT_EQ(pays, (std::vector<json>{true}));
  EXPECT_EQ(sdkEvents.back(), "Event_Three_Time");
  EXPECT_TRUE(tab.mActMain->isVisible());
  EXPECT_EQ(tab.GameActShowTag, registry.position(ACT_KIND_THREE_TIMES));
  tab.resetActLayer();  // what the store runs when it closes
  EXPECT_EQ(tab.GameActShowTag, 0);
}

TEST_F(ActListTest, AnEmptiedSlotTakesNoRowAndTheRowsCloseUp) {
  // Day 3 after registration brings in the newcomer row, which is absent from the list expected at
  // day 12 above.
  self()["regdays"] = 3;
  start();
  const int newbie = registry.position(ACT_KIND_NEW);
  ASSERT_NE(row(ACT_KIND_NEW), nullptr);
  // Taken before the slot is emptied; afterwards this row must stand exactly one row height
  // higher, since one row above it is gone.
  const float firstAfter = row(ACT_KIND_VIP_GIFT)->convertToWorldSpace({0, 0}).y;
  registry.emptySlot(newbie);
  // Emptying the slot changes the registry; leaving the tab and coming back is what makes the list
  // show it.
  frame->ShowNew(kTabHome);
  frame->ShowNew(kTabAct);
  EXPECT_EQ(row(ACT_KIND_NEW), nullptr);
  EXPECT_NEAR(row(ACT_KIND_VIP_GIFT)->convertToWorldSpace({0, 0}).y, firstAfter + kEventsCellHeight, 0.5f);
  // The content keeps a band for the empty slot at its bottom.
  EXPECT_NEAR(row(ACT_KIND_LEVEL)->getParent()->getParent()->getParent()->getContentSize().height,
              kEventsCellHeight * static_cast<float>(registry.highestPosition()), 0.5f);
}

TEST_F(ActListTest, ChoosingTheTabAgainKeepsThePanelOnShow) {
  start();
  tap(showRow(ACT_KIND_EXC));
  // The tab is already current, so choosing it must not fall back to the list as a fresh entry
  // would.
  frame->ShowNew(kTabAct);
  EXPECT_TRUE(panelOf(ACT_KIND_EXC)->isVisible());
  EXPECT_FALSE(tab.mActMain->isVisible());
}

TEST_F(ActListTest, TheHomeBannerOpensAPanelWithoutTheTabSwitch) {
  start();
  frame->ShowNew(kTabHome);
  // Events from start() and the tab change are dropped here, so the empty list at the end speaks
  // for the jump alone.
  sdkEvents.clear();
  tab.JumpToActInit();
  EXPECT_TRUE(frame->node("mActLayer")->isVisible());
  EXPECT_FALSE(frame->node("mHomeLayer")->isVisible());
  // The jump hides the list as well as the home layer, so the list does not lie beneath the panel
  // that follows.
  EXPECT_FALSE(tab.mActMain->isVisible());
  EXPECT_TRUE(sdkEvents.empty());
}

TEST_F(ActListTest, TheHelpButtonOfAPanelAsksForItsKey) {
  start();
  tap(showRow(ACT_KIND_LEVEL));
  tap(eventstest::named(*panelOf(ACT_KIND_LEVEL), "btnActLevelHelp"));
  // Going back to the list first changes which panel is visible, and so the second help request
  // carries the list's key instead of the level panel's.
  tab.resetActLayer();
  tab.onActHelpClick();
  EXPECT_EQ(helps, (std::vector<std::string>{"actilevel", "actimain"}));
}

TEST_F(ActListTest, TheCollectRowShowsHeldOverNeededInRedWhenShort) {
  start();
  // The last member answers how many of an item are held: 5 of 100300 and none of anything else.
  // That gives one item with enough (5 of 2) and one that is short (0 of 3).
  ItemRowDeps deps{&gameData, [this](const std::string& k) { return lan.MultiLan(k); },
                   [](double id) { return id == 100300 ? 5.0 : 0.0; }};
  auto needs = createCollectLayer(json::array({{{"prop_id", 100300}, {"num", 2}}, {{"prop_id", 100008}, {"num", 3}}}), deps);
  // Each item takes a cell 110 wide, so two give 220; the single reward further down gives 110.
  // The reward row is 10 taller than this one.
  EXPECT_EQ(needs->getContentSize(), engine::Size(220, 90));
  auto* enough = dynamic_cast<engine::Label*>(eventstest::named(*needs, "collectCount1"));
  auto* shortOf = dynamic_cast<engine::Label*>(eventstest::named(*needs, "collectCount2"));
  ASSERT_TRUE(enough && shortOf);
  EXPECT_EQ(enough->getString(), "5/2");
  EXPECT_EQ(shortOf->getString(), "0/3");
  EXPECT_EQ(shortOf->getColor(), COLOR_RED);
  EXPECT_NE(enough->getColor(), COLOR_RED);
  auto rewards = createRewardLayer(json::array({{{"prop_id", 100002}, {"num", 5000}}}), deps);
  EXPECT_EQ(rewards->getContentSize(), engine::Size(110, 100));
  EXPECT_NE(uitest::labelWithText(*rewards, "x5000"), nullptr);
}

// Names wider than their cell are drawn smaller, so that neighbours' names never run together ("Silver Copper
// Hammer"), in a row of the cell's own width as in one of icons placed closer.
TEST_F(ActListTest, NeighbouringRewardNamesNeverRunTogether) {
  start();
  ItemRowDeps deps{&gameData, [this](const std::string& k) { return lan.MultiLan(k); }, [](double) { return 0.0; }};
  // The nine-digit amount makes a very wide count label, and it stands between two equal names, so
  // both of its neighbours are tested.
  const json items = json::array({{{"prop_id", 100003}, {"num", 5}}, {{"prop_id", 100006}, {"num", 123456789}},
                                  {{"prop_id", 100003}, {"num", 1}}});
  // Spacing 0 selects the row with the cell's own width of 110; 90 places the icons closer, which
  // leaves less room for each name.
  for (float spacing : {0.0f, 90.0f}) {
    SCOPED_TRACE(spacing);
    engine::Node holder;
    holder.addChild(spacing > 0 ? rewardIcons(items, deps, spacing) : createRewardLayer(items, deps));
    std::vector<engine::Rect> boxes;
    for (engine::Label* label : uitest::nodesOf<engine::Label>(holder))
      if (!label->getString().empty()) boxes.push_back(label->getWorldBoundingBox());
    // Three items with a name and a count each make six labels. Checking the number first keeps
    // the overlap test from passing because labels are missing.
    ASSERT_EQ(boxes.size(), 6u);
    // Starting j after i compares each pair once and never a label with itself.
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(boxes[i].intersects(boxes[j])) << i << " " << j;
  }
}

}  // namespace
