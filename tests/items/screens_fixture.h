#pragma once
// The item screens wired as the app wires them, on the real main frame with its bag tab built and shown: the
// detail popups, the equipment tab, the pickers and the tap dispatch, with the icons' taps going to it and the
// attributes' equipment-tab view on the tab. Requests go to a fake transport; the test answers them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "items/bag/bag_fixture.h"
#include "items/items_builders.h"
#include "support/posted_request.h"

namespace screentest {

using nlohmann::json;
using bagtest::equip;
using bagtest::equipId;
using bagtest::stack;

// Records of kinds the item rules tell apart.
inline json red(json e) {
  e["master"] = {{"damage", 0.05}};
  e["master_level"] = 1;
  return e;
}
inline json withGems(json e) {
  e["stone"] = json::array({101101});
  return e;
}
inline json locked(json e) {
  e["locked"] = 1;
  return e;
}
// n records of one kind, ids 1..n: more than a bag holds, for the caps of the lists built from it.
inline json manyOf(int n, int propId) {
  json list = json::array();
  for (int i = 1; i <= n; ++i) list.push_back(equip(i, propId));
  return list;
}

class ItemScreensTest : public bagtest::BagInFrame {
 protected:
  void SetUp() override {
    BagInFrame::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    wireItemScreens(screens, *frame, screensGuide(), [this] { return &bag; });
    // The frame fixture's view has no edition tables; the tab's avatar reads them.
    screens.tab.deps().editionTables = [this]() -> const EditionTables* { return edition.get(); };
    fillItemFactories(ctx, &screens);
    connectEquipTabViews(*userAttr, screens.tab);
    userAttr->CalUserAttr();
    // Every door into the subsystems above records its call.
    ItemsSeams& s = screens.seams;
    s.EquipStrengthenEnter = [this](const json& r, int mode) { doors.push_back("strengthen " + id(r) + " " + std::to_string(mode)); };
    s.createRefineLayer = [this](const json& r) {
      doors.push_back("refine " + id(r));
      return std::unique_ptr<engine::Node>();
    };
    s.EquipStoneSetEnter = [this](const json& r) { doors.push_back("inlay " + id(r)); };
    s.EquipOpenStoneClick = [this](int pore) { doors.push_back("pore " + std::to_string(pore)); };
    s.EquipStoneClick = [this](const json& r) { doors.push_back("gem " + id(r)); };
    s.StoneUpGradeLayerEnter = [this](const json& r) { doors.push_back("gem upgrade " + id(r)); };
    s.EquipMeltFilterLayerEnter = [this] { doors.push_back("melt picker"); };
    s.EquipMeltLayerRemoveItem = [this](const json& r) { doors.push_back("melt remove " + id(r)); };
    s.MasterEquipEatLayerEnter = [this](const json& r) { doors.push_back("devour " + id(r)); };
    s.MasterEquipEatLayerRemoveItem = [this](const json& r) { doors.push_back("feed remove " + id(r)); };
    s.MasterEquipInheritLayerEnter = [this](const json& r) { doors.push_back("inherit " + id(r)); };
    s.MasterEquipFilterChangeEnter = [this](const json& r, int kind) {
      doors.push_back("artifact picker " + id(r) + " " + std::to_string(kind));
    };
    s.selectEquipMaster = [] { return json{{"id", 901}}; };
    s.selectMasterEquipData = [] { return json{{"id", 902}}; };
    s.createHeroTokenLayer = [this](const json& r) {
      doors.push_back("hero token " + id(r));
      auto popup = std::make_unique<engine::Node>();
      popup->setName("HeroTokenLayer");
      return popup;
    };
    s.PillMergePopup = [this](double propId) { doors.push_back("pill merge " + jsonx::numberText(propId)); };
    s.onClickChoseJewel = [this](const json& r) { doors.push_back("jewel " + id(r)); };
  }
  void TearDown() override {
    screens.detail.ItemDetailExit();
    screens.prop.PropDetailExit();
    BagInFrame::TearDown();
  }
  static std::string id(const json& r) { return r.is_object() ? jsonx::textOrNumber(r, "id") : std::string("?"); }
  // The guide the screens report to (none by default).
  virtual GameGuide* screensGuide() { return nullptr; }

  // ---- requests
  size_t posts() const { return rig.transport.posts.size(); }
  std::string lastInterface() const {
    return rig.transport.posts.empty() ? std::string() : testing_support::interfaceOf(rig.transport.posts.back().url);
  }
  std::string lastItem(const std::string& key) const {
    return testing_support::bodyItem(rig.transport.posts.back().body, key);
  }
  void answer(const json& reply) {
    rig.transport.answerLast(200, reply.dump());
    frame_();
  }
  static json ok(json data) { return {{"ret", 0}, {"msg", "ok"}, {"data", std::move(data)}}; }
  static json refused(int code = 7) { return {{"ret", code}, {"msg", "no"}, {"data", nullptr}}; }

