/*
 * Tests the clash from its plain rules up to whole exchanges with a fake server. The rule tests
 * call free functions on hand-made records. The view tests open the clash through the hub, tap
 * tiles, boxes and buttons, answer the last request, and then compare UserTeamInfo with what the
 * labels, frames and popups show. Time moves in two separate ways: tickDown drives the cooldowns,
 * run lets actions and popups play out. Teams and boxes are numbered from 1 in node names and
 * requests, but from 0 in the record's arrays.
 */
#include "battle/pvp/clash/team_layer.h"

#include <gtest/gtest.h>

#include "battle/pvp/pvp_fixture.h"
#include "battle/screenshot_fixture.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/scroll_view.h"
#include "support/screen_bounds.h"

namespace {

using nlohmann::json;
using pvptest::clashRecord;

// Box i opens at 3 * i beaten teams, so 2 opens none, 3 opens the first and 12 opens all four. A
// set award flag wins over Ready, and a null award counts as nothing taken, which is why the last
// row expects four Ready boxes.
TEST(ClashRules, BoxesOpenAtThreeBeatenTeamsEachAndTakenStaysTaken) {
  struct Row {
    int beaten;
    json award;
    std::array<ClashBox, 4> states;
  };
  using B = ClashBox;
  const Row rows[] = {
      {2, json::array({0, 0, 0, 0}), {B::Locked, B::Locked, B::Locked, B::Locked}},
      {3, json::array({0, 0, 0, 0}), {B::Ready, B::Locked, B::Locked, B::Locked}},
      {12, json::array({1, 0, 1, 0}), {B::Taken, B::Ready, B::Taken, B::Ready}},
      {12, nullptr, {B::Ready, B::Ready, B::Ready, B::Ready}},
  };
  for (const Row& r : rows) {
    const json record = clashRecord(12, r.beaten, 0, r.award);
    EXPECT_EQ(clashBeaten(record), r.beaten);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(clashBoxState(record, i, r.beaten), r.states[i - 1]) << r.beaten << " box " << i;
  }
  EXPECT_EQ(clashBeaten({{"list", nullptr}}), 0);
  // Before, the statuses were summed: two of two thousand million overflowed the sum (undefined), and any
  // status above 1 opened boxes early. A team counts once, and only the twelve the grid shows.
  json list = json::array();
  for (int n = 0; n < 40; ++n) list.push_back({{"status", 2000000000}});
  EXPECT_EQ(clashBeaten({{"list", list}}), TEAM_ENEMY_COUNT);
  // A status counts by being other than 0, not by its sign or size: 5 and -1 give 2, and the 0
  // between them adds nothing.
  EXPECT_EQ(clashBeaten({{"list", json::array({{{"status", 5}}, {{"status", 0}}, {{"status", -1}}})}}), 2);
}

TEST(ClashRules, ThePreviewsFollowThePlayersLevel) {
  using P = ClashPreviewItem;
  // The gold is 2000 * box * level: 2000 * 1 * 20 = 40000 here, 2000 * 4 * 20 = 160000 for box 4
  // and 2000 * 2 * 39 = 156000 for box 2. The first item's amount is 3 for both boxes at level 20
  // and 5 at level 39.
  EXPECT_EQ(clashBoxPreview(1, 20), (std::array<P, 3>{{{100301, 3}, {PROP_ID_GOLD, 40000}, {PROP_ID_PRESTIGE, 10}}}));
  EXPECT_EQ(clashBoxPreview(4, 20), (std::array<P, 3>{{{100302, 3}, {PROP_ID_GOLD, 160000}, {PROP_ID_PRESTIGE, 100}}}));
  EXPECT_EQ(clashBoxPreview(2, 39), (std::array<P, 3>{{{100301, 5}, {PROP_ID_GOLD, 156000}, {PROP_ID_PRESTIGE, 30}}}));
  EXPECT_EQ(clashBoxPreview(3, 39)[1].amount, 6000 * 39);
  // The cell is a row and a column, both from 1, with four tiles to a row. Tile 5 gives (5 - 1) /
  // 4 + 1 = 2 and (5 - 1) % 4 + 1 = 1. Tiles 4 and 12 end their rows, where leaving out the - 1
  // would move them a row down.
  EXPECT_EQ(clashTileCell(1), std::make_pair(1, 1));
  EXPECT_EQ(clashTileCell(4), std::make_pair(1, 4));
  EXPECT_EQ(clashTileCell(5), std::make_pair(2, 1));
  EXPECT_EQ(clashTileCell(12), std::make_pair(3, 4));
}

class TeamLayerTest : public pvptest::PvpTest {
 protected:
  engine::Node* tile(int n) const { return find(*team->mTeamEnemyLayer, "teamEnemy" + std::to_string(n)); }
  engine::Node* box(int n) const { return find(*team->mTeamBoxLayer, "teamBox" + std::to_string(n)); }
  // A box can be a Sprite or a Button, and each gives its frame name through a different call, so
  // both casts are tried. A missing box fails both, since dynamic_cast of null is null, and gives
  // an empty name.
  std::string boxFrame(int n) const {
    engine::Node* b = box(n);
    if (auto* s = dynamic_cast<engine::Sprite*>(b)) return s->getSpriteFrameName();
    if (auto* button = dynamic_cast<engine::Button*>(b)) return button->getBackgroundFrameName(engine::Button::State::Normal);
    return "";
  }
  engine::Label* cooldownText() const { return team->mTeamDesc[2]; }
  json fightReply(int status, double countdown) {
    return {{"log", {{"round", 1}, {"status", status}, {"vs", "Rival 1"},
                     {"self_log", json::array({{{"uid", 100234}, {"name", "Aldric"}, {"kill", 2}, {"score", 200}}})},
                     {"vs_log", json::array({{{"name", "Rival 1"}, {"kill", 1}, {"score", 90}}})}}},
            {"countdown", countdown}};
  }
};

// With three teams beaten, box 1 is Ready and box 2 Locked, so pic_hfbox2.png is the Ready frame
// and pic_hfbox3.png the Locked one. The resets line ends in 2 because the fixture's limit is 2
// and the record has used none.
TEST_F(TeamLayerTest, TheViewShowsTheTeamsBoxesResetsAndInspiration) {
  json record = clashRecord(11, 3);
  record["reset"] = 0;
  record["inspire"] = 30;
  notes.clear();
  openClash(record);
  EXPECT_TRUE(shown(kTabTeam));
  for (int n = 1; n <= 11; ++n) ASSERT_NE(tile(n), nullptr) << n;
  EXPECT_EQ(tile(12), nullptr) << "a missing entry leaves its cell empty";
  EXPECT_TRUE(tile(1)->getChildByTag(20)->isVisible());
  EXPECT_FALSE(tile(4)->getChildByTag(20)->isVisible());
  EXPECT_EQ(boxFrame(1), "pic_hfbox2.png");
  EXPECT_EQ(boxFrame(2), "pic_hfbox3.png");
  std::vector<std::string> marked;
  for (const auto& n : notes) marked.push_back(n.button);
  EXPECT_EQ(marked, std::vector<std::string>{"teamBox1"}) << "the ready box carries the mark";
  EXPECT_EQ(team->mTeamDesc[6]->getString(), lan.MultiLan("team_desc10") + "2");
  EXPECT_EQ(team->mTeamDesc[5]->getString(), " 30%");
  EXPECT_EQ(cooldownText()->getString(), lan.MultiLan("team_desc3"));
  EXPECT_EQ(cooldownText()->getColor(), COLOR_GREEN);
}

// openClash has already sent one request, so a count of 1 after the tap on box 2 means that the
// preview asked the server for nothing. The claim of box 1 books the reply's item on the player,
// 152300 + 40000 = 192300 gold, and redraws the box from the reply's award flags.
TEST_F(TeamLayerTest, ALockedBoxShowsItsPreviewAndAReadyOneIsClaimed) {
  self()["level"] = 20;
  openClash(clashRecord(12, 3));
  tap(box(2));
  EXPECT_EQ(posts(), 1u) << "locked: a preview, no request";
  EXPECT_NE(uitest::labelWithText(*popups(), lan.MultiLan("team_desc6")), nullptr);
  tap(popupNode("popup_close"));
  run(0.05);
  tap(box(1));
  ASSERT_EQ(lastUrl(), "http://game.test/herogroup/award");
  EXPECT_NE(lastBody().find("idx=1"), std::string::npos);
  answer({{"item", json::array({{{"prop_id", 100002}, {"num", 40000}}})}, {"award", json::array({1, 0, 0, 0})}});
  EXPECT_EQ(boxFrame(1), "pic_hfbox1.png");
  EXPECT_EQ(self()["gold"], 152300 + 40000);
}

// Times read as minutes and seconds: 75 is 01:15, ten ticks later 65 is 01:05, and 200 is 03:20.
// SetTeamCountdown has to replace a countdown that still runs as well as start one after the last
// has expired.
TEST_F(TeamLayerTest, ACooldownCountsInMinutesAndALaterOneIsShownFromItsOwnValue) {
  openClash(clashRecord(12, 0, 75));
  EXPECT_EQ(cooldownText()->getString(), "01:15");
  tickDown(10);
  EXPECT_EQ(cooldownText()->getString(), "01:05");
  // A fight while the first cooldown still runs (the server's own clock let it through): its cooldown is
  // shown from the reply's value.
  team->onEnemyClicked(1);
  team->UserTeamInfo["countdown"] = 200;
  team->SetTeamCountdown();
  EXPECT_EQ(cooldownText()->getString(), "03:20");
  tickDown(200);
  EXPECT_EQ(cooldownText()->getString(), lan.MultiLan("team_desc3"));
  // After it ran out, the next reply's cooldown starts again.
  team->UserTeamInfo["countdown"] = 60;
  team->SetTeamCountdown();
  EXPECT_EQ(cooldownText()->getString(), "01:00");
  EXPECT_TRUE(team->mTeamDesc[1]->isVisible());
}

// Follows one challenge from refusal to victory. A beaten team gives only a note, so team 2 is the
// first to open a popup. During the cooldown the challenge button can be tapped but sends nothing,
// hence the request count taken before the tap and compared after it.
TEST_F(TeamLayerTest, TheEnemyPopupShowsTheCooldownAndRefusesTheChallengeUntilItEnds) {
  openClash(clashRecord(12, 1, 5));
  tap(tile(1));
  EXPECT_EQ(popupCount(), 0u);
  EXPECT_TRUE(noted("team_desc5"));
  tap(tile(2));
  ASSERT_EQ(popupCount(), 1u);
  engine::Label* left = uitest::labelWithText(*popups(), "00:05");
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->getColor(), COLOR_RED);
  const size_t before = posts();
  tap(popupNode("teamChallenge"));
  EXPECT_EQ(posts(), before);
  EXPECT_TRUE(noted("team_desc4"));
  tickDown(5);
  EXPECT_NE(uitest::labelWithText(*popups(), lan.MultiLan("team_desc3")), nullptr);
  tap(popupNode("teamChallenge"));
  ASSERT_EQ(lastUrl(), "http://game.test/herogroup/fight");
  EXPECT_NE(lastBody().find("idx=2"), std::string::npos);
  // Checked before the reply is given: the popup's own countdown is released as soon as the
  // challenge is sent.
  EXPECT_EQ(team->TeamPopupTimerId, 0);
  answer(fightReply(1, 60));
  EXPECT_EQ(team->UserTeamInfo["list"][1]["status"], 1);
  EXPECT_TRUE(tile(2)->getChildByTag(20)->isVisible());
  EXPECT_EQ(cooldownText()->getString(), "01:00");
  EXPECT_NE(popupNode("teamResultWin"), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), lan.KHMultiLan("game_war_result_win")), nullptr) << "the round report";
  EXPECT_EQ(preTasks, std::vector<int>{7});
  EXPECT_EQ(mainTasks, std::vector<int>{23});
  run(2);
  EXPECT_EQ(popupNode("teamResultWin"), nullptr) << "the result picture goes by itself";
}

