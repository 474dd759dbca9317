/*
 * Tests the PvP hub: its tile layout by numbers, then its taps and view switches on the real
 * frame. The view tests show kTabPvp, which builds the tiles in a scroll view, then tap a tile by
 * name or open a mode, and look at the requests sent, the callbacks logged and the tab that ends
 * up shown. The two gates act at different points: the clash gate before a request is sent, the
 * group gate after the reply.
 */
#include "battle/pvp/hub/pvp_hub.h"

#include <gtest/gtest.h>

#include "battle/pvp/pvp_fixture.h"
#include "battle/screenshot_fixture.h"
#include "engine/widgets/scroll_view.h"

namespace {

using nlohmann::json;

TEST(PvpHubLayout, TilesStand170ApartFrom85BelowTheContentsTop) {
  struct Row {
    float host, content, offset, tile1;
  };
  // The content is at least 680 high, four tiles at 170 each, and grows with a taller host. A host
  // of 630 therefore starts at 630 - 680 = -50, with tile 1 at 680 - 85 = 595 and tile 4 at 595 -
  // 510 = 85.
  const Row rows[] = {{630, 680, -50, 595}, {680, 680, 0, 595}, {900, 900, 0, 815}};
  for (const Row& r : rows) {
    EXPECT_EQ(pvpContentHeight(r.host), r.content) << r.host;
    EXPECT_EQ(pvpInitialOffset(r.host), r.offset) << r.host;
    EXPECT_EQ(pvpTileY(r.content, 1), r.tile1) << r.host;
    EXPECT_EQ(pvpTileY(r.content, 1) - pvpTileY(r.content, 4), 510) << r.host;
  }
}

class PvpHubTest : public pvptest::PvpTest {
 protected:
  // Gives null while the host holds no scroll view of that name, so the tests ask for it after
  // showing the tab.
  engine::ScrollView* tiles() const {
    return dynamic_cast<engine::ScrollView*>(hub->mPvpMainScroll->getChildByName("pvpMainScrollView"));
  }
};

TEST_F(PvpHubTest, EnteringTab8BuildsTheFourTilesWithTheGroupMarkWhenItIsDue) {
  groupNote = true;
  notes.clear();
  frame->ShowNew(kTabPvp);
  EXPECT_TRUE(node("mPvpMain")->isVisible());
  ASSERT_NE(tiles(), nullptr);
  EXPECT_EQ(tiles()->getContainer()->getChildrenCount(), 4u);
  EXPECT_EQ(tiles()->getContentOffset().y, -50) << "tile 1 at the top of a 630 high host";
  EXPECT_NE(uitest::labelWithText(*tiles(), lan.MultiLan("PVP_groupTitle_1")), nullptr);
  EXPECT_NE(uitest::labelWithText(*tiles(), lan.MultiLan("PVP_groupBattle_2")), nullptr);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].button, "pvpGroupTile");
  EXPECT_EQ(notes[0].pos, (engine::Vec2{525, 116}));
  EXPECT_EQ(notes[0].scale, 1.5f);
  // The mark is worked out only when the tiles are built.
  groupNote = false;
  hub->PvpEnter(true);
  EXPECT_EQ(notes.size(), 1u);
}

TEST_F(PvpHubTest, APlaceholderSaysPleaseWaitEveryTime) {
  frame->ShowNew(kTabPvp);
  for (int i = 0; i < 2; ++i) {
    tap(find(*tiles(), "pvpWaitTile1"));
    run(0.1);
  }
  // One floating note per tap, on the note layer, in the fifth grade's colour.
  engine::Node* noteLayer = ctx.roots.NOTE_LAYER.get();
  ASSERT_NE(noteLayer, nullptr);
  int shownNotes = 0;
  for (auto* l : uitest::nodesOf<engine::Label>(*noteLayer)) {
    if (l->getString() != lan.MultiLan("GAL_pleaseWait")) continue;
    ++shownNotes;
    EXPECT_EQ(l->getColor(), EQUIP_COLOR_ARR[4]);
  }
  EXPECT_EQ(shownNotes, 2);
  EXPECT_EQ(posts(), 0u);
}

TEST_F(PvpHubTest, TheClashTileBelowItsGateSendsNothing) {
  gates.team = false;
  frame->ShowNew(kTabPvp);
  // Emptied after the hub is shown, so that the comparison below sees only what the tap itself
  // called.
  calls.clear();
  tap(find(*tiles(), "pvpTeamTile"));
  EXPECT_EQ(posts(), 0u);
  EXPECT_EQ(calls, std::vector<std::string>{"TeamNotOpen"});
}

// The record is stored before the gate is asked, so user_status is there although the tab stays on
// the hub. GroupEnter is absent from calls, which shows that the raid view was not entered.
TEST_F(PvpHubTest, TheGroupTileBelowItsGateStillLoadsTheRecordAndTheSwitchRefuses) {
  gates.group = false;
  frame->ShowNew(kTabPvp);
  calls.clear();
  tap(find(*tiles(), "pvpGroupTile"));
  ASSERT_EQ(lastUrl(), "http://game.test/group/info");
  answer({{"info", pvptest::raidRecord(0, 0)}});
  EXPECT_EQ(raid->UserGroupInfo["user_status"], 0);
  EXPECT_TRUE(shown(kTabPvp));
  EXPECT_EQ(calls, (std::vector<std::string>{"CheckGroup", "GroupNotOpen"}));
}

TEST_F(PvpHubTest, EachModeViewGoesBackToTheHubThroughItsCloseControl) {
  openClash(pvptest::clashRecord(12, 0));
  EXPECT_TRUE(shown(kTabTeam));
  EXPECT_FALSE(node("mPvpMain")->isVisible());
  EXPECT_EQ(node("mTeamLayer")->getParent(), node("mPvpLayer"));
  tap(find(*node("mTeamLayer"), "mTeamClose"));
  EXPECT_TRUE(shown(kTabPvp));
  EXPECT_TRUE(node("mPvpMain")->isVisible());
  EXPECT_FALSE(node("mTeamLayer")->isVisible());
  EXPECT_EQ(titleShown, std::vector<bool>{false});
  // A failed "herogroup/info" keeps the hub and the record.
  hub->onTeamClick();
  // The reply is well formed, with a ret of 1004 and null data. The twelve teams of the opening
  // must survive it, so ret has to be looked at before the data is stored.
  answer(nullptr, 1004);
  EXPECT_TRUE(shown(kTabPvp));
  EXPECT_EQ(team->UserTeamInfo["list"].size(), 12u);
}

// The mode has one name: the hub's tile and the title over the mode's view read the same.
TEST_F(PvpHubTest, TheClashTileAndTheClashViewsTitleNameTheModeAlike) {
  frame->ShowNew(kTabPvp);
  const std::string tile = lan.MultiLan("PVP_groupTitle_2");
  EXPECT_NE(uitest::labelWithText(*tiles(), tile), nullptr);
  openClash(pvptest::clashRecord(12, 0));
  ASSERT_TRUE(shown(kTabTeam));
  auto* title = dynamic_cast<engine::Label*>(node("mTitleBigTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->getString(), tile);
}

using PvpHubScreenshots = battletest::Screenshots<PvpHubTest>;

TEST_F(PvpHubScreenshots, TheHub) {
  groupNote = true;
  frame->ShowNew(kTabPvp);
  shoot("pvp/hub/hub");
}

}  // namespace
