/*
 * Tests the group raid from its plain rules to the view on the frame. Two fields of UserGroupInfo,
 * fight_status and user_status, choose the buttons, the caption and the wait label, and they
 * change mainly in two ways: by a reply to a tap or by the countdown running out. That countdown
 * lives in the registry and not in the tab, so it goes on when the view is left. tickDown moves it
 * by hand, while run lets the label's flashing and the floating notes play out.
 */
#include "battle/pvp/raid/group_raid.h"

#include <gtest/gtest.h>

#include "battle/pvp/pvp_fixture.h"
#include "ui/toolkit/text_helpers.h"
#include "battle/screenshot_fixture.h"
#include "engine/widgets/scroll_view.h"

namespace {

using nlohmann::json;
using pvptest::member;
using pvptest::raidRecord;
using Wait = GroupButtons::Wait;

TEST(GroupRaidRules, TheStateTableGivesEachStateItsButtonsAndWaitLabel) {
  struct Row {
    std::optional<int> fight, user;
    std::vector<bool> shown;  // create, join, cancel, team, refresh
    std::optional<std::string> caption;
    Wait wait;
    std::string waitText;
  };
  // With fight 0, the user states 0 to 3 have a layout each. An unknown user state such as 7, or
  // an absent one, shows no button and leaves the wait label as it was. Hidden and Unchanged are
  // different answers: a label already on screen goes away with the first and stays with the
  // second.
  const Row rows[] = {
      {0, 0, {true, true, false, false, false}, std::nullopt, Wait::Hidden, ""},
      {0, 1, {false, false, true, false, false}, std::nullopt, Wait::Text, "GGL_groupBttn_1"},
      {0, 2, {false, false, false, true, false}, "GGL_groupBttn_2", Wait::Text, "GGL_groupBttn_3"},
      {0, 3, {false, false, false, true, true}, "GGL_groupBttn_4", Wait::Text, "GGL_groupBttn_5"},
      {0, 7, {false, false, false, false, false}, std::nullopt, Wait::Unchanged, ""},
      {0, std::nullopt, {false, false, false, false, false}, std::nullopt, Wait::Unchanged, ""},
      {1, 0, {false, false, false, false, false}, std::nullopt, Wait::Hidden, ""},
      {1, 3, {false, false, false, false, false}, std::nullopt, Wait::Hidden, ""},
      {2, 0, {false, false, false, false, false}, std::nullopt, Wait::Unchanged, ""},
      {std::nullopt, 0, {false, false, false, false, false}, std::nullopt, Wait::Unchanged, ""},
  };
  for (const Row& r : rows) {
    const GroupButtons b = groupButtonsFor(r.fight, r.user);
    const std::string at = std::to_string(r.fight.value_or(-1)) + "/" + std::to_string(r.user.value_or(-1));
    EXPECT_EQ((std::vector<bool>{b.create, b.join, b.cancel, b.team, b.refresh}), r.shown) << at;
    EXPECT_EQ(b.teamCaption, r.caption) << at;
    EXPECT_EQ(b.wait, r.wait) << at;
    EXPECT_EQ(b.waitText, r.waitText) << at;
  }
}

TEST(GroupRaidRules, TheKickPriceFollowsTheCounterAndSignUpNeedsAnOpenRaid) {
  // The price is 10 * (limit + 1): 10 at 0 and 30 at 2. A missing or null limit counts as 0.
  EXPECT_EQ(groupKickPrice(json::object()), 10);
  EXPECT_EQ(groupKickPrice({{"limit", nullptr}}), 10);
  EXPECT_EQ(groupKickPrice({{"limit", 0}}), 10);
  EXPECT_EQ(groupKickPrice({{"limit", 2}}), 30);
  const json none;
  EXPECT_FALSE(IsGroupCanBaomin(nullptr));
  EXPECT_FALSE(IsGroupCanBaomin(&none));
  const json open = raidRecord(0, 0), signedUp = raidRecord(0, 1), running = raidRecord(1, 0);
  // A null user_status must not be read as 0, or a record without a user state would allow signing
  // up.
  const json noUser = {{"fight_status", 0}, {"user_status", nullptr}};
  EXPECT_TRUE(IsGroupCanBaomin(&open));
  EXPECT_FALSE(IsGroupCanBaomin(&signedUp));
  EXPECT_FALSE(IsGroupCanBaomin(&running));
  EXPECT_FALSE(IsGroupCanBaomin(&noUser));
}

TEST(GroupRaidRules, TheRosterPutsTheLeaderThenThePlayerThenTheWeakestFirst) {
  // The entries reach each sorting rule. The lead comes first in spite of a power of 800, then uid
  // 100234 in spite of 5000. The rest rise by power, a missing one counting as 0, and the two at
  // 600 are split by level, 28 before 25.
  json team = json::array({member(5, "Strong", 900, 30), member(7, "Weak", 400, 20), member(100234, "Me", 5000, 32),
                           member(9, "EqualLow", 600, 25), member(3, "Lead", 800, 31, 1), member(8, "EqualHigh", 600, 28),
                           json{{"name", "NoFields"}}});
  sortGroupMembers(team, 100234);
  std::vector<std::string> order;
  for (const json& m : team) order.push_back(m["name"]);
  EXPECT_EQ(order, (std::vector<std::string>{"Lead", "Me", "NoFields", "Weak", "EqualHigh", "EqualLow", "Strong"}));
  // The player's own entry counts the current fight number, an entry without uid its power.
  json list = json::array({member(100234, "Me", 5000, 32), member(5, "Other", 900, 30), json{{"power", 50}}});
  // The player's entry adds the 1234 passed in and not its stored 5000, so the sum is 1234 + 900 +
  // 50 = 2184.
  EXPECT_EQ(CalGroupTotalFightnum(list, 100234, 1234), 1234 + 900 + 50);
  EXPECT_EQ(CalGroupTotalFightnum(json(), 100234, 1234), 0);
}

TEST(GroupRaidRules, TheRosterStartsAtTheTopWhateverItsLength) {
  // One row: the content is the view's height and the row stands at its top, in view.
  EXPECT_EQ(groupRosterHeight(1, 420), 420);
  EXPECT_EQ(groupRosterOffset(1, 420), 0);
  EXPECT_EQ(groupRosterOffset(3, 420), 0);
  // A row is 140 high, so five need 700 in a view of 420 and the offset is 420 - 700 = -280. Up to
  // three rows fit, as 3 * 140 = 420, and the offset stays 0.
  EXPECT_EQ(groupRosterHeight(5, 420), 700);
  EXPECT_EQ(groupRosterOffset(5, 420), -280);
}

class GroupRaidTest : public pvptest::PvpTest {
 protected:
  engine::ScrollView* roster() const {
    return raid->mGroupTeam ? dynamic_cast<engine::ScrollView*>(raid->mGroupTeam->getChildren().empty()
                                                                    ? nullptr
                                                                    : raid->mGroupTeam->getChildren().front().get())
                            : nullptr;
  }
  // The names come in the order of this list, not of the scene, so expected lists must follow it:
  // create, join, cancel, team, refresh.
  std::vector<std::string> visibleButtons() const {
    std::vector<std::string> out;
    for (engine::Button* b : {raid->mGroupButtonCreate, raid->mGroupButtonJoin, raid->mGroupButtonCancel,
                              raid->mGroupButtonTeam, raid->mGroupButtonRefresh})
      if (b->isVisible()) out.push_back(b->getName());
    return out;
  }
  // The powers after the leader are 900, 400 and 600, out of order, so a roster that was left
  // unsorted would show in the names.
  json team4() const {
    return json::array({member(100234, "Aldric", 5000, 32, 1), member(5, "Arden", 900, 30), member(7, "Brisa", 400, 20),
                        member(9, "Corvin", 600, 25)});
  }
};

TEST_F(GroupRaidTest, TheGroupTileLoadsTheRecordAndTheViewShowsTheCountdownInsideThePvpLayer) {
  openRaid(raidRecord(0, 0, 3725));
  EXPECT_TRUE(shown(kTabGroup));
  EXPECT_TRUE(node("mPvpLayer")->isVisible());
  EXPECT_FALSE(node("mPvpMain")->isVisible());
  EXPECT_EQ(node("mGroupLayer")->getParent(), node("mPvpLayer"));
  EXPECT_EQ(raid->mGroupCountdownLabel->getString(), "01:02:05");
  EXPECT_EQ(raid->mTitleWarState->getString(), lan.KHMultiLan("mTitleWarStateWillStart"));
  EXPECT_EQ(visibleButtons(), (std::vector<std::string>{"mGroupButtonCreate", "mGroupButtonJoin"}));
  tickDown(5);
  EXPECT_EQ(raid->mGroupCountdownLabel->getString(), "01:02:00");
  // While the raid view shows, tab 8's layer is visible and the switch ignores it.
  frame->ShowNew(kTabPvp);
  EXPECT_TRUE(shown(kTabGroup));
}

// A member list of five hundred builds at most kGroupRosterRowsMost rows; the count shows the whole list.
TEST_F(GroupRaidTest, AHugeTeamBuildsABoundedRoster) {
  json members = json::array();
  for (int i = 0; i < 500; ++i) members.push_back(pvptest::member(1000 + i, "M", 100 + i, 30));
  openRaid(raidRecord(0, 3, 300, members));
  tap(raid->mGroupButtonTeam);
  ASSERT_NE(roster(), nullptr);
  size_t heads = 0;
  uitest::collectNodes(*roster(), [&](engine::Node& n) { heads += n.getName() == "lbName" ? 1 : 0; });
  EXPECT_EQ(heads, kGroupRosterRowsMost);
  EXPECT_EQ(raid->mGroupTeamCount->getString(), "500/10");
}

// The dialog opens whatever the player owns, and the diamonds are looked at when OK is pressed:
// with 40 the dialog still appears, then CommonCashNeed is called. On success the amount comes
// from the reply, 860 - 50 = 810, and so do the new record and its countdown of 200 seconds,
// 00:03:20.
TEST_F(GroupRaidTest, CreateAsksFirstChecksTheDiamondsAndTakesWhatTheReplySpent) {
  openRaid(raidRecord(0, 0));
  const size_t before = posts();
  self()["cash"] = 40;
  tap(raid->mGroupButtonCreate);
  ASSERT_NE(popupNode("popup_ok"), nullptr);
  pressOk();
  EXPECT_EQ(cashNeeds, 1);
  EXPECT_EQ(posts(), before) << "too few diamonds: no request";
  self()["cash"] = 860;
  tap(raid->mGroupButtonCreate);
  pressOk();
  ASSERT_EQ(lastUrl(), "http://game.test/group/create");
  answer({{"cash", 50}, {"info", raidRecord(0, 3, 200, team4())}});
  EXPECT_EQ(userInfo->getCash(), 810);
  EXPECT_EQ(raid->UserGroupInfo["user_status"], 3);
  EXPECT_EQ(visibleButtons(), (std::vector<std::string>{"mGroupButtonTeam", "mGroupButtonRefresh"}));
  EXPECT_EQ(raid->mGroupButtonTeam->getTitle(engine::Button::State::Normal), lan.MultiLan("GGL_groupBttn_4"));
  EXPECT_TRUE(raid->mGroupWaitLabel->isVisible());
  EXPECT_EQ(raid->mGroupWaitLabel->getString(), lan.MultiLan("GGL_groupBttn_5"));
  EXPECT_EQ(raid->mGroupCountdownLabel->getString(), "00:03:20") << "a fresh countdown from the new record";
  EXPECT_EQ(mainTasks, std::vector<int>{18});
  // Outside its state the button does nothing.
  const size_t after = posts();
  // The create button is hidden in user state 3, so the handler is called directly to check that
  // it looks at the state itself.
  raid->onGroupCreate(*raid->mGroupButtonCreate);
  EXPECT_EQ(posts(), after);
}

TEST_F(GroupRaidTest, JoinAndCancelMoveTheUserStateAndAStaleReplyBringsTheFreshRecord) {
  openRaid(raidRecord(0, 0, 100));
  tap(raid->mGroupButtonJoin);
  ASSERT_EQ(lastUrl(), "http://game.test/group/join");
  // With status 0 only the user state moves, and the countdown keeps its own count: 100 - 10 = 90
  // reads 00:01:30. The status 1 further down brings a whole record instead and starts the
  // countdown again at 42.
  answer({{"status", 0}, {"user_status", 1}});
  EXPECT_EQ(visibleButtons(), std::vector<std::string>{"mGroupButtonCancel"});
  EXPECT_EQ(raid->mGroupWaitLabel->getString(), lan.MultiLan("GGL_groupBttn_1"));
  tickDown(10);
  EXPECT_EQ(raid->mGroupCountdownLabel->getString(), "00:01:30") << "the join leaves the countdown running";
  tap(raid->mGroupButtonCancel);
  ASSERT_EQ(lastUrl(), "http://game.test/group/cancel");
  answer(nullptr);
  EXPECT_EQ(raid->UserGroupInfo["user_status"], 0);
  EXPECT_FALSE(raid->mGroupWaitLabel->isVisible());
  // Has to pass before the next join: noted searches the whole scene, so the first join's note
  // would still be found and the EXPECT_FALSE below would fail.
  run(4.5);  // the join's note has gone
  // The server says the device is behind: the fresh record, a fresh countdown, the note; the join's own
  // handling is skipped.
  tap(raid->mGroupButtonJoin);
  answer({{"status", 1}, {"info", raidRecord(0, 2, 42, team4())}});
  EXPECT_EQ(raid->UserGroupInfo["user_status"], 2);
  EXPECT_EQ(raid->mGroupCountdownLabel->getString(), "00:00:42");
  EXPECT_TRUE(noted("GGL_dataIsRefreshed"));
  EXPECT_FALSE(noted("GFL_openBoss_8"));
  EXPECT_EQ(visibleButtons(), std::vector<std::string>{"mGroupButtonTeam"});
}

// The limit of 1 makes a kick cost 10 * (1 + 1) = 20. Four rows of 140 need 560 in a view of 420,
// hence the offset of -140. Opening the roster also sorts the member list inside the record, which
// is where the names are read from.
TEST_F(GroupRaidTest, TheRosterShowsEveryMemberFromTheTopAndALeaderKicksAtTheCountersPrice) {
  openRaid(raidRecord(0, 3, 300, team4(), 1));
  tap(raid->mGroupButtonTeam);
  EXPECT_TRUE(raid->mGroupTeamLayer->isVisible());
  EXPECT_FALSE(raid->mGroupInfoLayer->isVisible());
  EXPECT_EQ(raid->mGroupTeamTitle->getString(), formatTextOf(lan.MultiLan("GGL_team"), "Aldric"));
  EXPECT_EQ(raid->mGroupTeamCount->getString(), "4/10");
  EXPECT_EQ(raid->mGroupWaitLabel->getString(), lan.MultiLan("GGL_groupBttn_6"));
  ASSERT_NE(roster(), nullptr);
  EXPECT_EQ(roster()->getContentOffset().y, -140) << "four rows: the first at the top, the fourth below";
  // The order: leader (the player here), then the weakest first.
  std::vector<std::string> names;
  for (const json& m : raid->UserGroupInfo["member"]) names.push_back(m["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Aldric", "Brisa", "Corvin", "Arden"}));
  // A kick button carries the member's uid as its node name, and kickMember is given that node,
  // which is how del=7 gets into the request.
  engine::Node* kick = find(*roster(), "7");
  ASSERT_NE(kick, nullptr);
  raid->kickMember(*kick);
  EXPECT_NE(uitest::labelWithText(*popups(), formatTextOf(lan.MultiLan("GGL_kick_2"), 20)), nullptr);
  pressOk();
  ASSERT_EQ(lastUrl(), "http://game.test/group/kick");
  EXPECT_NE(lastBody().find("del=7"), std::string::npos);
  answer({{"kick", 7}, {"cash", 20}, {"limit", 2}});
  EXPECT_EQ(userInfo->getCash(), 840);
  EXPECT_EQ(raid->UserGroupInfo["limit"], 2);
  EXPECT_EQ(raid->mGroupTeamCount->getString(), "3/10");
  EXPECT_TRUE(uitest::labelWithText(*scene, formatTextOf(lan.MultiLan("GGL_kick_1"), "Brisa")));
  // A kick reply naming nobody of the list: an empty name, the price and counter all the same.
  raid->kickMember(*kick);
  pressOk();
  answer({{"kick", 4242}, {"cash", 30}, {"limit", 3}});
  EXPECT_EQ(userInfo->getCash(), 810);
  EXPECT_EQ(raid->UserGroupInfo["member"].size(), 3u);
}

