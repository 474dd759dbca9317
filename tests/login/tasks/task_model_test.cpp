// The task model: the four hooks (they clamp at their targets and never fail), the derived main tasks, the
// merged main list and its order, and the daily order.
#include "login/tasks/task_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tasks_fixture.h"

namespace {

using json = nlohmann::json;
using taskstest::TasksTest;
using Kind = MainTaskRef::Kind;

// Adds readers that turn the model's state into plain values, so that a test can compare whole
// lists. questIds() and merged() dereference the model's lists, so login() or setMainTasks() must
// have built them first.
class TaskModelTest : public TasksTest {
 protected:
  // The first record with the id; where an id occurs twice, index into daily() instead. An unknown
  // id gives a shared null value, static so that the returned reference outlives the call.
  const json& dailyById(double id) {
    for (const json& t : daily())
      if (t["id"] == id) return t;
    static const json none;
    return none;
  }
  std::vector<double> questIds() const {
    std::vector<double> out;
    for (const QuestMainTask& q : *model.UserMainTaskInfo) out.push_back(q.questId);
    return out;
  }
  // The merged list as "s<index>" / "q<quest id>" entries in list order.
  std::vector<std::string> merged() {
    // A reference is resolved as a server task first and as a quest second. One that resolves to
    // neither is left out, so the result can be shorter than the model's list.
    std::vector<std::string> out;
    for (const MainTaskRef& r : *model.UserMainTasks) {
      if (const json* t = model.serverTask(r))
        out.push_back("s" + jsonx::numberText((*t)["index"].get<double>()));
      else if (const QuestMainTask* q = model.questTask(r))
        out.push_back("q" + jsonx::numberText(q->questId));
    }
    return out;
  }
};

// An unset amount means calling the hook without one, to reach its default. The flag after the
// call is a number because daily records hold 0 or 1, unlike main tasks, which hold a bool.
struct PreTaskCase {
  const char* name;
  double id;
  std::optional<double> n;
  double doneAfter;
  double rewardedAfter;
};

// The new count is the old one plus the amount, capped at the target, and reaching the target sets
// the flag. Task 1 at 1 of 3 with an amount of 7 stops at 3 and not 8, with the flag at 1.
TEST_F(TaskModelTest, SetPreTaskByIdCountsAndClampsAtTheTarget) {
  // Task 1 stands at 1 of 3, task 12 is done (20 of 20).
  const PreTaskCase cases[] = {
      {"one step by default", 1, std::nullopt, 2, 0},
      {"an amount that reaches the target", 1, 2, 3, 1},
      {"an amount beyond what is missing clamps", 1, 7, 3, 1},
      {"a task at its target is left alone", 12, 5, 20, 1},
      {"an amount of nothing counts nothing", 1, 0, 1, 0},
      {"a negative amount never takes progress back", 1, -5, 1, 0},
      {"an amount that is no number counts nothing", 1, std::nan(""), 1, 0},
  };
  for (const PreTaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: login() gives the model a pointer into the player document, so it has to
    // follow the document's replacement or the model would read the old, destroyed one.
    setDocument(taskstest::playerDocument());
    login();
    const int marks = taskMarks;
    if (c.n)
      model.setPreTaskById(c.id, *c.n);
    else
      model.setPreTaskById(c.id);
    EXPECT_EQ(dailyById(c.id)["end_nums"], c.doneAfter);
    EXPECT_EQ(dailyById(c.id)["is_rewarded"], c.rewardedAfter);
    // One refresh for each call, also in the cases where nothing was counted.
    EXPECT_EQ(taskMarks, marks + 1) << "the home task mark is refreshed";
  }
}

TEST_F(TaskModelTest, ACountAfterTheClampChangesNothingAndAnUnknownIdStillRefreshesTheMark) {
  login();
  model.setPreTaskById(1, 10);
  // A copy by value, so a later change in the live document shows up in the comparison.
  const json before = tasks();
  model.setPreTaskById(1);
  EXPECT_EQ(tasks(), before);

  const int marks = taskMarks;
  model.setPreTaskById(9, 3);
  EXPECT_EQ(tasks(), before) << "id 9 is not in today's list";
  EXPECT_EQ(taskMarks, marks + 1);
}

TEST_F(TaskModelTest, EveryDailyRecordWithTheIdIsCounted) {
  // The new record lands at index 4 with 0 of 2, beside the one at index 1 with 1 of 3. One call
  // raises both, to 1 and 2.
  daily().push_back(taskstest::dailyTask(1, 0, 2));
  login();
  model.setPreTaskById(1);
  EXPECT_EQ(daily()[1]["end_nums"], 2);
  EXPECT_EQ(daily()[4]["end_nums"], 1);
}

TEST_F(TaskModelTest, HooksWithoutTaskStateChangeNothingAndNeverFail) {
  data().erase("task");
  model.setPreTaskById(1);
  model.setMainTaskByIndex(4);
  model.setMainTaskByType(QUEST_TYPE_LEVEL);
  model.setMainTasks();
  EXPECT_EQ(model.tasksInfo(), nullptr);
  // The list is set but empty, which differs from the unset list a model has before its first
  // build.
  ASSERT_TRUE(model.UserMainTasks);
  EXPECT_TRUE(model.UserMainTasks->empty());
  // The mark is refreshed even though there was no task state to change.
  EXPECT_EQ(taskMarks, 3);
  // Outside a run the free hooks have no model to act on.
  setPreTaskById(1);
  setMainTaskByIndex(4);
  setMainTaskByType(3);
  setQuestByType(5);
}

TEST_F(TaskModelTest, SetMainTaskByIndexMakesTheServerTaskClaimableAndTheMergedListSeesIt) {
  login();
  const auto refs = *model.UserMainTasks;
  // The reference holds the position in "main_task", here 0, not the task's own index, which is 4.
  const MainTaskRef server4{Kind::Server, 0};
  ASSERT_FALSE(model.isClaimable(server4));
  const json* viewBefore = model.userMainTasksView();
  ASSERT_NE(viewBefore, nullptr);
  // The view follows the merged list: four derived tasks take positions 0 to 3, so the first
  // server task is at 4. That it equals the task's own index is a coincidence.
  EXPECT_FALSE((*viewBefore)["task_info"][4]["is_rewarded"].get<bool>());

  model.setMainTaskByIndex(4);
  EXPECT_EQ(tasks()["main_task"][0]["is_rewarded"], true);
  // References hold positions and no copies of the tasks, so a flag changed in the state is seen
  // through the old list.
  EXPECT_EQ(*model.UserMainTasks, refs) << "no rebuild";
  EXPECT_TRUE(model.isClaimable(server4));
  EXPECT_TRUE((*model.userMainTasksView())["task_info"][4]["is_rewarded"].get<bool>());

  const json before = tasks();
  model.setMainTaskByIndex(30);
  EXPECT_EQ(tasks(), before) << "a task already claimed is absent: nothing changes";
}

TEST_F(TaskModelTest, SetMainTaskByIndexLeavesTheDerivedTasksAlone) {
  login();
  // A copy, so that a flag changed in the model would show against it.
  const auto before = *model.UserMainTaskInfo;
  model.setMainTaskByIndex(3);  // a derived entry's quest type is no server index
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ((*model.UserMainTaskInfo)[i].is_rewarded, before[i].is_rewarded);
}

TEST_F(TaskModelTest, HomeInitMainTaskDerivesTheMainTaskQuestsInQuestOrderOnce) {
  login();
  // The document's quests are 10001, 30006, 40002, 20001, 70002 and 30007. The two that are no
  // main tasks drop out and the others keep their order, without sorting by id.
  EXPECT_EQ(questIds(), (std::vector<double>{30006, 40002, 70002, 30007}));
  const auto& e = *model.UserMainTaskInfo;
  struct Expect {
    double num, numMax;
    bool rewarded;
  };
  // Progress against target: level 32 meets 30 but not 35, wing level 2 is short of 3, and the
  // opened stage 1010 counts as 1009 passed, one short of 1010.
  const Expect expected[] = {{32, 30, true}, {1009, 1010, false}, {2, 3, false}, {32, 35, false}};
  for (size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE(e[i].questId);
    EXPECT_EQ(e[i].num, expected[i].num);
    EXPECT_EQ(e[i].numMax, expected[i].numMax);
    EXPECT_EQ(e[i].is_rewarded, expected[i].rewarded);
    EXPECT_EQ(e[i].ptype, 2);
    ASSERT_NE(e[i].staticData, nullptr);
    EXPECT_EQ((*e[i].staticData)["id"], e[i].questId);
  }
  // Before any sorting, derived tasks come first and server tasks after them.
  EXPECT_EQ(merged(), (std::vector<std::string>{"q30006", "q40002", "q70002", "q30007", "s4", "s8"}));

  // Id 30008 would qualify as a main task, so the unchanged size shows that the second call
  // derived nothing. A new derivation needs the list to be reset first.
  data()["quest"].push_back({{"id", 30008}});
  model.HomeInitMainTask();
  EXPECT_EQ(model.UserMainTaskInfo->size(), 4u) << "built once per login";
}

TEST_F(TaskModelTest, SetMainTaskByTypeRecomputesOnlyTheFirstEntryOfThatType) {
  login();
  const int marks = taskMarks;
  (*userInfo->userSelfInfo())["level"] = 36;
  // Level 36 would satisfy both level tasks, at positions 0 and 3. Only the first is brought up to
  // date; the other keeps its old 32.
  model.setMainTaskByType(QUEST_TYPE_LEVEL);
  EXPECT_EQ((*model.UserMainTaskInfo)[0].num, 36);
  EXPECT_EQ((*model.UserMainTaskInfo)[3].num, 32) << "the second level task is not touched";
  EXPECT_FALSE((*model.UserMainTaskInfo)[3].is_rewarded);
  EXPECT_EQ(taskMarks, marks + 1);
}

TEST_F(TaskModelTest, TheStageTaskBecomesClaimableOnceTheStageBeforeTheOpenedOneReachesItsCondition) {
  login();
  // The stage counted is the opened one minus one: 1010 gives 1009, still short of the target
  // 1010, while 1011 gives 1010 and meets it.
  data()["pve"]["id"] = 1010;
  model.setMainTaskByType(QUEST_TYPE_PASS);
  EXPECT_FALSE((*model.UserMainTaskInfo)[1].is_rewarded) << "stage 1010 is opened, not passed";
  data()["pve"]["id"] = 1011;
  model.setMainTaskByType(QUEST_TYPE_PASS);
  EXPECT_EQ((*model.UserMainTaskInfo)[1].num, 1010);
  EXPECT_TRUE((*model.UserMainTaskInfo)[1].is_rewarded);

  // Wings are compared by the level itself, with nothing subtracted: 3 meets the target of 3.
  data()["wing"]["lv"] = 3;
  model.setMainTaskByType(QUEST_TYPE_WING);
  EXPECT_TRUE((*model.UserMainTaskInfo)[2].is_rewarded);
  model.setMainTaskByType(9);  // no entry of that type
}

TEST_F(TaskModelTest, AQuestWithoutAStaticRowIsNeverClaimable) {
  // Id 39999 passes the main task rule by its leading digit, so an entry is still derived for it.
  data()["quest"] = json::array({{{"id", 39999}}});
  login();
  ASSERT_EQ(model.UserMainTaskInfo->size(), 1u);
  EXPECT_FALSE((*model.UserMainTaskInfo)[0].is_rewarded);
}

// Claimable tasks come first, and within each half server tasks stand before derived ones. Ties
// keep the quest order and not the id order: 40002 stays ahead of 30007.
TEST_F(TaskModelTest, SortMainTaskPutsClaimableFirstThenServerBeforeDerived) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"as logged in", [] {}, {"s8", "q30006", "s4", "q40002", "q70002", "q30007"}},
      {"a server task made claimable",
       [this] { model.setMainTaskByIndex(4); },
       {"s4", "s8", "q30006", "q40002", "q70002", "q30007"}},
      {"a derived task made claimable",
       [this] {
         // Wing level 5 is past the target of 3, so 70002 joins the claimable half, behind 30006.
         data()["wing"]["lv"] = 5;
         model.setMainTaskByType(QUEST_TYPE_WING);
       },
       {"s8", "q30006", "q70002", "s4", "q40002", "q30007"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setDocument(taskstest::playerDocument());
    // Without the reset, the home set-up would keep the derived tasks of the previous case, since
    // it builds them only once.
    model.UserMainTaskInfo.reset();
    login();
    c.change();
    // Rebuilds the list in its unsorted order first, so that the result does not depend on what
    // login() left behind.
    model.setMainTasks();
    model.SortMainTask();
    EXPECT_EQ(merged(), c.order);
  }
}

