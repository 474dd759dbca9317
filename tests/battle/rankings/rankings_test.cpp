/*
 * Drives the ranking popups from reply data to what a player sees and taps. totleList() turns the
 * home data into rows, a tap on a row calls a hook or posts a request, and an accepted reply opens
 * a RankLayer above the home. The fixture records the hook calls and plays the server through
 * rig.transport, so a test taps first, answers next and then inspects the popup layer. The cut of
 * rankRowsOf() is tested alone, without a frame.
 */
#include <gtest/gtest.h>

#include "battle/rankings/rank_home.h"
#include "battle/rankings/rank_layer.h"
#include "battle/screenshot_fixture.h"
#include "ui/frame/frame_fixture.h"

namespace {

using nlohmann::json;

// Power is 90000 - uid, so the number shown in a row tells whose it is: uid 102 gives 89898.
json leader(int uid, const std::string& name, int role = 1) {
  return {{"uid", uid}, {"name", name}, {"power", 90000 - uid}, {"role", role}, {"sex", 2}};
}

// uid, power, role and level derive from idx, so each row can be told apart: idx 7 gives uid 5007,
// level 53 and role 1 + 7 % 3 = 2.
json rankEntry(int idx, const std::string& name, const std::string& guild = "") {
  return {{"uid", 5000 + idx}, {"name", name}, {"union_name", guild}, {"idx", idx}, {"power", 80000 - idx * 100},
          {"sign", "Onwards."}, {"role", 1 + idx % 3}, {"sex", 1}, {"level", 60 - idx}};
}

// Power leaders 1 to 4 get uid 100 + k. The one picked by missingKind gets uid 0, which the home
// takes as no leader and skips; the default 0 matches no k, so none is dropped. Without guildWar
// the kh_union_battle key is absent and its row does not appear.
json homeData(bool guildWar, int missingKind = 0) {
  json power = json::array();
  for (int k = 1; k <= 4; ++k) power.push_back(leader(k == missingKind ? 0 : 100 + k, "Leader " + std::to_string(k), k % 3 + 1));
  json data = {{"arena", leader(77, "Champion")}, {"power", power}};
  if (guildWar) data["kh_union_battle"] = {{"uid", 88}, {"name", "Iron Wolves"}, {"total_power", 654321}, {"role", 2}, {"sex", 1}};
  return data;
}

// The ranking popups on the frame's popup layer, with a fake request path.
class RankingsTest : public frametest::FrameTest {
 protected:
  // The base SetUp() must come first, since rig and frame are used right after it. The two seams
  // are emptied before build(), so whatever build() sets off already finds them empty. The hooks
  // capture the fixture, which outlives lists because lists is its member.
  void SetUp() override {
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    RankingsDeps d;
    d.onPlayerDetailClick = [this](engine::Node& b) { details.push_back(b.getName()); };
    d.onArenaList = [this] { ++arenaLists; };
    lists.configure(std::move(d));
    lists.onGuildRankList = [this] { ++guildLists; };
    build();
    frame->UI_LAYER->setVisible(true);
  }
  // The sprite cache is one shared instance, so a sheet left in it would carry over into the next
  // test.
  void TearDown() override {
    engine::SpriteFrameCache::instance().unloadSheet("Arena");
    FrameTest::TearDown();
  }
  // The HTTP status is 200 even for a refusal; what refuses a request is a nonzero ret in the
  // body.
  void answer(const json& reply) { rig.transport.answerLast(200, reply.dump()); }
  // Needs at least one request to have been posted, as does lastBody(): back() on an empty
  // container is undefined.
  std::string lastUrl() const { return rig.transport.posts.back().url; }
  std::string lastBody() const { return rig.transport.posts.back().body; }
  // Lists the row kinds from top to bottom: 5 is the arena, 6 the guild war and 1 to 4 the power
  // rankings.
  std::vector<int> styles(const RankHomeLayer& home) const {
    std::vector<int> out;
    for (const RankHomeCell* cell : home.cells()) out.push_back(cell->style);
    return out;
  }

