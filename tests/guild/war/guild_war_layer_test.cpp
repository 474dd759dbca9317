/*
 * Drives the guild war page from the server's record to its labels, buttons and popups. A test
 * opens the guild, opens the war with a record of a chosen phase, taps through the page and
 * answers the requests itself. The page reads the shared war record and the guild's member list,
 * so the checks look at both the stored data and the text on show. Much of the work is on bad
 * input: lists that are missing or of the wrong type, replies with broken fields, and lists far
 * longer than the page may draw. Every test needs the guild opened before the war.
 */
#include "guild/war/guild_war_layer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "battle/pvp/raid/group_report.h"
#include "engine/widgets/scroll_view.h"
#include "guild/war/war_match_report.h"
#include "war_fixture.h"

namespace {

using namespace guildwartest;

TEST_F(WarTest, AClosedWarIsOneNoteAndKeepsTheRecord) {
  openGuildAs();
  // A current_battle of 999 is answered with a note and opens no page, whatever was stored before.
  openWar({{"info", {{"current_battle", 999}}}});
  EXPECT_TRUE(noted("guild_war_desc1"));
  EXPECT_FALSE(pageShown());
  EXPECT_TRUE(war().UserFamilyBattleInfo.is_null()) << "none on the first try";
  openWar(warRecord(0));
  // The page is closed first, so that the second closed reply arrives with an earlier record
  // stored but no page open.
  tap(pageNode("mGoBackGuid"));
  openWar({{"info", {{"current_battle", 999}}}});
  EXPECT_EQ(war().UserFamilyBattleInfo["info"]["current_battle"], 0) << "the earlier record stays";
}

TEST_F(WarTest, TheRankingPhaseListsTheGuildsWithTheirPlacesAndTheOwnGuildInYellow) {
  openGuildAs();
  openWar(warRecord(0));
  ASSERT_TRUE(pageShown());
  // The war page takes the place of the guild page, whose scene, title and help icon are hidden
  // while it is open.
  EXPECT_FALSE(node("mFamilySceneLayer")->isVisible());
  EXPECT_FALSE(node("mBigTitleLayer")->isVisible());
  EXPECT_FALSE(node("mHelpIcon")->isVisible());
  EXPECT_TRUE(pageNode("layer_paiming_title")->isVisible());
  EXPECT_EQ(pageText("mNextWarTime"), text("guild_war_zhuye_desc0") + "12-27 21:16:05");
  EXPECT_EQ(pageText("mCostDes"), text("guild_war_zhuye_desc9") + "52000");
  EXPECT_EQ(pageText("mMyExtandDes"), text("guild_war_zhuye_desc10") + "48000");
  std::vector<engine::Label*> names, places;
  // Both lists are filled in one walk over the rows, so the same index in names and places means
  // the same guild.
  uitest::collectNodes(*pageNode("scrollLayer"), [&](engine::Node& n) {
    if (n.getName() == "lbguildname") names.push_back(dynamic_cast<engine::Label*>(&n));
    if (n.getName() == "lbShangciPaiming") places.push_back(dynamic_cast<engine::Label*>(&n));
  });
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0]->getString(), "Clan 9004") << "entry 1 at the top";
  // World y grows upwards, so the first entry must have the greater y.
  EXPECT_GT(names[0]->convertToWorldSpace({0, 0}).y, names[1]->convertToWorldSpace({0, 0}).y);
  EXPECT_EQ(names[1]->getColor(), (engine::Color3{255, 255, 0})) << "the own guild, by name";
  EXPECT_FALSE(places[0]->isVisible()) << "placement 9 has no text";
  EXPECT_EQ(places[1]->getString(), text("guild_war_cell_desc_2"));
  EXPECT_FALSE(places[2]->isVisible()) << "no last_pos entry counts as 0";
  // In the ranking phase neither button leads anywhere: each shows its own note and the war layer
  // stays on show.
  tap(pageNode("btStandings"));
  EXPECT_TRUE(noted("guild_war_desc3"));
  tap(pageNode("btLastStandings"));
  EXPECT_TRUE(noted("guild_war_desc2"));
  EXPECT_TRUE(pageNode("mGuildWarLayer")->isVisible());
}

