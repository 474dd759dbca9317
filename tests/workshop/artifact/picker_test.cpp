// The feed and transfer picker: its candidates in each mode (the main item's other bonus field absent included),
// the ticks and the limit, what it hands back to the calling screen, and taps on rows and on tick buttons.
#include <gtest/gtest.h>

#include "items/picker/picker_row.h"
#include "workshop/artifact/artifact_fixture.h"

namespace {

using nlohmann::json;
using namespace workshoptest;
using namespace artifacttest;


class PickerTest : public ArtifactTest {
 protected:
  void SetUp() override {
    ArtifactTest::SetUp();
    userInfo->setGold(10000000);
  }
  // The main item 80 (an artifact, its glyph field absent), eight artifacts 81 to 88 of rising grade, a glyph item
  // 89, a locked 90 and a gemmed 91 artifact, a plain level-20 sword 92 and a worn plain sword 93 (see SetUp).
  json equips() override {
    json main = withMaster(equip(80, kSword1));
    main.erase("glyph");
    json list = json::array({main});
    for (int i = 0; i < 8; ++i) list.push_back(withMaster(equip(81 + i, kSword1, i / 2)));
    list.push_back(withGlyph(equip(89, kSword1)));
    json locked = withMaster(equip(90, kSword1));
    locked["locked"] = 1;
    json gemmed = withMaster(equip(91, kSword1));
    gemmed["stone"] = json::array({kAgi1});
    list.push_back(locked);
    list.push_back(gemmed);
    list.push_back(equip(92, kSword20));
    list.push_back(equip(93, kSword40));
    return list;
  }
  MasterEquipFilterChange& picker() { return artifact.picker; }
  std::vector<double> candidateIds() {
    std::vector<double> out;
    for (const json& e : picker().masterEquipList) out.push_back(e["id"].get<double>());
    return out;
  }
  int indexOf(double id) {
    for (std::size_t i = 0; i < picker().masterEquipList.size(); ++i)
      if (picker().masterEquipList[i]["id"] == id) return static_cast<int>(i);
    ADD_FAILURE() << "no candidate " << id;
    return -1;
  }
  bool ticked(double id) {
    const int i = indexOf(id);
    engine::Node* tick = i >= 0 ? picker().rows[static_cast<std::size_t>(i)]->getChildByTag(101) : nullptr;
    return tick && tick->isVisible();
  }
  // A tap on the row where it stands (it takes none outside the list's visible part).
  void tapRow(double id) {
    const int i = indexOf(id);
    if (i >= 0) press(picker().rows[static_cast<std::size_t>(i)]);
  }
  // The row's callback, as a tap on it would call it wherever it stands in the list.
  void toggleRow(double id) {
    const int i = indexOf(id);
    if (i >= 0) picker().MasterItemExternFun(*picker().rows[static_cast<std::size_t>(i)]);
  }
  void tapTick(double id) {
    const int i = indexOf(id);
    if (i >= 0) press(picker().tickButtons[static_cast<std::size_t>(i)]);
  }
};

TEST_F(PickerTest, AnEmptyFeedSlotListsWhatMayBeFedWeakestFirstEvenWithoutTheOtherBonusField) {
  artifact.eat.MasterEquipEatLayerEnter(*bagRecord(80));
  press(artifact.eat.eatItemTable[2]);
  ASSERT_TRUE(picker().isOpen());
  EXPECT_EQ(picker().masterFilterType, 1);
  // The grades rise two by two: 81 and 82 first; never the main item, the glyph item, the locked or gemmed ones,
  // the plain swords.
  EXPECT_EQ(candidateIds(), (std::vector<double>{81, 82, 83, 84, 85, 86, 87, 88}));
  ASSERT_EQ(picker().rows.size(), 8u);
  EXPECT_EQ(picker().rows[0]->getTag(), 0);
  EXPECT_GT(picker().rows[0]->getPosition().y, picker().rows[1]->getPosition().y) << "the first stands at the top";
}

// A document whose bag lists more artifacts than a bag holds: the feed picker lists the first kPickerRowsMost.
class CrowdedPicker : public PickerTest {
 protected:
  json equips() override {
    json list = PickerTest::equips();
    for (int i = 1; i <= static_cast<int>(kPickerRowsMost) + 100; ++i)
      list.push_back(withMaster(equip(1000 + i, kSword1)));
    return list;
  }
};

TEST_F(CrowdedPicker, TheFeedPickerListsAtMostTheCap) {
  artifact.eat.MasterEquipEatLayerEnter(*bagRecord(80));
  press(artifact.eat.eatItemTable[2]);
  ASSERT_TRUE(picker().isOpen());
  EXPECT_EQ(picker().masterEquipList.size(), kPickerRowsMost);
  EXPECT_EQ(picker().rows.size(), kPickerRowsMost);
}

TEST_F(PickerTest, SixAtMostAndTheOrderOfTicksBecomesTheSlotOrder) {
  artifact.eat.MasterEquipEatLayerEnter(*bagRecord(80));
  // The screen had slots 2 and 5 filled: the picker starts with them and shows the slots empty meanwhile.
  artifact.eat.setEatEquipData({*bagRecord(88), *bagRecord(87)});
  artifact.eat.MasterEquipEatLayerRefreshItem();
  picker().MasterEquipFilterChangeEnter(*bagRecord(80), 1);
  EXPECT_EQ(slotIds(), std::vector<double>(6, 0));
  EXPECT_TRUE(ticked(88));
  EXPECT_TRUE(ticked(87));
  tapRow(81);
  EXPECT_TRUE(ticked(81)) << "the top row takes a tap";
  tapRow(86);
  EXPECT_FALSE(ticked(86)) << "a row below the list's visible part takes none";
  tapTick(82);
  EXPECT_TRUE(ticked(82)) << "the tick button toggles once, the row does not hear it";
  for (double id : {83.0, 84.0}) toggleRow(id);
  EXPECT_EQ(picker().selection().size(), 6u);
  toggleRow(85);
  EXPECT_FALSE(ticked(85)) << "a seventh changes nothing";
  tapTick(82);
  EXPECT_FALSE(ticked(82));
  toggleRow(85);
  EXPECT_TRUE(ticked(85));
  picker().onMasterEquipFilterChangeClose();
  EXPECT_FALSE(picker().isOpen());
  EXPECT_EQ(slotIds(), (std::vector<double>{88, 87, 81, 83, 84, 85}));
  EXPECT_EQ(artifact.eat.MasterEatCost, 600);
}

TEST_F(PickerTest, TheTargetSlotListsItemsOfThePlaceFromTheBagAndEveryWearerAndTicksOne) {
  wearOnPlayer(93);
  json source = withGlyph(withMaster(*bagRecord(81)));
  *bagRecord(81) = source;
  artifact.inherit.MasterEquipInheritLayerEnter(*bagRecord(81));
  press(artifact.inherit.inheritItem);
  ASSERT_TRUE(picker().isOpen());
  EXPECT_EQ(picker().masterFilterType, 2);
  // Every place-1 item that lacks a bonus the source carries: the plain swords (93 worn) and the glyph item, locked
  // and gemmed ones included; best score first.
  std::vector<double> ids = candidateIds();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<double>{80, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93}));
  toggleRow(92);
  toggleRow(93);
  EXPECT_FALSE(ticked(92)) << "another row moves the tick";
  EXPECT_TRUE(ticked(93));
  picker().onMasterEquipFilterChangeClose();
  ASSERT_NE(artifact.inherit.inheritEquipData(), nullptr);
  EXPECT_EQ((*artifact.inherit.inheritEquipData())["id"], 93);
  EXPECT_GT(artifact.inherit.inheritCost, 0);
  // Again, and the ticked row once more: no target, cost 0.
  press(artifact.inherit.inheritItem);
  EXPECT_TRUE(ticked(93));
  EXPECT_EQ(artifact.inherit.inheritCost, 0) << "the screen shows no target while the picker holds it";
  toggleRow(93);
  EXPECT_FALSE(ticked(93));
  picker().onMasterEquipFilterChangeClose();
  EXPECT_EQ(artifact.inherit.inheritEquipData(), nullptr);
  EXPECT_EQ(artifact.inherit.inheritItem->itemType, BAG_ITEM_TYPE_EMPTY_INHERITEQUIP);
}

TEST_F(PickerTest, WithNoCandidatesTheButtonStillHandsBackTheStartingSelection) {
  artifact.eat.MasterEquipEatLayerEnter(*bagRecord(80));
  artifact.eat.setEatEquipData({*bagRecord(82), *bagRecord(81)});
  artifact.eat.MasterEquipEatLayerRefreshItem();
  // Locked since they were chosen: the picker lists none of them, yet the slots' choice is the selection it starts
  // from and hands back.
  for (double id = 81; id <= 88; ++id) (*bagRecord(id))["locked"] = 1;
  picker().MasterEquipFilterChangeEnter(*bagRecord(80), 1);
  EXPECT_TRUE(picker().rows.empty());
  EXPECT_EQ(slotIds(), std::vector<double>(6, 0)) << "the slots show empty while the picker holds them";
  // Opening again while open changes nothing.
  picker().MasterEquipFilterChangeEnter(*bagRecord(81), 2);
  EXPECT_EQ(picker().masterFilterType, 1);
  picker().onMasterEquipFilterChangeClose();
  EXPECT_EQ(slotIds(), (std::vector<double>{82, 81, 0, 0, 0, 0}));
}

}  // namespace
