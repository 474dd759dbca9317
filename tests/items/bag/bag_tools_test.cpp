// The bag's filter, batch-sell and expansion tools: the counts each panel shows, the filter it applies, the
// batch-sell choice and its refusals, and the expansion's price and limits; every refusal leaves the player
// document as it was.
#include <gtest/gtest.h>

#include "core/data/constants.h"
#include "items/bag/bag_tools.h"
#include "items/screens_fixture.h"

namespace {

using nlohmann::json;
using screentest::equip;
using screentest::equipId;
using screentest::ItemScreensTest;
using screentest::locked;
using screentest::red;
using screentest::stack;
using screentest::withGems;

TEST(BagExpansion, PurchasesLeft) {
  // Each purchase adds ten slots up to 500, so 50 slots leave (500 - 50) / 10 = 45.
  EXPECT_EQ(bagExpansionsLeft(50), 45);
  EXPECT_EQ(bagExpansionsLeft(490), 1);
  EXPECT_EQ(bagExpansionsLeft(500), 0);
}

// The arguments are the bag's equipment, the grade and that grade's sellable count. An absent
// refusal is read as an empty string, so a missing one fails the comparison instead of being
// dereferenced.
TEST(BatchSell, TheRefusalsOfAGrade) {
  // Grade 2: one red item without gems and three plain items that all have gems.
  const json grade2 = json::array({red(equip(1, equipId(1, 2), 1)), withGems(equip(2, equipId(1, 2), 1)),
                                   withGems(equip(3, equipId(2, 2), 1)), withGems(equip(4, equipId(3, 2), 1))});
  // The red item has no gems, yet it doesn't count as something left to sell: only the three plain
  // items are weighed, and all of them have gems.
  EXPECT_EQ(std::string(batchSellRefusal(grade2, 2, 3).value_or("")), "GBL_sellEquip_2");
  // Grade 3: all locked, not all with gems.
  const json grade3 = json::array({locked(equip(5, equipId(1, 4), 2)), locked(withGems(equip(6, equipId(2, 4), 2)))});
  // One of the two also has gems, but the lock covers both items and gems only one, so the lock
  // message is given.
  EXPECT_EQ(std::string(batchSellRefusal(grade3, 3, 2).value_or("")), "GBL_sellEquip_lock");
  // Partly locked, partly with gems: the server decides.
  const json mixed = json::array({locked(equip(7, equipId(1, 4), 2)), withGems(equip(8, equipId(2, 4), 2))});
  // Neither condition holds for the entire grade, so no local refusal is made.
  EXPECT_FALSE(batchSellRefusal(mixed, 3, 2).has_value());
  // Only red items: the count is 0.
  const json onlyRed = json::array({red(equip(9, equipId(1, 0)))});
  EXPECT_EQ(countBagEquipment(onlyRed, nullptr).autoSell[1], 0);
  EXPECT_EQ(std::string(batchSellRefusal(onlyRed, 1, 0).value_or("")), "GBL_sellEquip_1");
}

class BagToolsTest : public ItemScreensTest {
 protected:
  // Six records chosen so that the counts differ by rule: places 1 and 2 hold two each, grades 1
  // and 2 hold two each, record 4 is the only red one and record 6 is locked.
  json equips() override {
    return json::array({equip(1, equipId(1, 0)), equip(2, equipId(1, 2), 1), equip(3, equipId(2, 2), 1),
                        red(equip(4, equipId(3, 4), 2)), equip(5, equipId(7, 8), 4), locked(equip(6, equipId(2, 0)))});
  }
  BagTools& tools() { return bag.tools; }
};

TEST_F(BagToolsTest, TheFilterPanelCountsWhatEachChoiceShows) {
  press(tools().mBagLayerEquipFilter);
  ASSERT_TRUE(tools().popupShown());
  EXPECT_TRUE(tools().mBagFilterPanel->isVisible());
  EXPECT_FALSE(tools().mBagSellPanel->isVisible());
  EXPECT_EQ(tools().mBagEquipFilterOption[1]->getTitle(), text("equip_place_1") + " * 2");
  EXPECT_EQ(tools().mBagEquipFilterOption[3]->getTitle(), text("equip_place_3") + " * 1") << "red items count by place";
  // Records 1 and 6: a locked item still counts.
  EXPECT_EQ(tools().mBagEquipFilterColor[1]->getTitle(), text("CD_equipColor_1") + " * 2");
  // Index 6 is the red choice. Record 4 counts here by its master bonus, not by its grade.
  EXPECT_EQ(tools().mBagEquipFilterColor[6]->getTitle(), text("lan_artifact") + " * 1");
  EXPECT_EQ(tools().mBagEquipFilterAll->getTitle(), text("GBL_allEquip") + " * 6");
  // Each choice shows exactly what its caption counted.
  struct Choice {
    engine::Button* button;
    std::vector<double> shown;
  };
  for (const Choice& c : std::vector<Choice>{{tools().mBagEquipFilterOption[2], {3, 6}},
                                             {tools().mBagEquipFilterColor[2], {2, 3}},
                                             {tools().mBagEquipFilterColor[6], {4}}}) {
    // A choice closes the panel, so each pass has to open it again.
    press(tools().mBagLayerEquipFilter);
    press(c.button);
    EXPECT_FALSE(tools().popupShown());
    std::vector<double> ids = shownIds();
    // The bag shows items in its own sort order; sorting the ids leaves only membership to
    // compare.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.shown) << c.button->getName();
  }
  press(tools().mBagLayerEquipFilter);
  press(tools().mBagEquipFilterAll);
  EXPECT_EQ(shownIds().size(), 6u);
}

TEST_F(BagToolsTest, BatchSellingAGradeSendsItsQualityAndTheReplyEmptiesIt) {
  press(tools().mBagLayerBatchSell);
  EXPECT_TRUE(tools().mBagSellPanel->isVisible());
  EXPECT_FALSE(tools().mBagFilterPanel->isVisible());
  // Locked record 6 is included in this count, unlike the red item in the blue one.
  EXPECT_EQ(tools().mBatchSellWhite->getString(), text("CD_equipColor_1") + "*2");
  EXPECT_EQ(tools().mBatchSellGreen->getString(), text("CD_equipColor_2") + "*2");
  EXPECT_EQ(tools().mBatchSellBlue->getString(), text("CD_equipColor_3") + "*0") << "the red item is not counted";
  press(tools().mBagLayerSellButton[2]);
  // The panel's own guard keeps a second press out, not the request path: the press comes past the path's touch
  // blocker and finds its lock free.
  rig.path->NetWorkLock = false;
  // Calls the handler directly, as a second press would, while the first request is still
  // unanswered.
  tools().onBagEquipSell(*tools().mBagLayerSellButton[2]);
  ASSERT_EQ(posts(), 1u) << "pressed twice before the reply: one request";
  EXPECT_EQ(lastInterface(), "item/autosell");
  // The button at index 2 sends "1", one below its index.
  EXPECT_EQ(lastItem("quality"), "1");
  const double gold = userInfo->getGold();
  // The reply drives the whole change: "prop" credits the 80 gold and "sell" names the records to
  // remove, leaving four of the six.
  answer(
      ok({{"prop", json::array({{{"prop_id", PROP_ID_GOLD}, {"num", 80}},
                                {{"prop_id", PROP_ID_JINGHUA}, {"num", 4}, {"obj", stack(90, PROP_ID_JINGHUA, 4)}}})},
          {"sell", json::array({2, 3})}}));
  EXPECT_EQ(bagRecord(2), nullptr);
  EXPECT_EQ(bagRecord(3), nullptr);
  EXPECT_EQ(userInfo->getGold(), gold + 80);
  EXPECT_FALSE(tools().popupShown());
  EXPECT_EQ(shownIds().size(), 4u);
  EXPECT_EQ(capacity(), "4/60");
}

// With null data there is no "prop" or "sell" to read, and the panel must close all the same.
TEST_F(BagToolsTest, AReplyWithoutDataStillClosesAndLaysOut) {
  press(tools().mBagLayerBatchSell);
  press(tools().mBagLayerSellButton[1]);
  answer(json{{"ret", 0}, {"msg", "ok"}, {"data", nullptr}});
  EXPECT_FALSE(tools().popupShown());
}

TEST_F(BagToolsTest, ARefusedBatchSellKeepsThePanelAndTheBag) {
  press(tools().mBagLayerBatchSell);
  // A full copy taken before both refusals, so the comparison at the end covers the local one and
  // the server's.
  const json before = userInfo->getUserInfo();
  // Grade 3 holds only the red record 4, so its count is 0 and the press is refused before
  // anything is sent.
  press(tools().mBagLayerSellButton[3]);
  EXPECT_TRUE(noted("GBL_sellEquip_1"));
  EXPECT_EQ(posts(), 0u);
  // Grade 1 has one locked and one free item, so it passes the local check and the refusal comes
  // from the reply.
  press(tools().mBagLayerSellButton[1]);
  answer(refused());
  EXPECT_TRUE(tools().popupShown());
  EXPECT_EQ(userInfo->getUserInfo(), before);
}

TEST_F(BagToolsTest, TheExpansionAsksThenBuysTenSlots) {
  self()["bagslots"] = 490;
  self()["cash"] = 150;
  press(tools().mBagEnlargeBt);
  std::string wanted = text("GBL_externBag_3");
  // The confirmation shows the purchases left, not the price: 490 slots leave one.
  wanted.replace(wanted.find("%d"), 2, "1");
  EXPECT_NE(uitest::labelWithText(*popups(), wanted), nullptr);
  press(uitest::buttonTitled(*popups(), text("button_ok")));
  ASSERT_EQ(lastInterface(), "shop/bagslot");
  // The reply carries no figures, so the client itself adds the ten slots and takes the price of
  // 100: 490 becomes 500 and 150 becomes 50.
  answer(ok(json::object()));
  EXPECT_EQ(self()["bagslots"], 500);
  EXPECT_EQ(self()["cash"], 50);
  EXPECT_EQ(capacity(), "6/500");
  EXPECT_TRUE(noted("GBL_externBag_2"));
  // At 500, with enough currency: the confirmation shows 0 and OK refuses without a request.
  self()["cash"] = 150;
  press(tools().mBagEnlargeBt);
  press(uitest::buttonTitled(*popups(), text("button_ok")));
  // The one post counted is the earlier purchase.
  EXPECT_EQ(posts(), 1u);
  EXPECT_TRUE(noted("GBL_externBag_1"));
}

TEST_F(BagToolsTest, TooLittleCurrencyComesBeforeAFullBag) {
  int shortage = 0;
  // Configures the tools again with a counting callback in place of the shortage prompt; the view
  // still comes from the frame.
  bag.tools.configure(
      [&] {
        BagToolsDeps d;
        d.setView(frame->deps());
        d.CommonCashNeed = [&shortage] { ++shortage; };
        return d;
      }(),
      {});
  self()["bagslots"] = 500;
  // One below the price of 100 while the bag is also at its limit: both refusals apply, and only
  // the currency one may fire.
  self()["cash"] = 99;
  const json before = userInfo->getUserInfo();
  press(tools().mBagEnlargeBt);
  EXPECT_EQ(shortage, 1);
  EXPECT_FALSE(noted("GBL_externBag_1"));
  EXPECT_EQ(posts(), 0u);
  EXPECT_EQ(userInfo->getUserInfo(), before);
}

}  // namespace
