// The charge activities under server data: their panels built from a mutated activity block and player record,
// each panel's fill, claims, spins and the blessing's take answered with mutated stand-in replies of the charge
// activities' services, the payment refresh's records and redraws on a mutated "user/payinfo" payload, then a
// player's taps, drags and waiting on the tab (a turn of the wheel included).
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "devserver/blessing_service.h"
#include "devserver/charge_activity_service.h"
#include "events/charge/charge_fixture.h"
#include "events/charge/first/prepaid_gift_layer.h"
#include "events/charge/turntable/zhuan_panel.h"
#include "support/screen_rig.h"
#include "support/stand_in_account.h"

namespace {

using nlohmann::json;

class ChargeRig final : public fuzzsupport::ScreenRig<chargetest::ChargeTest> {
 public:
  // A reply goes to the request that is out; a press that sent none (a refusal on the device) gets none.
  void answerAsked(const json& reply, fuzzsupport::FuzzInput& in) { answer(reply, in, fuzzsupport::Waiting::Held); }

  void run(fuzzsupport::FuzzInput& in) {
    fuzzsupport::decodedInPlace(data()["activity"], in);
    fuzzsupport::decodedInPlace(self(), in);
    start(2000000);

    devserver::Account account;
    account.document = servers.newPlayerReply()["data"];
    devserver::chargeActivitiesCredited(account, 1200);
    account.document["info"]["firstpay"] = 31;
    account.document["info"]["vip"] = 5;
    account.document["info"]["level"] = 30;
    const auto standIn = [&](const std::string& iface, std::vector<devserver::FormItem> items) {
      const devserver::GameDataIndex& data = fuzzsupport::standInGameData();
      const devserver::SignedForm form = fuzzsupport::formOf(std::move(items));
      auto reply = devserver::chargeActivityReply(account, data, iface, form);
      if (!reply) reply = devserver::blessingReply(account, data, iface, 2000000);
      return reply ? *reply : json();
    };
    // Each kind present: its panel filled, its first control pressed, the stand-in's answer mutated.
    struct Press {
      ActKind kind;
      const char* button;
      const char* iface;
      std::vector<devserver::FormItem> form;
    };
    const Press presses[] = {
        {ACT_KIND_CONPAY, "claimRow1", "activity/conpayaward", {{"days", "1"}}},
        {ACT_KIND_CONPAY_TEMP, "claimRow1", "activity/actconpayaward", {{"days", "1"}}},
        {ACT_KIND_DAILY, "claimRow1", "activity/dailypayaward", {{"id", "1"}}},
        {ACT_KIND_FREE, "freeClaim1", "activity/freecard", {{"id", "1"}}},
        {ACT_KIND_VIP_FREE, "mActVipReward", "activity/vip", {}},
        {ACT_KIND_ZHUAN, "btZhuanpan1", "activity/lottery", {}},
        {ACT_KIND_LIFETIME, "btGetGold", "activity/lifeVipCardInfo", {}},
        {ACT_KIND_WISHES, "btGetKey1", "activity/boxblessingaward", {}},
    };
    for (const Press& p : presses) {
      const int pos = registry.position(p.kind);
      if (pos == 0 || !registry.entry(pos)) continue;
      tab.openPosition(pos);
      if (p.kind == ACT_KIND_DAILY || p.kind == ACT_KIND_LIFETIME) {
        const char* info = p.kind == ACT_KIND_DAILY ? "activity/dailypayinfo" : "activity/lifeVipCardInfo";
        answerAsked(standIn(info, {}), in);
      }
      if (engine::Node* panel = panelOf(p.kind)) {
        tapIf(eventstest::named(*panel, p.button));
      }
      answerAsked(standIn(p.iface, p.form), in);
      clock.advance(in.steps().ConsumeFloatingPointInRange<double>(0, 5));
      engine::director().stepFrame(0.1f);
      tab.resetActLayer();
    }
    for (ActKind kind : {ACT_KIND_FIRST, ACT_KIND_PAY, ACT_KIND_PAY_TEMP}) {
      const int pos = registry.position(kind);
      ActivityPanel* panel = pos ? registry.panel(pos) : nullptr;
      auto* layer = panel ? dynamic_cast<PrepaidGiftLayer*>(panel->object.get()) : nullptr;
      if (!layer) continue;
      tab.openPosition(pos);
      if (!layer->cells.empty()) {
        const std::size_t row = in.steps().ConsumeIntegralInRange<std::size_t>(0, layer->cells.size() - 1);
        engine::test_input::tapNode(*layer->cells[row]->buttonclike);
      }
      const char* iface = kind == ACT_KIND_FIRST ? "activity/rewardFirstPay"
                          : kind == ACT_KIND_PAY ? "activity/rewardNServerPay"
                                                 : "activity/rewardAccPay";
      answerAsked(standIn(iface, {{"itemid", "105"}, {"price", "300"}}), in);
      tab.resetActLayer();
    }
    // A payment refresh with the panel of a mutated kind on show.
    const json payinfo = {{"cash", 5000},
                          {"firstpay", 7},
                          {"conpay_days", 3},
                          {"actconpay_days", 2},
                          {"newserver_pay", {{"count", 4000}, {"countdown", 100}}},
                          {"accpay", 900},
                          {"daily_lottery", {{"left", 12}}}};
    if (auto p = fuzzsupport::decodedDocument(payinfo, in)) {
      const int pos = in.steps().ConsumeIntegralInRange(1, std::max(1, registry.highestPosition()));
      if (registry.entry(pos)) tab.openPosition(pos);
      registry.paymentRefreshed(*p);
      seams.IsLeijiCanReward();
      seams.setConAct();
      seams.setFirstAct();
      seams.setPayAct();
      seams.setPayTempAct();
      seams.setZhuanAct();
      seams.setLifeTime();
    }
    frame->ShowNew(kTabHome);
    frame->ShowNew(kTabAct);
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(ChargeRig)
