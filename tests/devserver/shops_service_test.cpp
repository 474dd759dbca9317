// The stand-in game server's shops and market: each account's offers and daily counts, one spend per buy-all, the
// listings shared between accounts, and the refusals a client that skipped its own checks would meet.
#include "devserver/shops_service.h"

#include <gtest/gtest.h>

#include "devserver/game_service.h"
#include "devserver/player_document.h"
#include "devserver_paths.h"

namespace {

using namespace devserver;
using nlohmann::json;

constexpr double kNow = 1.9e9;

// Calls shopsReply directly for two accounts that share one state, which is what lets a listing
// pass from one to the other. Time is a plain field handed over with each call.
class ShopsService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    data = GameDataIndex::fromResources(devserver::testing::resourcesDir(), &error);
    ASSERT_TRUE(data.loaded()) << error;
    seller = &account("seller");
    buyer = &account("buyer");
  }
  // Creates a level 30 account with VIP 0, 500 cash, 100000 gold and no coupons; the expected sums
  // in the tests start from these. The reference must outlive later creations, as the seller's
  // does when the buyer is made.
  Account& account(const std::string& id) {
    Account& a = state.create(id, 7);
    a.document = {{"info", {{"uid", a.uid}, {"name", id}, {"role", 1}, {"level", 30}, {"vip", 0}, {"cash", 500},
                            {"gold", 100000}, {"coupon", 0}}},
                  {"bag_equip", json::array()},
                  {"bag_prop", json::array()}};
    a.nextItemId = 1000;
    return a;
  }
  json call(Account& a, const std::string& iface, std::vector<std::pair<std::string, std::string>> items = {}) {
    SignedForm form;
    for (auto& [k, v] : items) form.items.push_back({k, v});
    auto reply = shopsReply(state, a, data, iface, form, now);
    EXPECT_TRUE(reply.has_value()) << iface;
    return reply.value_or(json());
  }
  // A reference into the document, so tests use it both to read a purse and to fill it.
  static json& self(Account& a) { return a.document["info"]; }

  DevState state;
  GameDataIndex data;
  Account* seller = nullptr;
  Account* buyer = nullptr;
  double now = kNow;
};

TEST_F(ShopsService, OtherShopsAreLeftToTheirOwnStandIns) {
  // Shop 2 gets no reply at all, which leaves the request to another service; a refusal would be a
  // reply with a ret code.
  SignedForm form;
  form.items.push_back({"id", "2"});
  EXPECT_FALSE(shopsReply(state, *buyer, data, "shop/info", form, now).has_value());
  EXPECT_FALSE(shopsReply(state, *buyer, data, "shop/refresh", form, now).has_value());
}

TEST_F(ShopsService, TheOfferStaysTheSameUntilARefreshAndEveryAccountHasItsOwn) {
  json first = call(*buyer, "shop/info", {{"id", "3"}});
  ASSERT_EQ(first["ret"], 0);
  EXPECT_EQ(first["data"]["info"]["list"].size(), 6u);
  // The whole reply is compared: looking again neither draws a new offer nor counts as a refresh.
  EXPECT_EQ(call(*buyer, "shop/info", {{"id", "3"}}), first);
  json equipment = first["data"]["info"]["list"][2];
  EXPECT_TRUE(equipment["attr"].is_object()) << "the third entry is an item of equipment";
  EXPECT_EQ(equipment["extra"].size(), 4u);

  json refreshed = call(*buyer, "shop/refresh", {{"id", "3"}});
  ASSERT_EQ(refreshed["ret"], 0);
  EXPECT_EQ(refreshed["data"]["use_num"], 20);
  EXPECT_EQ(refreshed["data"]["refresh_num"], 1);
  // 500 - 20 for the first refresh.
  EXPECT_EQ(self(*buyer)["cash"], 480);
  EXPECT_NE(refreshed["data"]["info"]["list"], first["data"]["info"]["list"]);

  EXPECT_EQ(call(*seller, "shop/info", {{"id", "3"}})["data"]["refresh_num"], 0) << "another account's count";
  // A full day in seconds, so the date changes whatever the hour of kNow.
  now += 86400;
  EXPECT_EQ(call(*buyer, "shop/info", {{"id", "3"}})["data"]["refresh_num"], 0) << "a new day";
}