TEST_F(WarTest, ShortAndMissingListsOpenThePageWithoutFailing) {
  openGuildAs();
  // In turn: no guild list, a guild list that is text, a match that is text, a null matrix with a
  // date long past, and an info that is no object at all. Each must still open a usable page.
  const json records[] = {{{"info", {{"current_battle", 0}}}},
                          {{"info", {{"current_battle", 0}}}, {"unionList", "none"}},
                          {{"info", {{"current_battle", 2}, {"matrix", {{"3201", "x"}}}}}},
                          {{"info", {{"current_battle", 3}, {"matrix", nullptr}, {"next_date", 5}}}},
                          {{"info", "nothing"}, {"is_in_battle", "yes"}}};
  for (const json& r : records) {
    openWar(r);
    ASSERT_TRUE(pageShown()) << r.dump();
    // Long enough for the one-second countdown to tick at least once over the broken record.
    run(1.1);
    // A missing or past date gives zero in every part of the countdown, never a negative time.
    EXPECT_EQ(pageText("mNextWarShengTime"), text("guild_war_zhuye_desc11") + "0 " + text("lan_day") + " 0 " +
                                                  text("lan_hour") + " 0 " + text("lan_minute") + " 0 " +
                                                  text("lan_second"))
        << r.dump();
    tap(pageNode("mGoBackGuid"));
    EXPECT_FALSE(pageShown());
  }
}

TEST_F(WarTest, TheCountdownTicksFromTheServerClockAndStopsWithThePageEitherWay) {
  openGuildAs();
  openWar(warRecord(1));
  const std::string day = " " + text("lan_day") + " ", hour = " " + text("lan_hour") + " ",
                    minute = " " + text("lan_minute") + " ", second = " " + text("lan_second");
  // The time left is 90061 seconds, which is 86400 + 3600 + 60 + 1, so each part reads 1.
  EXPECT_EQ(pageText("mNextWarShengTime"), text("guild_war_zhuye_desc11") + "1" + day + "1" + hour + "1" + minute + "1" + second);
  ASSERT_TRUE(page()->countdownRunning());
  // Each tick recomputes from the server clock, which the registry moves on every second.
  const double zoneBefore = timeDown.serverTimeZone();
  run(3.05);
  // Measured on the server clock and not taken as the 3.05 seconds asked for, because the number
  // of whole ticks may differ. With 3 passed, 90058 seconds are left: 1 day, 1 hour, 0 minutes and
  // 58 seconds.
  const double passed = timeDown.serverTimeZone() - zoneBefore;
  // Makes sure the clock really moved; otherwise the comparison below would hold for a countdown
  // that stands still.
  ASSERT_GE(passed, 2);
  const guildwar::Dhms left = guildwar::splitSeconds(90061 - passed);
  EXPECT_EQ(pageText("mNextWarShengTime"), text("guild_war_zhuye_desc11") + "1" + day + "1" + hour +
                                               std::to_string(left.minutes) + minute + std::to_string(left.seconds) +
                                               second);
  // Leaving the tab destroys the page and its timer; the guild page is back on the next entry.
  GuildWarLayer* open = page();
  frame->ShowNew(kTabHome);
  EXPECT_FALSE(pageShown());
  EXPECT_FALSE(open->countdownRunning());
  // Gives a timer that outlived the page the time to fire once.
  run(1.1);
  frame->nav.onFamilyClick();
  // Entering the tab fetches the guild again; the same record is returned, so only the choice of
  // page is tested.
  ok(record());
  EXPECT_FALSE(node("mGuildWarLayer")->isVisible());
  EXPECT_TRUE(node("mFamilySceneLayer")->isVisible());
  // The close control: the same, and a later tab exit finds nothing more to do.
  openWar(warRecord(1));
  open = page();
  tap(pageNode("mGoBackGuid"));
  EXPECT_FALSE(open->countdownRunning());
  EXPECT_TRUE(node("mBigTitleLayer")->isVisible());
  EXPECT_TRUE(node("mFamilySceneLayer")->isVisible());
  frame->ShowNew(kTabHome);
  run(1.1);
  EXPECT_FALSE(pageShown());
}

