// The smelting popup: which items may melt and in which order the six slots fill, the melt request built afresh
// at each press, the reply's effects (bag, melt points, gains, marks, task, refill), and the refusals.
#include <gtest/gtest.h>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "engine/scene/test_input.h"
#include "ui/toolkit/text_helpers.h"
#include "workshop/smelt/smelt_fixture.h"

namespace {

using nlohmann::json;
using namespace smelttest;
namespace ti = engine::test_input;

// Replaces the whole attr object of the copy it is given, so damage is the only attribute left and
// two items of one grade differ in score through it alone.
json withDamage(json e, double damage) {
  e["attr"] = {{"damage", damage}};
  return e;
}

TEST(MeltRules, RedGemmedAndLockedItemsNeverMelt) {
  const json plain = equip(1, equipId(1, 0));
  json emptyStones = plain;
  // A stone key that holds no gems must not count as gemmed: the empty list stays meltable, while
  // withGems(plain) below is refused.
  emptyStones["stone"] = json::array();
  json glyph = plain;
  glyph["glyph"] = {{"hp", 0.03}};
  json lockedZero = plain;
  // The value of locked decides, not the presence of the key, so a record with locked 0 may melt.
  lockedZero["locked"] = 0;
  struct Case {
    const char* name;
    json record;
    bool meltable;
  };
  const std::vector<Case> cases = {
      {"plain", plain, true},
      {"an empty gem list", emptyStones, true},
      {"unlocked", lockedZero, true},
      {"artifact", screentest::red(plain), false},
      {"glyph", glyph, false},
      {"a gem set", screentest::withGems(plain), false},
      {"locked", screentest::locked(plain), false},
      {"no record", json(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(melt::isMeltable(c.record), c.meltable) << c.name;
}

// An empty list still gives the bare "ids=", and the ids keep the order they are given in: 12, 3,
// 100045 is not sorted.
TEST(MeltRules, TheIdsParameterJoinsTheIdsWithCommas) {
  EXPECT_EQ(melt::idsParam({}), "ids=");
  EXPECT_EQ(melt::idsParam({7}), "ids=7");
  EXPECT_EQ(melt::idsParam({12, 3, 100045}), "ids=12,3,100045");
}

// Seven meltable items of grades 1, 1, 2, 3, 3, 4, 5 (the two grade-1 and the two grade-3 items of different
// scores) and four that may not melt, all grade 1: an artifact, a glyph item, one with a gem, a locked one.
class MeltTest : public SmeltTest {
 protected:
  // The third argument of equip is the grade less one, so id 7 with 4 is grade 5, the orange one.
  // Damage 10 puts id 2 before id 1 with 30, and 15 puts id 5 before id 4 with 25; bag order alone
  // would give 1, 2 and 4, 5, so the expected 2, 1, 3, 5, 4, 6 proves the sort by score.
  json equips() override {
    json glyph = equip(11, equipId(1, 0));
    glyph["glyph"] = {{"hp", 0.03}};
    return json::array({withDamage(equip(1, equipId(1, 0)), 30), withDamage(equip(2, equipId(2, 0)), 10),
                        equip(3, equipId(3, 2), 1), withDamage(equip(4, equipId(4, 4), 2), 25),
                        withDamage(equip(5, equipId(5, 4), 2), 15), equip(6, equipId(6, 6), 3),
                        equip(7, equipId(7, 8), 4), screentest::red(equip(8, equipId(1, 0))), glyph,
                        screentest::withGems(equip(9, equipId(2, 0))), screentest::locked(equip(10, equipId(3, 0)))});
  }
  // The stack of 4 is what the replies' gains build on; they carry the same entry id 501, so they
  // replace this stack and do not start a second one.
  json props() override { return json::array({workshoptest::stack(501, workshoptest::kEssence, 4)}); }
  void open() {
    // Goes in through the main frame's seam and not by a direct call on the popup, so the wiring
    // between the two is tested as well.
    frame->seams.EquipMeltLayerEnter();
    frame_();
  }
  void pressOk() { press(ti::findInScene("popup_ok")); }
  void pressCancel() { press(ti::findInScene("popup_cancel")); }
};

TEST_F(MeltTest, TheSmithsPopupFillsItsSixSlotsWithTheWeakestMeltableItems) {
  open();
  ASSERT_TRUE(melt().isOpen());
  EXPECT_EQ(slots(), (std::vector<double>{2, 1, 3, 5, 4, 6})) << "grade up, then score up; the orange one stays out";
  // The slot's type has to change together with its item: a filled slot is
  // BAG_ITEM_TYPE_MELTEQUIP, an emptied one BAG_ITEM_TYPE_EMPTY_MELTEQUIP.
  for (int i = 0; i < MELTEQUIP_MAX; ++i) EXPECT_EQ(melt().meltItemTable[static_cast<std::size_t>(i)]->itemType, BAG_ITEM_TYPE_MELTEQUIP);
  EXPECT_EQ(melt().mMeltValue->getString(), text("GEFL_currentForge") + "0");
}

TEST_F(MeltTest, WornItemsAreNoCandidates) {
  // Id 2 would be the first choice. Wearing it before the popup opens takes it out of the
  // candidates, so the others move up one slot and id 7 gets the sixth.
  wearOnPlayer(2);
  open();
  EXPECT_EQ(slots(), (std::vector<double>{1, 3, 5, 4, 6, 7}));
}

// Before, a popup opened while another request was out (an idle fight's, sent between the smith's press and its
// release) chose nothing, and its slots stayed empty after the reply too.
TEST_F(MeltTest, OpenedWhileARequestIsOutThePopupChoosesItsSixAtOnce) {
  HttpSend(*rig.path, "pve/fight", {"id=1"}, [](const json&) {});
  // Without the lock held at this point the test would only repeat the plain opening.
  ASSERT_TRUE(rig.path->NetWorkLock);
  open();
  EXPECT_EQ(slots(), (std::vector<double>{2, 1, 3, 5, 4, 6}));
  EXPECT_EQ(melt().meltItemTable[0]->itemType, BAG_ITEM_TYPE_MELTEQUIP);
  answer(ok({}));
  EXPECT_EQ(slots(), (std::vector<double>{2, 1, 3, 5, 4, 6})) << "the reply of the other request leaves the choice";
}

TEST_F(MeltTest, ATapOnSlotTwoLeavesAGapAndTheMeltSendsTheRestInSlotOrder) {
  open();
  // A tap on a filled slot empties that slot alone: the later ones do not move up and id 7 is not
  // drawn in. slots() gives 0 for an empty slot.
  press(melt().meltItemTable[1]);
  EXPECT_EQ(slots(), (std::vector<double>{2, 0, 3, 5, 4, 6})) << "slot 2 held id 1";
  EXPECT_EQ(melt().meltItemTable[1]->itemType, BAG_ITEM_TYPE_EMPTY_MELTEQUIP);
  press(melt().mButtonMelt);
  ASSERT_EQ(lastInterface(), "equip/fusion");
  // The gap is skipped when the ids are collected, so the request holds five ids and no 0 or empty
  // entry between 2 and 3.
  EXPECT_EQ(sentIds(), "2,3,5,4,6");
}

TEST_F(MeltTest, NothingChosenRefusesWithANote) {
  open();
  melt().EquipMeltLayerClearItem();
  press(melt().mButtonMelt);
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(noted("GEML_selectMeltEquip"));
}

// Before, the marks of every chosen item went at the press: a cancelled, refused or lost melt lost them.
TEST_F(MeltTest, BetterItemMarksGoOnlyForTheIdsTheReplyMelted) {
  // Comparing the scores is what sets the marks; the assert after it makes sure there are marks to
  // lose.
  for (double id : {2.0, 1.0, 3.0}) userAttr->compareEquipScore(*bagRecord(id));
  ASSERT_TRUE(hasMark(2) && hasMark(1) && hasMark(3));
  open();
  press(melt().mButtonMelt);
  // A copy taken between press and reply, so the check below compares two states and not the
  // document with itself.
  const json before = userInfo->getUserInfo();
  answer(refused());
  EXPECT_EQ(userInfo->getUserInfo()["data"]["bag_equip"], before["data"]["bag_equip"]);
  EXPECT_TRUE(hasMark(2) && hasMark(1) && hasMark(3)) << "a refused melt keeps every mark";
  EXPECT_EQ(slots(), (std::vector<double>{2, 1, 3, 5, 4, 6}));

  // The refusal left the choice in place, so this press asks for the same six again; the reply
  // then names id 2 alone, and ids 1 and 3 must keep both their marks and their place in the bag.
  press(melt().mButtonMelt);
  answer(meltReply({2}, 10));  // the server melted only the first
  EXPECT_FALSE(hasMark(2));
  EXPECT_TRUE(hasMark(1) && hasMark(3));
  EXPECT_EQ(bagRecord(2), nullptr);
  EXPECT_NE(bagRecord(1), nullptr);
}

// Before, the id list lived on between presses: a press after a cancelled confirmation sent each id twice.
TEST_F(MeltTest, AnOrangeChoiceAsksFirstAndAPressAfterACancelSendsEachIdOnce) {
  open();
  // The automatic choice leaves id 7 out while six weaker items are there, so the orange item is
  // put into the table by hand. The refresh then brings the slots in line with the table.
  melt().meltEquipDataTable = {7, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  melt().EquipMeltLayerRefreshItem();
  press(melt().mButtonMelt);
  EXPECT_EQ(posts(), 0u) << "the confirmation comes first";
  pressCancel();
  EXPECT_EQ(posts(), 0u);
  press(melt().mButtonMelt);
  pressOk();
  ASSERT_EQ(lastInterface(), "equip/fusion");
  EXPECT_EQ(sentIds(), "7,2");
}

TEST_F(MeltTest, ASuccessfulMeltAppliesTheReplyAndRefillsTheSlots) {
  open();
  press(melt().mButtonMelt);
  // num is the amount gained and obj the whole stack afterwards: 4 held plus 6 gained is 10. The
  // note shows the 6, the bag the 10.
  json essence = {{"prop_id", workshoptest::kEssence}, {"num", 6}, {"obj", workshoptest::stack(501, workshoptest::kEssence, 10)}};
  answer(meltReply({2, 1, 3, 5, 4, 6}, 150, json::array({essence})));
  std::vector<double> left = bagIds();
  // Sorted because only the set of ids left matters here, not the order the bag keeps them in.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<double>{7, 8, 9, 10, 11})) << "the melted items left the bag";
  EXPECT_EQ(fusion(), 150);
  EXPECT_EQ(stacksOf(workshoptest::kEssence), std::vector<double>{10});
  // The task hook is called once for the reply, with index 7, however many items melted; six
  // melted here.
  EXPECT_EQ(mainTasks, std::vector<int>{7});
  EXPECT_EQ(melt().mMeltValue->getString(), text("GEFL_currentForge") + "150");
  // Ids 8 to 11 are still in the bag but may not melt, so id 7 is the only candidate. With fewer
  // than six candidates the orange item is chosen after all, and the other slots stay empty.
  EXPECT_EQ(slots(), (std::vector<double>{7, 0, 0, 0, 0, 0})) << "refilled with what is left to melt";
  const json* row = workshop::staticRow(melt().deps(), workshoptest::kEssence);
  ASSERT_NE(row, nullptr);
  run(0.3);  // the notes of a series follow each other
  EXPECT_NE(uitest::labelWithText(*notes(), text("GEML_return") + "6  " + text(row->value("name", ""))), nullptr);
  EXPECT_NE(uitest::labelWithText(*notes(), formatTextOf(text("GEML_getFusion"), "150")), nullptr);
}

TEST_F(MeltTest, AMeltWithoutPointsShowsNoPointsNoteAndMeltingTheLastLeavesTheSlotsEmpty) {
  open();
  melt().meltEquipDataTable = {7, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  melt().EquipMeltLayerRefreshItem();
  std::vector<melt::Note> notes;
  // The reply is applied straight to the data, past the popup's own reply handling, so the slots
  // are not refilled until the automatic choice is called below.
  ASSERT_TRUE(melt::applyReply(melt().deps(), meltReply({2, 1, 3, 5, 4, 6, 7}, 0), notes));
  EXPECT_TRUE(notes.empty()) << "no melt point note for 0 and no gains";
  EXPECT_EQ(mainTasks, std::vector<int>{7});
  melt().EquipMeltLayerAutoSelectItem();
  EXPECT_EQ(slots(), std::vector<double>(6, 0));
  // The note comes from the automatic choice finding no candidate, not from a press of the melt
  // button.
  EXPECT_TRUE(noted("GEML_noMeltEquip"));
}

TEST_F(MeltTest, EachGainHasItsNoteInReplyOrder) {
  json sword = equip(60, equipId(1, 4), 2);
  json artifact = screentest::red(equip(61, equipId(2, 4)));
  const json* swordRow = workshop::staticRow(melt().deps(), equipId(1, 4));
  const json* artifactRow = workshop::staticRow(melt().deps(), equipId(2, 4));
  const json* essenceRow = workshop::staticRow(melt().deps(), workshoptest::kEssence);
  // The rows are dereferenced for the expected texts below, so a missing one has to end the test
  // here.
  ASSERT_TRUE(swordRow && artifactRow && essenceRow);
  const json items = json::array({{{"prop_id", equipId(1, 4)}, {"num", 1}, {"obj", sword}},
                                  {{"prop_id", workshoptest::kEssence}, {"num", 3}, {"obj", workshoptest::stack(501, workshoptest::kEssence, 7)}},
                                  {{"prop_id", equipId(2, 4)}, {"num", 1}, {"obj", artifact}}});
  std::vector<melt::Note> notes;
  ASSERT_TRUE(melt::applyReply(melt().deps(), meltReply({1}, 20, items), notes));
  auto name = [this](const json* row) { return text(row->value("name", "")); };
  auto level = [](const json* row) { return jsonx::textOrNumber(*row, "level"); };
  // One note for the melt points, which comes first, and one for each of the three gains.
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0].text, formatTextOf(text("GEML_getFusion"), "20"));
  EXPECT_EQ(notes[1].text, text("GEML_getNewEquip") + level(swordRow) + "  " + name(swordRow));
  // The colour table starts at 0, so grade 3 is entry 2, the same number that was passed to equip
  // for the sword.
  EXPECT_EQ(notes[1].colour, EQUIP_COLOR_ARR[2]) << "the grade-3 colour";
  EXPECT_EQ(notes[2].text, text("GEML_return") + "3  " + name(essenceRow));
  EXPECT_EQ(notes[2].colour, COLOR_YELLOW);
  EXPECT_EQ(notes[3].text, text("GEML_getNewArtifact") + level(artifactRow) + "  " + name(artifactRow));
  // An artifact has its own text and red, whatever its grade.
  EXPECT_EQ(notes[3].colour, COLOR_RED);
  EXPECT_NE(bagRecord(60), nullptr);
  EXPECT_EQ(fusion(), 20);
}

// A success that does not say what melted, or whose gains or melt value are broken, is no melt: nothing leaves
// the bag and no melt is counted.
TEST_F(MeltTest, AReplyThatIsNullRefusedOrBrokenChangesNothing) {
  const json before = userInfo->getUserInfo();
  // In order: no reply, a refusal, a success without data, gains that are no list, a gain without
  // its obj, and a melt value that is text and not a number.
  const json broken[] = {json(),
                         refused(),
                         json{{"ret", 0}, {"msg", "ok"}},
                         meltReply({1, 2}, 10, "x"),
                         meltReply({1, 2}, 10, json::array({{{"prop_id", workshoptest::kEssence}, {"num", 1}}})),
                         ok({{"fusion_ids", {1, 2}}, {"fusion", "10"}})};
  for (const json& reply : broken) {
    std::vector<melt::Note> notes;
    EXPECT_FALSE(melt::applyReply(melt().deps(), reply, notes)) << reply.dump();
    EXPECT_TRUE(notes.empty());
    // The whole data is compared, so a reply must be checked to its end before the first change:
    // in the fourth and fifth case the ids are well formed and only the gains are wrong.
    EXPECT_EQ(userInfo->getUserInfo()["data"], before["data"]) << reply.dump();
  }
  EXPECT_TRUE(mainTasks.empty());
}

TEST_F(MeltTest, OpeningAgainWhileOpenKeepsTheSlots) {
  open();
  // Empties the slot of id 2. A fresh choice on the second opening would put 2 back, so the 0 that
  // stays shows that the opening left the slots alone.
  press(melt().meltItemTable[0]);
  open();
  EXPECT_EQ(slots(), (std::vector<double>{0, 1, 3, 5, 4, 6}));
}

TEST_F(MeltTest, ATouchAroundTheBoardClosesThePopupAndOneOnTheBoardDoesNot) {
  open();
  // The melt value label lies on the board, so its centre serves as a point inside; {10, 10} below
  // is a point outside.
  ti::tap(ti::centerOf(*melt().mMeltValue));
  frame_();
  EXPECT_TRUE(melt().isOpen());
  ti::tap({10, 10});
  frame_();
  EXPECT_FALSE(melt().isOpen());
}

// A gain per melted item is one note each only up to the cap; every gain still joins the bag.
TEST_F(MeltTest, AReplyWithMoreGainsThanTheNoteCapNotesTheCapAndAddsEveryGain) {
  json items = json::array();
  // Every gain carries the same entry id 501 with a growing amount, 5 up to 5 + 499 = 504. Each
  // one replaces the stack before it, so a final 504 shows that the gains past the note cap were
  // applied too.
  for (int i = 0; i < 500; ++i)
    items.push_back({{"prop_id", workshoptest::kEssence},
                     {"num", 1},
                     {"obj", workshoptest::stack(501, workshoptest::kEssence, 5 + i)}});
  std::vector<melt::Note> notes;
  ASSERT_TRUE(melt::applyReply(workshopDeps(frame->deps(), &screens), meltReply({}, 0, items), notes));
  // The reply brings 0 melt points and so no points note, which makes the count exactly the cap.
  EXPECT_EQ(notes.size(), melt::kMeltNoteCap);
  EXPECT_EQ(stacksOf(workshoptest::kEssence), std::vector<double>{504});
}

}  // namespace