TEST_F(ShopsService, BuyAllPaysOnceAndSkipsTheVipEntryAndCouponPrices) {
  call(*buyer, "shop/info", {{"id", "3"}});
  json reply = call(*buyer, "shop/buy", {{"id", "3"}, {"all", "1"}});
  ASSERT_EQ(reply["ret"], 0);
  // Six entries less 1, which needs VIP, and 5, which is priced in coupons. Neither stops the
  // purchase of the others.
  EXPECT_EQ(reply["data"]["buy"], json::array({2, 3, 4, 6}));
  ASSERT_EQ(reply["data"]["use"].size(), 2u) << "one spend per currency";
  EXPECT_EQ(reply["data"]["use"][0], (json{{"use_type", "gold"}, {"use_num", 19000}}));
  EXPECT_EQ(reply["data"]["use"][1], (json{{"use_type", "cash"}, {"use_num", 20}}));
  EXPECT_EQ(self(*buyer)["gold"], 100000 - 19000);
  // The pack's coupons arrive during this purchase, yet entry 5 stays unbought: it is left out for
  // its currency and not for lack of coupons.
  EXPECT_EQ(self(*buyer)["coupon"], 300) << "the coupon pack";
  EXPECT_EQ(buyer->document["bag_equip"].size(), 1u);
  EXPECT_EQ(reply["data"]["luck"], 4);
  EXPECT_FALSE(reply["data"].contains("newinfo")) << "two entries are left";

  EXPECT_EQ(call(*buyer, "shop/buy", {{"id", "3"}, {"itemid", "1"}})["ret"], shopcodes::kVipOnly);
  // Entry 2 went with the buy-all, and an entry can be bought once per offer.
  EXPECT_EQ(call(*buyer, "shop/buy", {{"id", "3"}, {"itemid", "2"}})["ret"], shopcodes::kNotOffered);
  self(*buyer)["vip"] = 1;
  // Replaces the 300 from the pack, so that the last purchase can be seen to leave exactly 0.
  self(*buyer)["coupon"] = 60;
  call(*buyer, "shop/buy", {{"id", "3"}, {"itemid", "1"}});
  json last = call(*buyer, "shop/buy", {{"id", "3"}, {"itemid", "5"}});
  ASSERT_EQ(last["ret"], 0);
  EXPECT_EQ(self(*buyer)["coupon"], 0);
  // The new offer comes with the reply to the purchase that empties the old one, so no refresh is
  // paid for it.
  EXPECT_EQ(last["data"]["newinfo"]["list"].size(), 6u) << "the last entry bought: a new offer";
}

TEST_F(ShopsService, SilverIsSoldWithinTheVipQuota) {
  json one = call(*buyer, "shop/gold");
  ASSERT_EQ(one["ret"], 0);
  EXPECT_EQ(one["data"]["count"], 1);
  EXPECT_EQ(one["data"]["use_num"], 10);
  EXPECT_EQ(one["data"]["prop"][0]["num"], 60000) << "30 x 2000";
  json all = call(*buyer, "shop/gold", {{"all", "1"}});
  // Buys the four that are left of the day's five and reports a single sum.
  ASSERT_EQ(all["ret"], 0);
  EXPECT_EQ(all["data"]["count"], 5) << "VIP 0: five a day";
  // The price starts at 10 and rises by 2 with each purchase of the day, so the remaining four
  // cost 60 together.
  EXPECT_EQ(all["data"]["use_num"], 12 + 14 + 16 + 18);
  EXPECT_EQ(call(*buyer, "shop/gold")["ret"], shopcodes::kDailyLimit);
}

