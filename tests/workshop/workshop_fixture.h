#pragma once
// The workshop's popups wired as the app wires them, over the item screens on the real main frame (the bag tab
// built and shown): the item screens' workshop doors open the popups, requests go to a fake transport that the
// test answers, the task hooks and the attributes' change notes are recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/player/user_attr.h"
#include "items/screens_fixture.h"
#include "workshop/workshop_builders.h"

namespace workshoptest {

using nlohmann::json;
using screentest::equip;
using screentest::equipId;
using screentest::stack;

// Game data: a level-1 warrior's sword (strengthen base 1.5), a level-20 and a level-40 sword; gems of kind 1
// (agi) levels 1, 4, 13, 14, kind 2 (str) level 2, kind 3 (int) level 1; the hammers.
inline constexpr int kSword1 = 200100;
inline constexpr int kSword20 = 200102;
inline constexpr int kSword40 = 200104;
inline constexpr int kAgi1 = 101101, kAgi4 = 101104, kAgi13 = 101113, kAgi14 = 101114, kAgi15 = 101115;
inline constexpr int kStr2 = 101202, kInt1 = 101301;
inline constexpr int kCopperHammer = 100006, kSilverHammer = 100007;
inline constexpr int kEssence = 100003;

class WorkshopTest : public screentest::ItemScreensTest {
 protected:
  void SetUp() override {
    ItemScreensTest::SetUp();
    engine::SpriteFrameCache::instance().loadSheet("Workshop");
    WorkshopDeps deps = workshopDeps(frame->deps(), &screens);
    deps.setMainTaskByIndex = [this](int index) { mainTasks.push_back(index); };
    deps.setPreTaskById = [this](int id) { preTasks.push_back(id); };
    deps.RefreshBagScrollLayer = [this] { bag.RefreshBagScrollLayer(); };
    wireWorkshop(workshop, deps, screens.seams);
    AttrViews views = userAttr->views();
    views.notes.noteList = [this](const std::vector<NoteLine>& lines) {
      for (const NoteLine& l : lines) changeNotes.push_back(l.text);
    };
    userAttr->setViews(std::move(views));
    userAttr->CalUserAttr();
  }
  void TearDown() override {
    workshop.strengthen.EquipStrengthenExit();
    workshop.stones.EquipStoneSetExit();
    workshop.upgrade.StoneUpGradeLayerExit();
    engine::SpriteFrameCache::instance().unloadSheet("Workshop");
    ItemScreensTest::TearDown();
  }
  json& self() { return *userInfo->userSelfInfo(); }
  double gold() { return userInfo->getGold(); }
  // The amounts of a prop's stacks, in bag order.
  std::vector<double> stacksOf(int propId) {
    std::vector<double> out;
    for (const json& s : bagProp())
      if (s.value("prop_id", 0) == propId) out.push_back(s["amount"].get<double>());
    return out;
  }
  // A copy of the bag stack with that entry id (the bag sorts its stacks when it is built).
  json stackNo(double id) {
    for (const json& s : bagProp())
      if (s.value("id", 0.0) == id) return s;
    ADD_FAILURE() << "no stack " << id;
    return json::object();
  }
  void wearOnPlayer(double id) {
    std::optional<json> r = userInfo->removeEquipByIdAndObj(id, HOLDER_BAG);
    ASSERT_TRUE(r);
    userInfo->addEquipByObj(*r, HOLDER_PLAYER);
    userAttr->CalUserAttr();
  }
  bool hasNoteWith(const std::string& key) { return noted(key); }

  WorkshopScreens workshop;
  std::vector<int> mainTasks;
  std::vector<int> preTasks;
  std::vector<std::string> changeNotes;
};

}  // namespace workshoptest
