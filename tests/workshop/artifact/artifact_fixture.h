#pragma once
// The feed and transfer screens and their picker wired as the workshop's builders wire them, over the workshop's
// fixture: the main task hook and the bag-list refresh recorded; and red records to build bags from.
#include <gtest/gtest.h>

#include "workshop/artifact/artifact_builders.h"
#include "workshop/workshop_fixture.h"

namespace artifacttest {

using nlohmann::json;

inline json withMaster(json e, int level = 1, double exp = 0) {
  e["master"] = {{"damage", 0.05}};
  e["master_level"] = level;
  e["master_exp"] = exp;
  return e;
}
inline json withGlyph(json e, int level = 1, double exp = 0) {
  e["glyph"] = {{"arp", 3}};
  e["glyph_level"] = level;
  e["glyph_exp"] = exp;
  return e;
}

// The sheets the feed screen and the picker load beyond the workshop's (the experience bars, the tick): a test
// leaves them as it found them, so that no later picture depends on the order the tests ran in.
inline void unloadArtifactSheets() {
  for (const char* sheet : {"Guild", "Wings", "Home", "Goods"}) engine::SpriteFrameCache::instance().unloadSheet(sheet);
}

class ArtifactTest : public workshoptest::WorkshopTest {
 protected:
  void SetUp() override {
    WorkshopTest::SetUp();
    WorkshopDeps deps = workshopDeps(frame->deps(), &screens);
    deps.setMainTaskByIndex = [this](int index) { mainTasks.push_back(index); };
    deps.RefreshBagScrollLayer = [this] { ++bagRefreshes; };
    wireArtifactScreens(artifact, deps, screens.seams);
  }
  void TearDown() override {
    artifact.picker.MasterEquipFilterChangeExit();
    artifact.eat.MasterEquipEatLayerExit();
    artifact.inherit.MasterEquipInheritLayerExit();
    unloadArtifactSheets();
    WorkshopTest::TearDown();
  }
  // The ids the six feed slots show, 0 for an empty one.
  std::vector<double> slotIds() {
    std::vector<double> out;
    for (BagItem* slot : artifact.eat.eatItemTable)
      out.push_back(slot && slot->itemType == BAG_ITEM_TYPE_EATEQUIP ? slot->itemInfoTable.value("id", 0.0) : 0);
    return out;
  }
  // The texts of a list's labels, top down.
  static std::vector<std::string> lines(engine::Node* list) {
    std::vector<std::string> out;
    for (const auto& child : list->getChildren())
      if (auto* l = dynamic_cast<engine::Label*>(child.get())) out.push_back(l->getString());
    return out;
  }

  ArtifactScreens artifact;
  int bagRefreshes = 0;
};

}  // namespace artifacttest
