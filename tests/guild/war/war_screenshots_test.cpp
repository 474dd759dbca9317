// Headless pictures of the guild war: the page in the ranking phase, the bracket, the teams panel, a match report
// with a fight list, last season's panel and the reward list, compared with tests/reference/guild/war/.
#include <gtest/gtest.h>

#include "engine/render/sdl_renderer.h"
#include "support/reference_image.h"
#include "war_fixture.h"

namespace {

using namespace guildwartest;

// Adds an offscreen renderer to the war fixture, so the same taps and replies also produce pixels
// to compare.
class WarScreenshots : public WarTest {
 protected:
  void SetUp() override {
    WarTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
  }
  void TearDown() override {
    // The director was given a bare pointer while the fixture owns the renderer, so it is detached
    // before the member is destroyed.
    engine::director().setRenderer(nullptr);
    WarTest::TearDown();
  }
  void shoot(const std::string& name) {
    run(0.2);
    // A frame of no time draws the state reached by the run above without moving it on.
    engine::director().stepFrame(0);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "guild/war/" + name));
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

// One continuous walk: each picture depends on the page and popups the earlier steps left open, so
// steps cannot be reordered freely.
TEST_F(WarScreenshots, RankingBracketTeamsAndReports) {
  openGuildAs();
  openWar(warRecord(0, firstRound(0), {{"5001", 2}}));
  shoot("ranking");
  tap(pageNode("mBtnGroup"));
  shoot("teams");
  tap(pageNode("mCloseGuildWarGroupsManager"));
  // `openWar` taps a button of the guild page, so the war page is left before the second record is
  // loaded.
  tap(pageNode("mGoBackGuid"));
  json record = warRecord(2, firstRound(16), {{"5001", 1}});
  // `firstRound` fills round 1 only; the undecided second-round match is added by hand.
  record["info"]["matrix"]["1601"] = warMatch(5001, "Iron Wolves", 9006, "Clan 9006", 0);
  // `warRecord` leaves `matrix_pre` null, and the last season's panel needs matches to show.
  record["info"]["matrix_pre"] = firstRound(16);
  openWar(record);
  shoot("bracket");
  tap(named("btBattleReport1"));
  tap(popupNamed("btZhanbao"));
  shoot("match_report");
  tap(popupNamed("btChakan1"));
  shoot("fight_list");
  closePopups();
  tap(pageNode("btLastStandings"));
  shoot("last_season");
  tap(pageNode("btShangjieZhanbao"));
  shoot("standings");
  closePopups();
  tap(pageNode("mGoBackToGuid"));
  tap(pageNode("btRewardb"));
  ASSERT_TRUE(lastIs("union/khubaward"));
  json tiers = json::array();
  // Amounts fall with each tier, the leader's first item from 350000 to 50000, so swapped rows
  // would change the picture.
  for (int i = 1; i <= 7; ++i)
    tiers.push_back({{"leader_items", json::array({{{"prop_id", 100002}, {"amount", 50000 * (8 - i)}},
                                                   {{"prop_id", 100302}, {"amount", 8 - i}}})},
                     {"member_items", json::array({{{"prop_id", 100002}, {"amount", 20000 * (8 - i)}}})}});
  ok({{"awards", tiers}});
  shoot("rewards");
}

}  // namespace
