/*
 * Gives the wing and token tests a scene with a prepared player and turns the screens' callbacks
 * into text that a test can look up. SetUp fills the player document on top of the frame fixture,
 * a test then opens a screen with the deps built here, and the screen's requests land in the rig's
 * recorded posts. A test answers the last post with answer() and checks the outcome through notes,
 * hooks and bag amounts. The deps capture the fixture by pointer, so a screen must not call them
 * after the fixture is gone.
 */
#pragma once
// The wing and hero-token screens over a player document of the fixture (a level-45 warrior with wings, feathers
// and tokens), with the popup and note layers, requests on the frame fixture's recorded request path and every
// hook of their deps recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "companions/tokens/hero_token_task_layer.h"
#include "companions/wings/wing_layer.h"
#include "core/net/json_access.h"
#include "support/posted_request.h"
#include "ui/frame/frame_fixture.h"

namespace wingstest {

using nlohmann::json;

// The first node of that name under root, or null.
inline engine::Node* named(engine::Node& root, const std::string& name) {
  engine::Node* found = nullptr;
  uitest::collectNodes(root, [&](engine::Node& n) {
    // The walk is not stopped at a match; the test on found keeps later nodes of the same name
    // from replacing the first.
    if (!found && n.getName() == name) found = &n;
  });
  return found;
}

class WingsTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    // The base must set up first, since the rig, the scene and the player document used below
    // belong to it.
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    addRootLayers();
    self()["level"] = 45;
    self()["gold"] = 100000;
    self()["cash"] = 500;
    data()["wing"] = {{"lv", 0}, {"luck", 0}, {"day_limit", 0}};
    // Prop 100701 is split over two stacks, 3 and 2, so a screen that reads just one stack shows
    // the wrong total. The id names the stack, prop_id the kind of prop.
    data()["bag_prop"] = json::array({{{"id", 1}, {"prop_id", 100700}, {"amount", 30}},
                                      {{"id", 2}, {"prop_id", 100701}, {"amount", 3}},
                                      {{"id", 3}, {"prop_id", 100701}, {"amount", 2}},
                                      {{"id", 4}, {"prop_id", 100702}, {"amount", 4}}});
  }
  void TearDown() override {
    // The pointer does not own the node, so it is dropped before the base takes the scene down and
    // cannot be used afterwards.
    wingRoot = nullptr;
    FrameTest::TearDown();
  }

  WingDeps wingDeps() {
    WingDeps d;
    // The getters read the fixture's members at the time of the call, so a screen sees the current
    // objects rather than those of the moment the deps were built.
    d.userInfo = [this] { return userInfo.get(); };
    d.userAttr = [this] { return userAttr.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.gameData = [this]() -> const GameData* { return &gameData; };
    // From here on a hook leaves a short text made of a word and its argument, such as "step 3".
    // Tests compare these texts exactly, so changing a prefix breaks them.
    d.setTitleStripVisible = [this](bool v) { hooks.push_back(v ? "title on" : "title off"); };
    d.handMyStepClick = [this](int step, engine::Node*) { hooks.push_back("step " + std::to_string(step)); };
    d.setMainTaskByIndex = [this](double i) { hooks.push_back("main " + jsonx::numberText(i)); };
    d.setMainTaskByType = [this](double t) { hooks.push_back("type " + jsonx::numberText(t)); };
    d.onPlayerDetailClick = [this](engine::Node& b) { hooks.push_back("detail " + b.getName()); };
    d.showHelp = [this](const std::string& k) { hooks.push_back("help " + k); };
    d.openMoreProperty = [this] { hooks.push_back("more"); };
    return d;
  }
  TokenDeps tokenDeps() {
    TokenDeps d;
    d.userInfo = [this] { return userInfo.get(); };
    d.userAttr = [this] { return userAttr.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.gameData = [this]() -> const GameData* { return &gameData; };
    d.setPreTaskById = [this](double id) { hooks.push_back("pre " + jsonx::numberText(id)); };
    d.setMainTaskByIndex = [this](double i) { hooks.push_back("main " + jsonx::numberText(i)); };
    d.handMyStepClick = [this](int step, engine::Node*) { hooks.push_back("step " + std::to_string(step)); };
    d.setMyHandGuide = [this](int step, engine::Node*) { hooks.push_back("hand " + std::to_string(step)); };
    d.setHeroTNote = [this](bool on) { hooks.push_back(on ? "mark on" : "mark off"); };
    d.RefreshBagScrollLayer = [this] { hooks.push_back("bag"); };
    // Unlike the plain recorders, this hook also changes the bag, so a screen that rebuilds itself
    // afterwards sees the smaller stock.
    d.removePropFromBag = [this](double id, double n) {
      hooks.push_back("remove " + jsonx::numberText(id));
      json& props = data()["bag_prop"];
      for (auto it = props.begin(); it != props.end(); ++it) {
        // The match is on the stack's id, not on prop_id. Taking 2 from stack 2 leaves 1 of its 3
        // and does not touch stack 3, which holds the same prop.
        if ((*it)["id"] != id) continue;
        const double left = (*it)["amount"].get<double>() - n;
        if (left <= 0) {
          // A stack used up is removed whole, and an excess is not taken from another stack. The
          // erase invalidates the iterator, so the return below must follow before the loop
          // advances it.
          props.erase(it);
        } else {
          (*it)["amount"] = left;
        }
        return;
      }
    };
    d.sdkEvent = [this](const std::string& e) { hooks.push_back("event " + e); };
    d.showHelp = [this](const std::string& k) { hooks.push_back("help " + k); };
    d.CommonCashNeed = [this] { hooks.push_back("cash short"); };
    return d;
  }

  // A new wing screen in a host on the scene.
  WingLayer* openWing() {
    // The attributes are calculated before the layer is created, so the screen finds them ready
    // when it first reads them.
    userAttr->CalUserAttr();
    wingRoot = scene->addChild(WingLayer::create(wingDeps()));
    return WingLayer::of(*wingRoot);
  }

  // The parameter hides the fixture's data() inside this function. HTTP status stays 200 and msg
  // stays "ok" even for a nonzero ret, so a refusal is told by ret alone.
  void answer(const json& data, int ret = 0) { rig.transport.answerLast(200, json{{"ret", ret}, {"msg", "ok"}, {"data", data}}.dump()); }
  // back() needs at least one recorded post; check posts() first when a request may not have been
  // sent.
  std::string lastInterface() const { return testing_support::interfaceOf(rig.transport.posts.back().url); }
  std::string lastItem(const std::string& key) const {
    return testing_support::bodyItem(rig.transport.posts.back().body, key);
  }
  size_t posts() const { return rig.transport.posts.size(); }
  bool noted(const std::string& text) const { return uitest::labelWithText(*scene, text) != nullptr; }
  bool notedKey(const std::string& key) const { return noted(lan.MultiLan(key)); }
  size_t notesOf(const std::string& text) const {
    size_t n = 0;
    // The comparison yields 0 or 1, so the sum counts labels whose whole text matches.
    for (engine::Label* l : uitest::nodesOf<engine::Label>(*scene)) n += l->getString() == text;
    return n;
  }
  // Sums over the stacks of one prop: 100701 starts at 3 + 2 = 5.
  double amountOf(double propId) {
    double sum = 0;
    for (const json& s : data()["bag_prop"])
      if (s["prop_id"] == propId) sum += s["amount"].get<double>();
    return sum;
  }
  bool hooked(const std::string& h) const { return std::find(hooks.begin(), hooks.end(), h) != hooks.end(); }

  engine::Node* wingRoot = nullptr;
  std::vector<std::string> hooks;
};

}  // namespace wingstest
