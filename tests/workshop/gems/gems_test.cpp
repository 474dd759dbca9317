// Pores and gems, and the gem upgrade: the pore order and prices, the one-gem-per-kind rule, the upgrade's costs
// and luck; each request's reply applied to the player document, and the refusals that leave it as it was.
#include <gtest/gtest.h>

#include "core/data/constants.h"
#include "items/picker/picker_row.h"
#include "workshop/refine/refine_layer.h"
#include "ui/toolkit/text_helpers.h"
#include "workshop/workshop_fixture.h"

namespace {

using nlohmann::json;
using namespace workshoptest;

TEST(PoreRules, OrderPricesAndLevel) {
  struct CostCase {
    int slots;
    std::optional<PoreCost> want;
  };
  const std::vector<CostCase> cases = {
      {0, PoreCost{1, 60000.0, std::nullopt, "ESS_poreNeeded_1", "lan_silverNotEnough"}},
      {1, PoreCost{2, std::nullopt, 100006, "ESS_poreNeeded_2", "ESS_copperHammerNotEnough"}},
      {2, PoreCost{3, std::nullopt, 100007, "ESS_poreNeeded_3", "ESS_silverHammerNotEnough"}},
      {3, PoreCost{4, std::nullopt, 100008, "ESS_poreNeeded_4", "ESS_goldHammerNotEnough"}},
      {4, std::nullopt},
  };
  for (const CostCase& c : cases) {
    const std::optional<PoreCost> got = poreCost(c.slots, 40);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.slots;
    if (got) {
      EXPECT_EQ(got->pore, c.want->pore);
      EXPECT_EQ(got->silver, c.want->silver);
      EXPECT_EQ(got->hammer, c.want->hammer);
      EXPECT_EQ(std::string(got->confirmKey), c.want->confirmKey);
      EXPECT_EQ(std::string(got->shortKey), c.want->shortKey);
    }
  }
  EXPECT_EQ(std::string(poreRefusal(1, 0, 19).value_or("")), "ESS_poreLvl") << "even the next pore";
  EXPECT_EQ(std::string(poreRefusal(3, 1, 20).value_or("")), "ESS_noPoreNeeded");
  EXPECT_FALSE(poreRefusal(2, 1, 20));
}

TEST(GemRules, LuckLimitsAndTheBarsFill) {
  EXPECT_EQ(upGradeLuckLimit(1), 10);
  EXPECT_EQ(upGradeLuckLimit(4), 100);
  EXPECT_EQ(upGradeLuckLimit(14), 600);
  EXPECT_EQ(upGradeLuckLimit(15), 0);
  EXPECT_EQ(upGradeLuckLimit(0), 0);
  struct Fill {
    double luck, limit, percent;
  };
  for (const Fill& f : std::vector<Fill>{{30, 100, 30}, {0, 10, 0}, {250, 100, 100}, {-5, 100, 0}, {5, 0, 0},
                                         {std::nan(""), 10, 0}, {1e300, 10, 100}})
    EXPECT_EQ(workshop::luckPercent(f.luck, f.limit), f.percent) << f.luck << "/" << f.limit;
  EXPECT_EQ(workshop::gemAttribute(1), "agi");
  EXPECT_EQ(workshop::gemAttribute(2), "str");
  EXPECT_EQ(workshop::gemAttribute(3), "int");
  EXPECT_EQ(workshop::gemAttribute(4), "sta");
  EXPECT_EQ(workshop::gemAttribute(7), "");
}

class GemsTest : public WorkshopTest {
 protected:
  json equips() override {
    json open2 = equip(50, kSword40, 3);
    open2["slots"] = 2;
    json socketed = equip(51, kSword40, 3);
    socketed["slots"] = 3;
    socketed["stone"] = json::array({kAgi1, kStr2});
    return json::array({equip(52, kSword40, 3), open2, socketed});
  }
  json props() override {
    return json::array({stack(601, kAgi1, 2), stack(602, kInt1, 1), stack(603, kSilverHammer, 1),
                        stack(604, kAgi1, 5), stack(605, kAgi4, 1), stack(606, kAgi14, 1), stack(607, kAgi13, 2),
                        stack(608, kAgi4, 1)});
  }
  EquipStoneSet& stones() { return workshop.stones; }
  StoneUpGradeLayer& upgrade() { return workshop.upgrade; }
  void openStones(double id) {
    screens.detail.ItemDetailEnter(*bagRecord(id));
    press(screens.detail.mItemDetailXiangqian);
  }
  void tapPore(int i) { press(stones().stoneSlot[static_cast<std::size_t>(i - 1)]); }
  void confirm() { press(uitest::buttonTitled(*popups(), text("button_ok"))); }
  // The texts of the floating notes on screen, the earliest first.
  std::vector<std::string> noteTexts() {
    frame_();
    std::vector<std::string> out;
    if (notes())
      for (engine::Label* l : uitest::nodesOf<engine::Label>(*notes())) out.push_back(l->getString());
    return out;
  }
};

TEST_F(GemsTest, ThePoresShowGemsOpenAndClosedAndRefuseOutOfOrder) {
  openStones(51);
  ASSERT_TRUE(stones().isOpen());
  EXPECT_EQ(stones().stoneSlot[0]->itemSprite->getSpriteFrame()->name, "prop_101101.png");
  EXPECT_EQ(stones().stoneSlot[2]->itemSprite->getSpriteFrame()->name, "board_chooseprop.png");
  EXPECT_EQ(stones().stoneSlot[3]->itemSprite->getSpriteFrame()->name, "board_drilling.png");
  stones().EquipStoneSetExit();
  openStones(50);
  tapPore(4);
  EXPECT_EQ(posts(), 0u);
  frame_();
  EXPECT_NE(uitest::labelWithText(*notes(), formatTextOf(text("ESS_noPoreNeeded"), 3)), nullptr) << "names pore 3";
  self()["level"] = 19;
  tapPore(4);
  EXPECT_TRUE(noted("ESS_poreLvl"));
  EXPECT_EQ(posts(), 0u);
}

// A reply lands on the item its request named, even when the popup shows another item by the time it comes.
TEST_F(GemsTest, APoreReplyOpensThePoreOfTheItemItWasAskedFor) {
  openStones(52);
  tapPore(1);
  confirm();
  ASSERT_EQ(lastInterface(), "equip/slot");
  stones().EquipStoneSetEnter(*bagRecord(50));
  const double goldBefore = gold();
  answer(ok(json::object()));
  EXPECT_EQ((*bagRecord(52))["slots"], 1);
  EXPECT_EQ((*bagRecord(50))["slots"], 2) << "the item shown now is not the one asked for";
  EXPECT_EQ(gold(), goldBefore - 1500 * 40) << "the first pore's price, not the third's hammer";
  EXPECT_FALSE(stacksOf(kSilverHammer).empty());
}

TEST_F(GemsTest, OpeningTheFirstPoreConfirmsThenPaysSilver) {
  openStones(52);
  tapPore(1);
  EXPECT_EQ(posts(), 0u) << "a confirmation first";
  confirm();
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "equip/slot");
  const double goldBefore = gold();
  answer(ok(json::object()));
  EXPECT_EQ(gold(), goldBefore - 1500 * 40);
  EXPECT_EQ((*bagRecord(52))["slots"], 1);
  EXPECT_EQ(stones().stoneSlot[0]->itemSprite->getSpriteFrame()->name, "board_chooseprop.png");
  EXPECT_TRUE(noted("ESS_poreSucceed"));
  EXPECT_TRUE(mainTasks.empty());
}

