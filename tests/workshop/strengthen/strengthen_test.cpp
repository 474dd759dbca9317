// The strengthen popup: its figures by level, grade and base; the refusals before any request; and the road of
// one strengthen request from the press to the redraws, for an item worn by the player, one in the bag and one
// worn by a companion.
#include <gtest/gtest.h>

#include "core/data/constants.h"
#include "core/player/equip_score.h"
#include "workshop/workshop_fixture.h"

namespace {

using nlohmann::json;
using namespace workshoptest;

TEST(StrengthenFiguresTable, EssenceBonusAndSilverFollowTheLevelFactor) {
  struct Case {
    int target;
    double strprop, grade;
    double essence, bonus;
  };
  // The level factor is evaluated as 0.8 x c x L - (4c - 4) in double: a hair above its decimal value at every
  // target level but 5 and 10, so a product that is whole in decimals rounds up to the next number.
  const std::vector<Case> cases = {
      {1, 1, 1, 1, 2},      {5, 1, 1, 4, 2},       {10, 1, 1, 12, 3},    {15, 1, 1, 29, 4},
      {1, 3, 5, 13, 10},    {16, 1, 1, 40, 5},     {6, 1.5, 2, 17, 6},   {3, 1.5, 1, 4, 2},
      {5, 1.5, 1, 6, 2},    {11, 1, 3, 56, 12},
  };
  for (const Case& c : cases) {
    json record = equip(1, kSword1, static_cast<int>(c.grade) - 1);
    record["strengthen"] = c.target - 1;
    const json row = {{"strprop", c.strprop}};
    const StrengthenFigures f = strengthenFigures(record, &row);
    EXPECT_EQ(f.targetLevel, c.target);
    EXPECT_EQ(f.essence, c.essence) << "target " << c.target << " base " << c.strprop << " grade " << c.grade;
    EXPECT_EQ(f.silver, c.essence * 2000);
    EXPECT_EQ(f.bonus, c.bonus) << "target " << c.target;
  }
}

TEST(StrengthenFiguresTable, TheBonusIsWhatTheStrengthenPercentGainsAndTheScoreFollows) {
  for (int grade = 1; grade <= 5; ++grade) {
    for (int level = 1; level <= 15; ++level) {
      json below = equip(1, kSword1, grade - 1);
      below["strengthen"] = level - 1;
      json at = below;
      at["strengthen"] = level;
      EXPECT_EQ(getStrengthPercent(at) - getStrengthPercent(below), workshop::strengthenBonus(level, grade))
          << "grade " << grade << " level " << level;
    }
  }
  // A sword of damage 20 and no extras: +5 is 10 percent (damage 22, weighted 33); +6 adds 3 percent more.
  struct ScoreCase {
    int level;
    double percent, score;
  };
  for (const ScoreCase& c : std::vector<ScoreCase>{{0, 0, 30}, {5, 10, 33}, {6, 13, 35}, {15, 45, 44}}) {
    json e = equip(1, kSword1, 0);
    e["strengthen"] = c.level;
    EXPECT_EQ(getStrengthPercent(e), c.percent) << c.level;
    EXPECT_EQ(CalEquipScore(e), c.score) << c.level;
  }
}

TEST(StrengthenRefusal, ComesInItsOrderAndExactAmountsPass) {
  json top = equip(1, kSword1);
  top["strengthen"] = 15;
  const json plain = equip(2, kSword1);
  EXPECT_EQ(std::string(strengthenRefusal(top, 1, 0, 0).value_or("")), "ES_strenthFail_3");
  EXPECT_EQ(std::string(strengthenRefusal(plain, 3, 2, 0).value_or("")), "ES_strenthFail_1");
  EXPECT_EQ(std::string(strengthenRefusal(plain, 3, 3, 5999).value_or("")), "ES_strenthFail_2");
  EXPECT_FALSE(strengthenRefusal(plain, 3, 3, 6000)) << "exactly enough essence and silver is enough";
}

class StrengthenTest : public WorkshopTest {
 protected:
  json equips() override {
    json strong = equip(32, kSword1, 1);
    strong["strengthen"] = 15;
    return json::array({equip(30, kSword1, 1), equip(31, kSword20, 0), strong});
  }
  // Essence in two stacks, 3 and 40 in bag order (the bag puts the higher entry id first).
  json props() override { return json::array({stack(501, kEssence, 40), stack(502, 100300, 2), stack(503, kEssence, 3)}); }
  EquipStrengthen& popup() { return workshop.strengthen; }
  void openFromDetail(const json& record) {
    screens.detail.ItemDetailEnter(record);
    press(screens.detail.mItemDetailQianghua);
  }
  json strengthenedReply(double idx, int holder, double essence) {
    return ok({{"gold", essence * 2000}, {"prop_id", kEssence}, {"prop_num", essence}, {"idx", idx}, {"obj", holder}});
  }
};

TEST_F(StrengthenTest, TheDetailPopupsDoorOpensItForTheRecord) {
  openFromDetail(*bagRecord(30));
  ASSERT_TRUE(popup().isOpen());
  EXPECT_FALSE(screens.detail.isOpen());
  EXPECT_EQ(popup().item()->id, 30);
  // Grade 2, level 0 -> 1 with base 1.5: bonus 4 %, essence ceil(0.8 x 1.5 x 2) = 3, silver 6000.
  EXPECT_EQ(popup().mEquipStrengthenPercent->getString(), text("ES_nextLvlAdd") + "4%");
  EXPECT_EQ(popup().mEquipStrengthenDesc1->getString(),
            text("ES_propNeeded_1") + "3" + text("ES_propNeeded_2") + "43)");
  EXPECT_EQ(popup().mEquipStrengthenDesc1->getColor(), COLOR_WHITE);
  EXPECT_EQ(popup().mEquipStrengthenDesc2->getString(), text("ES_propNeeded_3") + "6000\r\n" +
                                                            text("ES_propNeeded_2") + "152300" +
                                                            text("ES_propNeeded_4"));
  EXPECT_FALSE(popup().itemIcon->canTouch);
  EXPECT_EQ(popup().strengJin, 3);
}

TEST_F(StrengthenTest, ARefusalShowsItsNoteAndSendsNothing) {
  struct Case {
    double id;
    double gold;
    const char* note;
  };
  for (const Case& c : std::vector<Case>{{32, 1e9, "ES_strenthFail_3"}, {30, 5999, "ES_strenthFail_2"}}) {
    userInfo->setGold(c.gold);
    popup().EquipStrengthenEnter(*bagRecord(c.id));
    const json before = data();
    press(popup().mEquipStrengthenBtn);
    EXPECT_EQ(posts(), 0u) << c.note;
    EXPECT_TRUE(noted(c.note)) << c.note;
    EXPECT_EQ(data(), before);
    popup().EquipStrengthenExit();
  }
  // Level 15 -> 16 figures at level 15: factor 39.2.
  popup().EquipStrengthenEnter(*bagRecord(32));
  EXPECT_EQ(popup().strengJin, std::ceil(39.2 * 1.5 * 2));
  EXPECT_EQ(popup().mEquipStrengthenPercent->getString(), text("ES_nextLvlAdd") + "10%");
  EXPECT_EQ(popup().mEquipStrengthenDesc1->getColor(), COLOR_RED);
}

// The road of one request: the player's worn sword goes from +0 to +1.
TEST_F(StrengthenTest, OneStrengthenOfAWornItemWalksTheWholeRoad) {
  wearOnPlayer(30);
  screens.tab.EquipLayerEnter();
  const double goldBefore = gold();
  const AttrTable attrBefore = *userAttr->getAttrTable();
  const double scoreBefore = (*worn(30))["score"].get<double>();
  popup().EquipStrengthenEnter(*worn(30));
  press(popup().mEquipStrengthenBtn);
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "equip/strengthen");
  EXPECT_EQ(lastItem("id"), "30");
  answer(strengthenedReply(30, HOLDER_PLAYER, 3));

