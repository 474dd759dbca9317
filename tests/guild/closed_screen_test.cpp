// Every reply of the guild page and the guild war with its screen gone before the reply came (the member list and
// its popups closed, the guild tab left, the war page closed): the guild record, the war record and the player
// document follow the server all the same, and no closed list or popup comes back for the reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guild/war/war_fixture.h"
#include "support/closed_screen_table.h"
#include "support/reply_builders.h"

namespace {

using namespace guildwartest;

// Helpers that bring the guild page or the war page to a known state before a request and take it
// away again before the reply.
class GuildClosedScreenTest : public WarTest {
 protected:
  // The guild page afresh: the player at `position` in a guild of level 3 with a member (2) and a vice leader (3).
  void openAs(int position, const json& bossRecord = boss(STATE_NOT_OPEN)) {
    // The cases share one fixture, so whatever popups and page the previous case left must go
    // before the guild is opened with a new record.
    closePopups();
    frame->ShowNew(kTabHome);
    openGuild(
        guildRecord({member(kMe, "Aldric", position), member(2, "Bera", 100), member(3, "Cato", 10)}, 3, bossRecord));
    // A round sum, so that the cash checks below can be read as 5000 minus the cost.
    self()["cash"] = 5000;
  }
  void openMemberList(int position = kPositionLeader) {
    openAs(position);
    tap(node("mFamilyButton7"));
  }
  // The guild page of a player without a guild, with three guilds on offer.
  void openWithoutGuild() {
    closePopups();
    frame->ShowNew(kTabHome);
    openGuild({{"recommend", recommend(3)}});
  }
  void leaveTab() {
    closePopups();
    frame->ShowNew(kTabHome);
  }
  // Returns a pointer into the current guild record, or null when the uid is not a member. Look it
  // up again after a reply, since a changed member array can leave an old pointer dangling.
  const json* memberEntry(int64_t uid) {
    for (const json& m : record()["member"])
      if (m["uid"] == uid) return &m;
    return nullptr;
  }
  // The first row of the member list stands for the whole list.
  bool listReopened() const { return popupNamed("guild_member_1") != nullptr; }
  // The war page with its teams panel, and Bera (uid 2, team 1) moved to another team.
  void moveBera() {
    leaveTab();
    openGuildAs();
    openWar(warRecord(1));
    tap(pageNode("mBtnGroup"));
    engine::Button* bera = nullptr;
    // A member's button carries the uid as its name and the current team as its tag. Both are
    // compared, because the name alone could match a button of another team, and the first match
    // is kept.
    uitest::collectNodes(*pageNode("mWarTeamLayer"), [&](engine::Node& n) {
      auto* b = dynamic_cast<engine::Button*>(&n);
      if (!bera && b && b->getName() == "2" && b->getTag() == 1) bera = b;
    });
    tap(bera);
  }
  // The tab left, and a frame for the page's nodes to go.
  void closeWar() {
    leaveTab();
    run(0.05);
  }
};

// Each case names the route, the action that sends the request, the way its screen goes away, the
// reply's payload and the checks made afterwards. The checks look at the records and not at
// widgets, apart from making sure that nothing was reopened.
TEST_F(GuildClosedScreenTest, EveryReplyReachesTheRecordsWithItsScreenGone) {
  using testing_support::ClosedScreenCase;
  const std::vector<ClosedScreenCase> cases = {
      {"union/del",
       [this] {
         openMemberList();
         screens->members.expel(json(2));
         // Expelling asks first; the request goes out only on this confirmation.
         tap(popupButton(text("button_ok")));
       },
       [this] { closePopups(); },
       {{"del", 2}},
       [this] {
         EXPECT_EQ(memberEntry(2), nullptr);
         // The guild opened with three members, so the count has to follow the removal from the
         // list.
         EXPECT_EQ(record()["info"]["count"], 2);
         EXPECT_FALSE(listReopened());
       }},
      {"union/assign",
       [this] {
         openMemberList();
         // Unlike expelling and transferring, an appointment is sent without a confirmation.
         screens->members.appoint(json(2));
       },
       [this] { closePopups(); },
       {{"touid", 2}, {"position", 10}},
       [this] {
         ASSERT_NE(memberEntry(2), nullptr);
         EXPECT_EQ((*memberEntry(2))["position"], 10);
         EXPECT_FALSE(listReopened());
       }},
      {"union/transfer",
       [this] {
         openMemberList();
         screens->members.transfer(json(3));
         tap(popupButton(text("button_ok")));
       },
       [this] { closePopups(); },
       {{"touid", 3}},
       [this] {
         // The reply names only the new leader. The client works out both changes itself: Cato
         // rises to leader and the player drops to vice leader.
         EXPECT_EQ((*memberEntry(3))["position"], kPositionLeader);
         EXPECT_EQ((*memberEntry(kMe))["position"], kPositionViceLeader);
         EXPECT_FALSE(listReopened());
       }},
      {"union/quit",
       [this] {
         openMemberList(kPositionMember);
         screens->members.leave();
         tap(popupButton(text("button_ok")));
       },
       [this] {
         leaveTab();
         // Moves on to another tab, so that a late reply which switched tabs would be noticed.
         frame->ShowNew(kTabBag);
       },
       json::object(),
       [this] {
         EXPECT_EQ(self()["union"], 0);
         EXPECT_TRUE(shown(kTabBag)) << "the player is left where he went";
       }},
      {"union/power",
       [this] {
         openAs(kPositionLeader);
         screens->members.openManage();
         screens->members.setRequirement("500");
       },
       [this] { closePopups(); },
       {{"power", 500}},
       [this] { EXPECT_EQ(record()["info"]["power"], 500); }},
      {"union/announcement",
       [this] {
         openAs(kPositionLeader);
         screens->members.openManage();
         screens->members.setAnnouncement("Meet at nine.");
       },
       [this] { leaveTab(); }, json::object(),
       [this] { EXPECT_EQ(record()["info"]["announcement"], "Meet at nine."); }},
      {"union/signin",
       [this] {
         openAs(kPositionLeader);
         tap(node("mFamilyButton5"));
       },
       [this] { leaveTab(); },
       {{"level", 4},
        {"exp", 40},
        {"contribution", 20},
        {"prop", testing_support::propGain(901, 100700, 3)},
        {"addexp", 50}},
       [this] {
         // Level and experience are taken over as the reply gives them, while the contribution of
         // 20 is added to both of the member's totals, giving 140 and 500. The sign-in mark is set
         // although the reply does not carry it.
         EXPECT_EQ(record()["info"]["level"], 4);
         EXPECT_EQ(record()["info"]["exp"], 40);
         EXPECT_EQ(record()["signin"], 1);
         EXPECT_EQ((*memberEntry(kMe))["contribution"], 140);
         EXPECT_EQ((*memberEntry(kMe))["total_contribution"], 500);
         // An item missing from the bag counts as 0, so a lost reward fails the comparison instead
         // of dereferencing null.
         EXPECT_EQ(
             userInfo->getPropByPropid(100700) ? jsonx::numberOr(*userInfo->getPropByPropid(100700), "amount", 0) : 0.0,
             3);
       }},
      {"union/openboss",
       [this] {
         openAs(kPositionLeader);
         screens->boss.sendOpenBoss(0);
       },
       [this] { leaveTab(); },
       {{"boss", boss(STATE_NOT_JOIN, 1, 60, 0, 1)}, {"cash", 500}},
       [this] {
         EXPECT_EQ(record()["boss"]["status"], STATE_NOT_JOIN);
         // The reply's "cash" is the amount spent, not the new balance: 5000 - 500 = 4500.
         EXPECT_EQ(self()["cash"], 4500);
       }},
      {"union/joinboss",
       [this] {
         openAs(kPositionLeader, boss(STATE_NOT_JOIN, 1, 60));
         tap(screens->boss.mFamilyBossJoin);
       },
       [this] { leaveTab(); }, boss(STATE_IS_JOIN, 1, 60),
       [this] { EXPECT_EQ(record()["boss"]["status"], STATE_IS_JOIN); }},
      {"union/inspire",
       [this] {
         openAs(kPositionLeader, boss(STATE_IS_JOIN, 2, 500, 40));
         tap(screens->boss.mFamilyBossAdd);
       },
       [this] { leaveTab(); },
       {{"add", 20}, {"cash", 20}},
       [this] {
         // "add" is an increase: the boss was opened with 40, and 40 + 20 = 60.
         EXPECT_EQ(record()["boss"]["inspire"], 60);
         EXPECT_EQ(self()["cash"], 4980);
       }},
      {"union/request",
       [this] {
         openWithoutGuild();
         tap(named("guild_join_2"));
         tap(popupButton(text("button_ok")));
       },
       [this] { leaveTab(); }, guildRecord({member(kMe, "Aldric", kPositionMember), member(2, "Bera", 0)}),
       [this] {
         // The reply is a whole guild record; it turns a player without a guild into a member even
         // though the page that asked is gone.
         EXPECT_TRUE(ctx().record.bUserHasFamily);
         EXPECT_EQ(self()["union"], 5001);
       }},
      {"union/create",
       [this] {
         openWithoutGuild();
         // Just enough for founding a guild, so the balance must end at exactly 0.
         self()["cash"] = 300;
         tap(node("mFamilyButton3"));
         type("Wolves");
         tap(popupNamed("guild_input_ok"));
       },
       [this] { leaveTab(); }, guildRecord({member(kMe, "Aldric", kPositionLeader)}),
       [this] {
         EXPECT_TRUE(ctx().record.bUserHasFamily);
         EXPECT_EQ(self()["union"], 5001);
         EXPECT_EQ(self()["cash"], 0);
         EXPECT_EQ(popupNamed("guild_input"), nullptr);
       }},
      {"union/battleteam",
       [this] { moveBera(); },
       [this] { closeWar(); },
       {{"from", 1}, {"pid", 2}, {"team", 3}},
       [this] {
         // The member's team in the guild record follows the reply from 1 to 3, though the teams
         // panel is no longer there to be redrawn.
         EXPECT_EQ((*memberEntry(2))["union_battle_team"], 3);
         EXPECT_FALSE(pageShown());
       }},
      {"union/battleteam",
       [this] { moveBera(); },
       [this] { closeWar(); },
       {{"status", 1}},
       [this] {
         // A status in the reply means refusal, so Bera stays in team 1.
         EXPECT_EQ((*memberEntry(2))["union_battle_team"], 1);
         EXPECT_EQ(openPopups(), 0u) << "the refusal of a page that is gone shows nothing";
       }},
      {"union/khubinspire",
       [this] {
         leaveTab();
         openGuildAs();
         openWar(warRecord(1, firstRound(0), {{"5001", 2}}));
         tap(pageNode("mBtnGroup"));
         // Set after the war is opened and before the tap, so the check below starts from a known
         // balance.
         self()["cash"] = 5000;
         tap(pageNode("btGuWu"));
       },
       [this] { closeWar(); },
       {{"inspire", 3}, {"use_num", 80}},
       [this] {
         // Here "inspire" is the new total and replaces the old 2, unlike the boss's "add";
         // "use_num" is the cash spent, 5000 - 80 = 4920.
         EXPECT_EQ(war().UserFamilyBattleInfo["info"]["inspires"]["5001"], 3);
         EXPECT_EQ(self()["cash"], 4920);
         EXPECT_FALSE(pageShown());
       }},
  };
  // The runner reaches the fixture only through these callbacks: the number of posts, the last
  // route without its host, the delivery of a successful reply, and five seconds of running time
  // in which late effects can show.
  testing_support::runClosedScreenTable(cases,
                                        {[this] { return posts(); },
                                         [this] { return lastUrl().substr(std::string("http://game.test/").size()); },
                                         [this](const json& payload) { ok(payload); },
                                         [this] { run(5); }});
}

}  // namespace
