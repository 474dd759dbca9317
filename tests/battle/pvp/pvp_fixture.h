/*
 * Joins the hub, the raid, the clash and the reports into one connected set and gives tests the
 * means to drive it. SetUp hands each object its callbacks, ties the views to the frame and only
 * then calls build. openRaid and openClash follow the player's path: show the hub, click, answer
 * the request; the hub then puts the reply into UserGroupInfo or UserTeamInfo and the frame
 * switches tabs. Callbacks that would act outside the tab are replaced by counters and lists, so
 * tests can compare which calls were made.
 */
#pragma once
// The PvP tab on the real frame layout: the hub, the group raid, the companion clash and the raid reports, wired
// to the frame's seams as the battle builders wire them, on a request path with a fake transport and a countdown
// registry that the test ticks by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/pvp/clash/team_layer.h"
#include "battle/pvp/hub/pvp_hub.h"
#include "battle/pvp/raid/group_raid.h"
#include "battle/pvp/raid/group_report.h"
#include "ui/frame/frame_fixture.h"
#include "ui/toolkit/time_down.h"

namespace pvptest {

using nlohmann::json;

// The uid is cast before the modulo, as % takes no double. Uid 7 gives role 1 + 7 % 3 = 2.
inline json member(double uid, const std::string& name, double power, double level, int lead = 0) {
  return {{"uid", uid}, {"name", name}, {"level", level}, {"power", power}, {"lead", lead},
          {"role", 1 + static_cast<int>(uid) % 3}, {"sex", 1}, {"skill", json::array({101, 102})}};
}

// A raid record: raid state, user state, countdown, the team.
inline json raidRecord(int fight, int user, double countdown = 300, json members = json::array(), double limit = 0) {
  return {{"fight_status", fight}, {"user_status", user}, {"countdown", countdown}, {"round", 0},
          {"member", members},      {"limit", limit}};
}

// The first member is there even when members is 0; the ones after it are companions with a
// language key for a name and a null skill. For n = 4 the first has id 1 + 4 % 3 = 2, level 34 and
// power 3040, and the companion at c = 1 has id 12.
inline json clashTeam(int n, int status, int members = 3, double inspire = 0) {
  json team = json::array({{{"id", 1 + n % 3}, {"name", "Rival " + std::to_string(n)}, {"level", 30 + n},
                            {"power", 3000 + 10 * n}, {"sex", 1}, {"skill", json::array({{{"id", 101}}})}}});
  for (int c = 1; c < members; ++c)
    team.push_back({{"id", 11 + c % 3}, {"name", "hero_name_" + std::to_string(11 + c % 3)}, {"level", 30},
                    {"power", 1500}, {"sex", 0}, {"skill", nullptr}});
  return {{"team", team}, {"status", status}, {"inspire", inspire}};
}

// A clash record of `teams` enemy teams, the first `beaten` of them beaten.
inline json clashRecord(int teams, int beaten, double countdown = 0, json award = json::array({0, 0, 0, 0})) {
  json list = json::array();
  for (int n = 1; n <= teams; ++n) list.push_back(clashTeam(n, n <= beaten ? 1 : 0));
  return {{"countdown", countdown}, {"reset", 0}, {"inspire", 0}, {"award", award}, {"list", list}};
}

class PvpTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    self()["cash"] = 860;
    self()["level"] = 32;
    hub = std::make_unique<PvpHub>();
    raid = std::make_unique<GroupRaid>();
    team = std::make_unique<TeamLayer>();
    reports = std::make_unique<GroupReports>();
    // Fills the RunView part that the hub, raid and clash deps share. The callbacks go through
    // this on each call, so they see what the fixture holds then, not what it held during SetUp.
    auto view = [this](RunView& v) {
      v.userInfo = [this] { return userInfo.get(); };
      v.userAttr = [this] { return userAttr.get(); };
      v.lan = [this]() -> const MultiLanTables* { return &lan; };
      v.gameData = [this]() -> const GameData* { return &gameData; };
    };
    auto frameNode = [this](const std::string& name) { return frame->node(name); };
    PvpHubDeps hd;
    view(hd);
    hd.frameNode = frameNode;
    hd.ShowNew = [this](int tab) { frame->ShowNew(tab); };
    hd.CheckTeam = [this] { return gates.team; };
    hd.TeamNotOpen = [this] { calls.push_back("TeamNotOpen"); };
    hd.IsNeedGroupNote = [this] { return groupNote; };
    hd.setButtonNote = [this](engine::Node& b, engine::Vec2 pos, float scale) {
      return frame->seams.setButtonNote(b, pos, scale);
    };
    hd.showTitleStrip = [this](bool shown) { titleShown.push_back(shown); };
    hd.setGroupInfo = [this](const json& info) { raid->UserGroupInfo = info; };
    hd.setTeamInfo = [this](const json& data) { team->UserTeamInfo = data; };
    hub->configure(std::move(hd));

    GroupRaidDeps gd;
    view(gd);
    gd.frameNode = frameNode;
    gd.hub = [this] { return hub.get(); };
    gd.timeDown = [this] { return &timeDown; };
    gd.setGroupButtonNote = [this] { ++homeMarks; };
    gd.setMainTaskByIndex = [this](int i) { mainTasks.push_back(i); };
    gd.CommonCashNeed = [this] { ++cashNeeds; };
    gd.onPlayerDetailClick = [this](engine::Node& b) { details.push_back(b.getName()); };
    gd.random = [](int, int) { return 0; };
    raid->configure(std::move(gd));

