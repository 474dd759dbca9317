// The equipment detail popup: which buttons each kind of item shows, the doors into the workshop, take off, sell
// with its refusals and confirmation, and lock; every refusal leaves the player document as it was.
#include "items/detail/item_detail.h"

#include <gtest/gtest.h>

#include "core/data/constants.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/scale9_sprite.h"
#include "items/screens_fixture.h"

namespace {

using nlohmann::json;
using screentest::equip;
using screentest::equipId;
using screentest::ItemScreensTest;
using screentest::red;



// Each row names a state, feeds a record and a user row to itemDetailButtons, and compares the
// whole set of nine flags at once. The flags in want are positional, so they follow the field
// order of ItemDetailButtons: reordering its fields shifts the meaning of every row here without a
// compile error.
TEST(ItemDetailButtons, ByKindAndState) {
  struct Case {
    const char* name;
    json record;
    json row;
    bool onlyShow;
    ItemDetailButtons want;
  };
  // The third argument of equip sets the grade, one below it: 1 gives grade 2 here, 2 gives grade
  // 3 on the next line, and 4 gives grade 5 in the fixture further down.
  const json plain = equip(1, equipId(1, 2), 1);  // grade 2
  const json grade3 = equip(2, equipId(1, 4), 2);
  // The holder number in obj decides whether an item counts as worn. Here 1 is the player, and 12
  // below is a companion; both lose the third flag and gain the first two, so the rule must not
  // test for the player alone.
  json wornRed = red(equip(3, equipId(1, 4), 2));
  wornRed["obj"] = 1;
  json companion = equip(4, equipId(1, 4), 2);
  companion["obj"] = 12;
  // The level 9 and level 10 rows differ in the sixth flag alone, which pins refining to level 10
  // for grade 3. The grade 2 row at level 60 shows that level does not make up for a low grade.
  // The last row reuses the worn red item with onlyShow set, so the view flag has to win over
  // everything the record would allow.
  const std::vector<Case> cases = {
      {"bag grade 2 level 60: no refine", plain, {{"level", 60}}, false,
       {false, false, true, false, false, false, true, true, true}},
      {"bag grade 3 level 9: no refine", grade3, {{"level", 9}}, false,
       {false, false, true, false, false, false, true, true, true}},
      {"bag grade 3 level 10: refine", grade3, {{"level", 10}}, false,
       {false, false, true, false, false, true, true, true, true}},
      {"worn red item: no sell", wornRed, {{"level", 40}}, false,
       {true, true, false, true, true, true, true, true, true}},
      {"a companion's item is worn", companion, {{"level", 1}}, false,
       {true, true, false, false, false, false, true, true, true}},
      {"view only: nothing", wornRed, {{"level", 40}}, true, {}},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the name tells
  // which one failed.
  for (const Case& c : cases) EXPECT_EQ(itemDetailButtons(c.record, &c.row, c.onlyShow), c.want) << c.name;
}

// One item can have several reasons against its sale, but the player is told one. The records peel
// the reasons off from the top: the first is red, locked and socketed and gets the red refusal,
// the second is locked and socketed and gets the lock refusal, the third is left with its gem.
// Swapping two checks in sellRefusal changes the answer of the first or second record.
TEST(ItemDetailSell, RefusalsComeInTheirOrder) {
  json lockedRedWithGems = red(equip(1, equipId(1, 1)));
  lockedRedWithGems["locked"] = 1;
  lockedRedWithGems["stone"] = json::array({101101});
  json lockedWithGems = equip(2, equipId(1, 1));
  lockedWithGems["locked"] = 1;
  lockedWithGems["stone"] = json::array({101101});
  json gems = equip(3, equipId(1, 1));
  gems["stone"] = json::array({101101});
  // The stone key is present but empty, so a check for the key alone would wrongly refuse this
  // item.
  json emptyGems = equip(4, equipId(1, 1));
  emptyGems["stone"] = json::array();
  EXPECT_EQ(sellRefusal(lockedRedWithGems).value_or(""), std::string("itemDetail_desc1"));
  EXPECT_EQ(sellRefusal(lockedWithGems).value_or(""), std::string("itemDetail_desc_lock"));
  EXPECT_EQ(sellRefusal(gems).value_or(""), std::string("itemDetail_desc2"));
  EXPECT_FALSE(sellRefusal(emptyGems).has_value()) << "an empty gem list holds no gem";
  EXPECT_FALSE(sellRefusal(equip(5, equipId(1, 1))).has_value());
}

// Runs the popup on the shared item screens: a test opens a record, presses a button, looks at the
// request that went out and then answers it. The popup may change the player document when the
// reply comes, so the tests look at the document both before and after answer.
class ItemDetailTest : public ItemScreensTest {
 protected:
  // The starting bag, which later counts rely on: four items, so one sale leaves three icons. Item
  // 20 is the ordinary one, 21 needs a confirmation to sell, 22 is locked, and 23 has three slots
  // with one gem. Nothing is worn until a test calls wear.
  json equips() override {
    json orange = equip(21, equipId(1, 4), 4);  // grade 5
    json locked = equip(22, equipId(2, 1));
    locked["locked"] = 1;
    json socketed = equip(23, equipId(3, 1));
    socketed["slots"] = 3;
    socketed["stone"] = json::array({101101});
    return json::array({equip(20, equipId(1, 1)), orange, locked, socketed});
  }
  ItemDetail& detail() { return screens.detail; }
  // The id must be in the bag, because bagRecord gives null for a missing one and is dereferenced
  // here. Worn items are opened through worn(id) instead.
  void open(double id) { detail().ItemDetailEnter(*bagRecord(id)); }
  // Moves a record from the bag to the player without a request, which is the starting state for
  // the take-off and change tests. A failed ASSERT leaves this helper but not the test that called
  // it.
  void wear(double id) {
    std::optional<json> r = userInfo->removeEquipByIdAndObj(id, HOLDER_BAG);
    ASSERT_TRUE(r);
    userInfo->addEquipByObj(*r, HOLDER_PLAYER);
  }
};

// An open popup keeps its node and its record when another item is opened over it. Closing it must
// release that guard, which the last opening checks by getting item 21 through.
TEST_F(ItemDetailTest, ASecondOpeningWhileOneIsOpenDoesNothing) {
  open(20);
  engine::Node* first = detail().topNode();
  ASSERT_NE(first, nullptr);
  const size_t popupsBefore = popupCount();
  open(21);
  EXPECT_EQ(detail().topNode(), first);
  EXPECT_EQ(detail().itemInfo["id"], 20);
  EXPECT_EQ(popupCount(), popupsBefore);
  press(detail().mItemDetailClose);
  EXPECT_FALSE(detail().isOpen());
  open(21);
  EXPECT_EQ(detail().itemInfo["id"], 21) << "closed, it opens again";
}

TEST_F(ItemDetailTest, AnotherPlayersItemShowsNoButtonButItsGemRow) {
  detail().ItemDetailEnter(*bagRecord(23), true, true);
  for (engine::Button* b : {detail().mItemDetailXiangqian, detail().mItemDetailTunshi, detail().mItemDetailChuancheng,
                            detail().mItemDetailQianghua, detail().mItemDetailXilian, detail().mItemDetailTakeoff,
                            detail().mItemDetailChange, detail().mItemDetailSell, detail().mItemDetailSuoding})
    EXPECT_FALSE(b->isVisible()) << b->getName();
  // Item 23 is built from equipId(3, 1), and its title is the name of place 3.
  EXPECT_EQ(detail().mItemDetailName->getString(), text("equip_place_3"));
  // Three pore backs, the one gem on the first.
  auto backs = uitest::spritesWithFrame(*detail().mItemDetailDesc, "board_baseboard.png");
  // The sizes are asserted before the lists are indexed below. The item has three slots and one
  // gem, so three backs and one gem sprite are expected, the gem's frame being named after its
  // prop id.
  ASSERT_EQ(backs.size(), 3u);
  auto gems = uitest::spritesWithFrame(*detail().mItemDetailDesc, "prop_101101.png");
  ASSERT_EQ(gems.size(), 1u);
  EXPECT_EQ(gems[0]->getPosition(), backs[0]->getPosition());
  EXPECT_FALSE(detail().icon->canTouch) << "the popup's icon only shows the item";
}

// The icon's level line stands clear above the description panel, and the description runs across the panel
// (about 490 wide) instead of wrapping at the pickers' 270.
TEST_F(ItemDetailTest, TheLevelLineClearsThePanelAndTheDescriptionFillsItsWidth) {
  // Two layout rules are measured on the laid out nodes rather than on constants, so they hold
  // after the board is resized: the level line above the panel, and the text as wide as its
  // holder.
  open(21);
  engine::Scale9Sprite* panel = nullptr;
  // The board has several nine-patch sprites, so the description panel is picked out by its frame
  // name.
  for (auto* nine : uitest::nodesOf<engine::Scale9Sprite>(*detail().mItemDetailBgLayer))
    if (nine->getSpriteFrameName() == "board_mail_inner.png") panel = nine;
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(detail().icon->itemLevel, nullptr);
  EXPECT_FALSE(detail().icon->itemLevel->getString().empty());
  // World y grows upwards: the lower edge of the level line has to lie above the upper edge of the
  // panel.
  EXPECT_GT(detail().icon->itemLevel->getWorldBoundingBox().minY(), panel->getWorldBoundingBox().maxY());
  const auto texts = uitest::nodesOf<engine::RichText>(*detail().mItemDetailDesc);
  ASSERT_EQ(texts.size(), 1u);
  // The wrap width may fall short of the holder by 20 at most and may not exceed it. For a holder
  // 490 wide that means 470 to 490, so the pickers' 270 fails.
  EXPECT_GE(texts[0]->getWrapWidth(), detail().mItemDetailDesc->getContentSize().width - 20);
  EXPECT_LE(texts[0]->getWrapWidth(), detail().mItemDetailDesc->getContentSize().width);
}

TEST_F(ItemDetailTest, TheDoorsGoToTheWorkshopAndClose) {
  struct Door {
    // A pointer to member, because the table is filled before the popup is opened: the button
    // itself is looked up at press time, after open has run for that round.
    engine::Button* ItemDetail::*button;
    std::string call;
  };
  const std::vector<Door> doorsTable = {
      {&ItemDetail::mItemDetailXiangqian, "inlay 20"},
      {&ItemDetail::mItemDetailQianghua, "strengthen 20 " + std::to_string(EQUIP_STRENGTHEN)},
  };
  for (const Door& d : doorsTable) {
    // The recorded calls are emptied for each door, so the comparison below sees this round's call
    // alone and would also catch a door that fires twice.
    doors.clear();
    open(20);
    press(detail().*d.button);
    EXPECT_EQ(doors, std::vector<std::string>{d.call});
    EXPECT_FALSE(detail().isOpen()) << d.call;
  }
}

// Walks the whole sale of a grade 5 item: Sell raises a confirmation, Cancel returns to the open
// popup with nothing sent, a second Sell asks again, and OK sends the request. The item leaves the
// bag with the reply and not before.
TEST_F(ItemDetailTest, SellingAnOrangeItemAsksFirstAndCancelKeepsThePopup) {
  open(21);
  press(detail().mItemDetailSell);
  EXPECT_EQ(posts(), 0u) << "an orange item is confirmed first";
  // The confirmation is a popup of its own over the detail, so its buttons are found by caption
  // among the popups rather than as members of ItemDetail.
  engine::Button* cancel = uitest::buttonTitled(*popups(), text("button_cancel"));
  press(cancel);
  EXPECT_TRUE(detail().isOpen());
  EXPECT_EQ(posts(), 0u);
  press(detail().mItemDetailSell);
  press(uitest::buttonTitled(*popups(), text("button_ok")));
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "item/sell");
  EXPECT_EQ(lastItem("id"), "21");
  EXPECT_EQ(lastItem("num"), "1");
  EXPECT_TRUE(detail().isOpen()) << "open until the reply";
  // Read after the request and before the reply, so the difference below is exactly the 300 gold
  // that the reply brings.
  const double gold = userInfo->getGold();
  // The reply has two parts: prop lists what the player receives, and sell is the id of the item
  // that leaves the bag.
  answer(ok({{"prop", json::array({{{"prop_id", PROP_ID_GOLD}, {"num", 300}}})}, {"sell", 21}}));
  EXPECT_EQ(bagRecord(21), nullptr);
  EXPECT_EQ(userInfo->getGold(), gold + 300);
  EXPECT_FALSE(detail().isOpen());
  EXPECT_EQ(shownIds().size(), 3u) << "the bag is laid out again";
}

// A refusal found on the client closes the popup after its note, unlike a refusal from the server,
// which leaves it open in ARefusedSaleKeepsThePopupAndTheBag.
TEST_F(ItemDetailTest, ALockedItemIsRefusedBeforeAnyRequest) {
  const json before = userInfo->getUserInfo();
  open(22);
  press(detail().mItemDetailSell);
  EXPECT_TRUE(noted("itemDetail_desc_lock"));
  EXPECT_EQ(posts(), 0u);
  EXPECT_FALSE(detail().isOpen());
  EXPECT_EQ(userInfo->getUserInfo(), before);
}

TEST_F(ItemDetailTest, SellPressedTwiceBeforeItsReplySendsOneRequest) {
  open(20);
  press(detail().mItemDetailSell);
  ASSERT_EQ(posts(), 1u);
  // The popup's own guard keeps the second press out, not the request path: the press comes past the path's
  // touch blocker and finds its lock free.
  rig.path->NetWorkLock = false;
  detail().onItemDetailSell(*detail().mItemDetailSell);
  EXPECT_EQ(posts(), 1u);
}

TEST_F(ItemDetailTest, ARefusedSaleKeepsThePopupAndTheBag) {
  open(20);
  press(detail().mItemDetailSell);
  // Taken between the request and the reply, so it shows that a refused reply changes nothing. The
  // press after it checks that the guard against double sending is released on failure too, not
  // just on success.
  const json before = userInfo->getUserInfo();
  answer(refused());
  EXPECT_TRUE(detail().isOpen());
  EXPECT_EQ(userInfo->getUserInfo(), before);
  press(detail().mItemDetailSell);
  EXPECT_EQ(posts(), 2u) << "after a reply the button sends again";
}

// The popup closes on the press, while the record moves when the reply arrives, so the reply
// handler has to work without an open popup.
TEST_F(ItemDetailTest, TakingOffMovesTheWornRecordIntoTheBag) {
  wear(20);
  detail().ItemDetailEnter(*worn(20));
  ASSERT_TRUE(detail().mItemDetailTakeoff->isVisible());
  press(detail().mItemDetailTakeoff);
  EXPECT_FALSE(detail().isOpen()) << "the popup closes at once";
  EXPECT_EQ(lastInterface(), "equip/unload");
  // The reply's obj is the holder the item is taken from, 1 for the player. The record itself must
  // end with obj 0, the bag's number.
  answer(ok({{"id", 20}, {"obj", 1}}));
  EXPECT_EQ(worn(20), nullptr);
  ASSERT_NE(bagRecord(20), nullptr);
  EXPECT_EQ((*bagRecord(20))["obj"], 0);
  EXPECT_NE(bag.iconOf(*bagRecord(20)), nullptr) << "the record joined the bag with an icon";
}

// Before, the take-off added the popup's record to the bag even when the holder no longer wore it: a second copy
// of an item that stayed worn elsewhere.
TEST_F(ItemDetailTest, ATakeOffReplyForAnItemNoLongerWornAddsNothing) {
  wear(20);
  detail().ItemDetailEnter(*worn(20));
  press(detail().mItemDetailTakeoff);
  std::optional<json> gone = userInfo->removeEquipByIdAndObj(20, HOLDER_PLAYER);  // moved meanwhile
  ASSERT_TRUE(gone);
  // Taken once the item is in neither the bag nor the player's equipment, so any record the late
  // reply brings back shows up as a difference.
  const json before = userInfo->getUserInfo();
  answer(ok({{"id", 20}, {"obj", 1}}));
  EXPECT_EQ(userInfo->getUserInfo(), before);
  EXPECT_EQ(bagRecord(20), nullptr);
}

// A lock reply is applied when msg is "ok" and ret is 0 together. The first two cases each break
// one half and must leave the item unlocked although their data carries a locked record. The good
// case has to come last, because the checks after the loop need item 20 locked.
TEST_F(ItemDetailTest, ALockReplyCountsOnlyWithOk) {
  struct Case {
    const char* msg;
    int ret;
    double locked;
  };
  for (const Case& c : std::vector<Case>{{"done", 0, 0}, {"ok", 5, 0}, {"ok", 0, 1}}) {
    open(20);
    press(detail().mItemDetailSuoding);
    EXPECT_FALSE(detail().isOpen());
    EXPECT_EQ(lastInterface(), "equip/lock");
    json record = *bagRecord(20);
    record["locked"] = 1;
    record.erase("bagBtn");
    // Answered with a hand-built body, so that ret and msg can be varied independently of each
    // other.
    rig.transport.answerLast(200, json{{"ret", c.ret}, {"msg", c.msg}, {"data", {{"prop", record}}}}.dump());
    frame_();
    EXPECT_EQ((*bagRecord(20))["locked"], c.locked) << c.msg << " " << c.ret;
  }
  BagItem* icon = bag.iconOf(*bagRecord(20));
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon->locksprite, nullptr);
  EXPECT_TRUE(icon->locksprite->isVisible()) << "the bag icon shows the lock";
  // With the lock set, the same button changes its caption and sends the opposite request.
  open(20);
  EXPECT_EQ(detail().mItemDetailSuoding->getTitle(), khText("mItemDetailSuoding2"));
  press(detail().mItemDetailSuoding);
  EXPECT_EQ(lastInterface(), "equip/unlock");
}

// The popup hands its item over before it is gone: the picker must hold the id of the worn item
// although the detail has closed.
TEST_F(ItemDetailTest, ChangeOpensTheChangePickerForTheWornItem) {
  wear(20);
  detail().ItemDetailEnter(*worn(20));
  press(detail().mItemDetailChange);
  EXPECT_FALSE(detail().isOpen());
  EXPECT_TRUE(screens.change.shown());
  EXPECT_EQ(screens.change.itemInfo["id"], 20);
}

}  // namespace
