// What each display type of the item icon draws from its record, the setters, the gem row, the marks and the
// artifact effects; records with missing, null and wrongly typed fields.
#include "items/icon/bag_item.h"

#include <gtest/gtest.h>

#include "core/data/constants.h"
#include "engine/scene/log.h"
#include "items/icon/equip_helper.h"
#include "items/items_fixture.h"
#include "ui/toolkit/text_helpers.h"
#include "login/guide/attention_marks.h"

namespace {

using itemstest::equipRecord;
using itemstest::kEmerald1;
using itemstest::kRuby3;
using itemstest::kSword;
using itemstest::propStack;
using nlohmann::json;

// Binds JSON records to icons of a given display type and reads back what was drawn: sprite frame
// names, label texts, child tags and positions. The fixture's `icon` sets the type first and the
// record second, then hands the icon to the scene, which keeps it alive while the test uses the
// reference. `frameOf` turns a missing or hidden sprite into "", and `textOf` does the same for a
// missing label, so an expected "" does not tell an absent part from an empty one. Where that
// difference matters, the tests compare the part's pointer with nullptr.
std::string frameOf(const engine::Sprite* s) { return s && s->isVisible() ? s->getSpriteFrameName() : ""; }
std::string textOf(const engine::Label* l) { return l ? l->getString() : ""; }

class BagItemTest : public itemstest::ItemsTest {
 protected:
  // Takes the record by value and binds its address, so whatever binding writes lands in this copy
  // and not in the test's own JSON. The type has to be set before the record, because the record
  // is drawn by the rules of the current type. The returned reference belongs to the scene and
  // dies when the icon is removed from it.
  BagItem& icon(int type, json record, json extra = nullptr) {
    auto made = BagItem::create();
    made->setItemType(type);
    made->setItemInfoTable(&record, std::move(extra));
    last = record;
    return *scene->addChild(std::move(made));
  }
  // Lists the frame names of the gem row in child order, which is pore order from the left. The
  // cast relies on the row holding nothing but sprites. An icon that never made a row and one
  // whose row was emptied both give an empty list.
  std::vector<std::string> marks(const BagItem& item) {
    std::vector<std::string> out;
    if (!item.slotLayer) return out;
    for (const auto& child : item.slotLayer->getChildren())
      out.push_back(static_cast<engine::Sprite*>(child.get())->getSpriteFrameName());
    return out;
  }
  // The bound copy, saved after binding, so tests can see what binding added to the record.
  json last;
};

TEST_F(BagItemTest, EmptySlotTypes) {
  struct Case {
    int type;
    std::string sprite, outline, back;
  };
  // An empty column means that the part is missing or hidden. The companion slot expects no
  // picture here because binding draws none for it; its picture is set from outside, as the
  // rebinding test shows.
  const std::vector<Case> cases = {
      {BAG_ITEM_TYPE_EMPTY_EQUIP, "board_baseboard.png", "frame_grey.png", ""},
      {BAG_ITEM_TYPE_EMPTY_SLOT, "", "", "board_drilling.png"},
      {BAG_ITEM_TYPE_EMPTY_MELTEQUIP, "board_empty.png", "frame_grey.png", ""},
      {BAG_ITEM_TYPE_EMPTY_EATEQUIP, "board_empty.png", "frame_grey.png", ""},
      {BAG_ITEM_TYPE_EMPTY_INHERITEQUIP, "board_empty.png", "frame_grey.png", ""},
      {BAG_ITEM_TYPE_EMPTY_HERO_EQUIP, "", "", ""},
      {BAG_ITEM_TYPE_PLAYER, "", "", ""},
  };
  for (const Case& c : cases) {
    // The record carries a place but no item, so level, strengthening and gem marks must stay
    // empty for these types.
    BagItem& i = icon(c.type, {{"place", 3}});
    EXPECT_EQ(frameOf(i.itemSprite), c.sprite) << c.type;
    EXPECT_EQ(frameOf(i.itemOutLine), c.outline) << c.type;
    EXPECT_EQ(frameOf(i.itemBack), c.back) << c.type;
    EXPECT_EQ(textOf(i.itemLevel), "") << c.type;
    EXPECT_EQ(textOf(i.itemPlusNumber), "") << c.type;
    EXPECT_TRUE(marks(i).empty()) << c.type;
  }
  // The reserved type draws nothing at all.
  EXPECT_EQ(icon(BAG_ITEM_TYPE_PLAYER, equipRecord(1, kSword)).getChildrenCount(), 0u);
}

TEST_F(BagItemTest, EquipmentDrawingOfEveryEquipmentType) {
  // Two extras make grade 3 (1 + 2), hence the blue frame below. Two pores with one gem give one
  // filled mark followed by one open mark.
  json e = equipRecord(5, kSword, {{"str", 1}, {"agi", 2}});
  e["strengthen"] = 4;
  e["locked"] = 1;
  e["slots"] = 2;
  e["stone"] = {kRuby3};
  // One record goes through six types, so a change that makes one of them draw equipment
  // differently fails here with the type number in the message.
  for (int type : {BAG_ITEM_TYPE_EQUIP, BAG_ITEM_TYPE_MELTEQUIP, BAG_ITEM_TYPE_EATEQUIP, BAG_ITEM_TYPE_INHERITEQUIP,
                   BAG_ITEM_TYPE_HERO_EQUIP, BAG_ITEM_TYPE_EQUIP_DETAIL}) {
    BagItem& i = icon(type, e);
    EXPECT_EQ(frameOf(i.itemSprite), "prop_200100.png") << type;
    EXPECT_EQ(frameOf(i.itemOutLine), "frame_blue.png") << type;  // two extras
    EXPECT_EQ(frameOf(i.locksprite), "icon_ smelting_lock.png") << type;
    EXPECT_EQ(textOf(i.itemPlusNumber), "+4") << type;
    EXPECT_EQ(textOf(i.itemLevel), "Lv1") << type;
    EXPECT_EQ(marks(i), (std::vector<std::string>{"equipgem_02.png", "equipgem_05.png"})) << type;
    EXPECT_EQ(textOf(i.itemName), "") << type;
    EXPECT_TRUE(last.contains("sData")) << "binding caches the static row on the caller's record";
  }
}

TEST_F(BagItemTest, EquipmentFrameCountsTheExtrasFromZero) {
  struct Case {
    json extra;
    std::string frame;
  };
  // The frame follows the number of keys: 0 grey, 1 green, 3 violet, 4 yellow; two keys, blue, are
  // covered by the test above. Null, an empty object and an empty array count as no extras.
  const std::vector<Case> cases = {
      {json(), "frame_grey.png"},
      {json::object(), "frame_grey.png"},
      {json::array(), "frame_grey.png"},
      {{{"str", 1}}, "frame_green.png"},
      {{{"str", 1}, {"int", 1}, {"agi", 1}}, "frame_violet.png"},
      {{{"str", 1}, {"int", 1}, {"agi", 1}, {"sta", 1}}, "frame_yellow.png"},
      {{{"str", 1}, {"int", 1}, {"agi", 1}, {"sta", 1}, {"hp", 1}}, ""},  // five: a fresh icon gets no frame
  };
  for (const Case& c : cases) {
    json e = equipRecord(1, kSword, c.extra);
    EXPECT_EQ(frameOf(icon(BAG_ITEM_TYPE_EQUIP, e).itemOutLine), c.frame) << c.extra.dump();
  }
  // A record without the key must behave like one with an empty map, so the field is erased here
  // and not set to null.
  json noExtra = equipRecord(1, kSword);
  noExtra.erase("extra");
  EXPECT_EQ(frameOf(icon(BAG_ITEM_TYPE_EQUIP, noExtra).itemOutLine), "frame_grey.png");
}

TEST_F(BagItemTest, StrengthenTextShowsZeroButNotAbsence) {
  // Zero is a value and is drawn as "+0"; the description text, in contrast, leaves a zero
  // strengthening out.
  EXPECT_EQ(textOf(icon(BAG_ITEM_TYPE_EQUIP, equipRecord(1, kSword)).itemPlusNumber), "+0");
  json e = equipRecord(1, kSword);
  e.erase("strengthen");
  EXPECT_EQ(icon(BAG_ITEM_TYPE_EQUIP, e).itemPlusNumber, nullptr) << "no value makes no label";
}

TEST_F(BagItemTest, PropDrawingAndItsBack) {
  struct Case {
    int type;
    int propId;
    std::string frame, back;
  };
  // 100003 essence (quality 2), 102111 a mastery book (ptype 16, quality 1), 101203 a gem (ptype 6).
  const std::vector<Case> cases = {
      {BAG_ITEM_TYPE_THING, 100003, "frame_green.png", ""},
      {BAG_ITEM_TYPE_THING, 102111, "frame_grey.png", "board_baseboard.png"},
      {BAG_ITEM_TYPE_THING_SHOP, 102111, "frame_grey.png", ""},
      {BAG_ITEM_TYPE_GET_AWARD, 102111, "frame_grey.png", ""},
      {BAG_ITEM_TYPE_THING, kRuby3, "frame_grey.png", "board_baseboard.png"},
      {BAG_ITEM_TYPE_THING_SHOP, kRuby3, "frame_grey.png", "board_baseboard.png"},
      {BAG_ITEM_TYPE_GET_AWARD, 100801, "frame_yellow.png", ""},
  };
  for (const Case& c : cases) {
    BagItem& i = icon(c.type, propStack(3, c.propId, 7));
    EXPECT_EQ(frameOf(i.itemSprite), "prop_" + std::to_string(c.propId) + ".png");
    EXPECT_EQ(frameOf(i.itemOutLine), c.frame) << c.type << " " << c.propId;
    EXPECT_EQ(frameOf(i.itemBack), c.back) << c.type << " " << c.propId;
    EXPECT_EQ(textOf(i.itemCount), "x7");
    EXPECT_EQ(textOf(i.itemName), text("prop_name_" + std::to_string(c.propId)));
  }
}

TEST_F(BagItemTest, GemTypes) {
  // A gem bound as a stone gets the same frame, picture and back as when bound as a plain thing.
  BagItem& stone = icon(BAG_ITEM_TYPE_STONE, propStack(3, kRuby3, 2));
  EXPECT_EQ(frameOf(stone.itemOutLine), "frame_grey.png");
  EXPECT_EQ(frameOf(stone.itemSprite), "prop_101203.png");
  EXPECT_EQ(frameOf(stone.itemBack), "board_baseboard.png");
  EXPECT_EQ(textOf(stone.itemCount), "x2");
  EXPECT_EQ(textOf(stone.itemName), "Lv.3 Ruby");
  // The gem event frames by the gem's attribute kind: 9 violet (ruby), 11 green (emerald).
  EXPECT_EQ(frameOf(icon(BAG_ITEM_TYPE_JEWEL_MANIA, propStack(3, kRuby3, 1)).itemOutLine), "frame_violet.png");
  EXPECT_EQ(frameOf(icon(BAG_ITEM_TYPE_JEWEL_MANIA, propStack(3, kEmerald1, 1)).itemOutLine), "frame_green.png");
  // Another kind leaves the frame as it was.
  BagItem& other = icon(BAG_ITEM_TYPE_JEWEL_MANIA, propStack(3, 100003, 1));
  // The icon is fresh, so an untouched frame means that no outline sprite was made at all.
  EXPECT_EQ(other.itemOutLine, nullptr);
}

TEST_F(BagItemTest, CountLevelAndLockSetters) {
  // The count rule depends on the display type: a prop shows "x1", while equipment leaves a count
  // of 1 blank and starts showing it at higher counts, as with "x3" below.
  BagItem& prop = icon(BAG_ITEM_TYPE_THING, propStack(1, 100003, 1));
  EXPECT_EQ(textOf(prop.itemCount), "x1");
  // Zero and no value both clear a label that already exists, so a reused icon does not keep the
  // old count.
  prop.setItemCount(0);
  EXPECT_EQ(textOf(prop.itemCount), "");
  prop.setItemCount(std::nullopt);
  EXPECT_EQ(textOf(prop.itemCount), "");

  BagItem& equip = icon(BAG_ITEM_TYPE_EQUIP, equipRecord(1, kSword));
  equip.setItemCount(1);
  EXPECT_EQ(textOf(equip.itemCount), "");
  equip.setItemCount(3);
  EXPECT_EQ(textOf(equip.itemCount), "x3");
  equip.setItemLevel(0);
  EXPECT_EQ(textOf(equip.itemLevel), "");
  equip.setLock(1);
  EXPECT_EQ(frameOf(equip.locksprite), "icon_ smelting_lock.png");
  equip.setLock(0);
  EXPECT_EQ(frameOf(equip.locksprite), "");
  // With the lock sprite already made, no value hides it just as 0 does.
  equip.setLock(std::nullopt);
  EXPECT_EQ(frameOf(equip.locksprite), "");
  equip.setItemLeft("3 left");
  EXPECT_EQ(textOf(equip.itemLeft), "3 left");
  equip.setItemName(std::nullopt);
  EXPECT_EQ(equip.itemName, nullptr) << "a setter given no value never makes its part";
}

TEST_F(BagItemTest, GemRow) {
  BagItem& i = icon(BAG_ITEM_TYPE_EQUIP, equipRecord(1, kSword));
  // The first argument is the number of pores and the second the gems in them. Three pores with
  // one ruby give the ruby's mark and two open ones.
  i.setItemStone(3, json::array({kRuby3}));
  EXPECT_EQ(marks(i), (std::vector<std::string>{"equipgem_02.png", "equipgem_05.png", "equipgem_05.png"}));
  // The row is 18 wide per pore: 3 x 18 = 54. Tags start at 1, so the mark with tag 3 sits at x =
  // (3 - 1) x 18 = 36, and y = 9 is half the row's height.
  EXPECT_EQ(i.slotLayer->getContentSize(), (engine::Size{54, 18}));
  EXPECT_EQ(i.slotLayer->getPosition(), (engine::Vec2{50, 10}));
  const auto& first = i.slotLayer->getChildren().front();
  EXPECT_EQ(first->getTag(), 1);
  EXPECT_EQ(first->getScale(), 0.75f);
  EXPECT_EQ(i.slotLayer->getChildByTag(3)->getPosition(), (engine::Vec2{36, 9}));
  // Setting the row again replaces the old marks and does not add to them, so zero pores leave
  // nothing behind.
  i.setItemStone(0, json());
  EXPECT_TRUE(marks(i).empty());
  // More gems than pores: the rest have no mark; an unknown gem leaves its pore open.
  i.setItemStone(1, json::array({kEmerald1, kRuby3}));
  EXPECT_EQ(marks(i), (std::vector<std::string>{"equipgem_01.png"}));
  i.setItemStone(2, json::array({itemstest::kNoSuchProp}));
  EXPECT_EQ(marks(i), (std::vector<std::string>{"equipgem_05.png", "equipgem_05.png"}));
  // A null pore count is taken as zero.
  i.setItemStone(json(), json());
  EXPECT_TRUE(marks(i).empty());
}

TEST_F(BagItemTest, OutlineByGrade) {
  BagItem& i = icon(BAG_ITEM_TYPE_EQUIP, equipRecord(1, kSword));
  // Grades outside the range and fractions fall back to grey: 0 is too low, 7 too high, and 2.5 is
  // not rounded to a neighbour.
  for (double g : {0.0, 7.0, 2.5}) {
    i.setEquipOutLine(g);
    EXPECT_EQ(frameOf(i.itemOutLine), "frame_grey.png") << g;
  }
  // Grade 6 is still accepted here and shares the yellow frame, unlike five extras on a fresh
  // record, which give no frame.
  i.setEquipOutLine(6);
  EXPECT_EQ(frameOf(i.itemOutLine), "frame_yellow.png");
  i.setEquipOutLine(3);
  EXPECT_EQ(frameOf(i.itemOutLine), "frame_blue.png");
}

TEST_F(BagItemTest, AttentionMarkSurvivesRebinding) {
  BagItem& i = icon(BAG_ITEM_TYPE_EQUIP, equipRecord(1, kSword));
  // Switching the mark off on an icon that has none must not create the node.
  i.setItemNoteEffect(false);
  EXPECT_EQ(i.noticeNode, nullptr);
  i.setItemNoteEffect(true);
  i.setItemNoteEffect(true);
  // Counts the direct children by tag, because asking whether a mark exists would not reveal a
  // second one left by the repeated call.
  int marksFound = 0;
  for (const auto& c : i.getChildren()) marksFound += c->getTag() == GUIDE_EFFECT_TAG;
  EXPECT_EQ(marksFound, 1);
  // The mark belongs to the icon and not to the item it shows: changing type and record keeps it,
  // and it goes when it is switched off explicitly.
  i.setItemType(BAG_ITEM_TYPE_EMPTY_EQUIP);
  i.setItemInfoTable(json{{"place", 1}});
  EXPECT_TRUE(hasAttentionMark(i));
  i.setItemNoteEffect(false);
  EXPECT_FALSE(hasAttentionMark(i));
}

TEST_F(BagItemTest, ArtifactAndGlyphEffects) {
  // First is the artifact effect and second the glyph one, both looked up by tag among the icon's
  // children.
  auto effects = [](const engine::Node& n) {
    return std::pair<bool, bool>{n.getChildByTag(MASTER_EFFECT_TAG) != nullptr,
                                 n.getChildByTag(D_MASTER_EFFECT_TAG) != nullptr};
  };
  json artifact = equipRecord(1, kSword);
  artifact["master"] = {{"hp", 0.1}};
  BagItem& i = icon(BAG_ITEM_TYPE_EQUIP, artifact);
  EXPECT_EQ(effects(i), (std::pair<bool, bool>{true, false}));
  // Passing false removes the effect although the record still has its artifact map.
  SetEquipMasterEffect(i, artifact, false);
  EXPECT_EQ(effects(i), (std::pair<bool, bool>{false, false}));

  json both = artifact;
  both["glyph"] = {{"hp", 0.1}};
  EXPECT_EQ(effects(icon(BAG_ITEM_TYPE_EQUIP, both)), (std::pair<bool, bool>{true, true}));
  // An empty map is present but gives no bonus, so it must not light the effect; a plain check for
  // the key would.
  json emptyMap = equipRecord(1, kSword);
  emptyMap["master"] = json::object();
  EXPECT_EQ(effects(icon(BAG_ITEM_TYPE_EQUIP, emptyMap)), (std::pair<bool, bool>{false, false}));
  EXPECT_EQ(effects(icon(BAG_ITEM_TYPE_EQUIP, equipRecord(1, kSword))), (std::pair<bool, bool>{false, false}));
}

TEST_F(BagItemTest, RebindingToAnEmptyTypeClearsWhatTheItemDrew) {
  json e = equipRecord(1, kSword);
  e["locked"] = 1;
  e["slots"] = 2;
  e["stone"] = {kRuby3, kEmerald1};
  e["master"] = {{"hp", 0.1}};
  BagItem& i = icon(BAG_ITEM_TYPE_INHERITEQUIP, e);
  // Stops the test if nothing was drawn, since the checks for cleared parts below would then pass
  // without proving anything.
  ASSERT_EQ(marks(i).size(), 2u);
  // Lists reuse icons, so binding an empty type has to undo the gem row, the lock, the item
  // picture and the artifact effect left by the former item.
  i.setItemType(BAG_ITEM_TYPE_EMPTY_INHERITEQUIP);
  i.setItemInfoTable(json{{"place", 1}});
  EXPECT_TRUE(marks(i).empty());
  EXPECT_EQ(frameOf(i.locksprite), "");
  EXPECT_EQ(frameOf(i.itemSprite), "board_empty.png");
  EXPECT_EQ(i.getChildByTag(MASTER_EFFECT_TAG), nullptr);
  // The companion slot keeps its main picture and frame.
  i.setItemSprite("Ally_zb_1.png");
  i.setItemType(BAG_ITEM_TYPE_EMPTY_HERO_EQUIP);
  // The second argument is kept on the icon as `extraData`; here it carries the companion the slot
  // belongs to.
  i.setItemInfoTable(json{{"place", 1}}, json{{"id", 11}, {"role", 1}});
  EXPECT_EQ(frameOf(i.itemSprite), "Ally_zb_1.png");
  EXPECT_EQ(i.extraData["id"], 11);
}

TEST_F(BagItemTest, UnknownItemsDrawTheirOwnPictureAndAreLoggedOnce) {
  std::vector<std::string> logged;
  // The sink writes into a local vector by reference, so it has to be reset before the test
  // returns.
  engine::setLogSink([&](const std::string& l) { logged.push_back(l); });
  // Six bindings of the same unknown id, three as a prop and three as equipment, must leave
  // exactly one log line. The count, the grey frame and the fallback name are still drawn.
  for (int n = 0; n < 3; ++n) {
    BagItem& prop = icon(BAG_ITEM_TYPE_THING, propStack(1, 987654, 4));
    EXPECT_TRUE(prop.unknownItem);
    EXPECT_EQ(frameOf(prop.itemSprite), kUnknownItemFrame);
    EXPECT_FALSE(prop.itemSprite->isPlaceholder());
    EXPECT_EQ(textOf(prop.itemName), text(kUnknownItemKey));
    EXPECT_EQ(textOf(prop.itemCount), "x4");
    BagItem& equip = icon(BAG_ITEM_TYPE_EQUIP, equipRecord(2, 987654));
    EXPECT_EQ(frameOf(equip.itemSprite), kUnknownItemFrame);
    EXPECT_EQ(frameOf(equip.itemOutLine), "frame_grey.png");
  }
  engine::setLogSink({});
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "prop not found 987654"), 1);
}