TEST_F(GroupRaidTest, ATeamOfItsLeaderAloneShowsOneRowInViewWithoutKickOrScrolling) {
  openRaid(raidRecord(0, 3, 300, json::array({member(100234, "Aldric", 5000, 32, 1)})));
  tap(raid->mGroupButtonTeam);
  EXPECT_EQ(raid->mGroupTeamCount->getString(), "1/10");
  ASSERT_NE(roster(), nullptr);
  EXPECT_EQ(roster()->getContentOffset().y, 0);
  EXPECT_FALSE(roster()->isTouchEnabled());
  engine::Node* row = roster()->getContainer()->getChildren().front().get();
  // The row lies inside the view (the content's top at the view's top).
  EXPECT_GE(row->getPositionY(), 0);
  EXPECT_LE(row->getPositionY() + 140, roster()->getViewSize().height);
  EXPECT_NE(uitest::labelWithText(*row, lan.KHMultiLan("lbGroupLeader")), nullptr);
  // Holds when the row has no bt_kick as well as when it has a hidden one.
  EXPECT_FALSE(find(*row, "bt_kick") && find(*row, "bt_kick")->isVisible());
}

TEST_F(GroupRaidTest, AMemberSeesNoKickButtonsAndNoWaitLabelOnTheRoster) {
  json team = team4();
  // The lead moves from the player's own entry to Arden's, which makes the player a plain member.
  team[0]["lead"] = 0;
  team[1]["lead"] = 1;
  openRaid(raidRecord(0, 2, 300, team));
  tap(raid->mGroupButtonTeam);
  EXPECT_FALSE(raid->mGroupWaitLabel->isVisible());
  for (auto* b : uitest::nodesOf<engine::Button>(*roster())) {
    if (b->getTitle(engine::Button::State::Normal) == lan.MultiLan("GGL_kick_3")) {
      EXPECT_FALSE(b->isVisible());
    }
  }
}

