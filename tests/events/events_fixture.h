/*
 * Hosts the activity registry and tab inside a test frame and lets a test play both player and
 * server. SetUp only fills the document and connects the parts through callbacks; nothing is built
 * until start(), so derived fixtures can add records and plug more panels in between. From then on
 * a tap travels through the tab or a panel to the recorded transport, answer() feeds the reply
 * back, and the test reads the changed document, nodes or recorded calls. The callbacks look up
 * their targets when called, which lets them be set before the frame's nodes exist. The registry
 * owns the panels, so the panel pointers kept here last only as long as its entries.
 */
#pragma once
// The activity tab on the real frame layout: the registry and the tab wired as the app wires them, with the
// world-level and exchange panels plugged, over a player document that the test completes before start(). The
// guide's mark is a plain node named "mark", so a test sees the dots come and go; requests go to the frame
// fixture's recorded request path and are answered by the test.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/json_access.h"
#include "engine/widgets/scroll_view.h"
#include "events/collect/exchange_panel.h"
#include "events/registry/activity_registry.h"
#include "events/tab/act_layer.h"
#include "events/worldlevel/world_level.h"
#include "support/posted_request.h"
#include "ui/frame/frame_fixture.h"
#include "ui/toolkit/time_down.h"
#include "workshop/common/workshop_common.h"

namespace eventstest {

using nlohmann::json;

// The stand-in's exchange: group 1 complete with the fixture bag, group 2 taking and giving prop 100700, group 3
// short.
inline json exchangeRecord() {
  // Traced against the bag from SetUp: group 1 needs 2 of 100300 and 2 are held; group 2 needs 4
  // of 100700 and 5 + 3 = 8 are held in two stacks, so one exchange leaves 8 - 4 + 1 = 5; group 3
  // needs 3 of 100008 and only 1 is held.
  return {{"id", 7},
          {"mtime", 90061},
          {"info", json::array({{{"prop", json::array({{{"prop_id", 100300}, {"num", 2}}})},
                                 {"award", json::array({{{"prop_id", 100002}, {"num", 5000}}})}},
                                {{"prop", json::array({{{"prop_id", 100700}, {"num", 4}}})},
                                 {"award", json::array({{{"prop_id", 100700}, {"num", 1}}, {{"prop_id", 100001}, {"num", 20}}})}},
                                {{"prop", json::array({{{"prop_id", 100008}, {"num", 3}}})},
                                 {"award", json::array({{{"prop_id", 100801}, {"num", 1}}})}}})}};
}

// The first node of that name under root, or null.
inline engine::Node* named(engine::Node& root, const std::string& name) {
  // The walk visits the whole tree even after a match; the check on found is what keeps the first
  // node instead of the last.
  engine::Node* found = nullptr;
  uitest::collectNodes(root, [&](engine::Node& n) {
    if (!found && n.getName() == name) found = &n;
  });
  return found;
}

class EventsTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    // Must come first: the frame, the document and the transport used below belong to the base
    // fixture.
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    // Drops whatever the frame fixture put into these two seams, so its handlers do not run in the
    // activity tests.
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    data()["open_days"] = 12;
    data()["activity"] = {{"exchange", exchangeRecord()}};
    // Prop 100700 is split over two stacks on purpose: code that looks at the first stack only
    // would count 5 instead of 8.
    data()["bag_prop"] = json::array({{{"id", 1}, {"prop_id", 100300}, {"amount", 2}},
                                      {{"id", 2}, {"prop_id", 100700}, {"amount", 5}},
                                      {{"id", 3}, {"prop_id", 100700}, {"amount", 3}},
                                      {{"id", 4}, {"prop_id", 100008}, {"amount", 1}}});
    self()["level"] = 20;
    self()["firstpay"] = 0;
    self()["free_card"] = json::array({1, 2});
    self()["vip"] = 0;
    // The parent node owns the mark and the caller gets a borrowed pointer, valid until the mark
    // is removed or its parent goes.
    frame->seams.setButtonNote = [](engine::Node& on, engine::Vec2 pos, float scale) -> engine::Node* {
      auto mark = std::make_unique<engine::Node>();
      mark->setName("mark");
      mark->setPosition(pos);
      mark->setScale(scale);
      return on.addChild(std::move(mark));
    };

