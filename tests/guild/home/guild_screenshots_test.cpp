// Headless pictures of the guild tab: the page without a guild, the guild page with its boss panel, the member
// list with a member card, the boss's damage list, compared with tests/reference/guild/<group>/.
#include <gtest/gtest.h>

#include "engine/render/sdl_renderer.h"
#include "guild/guild_fixture.h"
#include "support/reference_image.h"

namespace {

using namespace guildtest;

// Renders the guild pages off screen at 640 by 960 and compares each picture with its stored
// reference. The tests move from page to page through taps and take a picture at each stop.
class GuildScreenshots : public GuildTest {
 protected:
  // The assertion stops the set-up before a null renderer could be handed to the director.
  void SetUp() override {
    GuildTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
  }
  // The director gets only a raw pointer, so it must let go before the unique_ptr member frees the
  // renderer.
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    GuildTest::TearDown();
  }
  // Time passes first, then one more frame is stepped with no time added, so the picture shows the
  // settled state.
  void shoot(const std::string& name) {
    run(0.2);
    engine::director().stepFrame(0);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "guild/" + name));
  }
  json members() {
    return json::array({member(kMe, "Aldric", 0, 2300, 0, 32), member(2, "Bera", 10, 2100, 5400, 29),
                        member(3, "Cato", 100, 1800, 90000, 25), member(4, "<r>Dax</r>", 100, 900, 400000, 18)});
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(GuildScreenshots, PageWithoutAGuild) {
  openGuild({{"recommend", recommend(6)}, {"signin", 0}});
  shoot("find/no_guild");
}

TEST_F(GuildScreenshots, GuildPageMembersAndBoss) {
  json record = guildRecord({}, 2, boss(STATE_IS_JOIN, 2, 5000, 30, 1, 1200000));
  record["member"] = members();
  // The record was built without these members, so its count is set by hand to match the four.
  record["info"]["count"] = 4;
  record["info"]["exp"] = 1800;
  openGuild(record);
  shoot("home/guild_page");
  tap(node("mFamilyButton7"));
  shoot("members/member_list");
  tap(popupNamed("guild_member_3"));
  shoot("members/member_card");
  closePopups();
  screens->boss.showDamageList(json::array({{{"id", kMe}, {"name", "Aldric"}, {"damage", 120000}, {"level", 32}},
                                            {{"id", 2}, {"name", "Bera"}, {"damage", 90500}, {"level", 29}}}));
  shoot("boss/damage_list");
  closePopups();
  record["boss"] = boss(STATE_NOT_OPEN);
  frame->ShowNew(kTabHome);
  openGuild(record);
  shoot("boss/boss_not_open");
}

}  // namespace
