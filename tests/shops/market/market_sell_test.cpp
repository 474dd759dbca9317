/*
 * Follows a sale from the player's side: the selling popup with its slots, the chooser for a free
 * slot, the detail with the price, and the request that puts the item on the market or takes it
 * off. The fixture enters the market with an empty reply, because the own listings are fetched
 * once for each entry and then kept in SellingItems. The server's reply, not the tap, moves items
 * between the bag and the slots. The tests therefore check the bag and the listings after both
 * refusals and successes.
 */
#include "shops/market/market_sell.h"

#include <gtest/gtest.h>

#include "engine/widgets/edit_box.h"
#include "items/picker/picker_row.h"
#include "shops/shops_fixture.h"

namespace {

using nlohmann::json;
using shopstest::equipment;
using shopstest::listing;
using shopstest::ShopsTest;

class MarketSelling : public ShopsTest {
 protected:
  void SetUp() override {
    ShopsTest::SetUp();
    // Only item 71 may be sold: the extras of 72 lie too far apart, and 73 has three of them
    // instead of four. Tests that open the detail depend on 71 being the first pick.
    data()["bag_equip"] = json::array({equipment(71, {10, 10, 11, 12}), equipment(72, {10, 12, 13, 15}),
                                       equipment(73, {10, 10, 10})});
    market->onHomeMarketClick();
    answer({{"status", 1}});
  }
  MarketSell& sell() { return market->sell(); }
  // Works only for the first opening after an entry of the market, as later ones send no request
  // and the address check would fail.
  void openPopup(json own = json::array()) {
    market->onMarketSell(*market->mMarketButtonSell);
    ASSERT_EQ(lastUrl(), "http://game.test/market/sellinfo");
    answer({{"equip", std::move(own)}});
    ASSERT_NE(sell().popup(), nullptr);
  }
  engine::Button* in(engine::Node* root, const std::string& name) const {
    // A popup that has closed gives a null root. The search then answers null too, so a test can
    // ask for its buttons without checking first.
    if (!root) return nullptr;
    for (auto* b : uitest::nodesOf<engine::Button>(*root))
      if (b->getName() == name) return b;
    return nullptr;
  }
  // The chooser of slot 1 and the detail of its first item.
  void openDetail() {
    openPopup();
    tap(in(sell().popup(), "market_slot_1"));
    ASSERT_NE(sell().chooser(), nullptr);
    tap(in(sell().chooser(), "market_pick_1"));
    ASSERT_NE(sell().detail(), nullptr);
  }
};

TEST_F(MarketSelling, TheOwnListingsAreFetchedOncePerEntryOfTheMarket) {
  openPopup();
  popups()->removeAllChildren();
  const size_t before = posts();
  market->onMarketSell(*market->mMarketButtonSell);
  EXPECT_EQ(posts(), before) << "known since this entry";
  popups()->removeAllChildren();
  market->onHomeMarketClick();
  answer({{"status", 1}});
  market->onMarketSell(*market->mMarketButtonSell);
  // Two requests: one for the new entry's listings and one for the own listings, which the entry
  // made unknown again.
  EXPECT_EQ(posts(), before + 2) << "a new entry fetches them again";
}

TEST_F(MarketSelling, TheSlotsOpenByVipLevelAndShowTheOwnListings) {
  self()["vip"] = 0;
  json own = listing(5, 300);
  own["pos"] = 1;
  openPopup(json::array({own}));
  EXPECT_NE(in(sell().popup(), "market_off_1"), nullptr);
  EXPECT_NE(uitest::labelWithText(*sell().popup(), text("market_desc3") + "3" + text("lan_hour")), nullptr)
      << "7205 s left: the hours rounded up";
  EXPECT_EQ(in(sell().popup(), "market_slot_2"), nullptr);
  // At level 0 only slot 1 is open, and the five closed slots each show the level that opens them.
  for (int vip : {1, 3, 6, 10, 15})
    EXPECT_NE(uitest::labelWithText(*sell().popup(), "VIP " + std::to_string(vip)), nullptr) << vip;
  popups()->removeAllChildren();
  self()["vip"] = 15;
  // Built directly from the own listings already held, so the new level shows without a request.
  // Slot 1 is still taken by listing 5, which is why the loop starts at 2.
  sell().MarketSellPopup();
  for (int slot = 2; slot <= 6; ++slot) EXPECT_NE(in(sell().popup(), "market_slot_" + std::to_string(slot)), nullptr);
}

TEST_F(MarketSelling, TheChooserOffersOnlySellableEquipment) {
  openPopup();
  tap(in(sell().popup(), "market_slot_1"));
  ASSERT_NE(sell().chooser(), nullptr);
  EXPECT_NE(in(sell().chooser(), "market_pick_1"), nullptr);
  EXPECT_EQ(in(sell().chooser(), "market_pick_2"), nullptr) << "one of three items qualifies";
  tap(in(sell().popup(), "market_slot_1"));
  // The selling popup and one chooser. A second tap on the slot must not stack another chooser.
  EXPECT_EQ(popupCount(), 2u) << "one chooser at a time";
}

// A document whose bag lists more sellable items than a bag holds: the chooser offers the first kPickerRowsMost.
TEST_F(MarketSelling, TheChooserOffersAtMostTheCap) {
  // A hundred more than the cap, on top of item 71. Picks are numbered from 1, so the one numbered
  // cap + 1 must be missing.
  for (int i = 1; i <= static_cast<int>(kPickerRowsMost) + 100; ++i)
    data()["bag_equip"].push_back(equipment(1000 + i, {10, 10, 11, 12}));
  openPopup();
  tap(in(sell().popup(), "market_slot_1"));
  ASSERT_NE(sell().chooser(), nullptr);
  EXPECT_NE(in(sell().chooser(), "market_pick_" + std::to_string(kPickerRowsMost)), nullptr);
  EXPECT_EQ(in(sell().chooser(), "market_pick_" + std::to_string(kPickerRowsMost + 1)), nullptr);
}

TEST_F(MarketSelling, ThePriceIsCheckedOnTheDeviceAndTheFeeAndShareFollowIt) {
  openDetail();
  EXPECT_EQ(sell().price(), 100) << "the band's lower end first";
  // A refused text leaves the earlier price standing, so the detail never holds a price outside
  // the band.
  EXPECT_FALSE(sell().setPriceText("99"));
  EXPECT_TRUE(noted("market_note4"));
  EXPECT_EQ(sell().price(), 100);
  EXPECT_TRUE(sell().setPriceText(" 1 0 1 "));
  EXPECT_EQ(sell().price(), 101);
  // At 101 the share is 80.8, shown as 81, and the fee is 200 x 101 + 2000 = 22200. Both labels
  // are built anew from the accepted price.
  EXPECT_NE(uitest::labelWithText(*sell().detail(), text("market_sell_desc9") + "81 " + text("prop_name_100001")), nullptr);
  EXPECT_NE(uitest::labelWithText(*sell().detail(), text("market_sell_desc7") + "22200 " + text("prop_name_100002")),
            nullptr);
}

TEST_F(MarketSelling, ThePriceFieldsOkTakesTheTypedPrice) {
  openDetail();
  tap(in(sell().detail(), "market_set_price"));
  auto boxes = uitest::nodesOf<engine::EditBox>(*popups());
  ASSERT_EQ(boxes.size(), 1u);
  boxes[0]->setText("250");
  tap(popupButton("popup_ok"));
  EXPECT_EQ(sell().price(), 250);
}

TEST_F(MarketSelling, TooLittleSilverSendsNothingAndTheItemLeavesTheBagOnlyOnSuccess) {
  openDetail();
  // The fee for the starting price of 100 is 200 x 100 + 2000 = 22000, so this is one short and
  // the next amount is exactly enough.
  self()["gold"] = 21999;
  const size_t before = posts();
  tap(in(sell().detail(), "market_put_on"));
  EXPECT_EQ(posts(), before);
  EXPECT_EQ(hooks.back(), "gold need");

  self()["gold"] = 22000;
  tap(in(sell().detail(), "market_put_on"));
  ASSERT_EQ(posts(), before + 1);
  EXPECT_EQ(lastUrl(), "http://game.test/market/sell");
  EXPECT_TRUE(lastHas("id=71") && lastHas("price=100") && lastHas("pos=1"));
  refuse();
  EXPECT_EQ(data()["bag_equip"].size(), 3u) << "a refused sale keeps the item";
  // The detail stays open after a refusal, and the same button can send the sale again.
  EXPECT_NE(sell().detail(), nullptr);

  tap(in(sell().detail(), "market_put_on"));
  json own = listing(33, 100);
  own["pos"] = 1;
  // "use" is taken from the silver, "id" names the item to remove from the bag, and "equip" is the
  // new listing that joins SellingItems.
  answer({{"use", 22000}, {"id", 71}, {"equip", own}});
  EXPECT_EQ(self()["gold"], 0);
  EXPECT_EQ(data()["bag_equip"].size(), 2u);
  ASSERT_TRUE(sell().SellingItems);
  EXPECT_EQ(sell().SellingItems->size(), 1u);
  EXPECT_TRUE(noted("market_note6"));
  run(0.1);
  EXPECT_EQ(sell().chooser(), nullptr);
  EXPECT_EQ(sell().detail(), nullptr);
  ASSERT_NE(sell().popup(), nullptr) << "the selling popup opens again";
  EXPECT_NE(in(sell().popup(), "market_off_1"), nullptr);
}

TEST_F(MarketSelling, TakingOffASoldListingFreesTheSlotAndReturnsNothing) {
  // The second listing stands in slot 2, which is closed at level 0.
  self()["vip"] = 3;
  json sold = listing(5, 300), kept = listing(6, 300);
  sold["pos"] = 1;
  kept["pos"] = 2;
  openPopup(json::array({sold, kept}));
  tap(in(sell().popup(), "market_off_1"));
  tap(popupButton("popup_ok"));
  EXPECT_TRUE(lastHas("pos=1"));
  // Status 1 means the listing was sold: it leaves the slot, but nothing enters the bag. Status 0
  // below brings the item back in "items".
  answer({{"status", 1}});
  EXPECT_TRUE(noted("market_note1"));
  EXPECT_EQ(data()["bag_equip"].size(), 3u);
  EXPECT_EQ(sell().SellingItems->size(), 1u);

  // The selling popup gets a moment to show the changed slots before the next button is looked up
  // in it.
  run(0.1);
  tap(in(sell().popup(), "market_off_2"));
  tap(popupButton("popup_ok"));
  answer({{"status", 0}, {"items", json::array({{{"prop_id", 200108}, {"num", 1}, {"obj", kept["obj"]}}})}});
  EXPECT_TRUE(noted("market_note2"));
  EXPECT_EQ(data()["bag_equip"].size(), 4u) << "the item is back";
  EXPECT_TRUE(sell().SellingItems->empty());
}

}  // namespace
