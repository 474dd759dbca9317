// Batch melt: the groups by grade, the one request per group without a cap or a confirmation, the refusal of an
// empty group, and the recount with the smelting popup's refill after a melt.
#include <gtest/gtest.h>

#include "workshop/smelt/smelt_fixture.h"

namespace {

using nlohmann::json;
using namespace smelttest;

// 40 white items (ids 1..40), two orange ones (41, 42), and white items that may not melt: an artifact, one with a
// gem, a locked one.
class BatchMeltTest : public SmeltTest {
 protected:
  // Ids 1 to 40 cycle through the first argument values 1 to 6. Items 43 to 45 share a plain white
  // item's equipId(1, 0), so only the artifact, the gem or the lock can keep them out of a group.
  json equips() override {
    json list = json::array();
    for (int i = 1; i <= 40; ++i) list.push_back(equip(i, equipId(1 + (i % 6), 0)));
    list.push_back(equip(41, equipId(7, 8), 4));
    list.push_back(equip(42, equipId(8, 8), 4));
    list.push_back(screentest::red(equip(43, equipId(1, 0))));
    list.push_back(screentest::withGems(equip(44, equipId(1, 0))));
    list.push_back(screentest::locked(equip(45, equipId(1, 0))));
    return list;
  }
  // The batch button sits on the smelting popup, so that popup has to open first. Holding the
  // locked pointer keeps the batch popup alive after it closes, which lets a test still ask
  // isOpen().
  void SetUp() override {
    SmeltTest::SetUp();
    self()["bagslots"] = 80;
    frame->seams.EquipMeltLayerEnter();
    frame_();
    press(melt().btnBatchMelt);
    batch = smelt.batch.lock();
    ASSERT_TRUE(batch && batch->isOpen());
  }
  // Grades count from 1 and groups from 0, so grade 5 reads groups()[4]. The number comes from the
  // live group, so a match shows only that label and group agree.
  std::string countLine(int grade) {
    return text("CD_equipColor_" + std::to_string(grade)) + " * " +
           std::to_string(batch->groups()[static_cast<std::size_t>(grade - 1)].size());
  }
  std::shared_ptr<EquipBatchFilterLayer> batch;
};

TEST_F(BatchMeltTest, EachGradeCountsItsMeltableItemsOnly) {
  const std::vector<std::size_t> counts = {40, 0, 0, 0, 2};
  for (int g = 1; g <= kBatchGrades; ++g) {
    EXPECT_EQ(batch->groups()[static_cast<std::size_t>(g - 1)].size(), counts[static_cast<std::size_t>(g - 1)]) << g;
    EXPECT_EQ(batch->countLabels[static_cast<std::size_t>(g - 1)]->getString(), countLine(g));
  }
  EXPECT_EQ(batch->countLabels[0]->getString(), text("CD_equipColor_1") + " * 40");
}

TEST_F(BatchMeltTest, AGroupMeltsInOneRequestInBagOrderWithoutACapOrAQuestion) {
  press(batch->groupButtons[0]);
  ASSERT_EQ(lastInterface(), "equip/fusion");
  std::string all;
  // Joins the ids in group order; 40 ids give 39 commas, hence the + 1 below.
  for (double id : batch->groups()[0]) all += (all.empty() ? "" : ",") + jsonx::numberText(id);
  EXPECT_EQ(sentIds(), all);
  EXPECT_EQ(std::count(all.begin(), all.end(), ',') + 1, 40);
  // Settles the first request before the second group is pressed.
  answer(refused());
  const std::vector<double> oranges = batch->groups()[4];
  ASSERT_EQ(oranges.size(), 2u);
  press(batch->groupButtons[4]);
  // substr(4) drops the leading "ids=", as sentIds() gives the value alone.
  EXPECT_EQ(sentIds(), melt::idsParam(oranges).substr(4)) << "orange asks nothing";
}

TEST_F(BatchMeltTest, AnEmptyGroupNotesAndSendsNothing) {
  const size_t before = posts();
  press(batch->groupButtons[2]);
  EXPECT_EQ(posts(), before);
  EXPECT_TRUE(noted("GEML_selectMeltEquip"));
}

TEST_F(BatchMeltTest, AMeltRecountsAndRefillsTheSmeltingSlots) {
  // Copied before the press, because the melt recounts the groups and the reply must name the
  // melted ids.
  const std::vector<double> whites = batch->groups()[0];
  press(batch->groupButtons[0]);
  answer(meltReply(whites, 400));
  EXPECT_EQ(batch->countLabels[0]->getString(), text("CD_equipColor_1") + " * 0");
  EXPECT_EQ(batch->countLabels[4]->getString(), text("CD_equipColor_5") + " * 2");
  // With the 40 whites gone only 41 and 42 may melt, so four slots stay at 0.
  EXPECT_EQ(slots(), (std::vector<double>{41, 42, 0, 0, 0, 0}));
  EXPECT_EQ(melt().mMeltValue->getString(), text("GEFL_currentForge") + "400");
  EXPECT_EQ(mainTasks, std::vector<int>{7});
}

TEST_F(BatchMeltTest, ARefusedMeltKeepsTheGroups) {
  press(batch->groupButtons[4]);
  answer(refused());
  EXPECT_EQ(batch->groups()[4].size(), 2u);
  EXPECT_NE(bagRecord(41), nullptr);
}

TEST_F(BatchMeltTest, BothCloseButtonsRemoveThePopup) {
  press(batch->btClose1);
  EXPECT_FALSE(batch->isOpen());
  press(melt().btnBatchMelt);
  // Locked afresh, since the batch member still points to the popup opened in SetUp.
  auto second = smelt.batch.lock();
  ASSERT_TRUE(second && second->isOpen());
  press(second->btClose);
  EXPECT_FALSE(second->isOpen());
  EXPECT_TRUE(melt().isOpen()) << "the smelting popup stays beneath";
}

}  // namespace
