/*
 * Drives the payment refresh from both ends: the payinfo polls that wait for bought cash to
 * arrive, and the store receipts that are kept until the server takes them. A test starts a run or
 * raises a purchase event, answers the newest request by hand, moves the fake clock past the next
 * wait, then reads the player record, the recorded notes and the request counts. An accepted
 * receipt starts a poll, so its reply has to be answered before the payinfo one. Polls and
 * receipts share one request lock, and kept receipts sit in local storage, where a second
 * PayRefresh finds them.
 */
#include "shops/recharge/pay_refresh.h"

#include <gtest/gtest.h>

#include "recharge_fixture.h"

namespace {

using nlohmann::json;
using paytest::RechargeTest;

// ---- the polling run on the fake clock ----

struct PollRow {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters and digits.
  const char* name;
  // Each reply in turn: the server's cash less the player's, or "error" for a refusal.
  std::vector<json> replies;
  // Polls expected in all, counting the one that sendRefreshCash sends at once. It equals the
  // number of replies in each row, so a run that went on after its last reply would show as one
  // request too many.
  size_t requests;
  bool credited;
  // With both flags false the run ended without a note, because the server named less cash or
  // refused the poll.
  bool pending;
};

class PollingTable : public RechargeTest, public ::testing::WithParamInterface<PollRow> {};

// With 860 cash, the row {0, 0, 300} gives replies of 860, 860 and 1160: the first two leave the
// run polling, and the third is above the record and ends it as a credit.
TEST_P(PollingTable, Row) {
  const PollRow& row = GetParam();
  const double cash = self()["cash"].get<double>();
  refresh.sendRefreshCash();
  for (const json& reply : row.replies) {
    ASSERT_EQ(lastUrl(), "http://game.test/user/payinfo");
    // A JSON number compared with a text is simply unequal, so the numeric replies go on to
    // get<double>(), which would throw on "error".
    if (reply == "error") {
      answer({{"ret", 1099}});
    } else {
      answerData(payInfo({{"cash", cash + reply.get<double>()}}));
    }
    // 21 s is longer than either wait between polls, 5 s or 20 s, so the next poll is out before
    // the loop answers again.
    run(21);
  }
  // Room for further polls at the 20 s spacing, so a run that failed to stop would raise the count
  // checked next.
  run(60);
  EXPECT_EQ(postsTo("user/payinfo"), row.requests);
  EXPECT_EQ(noteLists, (row.credited || row.pending) ? 1 : 0);
  // A credit takes over the figure of the last reply. In the other rows the record keeps its cash,
  // even where the server named a smaller one, as in {0, -50}.
  EXPECT_EQ(self()["cash"].get<double>(), row.credited ? cash + row.replies.back().get<double>() : cash);
  EXPECT_EQ(refresh.paymentPending(), row.pending);
  if (row.pending) {
    EXPECT_EQ(noteLines, (std::vector<std::string>{lan.MultiLan("CL_ChargePending")}));
  }
  EXPECT_EQ(refresh.activeRuns(), 0);
}

// Six replies with equal cash are where a run stops asking and marks the payment as pending. Less
// cash or an error ends it at once and leaves no mark.
INSTANTIATE_TEST_SUITE_P(
    Refresh, PollingTable,
    ::testing::Values(PollRow{"RiseAtOnce", {60}, 1, true, false},
                      PollRow{"EqualTwiceThenRise", {0, 0, 300}, 3, true, false},
                      PollRow{"NeverCredited", {0, 0, 0, 0, 0, 0}, 6, false, true},
                      PollRow{"SmallerCash", {0, -50}, 2, false, false},
                      PollRow{"ErrorResult", {0, "error"}, 2, false, false}),
    [](const ::testing::TestParamInfo<PollRow>& info) { return std::string(info.param.name); });

// Brackets both waits from either side: nothing new at 4.9 s, the second poll by 5.1 s; after its
// reply 19.8 s is still too soon and 20.1 s is enough.
TEST_F(RechargeTest, ResendsComeFiveThenTwentySecondsApart) {
  refresh.sendRefreshCash();
  answerData(payInfo());
  run(4.9);
  EXPECT_EQ(postsTo("user/payinfo"), 1u);
  run(0.2);
  EXPECT_EQ(postsTo("user/payinfo"), 2u);
  answerData(payInfo());
  run(19.8);
  EXPECT_EQ(postsTo("user/payinfo"), 2u);
  run(0.3);
  EXPECT_EQ(postsTo("user/payinfo"), 3u);
}

// The other request takes the lock first, so the poll is queued. Answering that request frees the
// lock and lets the poll out within the same call, with no step of the clock in between.
TEST_F(RechargeTest, APollWaitsForTheLockInsteadOfBeingDropped) {
  HttpSend("equip/strengthen", {"id=1"}, [](const json&) {});
  refresh.sendRefreshCash();
  EXPECT_EQ(postsTo("user/payinfo"), 0u);
  answerData(json::object());
  ASSERT_EQ(postsTo("user/payinfo"), 1u) << "the poll went out once the lock was free";
  answerData(payInfo({{"cash", 960}}));
  EXPECT_EQ(self()["cash"], 960);
  EXPECT_EQ(noteLists, 1);
}

// The pending mark outlives the run that set it. Opening the store sends one poll for it, and the
// credit of 1160 - 860 = 300 clears the mark, so the second opening has nothing to ask about.
TEST_F(RechargeTest, APendingPaymentIsLookedForWhenTheStoreOpens) {
  refresh.sendRefreshCash();
  for (int i = 0; i < 6; ++i) {
    answerData(payInfo());
    run(21);
  }
  ASSERT_TRUE(refresh.paymentPending());
  const size_t before = postsTo("user/payinfo");
  ASSERT_NE(openStore(), nullptr);
  EXPECT_EQ(postsTo("user/payinfo"), before + 1);
  answerData(payInfo({{"cash", 1160}}));
  EXPECT_FALSE(refresh.paymentPending());
  EXPECT_EQ(self()["cash"], 1160);
  openStore();
  EXPECT_EQ(postsTo("user/payinfo"), before + 1) << "nothing pending: the store asks nothing";
}

// ---- applying a credit ----

TEST_F(RechargeTest, ACreditFromVip2To4) {
  // Starts well away from the fixture's defaults, so that each value checked below can be told
  // apart from the one the record held before.
  self()["vip"] = 2;
  self()["cash"] = 100;
  // The note on the home tab's button is set only while that tab is shown; without this the last
  // entry of the sequence below would be missing.
  homeShown = true;
  refresh.sendRefreshCash();
  answerData(payInfo({{"cash", 1300},
                      {"pay_cash_count", 1250},
                      {"vip", 4},
                      {"coupon", 40},
                      {"vipcard_days", 30},
                      {"firstpay", 4},
                      {"conpay_days", 2},
                      {"actconpay_days", 5},
                      {"newserver_pay", {{"accpay", 1250}, {"countdown", 3600}}},
                      {"accpay", 800},
                      {"daily_lottery", {{"left", 2}}}}));
  // The amount is the rise in cash, 1300 - 100 = 1200, and not the pay_cash_count of 1250. The
  // level gets a line because it changed; the 40 coupons get none while the market is closed.
  EXPECT_EQ(noteLines, (std::vector<std::string>{lan.MultiLan("CL_ChargeSucceed_1"),
                                                 lan.MultiLan("CL_ChargeSucceed_2") + "1200",
                                                 lan.MultiLan("CL_ChargeSucceed_3") + "4"}));
  EXPECT_EQ(noteColours, (std::vector<engine::Color3>{COLOR_GREEN, COLOR_YELLOW, COLOR_YELLOW}));
  EXPECT_EQ(self()["cash"], 1300);
  EXPECT_EQ(self()["pay_cash_count"], 1250);
  EXPECT_EQ(self()["vip"], 4);
  EXPECT_EQ(self()["coupon"], 0) << "the market is closed: coupons stay";
  EXPECT_EQ(self()["vipcard_days"], 30);
  EXPECT_EQ(self()["firstpay"], 4);
  EXPECT_EQ(self()["conpay_days"], 2);
  EXPECT_EQ(self()["actconpay_days"], 5);
  // Row numbers of the vip table run one above the level, so VIP 4 is described by row 5.
  EXPECT_EQ(vipRow, *gameData.getTableRow("vip", 5));
  ASSERT_EQ(credits.size(), 13u);
  // This entry carries the whole payload as text, so its start and one nested part are checked
  // here and it is then shortened for the exact comparison. nlohmann objects are sorted by key,
  // which puts accpay before countdown in the dump.
  EXPECT_EQ(credits[2].rfind("Activity_ActArr:paymentRefreshed {", 0), 0u) << credits[2];
  EXPECT_NE(credits[2].find(R"("newserver_pay":{"accpay":1250,"countdown":3600})"), std::string::npos);
  credits[2] = "paymentRefreshed";
  // Fixes the order as well as the content: the activities receive the payload before their redraw
  // calls, and the store is reopened after them.
  EXPECT_EQ(credits, (std::vector<std::string>{
                         "setQuestByType 6", "setQuestByType 5", "paymentRefreshed", "Activity_ActArr:IsLeijiCanReward",
                         "Activity_ActArr:setConAct", "Activity_ActArr:setFirstAct", "Activity_ActArr:setPayAct",
                         "Activity_ActArr:setPayTempAct", "Activity_ActArr:setZhuanAct", "Activity_ActArr:setLifeTime",
                         "SetHomeUserInfo", "reopenStore", "setActButtonNote"}));
}

// A credit reply whose other fields are absent, null or of the wrong type: the cash is credited, and each of
// those fields keeps the player record's value.
TEST_F(RechargeTest, ACreditKeepsEveryFieldTheReplyDoesNotGiveAsANumber) {
  // Opens the market. With it closed, the coupon rounds would pass whatever the reply held,
  // because coupons are then left alone anyway.
  loadRun(R"({"ReleaseVersion": 0, "TestVersion": 1, "ProjectType": "VEX", "Language": "EN", "IsMarketClosed": 0,
              "LoginAddress": "http://127.0.0.1:1/"})");
  self()["coupon"] = 7;
  self()["vipcard_days"] = 12;
  self()["conpay_days"] = 3;
  self()["actconpay_days"] = 4;
  // Six fields times four bad values make 24 credits of 100 on the same record, so `before` is
  // taken afresh in each round. "absent" is a marker for erasing the key, while "9" is a number in
  // quotes that must not be read as one.
  for (const char* field : {"pay_cash_count", "vip", "coupon", "vipcard_days", "firstpay", "conpay_days"}) {
    for (const json& bad : {json("absent"), json(nullptr), json("9"), json::object()}) {
      SCOPED_TRACE(std::string(field) + " " + bad.dump());
      const json before = self();
      // payInfo leaves out conpay_days and actconpay_days by default. They are given here with the
      // values the record already holds, so the round's one bad field is what differs from an
      // ordinary credit.
      json reply = payInfo({{"cash", before["cash"].get<double>() + 100}, {"conpay_days", 3}, {"actconpay_days", 4}});
      if (bad == "absent")
        reply.erase(field);
      else
        reply[field] = bad;
      refresh.sendRefreshCash();
      answerData(reply);
      EXPECT_EQ(self()["cash"], before["cash"].get<double>() + 100);
      EXPECT_EQ(self()[field], before[field]);
    }
  }
}

