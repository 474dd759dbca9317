// The builders of a whole run: each frame seam and each slot between screens is filled by exactly one
// subsystem's builders file, and building a screen a second time on the same frame is refused, not silently won
// by whichever builder ran last.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "login/login_builders.h"
#include "login/road/login_fixture.h"
#include "login/tasks/task_model.h"
#include "ui/frame/main_frame.h"
#include "ui/ui_builders.h"

namespace {

using logintest::LoginTest;

class RunBuildersTest : public LoginTest {};

TEST_F(RunBuildersTest, EverySeamIsFilledByTheSubsystemThatServesIt) {
  startRun();
  FrameSeams& s = frame().seams;
  struct Row {
    const char* seam;
    const std::string& filledBy;
    const char* subsystem;
  };
  TaskModel* model = run().findPart<TaskModel>();
  ASSERT_NE(model, nullptr);
  const Row rows[] = {
      {"gameEntranceDelay", s.gameEntranceDelay.filledBy(), "ui"},
      {"ArenaInfo (the battle's)", s.ArenaInfo.filledBy(), ""},
      {"ShopInfo (the shops')", s.ShopInfo.filledBy(), ""},
      {"FamilyInfo (the guild's)", s.FamilyInfo.filledBy(), ""},
      {"TasksInfo", s.TasksInfo.filledBy(), "login"},
      {"setMainTasks", s.setMainTasks.filledBy(), "login"},
      {"onMainMail", s.onMainMail.filledBy(), "login"},
      {"onHomeCompensateClick", s.onHomeCompensateClick.filledBy(), "login"},
      {"HomeEnter", s.HomeEnter.filledBy(), "login"},
      {"CheckArena", s.CheckArena.filledBy(), "login"},
      {"initGuide", s.initGuide.filledBy(), "login"},
      {"createTasksLayer", s.createTasksLayer.filledBy(), "login"},
      {"onFeedbackBtnClick", s.onFeedbackBtnClick.filledBy(), "login"},
      {"LOGIN_SERVER_ID", s.LOGIN_SERVER_ID.filledBy(), "login"},
      {"TaskModel::setQuestGiftByType", model->setQuestGiftByType.filledBy(), "login"},
      {"EquipLayerEnter (not built yet)", s.EquipLayerEnter.filledBy(), ""},
  };
  for (const Row& r : rows) EXPECT_EQ(r.filledBy, r.subsystem) << r.seam;
}

TEST_F(RunBuildersTest, ABuilderRunASecondTimeIsRefused) {
  startRun();
  struct Row {
    const char* builder;
    RunBuilder build;
  };
  const Row rows[] = {{"tasks tab", buildTasksTab}, {"mail", buildMailLayer}, {"guide", buildGameGuide},
                      {"frame", buildMainFrame}};
  for (const Row& r : rows) EXPECT_THROW(r.build(run()), std::logic_error) << r.builder;
}

}  // namespace