// Match n of the first round fills slots 2n-1 and 2n, so slot 1 belongs to match 1 and slot 9 to
// match 5.
TEST_F(WarTest, TheBracketShowsWinnersAndTheOwnGuildAndASlotOpensItsHistory) {
  openGuildAs();
  openWar(warRecord(1, firstRound(3)));
  EXPECT_FALSE(pageNode("layer_paiming_title")->isVisible());
  BattleListLayer* bracket = nullptr;
  // The bracket is the page's: its slots are named in the scene.
  auto* slot1 = dynamic_cast<engine::Button*>(named("btBattleReport1"));
  ASSERT_NE(slot1, nullptr);
  // The glow is a child with tag 40, added only to the slot of the player's own guild.
  EXPECT_NE(slot1->getChildByTag(40), nullptr) << "the own guild's glow";
  EXPECT_EQ(dynamic_cast<engine::Button*>(named("btBattleReport3"))->getChildByTag(40), nullptr);
  // A winner's line is lit and the loser's is not, so of slots 1 and 2 only the first shows one.
  EXPECT_TRUE(named("imline32_1")->isVisible());
  EXPECT_FALSE(named("imline32_2")->isVisible());
  EXPECT_FALSE(named("imline32_9")->isVisible()) << "match 5 undecided";
  EXPECT_FALSE(named("lbChampion")->isVisible());
  (void)bracket;
  tap(slot1);
  // Popups stack: the history is the first, the report opened from it the second and the fight the
  // third. The counts below therefore also prove that the earlier ones stay open.
  ASSERT_EQ(openPopups(), 1u);
  EXPECT_TRUE(popupsShow(text("guilg_war_list_1")));
  EXPECT_TRUE(popupsShow("Iron Wolves"));
  // A report from the history: three fights, the third not fought.
  tap(popupNamed("btZhanbao"));
  ASSERT_EQ(openPopups(), 2u);
  // Groups 1 and 2 go to different sides, so the winner's text appears once on the left and once
  // on the right. The third group has no result and shows dashes.
  EXPECT_EQ(dynamic_cast<engine::Label*>(popupNamed("lbGuild1Group1"))->getString(), text("guild_war_zhanbao_1"));
  EXPECT_EQ(dynamic_cast<engine::Label*>(popupNamed("lbGuild2Group2"))->getString(), text("guild_war_zhanbao_1"));
  EXPECT_EQ(dynamic_cast<engine::Label*>(popupNamed("lbGuild1Group3"))->getString(), "--");
  tap(popupNamed("btChakan3"));
  EXPECT_EQ(openPopups(), 2u) << "a fight not fought opens nothing";
  tap(popupNamed("btChakan1"));
  ASSERT_EQ(openPopups(), 3u);
  EXPECT_TRUE(popupsShow(text("guild_war_filler")) ) << "a filler's name is a text key";
}

// In the shipped edition the bracket is 554 x 624, smaller than its layout: both brackets (this season's and the
// last) keep every slot inside the scroll content, where scrolling can bring it into view (slots 1 and 17 stood
// 23 px above the content's top, so the player's own guild was half hidden).
TEST_F(WarTest, EverySlotOfTheShippedEditionsBracketStandsInsideItsContent) {
  // The sizes checked below belong to this edition only, so the test stops at once under another
  // configuration.
  ASSERT_EQ(config.GetProjectType(), "VEX");
  openGuildAs();
  json record = warRecord(2, firstRound(16));
  // Last season's bracket is built from matrix_pre, so both brackets have matches to draw.
  record["info"]["matrix_pre"] = firstRound(2);
  openWar(record);
  // Checks one bracket inside the named area. An assertion that fails in here leaves only this
  // lambda, so the other bracket is still checked, and the trace says which one failed.
  auto checkSlots = [this](const char* area) {
    SCOPED_TRACE(area);
    auto views = uitest::nodesOf<engine::ScrollView>(*pageNode(area));
    ASSERT_EQ(views.size(), 1u);
    // The slots are measured against the scrolled container and not the visible window: a slot
    // outside the window can be scrolled to, one outside the container cannot.
    const engine::Rect content = views.front()->getContainer()->getWorldBoundingBox();
    EXPECT_EQ(content.size.height, 624);
    for (int i = 1; i <= 32; ++i) {
      engine::Node* slot = nullptr;
      // The whole name is compared, so slot 1 is not mistaken for slot 10.
      uitest::collectNodes(*views.front(), [&](engine::Node& n) {
        if (!slot && n.getName() == "btBattleReport" + std::to_string(i)) slot = &n;
      });
      ASSERT_NE(slot, nullptr) << i;
      const engine::Rect box = slot->getWorldBoundingBox();
      EXPECT_GE(box.minY(), content.minY()) << i;
      EXPECT_LE(box.maxY(), content.maxY()) << i;
      EXPECT_GE(box.minX(), content.minX()) << i;
      EXPECT_LE(box.maxX(), content.maxX()) << i;
    }
  };
  checkSlots("scrollLayer");
  // The last season's bracket is filled when its panel opens, so it can be checked only after this
  // tap.
  tap(pageNode("btLastStandings"));
  checkSlots("scrollLayerLast");
}