// A payinfo reply without a usable `cash` says nothing about the payment: the run asks again, as for no credit.
TEST_F(RechargeTest, APayInfoReplyWithoutCashKeepsPolling) {
  // Read as a number, the text "5000" would be far above the player's cash, so this value would
  // bring a false credit if strings were converted.
  for (const json& bad : {json("absent"), json(nullptr), json("5000"), json::array()}) {
    SCOPED_TRACE(bad.dump());
    const json before = self();
    const size_t polls = postsTo("user/payinfo");
    refresh.sendRefreshCash();
    json reply = payInfo();
    if (bad == "absent")
      reply.erase("cash");
    else
      reply["cash"] = bad;
    answerData(reply);
    // Compares the whole record, so no other field of such a reply may slip in either.
    EXPECT_EQ(self(), before);
    EXPECT_EQ(refresh.activeRuns(), 1) << "the run goes on";
    run(5.1);
    // Two polls since the round began: the one with the unusable cash and the resend after 5 s.
    // The credit of 10 that follows ends the run, so the next round starts with none active.
    ASSERT_EQ(postsTo("user/payinfo"), polls + 2);
    answerData(payInfo({{"cash", before["cash"].get<double>() + 10}}));
    EXPECT_EQ(refresh.activeRuns(), 0);
  }
}