    ActLayerDeps d;
    d.userInfo = [this] { return userInfo.get(); };
    d.gameData = [this]() -> const GameData* { return &gameData; };
    // The name is resolved at each call. Fetching the node here would be too early, because
    // build() runs only in start().
    d.frameNode = [this](const std::string& name) { return frame->node(name); };
    d.registry = [this] { return &registry; };
    d.timeDown = [this] { return &timeDown; };
    // Goes through the frame's seam at call time, so a test that replaces the seam changes the
    // marks of the tab and the exchange panel together.
    d.setButtonNote = [this](engine::Node& on, engine::Vec2 pos, float s) { return frame->seams.setButtonNote(on, pos, s); };
    d.sdkEvent = [this](const std::string& e) { sdkEvents.push_back(e); };
    d.showHelp = [this](const std::string& key) { helps.push_back(key); };
    d.onMainPay = [this](const json& flag) { pays.push_back(flag); };
    tab.configure(std::move(d));

    ActivityInputs in;
    in.self = [this] { return userInfo->userSelfInfo(); };
    in.active = [this] { return jsonx::member(data(), "activity"); };
    // A document without open_days, or with one that is not a number, counts as day 0.
    in.openDays = [this] { return jsonx::numberOr(data(), "open_days", 0); };
    in.held = [this](double id) { return workshop::propHeld(*userInfo, id); };
    in.timeDown = [this] { return &timeDown; };
    in.centre = [this] { return frame->node("mActLayer"); };
    in.resetActLayer = [this] { tab.resetActLayer(); };
    registry.configure(std::move(in));
    registry.setDefaultPanelMaker([this](const ActivityPanelContext& c) { return tab.makeStandInPanel(c); });
    registry.plugPanel(ACT_KIND_LEVEL, "test", [this](const ActivityPanelContext& c) {
      WorldLevelDeps w;
      w.userInfo = [this] { return userInfo.get(); };
      w.gameData = [this]() -> const GameData* { return &gameData; };
      w.timeDown = [this] { return &timeDown; };
      w.registry = [this] { return &registry; };
      // Read at every call, so a test can change or empty the member after the panel has been
      // made.
      w.expPerHour = [this] { return expPerHour; };
      w.sendRoleList = [this](int kind) { rankings.push_back(kind); };
      w.SetUserLevelInfo = [this](const json& e) { levelInfos.push_back(e); };
      w.CommonGoldNeed = [this] { shortages.push_back("gold"); };
      w.CommonCashNeed = [this] { shortages.push_back("cash"); };
      w.help = [this] { tab.onActHelpClick(); };
      ActivityPanel p = WorldLevelPanel::make(c, std::move(w));
      // The tab learns the panel's layer under this name, while ownership stays with the
      // ActivityPanel that is returned to the registry.
      tab.addPanelNode("mActLevel", p.layer.get());
      // The cast is unchecked and relies on WorldLevelPanel::make putting its own object there.
      // The pointer is set again each time the registry makes the panel, so a test should read it
      // after the build.
      worldLevel = static_cast<WorldLevelPanel*>(p.object.get());
      return p;
    });
    registry.plugPanel(ACT_KIND_EXC, "test", [this](const ActivityPanelContext& c) {
      ExchangeDeps x;
      x.userInfo = [this] { return userInfo.get(); };
      x.gameData = [this]() -> const GameData* { return &gameData; };
      x.registry = [this] { return &registry; };
      x.setButtonNote = [this](engine::Node& on, engine::Vec2 pos, float s) { return frame->seams.setButtonNote(on, pos, s); };
      x.help = [this] { tab.onActHelpClick(); };
      ActivityPanel p = ExchangePanel::make(c, std::move(x));
      tab.addPanelNode("mActExc", p.layer.get());
      exchange = static_cast<ExchangePanel*>(p.object.get());
      return p;
    });
    // The page is ensured before the registry is filled, because the panel makers hand their
    // layers to the tab.
    frame->seams.InitActArr = [this] {
      tab.ensurePage();
      registry.InitActArr();
    };
    frame->seams.ActEnter = [this] { tab.ActEnter(); };
    frame->seams.ActExit = [this] { tab.ActExit(); };
  }

  // The borrowed pointers are cleared first, then assigning an empty registry destroys the panels
  // while the frame is still alive. Left to the member's destructor, they would go only after the
  // base fixture had been torn down.
  void TearDown() override {
    worldLevel = nullptr;
    exchange = nullptr;
    registry = ActivityRegistry{};
    // The sprite cache is shared by the whole process, so a sheet left loaded would carry over
    // into the next test.
    engine::SpriteFrameCache::instance().unloadSheet("Events");
    FrameTest::TearDown();
  }

  // Builds the frame (and with it the registry) and opens the activity tab on its list.
  void start(double serverTime = 1000000) {
    // The clock is set before build(), so panels made during the build already find the server
    // time for their countdowns.
    timeDown.InitTimeDownSchedule({{"server_time", serverTime}, {"server_time_zone", "2026-12-27 10:00:00"}},
                                  engine::director().scheduler());
    build();
    frame->UI_LAYER->setVisible(true);
    frame->ShowNew(kTabAct);
  }
  // Replies to the latest request only, and always with HTTP status 200; a refusal is expressed by
  // ret or msg inside the body.
  void answer(const json& reply) { rig.transport.answerLast(200, reply.dump()); }
  // Needs at least one recorded request, since back() on an empty list is undefined. lastItem()
  // has the same precondition.
  std::string lastInterface() const {
    return testing_support::interfaceOf(rig.transport.posts.back().url);
  }
  std::string lastItem(const std::string& key) const {
    return testing_support::bodyItem(rig.transport.posts.back().body, key);
  }
  size_t posts() const { return rig.transport.posts.size(); }
  // The row button of a kind.
  engine::Node* row(ActKind kind) const {
    // Null when the list has no row for the kind. Usable only after start(), when the frame's
    // nodes exist.
    return named(*frame->node("mActLayer"), std::string("actRow_board_") + actKindRow(kind).stem);
  }
  // Scrolls the list so that the kind's row stands at the top of its view, and hands back its button.
  engine::Node* showRow(ActKind kind) {
    engine::Node* button = row(kind);
    auto views = uitest::nodesOf<engine::ScrollView>(*tab.mActMainScroll);
    if (!button || views.empty()) return button;
    const float cellY = button->getParent()->getParent()->getPositionY();
    // Puts the point 140 above the cell's origin at the upper edge of the view. With a view 600
    // high and a cell at 900, the offset is 600 - 1040 = -440, and 1040 - 440 = 600. Without the
    // scroll, a row outside the view might not receive the tap.
    views.front()->setContentOffset({0, views.front()->getViewSize().height - (cellY + 140)});
    return button;
  }
  // Searches the whole scene for a label with the translated text, so it finds a notice wherever
  // it was added.
  bool noted(const std::string& key) const { return uitest::labelWithText(*scene, lan.MultiLan(key)) != nullptr; }
  engine::Node* panelOf(ActKind kind) {
    ActivityPanel* p = registry.panel(registry.position(kind));
    return p ? p->layer.get() : nullptr;
  }

  // The callbacks given to the tab, the registry and the panels capture the fixture and point back
  // at these members, so the members must outlive every panel.
  TimeDown timeDown;
  ActivityRegistry registry;
  ActLayer tab;
  WorldLevelPanel* worldLevel = nullptr;
  ExchangePanel* exchange = nullptr;
  std::optional<double> expPerHour = 600;
  // Calls are recorded in order and never cleared here; a test that expects two shortages compares
  // the whole list.
  std::vector<std::string> sdkEvents, helps, shortages;
  std::vector<json> pays, levelInfos;
  std::vector<int> rankings;
};

}  // namespace eventstest
