// The activities' builders on a whole run's list: the frame's activity seams are the events subsystem's, and the
// daily spend, the battle sync, the level-up, the home banner and the guide's mark reach the run's registry.
#include "events/events_builders.h"

#include <gtest/gtest.h>

#include "battle/battle_builders.h"
#include "battle/loop/battle_sync.h"
#include "core/player/level_change.h"
#include "events/registry/activity_registry.h"
#include "events/tab/act_layer.h"
#include "guild/guild_builders.h"
#include "items/items_builders.h"
#include "login/guide/game_guide.h"
#include "login/home/home_layer.h"
#include "login/road/login_fixture.h"
#include "ui/frame/main_frame.h"

namespace {

class EventsBuildersTest : public logintest::LoginTest {
 protected:
  void startEventsRun() {
    RunBuilders builders;
    builders.screens.clear();
    addUiBuilders(builders);
    addLoginBuilders(builders);
    addItemsBuilders(builders);
    addBattleBuilders(builders);
    addGuildBuilders(builders);
    addEventsBuilders(builders);
    ::Run& r = beginRun(RunServices{&transport, signing, &seams}, builders);
    engine::Scene* scene = engine::director().runScene(std::make_unique<engine::Scene>());
    r.scene = engine::WeakHandle<engine::Scene>(scene);
  }
};

TEST_F(EventsBuildersTest, TheActivitySeamsAndHooksAreTheRegistrysOwn) {
  startEventsRun();
  const FrameSeams& s = frame().seams;
  EXPECT_EQ(s.InitActArr.filledBy(), "events");
  EXPECT_EQ(s.ActEnter.filledBy(), "events");
  EXPECT_EQ(s.ActExit.filledBy(), "events");
  ActivityRegistry* registry = run().findPart<ActivityRegistry>();
  ASSERT_NE(registry, nullptr);
  ASSERT_NE(run().findPart<ActLayer>(), nullptr);
  // The panels built so far are plugged, the roaming merchant's by its own builders, which these call.
  EXPECT_TRUE(registry->plugged(ACT_KIND_LEVEL));
  EXPECT_TRUE(registry->plugged(ACT_KIND_EXC));
  EXPECT_TRUE(registry->plugged(ACT_KIND_SHOP));
  for (ActKind kind : {ACT_KIND_LIST, ACT_KIND_FLASH, ACT_KIND_FIND, ACT_KIND_JEWEL}) EXPECT_TRUE(registry->plugged(kind)) << kind;
  ItemScreens* items = run().findPart<ItemScreens>();
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->seams.onClickChoseJewel.filledBy(), "events");

  EXPECT_TRUE(static_cast<bool>(run().requestEntry().dailySpendAdded));
  EXPECT_TRUE(static_cast<bool>(run().levelChange().hooks().addRoamingMerchant));
  const ActivitySeam* sync = run().findPart<ActivitySeam>();
  ASSERT_NE(sync, nullptr);
  EXPECT_EQ(sync->Activity_ActArr(), &registry->Activity_ActArr);
  EXPECT_EQ(sync->slotOf("ACT_TYPE_DAILY"), 0) << "nothing is present before the build";
  HomeLayer* home = run().findPart<HomeLayer>();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->deps().activityRegistry(), std::nullopt) << "no banner before the build";
  GameGuide* guide = run().findPart<GameGuide>();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->deps().activityCanReward(), std::nullopt);
}

// The registry's first marks count a prop over all its stacks, as the exchange's removal takes them.
TEST_F(EventsBuildersTest, TheRegistrysBagAmountsSpanEveryStack) {
  startEventsRun();
  ActivityRegistry* registry = run().findPart<ActivityRegistry>();
  ASSERT_NE(registry, nullptr);
  ASSERT_TRUE(static_cast<bool>(registry->inputs().held));
  run().userInfo().getUserInfo()["data"]["bag_prop"] = {{{"id", 1}, {"prop_id", 100700}, {"amount", 4}},
                                                        {{"id", 2}, {"prop_id", 100700}, {"amount", 2}}};
  EXPECT_EQ(registry->inputs().held(100700), 6);
}

}  // namespace