// The reply raises the cash from 860 to 900 and has none of the optional activity fields. The
// claims are still checked, while setConAct and setPayAct stay silent.
TEST_F(RechargeTest, TheAccumulatedChargeClaimsAreRecomputedAfterEveryCredit) {
  refresh.sendRefreshCash();
  answerData(payInfo({{"cash", 900}}));
  EXPECT_NE(std::find(credits.begin(), credits.end(), "Activity_ActArr:IsLeijiCanReward"), credits.end());
  EXPECT_EQ(std::count(credits.begin(), credits.end(), "Activity_ActArr:setConAct"), 0)
      << "no conpay_days, no continuous-charge redraw";
  EXPECT_EQ(std::count(credits.begin(), credits.end(), "Activity_ActArr:setPayAct"), 0);
  EXPECT_EQ(std::count(credits.begin(), credits.end(), "setActButtonNote"), 0) << "the home tab is not on show";
}

TEST_F(RechargeTest, CouponsCountOnlyWithTheMarketOpen) {
  loadRun(R"({"ReleaseVersion": 0, "TestVersion": 1, "ProjectType": "VEX", "Language": "EN", "IsMarketClosed": 0,
              "LoginAddress": "http://127.0.0.1:1/"})");
  // The credit brings 900 - 860 = 40 cash and 15 - 0 = 15 coupons. The level stays the same, so
  // the third note line is about the coupons.
  refresh.sendRefreshCash();
  answerData(payInfo({{"cash", 900}, {"coupon", 15}}));
  ASSERT_EQ(noteLines.size(), 3u);
  EXPECT_EQ(noteLines[2], lan.MultiLan("lan_get") + " " + lan.MultiLan("prop_name_110004") + "*15");
  EXPECT_EQ(self()["coupon"], 15);
}