  EXPECT_EQ(gold(), goldBefore - 6000) << "the silver the reply reports";
  EXPECT_EQ(stacksOf(kEssence), (std::vector<double>{40})) << "3 from the first stack, which leaves the bag";
  const json& record = *worn(30);
  EXPECT_EQ(record["strengthen"], 1);
  EXPECT_EQ(record["grade"], 2);
  EXPECT_EQ(record["score"], CalEquipScore(record));
  EXPECT_GT(record["score"].get<double>(), scoreBefore);
  // The popup is redrawn for +1 -> +2 and stays open.
  ASSERT_TRUE(popup().isOpen());
  EXPECT_EQ(popup().strengJin, std::ceil(1.6 * 1.5 * 2));
  EXPECT_EQ(popup().itemIcon->itemInfoTable["strengthen"], 1);
  // One note per changed value of the player (damage shows as its least and most).
  const AttrTable& after = *userAttr->getAttrTable();
  std::size_t changed = 0;
  for (std::size_t i = 0; i < kBasicAttrCount; ++i)
    if (after.basic[i] != attrBefore.basic[i]) changed += static_cast<BasicAttr>(i) == BasicAttr::damage ? 2 : 1;
  EXPECT_GT(changed, 0u);
  EXPECT_EQ(changeNotes.size(), changed);
  // The equipment tab's slot of the sword shows +1.
  BagItem* slot = screens.tab.itemTable[1];
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->itemInfoTable["strengthen"], 1);
  EXPECT_EQ(mainTasks, std::vector<int>{8});

  // The popup stays open for the next level: a second press asks again.
  press(popup().mEquipStrengthenBtn);
  EXPECT_EQ(posts(), 2u);
}

