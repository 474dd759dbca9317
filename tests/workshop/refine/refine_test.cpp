// The refine popup: its rows, locks and prices; the refine and the advanced refine with what each reply changes;
// and the refusals, which leave the player document as it was.
#include <gtest/gtest.h>

#include "core/data/constants.h"
#include "workshop/refine/refine_layer.h"
#include "ui/toolkit/text_helpers.h"
#include "workshop/workshop_fixture.h"

namespace {

using nlohmann::json;
using namespace workshoptest;

TEST(RefineRules, RowsPricesAndLocks) {
  json record = equip(1, kSword40, 0);
  // The JSON library keeps object keys sorted (agi, int, sta, str), so the expected order has to
  // come from refineRows and not from the record.
  record["extra"] = {{"sta", 4}, {"str", 9}, {"agi", nullptr}, {"int", 2}};
  EXPECT_EQ(refineRows(record), (std::vector<RefineRow>{{"str", 9}, {"int", 2}, {"sta", 4}}))
      << "str, int, agi, sta order; a null value is no row";
  EXPECT_TRUE(refineRows(equip(2, kSword40, 0)).empty());

  // Both prices fit 500 silver a level plus 4500: 40 * 500 + 4500 = 24500 and 10 * 500 + 4500 =
  // 9500.
  EXPECT_EQ(refineSilver(40), 24500);
  EXPECT_EQ(refineSilver(10), 9500);
  EXPECT_EQ(advancedRefineCash(0), 10);
  EXPECT_EQ(advancedRefineCash(2), 20);

  // row is a zero-based index into locks, and may tells whether that row's lock can change. An
  // unlocked row can be locked while fewer than rows - 2 locks are set, so four rows allow two,
  // three allow one and two allow none. A set lock can be released even at that limit.
  struct LockCase {
    std::vector<bool> locks;
    std::size_t row;
    bool may;
  };
  const std::vector<LockCase> cases = {
      {{false, false, false, false}, 0, true},   // four rows: the first lock
      {{true, false, false, false}, 1, true},    // the second
      {{true, true, false, false}, 2, false},    // a third is refused: two rows always reroll
      {{true, true, false, false}, 0, true},     // a lock always opens
      {{false, false, false}, 2, true},          // three rows take one lock
      {{true, false, false}, 1, false},
      {{false, false}, 0, false},                // two rows take none
      {{false, false}, 5, false},
  };
  for (const LockCase& c : cases) EXPECT_EQ(canToggleLock(c.locks, c.row), c.may) << c.locks.size() << " " << c.row;

  const std::vector<RefineRow> rows = {{"str", 1}, {"int", 2}, {"agi", 3}, {"sta", 4}};
  // Locked rows give their keys in row order, joined by commas; the advanced refine sends this
  // string as lockstr.
  EXPECT_EQ(lockString(rows, {true, false, true, false}), "str,agi");
  EXPECT_EQ(lockString(rows, {false, false, false, false}), "");
}

class RefineTest : public WorkshopTest {
 protected:
  json equips() override {
    json four = equip(40, kSword40, 4);  // grade 5, static level 40
    four["strengthen"] = 7;
    return json::array({four, equip(41, kSword20, 2)});
  }
  // Goes in by the detail screen's button, as a player would. Null when no refine popup came up,
  // which the tests assert before they use the pointer.
  RefineLayer* open(double id) {
    screens.detail.ItemDetailEnter(*bagRecord(id));
    press(screens.detail.mItemDetailXilian);
    return refineOnScreen();
  }
  RefineLayer* refineOnScreen() {
    for (const auto& child : popups()->getChildren())
      if (auto* r = dynamic_cast<RefineLayer*>(child.get())) return r;
    return nullptr;
  }
  // Takes the record by value, so the bag's stored record stays as it is until a reply built from
  // this copy is answered. The extras are replaced as a whole, not merged.
  static json newExtra(json record, json extra) {
    record["extra"] = std::move(extra);
    return record;
  }
};

TEST_F(RefineTest, TheDetailDoorOpensItWithTheItemsLinesAndRows) {
  RefineLayer* r = open(40);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->lbName->getString(), "Lv40 " + text("prop_name_200104") + " +7");
  EXPECT_EQ(r->rows().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(r->lyBattle[i]->isVisible());
    EXPECT_FALSE(r->imChoose[i]->isVisible());
    EXPECT_FALSE(r->iconUp[i]->isVisible());
  }
  // Without locks the advanced refine costs 10; 860 is the cash held, which the next test sees
  // drop to 840 after a charge of 20.
  EXPECT_EQ(r->mEquipStrengthenDesc3->getString(), formatTextOf(text("Refine_desc_3"), 10, 860));
  EXPECT_EQ(r->mEquipStrengthenDesc2->getString(), formatTextOf(text("Refine_desc_2"), 24500, 152300));
  press(r->btClose);
  frame_();
  EXPECT_EQ(refineOnScreen(), nullptr) << "closing removes the popup";
}

