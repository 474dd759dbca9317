// Pictures of the feed and transfer screens over the bag a new account of the stand-in game server starts with,
// a few of its items made red: the feed screen after the auto-select, its picker, the transfer screen with a target
// chosen.
#include <gtest/gtest.h>

#include "items/screens_fixture.h"
#include "workshop/artifact/artifact_fixture.h"
#include "workshop/artifact/artifact_builders.h"
#include "workshop/workshop_builders.h"

namespace {

using nlohmann::json;

// The starter bag's quality-5 sword (instance 41, an artifact at level 2), its quality-4 sword (31) and plain
// items of qualities 1 and 2 without gems.
constexpr double kRedSword = 41, kSword4 = 31;

class ArtifactScreenshots : public screentest::ItemScreenshots {
 protected:
  void SetUp() override {
    ItemScreenshots::SetUp();
    wireArtifactScreens(artifact, workshopDeps(frame->deps(), &screens), screens.seams);
  }
  void TearDown() override {
    artifact.picker.MasterEquipFilterChangeExit();
    artifact.eat.MasterEquipEatLayerExit();
    artifact.inherit.MasterEquipInheritLayerExit();
    artifacttest::unloadArtifactSheets();
    ItemScreenshots::TearDown();
  }
  json equips() override {
    json list = starter["bag_equip"];
    for (json& e : list) {
      const double id = e.value("id", 0.0);
      if (id == 1 || id == 2 || id == 3 || id == 11 || id == 12) {
        e["master"] = {{"damage", 0.01}};
        e["master_level"] = id > 10 ? 2 : 1;
        e["master_exp"] = 1;
      }
      if (id == kSword4) {
        e["glyph"] = {{"hp", 0.03}};
        e["glyph_level"] = 1;
      }
      if (id == kRedSword) e["master_exp"] = 2;
    }
    return list;
  }
  void shootArtifact(const std::string& name) {
    run(0.3);
    EXPECT_TRUE(testing_support::matchesReference(*canvas->renderer(), "workshop/artifact/" + name));
  }
  ArtifactScreens artifact;
};

TEST_F(ArtifactScreenshots, FeedAfterTheAutoSelectItsPickerAndTransferWithATarget) {
  screens.detail.ItemDetailEnter(*bagRecord(kRedSword));
  tap(screens.detail.mItemDetailTunshi);
  tap(artifact.eat.mButtonAuto);
  shootArtifact("feed");
  // The sixth slot stayed empty: it opens the picker with the five chosen ticked.
  tap(artifact.eat.eatItemTable[5]);
  shootArtifact("picker");
  artifact.picker.onMasterEquipFilterChangeClose();
  artifact.eat.MasterEquipEatLayerExit();

  screens.detail.ItemDetailEnter(*bagRecord(kRedSword));
  tap(screens.detail.mItemDetailChuancheng);
  artifact.inherit.MasterEquipInheritLayerClearItem();
  artifact.inherit.setInheritEquipData(*bagRecord(kSword4));
  artifact.inherit.MasterEquipInheritLayerRefreshItem();
  shootArtifact("transfer");
}

}  // namespace
