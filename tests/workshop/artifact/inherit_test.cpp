// The transfer screen: the source, the preview and the cost by target, the refusals before any request, and the
// road of one transfer for bag and worn items.
#include <gtest/gtest.h>

#include "workshop/artifact/artifact_fixture.h"
#include "core/data/constants.h"
#include "core/player/equip_score.h"

namespace {

using nlohmann::json;
using namespace workshoptest;
using namespace artifacttest;


class InheritTest : public ArtifactTest {
 protected:
  void SetUp() override {
    ArtifactTest::SetUp();
    userInfo->setGold(2000000);
  }
  // The source 70 (static level 40, artifact 3 and glyph 2); targets of static level 40 (71, an artifact of its own)
  // and 20 (72, none); 73 at level 1 without bonuses.
  json equips() override {
    return json::array({withGlyph(withMaster(equip(70, kSword40), 3), 2), withMaster(equip(71, kSword40), 1),
                        equip(72, kSword20), equip(73, kSword1)});
  }
  MasterEquipInheritLayer& inherit() { return artifact.inherit; }
  void choose(const json& target) {
    inherit().MasterEquipInheritLayerClearItem();
    inherit().setInheritEquipData(target);
    inherit().MasterEquipInheritLayerRefreshItem();
  }
  std::string line(const std::string& key, const std::string& value) { return text("attr_artifact_" + key) + " +" + value; }
};

TEST_F(InheritTest, TheInheritButtonOpensItWithTheSourcesBonusesAndNoTarget) {
  screens.detail.ItemDetailEnter(*bagRecord(70));
  press(screens.detail.mItemDetailChuancheng);
  ASSERT_TRUE(inherit().isOpen());
  EXPECT_FALSE(screens.detail.isOpen());
  EXPECT_EQ(inherit().inheritItem->itemType, BAG_ITEM_TYPE_EMPTY_INHERITEQUIP);
  EXPECT_FALSE(inherit().inheritSelectItem->canTouch);
  EXPECT_EQ(inherit().inheritCost, 0);
  EXPECT_EQ(lines(inherit().mInheritResult), (std::vector<std::string>{line("damage", "15%"), line("arp", "6")}));
  EXPECT_TRUE(lines(inherit().mInheritTarget).empty());
  EXPECT_EQ(inherit().mMasterInheritCost->getString(),
            text("desc_need_gold") + "0(" + text("desc_now_have") + "2000000)");
}

TEST_F(InheritTest, ATargetShowsWhatItWillCarryAndTheCostOfWhatMoves) {
  inherit().MasterEquipInheritLayerEnter(*bagRecord(70));
  // 71 carries an artifact already: only the glyph moves, and 40 -> 40 costs 10000.
  choose(*bagRecord(71));
  EXPECT_EQ(inherit().inheritCost, 10000);
  EXPECT_EQ(inherit().inheritItem->itemType, BAG_ITEM_TYPE_INHERITEQUIP);
  EXPECT_EQ(lines(inherit().mInheritResult), (std::vector<std::string>{line("damage", "5%"), line("arp", "6")}))
      << "the target's own artifact, the source's glyph";
  EXPECT_EQ(lines(inherit().mInheritTarget), std::vector<std::string>{line("damage", "5%")});
  // 72 is below the source: both kinds move, 10000 each.
  choose(*bagRecord(72));
  EXPECT_EQ(inherit().inheritCost, 20000);
  EXPECT_EQ(lines(inherit().mInheritResult), (std::vector<std::string>{line("damage", "15%"), line("arp", "6")}));
  EXPECT_TRUE(lines(inherit().mInheritTarget).empty());
  // The picker closing without a target: slot empty, cost 0, and the button refuses.
  inherit().MasterEquipInheritLayerClearItem();
  inherit().setInheritEquipData(std::nullopt);
  inherit().MasterEquipInheritLayerRefreshItem();
  EXPECT_EQ(inherit().inheritCost, 0);
  EXPECT_EQ(inherit().inheritItem->itemType, BAG_ITEM_TYPE_EMPTY_INHERITEQUIP);
  press(inherit().mButtonTunshi);
  EXPECT_TRUE(noted("inherit_desc1"));
  EXPECT_EQ(posts(), 0u);
}

TEST_F(InheritTest, TooLittleSilverIsRefusedAndAnExactAmountGoes) {
  inherit().MasterEquipInheritLayerEnter(*bagRecord(70));
  choose(*bagRecord(72));
  userInfo->setGold(19999);
  inherit().MasterEquipInheritLayerRefreshItem();
  EXPECT_EQ(inherit().mMasterInheritCost->getColor(), COLOR_RED);
  press(inherit().mButtonTunshi);
  EXPECT_TRUE(noted("CD_propIsNotEnough_3"));
  EXPECT_EQ(posts(), 0u);
  userInfo->setGold(20000);
  press(inherit().mButtonTunshi);
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "equip/inherit");
  EXPECT_EQ(lastItem("id"), "70");
  EXPECT_EQ(lastItem("obj_id"), "72");
}

