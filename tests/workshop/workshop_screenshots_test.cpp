// Pictures of the workshop's popups over the bag a new account of the stand-in game server starts with: the
// strengthen popup, the refine popup with a lock set, the pores popup and its gem picker, the gem upgrade.
#include <gtest/gtest.h>

#include "items/screens_fixture.h"
#include "workshop/refine/refine_layer.h"
#include "workshop/workshop_builders.h"

namespace {

using nlohmann::json;

class WorkshopScreenshots : public screentest::ItemScreenshots {
 protected:
  void SetUp() override {
    ItemScreenshots::SetUp();
    engine::SpriteFrameCache::instance().loadSheet("Workshop");
    wireWorkshop(workshop, workshopDeps(frame->deps(), &screens), screens.seams);
  }
  void TearDown() override {
    workshop.strengthen.EquipStrengthenExit();
    workshop.stones.EquipStoneSetExit();
    workshop.upgrade.StoneUpGradeLayerExit();
    engine::SpriteFrameCache::instance().unloadSheet("Workshop");
    ItemScreenshots::TearDown();
  }
  void shootWorkshop(const std::string& name) {
    run(0.3);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "workshop/" + name));
  }
  WorkshopScreens workshop;
};

// The starter bag's sword of quality 4 (instance 31): three extras, +4, three pores holding two gems.
constexpr double kSword = 31;

TEST_F(WorkshopScreenshots, StrengthenAndRefine) {
  screens.detail.ItemDetailEnter(*bagRecord(kSword));
  tap(screens.detail.mItemDetailQianghua);
  shootWorkshop("strengthen/equip_strengthen");
  workshop.strengthen.EquipStrengthenExit();

  screens.detail.ItemDetailEnter(*bagRecord(kSword));
  tap(screens.detail.mItemDetailXilian);
  RefineLayer* refine = nullptr;
  for (const auto& child : popups()->getChildren())
    if (auto* r = dynamic_cast<RefineLayer*>(child.get())) refine = r;
  ASSERT_NE(refine, nullptr);
  refine->onClickChoose1(*refine);
  shootWorkshop("refine/refine_layer");
}

TEST_F(WorkshopScreenshots, PoresGemPickerAndGemUpgrade) {
  screens.detail.ItemDetailEnter(*bagRecord(kSword));
  tap(screens.detail.mItemDetailXiangqian);
  shootWorkshop("gems/equip_stone_set");
  workshop.stones.equipStoneFilterOpen();
  shootWorkshop("gems/gem_picker");
  workshop.stones.EquipStoneSetExit();
  data()["info"]["stone_luck"] = 30;
  for (const auto& s : bagProp())
    if (s["prop_id"] == 101404) workshop.upgrade.StoneUpGradeLayerEnter(s);
  shootWorkshop("gems/stone_upgrade");
}

}  // namespace