TEST_F(WarTest, AnEmptyPlaceIsABlankDisabledSlotAndAnUndecidedFirstMatchHasNoHistory) {
  openGuildAs();
  json m = firstRound(0);
  // The second match has one guild and id 0 on the other side, with the present guild as winner.
  // That leaves slot 4 empty and lights the line of slot 3.
  m["3202"] = warMatch(9005, "Solo", 0, "", 9005);
  openWar(warRecord(1, m));
  auto* empty = dynamic_cast<engine::Button*>(named("btBattleReport4"));
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->isEnabled());
  EXPECT_TRUE(named("imline32_3")->isVisible());
  // No match of the first round is decided, so the popup opens but has no round to list.
  tap(named("btBattleReport1"));
  ASSERT_EQ(openPopups(), 1u);
  EXPECT_FALSE(popupsShow(text("guilg_war_list_1"))) << "an empty history";
}

TEST_F(WarTest, StandingsOfThisSeasonAndTheLastSeasonPanel) {
  openGuildAs();
  json record = warRecord(2, firstRound(16));
  // A winner of 0 means undecided: the second round has a match, yet its heading must not appear.
  record["info"]["matrix"]["1601"] = warMatch(5001, "Iron Wolves", 9006, "Clan 9006", 0);
  record["info"]["matrix_pre"] = firstRound(2);
  openWar(record);
  tap(pageNode("btStandings"));
  ASSERT_EQ(openPopups(), 1u);
  EXPECT_TRUE(popupsShow(text("guilg_war_list_1")));
  EXPECT_FALSE(popupsShow(text("guilg_war_list_2"))) << "no decided match in round 2";
  closePopups();
  tap(pageNode("btLastStandings"));
  EXPECT_FALSE(pageNode("mGuildWarLayer")->isVisible());
  EXPECT_TRUE(pageNode("LastbattlefieldLayer")->isVisible());
  EXPECT_GT(pageNode("scrollLayerLast")->getChildrenCount(), 0u);
  tap(pageNode("btShangjieZhanbao"));
  ASSERT_EQ(openPopups(), 1u);
  closePopups();
  tap(pageNode("mGoBackToGuid"));
  // Going back empties the panel, so its next opening starts without old slots.
  EXPECT_EQ(pageNode("scrollLayerLast")->getChildrenCount(), 0u);
  EXPECT_TRUE(pageNode("mGuildWarLayer")->isVisible());
}