// Done means that the count has reached the target; the reward flag is 0 throughout these lists.
// Partial progress does not count: task 5 at 2 of 3 still follows task 1 at 1 of 3.
TEST_F(TaskModelTest, SortPreTaskPutsDoneTasksFirstThenAscendingIds) {
  struct Case {
    json list;
    std::vector<double> ids;
  };
  const Case cases[] = {
      {json::array({taskstest::dailyTask(3, 0, 1), taskstest::dailyTask(1, 1, 3), taskstest::dailyTask(12, 20, 20),
                    taskstest::dailyTask(5, 2, 3)}),
       {12, 1, 3, 5}},
      {json::array({taskstest::dailyTask(9, 1, 1), taskstest::dailyTask(2, 3, 3), taskstest::dailyTask(4, 0, 5)}),
       {2, 9, 4}},
      {json::array(), {}},
  };
  for (const Case& c : cases) {
    // The sort works in place and the cases are const, so it gets a copy.
    json list = c.list;
    TaskModel::SortPreTask(list);
    std::vector<double> ids;
    for (const json& t : list) ids.push_back(t["id"].get<double>());
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(TaskModelTest, SetMainTasksTakesTheDocumentsTaskPartWhileTheStateIsUnset) {
  EXPECT_EQ(model.tasksInfo(), nullptr);
  model.setMainTasks();
  // The same address, not an equal copy: what the hooks change afterwards lands in the player
  // document.
  EXPECT_EQ(model.tasksInfo(), &tasks());
  EXPECT_EQ(merged(), (std::vector<std::string>{"s4", "s8"})) << "no derived tasks before the home set-up";
}

TEST_F(TaskModelTest, AFetchedStateReplacesTheOneTheMergedListPointedInto) {
  login();
  json fetched = tasks();
  fetched["main_task"] = json::array({taskstest::mainTask(20, true)});
  // The model keeps this pointer, so the record must stay alive while the model is used. The old
  // list refers to server positions 0 and 1; the new state has only position 0, so one entry reads
  // task 20 and the other resolves to nothing.
  model.setTasksInfo(&fetched);
  // The list was built over the old state: its two server entries now read the new one, or nothing.
  EXPECT_EQ(merged(), (std::vector<std::string>{"q30006", "q40002", "q70002", "q30007", "s20"}));
  model.setMainTasks();
  EXPECT_EQ(merged(), (std::vector<std::string>{"q30006", "q40002", "q70002", "q30007", "s20"}));
}

// The server sets its daily tasks back at its day change; a client that kept its counts across it showed
// yesterday's progress and chests, and its document was no longer the server's.
TEST_F(TaskModelTest, ANewDayStartsTheDailyBlockAnewInTheStateAndInTheDocument) {
  login();
  json fetched = tasks();
  model.setTasksInfo(&fetched);  // the home task button fetched the state; the document keeps its own record
  const int marks = taskMarks;
  model.newDay();
  // The two records are separate copies after the fetch, so resetting only the model's state would
  // leave old counts in the document.
  for (const json* record : {&fetched, &tasks()}) {
    const json& block = (*record)["pre_task"];
    ASSERT_EQ(block["task_info"].size(), 4u);
    for (const json& t : block["task_info"]) {
      EXPECT_EQ(t["end_nums"], 0) << t.dump();
      EXPECT_EQ(t["is_rewarded"], 0) << t.dump();
      EXPECT_EQ(t["need_num"], (t["id"] == 12 ? 20 : t["id"] == 3 ? 1 : 3)) << "targets stay";
    }
    // Down from 45, and the first gift flag falls from 1 to 0 along with it.
    EXPECT_EQ(block["activitys"], 0);
    EXPECT_EQ(block["is_get_gift"], json::array({0, 0, 0, 0, 0}));
    EXPECT_EQ((*record)["main_task"], json::array({taskstest::mainTask(4, false), taskstest::mainTask(8, true)}))
        << "main tasks are no day's";
  }
  // With each count at 0 and each target at 1 or more, no daily task can be claimed.
  EXPECT_FALSE(model.anyDailyClaimable());
  EXPECT_EQ(taskMarks, marks + 1);
}

TEST_F(TaskModelTest, ANewDayWithoutADailyBlockChangesNothing) {
  data()["task"] = {{"main_task", json::array()}};
  // Takes up the document's record, so the new day meets a state that is present but has no daily
  // block.
  model.setMainTasks();
  model.newDay();
  EXPECT_EQ(tasks(), (json{{"main_task", json::array()}}));
  data().erase("task");
  // Erasing the record destroyed what the model pointed to, so the pointer has to be cleared
  // before the next call.
  model.setTasksInfo(nullptr);
  model.newDay();
  // Asked through contains(), because reading the key with [] on a mutable document would create
  // it.
  EXPECT_FALSE(data().contains("task"));
}

TEST_F(TaskModelTest, SetQuestByTypeIsTheHomeTabsAndCountsNoTask) {
  login();
  const int marks = taskMarks;
  // The call is passed on to the slot the fixture records: the first type arrives as 6, the pay
  // type as 5, in call order.
  model.setQuestByType(QUEST_TYPE_FIRST);
  model.setQuestByType(QUEST_TYPE_PAY);
  EXPECT_EQ(calls, (std::vector<std::string>{"questGift 6", "questGift 5"}));
  EXPECT_EQ(taskMarks, marks);
}

TEST_F(TaskModelTest, MainTaskQuestsAreThoseOfPrefixThreeFourAndSeven) {
  // The leading digit of the five-digit id decides. 29999 and 30001 lie on either side of a
  // boundary.
  const std::pair<double, bool> cases[] = {{10001, false}, {29999, false}, {30001, true}, {40015, true},
                                           {50001, false}, {60001, false}, {70008, true}, {80001, false}};
  for (auto [id, main] : cases) EXPECT_EQ(isMainTaskQuest(id), main) << id;
}

}  // namespace