  GameListLayer lists;
  std::vector<std::string> details;
  int arenaLists = 0;
  int guildLists = 0;
};

TEST_F(RankingsTest, TheHomeListsTheRowsThatHaveALeaderFromTheTop) {
  struct Case {
    json data;
    std::vector<int> styles;
    float height;
  };
  // The arena row is listed even when the data has no arena entry, as the last case shows. Four
  // rows and two rows both give 700, the least height, while six rows grow it to 840.
  const Case cases[] = {
      {homeData(false, 2), {5, 1, 3, 4}, 700},
      {homeData(true), {5, 6, 1, 2, 3, 4}, 840},
      {{{"power", json::array({leader(1, "A")})}}, {5, 1}, 700},
  };
  for (const Case& c : cases) {
    RankHomeLayer* home = lists.totleList(c.data);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(styles(*home), c.styles) << c.data.dump();
    EXPECT_EQ(home->contentHeight(), c.height);
    // Skipped rows close up: the rows stand one under the other from the top.
    for (size_t i = 0; i < home->cells().size(); ++i) {
      // The row's root node lies two levels above this sprite. Its y is measured from the bottom
      // of the content, so row i sits i + 1 cell heights below the top.
      const engine::Node* root = home->cells()[i]->spriteArr->getParent()->getParent();
      EXPECT_FLOAT_EQ(root->getPositionY(), c.height - kRankHomeCellHeight * static_cast<float>(i + 1));
    }
    // Each case has to leave the popup layer empty, or the next home would open over this one.
    home->onCloseClick(*home->mButtonClose);
    run(0.05);
    EXPECT_EQ(popups()->getChildrenCount(), 0u);
  }
}

TEST_F(RankingsTest, TheHomeRowsShowTheirLeaderAndOpenTheirList) {
  RankHomeLayer* home = lists.totleList(homeData(true));
  ASSERT_NE(home, nullptr);
  // With the guild war present the order is arena, guild war, then power 1 to 4, so cells[3] is
  // power ranking 2. The reference stays usable to the end of the test because the home remains
  // open under the list.
  const std::vector<RankHomeCell*>& cells = home->cells();
  EXPECT_EQ(cells[0]->lbnum->getString(), lan.MultiLan("list_first0") + "Champion");
  EXPECT_EQ(cells[0]->spriteArr->getSpriteFrameName(), "pic_guildbw.png");
  EXPECT_TRUE(cells[0]->layerPower->isVisible());
  EXPECT_EQ(cells[1]->lbnum->getString(), lan.MultiLan("list_first5") + "Iron Wolves");
  EXPECT_EQ(cells[1]->lbPowernum1->getString(), lan.MultiLan("union_battle_13") + "654321");
  EXPECT_FALSE(cells[1]->layerPower->isVisible());
  EXPECT_TRUE(cells[1]->layerInte->isVisible());
  EXPECT_EQ(cells[3]->lbBiaoti->getString(), lan.KHMultiLan("game_info_rank_2"));
  EXPECT_EQ(cells[3]->lbPowernum->getString(), "89898");
  // The portrait button carries the leader's uid as its name, and that name is what the details
  // hook receives when it is tapped below.
  EXPECT_EQ(cells[2]->buttonHear->getName(), "101");

  tap(cells[0]->buttonclike);
  EXPECT_EQ(arenaLists, 1);
  tap(cells[1]->buttonclike);
  EXPECT_EQ(guildLists, 1);
  tap(cells[2]->buttonHear);
  EXPECT_EQ(details, std::vector<std::string>{"101"});

  // Arena and guild war rows call hooks, but a power row posts its own number as id, and the list
  // waits for the reply.
  tap(cells[3]->buttonclike);
  ASSERT_EQ(lastUrl(), "http://game.test/rank/info");
  EXPECT_NE(lastBody().find("id=2"), std::string::npos);
  answer({{"ret", 0}, {"data", json::array({rankEntry(1, "First")})}});
  ASSERT_EQ(popups()->getChildrenCount(), 2u) << "the list over the home";
  EXPECT_NE(uitest::labelWithText(*popups(), lan.KHMultiLan("title_wudangb")), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), lan.MultiLan("list_desc2")), nullptr);

  tap(cells[4]->buttonclike);
  answer({{"ret", 5}, {"data", json::array()}});
  EXPECT_EQ(popups()->getChildrenCount(), 2u) << "a refusal opens nothing";
}

TEST_F(RankingsTest, ListRowsTakeTheirMedalFromTheirPlaceAndNameTheirGuild) {
  // The rank numbers start at 7 so that place and rank differ: the medal follows the place in the
  // list, while the printed number follows idx.
  RankLayer* list = lists.roleList(json::array({rankEntry(7, "Seventh", ""), rankEntry(8, "Eighth", "Dawn"), rankEntry(9, "Ninth"),
                                               rankEntry(12, "Twelfth", "Red")}),
                                   kRankLevel);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->cells().size(), 4u);
  // Four rows of 140 each.
  EXPECT_EQ(list->contentHeight(), 560);
  const Rankcell& first = *list->cells()[0];
  EXPECT_EQ(first.imPVPnum->getSpriteFrameName(), "pic_pvpfirst.png") << "the first place, whatever its rank number";
  EXPECT_EQ(first.mBgSprite->getSpriteFrameName(), "board_challengemap.png");
  EXPECT_EQ(first.lbPVPnum->getString(), "7");
  EXPECT_EQ(first.lbRankNum->getString(), "7");
  EXPECT_FALSE(first.lbFamily->isVisible()) << "an empty guild name shows no brackets";
  EXPECT_EQ(first.lbLevle->getString(), "Lv.53");
  EXPECT_EQ(first.lbPower->getString(), lan.MultiLan("GALa_rank_2"));
  EXPECT_EQ(first.imSchoolIcon->getSpriteFrameName(), "school_icon_2.png");
  EXPECT_TRUE(first.sign->isVisible());
  EXPECT_FALSE(first.guild->isVisible());
  EXPECT_FALSE(first.clickButton->isSwallowTouches()) << "a drag on a row scrolls the list";
  const Rankcell& second = *list->cells()[1];
  EXPECT_EQ(second.imPVPnum->getSpriteFrameName(), "pic_pvpsecond.png");
  EXPECT_TRUE(second.lbFamily->isVisible());
  EXPECT_EQ(second.lbFamily->getString(), "[Dawn]");
  // The guild label starts 7 past the end of the name, so it has to be placed after the name's
  // text is set and its width known.
  EXPECT_FLOAT_EQ(second.lbFamily->getPositionX(),
                  second.lbName->getPositionX() + second.lbName->getContentSize().width + 7);
  EXPECT_EQ(list->cells()[2]->imPVPnum->getSpriteFrameName(), "pic_pvpthird.png");
  EXPECT_EQ(list->cells()[3]->imPVPnum->getSpriteFrameName(), "pic_pvpnum.png");
  EXPECT_EQ(list->leRankTittle->getString(), lan.KHMultiLan("title_levelb"));
  tap(list->cells()[3]->clickButton);
  // 5012 is 5000 + 12, the uid of the fourth row.
  EXPECT_EQ(details, std::vector<std::string>{"5012"});
}