TEST_F(BagItemTest, EveryPropOfTheGameDataHasAPictureOfTheSheet) {
  for (const json& row : gameData.getGameDataTable()["prop"]) {
    // Equipment rows need an equipment record and type; the other rows are bound as plain stacks.
    const bool equipment = row["ptype"] == PROP_TYPE_EQUIP;
    BagItem& i = icon(equipment ? BAG_ITEM_TYPE_EQUIP : BAG_ITEM_TYPE_THING,
                      equipment ? equipRecord(1, row["id"].get<int>()) : propStack(1, row["id"].get<int>(), 2));
    ASSERT_NE(i.itemSprite, nullptr);
    EXPECT_FALSE(i.itemSprite->isPlaceholder()) << row["id"];
    ASSERT_NE(i.itemOutLine, nullptr);
    EXPECT_FALSE(i.itemOutLine->isPlaceholder()) << row["id"];
    // Keeps the scene from filling up with one icon per row; the reference `i` is dead after this.
    scene->removeChild(&i);
  }
}

TEST_F(BagItemTest, BrokenRecordsDrawSomethingSaneInEveryType) {
  // Runs from no record at all through null fields and wrong types to numbers that do not fit an
  // int, such as 1e300 pores, and a cached row that is a string.
  const std::vector<json> records = {
      json(),
      json::array({1, 2}),
      json::object(),
      {{"prop_id", nullptr}, {"amount", nullptr}, {"extra", nullptr}, {"stone", nullptr}, {"slots", nullptr}},
      {{"prop_id", "200100"}, {"amount", "x"}, {"extra", 5}, {"slots", "2"}, {"stone", {{"a", 1}}}, {"locked", "1"}},
      {{"prop_id", kSword}, {"attr", 5}, {"extra", "lots"}, {"slots", 1e300}, {"stone", {"a", nullptr, -1}},
       {"strengthen", "9"}, {"master", 3}, {"glyph", json::array()}},
      {{"prop_id", kRuby3}, {"amount", -1e18}, {"slots", -4}, {"sData", "not a row"}},
  };
  for (int type = 0; type < kBagItemTypeCount; ++type) {
    for (const json& r : records) {
      auto made = BagItem::create();
      made->setItemType(type);
      // The extra data is a string where an object is expected, so that argument is broken too.
      made->setItemInfoTable(r, json("extra"));
      made->setMasterEffect();
      // No grade counts as 0. The grade must stay at 5 or below whatever the fields hold.
      EXPECT_LE(made->getItemGrade().value_or(0), 5) << type << " " << r.dump();
      if (made->itemSprite) {
        EXPECT_FALSE(made->itemSprite->isPlaceholder()) << type << " " << r.dump();
      }
    }
  }
}

TEST_F(BagItemTest, TheToolkitFactoryMakesItemIcons) {
  // The factory returns a toolkit type, so the cast proves that an item icon is behind it.
  auto made = CreateBagItem();
  ASSERT_NE(dynamic_cast<BagItem*>(made.get()), nullptr);
  EXPECT_EQ(made->getContentSize(), (engine::Size{100, 100}));
  EXPECT_EQ(made->getAnchorPoint(), (engine::Vec2{0.5f, 0.5f}));
  json e = equipRecord(1, kSword);
  e["slots"] = 2;
  e["stone"] = {kRuby3};
  // Binds the record in the same call: of the two pores, one holds the ruby, so its mark appears
  // once.
  auto picture = CreateEquipByInfo(e);
  EXPECT_EQ(uitest::spritesWithFrame(*picture, "equipgem_02.png").size(), 1u);
}

}  // namespace
