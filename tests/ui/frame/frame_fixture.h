#pragma once
// The main frame on a fixture player document: the toolkit's screen fixture (fake clock, director, the run's
// texts and game data from the resources), the native fake, a request path on a fake transport as the run's
// request entry, a player document and its attributes, and a MainFrame whose seams record every call in order.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/http_send.h"
#include "core/net/request_path_fakes.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "engine/render/sprite_frames.h"
#include "core/net/json_access.h"
#include "native/fake_native.h"
#include "ui/frame/main_frame.h"
#include "ui/ui_fixture.h"

namespace frametest {

using nlohmann::json;

// A level-32 warrior in a guild-less world: every part that InitGameUi reads.
inline json playerDocument() {
  json info = {{"uid", 100234},   {"name", "Aldric"}, {"level", 32},     {"vip", 3},        {"cash", 860},
               {"gold", 152300},  {"exp", 1200},      {"role", 1},       {"sex", 1},        {"regdays", 12},
               {"guide", 0},      {"bagslots", 100},  {"free_book", 1},  {"union", 0},      {"logon_days", 5}};
  json data = {{"info", info},
               {"activity", {{"profit", 3}}},
               {"task", {{"daily", json::object()}, {"main", json::array()}}},
               {"sign_day", {{"days", 2}, {"is_sign", false}}},
               {"needIndemnity", 1},
               {"bag_equip", json::array()},
               {"bag_prop", json::array()},
               {"equip", {{"hero_1", json::array()}}},
               {"hero", json::array({{{"id", 11}, {"star_level", 0}}})},
               {"quest", json::array()}};
  return {{"ret", 0}, {"data", data}};
}

class FrameTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    calls.clear();
    notes.clear();
    screens.clear();
    tasksScreens = 0;
    entry.path = rig.path.get();
    setRequestEntry(&entry);
    engine::setScreenShownHandler([this](const std::string& s) { screens.push_back(s); });
    setDocument(playerDocument());
    frame = std::make_unique<MainFrame>();
    FrameDeps deps;
    deps.userInfo = [this] { return userInfo.get(); };
    deps.userAttr = [this] { return userAttr.get(); };
    deps.lan = [this]() -> const MultiLanTables* { return &lan; };
    deps.config = [this]() -> const GameConfig* { return &config; };
    deps.gameData = [this]() -> const GameData* { return &gameData; };
    deps.scene = [this]() -> engine::Node* { return scene; };
    deps.runToken = runLife.token();
    deps.transport = &rig.transport;  // the login notice's GET waits there with the requests
    deps.oppoGameId = "oppo-77";
    deps.random = [](size_t) { return size_t{0}; };  // the static notices in table order
    frame->configure(std::move(deps));
    recordSeams();
    // The home tab's buttons name handlers that the home tab brings; here they record their names, and a test
    // that attaches the home tab puts the real ones over them.
    for (const char* name :
         {"onMainGift", "onMainTalk", "onMainList", "onMainMore", "onUserDetailClick", "onHomeFbClick"})
      frame->QuorLayer.addHandler(name, [this, name](engine::Node&) { calls.push_back(name); });
  }

  void TearDown() override {
    frame.reset();
    // The frame's sheet stays out of the other screens' tests, which expect its frames as placeholders.
    engine::SpriteFrameCache::instance().unloadSheet("MainFrame");
    setRequestEntry(nullptr);
    engine::setScreenShownHandler({});
    engine::setLogSilenced(false);
    UiTest::TearDown();
  }

  void setDocument(json doc) {
    userInfo = std::make_unique<UserInfo>(gameData, lan);
    userInfo->setUserInfo(std::move(doc));
    userAttr = std::make_unique<UserAttr>(gameData, lan, *userInfo);
  }
  json& data() { return *userInfo->data(); }
  json& self() { return *userInfo->userSelfInfo(); }

  // Every seam records its name; the value-returning ones answer what the test set.
  void recordSeams() {
    FrameSeams& s = frame->seams;
    auto rec = [this](FrameSeam<void()>& seam) {
      const char* name = seam.name();
      seam = [this, name] { calls.push_back(name); };
    };
    for (FrameSeam<void()>* seam :
         {&s.HomeEnter, &s.HomeExit, &s.MapEnter, &s.EquipLayerEnter, &s.EquipLayerExit, &s.BagLayerEnter,
          &s.SkillLayerEnter, &s.HeroEnter, &s.ArenaEnter, &s.PvpEnter, &s.PvpExit, &s.FamilyEnter, &s.FamilyExit,
          &s.ShopEnter, &s.ShopExit, &s.ActEnter, &s.ActExit, &s.GroupEnter, &s.GroupExit, &s.TeamEnter,
          &s.TeamExit, &s.SkillNotOpen, &s.HeroNotOpen, &s.ArenaNotOpen, &s.FamilyNotOpen, &s.GroupNotOpen,
          &s.TeamNotOpen, &s.InitActArr, &s.BattleEnter, &s.ChatLayerEnter, &s.ChatLayerExit, &s.setMainTasks,
          &s.initGuide, &s.initHandGuide, &s.SetBagFullEffect, &s.freeMastry, &s.setTaskButtonNote,
          &s.enteringBagStage, &s.GameEnteringFinish, &s.EquipMeltLayerEnter, &s.onVipClick, &s.onFeedbackBtnClick,
          &s.onHomeCompensateClick, &s.onHomeMarketClick, &s.onMainMail, &s.onFightBoss, &s.onBattleQuick, &s.onBattleMap, &s.onBattleCount,
          &s.onBattleSetting})
      rec(*seam);
    auto gate = [this](FrameSeam<bool()>& seam, bool* open) {
      const char* name = seam.name();
      seam = [this, name, open] {
        calls.push_back(name);
        return *open;
      };
    };
    gate(s.CheckSkill, &gates.skill);
    gate(s.CheckHero, &gates.hero);
    gate(s.CheckArena, &gates.arena);
    gate(s.CheckFamily, &gates.family);
    gate(s.CheckGroup, &gates.group);
    gate(s.CheckTeam, &gates.team);
    s.getActivityDay = [this] {
      calls.push_back("getActivityDay");
      return activityDay;
    };
    s.setButtonNote = [this](engine::Node& button, engine::Vec2 pos, float scale) -> engine::Node* {
      calls.push_back("setButtonNote " + button.getName());
      notes.push_back({button.getName(), pos, scale});
      return nullptr;
    };
    s.createTasksLayer = [this] {
      calls.push_back("TasksLayer");
      auto screen = std::make_unique<engine::Node>();
      screen->setName("TasksScreen" + std::to_string(++tasksScreens));
      return screen;
    };
    s.gameEntranceDelay = [this](const json&) { calls.push_back("gameEntranceDelay"); };
    s.googlePlayRefreshDiamond = [this](const json&) { calls.push_back("googlePlayRefreshDiamond"); };
    // A record seam records its name and keeps the switch it was handed, for the test to complete.
    for (FrameSeam<void(std::function<void()>)>* seam : {&s.ArenaInfo, &s.ShopInfo, &s.FamilyInfo, &s.TasksInfo}) {
      const char* name = seam->name();
      *seam = [this, name](std::function<void()> open) {
        calls.push_back(name);
        pendingOpen = std::move(open);
      };
    }
    s.LOGIN_SERVER_ID = [] { return std::string("7"); };
    s.LOGIN_SERVER_NAME = [] { return std::string("Aurora \"7\""); };
  }

  // Builds the frame and forgets what the build called.
  void build() {
    frame->InitGameUi();
    calls.clear();
    screens.clear();
  }
  engine::Node* node(const std::string& name) const { return frame->node(name); }
  bool shown(int tab) const { return frame->tabs.isShown(tab); }

  struct Note {
    std::string button;
    engine::Vec2 pos;
    float scale;
  };
  struct Gates {
    bool skill = true, hero = true, arena = true, family = true, group = true, team = true;
  };

  native::FakeNative fake;
  reqtest::PathRig rig;
  RequestEntry entry;
  engine::Lifetime runLife;
  std::unique_ptr<UserInfo> userInfo;
  std::unique_ptr<UserAttr> userAttr;
  std::unique_ptr<MainFrame> frame;
  std::vector<std::string> calls;
  std::vector<std::string> screens;
  std::vector<Note> notes;
  Gates gates;
  double activityDay = 3;
  // The switch the last record seam was handed.
  std::function<void()> pendingOpen;
  int tasksScreens = 0;
};

}  // namespace frametest
