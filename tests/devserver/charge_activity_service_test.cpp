// The stand-in game server's charge activities on a new account: a credited payment moves the continuous-charge
// days (once a day), the accumulated totals and the turntable's spins and shows in "user/payinfo"; each claim is
// checked by the client's rule and marks its tier once; the lifetime card, the VIP benefit and gifts and the
// free cards keep their state per account.
#include "devserver/charge_activity_service.h"

#include <gtest/gtest.h>

#include "devserver/game_service.h"
#include "devserver/pay_service.h"
#include "devserver/reply_fixtures.h"
#include "devserver_paths.h"

namespace {

using namespace devserver;
using nlohmann::json;

// Calls the service functions directly on an in-memory account, with no session or clock. The test
// framework builds a new fixture for each test, so payments and claims never carry over from one
// test to another.
class ChargeService : public ::testing::Test {
 protected:
  void SetUp() override {
    ReplyFixtures fixtures(devserver::testing::fixturesDir());
    auto player = fixtures.load("player/new_player");
    ASSERT_TRUE(player);
    // The player fixture may be a whole reply with the record under "data" or the bare record;
    // either way the document ends up holding the record itself.
    account.document = (*player)["data"].is_object() ? (*player)["data"] : *player;
    account.document["info"]["level"] = 20;
    // A fixed day number stands in for a clock: a test starts another charging day by changing it,
    // as the payment test does with 101.
    account.resetDay = 100;
    std::string error;
    data = GameDataIndex::fromResources(devserver::testing::resourcesDir(), &error);
    ASSERT_TRUE(data.loaded()) << error;
    // Without the pay fixture, value_or supplies a null json and packs becomes null, so the setup
    // still passes and only the tests that buy a pack would notice.
    packs = fixtures.load("pay/items").value_or(json())["data"];
  }
  json call(const std::string& iface, std::vector<std::pair<std::string, std::string>> items = {}) {
    SignedForm form;
    for (auto& [k, v] : items) form.items.push_back({k, v});
    auto reply = chargeActivityReply(account, data, iface, form);
    // A missing reply is recorded as a failure without ending the test; the helper then hands back
    // a null json.
    EXPECT_TRUE(reply.has_value()) << iface;
    return reply.value_or(json());
  }
  // A paid order of the pack, credited by the next "user/payinfo".
  json buy(int packId) {
    // Every purchase reuses order_id 1 and is still credited, so two buys of one pack in a test
    // count twice. The order has no effect on the totals until payInfo runs, which is why both
    // steps sit in one helper.
    account.pay.orders.push_back({{"order_id", 1}, {"item_id", packId}, {"polls", 0}, {"platform", "SDK_NONE"}});
    return payInfo(account, data, packs, kPayCreditAtOnce);
  }
  json& info() { return account.document["info"]; }
  json& act(const char* name) { return account.document["activity"][name]; }
  // A reply object without "ret" reads as -1, so it cannot pass for the 0 of a success.
  static int ret(const json& reply) { return reply.value("ret", -1); }

