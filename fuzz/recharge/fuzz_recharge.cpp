// The recharge group under server data: the store opened on a mutated pack list, the payment refresh fed mutated
// "user/payinfo" replies (also while a store is open, which the credit replaces), a store purchase whose receipt
// and whose store-receipt replies are mutated, a kept receipt read back from mutated storage, the VIP popup on a
// mutated player record, then a player's taps, drags and waiting, every request answered with a mutated stand-in
// reply.
#include "shops/recharge/recharge_fixture.h"
#include "support/screen_rig.h"

namespace {

using nlohmann::json;

class RechargeRig final : public fuzzsupport::ScreenRig<paytest::RechargeTest> {
 public:
  // Answers the last request with a mutation of `base`, when there is one waiting.
  void answerMutated(const json& base, fuzzsupport::FuzzInput& in) {
    answer(base, in, fuzzsupport::Waiting::Unanswered);
  }

  void run(fuzzsupport::FuzzInput& in) {
    fuzzsupport::decodedInPlace(*userInfo->userSelfInfo(), in);
    if (auto packs = fuzzsupport::decodedDocument(servers.fixture("pay/items").value("data", json::array()), in))
      openStore(*packs);
    const json full = {{"ret", 0},
                       {"msg", "ok"},
                       {"data", payInfo({{"cash", 5000},
                                         {"vip", 6},
                                         {"conpay_days", 2},
                                         {"actconpay_days", 1},
                                         {"newserver_pay", {{"accpay", 600}, {"countdown", 100}}},
                                         {"accpay", 300},
                                         {"daily_lottery", {{"left", 1}}}})}};
    refresh.sendRefreshCash();
    answerMutated(full, in);
    driver.settle(in, 6);
    answerMutated(full, in);

    fake.sdkPlatform = in.steps().ConsumeBool() ? "SDK_WEIBO_IOS" : "SDK_BRISKO_ANDROID";
    purchase.shopBuyDiamondQH(
        fuzzsupport::decodedDocument(json{{"order_id", 7}, {"item_id", 101}, {"price", 600}}, in).value_or(json()));
    fake.finishStorePurchase(
        in.steps().ConsumeBool() ? native::FakeNative::Store::AppStore : native::FakeNative::Store::GooglePlay,
        in.steps().ConsumeRandomLengthString(64), in.steps().ConsumeRandomLengthString(32));
    answerMutated({{"ret", 0}, {"msg", "ok"}, {"itemid", 101}}, in);
    answerMutated(full, in);
    const json kept = json::array({{{"id", 1}, {"receipt", "6f726465723a31"}, {"order", "41"}, {"call", ""}},
                                   {{"id", 2}, {"receipt", "zz"}, {"order", ""}, {"call", "game/appstorepaycall"}}});
    if (auto list = fuzzsupport::decodedDocument(kept, in))
      engine::localStorage().setString(kKeptReceiptsKey, list->dump(-1, ' ', false, json::error_handler_t::replace));
    refresh.resendKeptReceipts();
    answerMutated({{"ret", 0}, {"msg", "ok"}, {"itemid", 101}}, in);
    vip.onVipClick();
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(RechargeRig)
