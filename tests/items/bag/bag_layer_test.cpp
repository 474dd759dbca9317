// The bag tab: its build during the entering screen, the grid, the sort orders, the capacity label, the filter
// values, the two lists, and the icon patches that the player document's own bag operations make.
#include "items/bag/bag_layer.h"

#include <gtest/gtest.h>

#include "engine/scene/test_input.h"
#include "items/bag/bag_fixture.h"

namespace {

using bagtest::equip;
using bagtest::equipId;
using bagtest::stack;
using nlohmann::json;

constexpr float kW = 120;  // 600 / 5
constexpr float kViewHeight = 486;

class SixItems : public bagtest::BagInFrame {
 protected:
  json equips() override {
    json list = json::array();
    for (int i = 1; i <= 6; ++i) list.push_back(equip(i, equipId(i, 0)));
    return list;
  }
  json props() override {
    return json::array({stack(21, 100003, 40), stack(22, 101203, 2), stack(23, 100003, 5), stack(24, 100012, 1)});
  }
};

TEST_F(SixItems, BuiltOnceDuringTheEnteringScreenWithAnIconPerRecord) {
  EXPECT_TRUE(bag.isCreated);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "GameEnteringFinish"), calls.end());
  EXPECT_EQ(bag.iconCount(), 10u);
  for (const json& r : bagEquip()) {
    BagItem* i = icon(r);
    ASSERT_NE(i, nullptr) << r.dump();
    EXPECT_EQ(i->getParent(), bag.equipLayer);
    EXPECT_EQ(i->itemType, BAG_ITEM_TYPE_EQUIP);
    ASSERT_TRUE(i->scrollViewRect);
    EXPECT_EQ(*i->scrollViewRect, CommonScrollViewRect(*bag.bagEquipScroll));
  }
  for (const json& r : bagProp()) {
    ASSERT_NE(icon(r), nullptr);
    EXPECT_EQ(icon(r)->getParent(), bag.propLayer);
    EXPECT_EQ(icon(r)->itemType, BAG_ITEM_TYPE_THING);
  }
  // Later entries only lay out again: no icon is made anew.
  BagItem* first = icon(bagEquip()[0]);
  frame->ShowNew(1);
  frame->ShowNew(kBagTab);
  EXPECT_EQ(icon(bagEquip()[0]), first);
  EXPECT_EQ(bag.iconCount(), 10u);
}

// A document listing more records than a bag ever holds: the bag builds kBagIconsMost icons and keeps every
// record (before, one icon per record, however many the reply sent).
class OverfullBag : public bagtest::BagInFrame {
 protected:
  json props() override {
    json list = json::array();
    for (int i = 1; i <= static_cast<int>(kBagIconsMost) + 500; ++i) list.push_back(stack(i, 100003, 1));
    return list;
  }
};

TEST_F(OverfullBag, BuildsABoundedNumberOfIcons) {
  EXPECT_EQ(bag.iconCount(), kBagIconsMost);
  EXPECT_EQ(bagProp().size(), kBagIconsMost + 500);
}