  // ---- screens
  void frame_() { UiTest::frame(); }
  engine::Node* notes() const { return ctx.roots.NOTE_LAYER.get(); }
  // A floating note with the text of that key is on screen.
  bool noted(const std::string& key) {
    frame_();
    return notes() && uitest::labelWithText(*notes(), text(key)) != nullptr;
  }
  std::string text(const std::string& key) const { return lan.MultiLan(key); }
  std::string khText(const std::string& key) const { return lan.KHMultiLan(key); }
  // A button shows (itself and every parent).
  static bool showing(const engine::Node* n) { return n && getVisibleRecur(n); }
  void press(engine::Node* n) {
    ASSERT_NE(n, nullptr);
    tap(n);
    frame_();
  }
  // A record of the bag by id.
  json* bagRecord(double id) { return userInfo->getEquipByIdAndObj(id, HOLDER_BAG); }
  json* worn(double id) { return userInfo->getEquipByIdAndObj(id, HOLDER_PLAYER); }

  ItemScreens screens;
  std::vector<std::string> doors;
};

}  // namespace screentest

#include "devserver/game_data_index.h"
#include "devserver/player_document.h"
#include "engine/render/sdl_renderer.h"
#include "support/reference_image.h"
#include "support/test_paths.h"

namespace screentest {

// The item screens drawn headless over the bag a new account of the stand-in game server starts with, compared
// with tests/reference/items/<group>/.
// The bag a new account of the stand-in game server starts with ({bag_equip, bag_prop, bagslots}); an empty
// object when the game data cannot be read.
inline json starterBag() {
  std::string error;
  devserver::GameDataIndex index =
      devserver::GameDataIndex::fromResources((testing_support::sourceDir() / "resources").string(), &error);
  EXPECT_TRUE(index.loaded()) << error;
  json doc = json::object();
  devserver::fillStarterBag(doc, index, 0);
  const json fixture = json::parse(
      std::ifstream(testing_support::sourceDir() / "devserver" / "fixtures" / "player" / "new_player.json"), nullptr,
      false);
  doc["bagslots"] = fixture.is_object() ? fixture["info"].value("bagslots", 60) : 60;
  return doc;
}

// An offscreen 640x960 canvas the director draws on while it lives, with the sheets the app has loaded by the
// time the item and companion screens open (the popup kit's, the boards', the figures'), so that a picture does
// not depend on which tests ran before it.
class OffscreenCanvas {
 public:
  OffscreenCanvas() : renderer_(engine::SdlRenderer::createOffscreen(640, 960)) {
    if (!renderer_) return;
    engine::director().setRenderer(renderer_.get());
    for (const char* sheet : kSheets) engine::SpriteFrameCache::instance().loadSheet(sheet);
  }
  ~OffscreenCanvas() {
    if (!renderer_) return;
    engine::director().setRenderer(nullptr);
    for (const char* sheet : kSheets) engine::SpriteFrameCache::instance().unloadSheet(sheet);
  }
  OffscreenCanvas(const OffscreenCanvas&) = delete;
  OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;
  engine::SdlRenderer* renderer() const { return renderer_.get(); }

 private:
  static constexpr const char* kSheets[] = {"Popup", "Tasks", "Login"};
  std::unique_ptr<engine::SdlRenderer> renderer_;
};

class ItemScreenshots : public ItemScreensTest {
 protected:
  void SetUp() override {
    starter = starterBag();
    ItemScreensTest::SetUp();
    canvas = std::make_unique<OffscreenCanvas>();
    ASSERT_NE(canvas->renderer(), nullptr);
  }
  void TearDown() override {
    canvas.reset();
    ItemScreensTest::TearDown();
  }
  json equips() override { return starter["bag_equip"]; }
  json props() override { return starter["bag_prop"]; }
  json document() override {
    json doc = ItemScreensTest::document();
    doc["data"]["info"]["bagslots"] = starter["bagslots"];
    return doc;
  }
  void shoot(const std::string& name) {
    run(0.3);
    EXPECT_TRUE(testing_support::matchesReference(*canvas->renderer(), "items/" + name));
  }
  // Moves a bag record to the player's worn list.
  void wear(double id) {
    std::optional<json> r = userInfo->removeEquipByIdAndObj(id, HOLDER_BAG);
    ASSERT_TRUE(r);
    userInfo->addEquipByObj(*r, HOLDER_PLAYER);
  }
  json starter;
  std::unique_ptr<OffscreenCanvas> canvas;
};

}  // namespace screentest
