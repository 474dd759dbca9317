#pragma once
// The tasks tab, mail and compensation attached to the real main frame on the frame's fixture player document,
// with a task record of the shape the server sends; the frame is built and shown.
#include <gtest/gtest.h>

#include <string>

#include "login/login_builders.h"
#include "login/mail/compensation.h"
#include "login/mail/mail_layer.h"
#include "login/tasks/task_model.h"
#include "login/tasks/tasks_layer.h"
#include "ui/frame/frame_fixture.h"

namespace taskstest {

using nlohmann::json;

class TasksInFrame : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    json doc = frametest::playerDocument();
    doc["data"]["task"] = {
        {"pre_task",
         {{"task_type", 1},
          {"task_info",
           json::array({{{"id", 3}, {"end_nums", 0}, {"need_num", 1}, {"integral", 5}, {"is_rewarded", 0}}})},
          {"activitys", 20},
          {"is_get_gift", {0, 0, 0, 0, 0}}}},
        {"main_task", json::array()}};
    adjust(doc);
    setDocument(doc);
    attachTaskModelToFrame(model, *frame, nullptr);
    attachTasksTabToFrame(tab, *frame, model);
    attachMailToFrame(mail, *frame);
    attachCompensationToFrame(compensation, *frame);
    // The luck shop's record, as the shops subsystem fetches it before its tab opens.
    frame->seams.ShopInfo = [this](std::function<void()> open) {
      fetchPayload("shop/info", {"id=3"}, shopLife.token(), [open = std::move(open)](const json&) { open(); });
    };
    mail.deps().setMailNote = [this](bool on) { calls.push_back(std::string("setMailNote ") + (on ? "true" : "false")); };
    build();
    frame->showFrame();
  }
  void TearDown() override {
    engine::director().collectGarbage();
    FrameTest::TearDown();
  }
  // Lets a test change the player document before the frame is built.
  virtual void adjust(json& /*doc*/) {}
  std::string lastUrl() const { return rig.transport.posts.back().url; }
  void answer(const json& payload) {
    rig.transport.answerLast(200, json({{"ret", 0}, {"msg", "ok"}, {"data", payload}}).dump());
  }
  void refuse() { rig.transport.answerLast(200, json({{"ret", 7}, {"msg", "no"}, {"data", json::object()}}).dump()); }

  TaskModel model;
  TasksTab tab;
  GameMailLayer mail;
  GameCompensateLayer compensation;
  engine::Lifetime shopLife;
};

}  // namespace taskstest
