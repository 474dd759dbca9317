/*
 * Checks the group battle reports from the row arithmetic up to the popups a player taps through.
 * Canned JSON rounds go in either as the server's reply to GetGroupBattleInfo or straight into
 * ShowGroupBattleResult and ShowGroupFight. The outcome is read back from the scene by node name,
 * label text, sprite frame or bounding box. Popups stack within a test: a round report opened
 * while the list is up lies above it, so a search from popups() covers both.
 */
#include "battle/pvp/raid/group_report.h"

#include <gtest/gtest.h>

#include "battle/pvp/pvp_fixture.h"
#include "battle/screenshot_fixture.h"
#include "core/data/constants.h"
#include "engine/widgets/scale9_sprite.h"
#include "support/screen_bounds.h"
#include "ui/toolkit/text_helpers.h"

namespace {

using nlohmann::json;

// A null uid leaves the field out altogether, which is a different case from uid 0: the report
// shows a name without a uid as it stands, but looks a name with uid 0 up as a text key.
json fighter(const json& uid, const std::string& name, int kill, int score) {
  json f = {{"name", name}, {"kill", kill}, {"score", score}};
  if (!uid.is_null()) f["uid"] = uid;
  return f;
}

// Status 1 is a won round, 0 a lost one and 2 a bye. The sides differ in size, 2 fighters against
// 3, so a count of boards tells whose they are. The vs side covers the three uid cases: a real
// one, 0 and none.
json round(int r, int status, const std::string& vs = "Iron Wolves") {
  return {{"round", r},
          {"status", status},
          {"vs", vs},
          {"self_log", json::array({fighter(100234, "Aldric", 1, 200), fighter(5, "Arden", 3, 90)})},
          {"vs_log", json::array({fighter(7, "Brisa", 2, 100), fighter(0, "hero_name_11", 2, 300),
                                  fighter(nullptr, "Stray", 0, 10)})}};
}

// Rounds take 120 each in an area of 680. Five need 600, so the height stays 680 and row 1 sits at
// 680 - 60 = 620; six need 720, so row 1 moves to 660 and the offset is 680 - 720 = -40. Fighters
// follow the same pattern with 80 each in 600: nine need 720, which gives 720 - 48 = 672 and an
// offset of -120.
TEST(GroupReportLayout, RowsStartAtTheTopAndScrollPastTheArea) {
  EXPECT_EQ(groupRoundRowY(1, 1), 620);
  EXPECT_EQ(groupRoundRowY(5, 5), 140);
  EXPECT_EQ(groupRoundContentHeight(5), 680);
  EXPECT_EQ(groupRoundOffset(5), 0);
  EXPECT_EQ(groupRoundRowY(6, 1), 660);
  EXPECT_EQ(groupRoundContentHeight(6), 720);
  EXPECT_EQ(groupRoundOffset(6), -40);
  EXPECT_EQ(groupFighterY(3, 1), 552);
  EXPECT_EQ(groupFighterY(9, 1), 672);
  EXPECT_EQ(groupFighterContentHeight(9), 720);
  EXPECT_EQ(groupFighterOffset(9), -120);
}

// b leads on 3 kills despite the lowest score given; c and a tie on 1 kill, so 900 goes before
// 500. d has neither field and must sort last without an exception.
TEST(GroupReportLayout, ASideStandsByKillsThenScore) {
  json side = json::array({fighter(1, "a", 1, 500), fighter(2, "b", 3, 10), fighter(3, "c", 1, 900), json{{"name", "d"}}});
  sortGroupFighters(side);
  std::vector<std::string> names;
  for (const json& f : side) names.push_back(f["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "c", "a", "d"}));
}

class GroupReportTest : public pvptest::PvpTest {};

TEST_F(GroupReportTest, AMailsLogOpensTheRoundListAndAByeRowHasNoViewButton) {
  reports->GetGroupBattleInfo(12, 7);
  ASSERT_EQ(lastUrl(), "http://game.test/group/log");
  EXPECT_NE(lastBody().find("logid=12"), std::string::npos);
  EXPECT_NE(lastBody().find("match=7"), std::string::npos);
  // The list is built from this reply, so the popup can be counted only after it. The three rounds
  // are a win, a bye and a loss.
  answer({{"log", {{"log_list", json::array({round(1, 1), round(2, 2), round(3, 0, "Red Lanterns")})}}}});
  ASSERT_EQ(popupCount(), 1u);
  EXPECT_NE(popupNode("reportLook1"), nullptr);
  EXPECT_EQ(popupNode("reportLook2"), nullptr) << "a bye has nothing to look at";
  EXPECT_NE(popupNode("reportLook3"), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), lan.MultiLan("GGL_bye")), nullptr);
  // The lost round: the opposing side's label is the green one.
  engine::Label* theirs = uitest::labelWithText(*popups(), formatTextOf(lan.MultiLan("GGL_team"), "Red Lanterns"));
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(theirs->getColor(), COLOR_GREEN);
  engine::Label* won = uitest::labelWithText(*popups(), formatTextOf(lan.MultiLan("GGL_team"), "Iron Wolves"));
  ASSERT_NE(won, nullptr);
  EXPECT_EQ(won->getColor(), COLOR_GRAY);
  // The list stays open under the report, hence two popups.
  tap(popupNode("reportLook3"));
  EXPECT_EQ(popupCount(), 2u);
}

TEST_F(GroupReportTest, ARoundReportNamesKeyedFightersAndHighlightsThePlayer) {
  // A bye, a missing status and a null status give no report. A null must not be read as 0, which
  // would show a lost fight.
  EXPECT_EQ(reports->ShowGroupFight(round(1, 2)), nullptr);
  EXPECT_EQ(reports->ShowGroupFight({{"round", 1}}), nullptr);
  EXPECT_EQ(reports->ShowGroupFight({{"status", nullptr}}), nullptr);
  ASSERT_NE(reports->ShowGroupFight(round(1, 0)), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), lan.MultiLan("hero_name_11")), nullptr) << "uid 0: a text key";
  EXPECT_NE(uitest::labelWithText(*popups(), "Stray"), nullptr) << "no uid: the name as it comes";
  // A fighter's node is named by its uid, and a tap on it hands that name to the player details,
  // as the end of the test checks. The fighter with uid 0 gets no such node.
  EXPECT_NE(popupNode("7"), nullptr);
  EXPECT_EQ(popupNode("0"), nullptr);
  engine::Label* me = uitest::labelWithText(*popups(), "Aldric");
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(me->getColor(), COLOR_YELLOW);
  // Lost: the lose label over the player's side, and the player's side on the enemy board.
  engine::Label* lose = uitest::labelWithText(*popups(), lan.KHMultiLan("game_war_result_lose"));
  ASSERT_NE(lose, nullptr);
  EXPECT_LT(lose->getPositionX(), 320);
  // Two boards match the player's side of 2 fighters; the opposing side would give 3.
  EXPECT_EQ(uitest::spritesWithFrame(*popups(), "board_dbenemymb.png").size(), 2u);
  tap(popupNode("7"));
  EXPECT_EQ(details, std::vector<std::string>{"7"});
}

