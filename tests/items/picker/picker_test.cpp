// The wear and change pickers: what they offer a wearer, the level rule, the requests and what their replies move
// in the player document; a refused reply leaves it as it was.
#include <gtest/gtest.h>

#include "items/picker/equip_filter_layer.h"
#include "items/picker/picker_row.h"
#include "items/screens_fixture.h"

namespace {

using nlohmann::json;
using screentest::equip;
using screentest::equipId;
using screentest::ItemScreensTest;

TEST(WearLevel, TenAboveThePlayerIsTheMost) {
  const json row = {{"level", 40}};
  EXPECT_TRUE(wearLevelAllowed(&row, 30));
  EXPECT_FALSE(wearLevelAllowed(&row, 29));
  EXPECT_TRUE(wearLevelAllowed(nullptr, 1));
}

// Warrior weapons (place 1) of tiers 0, 2, 4 and 5 and two rings for any sect (place 7).
class PickerTest : public ItemScreensTest {
 protected:
  json equips() override {
    return json::array({equip(10, equipId(1, 0)), equip(11, equipId(1, 2)), equip(12, equipId(1, 4)),
                        equip(13, equipId(1, 5)), equip(15, equipId(7, 1)), equip(16, equipId(7, 1), 1)});
  }
  EquipFilterLayer& wear() { return screens.wear; }
  EquipFilterChange& change() { return screens.change; }
  engine::Button* wearButton(EquipFilterLayer& picker, size_t topIndex) { return picker.wearButtons.at(topIndex); }
};

TEST_F(PickerTest, TheWearPickerOffersThePlacesItemsOfTheSectBestFirst) {
  wear().EquipFilterLayerEnter(HOLDER_PLAYER, 1, 1);
  ASSERT_TRUE(wear().shown());
  EXPECT_EQ(wear().wearButtons.size(), 4u);
  EXPECT_FALSE(wear().mEquipFilterNoEquip->isVisible());
  // The best at the top: its row stands highest in the list.
  const json first = userInfo->sortBagEquipByScore(1, 1)[0];
  EXPECT_EQ(first["id"], 13);
  EXPECT_GT(wear().wearButtons[0]->getParent()->getPosition().y, wear().wearButtons[3]->getParent()->getPosition().y);
  EXPECT_EQ(wear().wearButtons.back()->getName(), "btEquipWear1") << "the lowest row's button";
  wear().EquipFilterLayerExit();
  wear().EquipFilterLayerEnter(12, 7, 3);
  EXPECT_EQ(wear().wearButtons.size(), 2u) << "items for any sect are offered to every wearer";
  wear().EquipFilterLayerExit();
  wear().EquipFilterLayerEnter(HOLDER_PLAYER, 4, 1);
  EXPECT_TRUE(wear().wearButtons.empty());
  EXPECT_TRUE(wear().mEquipFilterNoEquip->isVisible());
  EXPECT_EQ(wear().mEquipFilterNoEquip->getString(), text("EFC_noFitEquip"));
}

TEST_F(PickerTest, AnItemMoreThanTenLevelsAboveIsRefusedAndThePickerStays) {
  self()["level"] = 39;  // tier 5 is level 50
  wear().EquipFilterLayerEnter(HOLDER_PLAYER, 1, 1);
  press(wearButton(wear(), 0));
  EXPECT_TRUE(noted("EFC_note1"));
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(wear().shown());
}

TEST_F(PickerTest, WearingSendsLoadClosesAndTheReplyMovesTheRecord) {
  wear().EquipFilterLayerEnter(HOLDER_PLAYER, 1, 1);
  press(wearButton(wear(), 1));  // tier 4, level 40
  ASSERT_EQ(lastInterface(), "equip/load");
  EXPECT_EQ(lastItem("id"), "12");
  EXPECT_EQ(lastItem("obj"), "1");
  EXPECT_FALSE(wear().shown()) << "closed without waiting for the reply";
  answer(ok({{"id", 12}, {"obj", 1}}));
  EXPECT_EQ(bagRecord(12), nullptr);
  ASSERT_NE(worn(12), nullptr);
  EXPECT_EQ((*worn(12))["obj"], 1);
}

// Before, the worn item's better-item notes were dropped at the tap, so a refused or lost request lost them.
TEST_F(PickerTest, ARefusedLoadLeavesTheDocumentAndTheNotes) {
  userAttr->compareEquipScore(*bagRecord(12));
  const std::vector<ScoreNote> notes = userAttr->scoreNoteTable();
  ASSERT_FALSE(notes.empty());
  wear().EquipFilterLayerEnter(HOLDER_PLAYER, 1, 1);
  press(wearButton(wear(), 1));
  const json before = userInfo->getUserInfo();
  answer(refused());
  EXPECT_EQ(userInfo->getUserInfo(), before);
  EXPECT_EQ(userAttr->scoreNoteTable(), notes);
  // The same wear, answered: the notes go with the move.
  wear().EquipFilterLayerEnter(HOLDER_PLAYER, 1, 1);
  press(wearButton(wear(), 1));
  answer(ok({{"id", 12}, {"obj", 1}}));
  for (const ScoreNote& n : userAttr->scoreNoteTable()) EXPECT_NE(n.equipInfoid, 12) << n.hero;
}

TEST_F(PickerTest, AnUnloadedItemNoLongerInTheBagMovesNothing) {
  const json before = userInfo->getUserInfo();
  PickerDeps deps;
  deps.setView(frame->deps());
  equipLoaded(deps, ok({{"id", 999}, {"obj", 1}}), {999, HOLDER_PLAYER, std::nullopt});
  EXPECT_EQ(userInfo->getUserInfo()["data"]["bag_equip"], before["data"]["bag_equip"]);
  EXPECT_TRUE(userInfo->holderList(HOLDER_PLAYER)->empty());
}

TEST_F(PickerTest, TheChangePickerSwapsTheWornItemForTheChosenOne) {
  std::optional<json> r = userInfo->removeEquipByIdAndObj(10, HOLDER_BAG);
  userInfo->addEquipByObj(*r, HOLDER_PLAYER);
  change().EquipFilterChangeEnter(*worn(10));
  ASSERT_TRUE(change().shown());
  EXPECT_EQ(change().role, 1) << "the player's sect";
  EXPECT_EQ(change().wearButtons.size(), 3u) << "the three warrior weapons left in the bag";
  ASSERT_NE(change().equipedLayer, nullptr);
  EXPECT_GT(change().equipedLayer->getPosition().y, change().filterScroll->getPosition().y) << "the header on top";
  press(change().wearButtons[1]);  // tier 4
  ASSERT_EQ(lastInterface(), "equip/swap");
  EXPECT_EQ(lastItem("id"), "10");
  EXPECT_EQ(lastItem("obj_id"), "12");
  EXPECT_FALSE(change().shown());
  answer(ok({{"id", 10}, {"obj_id", 12}, {"obj", 1}}));
  EXPECT_NE(worn(12), nullptr);
  EXPECT_EQ(worn(10), nullptr);
  ASSERT_NE(bagRecord(10), nullptr);
  EXPECT_NE(bag.iconOf(*bagRecord(10)), nullptr) << "the item taken off has a bag icon";
}

TEST_F(PickerTest, ABagItemsChangePickerOffersOnlyItemsForAnySect) {
  // A bag item's own change picker (holder 0) offers only items for any sect.
  change().EquipFilterChangeEnter(*bagRecord(15));
  EXPECT_EQ(change().role, 0);
  EXPECT_EQ(change().wearButtons.size(), 2u);
}

}  // namespace
