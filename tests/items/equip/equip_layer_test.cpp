// The character equipment tab: its slots and panel, the better-item marks on the slots and the tab button, the
// wing button's gate and the edition avatars' rules.
#include "items/equip/equip_layer.h"

#include <gtest/gtest.h>

#include "core/data/edition_tables.h"
#include "engine/widgets/skeleton.h"
#include "items/equip/equip_avatar.h"
#include "items/screens_fixture.h"
#include "support/screen_bounds.h"
#include "ui/frame/tab_switch.h"

namespace {

using nlohmann::json;
using screentest::equip;
using screentest::equipId;
using screentest::ItemScreensTest;

// The lower figure is half the upper one, rounded up: 7 gives 3.5 and so 4, while 8 gives exactly
// 4. Attributes other than damage show a single number.
TEST(EquipPanel, DamageShowsItsLeastAndMost) {
  EXPECT_EQ(equipPanelValue("damage", 7), "4 - 7");
  EXPECT_EQ(equipPanelValue("damage", 8), "4 - 8");
  EXPECT_EQ(equipPanelValue("armor", 12), "12");
}

// The static rows' bases and growth carry fractions; the panels show whole points, rounded up as the computation
// rounds, and a sum's floating-point noise above a whole number is no extra point.
TEST(EquipPanel, AttributesShowWholePointsRoundedUp) {
  EXPECT_EQ(equipPanelValue("sta", 14.5), "15");
  EXPECT_EQ(equipPanelValue("tough", 18.5), "19");
  EXPECT_EQ(equipPanelValue("str", 31.2), "32");
  EXPECT_EQ(equipPanelValue("str", 0.1 + 0.2 + 29.7), "30");
  // Both ends are whole: 156.2 becomes 157, and its half, 78.1 or 78.5 depending on which is
  // rounded first, becomes 79 either way.
  EXPECT_EQ(equipPanelValue("damage", 156.2), "79 - 157");
}

// The index puts the male figure of a sect just before the female one: sect 1 male is 1, sect 2
// female is 4, sect 3 male is 5. Sect 0 falls to 0.
TEST(EditionAvatars, IndexAndDunWingTier) {
  EXPECT_EQ(avatarIndex(1, 2), 1);
  EXPECT_EQ(avatarIndex(2, 1), 4) << "sect 2 female";
  EXPECT_EQ(avatarIndex(3, 2), 5) << "sect 3 male";
  EXPECT_EQ(avatarIndex(0, 1), 0);
  struct Case {
    double level, wing;
    int tier;
  };
  // Below level 40 there is no wing, whatever the wing level. From 40 on, a tier reaches up to and
  // including its ten: 10 is still tier 1 and 11 is tier 2. Past 50 the result is 0 again, so
  // callers must expect no tier at the high end too.
  for (const Case& c : std::vector<Case>{{39, 30, 0}, {40, 0, 1}, {40, 10, 1}, {40, 11, 2}, {60, 30, 3},
                                        {60, 40, 4}, {60, 50, 5}, {60, 51, 0}})
    EXPECT_EQ(dunWingTier(c.level, c.wing), c.tier) << c.level << "/" << c.wing;
}

// Drives the tab through the frame, as a player switching tabs does, because its marks and the
// wing host are brought up to date on entering and leaving.
class EquipLayerTest : public ItemScreensTest {
 protected:
  // One item for place 1 and one for place 2, both in the bag. All slots are therefore empty until
  // a test moves an item to the player.
  json equips() override { return json::array({equip(20, equipId(1, 1)), equip(21, equipId(2, 1))}); }
  EquipLayer& tab() { return screens.tab; }
  void enter() {
    frame->ShowNew(kTabEquip);
    frame_();
  }
  bool tabButtonMarked() {
    // The mark on the frame's tab-3 button is the guide's; this fixture has no guide, so the list stands for it.
    return !tab().notePlaceTable.empty();
  }
};

TEST_F(EquipLayerTest, TheSlotsShowWhatThePlayerWears) {
  std::optional<json> r = userInfo->removeEquipByIdAndObj(21, HOLDER_BAG);
  userInfo->addEquipByObj(*r, HOLDER_PLAYER);
  enter();
  ASSERT_TRUE(tab().isCreated);
  EXPECT_TRUE(tab().shown());
  // The slot table is counted from 1 to EQUIP_MAX, so a slot's index is its place number, and the
  // item made for place 2 must appear in slot 2 alone.
  for (int n = 1; n <= EQUIP_MAX; ++n) {
    ASSERT_NE(tab().itemTable[n], nullptr);
    EXPECT_EQ(*tab().itemTable[n]->itemType, n == 2 ? BAG_ITEM_TYPE_EQUIP : BAG_ITEM_TYPE_EMPTY_EQUIP) << n;
  }
  EXPECT_EQ(tab().itemTable[2]->itemInfoTable["id"], 21);
  EXPECT_EQ(tab().mEquipActorName->getString(), "Lv.32 Aldric");
  EXPECT_EQ(tab().mEquipProperty[1]->getString(), text("attr_role_str") + ":");
  EXPECT_FALSE(tab().mEquipHonor->isVisible()) << "no title";
  // Changing the title in the document does not redraw the panel by itself. PropertyLabelRefresh
  // reads it again and shows the text honor_2.
  self()["title"] = 2;
  tab().PropertyLabelRefresh();
  EXPECT_TRUE(tab().mEquipHonor->isVisible());
  EXPECT_EQ(tab().mEquipHonor->getString(), khText("honor_2"));
}

// The slots stand close together: a worn item's level stays inside its slot's icon instead of running over the
// slot's lower frame.
TEST_F(EquipLayerTest, AWornItemsLevelStaysInsideItsSlot) {
  std::optional<json> r = userInfo->removeEquipByIdAndObj(21, HOLDER_BAG);
  userInfo->addEquipByObj(*r, HOLDER_PLAYER);
  enter();
  BagItem* worn = tab().itemTable[2];
  ASSERT_NE(worn, nullptr);
  ASSERT_NE(worn->itemLevel, nullptr);
  EXPECT_FALSE(worn->itemLevel->getString().empty());
  // The helper gives back what is drawn outside the icon's box. Comparing with an empty list,
  // rather than testing for emptiness, prints the offending entries when the test fails.
  EXPECT_EQ(testing_support::drawnOutside(*worn->itemLevel, worn->getWorldBoundingBox()), std::vector<std::string>{});
}

// Two things have to stay in step while the tab is shown: the list of noted places and the mark
// node on each slot. A place enters the list once even when added twice, so a single removal is
// enough to clear both.
TEST_F(EquipLayerTest, MarksOnTheSlotsComeAndGoWithTheNotedPlaces) {
  enter();
  tab().addNotePlace(3);
  EXPECT_NE(tab().itemTable[3]->noticeNode, nullptr);
  EXPECT_TRUE(tabButtonMarked());
  tab().addNotePlace(3);
  EXPECT_EQ(tab().notePlaceTable, std::vector<double>{3}) << "a place is noted once";
  tab().deleteNotePlace(5);
  EXPECT_EQ(tab().notePlaceTable, std::vector<double>{3}) << "removing a place not noted does nothing";
  tab().deleteNotePlace(3);
  EXPECT_EQ(tab().itemTable[3]->noticeNode, nullptr);
  EXPECT_FALSE(tabButtonMarked());
}

TEST_F(EquipLayerTest, AMarkAddedWhileTheTabIsHiddenShowsAtTheNextEntry) {
  // The tab is entered once first, so that its slots exist when the mark is added in hiding.
  enter();
  frame->ShowNew(kBagTab);
  frame_();
  EXPECT_FALSE(tab().shown());
  // While the tab is hidden the place goes into the list alone, and the next entry draws the marks
  // from that list.
  tab().addNotePlace(4);
  EXPECT_EQ(tab().itemTable[4]->noticeNode, nullptr);
  enter();
  EXPECT_NE(tab().itemTable[4]->noticeNode, nullptr);
}

TEST_F(EquipLayerTest, TheWingButtonOpensFromLevelFortyOnce) {
  enter();
  int made = 0;
  screens.seams.createWingLayer = [&made] {
    ++made;
    return std::make_unique<engine::Node>();
  };
  // Levels 39 and 40 are the two sides of the gate. Below it the press gives a note and the
  // factory is not called at all.
  self()["level"] = 39;
  press(tab().mEquipWingProperty);
  EXPECT_TRUE(noted("lb_wing_tishi"));
  EXPECT_EQ(made, 0);
  self()["level"] = 40;
  press(tab().mEquipWingProperty);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(tab().layerWing->isVisible());
  // Calls the opening directly while a wing screen is in the host. Without the check on the host,
  // a second screen would be stacked on the first.
  tab().openWing();
  EXPECT_EQ(made, 1) << "a second press while the host holds a wing screen does nothing";
  EXPECT_EQ(tab().layerWing->getChildrenCount(), 1u);
  // Leaving the tab removes the screen; the next entry hides the host.
  frame->ShowNew(kBagTab);
  frame_();
  EXPECT_EQ(tab().layerWing->getChildrenCount(), 0u);
  enter();
  EXPECT_FALSE(tab().layerWing->isVisible());
}

TEST_F(EquipLayerTest, TheVexFigureLoopsWindFromLevelForty) {
  struct Case {
    double level;
    const char* loop;
  };
  for (const Case& c : std::vector<Case>{{39, "animation"}, {40, "wind"}}) {
    AvatarNodes nodes;
    engine::Node host;
    host.setContentSize({300, 300});
    // The host layer has to be set and sized before the call. The figure comes back in
    // nodes.spineboy, and the arguments 2, 2 mean sect 2, male.
    nodes.lyUserBg = &host;
    playSpineAnimation(nodes, *edition, 2, 2, c.level);
    auto* figure = dynamic_cast<engine::Skeleton*>(nodes.spineboy);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->getCurrentAnimation(), c.loop) << c.level;
    EXPECT_EQ(figure->getFileName().find("Magician_man") != std::string::npos, true) << figure->getFileName();
  }
}

TEST_F(EquipLayerTest, RedrawingTheDunWingTwiceLeavesOneWing) {
  // The tables are built for this edition here, instead of using the fixture's own.
  EditionTables dun("DUN", "EN");
  AvatarNodes nodes;
  engine::Sprite body;
  body.setContentSize({300, 400});
  nodes.mEquipLayerBody = &body;
  playDunSpineAnimation(nodes, dun, 2, 1, 45, 12);
  // Draws the wing again on the same body, so the earlier one must be taken away first. Level 45
  // with wing level 12 is tier 2, which means there is a wing to draw.
  setDunWingSpineAnimation(nodes, dun, 2, 1, 45, 12);
  int wings = 0;
  // Counts by tag over all children, since looking up a single child by tag would not reveal a
  // second wing.
  for (const auto& c : body.getChildren()) wings += c->getTag() == kDunWingTag;
  EXPECT_EQ(wings, 1);
  auto* wing = dynamic_cast<engine::Skeleton*>(body.getChildByTag(kDunWingTag));
  ASSERT_NE(wing, nullptr);
  EXPECT_EQ(wing->getCurrentAnimation(), "wings3") << "sect 2 wings loop wings3";
}

}  // namespace
