// The tasks tab, mail and compensation inside the real main frame: the slots they fill, the task state the
// frame's fetch replaces, the jumps that reach the frame's handlers, and the compensation entry's removal.
#include <gtest/gtest.h>

#include "tasks_frame_fixture.h"

namespace {

using json = nlohmann::json;
using taskstest::TasksInFrame;

TEST_F(TasksInFrame, LoginPointsTheModelAtTheDocumentsTaskRecord) {
  EXPECT_EQ(model.tasksInfo(), &data()["task"]);
  ASSERT_TRUE(model.UserMainTasks);
  EXPECT_TRUE(model.UserMainTasks->empty());
}

TEST_F(TasksInFrame, TheHomeTaskButtonOpensAPageOnTheFetchedStateAndItsJumpsReachTheFrame) {
  tap(node("mHomeTaskButton"));
  EXPECT_EQ(lastUrl(), "http://login.test/task/taskinfo");
  json fetched = data()["task"];
  fetched["pre_task"]["activitys"] = 80;
  answer(fetched);
  ASSERT_TRUE(shown(14));
  EXPECT_EQ(model.tasksInfo(), &frame->nav.fetchedTasks);
  TasksLayer* page = tab.page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->root->getParent(), frame->layers.CommonTasksLayer);
  EXPECT_EQ(page->lb_hyd_num->getString(), "80");

  // Daily task 3, not done: the luck shop through the frame's own handler, which fetches its record first.
  tap(page->cells.at(0)->bt_ling_jiang);
  EXPECT_EQ(lastUrl(), "http://login.test/shop/info");
  answer({{"info", {{"list", json::array()}}}});
  EXPECT_TRUE(shown(10));
  EXPECT_EQ(tab.page(), nullptr) << "leaving the tab took the page down";
  EXPECT_EQ(frame->layers.CommonTasksLayer->getChildrenCount(), 0u);
}

TEST_F(TasksInFrame, TheMailButtonOpensTheMailPopupOnTheFramesPopupLayer) {
  tap(node("mHomeMailButton"));
  EXPECT_EQ(lastUrl(), "http://login.test/mail/info");
  answer(json::array({{{"id", 5},
                       {"msg", "system_welcome"},
                       {"params", {"Aurora"}},
                       {"items", nullptr},
                       {"addtime", 1741348800},
                       {"logid", 0}}}));
  ASSERT_TRUE(mail.isOpen());
  EXPECT_EQ(mail.topNode.get()->getParent(), frame->POPUP_LAYER);
  calls.clear();
  tap(mail.mButtonClose);
  EXPECT_EQ(calls, (std::vector<std::string>{"setMailNote false"}));
}

TEST_F(TasksInFrame, TheCompensationEntryLeavesTheHomeTabButStaysAlive) {
  engine::Node* entry = node("lyHomeCompensateBtn");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->getParent(), nullptr);
  compensation.GameCompensateLayerEnter(json::object());
  engine::director().collectGarbage();
  EXPECT_EQ(entry->getParent(), nullptr);
  EXPECT_EQ(compensation.removedHomeButton.get(), entry);
  EXPECT_EQ(node("lyHomeCompensateBtn"), entry);
}

}  // namespace
