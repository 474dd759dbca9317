/*
 * Runs the task, mail and compensation parts against one player document held in memory. SetUp()
 * installs the request entry, loads the document and connects the parts through callbacks that
 * look up the current player on each call, so a test may swap the document at any time. A swap
 * leaves the task model pointing into the old document until login() is called again. Tests then
 * act on a part and read the effects from the recorded calls, the notes, the mark counter or the
 * last request, which answer() completes.
 */
#pragma once
// The task model, the tasks tab, mail and compensation on a fixture player document: the toolkit's screen
// fixture (fake clock, director, the run's texts and game data), a request path on a fake transport as the
// request entry, a player document whose gain notes are recorded, and the parts wired to each other the way the
// run builders wire them, with every jump and outside hook recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/request_path_fakes.h"
#include "core/player/user_info.h"
#include "login/mail/compensation.h"
#include "login/mail/mail_layer.h"
#include "login/tasks/task_model.h"
#include "login/tasks/tasks_layer.h"
#include "ui/ui_fixture.h"

namespace taskstest {

using nlohmann::json;

// The reward flag is a number and is not worked out from the counts: a task at 20 of 20 has flag 0
// unless the caller passes 1.
inline json dailyTask(double id, double done, double need, double points = 10, double rewarded = 0) {
  return {{"id", id}, {"end_nums", done}, {"need_num", need}, {"integral", points}, {"is_rewarded", rewarded}};
}
// Here the flag is a bool, and the task is known by "index" instead of "id". The type 1 marks a
// task of the server's; derived ones carry 2.
inline json mainTask(double index, bool rewarded) {
  return {{"index", index},
          {"ptype", 1},
          {"item", json::array({{{"prop_id", 100002}, {"amount", 2000}}, {{"prop_id", 100003}, {"amount", 10}}})},
          {"is_rewarded", rewarded}};
}

// A level-32 player whose highest opened stage is 1010 (1009 passed), with wings at level 2.
inline json playerDocument() {
  json info = {{"uid", 100234},  {"name", "Aldric"}, {"level", 32}, {"vip", 3}, {"cash", 860},
               {"gold", 152300}, {"exp", 1200},      {"role", 1},   {"sex", 1}, {"guide", 0}};
  // The daily tasks are deliberately out of order and only 12 has reached its target, so sorting
  // and claiming both have something to show. Of the main tasks, 8 can be claimed and 4 cannot.
  json task = {{"pre_task",
                {{"task_type", 1},
                 {"task_info", json::array({dailyTask(3, 0, 1, 5), dailyTask(1, 1, 3), dailyTask(12, 20, 20, 10, 1),
                                            dailyTask(5, 2, 3)})},
                 {"activitys", 45},
                 {"is_get_gift", json::array({1, 0, 0, 0, 0})}}},
               {"main_task", json::array({mainTask(4, false), mainTask(8, true)})}};
  json data = {
      {"info", info},
      {"task", task},
      {"pve", {{"id", 1010}}},
      {"wing", {{"lv", 2}, {"luck", 0}}},
      {"quest",
       json::array(
           {{{"id", 10001}}, {{"id", 30006}}, {{"id", 40002}}, {{"id", 20001}}, {{"id", 70002}}, {{"id", 30007}}})},
      {"bag_equip", json::array()},
      {"bag_prop", json::array()},
      {"equip", {{"hero_1", json::array()}}}};
  // Wrapped like a successful server reply, the form that setUserInfo() is given.
  return {{"ret", 0}, {"data", data}};
}

class TasksTest : public uitest::UiTest {
 protected:
  // The callbacks capture this fixture, so they are valid only while it lives.
  void SetUp() override {
    UiTest::SetUp();
    addRootLayers();
    // The entry borrows the path that the rig owns and is itself registered by address; TearDown()
    // has to unregister it before the members go.
    entry.path = rig.path.get();
    setRequestEntry(&entry);
    setDocument(playerDocument());

    TaskModelDeps m;
    // Looks the player up at each call. A pointer stored here would dangle after the next
    // setDocument().
    m.userInfo = [this] { return userInfo.get(); };
    m.gameData = [this]() -> const GameData* { return &gameData; };
    m.setTaskButtonNote = [this] { ++taskMarks; };
    model.configure(std::move(m));
    model.setQuestGiftByType = [this](double t) { calls.push_back("questGift " + jsonx::numberText(t)); };

    TasksTabDeps t;
    t.model = [this] { return &model; };
    t.userInfo = [this] { return userInfo.get(); };
    tab.configure(std::move(t));
    // Records the jump, then empties the page's layer as the frame would, so cell pointers taken
    // before a jump must not be used after it.
    tab.jumps.showTab = [this](int n) {
      calls.push_back("tab " + std::to_string(n));
      // The frame's switch takes the page down before anything else opens.
      if (tabLayer) tabLayer->removeAllChildren();
    };
    tab.jumps.onShopClick = [this] { calls.push_back("onShopClick"); };
    tab.jumps.onArenaClick = [this] { calls.push_back("onArenaClick"); };
    tab.jumps.onFamilyClick = [this] { calls.push_back("onFamilyClick"); };
    tab.jumps.onMainMelt = [this] { calls.push_back("onMainMelt"); };
    tab.jumps.onTeamClick = [this] { calls.push_back("onTeamClick"); };
    tab.jumps.onGroupClick = [this] { calls.push_back("onGroupClick"); };
    tab.jumps.onMainHeroToken = [this] { calls.push_back("onMainHeroToken"); };
    tab.jumps.onEquipButtonWing = [this] { calls.push_back("onEquipButtonWing"); };

    MailDeps md;
    md.userInfo = [this] { return userInfo.get(); };
    md.setMailNote = [this](bool on) { calls.push_back(std::string("setMailNote ") + (on ? "true" : "false")); };
    mail.configure(std::move(md));
    // The match is recorded as its JSON text, so a test can compare it whole.
    mail.GetGroupBattleInfo = [this](double logid, const json& match) {
      calls.push_back("GetGroupBattleInfo " + jsonx::numberText(logid) + " " + match.dump());
    };

    CompensationDeps cd;
    cd.userInfo = [this] { return userInfo.get(); };
    cd.removeHomeButton = [this] { calls.push_back("removeHomeButton"); };
    compensation.configure(std::move(cd));
    compensation.sendRefreshCash = [this] { calls.push_back("sendRefreshCash"); };
  }