TEST_F(RankingsTest, TheGuildWarListNamesTheLeaderAndTheGuildPower) {
  // In a guild war entry the sign field holds the leader's name, and total_power is shown in place
  // of power. The power of 1 would give the row away if the wrong field were read.
  json kh = json::array({{{"uid", 3}, {"name", "Iron Wolves"}, {"sign", "Aldric"}, {"total_power", 777000}, {"idx", 1},
                          {"power", 1}, {"role", 1}, {"sex", 1}, {"level", 40}}});
  RankLayer* list = RankLayer::open(kRankGuildWar, "Your guild's rank: 4", rankRowsOf(kh, true), {});
  ASSERT_NE(list, nullptr);
  const Rankcell& row = *list->cells()[0];
  EXPECT_FALSE(row.sign->isVisible());
  EXPECT_TRUE(row.guild->isVisible());
  EXPECT_EQ(row.Leader->getString(), lan.MultiLan("union_battle_12"));
  EXPECT_EQ(row.guildLeaderName->getString(), "Aldric");
  EXPECT_EQ(row.lbPower->getString(), lan.MultiLan("union_battle_13"));
  EXPECT_EQ(row.lbPowerNum->getString(), "777000");
  EXPECT_FALSE(row.lbFamily->isVisible());
  EXPECT_EQ(list->leRankTop->getString(), "Your guild's rank: 4");
  EXPECT_EQ(list->leRankTittle->getString(), lan.KHMultiLan("title_bhphang"));
}

// A ranking reply of a hundred thousand entries builds at most kRankRowsMost rows, in the reply's order.
TEST(RankRows, AHugeListIsCut) {
  json list = json::array();
  // The entries carry no idx, so the rank falls back to the place counted from 1, while the names
  // count from 0. The last row kept therefore has rank kRankRowsMost and the name P followed by
  // kRankRowsMost - 1.
  for (int i = 0; i < 100000; ++i) list.push_back({{"uid", i}, {"name", "P" + std::to_string(i)}});
  const std::vector<RankRow> rows = rankRowsOf(list);
  ASSERT_EQ(rows.size(), kRankRowsMost);
  EXPECT_EQ(rows.back().rank, static_cast<int>(kRankRowsMost));
  EXPECT_EQ(rows.back().name, "P" + std::to_string(kRankRowsMost - 1));
}

// An empty reply still opens a list, unlike a refused one, and closing it removes just that layer.
TEST_F(RankingsTest, AnEmptyListOpensWithNoRowsAndClosesBackToTheHome) {
  lists.totleList(homeData(false));
  RankLayer* list = lists.roleList(json::array(), kRankClass1);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->cells().empty());
  EXPECT_EQ(popups()->getChildrenCount(), 2u);
  tap(list->mButtonClose);
  run(0.05);
  EXPECT_EQ(popups()->getChildrenCount(), 1u) << "the home stays under the list";
  // These key lookups depend on the ranking kind alone and need no open popup.
  EXPECT_EQ(rankTitleKey(kRankArena), "title_pvplist");
  EXPECT_EQ(rankHeadingKey(kRankArena), "GALa_rankDesc");
  EXPECT_EQ(rankTitleKey(kRankClass3), "title_tangmenb");
}

using RankingsScreenshots = battletest::Screenshots<RankingsTest>;

TEST_F(RankingsScreenshots, TheHomeAndAList) {
  lists.totleList(homeData(true));
  shoot("rankings/home");
  json list = json::array();
  // Ranks run 3, 6, 9 and so on, and a guild is set for odd i only, so the picture shows rows with
  // and without brackets.
  for (int i = 1; i <= 6; ++i) list.push_back(rankEntry(i * 3, "Hero " + std::to_string(i), i % 2 ? "Dawn Keepers" : ""));
  lists.roleList(list, kRankClass2);
  shoot("rankings/list");
}

}  // namespace