// ---- the completion roads of the channels, with the native fake ----

class CompletionTest : public RechargeTest {
 protected:
  // The order of a pack, as the login server answers it.
  json order(int64_t pack = 101) { return {{"order_id", "O" + std::to_string(pack)}, {"item_id", pack}, {"price", 600}}; }
  // Answers the store-receipt call and the refresh it starts with a credit of `amount`.
  void acceptAndCredit(double amount, int64_t itemId = 101) {
    // The order of the two answers matters: the payinfo request is sent while the receipt's reply
    // is handled, and an answer goes to the newest request. The amount is added to the cash held
    // at that moment, so several purchases can follow one another.
    answer({{"ret", 0}, {"msg", "ok"}, {"itemid", itemId}});
    ASSERT_EQ(lastUrl(), "http://game.test/user/payinfo");
    answerData(payInfo({{"cash", self()["cash"].get<double>() + amount}}));
  }
  std::string item(const std::string& key) const {
    auto form = lastBody();
    const size_t at = form.find(key + "=");
    if (at == std::string::npos) return "<none>";
    const size_t end = form.find('&', at);
    return form.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
  }
};

// A purchase arrives in three steps: the receipt, its order id, then the finish event. The receipt
// is stored at the first step, sent at the third and dropped after the server has accepted it, so
// a run that ends in between leaves it for the next one.
TEST_F(CompletionTest, AnAppStorePurchaseIsKeptUntilTheServerTakesIt) {
  fake.sdkPlatform = "SDK_WEIBO_IOS";
  fake.deviceToken = "apns";
  ASSERT_TRUE(purchase.shopBuyDiamondQH(order()));
  ASSERT_EQ(fake.count("buy"), 1u);
  // The product id is the platform's prefix joined with the pack's code, and extInfo is the
  // order_id of the order, O101.
  EXPECT_EQ(fake.last("buy")->data, (json{{"productId", "com.weibo.orr.6480"}, {"extInfo", "O101"}}));

  fake.sendGoogleBuySuccess("order:1");
  ASSERT_EQ(PayRefresh::keptReceipts().size(), 1u) << "kept from the moment the native part hands it over";
  fake.sendAppStoreBuyOrderid("A-77");
  fake.raiseEvent(native::kNotificationAppStoreBuyFinish);
  ASSERT_EQ(lastUrl(), "http://login.test/game/appstorepaycall");
  EXPECT_EQ(item("receipt-data"), "order%3A1");
  EXPECT_EQ(item("order_id"), "A-77");
  // Both fields are emptied once their values are in the request, so a later event cannot send
  // this purchase again.
  EXPECT_TRUE(refresh.AppStoreReceipt.empty());
  EXPECT_TRUE(refresh.AppStoreBuyOrderid.empty());
  EXPECT_EQ(fake.count("serverCheckFinished"), 0u);
  EXPECT_EQ(PayRefresh::keptReceipts().size(), 1u) << "still kept while the call is out";

  acceptAndCredit(6000);
  EXPECT_EQ(fake.count("serverCheckFinished"), 1u);
  // The native part is given the itemid from the receipt's reply. The cash then stands at 860 +
  // 6000 = 6860.
  EXPECT_EQ(fake.last("serverCheckFinished")->data, 101);
  EXPECT_TRUE(PayRefresh::keptReceipts().empty());
  EXPECT_EQ(self()["cash"], 6860);
  EXPECT_EQ(noteLists, 1);
  // The listener went with the first event: a second one sends nothing.
  fake.raiseEvent(native::kNotificationAppStoreBuyFinish);
  EXPECT_EQ(postsTo("game/appstorepaycall"), 1u);
}