// The comparisons are strict, so boxes that merely touch do not overlap: one ending at x = 100 and
// one starting there give 100 < 100, which is false.
bool overlap(const engine::Node& a, const engine::Node& b) {
  const engine::Rect r = a.getWorldBoundingBox(), q = b.getWorldBoundingBox();
  return r.minX() < q.maxX() && q.minX() < r.maxX() && r.minY() < q.maxY() && q.minY() < r.maxY();
}

// Returns each match in the order the nodes are walked, so a test can assert how many labels carry
// a text.
std::vector<engine::Label*> labelsWithText(engine::Node& root, const std::string& text) {
  std::vector<engine::Label*> out;
  for (auto* l : uitest::nodesOf<engine::Label>(root))
    if (l->getString() == text) out.push_back(l);
  return out;
}

// Long names keep to their room: the round list's side labels stay clear of the VS badges; in a round report the
// header's names stay clear of its badge, the result words stand inside the header strip, and a fighter's name
// ends before its kills.
TEST_F(GroupReportTest, LongNamesAndTheResultWordsKeepClearOfBadgesKillsAndTheStripsEdge) {
  const std::string longTeam = "The Unbroken Iron Wolves of the North";
  reports->ShowGroupBattleResult({{"log_list", json::array({round(1, 1, longTeam), round(2, 2), round(3, 0)})}});
  const auto badges = uitest::spritesWithFrame(*popups(), "pic_vspic.png");
  ASSERT_EQ(badges.size(), 3u);
  const auto sides = labelsWithText(*popups(), formatTextOf(lan.MultiLan("GGL_team"), "Aldric"));
  // The bye row counts too: it has a VS badge and the player's own label like the other two.
  ASSERT_EQ(sides.size(), 3u);
  auto theirs = labelsWithText(*popups(), formatTextOf(lan.MultiLan("GGL_team"), longTeam));
  ASSERT_EQ(theirs.size(), 1u);
  for (engine::Sprite* badge : badges) {
    for (engine::Label* side : sides) EXPECT_FALSE(overlap(*side, *badge)) << side->getString();
    EXPECT_FALSE(overlap(*theirs[0], *badge));
  }
  EXPECT_FALSE(overlap(*theirs[0], *popupNode("reportLook1")));

  json fight = round(1, 1, longTeam);
  // This fighter has 3 kills and no one else in the round does, so the kills label ending in 3,
  // looked up below, is certain to be his.
  fight["self_log"][1]["name"] = "Bartholomew the Unyielding";
  ASSERT_NE(reports->ShowGroupFight(fight), nullptr);
  // The round list is still open underneath with three badges of its own. Searching the newest
  // popup alone keeps them out, so exactly one badge is expected.
  engine::Node* report = popups()->getChildren().back().get();
  const auto vs = uitest::spritesWithFrame(*report, "pic_vspic.png");
  ASSERT_EQ(vs.size(), 1u);
  for (const std::string& name : {std::string("Aldric"), longTeam}) {
    const auto found = labelsWithText(*report, name);
    ASSERT_FALSE(found.empty()) << name;
    EXPECT_FALSE(overlap(*found.front(), *vs[0])) << name;
  }
  engine::Scale9Sprite* strip = nullptr;
  for (auto* nine : uitest::nodesOf<engine::Scale9Sprite>(*report))
    if (nine->getSpriteFrameName() == "board_guildthings.png") strip = nine;
  ASSERT_NE(strip, nullptr);
  // A decided round shows both words, one for each side, so both are measured whichever side won.
  for (const char* key : {"game_war_result_win", "game_war_result_lose"}) {
    const auto words = labelsWithText(*report, lan.KHMultiLan(key));
    ASSERT_EQ(words.size(), 1u) << key;
    EXPECT_EQ(testing_support::drawnOutside(*words[0], strip->getWorldBoundingBox()), std::vector<std::string>{})
        << key;
  }
  const auto longName = labelsWithText(*report, "Bartholomew the Unyielding");
  const auto kills = labelsWithText(*report, lan.MultiLan("GGL_kill") + "3");
  ASSERT_EQ(longName.size(), 1u);
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_LT(longName[0]->getWorldBoundingBox().maxX(), kills[0]->getWorldBoundingBox().minX());
}