TEST_F(ShopsService, WhatOneAccountListsAnotherFindsWithAFilterAndBuys) {
  // The seller buys the marketable item of its luck shop and lists it.
  call(*seller, "shop/info", {{"id", "3"}});
  // Entry 3 is the item of equipment in the offer, and the bag was empty, so it becomes row 0.
  call(*seller, "shop/buy", {{"id", "3"}, {"itemid", "3"}});
  ASSERT_EQ(seller->document["bag_equip"].size(), 1u);
  const json item = seller->document["bag_equip"][0];
  const std::string itemId = std::to_string(item["id"].get<int64_t>());
  // Both refusals must leave the item in the bag, or the valid listing after them would have
  // nothing to sell.
  EXPECT_EQ(call(*seller, "market/sell", {{"id", itemId}, {"price", "99"}, {"pos", "1"}})["ret"], shopcodes::kPriceOutside);
  EXPECT_EQ(call(*seller, "market/sell", {{"id", itemId}, {"price", "150"}, {"pos", "2"}})["ret"],
            shopcodes::kSlotUnavailable)
      << "slot 2 opens at VIP 1";
  json sold = call(*seller, "market/sell", {{"id", itemId}, {"price", "150"}, {"pos", "1"}});
  ASSERT_EQ(sold["ret"], 0);
  // The charge for listing grows with the price: 200 * 150 + 2000 = 32000.
  EXPECT_EQ(sold["data"]["use"], 200 * 150 + 2000);
  EXPECT_EQ(sold["data"]["equip"]["pos"], 1);
  // The item leaves the bag while it is listed, so it cannot be used or listed a second time.
  EXPECT_TRUE(seller->document["bag_equip"].empty());
  EXPECT_EQ(call(*seller, "market/sellinfo")["data"]["equip"].size(), 1u);

  const json* row = data.prop(item["prop_id"].get<int>());
  ASSERT_NE(row, nullptr);
  // The last part is the place of the item just listed, taken from the game data, so the filter
  // fits whichever item the offer drew.
  const std::string filter = "0,1,0," + std::to_string(inum(*row, "place"));
  json found = call(*buyer, "market/info", {{"idx", "0"}, {"filter", filter}});
  ASSERT_EQ(found["ret"], 0);
  json mine;
  // The market also holds generated listings, so the seller's is picked by name. If none matches,
  // mine stays null and the check below prints the reply.
  for (const json& l : found["data"]["equip"])
    if (l["name"] == "seller") mine = l;
  ASSERT_TRUE(mine.is_object()) << found.dump();
  // Searched with its quotes, so only the whole name counts and not a longer word that contains
  // it.
  EXPECT_EQ(call(*seller, "market/info", {{"idx", "0"}, {"filter", filter}})["data"].dump().find("\"seller\""),
            std::string::npos)
      << "nobody sees their own listing";

  const std::string listingId = std::to_string(mine["id"].get<int64_t>());
  // The buyer has no coupons yet. The refusal leaves the listing up, as the purchase below takes
  // the same id.
  EXPECT_EQ(call(*buyer, "market/buy", {{"id", listingId}})["ret"], shopcodes::kNotEnough);
  self(*buyer)["coupon"] = 150;
  json bought = call(*buyer, "market/buy", {{"id", listingId}});
  ASSERT_EQ(bought["ret"], 0);
  EXPECT_EQ(bought["data"]["use"], 150);
  EXPECT_EQ(self(*buyer)["coupon"], 0);
  EXPECT_EQ(buyer->document["bag_equip"].size(), 1u);
  // 120 of the 150 paid, so the market keeps a fifth. The seller is credited at once, without a
  // call of its own.
  EXPECT_EQ(self(*seller)["coupon"], 120) << "the share after the market's cut";
  EXPECT_EQ(call(*buyer, "market/buy", {{"id", listingId}})["ret"], shopcodes::kNotOffered);

  // Taking down a sold listing is no error: ret is 0 and the status tells that there is no item to
  // return. The slot is empty afterwards.
  json off = call(*seller, "market/off", {{"pos", "1"}});
  ASSERT_EQ(off["ret"], 0);
  EXPECT_EQ(off["data"]["status"], 1) << "already sold: nothing comes back";
  EXPECT_TRUE(seller->document["bag_equip"].empty());
  EXPECT_TRUE(call(*seller, "market/sellinfo")["data"]["equip"].empty());
}

TEST_F(ShopsService, PagesFollowTheLastHeldIdAndEndWithStatusOne) {
  json first = call(*buyer, "market/info", {{"idx", "0"}, {"filter", "0,0,0,0"}});
  ASSERT_EQ(first["data"]["status"], 0);
  const json& page = first["data"]["equip"];
  // Nobody has listed anything here, so the page is exactly the generated listings. The size is
  // asserted because page.back() needs an entry.
  ASSERT_EQ(page.size(), static_cast<size_t>(kStandInListings));
  const std::string last = std::to_string(page.back()["id"].get<int64_t>());
  // The idx is the last id the client holds, with 0 for none. Nothing follows that id, and status
  // 1 says so.
  EXPECT_EQ(call(*buyer, "market/info", {{"idx", last}, {"filter", "0,0,0,0"}})["data"]["status"], 1);
}

TEST_F(ShopsService, TheMarketAndTheShopsOutliveARestart) {
  // Both calls come before the save so that there is an offer and a market to keep; two empty
  // states would compare equal and prove nothing.
  call(*buyer, "shop/info", {{"id", "3"}});
  call(*buyer, "market/info", {{"idx", "0"}, {"filter", "0,0,0,0"}});
  DevState loaded;
  std::string error;
  ASSERT_TRUE(loaded.fromJson(state.toJson(), &error)) << error;
  EXPECT_EQ(loaded.market, state.market);
  EXPECT_EQ(loaded.byUid(buyer->uid)->shops, buyer->shops);
}

}  // namespace