TEST_F(InheritTest, ATransferReplacesBothRecordsChargesTheReplyAndCloses) {
  inherit().MasterEquipInheritLayerEnter(*bagRecord(70));
  choose(*bagRecord(72));
  press(inherit().mButtonTunshi);
  json target = *bagRecord(72), source = *bagRecord(70);
  target["master"] = source["master"];
  target["master_level"] = 3;
  target["glyph"] = source["glyph"];
  target["glyph_level"] = 2;
  source["master"] = nullptr;
  source["glyph"] = nullptr;
  const double goldBefore = gold();
  answer(ok({{"obj_equip", target}, {"equip", source}, {"gold", 25000}}));
  EXPECT_EQ((*bagRecord(72))["master_level"], 3);
  EXPECT_TRUE((*bagRecord(70))["master"].is_null());
  EXPECT_EQ((*bagRecord(72))["score"], CalEquipScore(*bagRecord(72))) << "grade and score set";
  EXPECT_EQ(gold(), goldBefore - 25000);
  EXPECT_NE(uitest::labelWithText(*notes(), "20000 25000"), nullptr);
  EXPECT_FALSE(inherit().isOpen());
  EXPECT_TRUE(noted("inherit_desc2"));
  EXPECT_EQ(mainTasks, std::vector<int>{11});
  EXPECT_EQ(bagRefreshes, 1);
}

TEST_F(InheritTest, ATransferBetweenWornItemsRecomputesTheHolderAndRefreshesNoBagList) {
  wearOnPlayer(70);
  // 71 carries an artifact of its own: only the glyph moves.
  json second = *userInfo->removeEquipByIdAndObj(71, HOLDER_BAG);
  userInfo->addEquipByObj(second, HOLDER_PLAYER);
  userAttr->CalUserAttr();
  inherit().MasterEquipInheritLayerEnter(*worn(70));
  choose(*worn(71));
  ASSERT_EQ(inherit().inheritCost, 10000);
  press(inherit().mButtonTunshi);
  // The server's records: the glyph lands on the target one level higher than it stood on the source, so the
  // player's glyph bonus shows whether the holder was recomputed from both records.
  json target = *worn(71), source = *worn(70);
  target["glyph"] = source["glyph"];
  target["glyph_level"] = 3;
  source["glyph"] = nullptr;
  const double arpBefore = userAttr->getAttrTable()->masterValue("arp");
  answer(ok({{"obj_equip", target}, {"equip", source}, {"gold", 10000}}));
  EXPECT_EQ((*worn(71))["glyph_level"], 3);
  EXPECT_TRUE((*worn(70))["glyph"].is_null());
  EXPECT_EQ(userAttr->getAttrTable()->masterValue("arp"), arpBefore + 3)
      << "from level 2 on the source to 3 on the target";
  EXPECT_EQ(bagRefreshes, 0);
  EXPECT_TRUE(changeNotes.empty()) << "recomputed without notes";
  EXPECT_EQ(uitest::labelWithText(*notes(), "10000 10000"), nullptr);
}

TEST_F(InheritTest, ARefusedReplyLeavesTheScreenWithItsTargetAndTheDocument) {
  inherit().MasterEquipInheritLayerEnter(*bagRecord(70));
  choose(*bagRecord(72));
  press(inherit().mButtonTunshi);
  const json before = data();
  answer(refused());
  EXPECT_EQ(data(), before);
  ASSERT_TRUE(inherit().isOpen());
  ASSERT_NE(inherit().inheritEquipData(), nullptr);
  EXPECT_EQ((*inherit().inheritEquipData())["id"], 72);
  EXPECT_TRUE(mainTasks.empty());
}

}  // namespace
