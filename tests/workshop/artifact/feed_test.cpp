// The feed screen: what it shows of the main item, the auto-select and the slots, the cost and the refusals
// before any request, and the road of one feed from the press to the redraws, for a bag item and a worn one.
#include <gtest/gtest.h>

#include "workshop/artifact/artifact_fixture.h"
#include "core/data/constants.h"

namespace {

using nlohmann::json;
using namespace workshoptest;
using namespace artifacttest;


class FeedTest : public ArtifactTest {
 protected:
  // The main item 40 (static level 1, an artifact at level 1 and no glyph field at all), and the bag around it:
  // artifacts of grades 1 to 3, a glyph item, an item of both kinds, a locked and a gemmed artifact, a plain item.
  json equips() override {
    json main = withMaster(equip(40, kSword1), 1);
    main.erase("glyph");
    json locked = withMaster(equip(47, kSword1), 1);
    locked["locked"] = 1;
    json gemmed = withMaster(equip(48, kSword1), 1);
    gemmed["stone"] = json::array({kAgi1});
    return json::array({main, withMaster(equip(41, kSword1, 2), 3, 2), withGlyph(equip(42, kSword1), 2),
                        withGlyph(withMaster(equip(43, kSword1), 1), 1), withMaster(equip(44, kSword1, 1), 1),
                        withMaster(equip(45, kSword20), 2), withMaster(equip(46, kSword1), 1), locked, gemmed,
                        withMaster(equip(49, kSword40, 1), 1), withMaster(equip(50, kSword1, 3), 1), equip(51, kSword1)});
  }
  MasterEquipEatLayer& eat() { return artifact.eat; }
  void openFromDetail(const json& record) {
    screens.detail.ItemDetailEnter(record);
    press(screens.detail.mItemDetailTunshi);
  }
  json fedReply(json main, std::vector<json> fed, double gold) {
    return ok({{"equip", std::move(main)}, {"swallow_equip", fed}, {"gold", gold}});
  }
};

TEST_F(FeedTest, TheDevourButtonOpensItForTheItemWithItsLevelsAndBonuses) {
  openFromDetail(*bagRecord(40));
  ASSERT_TRUE(eat().isOpen());
  EXPECT_FALSE(screens.detail.isOpen());
  EXPECT_EQ(eat().mMasterEatLevel->getString(), text("eat_desc1") + "Lv1");
  EXPECT_EQ(eat().mMasterEatExp->getString(), text("eat_desc2") + "0/1");
  EXPECT_EQ(eat().mMasterEatLevel->getColor(), COLOR_CYAN);
  EXPECT_TRUE(showing(eat().MasterEatPer));
  EXPECT_FALSE(showing(eat().mGlyphEatLevel)) << "no glyph: its lines and bar are hidden";
  EXPECT_FALSE(showing(eat().GlyphEatPer));
  EXPECT_EQ(eat().mMasterEquipEatCost->getString(), text("desc_need_gold") + "0(" + text("desc_now_have") + "152300)");
  EXPECT_FALSE(eat().eatSelectItem->canTouch);
  EXPECT_EQ(slotIds(), std::vector<double>(6, 0));
  ASSERT_NE(eat().mMasterEatBonus, nullptr);
  ASSERT_EQ(eat().mMasterEatBonus->getChildren().size(), 1u);
  EXPECT_NE(uitest::labelWithText(*eat().mMasterEatBonus, text("attr_artifact_damage") + " +5%"), nullptr);
  // A second opening while it is open changes nothing.
  eat().MasterEquipEatLayerEnter(*bagRecord(41));
  EXPECT_EQ((*eat().selectEquipMaster())["id"], 40);
}

TEST_F(FeedTest, TheAutoSelectTakesTheSixWeakestThatShareAKindAndSortsTheBag) {
  eat().MasterEquipEatLayerEnter(*bagRecord(40));
  press(eat().mButtonAuto);
  // Grade 1 first (43, 45, 46), then grade 2 (44, 49), grade 3 (41); never the glyph-only 42, the locked 47, the
  // gemmed 48, the plain 51, nor the grade-4 50, the seventh.
  const std::vector<double> ids = slotIds();
  for (double never : {42.0, 47.0, 48.0, 51.0, 40.0})
    EXPECT_EQ(std::count(ids.begin(), ids.end(), never), 0) << never;
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 50.0), 0) << "the strongest of seven waits";
  EXPECT_EQ(ids.back(), 41) << "grade 3 comes last";
  // The player document's own list keeps the order: the plain item first.
  EXPECT_EQ(bagEquip()[0]["id"], 51);
  // Fed experience: 1 each for the level-1 artifacts 43 (its artifact only), 44, 46 and 49, 1 + 1 for 45 at level
  // 2, 7 for 41.
  EXPECT_EQ(eat().MasterEatCost, (1 + 1 + 1 + 1 + 2 + 7) * 100);
}