// No reply is involved: at zero the raid changes its own record to fight 1, round 1 and redraws.
// The roster is open at that moment, so the way back to the info panel is checked too. The home
// mark is left alone, because the raid view is what shows.
TEST_F(GroupRaidTest, TheCountdownRunningOutWhileTheViewShowsTurnsItToRoundOne) {
  openRaid(raidRecord(0, 3, 3, team4()));
  tap(raid->mGroupButtonTeam);
  tickDown(3);
  EXPECT_EQ(raid->UserGroupInfo["fight_status"], 1);
  EXPECT_EQ(raid->UserGroupInfo["round"], 1);
  EXPECT_TRUE(raid->mGroupInfoLayer->isVisible()) << "the roster gives way to the info panel";
  EXPECT_TRUE(raid->mGroupRoundDesc->isVisible());
  EXPECT_EQ(raid->mGroupRoundDesc->getString(), formatTextOf(lan.MultiLan("GGL_roundRunning"), 1));
  EXPECT_FALSE(raid->mGroupCountdownLabel->isVisible());
  EXPECT_TRUE(visibleButtons().empty());
  EXPECT_FALSE(raid->mGroupWaitLabel->isVisible());
  EXPECT_EQ(raid->mTitleWarState->getString(), lan.KHMultiLan("mTitleWarStateBattling"));
  EXPECT_EQ(homeMarks, 0);
}