TEST_F(CompletionTest, AReceiptRefusedOnceGoesAgainAndIsCreditedOnce) {
  // One receipt meets two kinds of failure: the refusal brings it back after 5 s, the lost
  // transfer after 10 s. The error popup belongs to the first call, so the player is not told
  // again at each resend.
  fake.finishStorePurchase(native::FakeNative::Store::GooglePlay, "order:2", "SIG");
  ASSERT_EQ(lastUrl(), "http://login.test/game/googleplaypaycall");
  EXPECT_EQ(item("inapp_purchase_data"), "order%3A2");
  EXPECT_EQ(item("inapp_data_signature"), "SIG");
  answer({{"ret", 1099}, {"msg", "busy"}});
  EXPECT_EQ(rig.ui.count("error"), 1u);
  EXPECT_EQ(fake.count("serverCheckFinished"), 0u);
  EXPECT_EQ(PayRefresh::keptReceipts().size(), 1u);
  run(4.9);
  EXPECT_EQ(postsTo("game/googleplaypaycall"), 1u);
  run(0.2);
  ASSERT_EQ(postsTo("game/googleplaypaycall"), 2u) << "sent again after 5 s";
  // The transfer fails this time: no retry popup, the receipt goes again after 10 s.
  rig.transport.answerLast(500, "");
  EXPECT_EQ(rig.ui.count("retry"), 0u);
  run(10.1);
  ASSERT_EQ(postsTo("game/googleplaypaycall"), 3u);
  acceptAndCredit(2400);
  EXPECT_EQ(rig.ui.count("error"), 1u) << "the quiet resends show nothing";
  EXPECT_EQ(fake.count("serverCheckFinished"), 1u);
  EXPECT_EQ(noteLists, 1);
  EXPECT_TRUE(PayRefresh::keptReceipts().empty());
  // Far longer than the waits of 5 s and 10 s, so a timer left over from them would show up as a
  // fourth call.
  run(120);
  EXPECT_EQ(postsTo("game/googleplaypaycall"), 3u);
}