// A loss still costs the cooldown: the reply's 60 seconds show as 01:00, while the status stays 0
// and the tile keeps its mark hidden.
TEST_F(TeamLayerTest, ALostFightLeavesTheTeamUnbeatenAndShowsTheFailPicture) {
  openClash(clashRecord(12, 0));
  tap(tile(3));
  tap(popupNode("teamChallenge"));
  answer(fightReply(0, 60));
  EXPECT_EQ(team->UserTeamInfo["list"][2]["status"], 0);
  EXPECT_FALSE(tile(3)->getChildByTag(20)->isVisible());
  EXPECT_NE(popupNode("teamResultFail"), nullptr);
  EXPECT_EQ(cooldownText()->getString(), "01:00");
}

// The view's buttons stand on its panel, clear of its border and of the tab bar; an enemy team's rows draw their
// whole-row boards as one piece, so no slice seams cross the rows at the list's 0.98 scale.
TEST_F(TeamLayerTest, TheButtonsStayOnThePanelAndTheEnemyRowsDrawNoSeams) {
  openClash(clashRecord(12, 0));
  engine::Node* view = node("mTeamLayer");
  engine::Scale9Sprite* panel = nullptr;
  for (auto* nine : uitest::nodesOf<engine::Scale9Sprite>(*view))
    if (nine->getSpriteFrameName() == "board_pvp_panel.png") panel = nine;
  ASSERT_NE(panel, nullptr);
  for (engine::Node* button :
       {static_cast<engine::Node*>(team->mTeamButtonInspire), static_cast<engine::Node*>(team->mTeamButtonReset)}) {
    EXPECT_EQ(testing_support::drawnOutside(*button, panel->getWorldBoundingBox()), std::vector<std::string>{});
    EXPECT_EQ(testing_support::drawnUnderTabBar(*button), std::vector<std::string>{});
  }
  tap(tile(1));
  ASSERT_EQ(popupCount(), 1u);
  int boards = 0;
  for (auto* nine : uitest::nodesOf<engine::Scale9Sprite>(*popups())) {
    if (nine->getName() != "mBgSprite") continue;
    ++boards;
    ASSERT_NE(nine->getSpriteFrame(), nullptr);
    EXPECT_EQ(engine::nineSliceParts(nine->getSpriteFrame()->size, nine->getInsets(), nine->getContentSize()).count, 1)
        << nine->getSpriteFrameName();
  }
  // Without this, a popup holding no mBgSprite node would pass, since the loop above would have
  // checked nothing.
  EXPECT_GT(boards, 0);
}

