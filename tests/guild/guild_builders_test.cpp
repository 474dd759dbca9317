// The guild's builders on a whole run's list: the ranking home's guild-war row is the guild's to serve, and it
// asks for the same guild-war list as the guild page's own ranking button.
#include "guild/guild_builders.h"

#include <gtest/gtest.h>

#include "battle/battle_builders.h"
#include "battle/rankings/rank_home.h"
#include "items/items_builders.h"
#include "login/road/login_fixture.h"

namespace {

class GuildBuildersTest : public logintest::LoginTest {
 protected:
  void startGuildRun() {
    RunBuilders builders;
    builders.screens.clear();
    addUiBuilders(builders);
    addLoginBuilders(builders);
    addItemsBuilders(builders);
    addBattleBuilders(builders);
    addGuildBuilders(builders);
    ::Run& r = beginRun(RunServices{&transport, signing, &seams}, builders);
    engine::Scene* scene = engine::director().runScene(std::make_unique<engine::Scene>());
    r.scene = engine::WeakHandle<engine::Scene>(scene);
  }
};

TEST_F(GuildBuildersTest, TheRankingHomesGuildWarRowAsksForTheGuildWarList) {
  startGuildRun();
  GameListLayer* lists = run().findPart<GameListLayer>();
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(lists->onGuildRankList.filledBy(), "guild");
  const std::size_t before = posts();
  lists->onGuildRankList();
  ASSERT_EQ(posts(), before + 1);
  EXPECT_NE(lastRequest().url.find("union/battlerank"), std::string::npos) << lastRequest().url;
}

}  // namespace
