// Headless pictures of the tasks tab (both lists and a chest preview), the mail list and the compensation popup
// inside the main frame, compared with tests/reference/login/tasks/ and login/mail/.
#include <gtest/gtest.h>

#include "engine/render/sdl_renderer.h"
#include "support/reference_image.h"
#include "tasks_frame_fixture.h"

namespace {

using json = nlohmann::json;

// The claimed flag is derived, not passed: it is 1 only when done equals need exactly. So daily(7,
// 3, 3, 10) is a claimed task and daily(12, 8, 20, 10) an open one.
json daily(double id, double done, double need, double points) {
  return {
      {"id", id}, {"end_nums", done}, {"need_num", need}, {"integral", points}, {"is_rewarded", done == need ? 1 : 0}};
}
// Here is_rewarded is a JSON boolean, while daily() writes 1 or 0, so the page is fed both forms.
// Both amounts land in one item list, silver under prop 100002 and essence under 100003.
json main(double index, bool rewarded, double silver, double essence) {
  return {
      {"index", index},
      {"ptype", 1},
      {"item", json::array({{{"prop_id", 100002}, {"amount", silver}}, {{"prop_id", 100003}, {"amount", essence}}})},
      {"is_rewarded", rewarded}};
}

class TasksScreenshots : public taskstest::TasksInFrame {
 protected:
  // Changes the player document in place. The task lists mix finished, partly done and untouched
  // entries, and the first two of the five gift flags are set, so one picture shows several
  // states.
  void adjust(json& doc) override {
    json& d = doc["data"];
    d["task"] = {
        {"pre_task",
         {{"task_type", 1},
          {"task_info",
           json::array({daily(1, 3, 3, 10), daily(2, 1, 3, 10), daily(3, 1, 1, 5), daily(4, 2, 5, 10),
                        daily(5, 0, 3, 10), daily(7, 3, 3, 10), daily(12, 8, 20, 10), daily(14, 0, 1, 5)})},
          {"activitys", 65},
          {"is_get_gift", {1, 1, 0, 0, 0}}}},
        {"main_task", json::array({main(4, true, 2000, 10), main(8, false, 3000, 15), main(19, false, 5000, 20)})}};
    d["quest"] = json::array({{{"id", 10001}}, {{"id", 30006}}, {{"id", 40002}}, {{"id", 70002}}});
    d["pve"] = {{"id", 1010}};
    d["wing"] = {{"lv", 2}};
  }
  void SetUp() override {
    TasksInFrame::SetUp();
    // The fixture owns the renderer and the director gets only a raw pointer. The fatal check
    // therefore stands before setRenderer: if creation fails, SetUp ends there and the test body
    // does not run.
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
    model.HomeInitMainTask();
  }
  void TearDown() override {
    // Takes the pointer back while the renderer still lives, since the member is destroyed only
    // after TearDown.
    engine::director().setRenderer(nullptr);
    TasksInFrame::TearDown();
  }
  void shoot(const std::string& name) {
    // Time runs on before the comparison, so the picture is not taken on the very frame of the tap
    // or reply before it.
    run(0.3);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "login/" + name));
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(TasksScreenshots, TasksTabMailAndCompensation) {
  run(1.0);
  tap(node("mHomeTaskButton"));
  answer(data()["task"]);
  // The steps below dereference the page, so a missing one has to end the test here.
  ASSERT_NE(tab.page(), nullptr);
  shoot("tasks/daily");
  tap(tab.page()->bt_changetype_2);
  shoot("tasks/main");
  tap(tab.page()->bt_box[3]);
  shoot("tasks/chest_preview");
  // The chest preview must go before the next pictures, or it would stay on top of them.
  popups()->removeAllChildren();

  frame->ShowNew(1);
  tap(node("mHomeMailButton"));
  // Four mails, newest first, vary what a row can hold: props, null items, a nonzero logid with a
  // match, mixed text and number parameters, and a prop with extra attributes. The first three are
  // one day (86400 seconds) apart.
  answer(json::array(
      {{{"id", 31},
        {"msg", "server_mail_arena2"},
        {"params", {3}},
        {"addtime", 1741348800},
        {"logid", 0},
        {"items", json::array({{{"prop_id", 100001}, {"amount", 50}}, {{"prop_id", 100002}, {"amount", 20000}}})}},
       {{"id", 32},
        {"msg", "server_mail_group3"},
        {"params", {"20:00", 2}},
        {"addtime", 1741262400},
        {"logid", 9001},
        {"match", 7},
        {"items", nullptr}},
       {{"id", 33},
        {"msg", "server_mail_arena1"},
        {"params", {"Brand", "Aldric", 12, 9}},
        {"addtime", 1741176000},
        {"logid", 0},
        {"items", nullptr}},
       {{"id", 34},
        {"msg", "system_welcome"},
        {"params", {"Aurora"}},
        {"addtime", 1740657600},
        {"logid", 0},
        {"items", json::array({{{"prop_id", 200102}, {"amount", 1}, {"extra", {{"hp", 30}, {"crit", 2}}}}})}}}));
  ASSERT_TRUE(mail.isOpen());
  shoot("mail/list");
  mail.GameMailLayerExit();

  // The popup gets its data as an argument, so no reply has to be answered here. createTime is
  // ready text, while pay_time is in seconds.
  compensation.GameCompensateLayerEnter(
      {{"user", {{"createTime", "2025-03-01 10:00"}, {"cash", 300}, {"gold", 50000}}},
       {"pays", json::array({{{"open_id", "op-1"}, {"pay_time", 1741348800}, {"price", 4.99}, {"item_id", 11}},
                             {{"open_id", "op-2"}, {"pay_time", 1741435200}, {"price", 9.99}, {"item_id", 12}}})}});
  ASSERT_TRUE(compensation.isOpen());
  shoot("mail/compensation");
}

}  // namespace