// Teams of four and five members stand on either side of the scrolling limit. The second member of
// team 1 is named by the language key hero_name_12, from 11 + 1 % 3, and the popup shows its
// translation. The 20 is that team's inspiration.
TEST_F(TeamLayerTest, TheEnemyPopupScrollsOnlyForFiveMembersOrMore) {
  json record = clashRecord(2, 0);
  record["list"][0] = pvptest::clashTeam(1, 0, 4, 20);
  record["list"][1] = pvptest::clashTeam(2, 0, 5);
  openClash(record);
  tap(tile(1));
  auto views = uitest::nodesOf<engine::ScrollView>(*popups());
  ASSERT_FALSE(views.empty());
  EXPECT_FALSE(views.back()->isTouchEnabled());
  EXPECT_NE(uitest::labelWithText(*popups(), lan.MultiLan("GFL_unionBoss_4") + ":20%"), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), lan.MultiLan("hero_name_12")), nullptr);
  tap(popupNode("popup_close"));
  run(0.05);
  tap(tile(2));
  views = uitest::nodesOf<engine::ScrollView>(*popups());
  ASSERT_FALSE(views.empty());
  EXPECT_TRUE(views.back()->isTouchEnabled());
}

// The limit is 2 and the record has used 2, so the first tap ends in a note and an offer without a
// request. With the limit at 3 the reset goes out, and its reply is a whole record: the tile
// marks, the boxes and the resets left, 3 - 3 = 0, come from it.
TEST_F(TeamLayerTest, ResetsStopAtTheVipLimitAndAResetReplacesTheRecord) {
  json record = clashRecord(12, 12, 0, json::array({1, 1, 1, 1}));
  record["reset"] = 2;
  openClash(record);
  tap(team->mTeamButtonReset);
  EXPECT_TRUE(noted("team_desc7"));
  EXPECT_NE(uitest::labelWithText(*popups(), lan.MultiLan("team_desc11")), nullptr) << "VIP 3: the recharge offer";
  EXPECT_EQ(posts(), 1u);
  run(0.05);
  while (popupCount() > 0) popups()->getChildren().back()->removeFromParent();
  run(0.05);
  heroGroup = 3;
  tap(team->mTeamButtonReset);
  pressOk();
  ASSERT_EQ(lastUrl(), "http://game.test/herogroup/reset");
  json fresh = clashRecord(12, 0);
  fresh["reset"] = 3;
  answer(fresh);
  EXPECT_FALSE(tile(1)->getChildByTag(20)->isVisible());
  EXPECT_EQ(boxFrame(1), "pic_hfbox3.png");
  EXPECT_EQ(team->mTeamDesc[6]->getString(), lan.MultiLan("team_desc10") + "0");
  EXPECT_TRUE(noted("team_desc9"));
}

