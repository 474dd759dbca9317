// The wear and change pickers: what they offer a wearer, the level rule, the requests and what their replies move
// in the player document; a refused reply leaves it as it was.
#include <gtest/gtest.h>

#include "items/picker/equip_filter_layer.h"
#include "items/picker/picker_row.h"
#include "engine/scene/director.h"
#include "engine/scene/test_input.h"
#include "items/equip/equip_layer.h"
#include "login/guide/game_guide.h"
#include "login/login_builders.h"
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

// A document whose bag lists more rings than a bag can hold offers the first kPickerRowsMost of them.
class CrowdedPicker : public PickerTest {
 protected:
  json equips() override { return screentest::manyOf(static_cast<int>(kPickerRowsMost) + 100, equipId(7, 1)); }
};

TEST_F(CrowdedPicker, AtMostTheCapOfRowsIsOffered) {
  wear().EquipFilterLayerEnter(HOLDER_PLAYER, 7, 1);
  ASSERT_TRUE(wear().shown());
  EXPECT_EQ(wear().wearButtons.size(), kPickerRowsMost);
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

// The wear picker under the guide's equipment chain (its last step): the hand goes on the lowest row whose item
// the level rule lets the player wear, brought into view; with nothing wearable no hand comes, and the picker's
// close skips the chain for this login instead of sending the hand back to a slot that opens the same picker.
class GuidedPicker : public ItemScreensTest {
 protected:
  // Warrior weapons (place 1) of levels 60 to 100 with the best scores, a level-1 sword below them and a bare
  // level-50 one at the bottom; the player is level 30, so only the sword may be worn.
  json equips() override {
    json bag = json::array({equip(10, equipId(1, 0), 4, {{"damage", 500}}), equip(15, equipId(1, 5), 0, {{"damage", 1}})});
    for (int tier = 6; tier <= 10; ++tier) bag.push_back(equip(10 + tier, equipId(1, tier), 0, {{"damage", 90000}}));
    return bag;
  }
  GameGuide* screensGuide() override { return &guide; }
  void SetUp() override {
    ItemScreensTest::SetUp();
    attachGuideToFrame(guide, *frame);
    guide.IsHandGuideEnd = false;
    guide.IS_HAVE_GUIDE = true;
    guide.HandGuideStep = GUIDE_STEP_WEAR;
  }
  engine::Button* handOn() const {
    for (engine::Button* b : screens.wear.wearButtons)
      if (b && b->getChildByTag(HAND_EFFECT_TAG)) return b;
    return nullptr;
  }
  EquipFilterLayer& wear() { return screens.wear; }
  GameGuide guide;
};

TEST_F(GuidedPicker, TheHandGoesOnTheLowestRowThePlayerCanWearInView) {
  wear().EquipFilterLayerEnter(HOLDER_PLAYER, 1, 1);
  ASSERT_EQ(wear().wearButtons.size(), 7u);
  const json rows = userInfo->sortBagEquipByScore(1, 1);
  ASSERT_EQ(rows[5]["id"], 10) << "the sword is the row above the lowest";
  ASSERT_EQ(rows[6]["id"], 15);
  engine::Button* hand = handOn();
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand, wear().wearButtons[5]) << "not the lowest row, whose level-50 item the player cannot wear";
  EXPECT_FALSE(engine::director().events().reaches(*wear().wearButtons[0], engine::test_input::centerOf(*wear().wearButtons[0])))
      << "the list is taller than its view";
  EXPECT_TRUE(engine::director().events().reaches(*hand, engine::test_input::centerOf(*hand)))
      << "the pointed row stands in the list's view";
  press(hand);
  EXPECT_EQ(lastInterface(), "equip/load");
  EXPECT_EQ(lastItem("id"), "10");
}

TEST_F(GuidedPicker, WithNothingWearableNoHandComesAndTheCloseSkipsTheChain) {
  data()["bag_equip"].erase(0);  // the sword: what is left is 20 and more levels above the player
  wear().EquipFilterLayerEnter(HOLDER_PLAYER, 1, 1);
  ASSERT_EQ(wear().wearButtons.size(), 6u);
  EXPECT_EQ(handOn(), nullptr);
  press(wear().mButtonClose);
  EXPECT_FALSE(wear().shown());
  EXPECT_EQ(guide.HandGuideStep, 0) << "not back on the slot";
  EXPECT_EQ(guide.HandGuideValue & 1, 1) << "the equipment chain counts as done for this login";
  EXPECT_EQ(posts(), 0u) << "and is not reported";
}

// The server refuses the guided wear: the picker closed at the press, and a second press could only be refused
// again, so the equipment chain ends there for this login, unreported, instead of waiting on a gone button.
TEST_F(GuidedPicker, AWearTheServerRefusesSkipsTheChain) {
  wear().EquipFilterLayerEnter(HOLDER_PLAYER, 1, 1);
  press(handOn());
  ASSERT_EQ(lastInterface(), "equip/load");
  EXPECT_FALSE(wear().shown());
  const size_t sent = posts();
  answer(refused());
  EXPECT_EQ(guide.HandGuideStep, 0);
  EXPECT_EQ(guide.HandGuideValue & 1, 1) << "the equipment chain counts as done for this login";
  EXPECT_EQ(posts(), sent) << "and is not reported";
  EXPECT_EQ(worn(10), nullptr);
}

// The first slot already holds an item when the chain comes to it (a rerun whose completion report was lost): its
// press would open the item's detail, not the wear picker, and the hand would lead round for good. What the chain
// teaches is done: it ends at the tab, reported, and no hand stands on the slot.
TEST_F(GuidedPicker, AFirstSlotThatHoldsAnItemEndsTheChainAsDone) {
  std::optional<json> sword = userInfo->removeEquipByIdAndObj(10, HOLDER_BAG);
  ASSERT_TRUE(sword);
  userInfo->addEquipByObj(*sword, HOLDER_PLAYER);
  guide.initGuide();  // the progress the chain's end adds to
  guide.HandGuideStep = GUIDE_STEP_EMPTY_SLOT;
  frame->ShowNew(kTabEquip);
  frame_();
  ASSERT_TRUE(screens.tab.shown());
  EXPECT_EQ(*screens.tab.itemTable[1]->itemType, BAG_ITEM_TYPE_EQUIP);
  EXPECT_EQ(screens.tab.itemTable[1]->getChildByTag(HAND_EFFECT_TAG), nullptr);
  EXPECT_EQ(guide.HandGuideStep, 0);
  EXPECT_EQ(lastInterface(), "user/guide");
  EXPECT_EQ(lastItem("guide"), "1048576") << "chain A done";
}

}  // namespace