TEST_F(GemsTest, PoreThreeNeedsASilverHammerAndTakesOne) {
  openStones(50);
  tapPore(3);
  confirm();
  answer(ok(json::object()));
  EXPECT_TRUE(stacksOf(kSilverHammer).empty()) << "the one hammer went with its stack";
  EXPECT_EQ((*bagRecord(50))["slots"], 3);
  // Pore 4 with no gold hammer: the confirmation shows, OK refuses.
  tapPore(4);
  confirm();
  EXPECT_EQ(posts(), 1u);
  EXPECT_TRUE(noted("ESS_goldHammerNotEnough"));
}

TEST_F(GemsTest, AGemOfAKindTheItemHoldsIsRefusedAnotherGoesToTheNextPore) {
  openStones(51);
  tapPore(3);
  ASSERT_TRUE(stones().pickerOpen());
  stones().EquipStoneClick(stackNo(601));  // agi: the item holds an agi gem
  EXPECT_TRUE(noted("ESS_jewelSame"));
  EXPECT_EQ(posts(), 0u);
  stones().EquipStoneClick(stackNo(602));  // int
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "equip/stone");
  EXPECT_EQ(lastItem("stone"), "602") << "the bag entry id, not the prop id";
  answer(ok(json::object()));
  EXPECT_EQ((*bagRecord(51))["stone"], (json::array({kAgi1, kStr2, kInt1})));
  EXPECT_TRUE(stacksOf(kInt1).empty()) << "the last gem of a stack takes the stack with it";
  EXPECT_FALSE(stones().pickerOpen());
  EXPECT_EQ(mainTasks, std::vector<int>{25});
}

