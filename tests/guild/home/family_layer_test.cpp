/*
 * Checks what the guild tab draws from a "union/info" reply: the guild page when the record has a
 * guild, the find page when it has none. openGuild clicks the guild button and answers the
 * request, and the tests then read labels, bars and visibility from the layout. A record is drawn
 * on entering the tab, so a test that wants a second one drawn goes to the home tab first. The
 * remaining tests cover the ranking popup and what leaving the tab cleans up.
 */
#include "guild/home/family_layer.h"

#include <gtest/gtest.h>

#include "engine/widgets/scale9_sprite.h"
#include "guild/guild_fixture.h"

namespace {

using namespace guildtest;

class FamilyPageTest : public GuildTest {};

TEST_F(FamilyPageTest, ARecordWithAGuildShowsTheGuildPageAndSetsTheGuildId) {
  openGuild(guildRecord({member(kMe, "Aldric", 0), member(2, "Bera", 100)}));
  EXPECT_TRUE(node("mFamilySceneLayer")->isVisible());
  EXPECT_FALSE(node("mFamilyGuideLayer")->isVisible());
  EXPECT_FALSE(node("mGuildWarLayer")->isVisible());
  EXPECT_EQ(self()["union"], 5001);
  EXPECT_EQ(labelText("mFamilyName"), "Lv.1 Iron Wolves");
  EXPECT_EQ(labelText("mFamilyId"), text("GFL_unionInfo_2") + "5001");
  EXPECT_EQ(labelText("mFamilyExp"), text("GFL_unionInfo_1") + "250/1000");
  // 250 of the 1000 experience in the label above is 25 %.
  EXPECT_FLOAT_EQ(screens->tab.expBar->getPercentage(), 25);
  EXPECT_EQ(labelText("mFamilyNotice"), "Sign in every day.");
  EXPECT_TRUE(marks.at("mFamilyButton5")) << "today's sign-in is open";
}

// The experience bar stands on a track as wide as the full bar, so a low share reads as part of the whole (10 %
// showed as a lone green blob).
TEST_F(FamilyPageTest, TheExperienceBarStandsOnItsTrack) {
  openGuild(guildRecord({member(kMe, "Aldric", 0)}));
  auto* track = dynamic_cast<engine::Scale9Sprite*>(node("mFamilyExpBack"));
  ASSERT_NE(track, nullptr) << "a drawn track";
  // World boxes let the two be compared whatever their parents are. With two opposite corners
  // inside the track, the whole bar is inside.
  const engine::Rect t = track->getWorldBoundingBox();
  const engine::Rect b = screens->tab.expBar->getWorldBoundingBox();
  EXPECT_TRUE(t.contains(b.origin)) << "bar inside its track";
  EXPECT_TRUE(t.contains({b.maxX(), b.maxY()})) << "bar inside its track";
  // The record fills the bar to 25 %, yet the box compared here is that of the full bar; it may be
  // at most 8 narrower than the track.
  EXPECT_GE(b.size.width, t.size.width - 8) << "the full bar spans the track";
}

TEST_F(FamilyPageTest, ARecordWithoutAGuildShowsTheFindPageAndClearsTheGuildId) {
  // A stale guild id, which the record without a guild must reset to 0.
  self()["union"] = 77;
  openGuild({{"recommend", recommend(3)}, {"signin", 1}});
  EXPECT_FALSE(node("mFamilySceneLayer")->isVisible());
  EXPECT_TRUE(node("mFamilyGuideLayer")->isVisible());
  EXPECT_EQ(self()["union"], 0);
  // A "signin" of 1 means today's is done. at() throws when the mark was never set, so a button
  // left untouched fails the test too.
  EXPECT_FALSE(marks.at("mFamilyButton5"));
  EXPECT_EQ(screens->find.listOnShow().size(), 3u);
}

TEST_F(FamilyPageTest, AFullGuildShowsBothNumbersAndAMissingLevelRowShowsNoLimit) {
  std::vector<json> members;
  members.push_back(member(kMe, "Aldric", 0));
  // Uids 1 to 21 and the player make 22 members, the limit at level 1.
  for (int i = 1; i < 22; ++i) members.push_back(member(i, "M" + std::to_string(i), 100));
  openGuild(guildRecord(members));
  EXPECT_EQ(labelText("mFamilyPeople"), text("GFL_unionInfo_3") + "22/22");
  // Leaving first is needed: a record that arrives while the tab is shown would be stored without
  // being drawn. Level 99 has no row in the level table, so the limit reads "-".
  frame->ShowNew(kTabHome);
  json beyond = guildRecord({member(kMe, "Aldric", 0)}, 99);
  openGuild(beyond);
  EXPECT_EQ(labelText("mFamilyPeople"), text("GFL_unionInfo_3") + "1/-");
  EXPECT_FLOAT_EQ(screens->tab.expBar->getPercentage(), 0) << "no next row: the bar stays empty";
}

TEST_F(FamilyPageTest, EnteringSortsTheMembersAndANewRecordWhileShownIsOnlyStored) {
  // The powers run against the positions (50, 10, 1 for 100, 10, 0), so sorting by power first
  // would give the reverse order.
  openGuild(guildRecord({member(3, "C", 100, 50), member(kMe, "Aldric", 10, 10), member(2, "B", 0, 1)}));
  std::vector<int64_t> order;
  for (const json& m : record()["member"]) order.push_back(m["uid"]);
  EXPECT_EQ(order, (std::vector<int64_t>{2, kMe, 3}));
  frame->nav.onFamilyClick();
  json renamed = guildRecord({member(kMe, "Aldric", 0)});
  renamed["info"]["name"] = "Renamed";
  ok(renamed);
  EXPECT_EQ(record()["info"]["name"], "Renamed");
  EXPECT_EQ(labelText("mFamilyName"), "Lv.1 Iron Wolves") << "the shown tab is not drawn again";
}

TEST_F(FamilyPageTest, AMemberListOrBossThatIsNoRecordShowsAnEmptyGuildWithItsBossClosed) {
  json record = guildRecord({});
  // Neither value has the expected type: a number for the member list and a string for the boss.
  // The page must still open, with no member rows and the boss in its closed state.
  record["member"] = 7;
  record["boss"] = "soon";
  openGuild(record);
  EXPECT_TRUE(node("mFamilySceneLayer")->isVisible());
  EXPECT_TRUE(screens->boss.mBossState1->isVisible());
  tap(node("mFamilyButton7"));
  EXPECT_EQ(popupNamed("guild_member_1"), nullptr);
}

TEST_F(FamilyPageTest, TheGuildRankingIsTitledByTheRankAndListsTheGuilds) {
  openGuild(guildRecord({member(kMe, "Aldric", 0)}));
  tap(node("mFamilyButton8"));
  ASSERT_TRUE(lastIs("union/battlerank"));
  ok({{"rank", 0}, {"kh_list", json::array()}});
  EXPECT_NE(uitest::labelWithText(*popups(), text("union_battle_25")), nullptr) << "rank 0: the text alone";
  // Called directly to get the layer back; its title is the text followed by the rank, here 2.
  RankLayer* list = screens->tab.showGuildRankList(
      {{"rank", 2},
       {"kh_list", json::array({{{"name", "A"}, {"idx", 1}, {"total_power", 900}, {"sign", "Lead"}, {"uid", 7}},
                                {{"name", "B"}, {"idx", 2}, {"total_power", 800}, {"sign", "Other"}, {"uid", 8}}})}});
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->cells().size(), 2u);
  EXPECT_EQ(list->leRankTop->getString(), text("union_battle_24") + "2");
}

TEST_F(FamilyPageTest, LeavingTheTabStopsTheBossCountdownAndTakesAWarPageAway) {
  openGuild(guildRecord({member(kMe, "Aldric", 0)}, 1, boss(1, 1, 30)));
  // The id is read before leaving, and the check that time is left proves the countdown was
  // running, so its absence afterwards means something.
  const int id = screens->boss.FamalyTimerId;
  ASSERT_GT(timeDown.getTimeById(id), 0);
  // A bare node stands in for the war page; the layer takes ownership of it, and leaving the tab
  // must empty the layer.
  auto page = std::make_unique<engine::Node>();
  page->setTag(1);
  node("mGuildWarLayer")->addChild(std::move(page));
  frame->ShowNew(kTabHome);
  EXPECT_EQ(timeDown.entry(id), nullptr) << "the countdown entry is gone";
  EXPECT_EQ(node("mGuildWarLayer")->getChildrenCount(), 0u);
}

}  // namespace