TEST_F(WarTest, TheTeamsPanelListsATeamAndAMoveRedrawsTheTeamItLeft) {
  openGuildAs();
  openWar(warRecord(1));
  tap(pageNode("mBtnGroup"));
  EXPECT_TRUE(pageNode("mGuildWarGroupManagerLayer")->isVisible());
  // The button of the team on show is the disabled one, here team 1 at index 0.
  EXPECT_FALSE(page()->btChooseGroup[0]->isEnabled());
  // Two members with 3000 and 2500 power add up to 5500.
  EXPECT_EQ(pageText("mGuildTeamNameTitle"), text("GFL_unionInfo_3") + "2    " + text("GGL_declare_5") + "5500");
  auto teams = page()->getGuildTeams();
  EXPECT_EQ(teams[0].size(), 2u);
  EXPECT_EQ(teams[1].size(), 1u);
  EXPECT_EQ(teams[2].size(), 0u) << "a member in no team is in no list";
  // Bera (uid 2) to team 3: both move buttons carry the uid and the shown team.
  engine::Button* toThree = nullptr;
  // A move button is known by three things: its name is the member's uid, its tag the team the
  // member is in now, and its title the team it leads to.
  uitest::collectNodes(*pageNode("mWarTeamLayer"), [&](engine::Node& n) {
    auto* b = dynamic_cast<engine::Button*>(&n);
    if (b && b->getName() == "2" && b->getTitle(engine::Button::State::Normal) == text("union_battle_11")) toThree = b;
  });
  ASSERT_NE(toThree, nullptr);
  EXPECT_EQ(toThree->getTag(), 1);
  tap(toThree);
  ASSERT_TRUE(lastIs("union/battleteam"));
  // The member id must stand before the team in the request body.
  EXPECT_LT(lastBody().find("pid=2"), lastBody().find("team=3")) << lastBody();
  ok({{"from", 1}, {"pid", 2}, {"team", 3}});
  EXPECT_EQ(record()["member"][1]["union_battle_team"], 3);
  // Bera's 2500 has gone from 5500, which leaves the player's 3000.
  EXPECT_EQ(pageText("mGuildTeamNameTitle"), text("GFL_unionInfo_3") + "1    " + text("GGL_declare_5") + "3000");
  EXPECT_FALSE(page()->btChooseGroup[0]->isEnabled()) << "the team buttons keep their state";
  tap(page()->btChooseGroup[2]);
  // Team 3 was empty before, so its total is Bera's power alone.
  EXPECT_EQ(pageText("mGuildTeamNameTitle"), text("GFL_unionInfo_3") + "1    " + text("GGL_declare_5") + "2500");
  tap(page()->btChooseGroup[0]);
  tap(pageNode("mCloseGuildWarGroupsManager"));
  // Closing the panel removes its rows and brings the war layer back.
  EXPECT_EQ(pageNode("mWarTeamLayer")->getChildrenCount(), 0u);
  EXPECT_TRUE(pageNode("mGuildWarLayer")->isVisible());
}

TEST_F(WarTest, ARefusedMoveChangesNothingAndLeadsHome) {
  openGuildAs(kPositionMember);
  openWar(warRecord(1));
  tap(pageNode("mBtnGroup"));
  // Handed straight to the page, since no button could name uid 999.
  page()->teamChange({{"from", 1}, {"pid", 999}, {"team", 2}});
  EXPECT_EQ(page()->getGuildTeams()[1].size(), 1u) << "an unknown member moves nobody";
  engine::Button* move = nullptr;
  // Takes the first button for Bera in team 1. Which team it leads to does not matter, because the
  // reply refuses the move.
  uitest::collectNodes(*pageNode("mWarTeamLayer"), [&](engine::Node& n) {
    auto* b = dynamic_cast<engine::Button*>(&n);
    if (!move && b && b->getName() == "2" && b->getTag() == 1) move = b;
  });
  ASSERT_NE(move, nullptr);
  const json before = record();
  tap(move);
  // An ok reply whose data has a status of 1 still counts as a refusal. It changes no member, and
  // confirming its message leads to the home tab.
  ok({{"status", 1}});
  EXPECT_EQ(record(), before);
  ASSERT_NE(popupButton(text("button_ok")), nullptr);
  tap(popupButton(text("button_ok")));
  EXPECT_TRUE(shown(kTabHome));
  EXPECT_FALSE(pageShown()) << "leaving the tab closed the page";
}

