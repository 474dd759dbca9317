// Every successful reply of the task, mail, compensation and home screens with one of its fields absent, JSON null
// or of the wrong type, each on a fresh fixture: a field the reply only echoes from the request is read as the
// request named it; a part the reply may leave out keeps its own value while the rest is applied; any other keeps
// what the player document holds, and nothing shows as done.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/data/constants.h"
#include "home/home_fixture.h"
#include "login/mail/compensation.h"
#include "login/mail/mail_layer.h"
#include "login/tasks/tasks_layer.h"
#include "support/reply_cases.h"
#include "tasks/tasks_fixture.h"

namespace {

using nlohmann::json;
using testing_support::BrokenOutcome;
using testing_support::FieldForm;

json goldGain(double n) { return {{"prop_id", PROP_ID_GOLD}, {"num", n}}; }
constexpr double kGold = 152300;

// ---- the tasks tab, mail and compensation

class TaskReplies;
using TaskCase = testing_support::ReplyFieldCase<TaskReplies>;

class TaskReplies : public taskstest::TasksTest, public testing::WithParamInterface<std::tuple<TaskCase, FieldForm>> {
 public:
  void reply(const json& payload) { answer(payload); }
  double gold() { return userInfo->getGold(); }
  json& taskRecord() { return tasks(); }
  json& doc() { return data(); }
  void openTab() {
    login();
    openTasks();
  }
  void pressNode(engine::Node* n) {
    ASSERT_NE(n, nullptr);
    engine::test_input::tapNode(*n);
  }
  engine::Button* chest(int i) { return tab.page()->bt_box[static_cast<size_t>(i - 1)]; }
  engine::Button* mainRowButton(size_t i) { return row(i)->bt_main_task_lj; }
  void showMain() { pressNode(tab.page()->bt_changetype_2); }
  size_t rowNamed(const std::string& name) {
    std::vector<std::string> names = rowNames();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i;
    return names.size();
  }
  GameMailLayer& mailbox() { return mail; }
  GameCompensateLayer& owed() { return compensation; }
  std::vector<double> mailIds() {
    std::vector<double> ids;
    for (const json& m : mail.userMailInfoList) ids.push_back(m["id"].get<double>());
    return ids;
  }
  std::vector<std::string>& notesOfGains() { return gainNotes; }
};

void claimChestTwo(TaskReplies& t) {
  t.openTab();
  t.pressNode(t.chest(2));
}
void claimMainTask(TaskReplies& t) {
  t.openTab();
  t.showMain();
  t.pressNode(t.mainRowButton(0));
}
void claimQuest(TaskReplies& t) {
  t.openTab();
  t.showMain();
  t.pressNode(t.mainRowButton(t.rowNamed("Reach level 30")));
}
json mails() {
  return json::array(
      {{{"id", 11}, {"msg", "system_welcome"}, {"items", json::array({{{"prop_id", 100002}, {"amount", 5}}})}},
       {{"id", 12}, {"msg", "system_welcome"}}});
}
void claimMailEleven(TaskReplies& t) {
  t.mailbox().GameMailLayerEnter(mails());
  t.mailbox().claimMail(11);
}
void deleteMailTwelve(TaskReplies& t) {
  t.mailbox().GameMailLayerEnter(mails());
  t.mailbox().deleteMail(12);
}
void claimAccountCompensation(TaskReplies& t) {
  t.owed().GameCompensateLayerEnter({{"user", {{"createTime", "2025-03-01 10:00"}, {"cash", 300}}},
                                     {"pays", json::array({{{"open_id", "op-1"}, {"pay_time", 1741348800}}})}});
  t.owed().claimAccount();
}

std::vector<TaskCase> taskCases() {
  auto chestTaken = [](TaskReplies& t) { return t.taskRecord()["pre_task"]["is_get_gift"][1] == 1; };
  auto mainClaimed = [](TaskReplies& t) {
    for (const json& m : t.taskRecord()["main_task"])
      if (m["index"] == 8) return false;
    return true;
  };
  auto questClaimed = [](TaskReplies& t) {
    for (const json& q : t.doc()["quest"])
      if (q["id"] == 30006) return false;
    return true;
  };
  auto elevenGone = [](TaskReplies& t) { return t.mailIds() == std::vector<double>{12}; };
  return {
      // "task/acreward": the chest the request named is claimed; gains that cannot be read apply nothing.
      {"ChestFlags",
       claimChestTwo,
       {{"is_get_gift", {1, 1, 0, 0, 0}}, {"items", json::array({goldGain(5000)})}},
       "is_get_gift",
       BrokenOutcome::AsAsked,
       chestTaken},
      {"ChestGains",
       claimChestTwo,
       {{"is_get_gift", {1, 1, 0, 0, 0}}, {"items", json::array({goldGain(5000)})}},
       "items",
       BrokenOutcome::Keeps,
       [](TaskReplies& t) { return t.gold() != kGold || !t.notesOfGains().empty(); },
       [](TaskReplies& t) {
         return json{t.gold(), t.taskRecord()["pre_task"]["is_get_gift"]};
       },
       {FieldForm::WrongType}},
      // "task/maintaskreward": the task claimed leaves; its successor is a part the reply may leave out.
      {"MainTaskReward",
       claimMainTask,
       {{"reward", json::array({{{"prop_id", 100001}, {"num", 30}}})}, {"new", taskstest::mainTask(9, false)}},
       "reward",
       BrokenOutcome::Keeps,
       mainClaimed,
       [](TaskReplies& t) { return t.taskRecord()["main_task"]; },
       {FieldForm::WrongType}},
      {"MainTaskSuccessor",
       claimMainTask,
       {{"reward", json::array({{{"prop_id", 100001}, {"num", 30}}})}, {"new", taskstest::mainTask(9, false)}},
       "new",
       BrokenOutcome::AsAsked,
       mainClaimed},
      // "user/gift" of a derived main task.
      {"QuestAward",
       claimQuest,
       {{"award", json::array({goldGain(60000)})}, {"new", json::array({{{"id", 30008}}})}},
       "award",
       BrokenOutcome::Keeps,
       questClaimed,
       [](TaskReplies& t) {
         return json{t.gold(), t.doc()["quest"]};
       },
       {FieldForm::WrongType}},
      {"QuestSuccessors",
       claimQuest,
       {{"award", json::array({goldGain(60000)})}, {"new", json::array({{{"id", 30008}}})}},
       "new",
       BrokenOutcome::AsAsked,
       questClaimed},
      // "mail/item", "mail/del": the mail the request named.
      {"MailClaimed",
       claimMailEleven,
       {{"id", 11}, {"items", json::array({goldGain(5)})}},
       "id",
       BrokenOutcome::AsAsked,
       elevenGone},
      {"MailClaimGains",
       claimMailEleven,
       {{"id", 11}, {"items", json::array({goldGain(5)})}},
       "items",
       BrokenOutcome::Keeps,
       elevenGone,
       [](TaskReplies& t) {
         return json{t.gold(), t.mailIds()};
       },
       {FieldForm::WrongType}},
      {"MailDeleted", deleteMailTwelve, json::array({12}), "", BrokenOutcome::AsAsked,
       [](TaskReplies& t) { return t.mailIds() == std::vector<double>{11}; }},
      // "indemnity/getuser": the entry claimed and its gains belong together.
      {"CompensationGains",
       claimAccountCompensation,
       {{"items", json::array({goldGain(50000)})}},
       "items",
       BrokenOutcome::Keeps,
       [](TaskReplies& t) { return !jsonx::present(t.owed().UserCompensateInfo, "user"); },
       [](TaskReplies& t) {
         return json{t.gold(), t.owed().UserCompensateInfo};
       },
       {FieldForm::WrongType}},
  };
}

TEST_P(TaskReplies, ABrokenFieldKeepsTheDocumentOrReadsAsTheRequest) {
  ASSERT_EQ(gold(), kGold) << "the cases count from this silver";
  testing_support::checkReplyField<TaskReplies>(*this, std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryReply, TaskReplies, testing::ValuesIn(testing_support::replyFieldRuns(taskCases())),
                         testing_support::replyFieldRunName<TaskReplies>);

// ---- the home tab's gifts, gift code and the profile's title

class HomeReplies;
using HomeCase = testing_support::ReplyFieldCase<HomeReplies>;

class HomeReplies : public hometest::HomeTest, public testing::WithParamInterface<std::tuple<HomeCase, FieldForm>> {
 public:
  void SetUp() override {
    HomeTest::SetUp();
    self()["title"] = 0;
    self()["title_list"] = json::array({101, 102});
    buildHome();
  }
  void reply(const json& payload) { answerLast(ok(payload)); }
  double gold() { return userInfo->getGold(); }
  json& me() { return self(); }
  Profile& profilePopup() { return profile; }
  HomeLayer& homeTab() { return home; }
};

std::vector<HomeCase> homeCases() {
  return {
      // "user/title": the title the request asked for.
      {"TitleChosen",
       [](HomeReplies& t) {
         t.profilePopup().onChangePlayerTitleBtnClick();
         t.profilePopup().toggleTitle(102);
         t.profilePopup().saveTitle();
       },
       {{"title", 102}},
       "title",
       BrokenOutcome::AsAsked,
       [](HomeReplies& t) { return t.me()["title"] == 102; }},
      // "activity/cdkey": gains that cannot be read apply nothing.
      {"GiftCodeGains",
       [](HomeReplies& t) {
         t.homeTab().openGiftCode();
         t.homeTab().sendGiftCode("ABCD1234");
       },
       {{"item", json::array({goldGain(700)})}},
       "item",
       BrokenOutcome::Keeps,
       [](HomeReplies& t) { return t.gold() != kGold; },
       [](HomeReplies& t) { return json{t.gold()}; },
       {FieldForm::WrongType}},
  };
}

TEST_P(HomeReplies, ABrokenFieldKeepsTheDocumentOrReadsAsTheRequest) {
  ASSERT_EQ(gold(), kGold) << "the cases count from this silver";
  testing_support::checkReplyField<HomeReplies>(*this, std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryReply, HomeReplies, testing::ValuesIn(testing_support::replyFieldRuns(homeCases())),
                         testing_support::replyFieldRunName<HomeReplies>);

}  // namespace