TEST_F(RefineTest, LocksGoUpToTwoAndPriceTheAdvancedRefine) {
  RefineLayer* r = open(40);
  ASSERT_NE(r, nullptr);
  // The handlers count rows from 1 and locks() from 0, so str and agi are locked here at indexes 0
  // and 2. With two of four rows locked, the click on the fourth must change nothing.
  r->onClickChoose1(*r);
  r->onClickChoose3(*r);
  r->onClickChoose4(*r);  // refused silently
  EXPECT_EQ(r->locks(), (std::vector<bool>{true, false, true, false}));
  EXPECT_TRUE(r->imChoose[0]->isVisible());
  EXPECT_FALSE(r->imChoose[3]->isVisible());
  EXPECT_EQ(r->mEquipStrengthenDesc3->getString(), formatTextOf(text("Refine_desc_3"), 20, 860));

  press(r->mEquipHighRefine);
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "equip/advrefine");
  EXPECT_EQ(lastItem("idx"), "40");
  EXPECT_EQ(lastItem("lockstr"), "str,agi");
  // The new values cover each arrow case: int rises to 9, sta falls to 1 and the locked str keeps
  // its 5.
  json record = newExtra(*bagRecord(40), {{"str", 5}, {"int", 9}, {"agi", 5}, {"sta", 1}});
  record.erase("bagBtn");
  answer(ok({{"equip", record}, {"cost_cash", 20}}));
  EXPECT_EQ(userInfo->getCash(), 840);
  EXPECT_EQ((*bagRecord(40))["extra"]["int"], 9) << "the reply's record replaced the stored one";
  EXPECT_TRUE(r->iconUp[1]->isVisible());
  EXPECT_TRUE(r->iconDown[3]->isVisible());
  EXPECT_FALSE(r->iconUp[0]->isVisible() || r->iconDown[0]->isVisible()) << "an unmoved value shows no arrow";
  EXPECT_EQ(r->locks(), (std::vector<bool>{true, false, true, false})) << "the locks stay for the next one";
  EXPECT_EQ(preTasks, std::vector<int>{11});
  EXPECT_EQ(mainTasks, std::vector<int>{13});
}

TEST_F(RefineTest, ARefineWithLocksOnlyClearsThemThenRefinesForSilver) {
  RefineLayer* r = open(40);
  ASSERT_NE(r, nullptr);
  r->onClickChoose2(*r);
  press(r->mEquipRefine);
  EXPECT_EQ(posts(), 0u);
  EXPECT_EQ(r->locks(), (std::vector<bool>(4, false)));
  press(r->mEquipRefine);
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "equip/refine");
  // Read after the request is out, so the check below also pins that silver is charged on the
  // reply and not on the press.
  const double goldBefore = gold();
  json record = newExtra(*bagRecord(40), {{"str", 2}, {"int", 5}, {"agi", 8}, {"sta", 5}});
  record.erase("bagBtn");
  // The plain refine answers with the bare record and no cost, unlike the advanced one's equip and
  // cost_cash.
  answer(ok(record));
  EXPECT_EQ(gold(), goldBefore - 24500) << "the price the client computed";
  EXPECT_EQ(r->rows()[2].num, 8);
  EXPECT_EQ(mainTasks, std::vector<int>{12});
}

TEST_F(RefineTest, RefusalsAndRepliesWithoutOkChangeNothing) {
  RefineLayer* r = open(40);
  ASSERT_NE(r, nullptr);
  press(r->mEquipRefine);
  // Taken while the request is pending: the reply below carries a record with other extras, which
  // must not reach the bag.
  const json before = data();
  answer({{"ret", 0}, {"msg", "busy"}, {"data", newExtra(*bagRecord(40), {{"str", 1}})}});
  EXPECT_EQ(data(), before) << "result 0 without ok";
  // Silver 100 is below the price of 24500 and cash 9 is one short of the lock-free 10, so both
  // buttons refuse.
  userInfo->setGold(100);
  userInfo->setCash(9);
  press(r->mEquipRefine);
  EXPECT_TRUE(noted("ES_washFail"));
  press(r->mEquipHighRefine);
  EXPECT_TRUE(noted("CD_propIsNotEnough_4"));
  // The one request counted is the first press's; neither refusal adds another.
  EXPECT_EQ(posts(), 1u);
}

TEST_F(RefineTest, AnItemWithTwoExtrasTakesNoLock) {
  RefineLayer* r = open(41);
  ASSERT_NE(r, nullptr);
  r->onClickChoose1(*r);
  EXPECT_EQ(r->locks(), (std::vector<bool>{false, false}));
  EXPECT_FALSE(r->lyBattle[2]->isVisible());
  press(r->mEquipHighRefine);
  EXPECT_EQ(lastItem("lockstr"), "");
}

}  // namespace
