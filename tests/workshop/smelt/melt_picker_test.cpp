// The melt picker: its candidates and preselection, the toggles and their cap, a drag that toggles nothing, the
// tick button, and what closing hands back to the melt slots.
#include <gtest/gtest.h>

#include "engine/scene/test_input.h"
#include "items/picker/picker_row.h"
#include "workshop/smelt/smelt_fixture.h"

namespace {

using nlohmann::json;
using namespace smelttest;
namespace ti = engine::test_input;
using engine::Vec2;

// Nine meltable items of rising grade and score (ids 1..9, id 1 the weakest) and one locked item.
class MeltPickerTest : public SmeltTest {
 protected:
  json equips() override {
    json list = json::array();
    for (int i = 1; i <= 9; ++i) {
      json e = equip(i, equipId(1 + (i % 6), 0), (i - 1) / 2);
      e["attr"] = {{"damage", 10 + i}};
      list.push_back(e);
    }
    list.push_back(screentest::locked(equip(10, equipId(1, 0))));
    return list;
  }
  EquipMeltFilterLayer& picker() { return smelt.picker; }
  void openMelt() {
    frame->seams.EquipMeltLayerEnter();
    frame_();
  }
  // Opens the picker the way a player does: a tap on an empty slot.
  void openPicker(std::size_t emptySlot) {
    melt().meltEquipDataTable[emptySlot].reset();
    melt().EquipMeltLayerRefreshItem();
    press(melt().meltItemTable[emptySlot]);
    ASSERT_TRUE(picker().isOpen());
  }
  MasterFilterItem* row(int index) { return picker().rows()[static_cast<std::size_t>(index - 1)]; }
  bool ticked(int index) { return row(index)->getChildByTag(kMeltTickTag)->isVisible(); }
  void close() { press(picker().mButtonOk); }
};

TEST_F(MeltPickerTest, ItListsEveryMeltableItemWeakestFirstWithTheSlotsTicked) {
  openMelt();
  melt().meltEquipDataTable = {1, std::nullopt, 3, std::nullopt, 5, std::nullopt};
  melt().EquipMeltLayerRefreshItem();
  openPicker(1);
  EXPECT_EQ(picker().candidates(), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(picker().picks(), (std::vector<double>{1, 3, 5}));
  EXPECT_TRUE(ticked(1) && ticked(3) && ticked(5));
  EXPECT_FALSE(ticked(2));
  EXPECT_EQ(slots(), std::vector<double>(6, 0)) << "the slots stay empty while the picker is open";
  // Read from the top, the first row is the weakest.
  EXPECT_GT(ti::centerOf(*row(1)).y, ti::centerOf(*row(2)).y);
  close();
  EXPECT_FALSE(picker().isOpen());
  EXPECT_EQ(slots(), (std::vector<double>{1, 3, 5, 0, 0, 0}));
}

// A document whose bag lists more meltable items than a bag holds: the picker lists the first kPickerRowsMost.
class CrowdedMeltPicker : public MeltPickerTest {
 protected:
  json equips() override { return screentest::manyOf(static_cast<int>(kPickerRowsMost) + 100, equipId(1, 0)); }
};

TEST_F(CrowdedMeltPicker, ItListsAtMostTheCap) {
  openMelt();
  openPicker(0);
  EXPECT_EQ(picker().candidates().size(), kPickerRowsMost);
  EXPECT_EQ(picker().rows().size(), kPickerRowsMost);
}

TEST_F(MeltPickerTest, UntickingAndTickingKeepsThePickedOrder) {
  openMelt();
  melt().meltEquipDataTable = {1, 2, 3, 4, std::nullopt, std::nullopt};
  melt().EquipMeltLayerRefreshItem();
  openPicker(5);
  picker().MeltItemExternFun(*row(2));
  picker().MeltItemExternFun(*row(6));
  EXPECT_FALSE(ticked(2));
  EXPECT_TRUE(ticked(6));
  close();
  EXPECT_EQ(slots(), (std::vector<double>{1, 3, 4, 6, 0, 0}));
}

TEST_F(MeltPickerTest, ASeventhPickIsIgnored) {
  openMelt();
  openPicker(0);
  EXPECT_EQ(picker().picks().size(), 5u) << "the five other automatic picks";
  picker().MeltItemExternFun(*row(9));
  ASSERT_EQ(picker().picks().size(), 6u);
  picker().MeltItemExternFun(*row(8));
  EXPECT_EQ(picker().picks().size(), 6u);
  EXPECT_FALSE(ticked(8));
  EXPECT_FALSE(noted("GEML_selectMeltEquip"));
}

TEST_F(MeltPickerTest, UntickingEverythingLeavesNothingToMelt) {
  openMelt();
  openPicker(0);
  for (int i = 1; i <= 9; ++i)
    if (picker().checkHasSelect(i) > 0) picker().MeltItemExternFun(*row(i));
  close();
  EXPECT_EQ(slots(), std::vector<double>(6, 0));
  press(melt().mButtonMelt);
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(noted("GEML_selectMeltEquip"));
}

TEST_F(MeltPickerTest, ATapOnARowTogglesItAndADragAcrossTheListTogglesNothing) {
  openMelt();
  melt().EquipMeltLayerClearItem();
  openPicker(0);
  ASSERT_TRUE(picker().picks().empty());
  // A row in view: the first row stands at the top of the list.
  const Vec2 first = ti::centerOf(*row(1)) - Vec2(100, 0);
  ti::tap(first);
  frame_();
  EXPECT_EQ(picker().picks(), std::vector<double>{1});
  // Drags that begin on rows and scroll the list, down and back up.
  ti::drag(first, first + Vec2(0, 200), 8);
  frame_();
  ti::drag(ti::centerOf(*row(2)) - Vec2(100, 0), ti::centerOf(*row(2)) - Vec2(100, 150), 8);
  frame_();
  EXPECT_EQ(picker().picks(), std::vector<double>{1});
}

TEST_F(MeltPickerTest, ATapOnTheTickButtonTogglesItsRowOnce) {
  openMelt();
  melt().EquipMeltLayerClearItem();
  openPicker(0);
  press(ti::findInScene("meltTick1"));
  EXPECT_EQ(picker().picks(), std::vector<double>{1});
  EXPECT_TRUE(ticked(1));
}

TEST_F(MeltPickerTest, OpeningAgainWhileOpenChangesNothing) {
  openMelt();
  openPicker(0);
  picker().MeltItemExternFun(*row(9));
  const std::vector<double> picks = picker().picks();
  picker().EquipMeltFilterLayerEnter();
  EXPECT_EQ(picker().picks(), picks);
}

class EmptyMeltPickerTest : public SmeltTest {
 protected:
  json equips() override { return json::array({screentest::locked(equip(10, equipId(1, 0)))}); }
};

TEST_F(EmptyMeltPickerTest, WithoutCandidatesATouchOnTheBackdropClosesThePickerAndThePopup) {
  frame->seams.EquipMeltLayerEnter();
  frame_();
  ASSERT_TRUE(melt().isOpen());
  press(melt().meltItemTable[0]);
  ASSERT_TRUE(smelt.picker.isOpen());
  EXPECT_TRUE(smelt.picker.rows().empty());
  ti::tap({10, 10});
  frame_();
  EXPECT_FALSE(smelt.picker.isOpen());
  EXPECT_FALSE(melt().isOpen());
}

}  // namespace