// The picker's first row stands over the pores popup's item icon: a tap on a gem sets the gem and never also
// opens the item's detail below.
TEST_F(GemsTest, ATapOnThePickerReachesNothingBelowIt) {
  openStones(50);
  tapPore(1);
  ASSERT_TRUE(stones().pickerOpen());
  std::vector<BagItem*> gems;
  std::function<void(engine::Node&)> walk = [&](engine::Node& n) {
    if (auto* b = dynamic_cast<BagItem*>(&n); b && n.getName().rfind("gemPick", 0) == 0) gems.push_back(b);
    for (const auto& c : n.getChildren()) walk(*c);
  };
  walk(*stones().picker());
  ASSERT_GE(gems.size(), 3u);
  press(gems[2]);  // the middle column
  EXPECT_EQ(lastInterface(), "equip/stone");
  EXPECT_FALSE(screens.detail.isOpen()) << "the item icon under the picker heard the tap";
  // A tap on the board's veil, beside the list, reaches nothing either.
  engine::test_input::tap(engine::Vec2(320, 40));
  frame_();
  EXPECT_FALSE(screens.detail.isOpen());
}

// A document whose bag lists more gem stacks than there are kinds of gem: the picker shows the first
// kPickerRowsMost.
class CrowdedGems : public GemsTest {
 protected:
  json props() override {
    json list = json::array();
    for (int i = 1; i <= static_cast<int>(kPickerRowsMost) + 100; ++i) list.push_back(stack(1000 + i, kAgi1, 1));
    return list;
  }
};

TEST_F(CrowdedGems, ThePickerShowsAtMostTheCap) {
  openStones(50);
  tapPore(1);
  ASSERT_TRUE(stones().pickerOpen());
  size_t gems = 0;
  uitest::collectNodes(*stones().picker(), [&](engine::Node& n) {
    if (dynamic_cast<BagItem*>(&n) && n.getName().rfind("gemPick", 0) == 0) ++gems;
  });
  EXPECT_EQ(gems, kPickerRowsMost);
}

// The popup looks its record up again at every reply: a refine that replaced the record while the pores popup
// stayed open does not swallow the gem set next.
TEST_F(GemsTest, AGemSetAfterARefineLandsInTheRefinedRecord) {
  openStones(50);
  std::unique_ptr<RefineLayer> refine = RefineLayer::create(stones().deps(), *bagRecord(50));
  ASSERT_NE(refine, nullptr);
  RefineLayer* r = popups()->addChild(std::move(refine));
  press(r->mEquipRefine);
  json refined = *bagRecord(50);
  refined.erase("bagBtn");
  refined["extra"] = {{"str", 30}, {"int", 31}, {"agi", 32}};
  answer(ok(refined));
  press(r->btClose);
  tapPore(1);
  ASSERT_TRUE(stones().pickerOpen());
  stones().EquipStoneClick(stackNo(602));
  answer(ok(json::object()));
  const json& stored = *bagRecord(50);
  EXPECT_EQ(stored["extra"]["agi"], 32);
  EXPECT_EQ(stored["stone"], json::array({kInt1}));
}