TEST_F(WarTest, InspireIsTheLeadersInAFightUpToFiveAndTakesTheServersCount) {
  // One player and fight state; a null refusal means that the inspire is sent.
  struct Row {
    int position;
    int inBattle;
    json inspires;
    const char* refusal;
  };
  // The first three rows each fail one condition: the position, the running fight, and the limit
  // of five. The fourth stands just under that limit with 4.
  const Row rows[] = {{kPositionMember, 1, json::object(), "GFL_openBoss_1"},
                      {kPositionLeader, 0, json::object(), "guilg_war_guwu_desc4"},
                      {kPositionViceLeader, 1, {{"5001", 5}}, "GFL_inspire_3"},
                      {kPositionViceLeader, 1, {{"5001", 4}}, nullptr},
                      {kPositionLeader, 1, json::object(), nullptr}};
  for (const Row& r : rows) {
    // A refused row leaves its page and panel open, so each round starts by clearing them.
    closePopups();
    frame->ShowNew(kTabHome);
    openGuildAs(r.position);
    openWar(warRecord(1, firstRound(0), r.inspires, r.inBattle));
    // The price shown is 50 plus 10 for each inspire made: 90 after 4 and 100 after 5.
    EXPECT_EQ(pageText("lbGuNum"), text("guilg_war_guwu_desc3") + std::to_string(r.inspires.value("5001", 0)) + " " +
                                       text("guilg_war_guwu_desc5") + std::to_string(10 * r.inspires.value("5001", 0) + 50));
    tap(pageNode("mBtnGroup"));
    const size_t before = posts();
    tap(pageNode("btGuWu"));
    if (r.refusal) {
      EXPECT_EQ(posts(), before) << r.refusal;
      EXPECT_TRUE(noted(r.refusal)) << r.refusal;
      continue;
    }
    ASSERT_TRUE(lastIs("union/khubinspire"));
    const double cash = ctx().cash();
    // The ret is 0, but the message is not ok, so the count of 9 and the cost of 100 must both be
    // ignored.
    answer({{"ret", 0}, {"msg", "not now"}, {"data", {{"inspire", 9}, {"use_num", 100}}}});
    EXPECT_EQ(ctx().cash(), cash) << "without ok nothing changes";
    // The failed answer has released the button, so a second press sends again.
    tap(pageNode("btGuWu"));
    ok({{"inspire", 3}, {"use_num", 80}});
    EXPECT_EQ(war().UserFamilyBattleInfo["info"]["inspires"]["5001"], 3) << "the server's count";
    // The cost comes from the reply: 80 is taken, although the label had asked for 50 or 90.
    EXPECT_EQ(ctx().cash(), cash - 80);
    // Each inspire adds 10% to the first value and 20% to the second, so 3 give 30% and 60%.
    EXPECT_EQ(pageText("lbGuHit"), text("guilg_war_guwu_desc1") + "30%");
    EXPECT_EQ(pageText("lbGuHp"), text("guilg_war_guwu_desc2") + "60%");
    tap(pageNode("mGoBackGuid"));
  }
}

TEST_F(WarTest, TheRewardListNeedsOkAndShowsUpToThreeItemsPerLine) {
  openGuildAs();
  openWar(warRecord(0));
  tap(pageNode("btRewardb"));
  ASSERT_TRUE(lastIs("union/khubaward"));
  // Data without an ok message opens no popup, not even an empty one.
  answer({{"ret", 0}, {"msg", "later"}, {"data", {{"awards", json::array()}}}});
  EXPECT_EQ(openPopups(), 0u);
  tap(pageNode("btRewardb"));
  // Three tiers: one leader item and no member items, five items on each line, and an entry that
  // is no tier at all.
  json tiers = json::array();
  tiers.push_back({{"leader_items", json::array({{{"prop_id", 100002}, {"amount", 5}}})}, {"member_items", json::array()}});
  json many = json::array();
  for (int k = 0; k < 5; ++k) many.push_back({{"prop_id", 100002}, {"amount", k + 1}});
  tiers.push_back({{"leader_items", many}, {"member_items", many}});
  tiers.push_back("not a tier");
  ok({{"awards", tiers}});
  ASSERT_EQ(openPopups(), 1u);
  int shown = 0, hidden = 0;
  uitest::collectNodes(*popups(), [&](engine::Node& n) {
    if (n.getName().rfind("imaward_", 0) == 0) (n.isVisible() ? shown : hidden)++;
  });
  // A tier has two lines of three places, 18 in all. The first tier fills 1 and the second 3 on
  // each line, which makes 7.
  EXPECT_EQ(shown, 1 + 6);
  // The first tier leaves 5 places empty, the second none, and the entry that is no tier still has
  // its 6, all hidden.
  EXPECT_EQ(hidden, 5 + 0 + 6);
}

