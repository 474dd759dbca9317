// The tap dispatch of the item icons: what a tap on each of the 18 display types opens and the mark it clears,
// and the touch rule (taps switched off, a scroll view's rectangle, a hidden list, a touch that moved: a tap or a
// drag of the list).
#include <gtest/gtest.h>

#include <vector>

#include "engine/widgets/scroll_view.h"
#include "items/screens_fixture.h"

namespace {

using nlohmann::json;
using screentest::equip;
using screentest::equipId;
using screentest::ItemScreensTest;
using screentest::stack;

class ItemTapsTest : public ItemScreensTest {
 protected:
  json equips() override { return json::array({equip(20, equipId(1, 1)), equip(21, equipId(2, 1))}); }
  json props() override { return json::array({stack(31, 100013, 3), stack(32, 100701, 1)}); }

  // A free icon of that type and record on the scene, centred at (320, 480).
  BagItem* icon(int type, json record, json extra = nullptr) {
    auto made = BagItem::create();
    made->setItemType(type);
    made->setItemInfoTable(&record, std::move(extra));
    made->setPosition(320, 480);
    made->setTag(3);
    return scene->addChild(std::move(made), 1);
  }
  void tapAt(engine::Vec2 p) {
    engine::test_input::tap(p);
    frame_();
  }
  void closeAll() {
    screens.detail.ItemDetailExit();
    screens.prop.PropDetailExit();
    screens.wear.EquipFilterLayerExit();
  }
};

TEST_F(ItemTapsTest, EachDisplayTypeOpensItsScreen) {
  struct Case {
    int type;
    json record;
    json extra;
    std::vector<std::string> doorsWanted;
    const char* opens;  // "detail", "detail view", "prop", "prop shop", "wear", "" (a door or nothing)
  };
  const json e = *bagRecord(20);
  const json gem = {{"id", 41}, {"prop_id", 101101}, {"amount", 1}};
  const std::vector<Case> cases = {
      {BAG_ITEM_TYPE_EMPTY_EQUIP, {{"place", 1}}, nullptr, {}, "wear"},
      {BAG_ITEM_TYPE_EQUIP, e, nullptr, {}, "detail"},
      {BAG_ITEM_TYPE_THING, stack(31, 100013, 3), nullptr, {}, "prop"},
      {BAG_ITEM_TYPE_THING, stack(32, 100701, 1), nullptr, {"hero token 32"}, ""},
      {BAG_ITEM_TYPE_EMPTY_SLOT, {{"place", 1}}, nullptr, {"pore 3"}, ""},
      {BAG_ITEM_TYPE_EMPTY_MELTEQUIP, json::object(), nullptr, {"melt picker"}, ""},
      {BAG_ITEM_TYPE_MELTEQUIP, e, nullptr, {"melt remove 20"}, ""},
      {BAG_ITEM_TYPE_STONE, gem, nullptr, {"gem 41"}, ""},
      {BAG_ITEM_TYPE_EMPTY_EATEQUIP, json::object(), nullptr, {"artifact picker 901 1"}, ""},
      {BAG_ITEM_TYPE_EATEQUIP, e, nullptr, {"feed remove 20"}, ""},
      {BAG_ITEM_TYPE_EMPTY_INHERITEQUIP, json::object(), nullptr, {"artifact picker 902 2"}, ""},
      {BAG_ITEM_TYPE_INHERITEQUIP, e, nullptr, {"artifact picker 902 2"}, ""},
      {BAG_ITEM_TYPE_EMPTY_HERO_EQUIP, {{"place", 2}}, {{"id", 12}, {"role", 2}}, {}, "wear"},
      {BAG_ITEM_TYPE_HERO_EQUIP, e, nullptr, {}, "detail"},
      {BAG_ITEM_TYPE_THING_SHOP, stack(31, 100013, 3), nullptr, {}, "prop shop"},
      {BAG_ITEM_TYPE_PLAYER, e, nullptr, {}, ""},
      {BAG_ITEM_TYPE_EQUIP_DETAIL, e, nullptr, {}, "detail view"},
      {BAG_ITEM_TYPE_JEWEL_MANIA, gem, nullptr, {"jewel 41"}, ""},
      {BAG_ITEM_TYPE_GET_AWARD, {{"prop_id", 100013}, {"num", 2}}, nullptr, {}, "prop shop"},
  };
  for (const Case& c : cases) {
    doors.clear();
    BagItem* i = icon(c.type, c.record, c.extra);
    tapAt({320, 480});
    const std::string what = std::to_string(c.type);
    EXPECT_EQ(doors, c.doorsWanted) << what;
    const std::string opens = c.opens;
    EXPECT_EQ(screens.detail.isOpen(), opens.rfind("detail", 0) == 0) << what;
    if (opens == "detail") {
      EXPECT_TRUE(screens.detail.mItemDetailSuoding->isVisible()) << what;
    }
    if (opens == "detail view") {
      EXPECT_FALSE(screens.detail.mItemDetailSuoding->isVisible()) << what;
    }
    EXPECT_EQ(screens.prop.isOpen(), opens.rfind("prop", 0) == 0) << what;
    if (opens == "prop") {
      EXPECT_TRUE(screens.prop.mPropDetailOpen1->isVisible()) << what;
    }
    if (opens == "prop shop") {
      EXPECT_FALSE(screens.prop.mPropDetailOpen1->isVisible()) << what;
    }
    EXPECT_EQ(screens.wear.shown(), opens == "wear") << what;
    if (opens == "wear") {
      EXPECT_EQ(screens.wear.equipType, jsonx::numberOr(c.record, "place", 0)) << what;
      EXPECT_EQ(screens.wear.actorType, c.type == BAG_ITEM_TYPE_EMPTY_EQUIP ? 1 : 12) << what;
      EXPECT_EQ(screens.wear.roleType, c.type == BAG_ITEM_TYPE_EMPTY_EQUIP ? 1 : 2) << what;
    }
    closeAll();
    i->removeFromParent();
    frame_();
  }
}

TEST_F(ItemTapsTest, AHeroTokenMakesThePopupLayerFirstWhenThereIsNone) {
  // The frame's popup layer goes; the tap makes a new one on the scene.
  if (engine::Layer* layer = popups()) layer->removeFromParent();
  frame_();
  icon(BAG_ITEM_TYPE_THING, stack(32, 100701, 1));
  tapAt({320, 480});
  ASSERT_NE(existingPopupLayer(), nullptr);
  EXPECT_NE(existingPopupLayer()->getChildByName("HeroTokenLayer"), nullptr);
  EXPECT_FALSE(screens.prop.isOpen()) << "a hero token opens no prop detail";
}

TEST_F(ItemTapsTest, TappingABagItemClearsTheTabsMarkButKeepsTheNotes) {
  userAttr->compareEquipScore(*bagRecord(20));  // a bag item beats the empty weapon slot
  ASSERT_FALSE(userAttr->scoreNoteTable().empty());
  ASSERT_EQ(screens.tab.notePlaceTable, std::vector<double>{1});
  BagItem* i = bag.iconOf(*bagRecord(20));
  ASSERT_NE(i, nullptr);
  i->setItemNoteEffect(true);
  screens.taps.tap(*i);
  EXPECT_TRUE(screens.tab.notePlaceTable.empty());
  EXPECT_FALSE(userAttr->scoreNoteTable().empty()) << "the notes of a bag item stay";
  EXPECT_EQ(i->noticeNode, nullptr);
}

TEST_F(ItemTapsTest, TappingAWornItemClearsItsPlacesNotesAndMark) {
  userAttr->compareEquipScore(*bagRecord(20));
  std::optional<json> r = userInfo->removeEquipByIdAndObj(21, HOLDER_BAG);
  userInfo->addEquipByObj(*r, HOLDER_PLAYER);
  json worn = *userInfo->getEquipByIdAndObj(21, HOLDER_PLAYER);
  BagItem* i = icon(BAG_ITEM_TYPE_EQUIP, worn);
  // Worn at place 2; the note is of place 1: a tap on the place-1 slot clears it.
  i->setItemInfoTable(&worn);
  screens.taps.tap(*i);
  EXPECT_FALSE(userAttr->scoreNoteTable().empty()) << "another place's notes stay";
  BagItem* slot = icon(BAG_ITEM_TYPE_EMPTY_EQUIP, {{"place", 1}});
  screens.taps.tap(*slot);
  EXPECT_TRUE(userAttr->scoreNoteTable().empty());
  EXPECT_TRUE(screens.tab.notePlaceTable.empty());
}

TEST_F(ItemTapsTest, TheTouchRule) {
  BagItem* i = icon(BAG_ITEM_TYPE_THING, stack(31, 100013, 3));
  // Taps off when the touch begins: declined, even if switched on before it ends.
  i->setCanTouch(false);
  engine::test_input::touchBegan({320, 480});
  i->setCanTouch(true);
  engine::test_input::touchEnded({320, 480});
  frame_();
  EXPECT_FALSE(screens.prop.isOpen());
  // Taps on when it begins: it acts, though switched off meanwhile.
  engine::test_input::touchBegan({320, 480});
  i->setCanTouch(false);
  engine::test_input::touchMoved({323, 482});
  engine::test_input::touchEnded({323, 482});
  frame_();
  EXPECT_TRUE(screens.prop.isOpen());
  screens.prop.PropDetailExit();
  i->setCanTouch(true);
  // Outside the rectangle of its scroll view: declined.
  i->setScrollViewRect(engine::Rect{0, 0, 100, 100});
  tapAt({320, 480});
  EXPECT_FALSE(screens.prop.isOpen());
  // Hidden with its list: declined.
  i->setScrollViewRect(engine::Rect{0, 0, 640, 960});
  bag.bagItemScroll->setVisible(false);
  BagItem* inBag = bag.iconOf(bagProp()[0]);
  ASSERT_NE(inBag, nullptr);
  EXPECT_FALSE(inBag->takesTouchAt(inBag->convertToWorldSpace({50, 50})));
  EXPECT_TRUE(i->takesTouchAt({320, 480}));
}

// A finger that moved the bag's list is a drag, not a tap: only a touch that stayed within the distance a scroll
// view waits for before it scrolls opens the item, wherever it lifts.
TEST_F(ItemTapsTest, ATouchOnABagItemOpensItOnlyWhenItDidNotScrollTheList) {
  struct Gesture {
    const char* name;
    std::vector<engine::Vec2> moves;  // from the icon's centre, the last one where the finger lifts
    bool opens;
  };
  const float slop = engine::ScrollView::kDragThreshold;
  const std::vector<Gesture> gestures = {
      {"tap", {{0, 0}}, true},
      {"wobble below the distance", {{3, 2}, {-2, 3}}, true},
      {"drag that scrolls the list", {{0, 30}, {0, 80}}, false},
      {"drag back to where it began", {{0, 40}, {0, 0}}, false},
      {"one move exactly at the distance", {{slop, 0}}, false},
  };
  for (const Gesture& g : gestures) {
    SCOPED_TRACE(g.name);
    BagItem* i = bag.iconOf(*bagRecord(20));
    ASSERT_NE(i, nullptr);
    const engine::Vec2 at = i->convertToWorldSpace({50, 50});
    engine::test_input::touchBegan(at);
    for (size_t k = 0; k + 1 < g.moves.size(); ++k) engine::test_input::touchMoved(at + g.moves[k]);
    engine::test_input::touchMoved(at + g.moves.back());
    engine::test_input::touchEnded(at + g.moves.back());
    frame_();
    EXPECT_EQ(screens.detail.isOpen(), g.opens);
    if (g.opens) {
      EXPECT_EQ(screens.detail.itemInfo["id"], 20);
    }
    closeAll();
    run(2);  // the list comes back to rest before the next gesture
  }
}

}  // namespace