TEST_F(GemsTest, TakingOneGemOffClosesTheRowAndReturnsIt) {
  openStones(51);
  tapPore(1);
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "equip/unloadstone");
  EXPECT_EQ(lastItem("stone"), std::to_string(kAgi1));
  json record = *bagRecord(51);
  record.erase("bagBtn");
  record["stone"] = json::array({kStr2});
  answer(ok({{"equip", record}, {"stone", json::array({{{"prop_id", kAgi1}, {"num", 1}, {"obj", stack(604, kAgi1, 6)}}})}}));
  EXPECT_EQ((*bagRecord(51))["stone"], json::array({kStr2}));
  EXPECT_EQ(stacksOf(kAgi1), (std::vector<double>{6, 2})) << "the returned gem's stack as the reply has it";
  EXPECT_EQ(stones().stoneSlot[0]->itemSprite->getSpriteFrame()->name, "prop_101202.png");
  press(stones().mButtonUnload);
  EXPECT_EQ(lastItem("stone"), "0");
}

TEST_F(GemsTest, TakeAllWithoutGemsIsRefused) {
  openStones(52);
  press(stones().mButtonUnload);
  EXPECT_TRUE(noted("ESS_noJewel"));
  EXPECT_EQ(posts(), 0u);
}

// ---- gem upgrade

TEST_F(GemsTest, TheUpgradeShowsItsCostsAndLuckAgainstTheLimit) {
  self()["stone_luck"] = 30;
  upgrade().StoneUpGradeLayerEnter(stackNo(605));  // agi 4
  ASSERT_TRUE(upgrade().isOpen());
  EXPECT_EQ(upgrade().mStoneUpGradeLuck->getString(), "30/100");
  EXPECT_EQ(upgrade().StoneUpGradePer->getPercentage(), 30);
  // Level 4 consumes one level-4 gem of the kind; the shown stack counts (1 + 1 held).
  EXPECT_TRUE(upgrade().mStoneUpGradeConsume->isVisible());
  EXPECT_FALSE(upgrade().bNeedProp);
  self()["stone_luck"] = 5000;
  upgrade().StoneUpGradeLayerRefreshItem(stackNo(605));
  EXPECT_EQ(upgrade().StoneUpGradePer->getPercentage(), 100) << "luck beyond the limit keeps the bar full";
  upgrade().StoneUpGradeLayerExit();
  upgrade().StoneUpGradeLayerEnter(stackNo(601));  // agi 1: no gem consumed
  EXPECT_FALSE(upgrade().mStoneUpGradeConsume->isVisible());
}

TEST_F(GemsTest, TheUpgradesLuckBarBringsItsOwnPicture) {
  // The bar's picture belongs to the guild's sheet, which no earlier screen need have loaded.
  engine::SpriteFrameCache::instance().unloadSheet("Guild");
  upgrade().StoneUpGradeLayerEnter(stackNo(605));
  ASSERT_TRUE(upgrade().isOpen());
  const std::string bar = upgrade().StoneUpGradePer->getSpriteFrameName();
  EXPECT_TRUE(engine::SpriteFrameCache::instance().find(bar)) << bar << " shows as a placeholder";
}

TEST_F(GemsTest, ShortSilverAndShortGemsBothShowAndNothingIsSent) {
  userInfo->setGold(10);
  // Agi 13 consumes two agi 13 (2 held): only the silver is short.
  upgrade().StoneUpGradeLayerEnter(stackNo(607));
  EXPECT_FALSE(upgrade().bNeedProp);
  press(upgrade().mButtonUpgrade);
  EXPECT_TRUE(noted("CD_propIsNotEnough_3"));
  EXPECT_FALSE(noted("lan_jewelIsShort"));
  EXPECT_EQ(posts(), 0u);
  upgrade().StoneUpGradeLayerExit();
  run(5);
  ASSERT_FALSE(noted("CD_propIsNotEnough_3")) << "the first notes have gone";
  // Agi 14 consumes two agi 14 (1 held): both short, both notes, the silver's first.
  upgrade().StoneUpGradeLayerEnter(stackNo(606));
  EXPECT_TRUE(upgrade().bNeedProp);
  press(upgrade().mButtonUpgrade);
  const std::vector<std::string> shown = noteTexts();
  const auto silver = std::find(shown.begin(), shown.end(), text("CD_propIsNotEnough_3"));
  const auto gems = std::find(shown.begin(), shown.end(), text("lan_jewelIsShort"));
  ASSERT_NE(silver, shown.end());
  ASSERT_NE(gems, shown.end());
  EXPECT_LT(silver - shown.begin(), gems - shown.begin()) << "silver first";
  EXPECT_EQ(posts(), 0u);
}

