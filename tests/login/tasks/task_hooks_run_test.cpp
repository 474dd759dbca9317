// The level change reaches the run's task model through the hooks the login builders connect, as in the game: a
// level-up before the task state has arrived changes nothing and fails nowhere; once the home set-up has derived the
// main tasks, a level-up recomputes the first level task only.
#include <gtest/gtest.h>

#include "core/run.h"
#include "login/guide/game_guide.h"
#include "login/login_builders.h"
#include "login/road/login_layer.h"
#include "login/tasks/task_model.h"
#include "login/road/login_fixture.h"

namespace {

using json = nlohmann::json;

class TaskHooksInRun : public logintest::LoginTest {
 protected:
  // The login road's run (whose builders build the guide and the task model), the level
  // change's hooks connected, and the player document of data in place.
  void startGame(const json& data) {
    startRun();
    connectLoginViews(run());
    run().userInfo().setUserInfo({{"ret", 0}, {"data", data}});
  }
  // A level-32 player with two level tasks (levels 30 and 35) among the quests.
  static json playerData() {
    return {{"info", {{"uid", 7}, {"name", "Aldric"}, {"level", 32}, {"exp", 0}, {"role", 1}, {"sex", 1}}},
            {"quest", json::array({{{"id", 10001}}, {{"id", 30006}}, {{"id", 30007}}})},
            {"bag_equip", json::array()},
            {"bag_prop", json::array()},
            {"equip", {{"hero_1", json::array()}}}};
  }
  void levelUpTo(double level) { run().levelChange().SetUserLevelInfo({{"exp", 0}, {"level", level}, {"levelup", 1}}); }
  TaskModel* model() { return run().findPart<TaskModel>(); }
};

TEST_F(TaskHooksInRun, ALevelUpBeforeTheTaskStateArrivedChangesNothing) {
  json data = playerData();
  startGame(data);
  ASSERT_NE(model(), nullptr);
  levelUpTo(33);
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("level"), 33);
  EXPECT_EQ(model()->tasksInfo(), nullptr);
  EXPECT_FALSE(model()->UserMainTaskInfo) << "the main tasks are derived by the home set-up, not by the hook";
  EXPECT_FALSE(model()->UserMainTasks);

  // The same with a task record in the document that nothing has taken up yet.
  endRun();
  data["task"] = {{"pre_task", {{"task_info", json::array()}}}, {"main_task", json::array()}};
  startGame(data);
  levelUpTo(34);
  EXPECT_FALSE(model()->UserMainTaskInfo);
}

TEST_F(TaskHooksInRun, ALevelUpAfterTheHomeSetUpRecomputesTheFirstLevelTask) {
  startGame(playerData());
  model()->HomeInitMainTask();
  ASSERT_TRUE(model()->UserMainTaskInfo);
  ASSERT_EQ(model()->UserMainTaskInfo->size(), 2u);
  levelUpTo(35);
  const QuestMainTask& first = (*model()->UserMainTaskInfo)[0];
  const QuestMainTask& second = (*model()->UserMainTaskInfo)[1];
  EXPECT_EQ(first.num, 35);
  EXPECT_TRUE(first.is_rewarded);
  EXPECT_EQ(second.num, 32) << "only the first task of the type is recomputed";
  EXPECT_FALSE(second.is_rewarded);
}

TEST_F(TaskHooksInRun, TheRoleReportNamesTheChosenServerAndEveryViewSlotIsFilled) {
  startGame(playerData());
  LoginLayer* login = run().findPart<LoginLayer>();
  ASSERT_NE(login, nullptr);
  login->road().choice.LOGIN_SERVER_ID = 12;
  LevelChangeHooks& hooks = run().levelChange().hooks();
  ASSERT_TRUE(hooks.loginServerId);
  EXPECT_EQ(hooks.loginServerId(), "12");
  EXPECT_TRUE(hooks.refreshGuide);
  EXPECT_TRUE(run().userInfo().views().setHomeUserInfo);
  EXPECT_TRUE(run().userInfo().views().setBagFullEffect);
  // Through the guide's slots nothing fails while the frame's targets are unbound.
  hooks.refreshGuide(4);
  run().userInfo().views().setBagFullEffect();
}

}  // namespace