TEST_F(FeedTest, TheAutoSelectWithNothingToTakeSaysSo) {
  // A glyph-only main item: only 42 and 43 share its kind; lock both.
  (*bagRecord(42))["locked"] = 1;
  (*bagRecord(43))["locked"] = 1;
  json main = withGlyph(equip(60, kSword1), 1);
  main.erase("master");
  userInfo->getBagEquip()->push_back(main);
  eat().MasterEquipEatLayerEnter(*bagRecord(60));
  press(eat().mButtonAuto);
  EXPECT_TRUE(noted("eat_desc3"));
  EXPECT_EQ(slotIds(), std::vector<double>(6, 0));
  EXPECT_FALSE(showing(eat().mMasterEatLevel));
  EXPECT_TRUE(showing(eat().mGlyphEatLevel));
}

TEST_F(FeedTest, ATapOnAFilledSlotLeavesAGapThatTheRequestSkips) {
  eat().MasterEquipEatLayerEnter(*bagRecord(40));
  eat().setEatEquipData({*bagRecord(41), *bagRecord(44), *bagRecord(46)});
  eat().MasterEquipEatLayerRefreshItem();
  EXPECT_EQ(eat().MasterEatCost, (7 + 1 + 1) * 100);
  press(eat().eatItemTable[1]);
  EXPECT_EQ(slotIds(), (std::vector<double>{41, 0, 46, 0, 0, 0}));
  EXPECT_EQ(eat().MasterEatCost, 800);
  press(eat().mButtonTunshi);
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "equip/swallow");
  EXPECT_EQ(lastItem("id"), "40");
  EXPECT_EQ(lastItem("ids"), "41,46");
}

TEST_F(FeedTest, RefusalsComeInTheirOrderAndAnExactAmountPasses) {
  eat().MasterEquipEatLayerEnter(*bagRecord(40));
  const json before = data();
  press(eat().mButtonTunshi);
  EXPECT_TRUE(noted("eat_desc4"));
  EXPECT_EQ(posts(), 0u);
  eat().setEatEquipData({*bagRecord(41)});
  eat().MasterEquipEatLayerRefreshItem();
  userInfo->setGold(699);
  eat().MasterEquipEatLayerRefreshItem();
  EXPECT_EQ(eat().mMasterEquipEatCost->getColor(), COLOR_RED);
  press(eat().mButtonTunshi);
  EXPECT_TRUE(noted("CD_propIsNotEnough_3"));
  EXPECT_EQ(posts(), 0u);
  userInfo->setGold(700);
  eat().MasterEquipEatLayerRefreshItem();
  EXPECT_EQ(eat().mMasterEquipEatCost->getColor(), COLOR_WHITE);
  press(eat().mButtonTunshi);
  EXPECT_EQ(posts(), 1u) << "a cost equal to the silver goes";
}