// The same expiry acts by the tab that shows: on home it calls setGroupButtonNote once, on the hub
// it changes only the record, so homeMarks stays at 1. The fight status is read both times to show
// that the timer did run out.
TEST_F(GroupRaidTest, TheCountdownOutlivesTheTabAndItsExpiryRefreshesTheHomeMark) {
  openRaid(raidRecord(0, 0, 4));
  frame->ShowNew(kTabHome);
  EXPECT_FALSE(raid->tabShown());
  EXPECT_FALSE(raid->mGroupWaitLabel->isVisible());
  tickDown(4);
  EXPECT_EQ(raid->UserGroupInfo["fight_status"], 1);
  EXPECT_EQ(homeMarks, 1);
  // On the hub (neither the raid view nor home), the expiry changes the record only.
  openRaid(raidRecord(0, 0, 2));
  tap(find(*node("mGroupLayer"), "mGroupClose"));
  tickDown(2);
  EXPECT_EQ(raid->UserGroupInfo["fight_status"], 1);
  EXPECT_EQ(homeMarks, 1);
}

TEST_F(GroupRaidTest, ClosingToTheHubStopsTheWaitLabelsFlashing) {
  openRaid(raidRecord(0, 1, 300));
  ASSERT_TRUE(raid->mGroupWaitLabel->isVisible());
  run(0.5);
  EXPECT_NE(raid->mGroupWaitLabel->getColor(), (engine::Color3{32, 32, 32})) << "it flashes";
  EXPECT_GT(raid->mGroupWaitLabel->getNumberOfRunningActions(), 0u);
  tap(find(*node("mGroupLayer"), "mGroupClose"));
  EXPECT_TRUE(node("mPvpMain")->isVisible());
  EXPECT_FALSE(node("mGroupLayer")->isVisible());
  EXPECT_EQ(titleShown, std::vector<bool>{false});
  // The flashing is an action on the label; left running, it would go on changing the colour while
  // the hub shows.
  EXPECT_EQ(raid->mGroupWaitLabel->getNumberOfRunningActions(), 0u);
  EXPECT_FALSE(raid->mGroupWaitLabel->isVisible());
  // The start countdown goes on under the hub.
  EXPECT_GT(timeDown.getTimeById(raid->GroupTimerId), 0);
}

