#pragma once
// The home tab and its popups on the main frame: the frame fixture's frame, player document and request path,
// with the run's task model and the home screens attached as the run builders attach them, a local storage of
// the test's own, and every outside hook (analytics, ranking, compensation, chat, browser, restart) recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/posted_request.h"
#include "engine/platform/local_storage.h"
#include "engine/scene/test_input.h"
#include "login/home/feedback.h"
#include "login/home/home_layer.h"
#include "login/home/more_popup.h"
#include "login/home/player_detail.h"
#include "login/home/profile_popup.h"
#include "login/home/social_bind.h"
#include "login/tasks/task_model.h"
#include "ui/frame/frame_fixture.h"
#include "support/temp_dir.h"

namespace hometest {

using nlohmann::json;

using testing_support::bodyItem;
using testing_support::interfaceOf;

class HomeTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    storageDir = std::make_unique<testing_support::TempDir>("home-test");
    storagePath = *storageDir / "storage.json";
    storage = std::make_unique<engine::LocalStorage>(storagePath.string());

    attachTaskModelToFrame(tasks, *frame, nullptr);
    attachHomeScreens({home, profile, more, social, feedback, detail}, *frame, nullptr, &tasks);

    HomeDeps& h = home.deps();
    h.sdkEvent = [this](const std::string& name) { events.push_back(name); };
    h.activityRegistry = [this] { return registry; };
    h.JumpToActInit = [this] { hooks.push_back("JumpToActInit"); };
    h.setGameActShowTag = [this](int tag) { hooks.push_back("GameActShowTag " + std::to_string(tag)); };
    h.totleList = [this](const json& payload) { hooks.push_back("totleList " + payload.dump()); };
    h.GameCompensateLayerEnter = [this](const json& info) { hooks.push_back("compensate " + info.dump()); };

    profile.deps().storage = [this]() -> engine::LocalStorage& { return *storage; };
    profile.deps().gameEntrance = [this] { hooks.push_back("gameEntrance"); };
    more.deps().storage = [this]() -> engine::LocalStorage& { return *storage; };
    more.deps().openUrl = [this](const std::string& url) { hooks.push_back("openUrl " + url); };
    more.deps().editionTables = [this]() -> const EditionTables* { return edition.get(); };
    social.deps().platform = [this]() -> native::DevicePlatform& { return fake; };

    DetailChat& chat = detail.deps().chat;
    chat.setPartner = [this](const json& uid, const std::string& name) {
      hooks.push_back("partner " + uid.dump() + " " + name);
    };
    chat.addPartner = [this](const json& player) { hooks.push_back("addPartner " + player.dump()); };
    chat.ChatLayerEnter = [this] { hooks.push_back("ChatLayerEnter"); };
    chat.onChatLayerLocal = [this](bool on) { hooks.push_back(std::string("onChatLayerLocal ") + (on ? "1" : "0")); };
  }

  void TearDown() override {
    FrameTest::TearDown();
    storage.reset();
    storageDir.reset();
  }

  // Builds the frame (the first home entry runs inside) and forgets what the build called and sent.
  void buildHome() {
    build();
    frame->showFrame();
    answered = rig.transport.posts.size();
  }

  // The posts of an interface, in order.
  std::vector<const reqtest::FakeTransport::Post*> posts(const std::string& interfaceName) const {
    std::vector<const reqtest::FakeTransport::Post*> out;
    for (const auto& p : rig.transport.posts)
      if (interfaceOf(p.url) == interfaceName) out.push_back(&p);
    return out;
  }
  std::string lastItem(const std::string& interfaceName, const std::string& key) const {
    auto list = posts(interfaceName);
    return list.empty() ? std::string("<none>") : bodyItem(list.back()->body, key);
  }
  void answerLast(const json& reply) {
    ASSERT_FALSE(rig.transport.posts.empty());
    rig.transport.answerLast(200, reply.dump());
    answered = rig.transport.posts.size();
  }
  static json ok(json data = json::object()) { return {{"ret", 0}, {"msg", "ok"}, {"data", std::move(data)}}; }
  static json refused() { return {{"ret", 7}, {"msg", "no"}, {"data", json::object()}}; }

  engine::Node* popupTop() const {
    engine::Layer* layer = popups();
    return layer && layer->getChildrenCount() ? layer->getChildren().back().get() : nullptr;
  }
  // The named node inside the topmost popup.
  engine::Node* inPopup(const std::string& name) const {
    engine::Node* top = popupTop();
    return top ? top->findDescendant(name) : nullptr;
  }
  std::string labelText(engine::Node* n) const {
    auto* label = dynamic_cast<engine::Label*>(n);
    return label ? label->getString() : std::string("<no label>");
  }
  // Lets removals of the last frame take effect.
  void settle() { run(0.02); }

  // A document with these quest records and this player record on top of the fixture's.
  void setQuests(const json& quests) { data()["quest"] = quests; }

  TaskModel tasks;
  HomeLayer home;
  Profile profile;
  HomeMore more;
  SocialBind social;
  Feedback feedback;
  UserDetailLayer detail;

  std::unique_ptr<testing_support::TempDir> storageDir;
  std::filesystem::path storagePath;
  std::unique_ptr<engine::LocalStorage> storage;
  std::optional<std::vector<ActivityBanner>> registry;
  std::vector<std::string> events;
  std::vector<std::string> hooks;
  size_t answered = 0;
};

}  // namespace hometest