TEST_F(FeedTest, AFeedOfAWornItemReplacesTheRecordsAndRedrawsEverything) {
  wearOnPlayer(40);
  screens.tab.EquipLayerEnter();
  changeNotes.clear();
  eat().MasterEquipEatLayerEnter(*worn(40));
  eat().setEatEquipData({*bagRecord(41), *bagRecord(43)});
  eat().MasterEquipEatLayerRefreshItem();
  EXPECT_EQ(eat().MasterEatCost, 800);
  const double goldBefore = gold();
  press(eat().mButtonTunshi);
  ASSERT_EQ(posts(), 1u);
  json main = *worn(40);
  main["master_level"] = 3;
  main["master_exp"] = 4;
  json fed41 = *bagRecord(41), fed43 = *bagRecord(43);
  fed41["master"] = nullptr;
  fed43["master"] = nullptr;
  answer(fedReply(main, {fed41, fed43}, 900));

  EXPECT_EQ((*worn(40))["master_level"], 3);
  EXPECT_TRUE((*bagRecord(41))["master"].is_null()) << "the fed items stay, as the server returned them";
  EXPECT_TRUE((*bagRecord(43))["master"].is_null());
  EXPECT_EQ(gold(), goldBefore - 900) << "the silver the reply charged";
  EXPECT_NE(uitest::labelWithText(*notes(), "800 900"), nullptr) << "the computed cost first";
  EXPECT_TRUE(noted("eat_desc5"));
  EXPECT_EQ(mainTasks, std::vector<int>{10});
  EXPECT_EQ(bagRefreshes, 1);
  EXPECT_FALSE(changeNotes.empty()) << "a level rose: the player's values changed with notes";
  // The screen stays open with empty slots, showing the new level.
  ASSERT_TRUE(eat().isOpen());
  EXPECT_EQ(slotIds(), std::vector<double>(6, 0));
  EXPECT_EQ(eat().MasterEatCost, 0);
  EXPECT_EQ(eat().mMasterEatLevel->getString(), text("eat_desc1") + "Lv3");
  EXPECT_EQ(eat().mMasterEatExp->getString(), text("eat_desc2") + "4/5");
  EXPECT_EQ(eat().eatSelectItem->itemInfoTable["master_level"], 3);
}

TEST_F(FeedTest, AFeedThatRaisesNoLevelRecomputesNothingAndAMatchingChargeShowsNoFigures) {
  wearOnPlayer(40);
  changeNotes.clear();
  eat().MasterEquipEatLayerEnter(*worn(40));
  json main = *worn(40);
  main["master_level"] = 1;
  main["master_exp"] = 0;
  (*worn(40))["master_exp"] = 0;
  eat().setEatEquipData({*bagRecord(46)});
  eat().MasterEquipEatLayerRefreshItem();
  press(eat().mButtonTunshi);
  answer(fedReply(main, {*bagRecord(46)}, 100));
  EXPECT_TRUE(changeNotes.empty());
  EXPECT_EQ(uitest::labelWithText(*notes(), "100 100"), nullptr);
  EXPECT_TRUE(noted("eat_desc5"));
}

// The fed items stop counting as better equipment only once the server has fed them.
TEST_F(FeedTest, FedItemsLoseTheirBetterItemMarksOnlyAfterASuccessfulReply) {
  userAttr->compareEquipScore(*bagRecord(41));
  auto marked = [this](double id) {
    for (const ScoreNote& n : userAttr->scoreNoteTable())
      if (n.equipInfoid == id) return true;
    return false;
  };
  ASSERT_TRUE(marked(41)) << "the fixture's sword beats the empty weapon place";
  eat().MasterEquipEatLayerEnter(*bagRecord(40));
  eat().setEatEquipData({*bagRecord(41)});
  eat().MasterEquipEatLayerRefreshItem();
  press(eat().mButtonTunshi);
  EXPECT_TRUE(marked(41)) << "nothing is dropped before the reply";
  const json before = data();
  answer(refused());
  EXPECT_TRUE(marked(41));
  EXPECT_EQ(data(), before);
  EXPECT_EQ(slotIds()[0], 41) << "the screen keeps its selection";
  press(eat().mButtonTunshi);
  answer(ok(nullptr));
  EXPECT_TRUE(marked(41)) << "a null payload is no feed";
  EXPECT_EQ(data(), before);
  press(eat().mButtonTunshi);
  answer(fedReply(*bagRecord(40), {*bagRecord(41)}, 700));
  EXPECT_FALSE(marked(41));
}

TEST_F(FeedTest, CloseAndBackKey) {
  eat().MasterEquipEatLayerEnter(*bagRecord(40));
  press(eat().mButtonClose);
  EXPECT_FALSE(eat().isOpen());
  EXPECT_EQ(eat().selectEquipMaster(), nullptr);
  eat().MasterEquipEatLayerEnter(*bagRecord(40));
  EXPECT_TRUE(closeTopPopupOnBack());
  frame_();
  EXPECT_FALSE(eat().isOpen());
}

}  // namespace