TEST_F(SixItems, FiveColumnGridRowOneOnTop) {
  EXPECT_EQ(bag.GRID_WIDTH, kW);
  // All of quality 1 and grade 1: level 1 alike, so place decides: record i has place i.
  EXPECT_EQ(shownIds(), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(icon(bagEquip()[i])->getPosition(), (engine::Vec2{(i + 0.5f) * kW, 1.5f * 135})) << i;
  EXPECT_EQ(icon(bagEquip()[5])->getPosition(), (engine::Vec2{0.5f * kW, 0.5f * 135}));
  EXPECT_EQ(bag.equipLayer->getContentSize(), (engine::Size{600, kViewHeight}));
  EXPECT_FALSE(bag.bagEquipScroll->isTouchEnabled());
  EXPECT_EQ(offset(bag.bagEquipScroll), kViewHeight - 270);
  EXPECT_EQ(capacity(), "6/60");
}

TEST_F(SixItems, RemovingTheSixthMovesTheRowsAndOneOfFiveDoesNot) {
  const float before = offset(bag.bagEquipScroll);
  ASSERT_TRUE(userInfo->removeEquipByIdAndObj(6, HOLDER_BAG));
  bag.RefreshBagScrollLayer();
  EXPECT_EQ(offset(bag.bagEquipScroll), before + 135);
  EXPECT_EQ(capacity(), "5/60");
  ASSERT_TRUE(userInfo->removeEquipByIdAndObj(5, HOLDER_BAG));
  bag.RefreshBagScrollLayer();
  EXPECT_EQ(offset(bag.bagEquipScroll), before + 135);
  EXPECT_EQ(bag.iconCount(), 8u);
}

TEST_F(SixItems, PropsSortByPropIdThenInstanceId) {
  tap(bag.mEquipLayerThing);
  EXPECT_FALSE(bag.selectedEquip);
  EXPECT_TRUE(bag.bagItemScroll->isVisible());
  EXPECT_FALSE(bag.bagEquipScroll->isVisible());
  EXPECT_FALSE(bag.mBagLayerCapbility->isVisible());
  EXPECT_FALSE(bag.mboardCapacityBg->isVisible());
  EXPECT_TRUE(bag.mBagLayerEquipBtn->isEnabled());
  EXPECT_FALSE(bag.mEquipLayerThing->isEnabled());
  std::vector<double> ids;
  for (const json& s : bagProp()) ids.push_back(s["id"].get<double>());
  EXPECT_EQ(ids, (std::vector<double>{22, 24, 23, 21}));
  EXPECT_EQ(icon(bagProp()[0])->getPosition(), (engine::Vec2{0.5f * kW, 0.5f * 135}));
  EXPECT_EQ(icon(bagProp()[3])->getPosition(), (engine::Vec2{3.5f * kW, 0.5f * 135}));

  tap(bag.mBagLayerEquipBtn);
  EXPECT_TRUE(bag.selectedEquip);
  EXPECT_TRUE(bag.bagEquipScroll->isVisible());
  EXPECT_TRUE(bag.mBagLayerCapbility->isVisible());
  EXPECT_FALSE(bag.mBagLayerEquipBtn->isEnabled());
}

TEST_F(SixItems, FiltersHideAndShowAndTheLabelCountsWhatShows) {
  bag.refreshEquipList(99);
  EXPECT_EQ(bag.equipFilterSelectFlag, kEquipFilterAll);
  EXPECT_EQ(capacity(), "6/60");

  bag.refreshEquipList(3);
  bag.refreshEquipLayer();
  EXPECT_EQ(shownIds(), (std::vector<double>{3}));
  EXPECT_EQ(capacity(), "1/60");
  for (const json& r : bagEquip()) EXPECT_EQ(icon(r)->isVisible(), r["id"] == 3) << r["id"];
  EXPECT_EQ(icon(bagEquip()[2])->getPosition(), (engine::Vec2{0.5f * kW, 0.5f * 135}));

  bag.refreshEquipList(16);  // red items: none
  EXPECT_TRUE(shownIds().empty());
  EXPECT_EQ(capacity(), "0/60");
  bag.refreshEquipList(11);  // grade 1
  EXPECT_EQ(shownIds().size(), 6u);
  bag.refreshEquipList(kEquipFilterAll);
  EXPECT_EQ(capacity(), "6/60");
  for (const json& r : bagEquip()) EXPECT_TRUE(icon(r)->isVisible());
  // The filter stays across tab entries.
  bag.refreshEquipList(2);
  frame->ShowNew(1);
  frame->ShowNew(kBagTab);
  EXPECT_EQ(shownIds(), (std::vector<double>{2}));
}

TEST_F(SixItems, AGainPatchesTheBagAndALayoutPlacesIt) {
  // A fight reward: one item of equipment and more of a stack.
  json sword = equip(40, equipId(1, 4), 2);
  // The first stack of the essence, once sorted by prop id and instance id, is instance 23.
  json more = stack(23, 100003, 15);
  ASSERT_TRUE(userInfo->addProp(json::array({{{"prop_id", sword["prop_id"]}, {"num", 1}, {"obj", sword}},
                                             {{"prop_id", 100003}, {"num", 10}, {"obj", more}}})));
  json& added = bagEquip().back();
  BagItem* fresh = icon(added);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->getPositionX(), -100);
  // Outside the view, so it takes no tap until it is placed.
  EXPECT_FALSE(fresh->scrollViewRect->intersects(fresh->getWorldBoundingBox()));
  // The replaced stack kept its cell, which was redrawn.
  json* essence = userInfo->getPropByPropid(100003);
  ASSERT_NE(essence, nullptr);
  EXPECT_EQ((*essence)["id"], 23);
  EXPECT_EQ(icon(*essence)->itemCount->getString(), "x15");

  bag.RefreshBagScrollLayer();
  // Grade 3 beats the grade 1 items: first place.
  EXPECT_EQ(shownIds().front(), 40);
  EXPECT_EQ(icon(bagEquip()[0])->getPosition(), (engine::Vec2{0.5f * kW, 1.5f * 135}));
  EXPECT_EQ(capacity(), "7/60");
}

TEST_F(SixItems, AnAdditionWhileThePropsShowWaitsForTheEquipmentTab) {
  tap(bag.mEquipLayerThing);
  const auto before = bag.equipList;
  json sword = equip(41, equipId(2, 4), 3);
  userInfo->addEquipByObj(sword, HOLDER_BAG);
  bag.RefreshBagScrollLayer();
  EXPECT_EQ(bag.equipList, before);
  tap(bag.mBagLayerEquipBtn);
  EXPECT_EQ(shownIds().front(), 41);
}