// tickDown is not used here: run drives the scheduler, which ticks the registry only until the run
// ends. The three further seconds are longer than the one-second interval, so a tick that survived
// would change the text.
TEST_F(GroupRaidTest, AfterTheRunEndsTheStartCountdownWritesNoMore) {
  // The registry's one-second tick belongs to the run, as at a real login.
  timeDown.InitTimeDownSchedule(json::object(), engine::director().scheduler(), runLife.token());
  openRaid(raidRecord(0, 0, 30));
  run(2.5);
  const std::string shownText = raid->mGroupCountdownLabel->getString();
  EXPECT_NE(shownText, "00:00:30") << "the countdown ticks on the run's timer";
  // Back to the login: the run ends, the old frame's label is written no more.
  runLife.end();
  run(3);
  EXPECT_EQ(raid->mGroupCountdownLabel->getString(), shownText);
}

TEST_F(GroupRaidTest, RepliesWithMissingAndNullFieldsShowAnEmptyState) {
  frame->ShowNew(kTabPvp);
  hub->onGroupClick();
  // A ret of 0 with null data counts as success: the raid tab opens, with no button shown. A ret
  // of 1004 would leave the hub in place.
  answer(nullptr);
  EXPECT_TRUE(shown(kTabGroup));
  EXPECT_TRUE(visibleButtons().empty());
  openRaid({{"fight_status", nullptr}, {"user_status", "x"}, {"countdown", nullptr}, {"member", nullptr}});
  raid->onGroupTeam(*raid->mGroupButtonTeam);
  EXPECT_EQ(raid->mGroupTeamCount->getString(), "0/10");
  // An entry made of nulls and an entry that is itself null both count as members, hence 2/10.
  raid->UserGroupInfo = raidRecord(0, 3, 10, json::array({json{{"uid", nullptr}, {"skill", nullptr}}, json(nullptr)}));
  raid->refreshTeam();
  EXPECT_EQ(raid->mGroupTeamCount->getString(), "2/10");
}

