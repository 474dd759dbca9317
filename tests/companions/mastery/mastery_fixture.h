/*
 * Sets up a player document, opens the mastery popup on it and lets a test answer the popup's
 * requests by hand. SetUp fills the level, diamonds, draw counters, skills and bag; deps turns
 * each outgoing hook into a line of text in hooks, so a test can compare both which hooks ran and
 * in what order. Requests pile up in the rig's transport, where lastInterface and lastItem read
 * the newest one and answer replies to it. Change the document before open if the popup's first
 * drawing should show it.
 */
#pragma once
// The mastery popup over a player document of the fixture (a level-50 warrior with diamonds, a skill list and a
// few tomes), on the popup and note layers, its requests on the frame fixture's recorded request path and every
// hook of its deps recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "companions/mastery/skill_mastery_layer.h"
#include "core/net/json_access.h"
#include "support/posted_request.h"
#include "ui/frame/frame_fixture.h"

namespace masterytest {

using nlohmann::json;

// Tome ids of the game data: 102000 + class * 100 + skill * 10 + level.
constexpr int tome(int role, int skill, int level) { return 102000 + role * 100 + skill * 10 + level; }

class MasteryTest : public frametest::FrameTest {
 protected:
  // The base runs first because the rig, the scene and the document used below come from it.
  void SetUp() override {
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    addRootLayers();
    self()["level"] = 50;
    self()["cash"] = 3000;
    self()["free_book"] = 0;
    self()["skill_book"] = 0;
    data()["skill"] = json::array({{{"id", 101}, {"level", 3}, {"master", 3}}, {{"id", 102}, {"level", 10}, {"master", 2}}});
    // Three stacks are level 2 tomes, one for each of classes 1 to 3, for example tome(1, 1, 2) =
    // 102000 + 100 + 10 + 2 = 102112. The fourth stack holds the 25 points that the exchange tab
    // spends.
    data()["bag_prop"] = json::array({{{"id", 1}, {"prop_id", tome(1, 1, 2)}, {"amount", 1}},
                                      {{"id", 2}, {"prop_id", tome(2, 1, 2)}, {"amount", 2}},
                                      {{"id", 3}, {"prop_id", tome(3, 2, 2)}, {"amount", 1}},
                                      {{"id", 4}, {"prop_id", 110005}, {"amount", 25}}});
  }

  // The getters capture this, so the popup works on the fixture's live objects and must not
  // outlive the fixture.
  MasteryDeps deps() {
    MasteryDeps d;
    d.userInfo = [this] { return userInfo.get(); };
    d.userAttr = [this] { return userAttr.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.gameData = [this]() -> const GameData* { return &gameData; };
    d.handMyStepClick = [this](int step, engine::Node*) { hooks.push_back("step " + std::to_string(step)); };
    d.setButtonNote = [this](engine::Node* b, bool on) {
      hooks.push_back(std::string(on ? "mark on " : "mark off ") + (b ? b->getName() : "none"));
    };
    d.masteryButton = [this]() -> engine::Node* { return &masteryButton; };
    d.freeMastry = [this] { hooks.push_back("freeMastry"); };
    d.setPreTaskById = [this](double id) { hooks.push_back("pre " + jsonx::numberText(id)); };
    d.setMainTaskByIndex = [this](double i) { hooks.push_back("main " + jsonx::numberText(i)); };
    d.sdkEvent = [this](const std::string& e) { hooks.push_back("event " + e); };
    d.showHelp = [this](const std::string& k) { hooks.push_back("help " + k); };
    d.CommonCashNeed = [this] { hooks.push_back("cash short"); };
    return d;
  }
  SkillMasteryLayer* open() {
    // The name is set before the popup opens because opening may already mark this button, and the
    // hook records it by name.
    masteryButton.setName("mSkillMasterBtn");
    return SkillMasteryLayer::open(deps());
  }

  // A ret other than 0 plays a refusal by the server; the HTTP status stays 200 either way.
  void answer(const json& payload, int ret = 0) {
    rig.transport.answerLast(200, json{{"ret", ret}, {"msg", "ok"}, {"data", payload}}.dump());
  }
  // Needs at least one recorded request, since back() on an empty list is undefined.
  std::string lastInterface() const { return testing_support::interfaceOf(rig.transport.posts.back().url); }
  std::string lastItem(const std::string& key) const { return testing_support::bodyItem(rig.transport.posts.back().body, key); }
  size_t posts() const { return rig.transport.posts.size(); }
  std::string t(const std::string& key) const { return lan.MultiLan(key); }
  bool notedKey(const std::string& key) const { return uitest::labelWithText(*scene, lan.MultiLan(key)) != nullptr; }
  bool hooked(const std::string& h) const { return std::find(hooks.begin(), hooks.end(), h) != hooks.end(); }
  // Adds up all stacks of the id, as a gain can arrive under a stack id of its own.
  double amountOf(double propId) {
    double sum = 0;
    for (const json& s : data()["bag_prop"])
      if (s["prop_id"] == propId) sum += s["amount"].get<double>();
    return sum;
  }
  // A gain entry as the server sends it: the stack's whole new record.
  static json gainOf(int propId, double n, int64_t id) {
    // num and amount are the same n, which fits a stack that is new to the bag; a gain on top of
    // an existing stack would need the total in amount.
    return {{"prop_id", propId}, {"num", n}, {"obj", {{"id", id}, {"prop_id", propId}, {"amount", n}}}};
  }

  engine::Node masteryButton;
  std::vector<std::string> hooks;
};

}  // namespace masterytest