TEST_F(CompletionTest, AReceiptWaitsWhileAnotherRequestHoldsTheLock) {
  // Holds the lock until its answer below, so the receipt's call has to queue.
  HttpSend("equip/strengthen", {"id=1"}, [](const json&) {});
  // Store receipts are bytes, not necessarily text: this one is no UTF-8.
  fake.finishStorePurchase(native::FakeNative::Store::GooglePlay, "order:3\xC7\xFF", "SIG");
  EXPECT_EQ(postsTo("game/googleplaypaycall"), 0u);
  // Keeping does not wait for the lock: the receipt is in storage although its call cannot go out
  // yet.
  EXPECT_EQ(PayRefresh::keptReceipts().size(), 1u);
  answerData(json::object());
  ASSERT_EQ(postsTo("game/googleplaypaycall"), 1u);
  // Both bytes that are no UTF-8 arrive unchanged as %C7 and %FF. JSON text has to be UTF-8, so
  // storage needs another form for them than the raw bytes.
  EXPECT_EQ(item("inapp_purchase_data"), "order%3A3%C7%FF");
  acceptAndCredit(600);
  EXPECT_EQ(noteLists, 1);
  EXPECT_EQ(fake.count("serverCheckFinished"), 1u);
}

// Storage is filled by hand, as an earlier session would leave it: receipt and order as
// hexadecimal digits, and `call` as the endpoint, or empty when no event had chosen one yet.
TEST_F(CompletionTest, ARestartSendsAKeptReceiptAgain) {
  // The last session kept a receipt whose event it never heard, and one whose reply was lost.
  engine::localStorage().setString(
      kKeptReceiptsKey, R"([{"id":1,"receipt":"6f726465723a34","order":"53494734","call":""},
                           {"id":2,"receipt":"6f726465723a35","order":"4135","call":"game/appstorepaycall"}])");
  PayRefresh restarted;
  // Shares the fixture's deps, so its credits change the same player record and its notes reach
  // the same recorders.
  restarted.configure(refresh.deps());
  restarted.resendKeptReceipts();
  ASSERT_EQ(postsTo("game/googleplaypaycall"), 1u) << "a receipt without its event goes the channel's way";
  EXPECT_EQ(item("inapp_purchase_data"), "order%3A4");
  EXPECT_EQ(postsTo("game/appstorepaycall"), 0u) << "the second waits for the lock";
  answer({{"ret", 0}, {"msg", "ok"}, {"itemid", 103}});
  // The refresh that the reply starts goes first (the lock is free while the reply is handled); the second
  // receipt waits behind it.
  ASSERT_EQ(lastUrl(), "http://game.test/user/payinfo");
  // The credits build on each other: 860 + 1200 = 2060 here, then 2060 + 6000 = 8060 for the
  // second receipt.
  answerData(payInfo({{"cash", 860 + 1200}}));
  ASSERT_EQ(postsTo("game/appstorepaycall"), 1u);
  EXPECT_EQ(item("receipt-data"), "order%3A5");
  answer({{"ret", 0}, {"msg", "ok"}, {"itemid", 101}});
  ASSERT_EQ(lastUrl(), "http://game.test/user/payinfo");
  answerData(payInfo({{"cash", 860 + 1200 + 6000}}));
  EXPECT_EQ(self()["cash"], 8060);
  EXPECT_EQ(noteLists, 2) << "each purchase credited once";
  EXPECT_EQ(fake.count("serverCheckFinished"), 2u);
  EXPECT_TRUE(PayRefresh::keptReceipts().empty());
  restarted.resendKeptReceipts();
  // "paycall" is part of both receipt endpoints, so this counts the two kinds together.
  EXPECT_EQ(postsTo("paycall"), 2u) << "nothing is kept any more";
}