// Every field an inspire reply is read for, absent, null or of the wrong type: the count, the labels and the
// premium currency stay as they were, together.
TEST_F(WarTest, AnInspireReplyWithAFieldMissingChangesNothing) {
  const json good = {{"inspire", 3}, {"use_num", 80}};
  std::vector<json> replies;
  // Five broken forms for each of the two fields, ten replies in all. The other field stays good,
  // so an update applied halfway would show.
  for (const char* field : {"inspire", "use_num"}) {
    json absent = good;
    absent.erase(field);
    replies.push_back(absent);
    for (const json& bad : {json(nullptr), json("3"), json::array(), json(-1)}) {
      json r = good;
      r[field] = bad;
      replies.push_back(r);
    }
  }
  openGuildAs();
  // Starts from a count of 2, so that a reset to 0 would be noticed as well as a wrong increase.
  openWar(warRecord(1, firstRound(0), {{"5001", 2}}));
  tap(pageNode("mBtnGroup"));
  for (const json& r : replies) {
    SCOPED_TRACE(r.dump());
    // The cash and the labels are read again before each press, so a failure points to the reply
    // that caused it.
    const double cash = ctx().cash();
    const std::string labels = pageText("lbGuHit") + pageText("lbGuHp") + pageText("lbGuNum");
    tap(pageNode("btGuWu"));
    ASSERT_TRUE(lastIs("union/khubinspire"));
    ok(r);
    EXPECT_EQ(war().UserFamilyBattleInfo["info"]["inspires"], (json{{"5001", 2}}));
    EXPECT_EQ(ctx().cash(), cash);
    EXPECT_EQ(pageText("lbGuHit") + pageText("lbGuHp") + pageText("lbGuNum"), labels);
  }
}

// `inspires` sent as an empty list (a common encoding of an empty map): the reply's count, labels and cost are all
// applied, not stopped halfway by the list.
TEST_F(WarTest, AnInspireOverInspiresSentAsAListAppliesCountAndCostTogether) {
  openGuildAs();
  // The empty list must count as no inspires made, or the press would not get as far as a request.
  openWar(warRecord(1, firstRound(0), json::array()));
  tap(pageNode("mBtnGroup"));
  const double cash = ctx().cash();
  tap(pageNode("btGuWu"));
  ASSERT_TRUE(lastIs("union/khubinspire"));
  ok({{"inspire", 1}, {"use_num", 50}});
  // The list has been replaced by a map with the guild's id as its key.
  EXPECT_EQ(war().UserFamilyBattleInfo["info"]["inspires"], (json{{"5001", 1}}));
  EXPECT_EQ(ctx().cash(), cash - 50);
  EXPECT_EQ(pageText("lbGuHit"), text("guilg_war_guwu_desc1") + "10%");
}

// A move reply that does not name the member or a team to go to moves nobody; one that does not say which team the
// member left still moves it and redraws the team on show.
TEST_F(WarTest, AMoveReplyMovesOnlyAMemberItNamesToATeamItNames) {
  openGuildAs();
  openWar(warRecord(1));
  tap(pageNode("mBtnGroup"));
  // Looks the button up again for every reply, because a press or a redraw may have replaced the
  // rows. Bera must still be in team 1, which holds as long as the broken replies change nothing.
  auto moveBera = [&] {
    engine::Button* b = nullptr;
    uitest::collectNodes(*pageNode("mWarTeamLayer"), [&](engine::Node& n) {
      auto* button = dynamic_cast<engine::Button*>(&n);
      if (!b && button && button->getName() == "2" && button->getTag() == 1) b = button;
    });
    ASSERT_NE(b, nullptr);
    tap(b);
    ASSERT_TRUE(lastIs("union/battleteam"));
  };
  const json good = {{"from", 1}, {"pid", 2}, {"team", 3}};
  std::vector<json> broken;
  for (const char* field : {"pid", "team"}) {
    json absent = good;
    absent.erase(field);
    broken.push_back(absent);
    // For the team, 7 is refused too, as there is no such team. With the missing fields this makes
    // four broken replies for pid and five for team.
    for (const json& bad : {json(nullptr), json(""), json::object(), json(7)}) {
      json r = good;
      r[field] = bad;
      if (std::string(field) == "pid" && bad.is_number()) continue;  // 7 is a member id like any other
      broken.push_back(r);
    }
  }
  const std::string title = pageText("mGuildTeamNameTitle");
  for (const json& r : broken) {
    SCOPED_TRACE(r.dump());
    const json before = record();
    moveBera();
    ok(r);
    EXPECT_EQ(record(), before);
    EXPECT_EQ(pageText("mGuildTeamNameTitle"), title);
  }
  moveBera();
  // There is no from field here, so the page cannot learn from the reply which team to redraw.
  ok({{"pid", 2}, {"team", 3}});
  EXPECT_EQ(record()["member"][1]["union_battle_team"], 3);
  // Team 1 on show, now the player alone.
  EXPECT_EQ(pageText("mGuildTeamNameTitle"), text("GFL_unionInfo_3") + "1    " + text("GGL_declare_5") + "3000");
}