TEST_F(GroupRaidTest, AFailedInfoReplyLeavesTheHubAndTheRecord) {
  raid->UserGroupInfo = raidRecord(0, 2);
  frame->ShowNew(kTabPvp);
  hub->onGroupClick();
  answer(nullptr, 1004);
  EXPECT_TRUE(shown(kTabPvp));
  EXPECT_EQ(raid->UserGroupInfo["user_status"], 2);
}

using GroupRaidScreenshots = battletest::Screenshots<GroupRaidTest>;

// Each picture starts from the state the one before left, so the order of the steps matters. The
// leader state is made by writing the record and calling setGroupInfoLayer, and the 1800 ticks
// match that record's countdown, so the last picture is taken after it runs out.
TEST_F(GroupRaidScreenshots, TheRaidViewInEachState) {
  openRaid(raidRecord(0, 0, 1835));
  shoot("pvp/raid/sign_up");
  tap(raid->mGroupButtonJoin);
  answer({{"user_status", 1}});
  run(4.5);  // the sign-up note has gone
  shoot("pvp/raid/matching");
  raid->UserGroupInfo = raidRecord(0, 3, 1800, team4());
  raid->setGroupInfoLayer(true);
  shoot("pvp/raid/leader");
  tap(raid->mGroupButtonTeam);
  shoot("pvp/raid/roster");
  tickDown(1800);
  shoot("pvp/raid/running");
}

}  // namespace