TEST_F(StrengthenTest, ABagItemsCellShowsTheNewLevelAndNoNoteFloats) {
  popup().EquipStrengthenEnter(*bagRecord(30));
  press(popup().mEquipStrengthenBtn);
  answer(strengthenedReply(30, HOLDER_BAG, 3));
  BagItem* cell = icon(*bagRecord(30));
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->itemPlusNumber, nullptr);
  EXPECT_TRUE(cell->itemPlusNumber->isVisible());
  EXPECT_EQ(cell->itemPlusNumber->getString(), "+1");
  EXPECT_TRUE(changeNotes.empty());
  EXPECT_EQ(mainTasks, std::vector<int>{8});
}

// A charge larger than the first stack is taken from the next stacks of the same prop in turn.
TEST_F(StrengthenTest, AChargeBeyondTheFirstStackTakesTheRestFromTheNext) {
  popup().EquipStrengthenEnter(*bagRecord(31));
  press(popup().mEquipStrengthenBtn);
  answer(strengthenedReply(31, HOLDER_BAG, 5));
  EXPECT_EQ(stacksOf(kEssence), (std::vector<double>{38}));
}

TEST_F(StrengthenTest, ARefusedReplyLeavesTheDocumentAndThePopup) {
  popup().EquipStrengthenEnter(*bagRecord(30));
  press(popup().mEquipStrengthenBtn);
  const json before = data();
  answer(refused());
  EXPECT_EQ(data(), before);
  EXPECT_EQ(popup().strengJin, 3);
  EXPECT_TRUE(mainTasks.empty());
}

TEST_F(StrengthenTest, AReplyForARecordTheHolderLacksStillCharges) {
  popup().EquipStrengthenEnter(*bagRecord(30));
  press(popup().mEquipStrengthenBtn);
  const double goldBefore = gold();
  answer(strengthenedReply(99, HOLDER_BAG, 3));
  EXPECT_EQ(gold(), goldBefore - 6000);
  EXPECT_EQ(stacksOf(kEssence), (std::vector<double>{40}));
  EXPECT_EQ((*bagRecord(30))["strengthen"], 0);
  EXPECT_EQ(popup().strengJin, 3) << "the popup keeps what it showed";
}

// The request named one item: a reply that does not say whose item it raised raises that one, worn or not, and
// recomputes its holder; the top level is never passed.
TEST_F(StrengthenTest, AReplyThatNamesNoRecordRaisesTheItemTheRequestNamed) {
  wearOnPlayer(30);
  popup().EquipStrengthenEnter(*worn(30));
  press(popup().mEquipStrengthenBtn);
  json reply = strengthenedReply(30, HOLDER_PLAYER, 3);
  reply["data"].erase("obj");
  reply["data"].erase("idx");
  answer(reply);
  EXPECT_EQ((*worn(30))["strengthen"], 1);
  EXPECT_FALSE(changeNotes.empty()) << "the player's attributes were recomputed";
  (*bagRecord(32))["strengthen"] = 15;
  answer(strengthenedReply(32, HOLDER_BAG, 3));
  EXPECT_EQ((*bagRecord(32))["strengthen"], EQUIP_STRENGTHEN_MAX);
}

TEST_F(StrengthenTest, TwoQuickPressesSendOneRequest) {
  popup().EquipStrengthenEnter(*bagRecord(30));
  press(popup().mEquipStrengthenBtn);
  press(popup().mEquipStrengthenBtn);
  EXPECT_EQ(posts(), 1u);
}

TEST_F(StrengthenTest, CloseRemovesThePopupAndTheBackKeyDoesToo) {
  popup().EquipStrengthenEnter(*bagRecord(30));
  press(popup().mEquipStrengthenClose);
  EXPECT_FALSE(popup().isOpen());
  popup().EquipStrengthenEnter(*bagRecord(30));
  EXPECT_TRUE(closeTopPopupOnBack());
  frame_();
  EXPECT_FALSE(popup().isOpen());
}

}  // namespace