  Account account;
  GameDataIndex data;
  json packs;
};

TEST_F(ChargeService, APaymentMovesTheChargeRecordsAndTheReplyShowsThem) {
  const json reply = buy(103)["data"];
  EXPECT_EQ(info()["conpay_days"], 1);
  EXPECT_EQ(act("newserver_pay")["count"], 1200);
  EXPECT_EQ(act("accpay")["accpay"], 1200);
  // The 1200 charged gives 12 spins, one for each 100.
  EXPECT_EQ(act("daily_lottery")["left"], 12);
  EXPECT_EQ(reply["conpay_days"], 1);
  EXPECT_EQ(reply["newserver_pay"]["count"], 1200);
  EXPECT_EQ(reply["accpay"], 1200);
  EXPECT_EQ(reply["daily_lottery"]["left"], 12);
  EXPECT_EQ(reply["firstpay"], 4);
  // A second payment the same day counts no second day; the next day does.
  buy(104);
  EXPECT_EQ(info()["conpay_days"], 1);
  account.resetDay = 101;
  buy(104);
  EXPECT_EQ(info()["conpay_days"], 2);
  // Pack 103 brought 1200 and each of the two 104 packs 600: the same-day payment adds to the
  // total although it adds no day.
  EXPECT_EQ(act("newserver_pay")["count"], 2400);
}

// One payment makes conpay_days 1, so day 1 can be claimed and day 2 cannot. A repeated claim and
// an unreached day share one code, while a day that is no number gets the parameter code.
TEST_F(ChargeService, ContinuousDaysClaimOnceAndOnlyWhenReached) {
  EXPECT_EQ(ret(call("activity/conpayaward", {{"days", "1"}})), codes::kChargeNothing);
  buy(104);
  const json ok = call("activity/conpayaward", {{"days", "1"}});
  ASSERT_EQ(ret(ok), 0);
  EXPECT_EQ(ok["data"]["days"], 1);
  EXPECT_FALSE(ok["data"]["items"].empty());
  EXPECT_EQ(info()["conpay_reward"], 1);
  EXPECT_EQ(ret(call("activity/conpayaward", {{"days", "1"}})), codes::kChargeNothing);
  EXPECT_EQ(ret(call("activity/conpayaward", {{"days", "2"}})), codes::kChargeNothing);
  EXPECT_EQ(ret(call("activity/conpayaward", {{"days", "x"}})), codes::kBadParameter);
}

// The first-charge reward is tied to the pack bought, so 105 is refused after buying 103. The
// other two go by the 1200 total: tiers 1000 and 600 are reached, 3000 is not, and each activity
// marks its claims in its own "reward" map under the tier's price.
TEST_F(ChargeService, FirstChargeAndAccumulatedTiers) {
  buy(103);
  EXPECT_EQ(ret(call("activity/rewardFirstPay", {{"itemid", "105"}})), codes::kChargeNothing);
  ASSERT_EQ(ret(call("activity/rewardFirstPay", {{"itemid", "103"}})), 0);
  EXPECT_EQ(info()["firstpay_extra"]["103"], 1);
  EXPECT_EQ(ret(call("activity/rewardFirstPay", {{"itemid", "103"}})), codes::kChargeNothing);
  ASSERT_EQ(ret(call("activity/rewardNServerPay", {{"price", "1000"}})), 0);
  EXPECT_EQ(act("newserver_pay")["reward"]["1000"], 1);
  EXPECT_EQ(ret(call("activity/rewardNServerPay", {{"price", "1000"}})), codes::kChargeNothing);
  EXPECT_EQ(ret(call("activity/rewardNServerPay", {{"price", "3000"}})), codes::kChargeNothing);
  ASSERT_EQ(ret(call("activity/rewardAccPay", {{"price", "600"}})), 0);
  EXPECT_EQ(act("accpay")["reward"]["600"], 1);
}

TEST_F(ChargeService, TheTurntableSpendsItsSpins) {
  EXPECT_EQ(ret(call("activity/lottery")), codes::kChargeNoSpins);
  buy(103);
  const json one = call("activity/lottery");
  ASSERT_EQ(ret(one), 0);
  // The index counts from 1, not 0.
  const int idx = one["data"]["idx"];
  EXPECT_GE(idx, 1);
  EXPECT_LE(idx, 8);
  EXPECT_EQ(one["data"]["left"], 11);
  EXPECT_EQ(one["data"]["item"].size(), 1u);
  const json ten = call("activity/lotteryTen");
  ASSERT_EQ(ret(ten), 0);
  EXPECT_EQ(ten["data"]["items"].size(), 10u);
  EXPECT_EQ(ten["data"]["left"], 1);
  // count adds up the spins made, 1 + 10, while left falls 12, 11, 1; the last ten-spin is refused
  // because a single remaining spin does not cover it.
  EXPECT_EQ(ten["data"]["count"], 11);
  EXPECT_EQ(ret(call("activity/lotteryTen")), codes::kChargeNoSpins);
}

TEST_F(ChargeService, TheLifetimeCardIsMadeOnceAndGivesOnceADay) {
  EXPECT_EQ(call("activity/lifeVipCardInfo")["data"]["actived"], 0);
  EXPECT_EQ(ret(call("activity/activeLifeVipCard")), codes::kChargeCardState);  // nothing charged yet
  buy(103);
  // Read after the purchase, which may change the balance itself, so the next comparison isolates
  // the card's price.
  const double cash = info()["cash"];
  EXPECT_EQ(call("activity/lifeVipCardInfo")["data"]["pay"], 1200);
  ASSERT_EQ(ret(call("activity/activeLifeVipCard")), 0);
  EXPECT_EQ(info()["cash"], cash - kLifeCardPrice);
  EXPECT_EQ(ret(call("activity/activeLifeVipCard")), codes::kChargeCardState);
  const json take = call("activity/rewardLifeVipCard");
  ASSERT_EQ(ret(take), 0);
  EXPECT_EQ(take["data"]["cash"], kLifeCardDaily);
  EXPECT_EQ(ret(call("activity/rewardLifeVipCard")), codes::kChargeCardState);
  // The new day reopens the daily gift but keeps the card: the claim succeeds without a second
  // activation.
  chargeActivitiesNewDay(account);
  EXPECT_EQ(ret(call("activity/rewardLifeVipCard")), 0);
}

TEST_F(ChargeService, VipBenefitGiftsAndFreeCards) {
  EXPECT_EQ(ret(call("activity/vip")), codes::kChargeNothing);  // VIP 0
  buy(103);
  ASSERT_EQ(info()["vip"], 4);
  ASSERT_EQ(ret(call("activity/vip")), 0);
  EXPECT_EQ(ret(call("activity/vip")), codes::kChargeNothing);
  // The payment raised the account to VIP 4, which is enough for gift 3 but not for gift 6.
  EXPECT_EQ(ret(call("shop/buyvipgift", {{"id", "6"}})), codes::kChargeGate);
  const double cash = info()["cash"];
  const json gift = call("shop/buyvipgift", {{"id", "3"}});
  ASSERT_EQ(ret(gift), 0);
  // The reply's cash is the price paid, not the balance left.
  EXPECT_EQ(info()["cash"], cash - gift["data"]["cash"].get<double>());
  EXPECT_EQ(act("daily_pay")["accpay"], gift["data"]["cash"]);  // counted toward the daily spend
  EXPECT_EQ(ret(call("shop/buyvipgift", {{"id", "3"}})), codes::kChargeNothing);
  // Lowered from the 20 of the setup so that the level separates the cards: at 14, card 2 is
  // refused and card 3 is given.
  info()["level"] = 14;
  EXPECT_EQ(ret(call("activity/freecard", {{"id", "2"}})), codes::kChargeGate);
  ASSERT_EQ(ret(call("activity/freecard", {{"id", "3"}})), 0);
  EXPECT_EQ(info()["free_card"], json::array({3}));
  EXPECT_EQ(ret(call("activity/freecard", {{"id", "3"}})), codes::kChargeNothing);
}

// The spend is written straight into the record, so no purchase is needed. At 200, row 2 is
// reached and row 3 is not.
TEST_F(ChargeService, DailySpendRowsByThreshold) {
  act("daily_pay")["accpay"] = 200;
  EXPECT_EQ(call("activity/dailypayinfo")["data"]["accpay"], 200);
  ASSERT_EQ(ret(call("activity/dailypayaward", {{"id", "2"}})), 0);
  // The mark holds the id of the claimed row, not a count: it reads 2 although row 1 was never
  // claimed.
  EXPECT_EQ(act("daily_pay")["accpay_reward"], 2);
  EXPECT_EQ(ret(call("activity/dailypayaward", {{"id", "2"}})), codes::kChargeNothing);
  EXPECT_EQ(ret(call("activity/dailypayaward", {{"id", "3"}})), codes::kChargeNothing);
  chargeActivitiesNewDay(account);
  EXPECT_EQ(act("daily_pay")["accpay"], 0);
  EXPECT_EQ(act("daily_pay")["accpay_reward"], 0);
}

// The service is called directly because the call helper treats an empty result as a failure. Both
// names share a prefix with interfaces answered here, so the prefix alone must not decide.
TEST_F(ChargeService, OtherInterfacesAreNotAnsweredHere) {
  SignedForm form;
  EXPECT_FALSE(chargeActivityReply(account, data, "activity/exp", form).has_value());
  EXPECT_FALSE(chargeActivityReply(account, data, "shop/info", form).has_value());
}

}  // namespace