TEST_F(SixItems, AReplacedRecordGetsAFreshIconInThePlaceOfTheOld) {
  json& third = bagEquip()[2];
  const json cell = third["bagBtn"];
  const engine::Vec2 at = icon(third)->getPosition();
  json refined = equip(3, equipId(3, 0));
  refined["strengthen"] = 7;
  refined["locked"] = 1;
  json* stored = userInfo->setEquipByIdAndObj(refined);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ((*stored)["bagBtn"], cell);
  BagItem* redrawn = icon(*stored);
  ASSERT_NE(redrawn, nullptr);
  EXPECT_EQ(redrawn->getPosition(), at);
  EXPECT_EQ(redrawn->itemPlusNumber->getString(), "+7");
  EXPECT_TRUE(redrawn->locksprite && redrawn->locksprite->isVisible());
  EXPECT_EQ(bag.iconCount(), 10u);
}

TEST_F(SixItems, SpendingAndRemovingTakeTheIconsAway) {
  userInfo->removepropByPropId(100012, 1);
  EXPECT_EQ(bag.iconCount(), 9u);
  EXPECT_EQ(userInfo->getPropByPropid(100012), nullptr);

  // removePropFromBag: by instance id; the whole amount removes the stack and its icon and still hands it back.
  auto ruby = bag.removePropFromBag(22, 2);
  ASSERT_TRUE(ruby);
  EXPECT_EQ((*ruby)["amount"], 0);
  EXPECT_EQ(bag.iconCount(), 8u);
  auto essence = bag.removePropFromBag(21, 15);
  ASSERT_TRUE(essence);
  EXPECT_EQ((*essence)["amount"], 25);
  const json& lowered = bagProp().back();  // instance 21 sorts last
  ASSERT_EQ(lowered["id"], 21);
  EXPECT_EQ(icon(lowered)->itemCount->getString(), "x25");
  EXPECT_FALSE(bag.removePropFromBag(999, 1));
  EXPECT_EQ(bagProp().size(), 2u);

  // Worn equipment has no icon of the bag: patches leave the bag alone.
  json worn = equip(70, equipId(4, 0));
  worn["obj"] = 1;
  bag.AddNewItem(worn);
  EXPECT_FALSE(worn.contains("bagBtn"));
}

class EmptyBag : public bagtest::BagInFrame {};

TEST_F(EmptyBag, HasNoRowsAndDoesNotScroll) {
  EXPECT_EQ(capacity(), "0/60");
  EXPECT_EQ(bag.equipLayer->getContentSize().height, kViewHeight);
  EXPECT_FALSE(bag.bagEquipScroll->isTouchEnabled());
  EXPECT_FALSE(bag.bagItemScroll->isTouchEnabled());
}

class ManyItems : public bagtest::BagInFrame {
 protected:
  json equips() override {
    json list = json::array();
    for (int i = 1; i <= 52; ++i) list.push_back(equip(i, equipId((i % 10) + 1, i % 11), i % 5));
    // An id the game data lacks: drawn as an unknown item among the others.
    list.push_back(equip(99, 299999));
    return list;
  }
};

TEST_F(ManyItems, ALongListScrollsAndKeepsItsPlaceWhenRowsCome) {
  ASSERT_TRUE(bag.bagEquipScroll->isTouchEnabled());
  const float rows = 11;  // 53 records
  EXPECT_EQ(bag.equipLayer->getContentSize().height, rows * 135);
  EXPECT_EQ(offset(bag.bagEquipScroll), kViewHeight - rows * 135);
  // The player scrolled three rows down; a new row above keeps those rows where they were on screen.
  bag.bagEquipScroll->setContentOffset({0, kViewHeight - rows * 135 + 3 * 135});
  for (int i = 0; i < 3; ++i) {
    json e = equip(100 + i, equipId(1, 0));
    userInfo->addEquipByObj(e, HOLDER_BAG);
  }
  bag.RefreshBagScrollLayer();
  EXPECT_EQ(offset(bag.bagEquipScroll), kViewHeight - 12 * 135 + 3 * 135);

  // A filter that leaves one row while the view stood far down brings the view back to the list's top.
  bag.refreshEquipList(1);
  bag.refreshEquipLayer();
  const float shown = static_cast<float>((bag.selectEquipCount + 4) / 5) * 135;
  ASSERT_LE(shown, kViewHeight);
  EXPECT_EQ(offset(bag.bagEquipScroll), kViewHeight - shown);

  BagItem* unknown = nullptr;
  for (const json& r : bagEquip())
    if (r["id"] == 99) unknown = icon(r);
  ASSERT_NE(unknown, nullptr);
  EXPECT_TRUE(unknown->unknownItem);
}

