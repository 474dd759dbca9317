// The battle subsystem's builders on a whole run's list: the seams of the arena tab and of the settings button
// are the battle's, and the home tab's ranking button opens the ranking home.
#include "battle/battle_builders.h"

#include <gtest/gtest.h>

#include "battle/arena/arena_layer.h"
#include "battle/rankings/rank_home.h"
#include "battle/view/battle_view.h"
#include "core/data/constants.h"
#include "core/player/level_change.h"
#include "core/player/user_info.h"
#include "engine/layout/resources.h"
#include "login/home/home_layer.h"
#include "login/road/login_fixture.h"
#include "ui/frame/main_frame.h"

namespace {

class BattleBuildersTest : public logintest::LoginTest {
 protected:
  void startBattleRun() {
    RunBuilders builders;
    builders.screens.clear();
    addUiBuilders(builders);
    addLoginBuilders(builders);
    addBattleBuilders(builders);
    ::Run& r = beginRun(RunServices{&transport, signing, &seams}, builders);
    engine::Scene* scene = engine::director().runScene(std::make_unique<engine::Scene>());
    r.scene = engine::WeakHandle<engine::Scene>(scene);
  }
  // The fight requests that went out, by their stage.
  std::vector<std::string> fightsAsked() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < posts(); ++i)
      if (request(i).interfaceName == "pve/fight") out.push_back(request(i).at("id"));
    return out;
  }
};

TEST_F(BattleBuildersTest, TheArenaTheSettingsAndTheRankingsAreTheBattles) {
  startBattleRun();
  const FrameSeams& s = frame().seams;
  EXPECT_EQ(s.ArenaInfo.filledBy(), "battle");
  EXPECT_EQ(s.ArenaEnter.filledBy(), "battle");
  EXPECT_EQ(s.onBattleSetting.filledBy(), "battle");
  ASSERT_NE(run().findPart<ArenaLayer>(), nullptr);
  ASSERT_NE(run().findPart<GameListLayer>(), nullptr);
  HomeLayer* home = run().findPart<HomeLayer>();
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(static_cast<bool>(home->deps().totleList)) << "the home's ranking button opens the ranking home";
}

// A level gained by the idle fights arrives with the offline or fast-fight report: the burst plays on the frame's
// screen layer, which the popup layer (and its reports) covers, never on the note layer above the popups.
TEST_F(BattleBuildersTest, TheLevelUpBurstPlaysUnderThePopups) {
  startBattleRun();
  MainFrame& f = frame();
  engine::Scene* scene = engine::director().getRunningScene();
  ASSERT_NE(scene, nullptr);
  // The frame's screen and note layers as its build makes them (the screens at z 0, the notes above the popups).
  engine::Node* screens = scene->addChild(std::make_unique<engine::Node>(), 0);
  engine::Layer* notes = scene->addChild(std::make_unique<engine::Layer>(), NOTE_TAG);
  f.UI_LAYER = screens;
  f.NOTE_LAYER = notes;
  ASSERT_TRUE(static_cast<bool>(run().levelChange().hooks().showLevelUpEffect));
  run().levelChange().hooks().showLevelUpEffect(LevelUpEffect{});
  EXPECT_NE(screens->getChildByName("levelUpEffect"), nullptr);
  EXPECT_EQ(notes->getChildByName("levelUpEffect"), nullptr);
  f.UI_LAYER = nullptr;
  f.NOTE_LAYER = nullptr;
}

// A login reply that carried no player document still brings the frame up: the battle view stands on the map
// tab, its loop asks for no fight while there is no player, and once the document is there it fights on the
// player's stage.
TEST_F(BattleBuildersTest, WithoutThePlayerDocumentTheBattleViewWaitsForIt) {
  startBattleRun();
  auto text = engine::readResourceText("jsonconf");
  ASSERT_TRUE(text.has_value());
  run().gameData().setGameDataTable(GameData::decodeDocument(*text));
  ASSERT_EQ(run().userInfo().data(), nullptr);
  frame().InitGameUi();
  BattleView* view = currentBattleView(run());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->setUp());
  EXPECT_EQ(view->getActivityDay(), 0);
  step(5);
  EXPECT_TRUE(fightsAsked().empty());

  run().userInfo().setUserInfo(
      {{"ret", 0},
       {"data", {{"info", {{"last_passid", 1002}, {"level", 3}, {"regdays", 2}}}, {"pve", {{"id", 1002}}}}}});
  step(2);
  EXPECT_EQ(fightsAsked(), std::vector<std::string>{"1002"});
  EXPECT_EQ(view->BattleMapTitle()->getString(), run().lan().MultiLan("pass_name_1002"));
  EXPECT_EQ(view->getActivityDay(), 2);
}

}  // namespace