TEST_F(CompletionTest, APurchaseFinishedBetweenTwoRunsIsKeptByTheNextRunAndCreditedOnce) {
  // The run ends (a restart's update screen stands) and the store finishes a purchase before the next run is
  // built; its completion event has no listener left and is lost, its two calls back are held.
  runLife.end();
  // With no run attached, the inbox holds the receipt and its signature, two calls in all, and
  // nothing is written to storage yet.
  fake.sendGoogleBuySuccess("order:6");
  fake.sendAppStoreBuyOrderid("SIG6");
  EXPECT_TRUE(PayRefresh::keptReceipts().empty()) << "no run has heard it yet";
  EXPECT_EQ(inbox.heldCount(), 2u);
  // The next run's refresh attaches and hears both; its login sends the kept receipt.
  engine::Lifetime nextRun;
  PayRefresh next;
  next.configure(refresh.deps());
  // Hands over what the inbox held before it returns, which is why the receipt is already in
  // storage two lines on. The lost event is not made up for, so it still takes resendKeptReceipts
  // to send it.
  attachStorePurchases(inbox, next, nextRun.token());
  EXPECT_EQ(inbox.heldCount(), 0u);
  ASSERT_EQ(PayRefresh::keptReceipts().size(), 1u);
  next.resendKeptReceipts();
  ASSERT_EQ(postsTo("game/googleplaypaycall"), 1u);
  EXPECT_EQ(item("inapp_purchase_data"), "order%3A6");
  EXPECT_EQ(item("inapp_data_signature"), "SIG6");
  acceptAndCredit(600);
  EXPECT_EQ(noteLists, 1);
  EXPECT_EQ(fake.count("serverCheckFinished"), 1u);
  EXPECT_TRUE(PayRefresh::keptReceipts().empty());
  // A purchase while the run lives goes straight to it.
  fake.sendGoogleBuySuccess("order:7");
  EXPECT_EQ(inbox.heldCount(), 0u);
  EXPECT_EQ(PayRefresh::keptReceipts().size(), 1u);
}

TEST_F(CompletionTest, AReceiptTheServerKeepsRefusingIsGivenUpAndOneWithoutRepliesIsKept) {
  // Two receipts kept by an earlier session: the server reads and refuses the first at every call; the second's
  // calls never get a readable reply.
  engine::localStorage().setString(
      kKeptReceiptsKey, R"([{"id":1,"receipt":"6f726465723a3930","order":"","call":"game/googleplaypaycall"},
                           {"id":2,"receipt":"6f726465723a3931","order":"","call":"game/appstorepaycall"}])");
  // Lives outside the lambda and keeps counting over the logins, so a call answered during one
  // login is not taken for a new one in the next.
  size_t calls = 0;
  auto answerEveryCall = [&] {
    // One login: each receipt goes up to kReceiptAttempts times, with the back-off between the calls.
    for (int step = 0; step < 400; ++step) {
      // A call is answered once, when the count goes up. In the steps between, the newest request
      // is one that already has its reply.
      const size_t sent = postsTo("paycall");
      if (sent > calls) {
        calls = sent;
        if (lastUrl().find("googleplaypaycall") != std::string::npos) {
          answer({{"ret", 1004}, {"msg", "invalid receipt"}});
        } else {
          rig.transport.answerLast(500, "");
        }
      }
      // 400 steps of 1 s give each login 400 s on the fake clock for its calls and the waits
      // between them.
      run(1, 0.25);
    }
  };
  // Refusals are added up over the logins, and the third one brings the first receipt to
  // kReceiptRefusalLimit. Transfers that fail do not count towards it, so the second receipt stays
  // however often it is sent.
  for (int login = 1; login <= 3; ++login) {
    refresh.resendKeptReceipts();
    answerEveryCall();
    if (login < 3) {
      EXPECT_EQ(PayRefresh::keptReceipts().size(), 2u) << "login " << login << ": both still kept";
    }
  }
  const json kept = PayRefresh::keptReceipts();
  ASSERT_EQ(kept.size(), 1u) << "refused at every call of three logins: given up";
  EXPECT_EQ(kept[0]["id"], 2) << "a receipt the server never answered is kept";
  EXPECT_EQ(postsTo("googleplaypaycall"), static_cast<size_t>(PayRefresh::kReceiptRefusalLimit));
  const size_t before = postsTo("paycall");
  refresh.resendKeptReceipts();
  run(1);
  EXPECT_EQ(postsTo("googleplaypaycall"), static_cast<size_t>(PayRefresh::kReceiptRefusalLimit));
  EXPECT_EQ(postsTo("paycall"), before + 1) << "only the unanswered receipt goes again";
  // Giving a receipt up is not reported to the native part as a finished purchase.
  EXPECT_EQ(fake.count("serverCheckFinished"), 0u);
}