// Three taps have three outcomes. At 90 the request goes out and the reply's use_cash is taken
// off: 860 - 20 = 840. At 100 a note refuses the tap. At 0 with 19 diamonds, one short of the 20
// spent before, CommonCashNeed is called and nothing is sent.
TEST_F(TeamLayerTest, InspirationStopsAtAHundredAndNeedsTheDiamonds) {
  json record = clashRecord(12, 0);
  record["inspire"] = 90;
  openClash(record);
  tap(team->mTeamButtonInspire);
  ASSERT_EQ(lastUrl(), "http://game.test/herogroup/inspire");
  answer({{"use_cash", 20}, {"inspire", 100}});
  EXPECT_EQ(userInfo->getCash(), 840);
  EXPECT_EQ(team->mTeamDesc[5]->getString(), " 100%");
  EXPECT_EQ(preTasks, std::vector<int>{8});
  EXPECT_TRUE(noted("GFL_inspire_4"));
  const size_t before = posts();
  tap(team->mTeamButtonInspire);
  EXPECT_EQ(posts(), before);
  EXPECT_TRUE(noted("GFL_inspire_3"));
  team->UserTeamInfo["inspire"] = 0;
  self()["cash"] = 19;
  tap(team->mTeamButtonInspire);
  EXPECT_EQ(posts(), before);
  EXPECT_EQ(cashNeeds, 1);
}