// The gem upgraded is taken from the stack whose entry id went out, not from the first stack of its prop.
TEST_F(GemsTest, ASuccessTakesTheGemFromTheStackSentAndFollowsTheNewGem) {
  upgrade().StoneUpGradeLayerEnter(stackNo(601));  // agi 1, the second stack in bag order (2 gems)
  press(upgrade().mButtonUpgrade);
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "item/stoneupgrade");
  EXPECT_EQ(lastItem("id"), "601");
  const double goldBefore = gold();
  answer(ok({{"luck", 0}, {"gold", 1000},
             {"items", json::array({{{"prop_id", 101102}, {"num", 1}, {"obj", stack(700, 101102, 1)}}})}}));
  EXPECT_EQ(stacksOf(kAgi1), (std::vector<double>{5, 1})) << "the first stack in bag order keeps its five";
  EXPECT_EQ(gold(), goldBefore - 1000);
  EXPECT_EQ(stacksOf(101102), std::vector<double>{1});
  EXPECT_EQ(upgrade().shownEntry(), 700);
  EXPECT_EQ(mainTasks, std::vector<int>{26});
  EXPECT_TRUE(noted("stoneup_desc3"));
}

TEST_F(GemsTest, AFailureAddsLuckAndZeroResetsIt) {
  self()["stone_luck"] = 7;
  upgrade().StoneUpGradeLayerEnter(stackNo(601));
  press(upgrade().mButtonUpgrade);
  answer(ok({{"luck", 2}, {"gold", 1000}}));
  EXPECT_EQ(self()["stone_luck"], 9);
  EXPECT_EQ(stacksOf(kAgi1), (std::vector<double>{5, 2})) << "the gem stays";
  EXPECT_TRUE(noted("stoneup_desc2"));
  EXPECT_EQ(mainTasks, std::vector<int>{26});
  press(upgrade().mButtonUpgrade);
  answer(ok({{"luck", 0}, {"gold", 1000}}));
  EXPECT_EQ(self()["stone_luck"], 0);
  press(upgrade().mButtonUpgrade);
  const json before = data();
  answer(nullptr);
  EXPECT_EQ(data(), before);
}

// The popup follows the new gem, and closes because that gem stands at the top level: the upgraded stack itself
// keeps gems of level 14 that it could still show.
TEST_F(GemsTest, ALevelFourteenGemUpgradedToTheTopClosesThePopup) {
  userInfo->setGold(1e6);
  for (json& s : bagProp())
    if (s["id"] == 606) s["amount"] = 5;
  upgrade().StoneUpGradeLayerEnter(stackNo(606));  // agi 14, consumes two agi 14: five held
  EXPECT_FALSE(upgrade().bNeedProp);
  press(upgrade().mButtonUpgrade);
  ASSERT_EQ(lastInterface(), "item/stoneupgrade");
  answer(ok({{"luck", 0},
             {"gold", 196000},
             {"use_prop_id", kAgi14},
             {"use_prop_num", 2},
             {"items", json::array({{{"prop_id", kAgi15}, {"num", 1}, {"obj", stack(701, kAgi15, 1)}}})}}));
  EXPECT_EQ(stacksOf(kAgi14), std::vector<double>{2}) << "one upgraded, two consumed";
  EXPECT_EQ(stacksOf(kAgi15), std::vector<double>{1});
  EXPECT_FALSE(upgrade().isOpen());
}

}  // namespace