  // Popups and pages go first, while the parts and the request entry they may use still exist. The
  // entry is cleared next, and the base fixture is taken down last.
  void TearDown() override {
    popups()->removeAllChildren();
    if (tabLayer) tabLayer->removeAllChildren();
    engine::director().collectGarbage();
    setRequestEntry(nullptr);
    UiTest::TearDown();
  }

  // Builds a new player object instead of refilling the old one. References from data(), tasks()
  // or daily() and the model's task state all end here.
  void setDocument(json doc) {
    FloatingNotes notes;
    notes.note = [this](const std::string& t) { gainNotes.push_back(t); };
    // A list of notes is flattened, one recorded entry per line.
    notes.noteList = [this](const std::vector<NoteLine>& lines) {
      for (const NoteLine& l : lines) gainNotes.push_back(l.text);
    };
    userInfo = std::make_unique<UserInfo>(gameData, lan, UserInfoViews{}, notes);
    userInfo->setUserInfo(std::move(doc));
  }
  json& data() { return *userInfo->data(); }
  // Reading a missing "task" through [] creates it as null, so use data().contains() to test for
  // its absence.
  json& tasks() { return data()["task"]; }
  json& daily() { return tasks()["pre_task"]["task_info"]; }
  // The login step: the task state is the document's own record, and the home tab's set-up builds the main
  // tasks.
  void login() {
    // The state has to be in place before the home set-up, which builds the merged list from it
    // along with the derived tasks.
    model.setTasksInfo(&tasks());
    model.HomeInitMainTask();
  }

  // ---- the tasks page
  TasksLayer* openTasks() {
    // The host layer is made once and belongs to the scene; only pages come and go in it.
    if (!tabLayer) tabLayer = scene->addChild(std::make_unique<engine::Layer>(), 0);
    tabLayer->addChild(tab.createPage());
    return tab.page();
  }
  // Null when no page is open or the index is past the last row.
  TaskCell* row(size_t i) {
    TasksLayer* page = tab.page();
    return page && i < page->cells.size() ? page->cells[i] : nullptr;
  }
  // Daily and main rows show their name in different labels, and the type picks the right one. A
  // page must be open.
  std::vector<std::string> rowNames() {
    std::vector<std::string> out;
    for (TaskCell* c : tab.page()->cells)
      out.push_back(c->info.my_type == 1 ? c->lb_pretask_name->getString() : c->lb_main_task_name->getString());
    return out;
  }

  // ---- requests
  size_t posts() const { return rig.transport.posts.size(); }
  // Cuts the login server's base from the address; a request to another server comes back as the
  // full URL. At least one request must have been sent.
  std::string lastInterface() const {
    const std::string& url = rig.transport.posts.back().url;
    const std::string base = "http://login.test/";
    return url.rfind(base, 0) == 0 ? url.substr(base.size()) : url;
  }
  // The items of the last request body, without the signature.
  std::vector<std::string> lastItems() const {
    // Splits the body at "&" and keeps the items as they were sent, without decoding them.
    std::vector<std::string> out;
    std::stringstream body(rig.transport.posts.back().body);
    std::string item;
    while (std::getline(body, item, '&'))
      if (item.rfind("sig=", 0) != 0) out.push_back(item);
    return out;
  }
  // Compares a whole "key=value" item, so part of a value does not match.
  bool lastHas(const std::string& item) const {
    auto items = lastItems();
    return std::find(items.begin(), items.end(), item) != items.end();
  }
  // Completes the latest request. A refusal by the server is a non-zero ret and still arrives with
  // HTTP status 200.
  void answer(const json& payload, double ret = 0, const std::string& msg = "ok") {
    rig.transport.answerLast(200, json({{"ret", ret}, {"msg", msg}, {"data", payload}}).dump());
  }

  // ---- notes of the note layer (the screens' own notes)
  std::vector<std::string> screenNotes() const {
    std::vector<std::string> out;
    // Without a note layer the result is simply empty.
    if (engine::Layer* layer = ctx.roots.NOTE_LAYER.get())
      for (const auto& c : layer->getChildren())
        if (auto* l = dynamic_cast<engine::Label*>(c.get())) out.push_back(l->getString());
    return out;
  }
  engine::Node* inPopups(const std::string& name) const { return popups() ? popups()->findDescendant(name) : nullptr; }

  // Members are destroyed in reverse order, so the parts below go before the player object and the
  // request rig that they reach through callbacks.
  reqtest::PathRig rig;
  RequestEntry entry;
  std::unique_ptr<UserInfo> userInfo;
  TaskModel model;
  TasksTab tab;
  GameMailLayer mail;
  GameCompensateLayer compensation;
  // Borrowed from the scene, and null until openTasks() first needs it.
  engine::Layer* tabLayer = nullptr;
  std::vector<std::string> calls;
  std::vector<std::string> gainNotes;
  int taskMarks = 0;
};

}  // namespace taskstest