// No list from the server makes the war page build without limit: the ranking, a team and a fight's sides draw at
// most kMaxListRows rows each.
TEST_F(WarTest, ServerListsDrawAtMostTheListCap) {
  const size_t huge = 2000;
  // The test would prove nothing if the lists were shorter than the cap.
  ASSERT_GT(huge, guildwar::kMaxListRows);
  json members = json::array();
  json me = member(kMe, "Aldric", kPositionLeader, 3000);
  // Everyone is put into team 1, the team shown first, so its list alone would have 2001 rows.
  me["union_battle_team"] = 1;
  members.push_back(me);
  for (size_t k = 0; k < huge; ++k) {
    json m = member(static_cast<int64_t>(10 + k), "M" + std::to_string(k), 100, 10);
    m["union_battle_team"] = 1;
    members.push_back(m);
  }
  openGuild(guildRecord(members, 10));
  json war = warRecord(0);
  json list = json::array();
  for (size_t k = 0; k < huge; ++k)
    list.push_back({{"id", 20000 + k}, {"name", "Clan " + std::to_string(k)}, {"total_power", 100}});
  war["unionList"] = list;
  openWar(war);
  size_t guilds = 0;
  uitest::collectNodes(*pageNode("scrollLayer"), [&](engine::Node& n) {
    if (n.getName() == "lbguildname") ++guilds;
  });
  // Exactly the cap, so the list is cut at the limit and not dropped as a whole.
  EXPECT_EQ(guilds, guildwar::kMaxListRows);

  tap(pageNode("mBtnGroup"));
  size_t rows = 0;
  uitest::collectNodes(*pageNode("mWarTeamLayer"), [&](engine::Node& n) {
    if (n.getName() == "lbName") ++rows;
  });
  EXPECT_LE(rows, guildwar::kMaxListRows);
  // An empty panel would also meet the upper limit, so some rows must be there.
  EXPECT_GT(rows, 0u);

  // Kills run through 0 to 6 over and over, so many fighters share the highest value and the order
  // in which they were sent is not the sorted one.
  json side = json::array();
  for (size_t k = 0; k < huge; ++k)
    side.push_back({{"uid", 30000 + k}, {"name", "F" + std::to_string(k)}, {"kill", k % 7}, {"score", k}});
  json fight = {{"status", 1}, {"self_log", side}, {"vs_log", side}};
  PopupRoot* popup = ShowGuildGroupFight(ctx(), fight, warMatch(5001, "Iron Wolves", 9004, "Clan 9004", 5001));
  ASSERT_NE(popup, nullptr);
  size_t scores = 0;
  const std::string score = text("GGL_score");
  // Each fighter drawn has one label that begins with the score text, so counting those labels
  // counts the fighters of both sides.
  uitest::collectNodes(*popup, [&](engine::Node& n) {
    auto* l = dynamic_cast<engine::Label*>(&n);
    if (l && l->getString().rfind(score, 0) == 0) ++scores;
  });
  // The fight popup is the raid's two-sided report, which draws at most its own fighter cap of each side.
  EXPECT_EQ(scores, 2 * std::min(guildwar::kMaxListRows, kReportFightersMost));
  EXPECT_EQ(fight["self_log"].size(), huge) << "the reply's own list is sorted, not cut";
  // The most kills come first; the entry sent first had 0.
  EXPECT_EQ(fight["self_log"][0]["kill"], 6);
}

}  // namespace