TEST_F(CompletionTest, AnEventWithoutAReceiptSendsTheCallOnceAndKeepsNothing) {
  // The order value comes without a receipt, so the event sends a call whose receipt field is
  // empty. With nothing in storage there is nothing to resend: 120 s after the refusal the count
  // is still one.
  fake.sendAppStoreBuyOrderid("SIG");
  fake.raiseEvent(native::kNotificationGooglePayBuyFinish);
  ASSERT_EQ(postsTo("game/googleplaypaycall"), 1u);
  EXPECT_EQ(item("inapp_purchase_data"), "");
  EXPECT_EQ(item("inapp_data_signature"), "SIG");
  EXPECT_TRUE(PayRefresh::keptReceipts().empty());
  answer({{"ret", 1004}});
  run(120);
  EXPECT_EQ(postsTo("game/googleplaypaycall"), 1u);
  EXPECT_EQ(fake.count("serverCheckFinished"), 0u);
}

// Both purchases wait for the same event. The first one to arrive clears all their listeners and
// starts a single refresh, so an abandoned order adds no second poll and no second note.
TEST_F(CompletionTest, ChannelPaymentsStartOneRefreshPerEvent) {
  fake.sdkPlatform = "SDK_QH_ANDROID";
  ASSERT_TRUE(purchase.shopBuyDiamondQH(order(102)));
  ASSERT_TRUE(purchase.shopBuyDiamondQH(order(103)));
  EXPECT_EQ(fake.count("buy"), 2u);
  fake.finishChannelPayment();
  EXPECT_EQ(postsTo("user/payinfo"), 1u) << "two abandoned purchases, one event, one refresh";
  answerData(payInfo({{"cash", 2060}}));
  fake.finishChannelPayment();
  EXPECT_EQ(postsTo("user/payinfo"), 1u) << "the event cleared every listener";
  EXPECT_EQ(noteLists, 1);
}

TEST_F(CompletionTest, AThirdPartyPageAndThePurchaseChecks) {
  // This channel hands over no receipt: its finish goes straight to a poll, and storage stays
  // empty.
  fake.sdkPlatform = "SDK_BRISKO_THIRD";
  fake.finishThirdPartyPurchase();
  EXPECT_EQ(postsTo("user/payinfo"), 1u);
  EXPECT_TRUE(PayRefresh::keptReceipts().empty());
  answerData(payInfo({{"cash", 960}}));

  fake.sdkPlatform = "SDK_FENRA_IOS";
  EXPECT_FALSE(purchase.shopBuyDiamondQH(order(107))) << "no product code";
  EXPECT_FALSE(purchase.shopBuyDiamondQH(order(110))) << "not in the pack list";
  // Pack 101 is in the list, so here it is canBuy that stops the purchase. The count at the end
  // covers all three refusals.
  canBuy = false;
  EXPECT_FALSE(purchase.shopBuyDiamondQH(order(101)));
  EXPECT_EQ(fake.count("buy"), 0u);
}

}  // namespace
