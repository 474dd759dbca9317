// The tasks tab, mail and compensation inside the real main frame: the slots they fill, the task state the
// frame's fetch replaces, the jumps that reach the frame's handlers, and the compensation entry's removal.
#include <gtest/gtest.h>

#include "login/guide/attention_marks.h"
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
  refuse();
  EXPECT_TRUE(shown(kTabHome)) << "a refusal changes nothing";
  EXPECT_EQ(model.tasksInfo(), &data()["task"]);

  tap(node("mHomeTaskButton"));
  const json loginTasks = data()["task"];
  json fetched = data()["task"];
  fetched["pre_task"]["activitys"] = 80;
  answer(fetched);
  ASSERT_TRUE(shown(kTabTasks));
  EXPECT_EQ(model.tasksInfo(), &data()["task"]) << "the fetched task state replaces the login one";
  EXPECT_EQ(data()["task"], fetched) << "in the document too, so a hook's count after it reaches the document";
  EXPECT_NE(data()["task"], loginTasks);
  TasksLayer* page = tab.page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->root->getParent(), frame->layers.CommonTasksLayer);
  EXPECT_EQ(page->lb_hyd_num->getString(), "80");

  // Daily task 3, not done: the luck shop through the frame's own handler, which fetches its record first.
  tap(page->cells.at(0)->bt_ling_jiang);
  EXPECT_EQ(lastUrl(), "http://login.test/shop/info");
  answer({{"info", {{"list", json::array()}}}});
  EXPECT_TRUE(shown(kTabShop));
  EXPECT_EQ(tab.page(), nullptr) << "leaving the tab took the page down";
  EXPECT_EQ(frame->layers.CommonTasksLayer->getChildrenCount(), 0u);
}

TEST_F(TasksInFrame, TheMailButtonOpensTheMailPopupOnTheFramesPopupLayer) {
  tap(node("mHomeMailButton"));
  EXPECT_EQ(lastUrl(), "http://login.test/mail/info");
  refuse();
  EXPECT_FALSE(mail.isOpen()) << "a refusal changes nothing";
  EXPECT_TRUE(calls.empty());
  tap(node("mHomeMailButton"));
  calls.clear();
  answer(json::array({{{"id", 5},
                       {"msg", "system_welcome"},
                       {"params", {"Aurora"}},
                       {"items", nullptr},
                       {"addtime", 1741348800},
                       {"logid", 0}}}));
  ASSERT_TRUE(mail.isOpen());
  EXPECT_EQ(calls, (std::vector<std::string>{"setMailNote false"})) << "the home mark goes before the popup opens";
  EXPECT_EQ(mail.UserMailInfo.at(0).at("id"), 5);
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

// The home compensation button reaches the compensation popup, which fetches its own record; the button's mark
// goes once the record is in.
TEST_F(TasksInFrame, CompensationFetchesItsRecordOpensAndDropsTheHomeMark) {
  engine::Node* entry = node("lyHomeCompensateBtn");
  ASSERT_NE(entry, nullptr);
  AddNewNoteEffect(*entry);
  tap(node("mHomeCompensateButton"));
  EXPECT_EQ(lastUrl(), "http://login.test/indemnity/info");
  answer({{"user", json::object()}});
  EXPECT_EQ(compensation.UserCompensateInfo, (json{{"user", json::object()}}));
  EXPECT_TRUE(compensation.isOpen());
  EXPECT_FALSE(hasAttentionMark(*entry));
}

}  // namespace