class SortedBag : public bagtest::BagInFrame {
 protected:
  json equips() override {
    json red = equip(4, equipId(1, 0));
    red["master"] = {{"hp", 0.1}};
    return json::array({equip(1, equipId(3, 0)), equip(2, equipId(1, 4), 2), equip(3, equipId(2, 4), 2), red,
                        equip(5, equipId(1, 2), 2), equip(6, equipId(1, 4), 2, {{"damage", 90}}),
                        // the same as 2: the lower id first
                        equip(7, equipId(1, 4), 2)});
  }
};

TEST_F(SortedBag, RedFirstThenGradeLevelPlaceScoreAndId) {
  const std::vector<double> order = {4, 6, 2, 7, 3, 5, 1};
  EXPECT_EQ(shownIds(), order);
  // With every item shown the bag's own list is sorted in place.
  std::vector<double> ids;
  for (const json& r : bagEquip()) ids.push_back(r["id"].get<double>());
  EXPECT_EQ(ids, order);
  // Filtered: a new list in the same order; the bag's list stays as it was.
  bag.refreshEquipList(1);
  EXPECT_EQ(shownIds(), (std::vector<double>{4, 6, 2, 7, 5}));
}

TEST(BagBeforeItsBuild, PatchesDoNothingButRemovePropFromBagStillChangesTheList) {
  BagLayer bag;
  json props = json::array({stack(1, 100003, 3)});
  json doc = {{"ret", 0}, {"data", {{"info", {{"bagslots", 10}}}, {"bag_prop", props}}}};
  GameData data;
  MultiLanTables lan;
  UserInfo info(data, lan);
  info.setUserInfo(doc);
  BagLayerDeps d;
  d.userInfo = [&info] { return &info; };
  bag.configure(d);
  json record = stack(2, 100003, 1);
  bag.AddNewItem(record);
  bag.UpdateItem(record);
  bag.RemoveItem(record);
  bag.RefreshBagScrollLayer();
  EXPECT_FALSE(record.contains("bagBtn"));
  auto left = bag.removePropFromBag(1, 3);
  ASSERT_TRUE(left);
  EXPECT_EQ((*left)["amount"], 0);
  EXPECT_TRUE(info.data()->at("bag_prop").empty());
}

}  // namespace

namespace {

// The filter, batch sell and expansion act on the equipment list: the props tab hides them with the capacity, the
// equipment tab brings them back, and the expansion reads as its caption, not as the layout's bare "+".
TEST_F(SixItems, TheEquipmentControlsStandOnlyOnTheEquipmentTab) {
  engine::Node* controls[] = {bag.mBagLayerCapbility, bag.mboardCapacityBg, bag.tools.mBagLayerEquipFilter,
                              bag.tools.mBagLayerBatchSell, bag.tools.mBagEnlargeBt};
  for (engine::Node* n : controls) ASSERT_NE(n, nullptr);
  EXPECT_EQ(bag.tools.mBagEnlargeBt->getTitle(), lan.MultiLan("bag_desc2"));
  EXPECT_NE(bag.tools.mBagEnlargeBt->getTitle(), "+");
  for (bool props : {true, false}) {
    tap(props ? bag.mEquipLayerThing : bag.mBagLayerEquipBtn);
    for (engine::Node* n : controls) EXPECT_EQ(n->isVisible(), !props) << n->getName() << (props ? " on props" : "");
  }
}

}  // namespace

namespace {

// The language tables with every caption key of the bag's two tool buttons told apart, so a caption shows which key
// it was read from (the shipped tables give two of them the same text).
class CaptionKeys : public bagtest::BagInFrame {
 protected:
  json document() override {
    json main = lan.stringTable();
    for (const char* key : {"bag_button_1", "bag_button_2", "bag_button_sell", "bag_button_filter"})
      main[key] = std::string("<") + key + ">";
    lan.setTables(lan.getLanguage(), main, lan.stringTableKH(), lan.stringTableName());
    return BagInFrame::document();
  }
};

TEST_F(CaptionKeys, TheBatchSellAndFilterButtonsReadTheirOwnCaptionKeys) {
  ASSERT_NE(bag.tools.mBagLayerBatchSell, nullptr);
  ASSERT_NE(bag.tools.mBagLayerEquipFilter, nullptr);
  EXPECT_EQ(bag.tools.mBagLayerBatchSell->getTitle(), "<bag_button_1>");
  EXPECT_EQ(bag.tools.mBagLayerEquipFilter->getTitle(), "<bag_button_2>");
}

}  // namespace