    GroupReportDeps rd;
    rd.selfName = [] { return std::string("Aldric"); };
    rd.onPlayerDetailClick = [this](engine::Node& b) { details.push_back(b.getName()); };
    reports->configure(std::move(rd));

    TeamLayerDeps td;
    view(td);
    td.frameNode = frameNode;
    td.hub = [this] { return hub.get(); };
    td.timeDown = [this] { return &timeDown; };
    td.reports = [this] { return reports.get(); };
    // Read on each call, so a test can raise the limit half way through by setting heroGroup.
    td.heroGroupLimit = [this] { return heroGroup; };
    td.setPreTaskById = [this](int id) { preTasks.push_back(id); };
    td.setMainTaskByIndex = [this](int i) { mainTasks.push_back(i); };
    td.CommonCashNeed = [this] { ++cashNeeds; };
    td.setButtonNote = [this](engine::Node& b, engine::Vec2 pos, float scale) {
      return frame->seams.setButtonNote(b, pos, scale);
    };
    team->configure(std::move(td));

    FrameSeams& s = frame->seams;
    // The seams hold plain pointers and own nothing, so they may be called only until TearDown
    // resets the objects.
    PvpHub* h = hub.get();
    GroupRaid* g = raid.get();
    TeamLayer* t = team.get();
    s.PvpEnter = [h] { h->PvpEnter(); };
    s.PvpExit = [h] { h->PvpExit(); };
    s.GroupEnter = [this, g] {
      calls.push_back("GroupEnter");
      g->GroupEnter();
    };
    s.GroupExit = [this, g] {
      calls.push_back("GroupExit");
      g->GroupExit();
    };
    s.TeamEnter = [t] { t->TeamEnter(); };
    s.TeamExit = [t] { t->TeamExit(); };
    build();
    frame->UI_LAYER->setVisible(true);
    // The first tick gives the registry its starting time of 1000, from which tickDown moves on by
    // one second a tick.
    timeDown.tick(wall);
  }
  // The objects are dropped here and not left to the destructor, so that they are gone before the
  // base class takes its part down. The sprite cache is one shared instance, and unloading keeps
  // these sheets from being left over for the next test.
  void TearDown() override {
    reports.reset();
    team.reset();
    raid.reset();
    hub.reset();
    engine::SpriteFrameCache::instance().unloadSheet("Pvp");
    engine::SpriteFrameCache::instance().unloadSheet("SkillIcon");
    engine::SpriteFrameCache::instance().unloadSheet("Arena");
    FrameTest::TearDown();
  }

  // The HTTP status is 200 even for a failure: the game's own result travels in ret, so
  // answer(nullptr, 1004) is a request that arrived and was refused.
  void answer(const json& data, int ret = 0) { rig.transport.answerLast(200, json{{"ret", ret}, {"msg", "ok"}, {"data", data}}.dump()); }
  std::string lastUrl() const { return rig.transport.posts.empty() ? "" : rig.transport.posts.back().url; }
  std::string lastBody() const { return rig.transport.posts.empty() ? "" : rig.transport.posts.back().body; }
  size_t posts() const { return rig.transport.posts.size(); }
  // Seconds on the countdown registry's clock, one tick each.
  void tickDown(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      wall += 1;
      timeDown.tick(wall);
    }
  }
  bool noted(const std::string& key) const { return uitest::labelWithText(*scene, lan.MultiLan(key)) != nullptr; }
  // The walk goes on after a hit, and the check of found keeps the first one. Null means that no
  // visited node has the name.
  static engine::Node* find(engine::Node& root, const std::string& name) {
    engine::Node* found = nullptr;
    uitest::collectNodes(root, [&](engine::Node& n) {
      if (!found && n.getName() == name) found = &n;
    });
    return found;
  }
  engine::Node* popupNode(const std::string& name) const { return popups() ? find(*popups(), name) : nullptr; }
  void pressOk() { tap(popupNode("popup_ok")); }
  // The hub, then the group tile's "group/info" with this record.
  void openRaid(const json& record) {
    // The raid's reply wraps the record in "info", while openClash sends the record as the data
    // itself. A failed ASSERT in either helper leaves only the helper, and the calling test goes
    // on.
    frame->ShowNew(kTabPvp);
    hub->onGroupClick();
    ASSERT_EQ(lastUrl(), "http://game.test/group/info");
    answer({{"info", record}});
  }
  void openClash(const json& record) {
    frame->ShowNew(kTabPvp);
    hub->onTeamClick();
    ASSERT_EQ(lastUrl(), "http://game.test/herogroup/info");
    answer(record);
  }
  std::string labelText(const engine::Label* l) const { return l ? l->getString() : "<none>"; }

  TimeDown timeDown;
  double wall = 1000;
  std::unique_ptr<PvpHub> hub;
  std::unique_ptr<GroupRaid> raid;
  std::unique_ptr<TeamLayer> team;
  std::unique_ptr<GroupReports> reports;
  bool groupNote = false;
  double heroGroup = 2;
  int homeMarks = 0, cashNeeds = 0;
  std::vector<int> mainTasks, preTasks;
  std::vector<std::string> details;
  std::vector<bool> titleShown;
};

}  // namespace pvptest