// A log of a thousand rounds builds at most kReportRoundsMost rows; a fight of a thousand fighters a side at most
// kReportFightersMost a side.
TEST_F(GroupReportTest, HugeLogsBuildBoundedLists) {
  json rounds = json::array();
  // Each round is a win because a bye would have no look button, and the two lookups below rely on
  // the buttons to find the last row built and the first one cut.
  for (int r = 1; r <= 1000; ++r) rounds.push_back(round(r, 1));
  reports->ShowGroupBattleResult({{"log_list", rounds}});
  EXPECT_NE(popupNode("reportLook" + std::to_string(kReportRoundsMost)), nullptr);
  EXPECT_EQ(popupNode("reportLook" + std::to_string(kReportRoundsMost + 1)), nullptr);
  json fight = round(1, 1);
  for (int i = 0; i < 1000; ++i) {
    fight["self_log"].push_back(fighter(1000 + i, "Ally", 0, 1));
    fight["vs_log"].push_back(fighter(5000 + i, "Foe", 0, 1));
  }
  // The sides now hold 1002 and 1003 fighters. Each side uses one of the two board frames, so the
  // sum of both counts is twice the limit.
  PopupRoot* popup = reports->ShowGroupFight(fight);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(uitest::spritesWithFrame(*popup, "board_dbteammb.png").size() +
                uitest::spritesWithFrame(*popup, "board_dbenemymb.png").size(),
            2 * kReportFightersMost);
}

TEST_F(GroupReportTest, ALogWithoutRoundsOpensAnEmptyListThatCloses) {
  reports->ShowGroupBattleResult({{"log_list", nullptr}});
  ASSERT_EQ(popupCount(), 1u);
  tap(popupNode("reportClose"));
  // Lets the close finish before the popups are counted.
  run(0.05);
  EXPECT_EQ(popupCount(), 0u);
  reports->GetGroupBattleInfo(1, nullptr);
  // A refusal carries an error code, here 1020. The later answer(nullptr) has none, so it counts
  // as a success with no data and still opens a list.
  answer(nullptr, 1020);
  run(0.05);
  EXPECT_EQ(popupNode("reportClose"), nullptr) << "a refused log opens no list";
  reports->GetGroupBattleInfo(1, nullptr);
  answer(nullptr);
  EXPECT_NE(popupNode("reportClose"), nullptr) << "a reply without a log: an empty list";
}

using GroupReportScreenshots = battletest::Screenshots<GroupReportTest>;

// The second picture is reached by tapping the first, so the report is shot with the list still
// beneath it.
TEST_F(GroupReportScreenshots, TheRoundListAndARoundReport) {
  reports->ShowGroupBattleResult({{"log_list", json::array({round(1, 1), round(2, 2), round(3, 0, "Red Lanterns")})}});
  shoot("pvp/raid/round_list");
  tap(popupNode("reportLook1"));
  shoot("pvp/raid/round_report");
}

}  // namespace