// An enemy team of a hundred members builds at most kClashTeamRowsMost rows in its popup.
TEST_F(TeamLayerTest, AHugeEnemyTeamBuildsABoundedPopup) {
  json record = clashRecord(12, 0);
  record["list"][0] = pvptest::clashTeam(1, 0, 100);
  openClash(record);
  tap(tile(1));
  size_t heads = 0;
  uitest::collectNodes(*popups(), [&](engine::Node& n) { heads += n.getName() == "bt_head" ? 1 : 0; });
  EXPECT_EQ(heads, kClashTeamRowsMost);
}

TEST_F(TeamLayerTest, LeavingForAnotherTabStopsTheCooldownAndBrokenRepliesCrashNothing) {
  openClash(clashRecord(12, 0, 30));
  // Kept before the switch, because leaving sets TeamTimerId to 0 and the old id is needed to ask
  // the registry whether its entry is gone.
  const int id = team->TeamTimerId;
  frame->ShowNew(kTabHome);
  EXPECT_EQ(team->TeamTimerId, 0);
  EXPECT_EQ(timeDown.entry(id), nullptr);
  // The list's null entry gives no tile, while the object with a null team still gives tile 2,
  // which the broken fight replies below can then be tried on.
  openClash({{"countdown", nullptr}, {"award", nullptr}, {"list", json::array({nullptr, {{"team", nullptr}}, 5})}});
  EXPECT_EQ(tile(1), nullptr);
  ASSERT_NE(tile(2), nullptr);
  // Each broken fight reply answers a challenge of its own; none of them beats the team or starts a cooldown.
  for (const json& broken : {json(nullptr), json{{"log", nullptr}, {"countdown", "x"}}}) {
    const size_t before = posts();
    tap(tile(2));
    tap(popupNode("teamChallenge"));
    ASSERT_EQ(posts(), before + 1) << broken.dump();
    ASSERT_EQ(lastUrl(), "http://game.test/herogroup/fight");
    answer(broken);
    EXPECT_EQ(popupNode("teamResultFail"), nullptr) << "no fight is shown as fought: " << broken.dump();
    EXPECT_EQ(team->UserTeamInfo["list"][1].value("status", json()), json()) << broken.dump();
    EXPECT_TRUE(team->UserTeamInfo["countdown"].is_null()) << broken.dump();
    EXPECT_EQ(cooldownText()->getString(), lan.MultiLan("team_desc3")) << broken.dump();
  }
  // A box reply without its flags still took the box the request named.
  team->onBoxClicked(1, 3);
  ASSERT_EQ(lastUrl(), "http://game.test/herogroup/award");
  answer({{"item", nullptr}, {"award", nullptr}});
  EXPECT_EQ(boxFrame(1), "pic_hfbox1.png");
  // Neither the record nor the reply has usable flags, so four are built anew and the first is set
  // from the box number of the request.
  EXPECT_EQ(team->UserTeamInfo["award"], json::array({1, 0, 0, 0}));
}

using TeamLayerScreenshots = battletest::Screenshots<TeamLayerTest>;

TEST_F(TeamLayerScreenshots, TheClashViewAndAnEnemyTeam) {
  // Four teams are beaten, so tile 6 is still open to a challenge and its tap brings the popup for
  // the second picture.
  json record = clashRecord(12, 4, 75, json::array({1, 0, 0, 0}));
  record["inspire"] = 20;
  openClash(record);
  shoot("pvp/clash/clash");
  tap(tile(6));
  shoot("pvp/clash/enemy");
}

}  // namespace
