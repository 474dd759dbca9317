// The activities under server data: the registry built from a mutated activity block and player record, the
// activity list drawn from it, the world-level panel fed mutated "activity/exp" and "activity/getexp" replies, the
// exchange panel fed a mutated "activity/exchange" reply, the battle sync's activity part on a mutated sync block,
// then a player's taps, drags and waiting on the tab, every request answered with a mutated stand-in reply.
#include <string>
#include <vector>

#include "battle/loop/battle_sync.h"
#include "devserver/activity_service.h"
#include "events/events_fixture.h"
#include "events/registry/registry_links.h"
#include "support/screen_rig.h"
#include "support/stand_in_account.h"

namespace {

using nlohmann::json;

// An activity block with every record the registry reads, so each kind's rules meet mutated data.
json everyRecord() {
  return {{"stone_maker", {{"countdown", 500}}},
          {"Indiana_Jones", {{"countdown", 600}, {"free_per_day", 2}, {"free_used_today", 1}}},
          {"limit_purchase", {{"countdown", 700}}},
          {"rank", {{"countdown", 800}}},
          {"daily_pay",
           {{"countdown", 900},
            {"accpay", 300},
            {"accpay_reward", 1},
            {"reward", json::array({{{"price", 100}}, {{"price", 300}}})}}},
          {"conpay", {{"mtime", 1000}, {"reward", json::array({json::array()})}}},
          {"actconpay", {{"mtime", 1100}, {"reward", json::array()}}},
          {"accpay", {{"countdown", 1200}, {"accpay", 0}, {"award", json::array({{{"price", 10}}})}, {"reward", {}}}},
          {"newserver_pay", {{"countdown", 1300}, {"count", 0}, {"config", json::array()}, {"reward", {}}}},
          {"daily_lottery", {{"countdown", 1400}, {"left", 1}}},
          {"exchange", eventstest::exchangeRecord()},
          {"daily_boxBlessing", {{"countdown", 1600}, {"awardId", 2}}},
          {"has_life_vip_card", 1},
          {"life_vip_card", 0},
          {"profit", 3}};
}

class EventsRig final : public fuzzsupport::ScreenRig<eventstest::EventsTest> {
 public:
  // The registry and the tab, built from the input's activity block and player record, with the merchant. The
  // world is not kept between inputs: the registry's panels keep what an input opened in them and the back
  // layer's scrolling runs on, so no reset puts it back as built.
  void buildWorld(fuzzsupport::FuzzInput& in) {
    if (auto block = in.decoded("activity block", everyRecord())) data()["activity"] = *block;
    if (auto record = in.decoded("player record", self())) self() = *record;
    start(2000000);
    registry.addRoamingMerchant();
  }

  void run(fuzzsupport::FuzzInput& in) {
    FuzzedDataProvider& steps = in.steps();
    // The stand-in's own answers for an account like this one.
    devserver::Account account;
    account.document = servers.newPlayerReply()["data"];
    const auto standIn = [&](const std::string& iface, std::vector<devserver::FormItem> items) {
      return devserver::activityRequest(account, fuzzsupport::standInGameData(), iface,
                                        fuzzsupport::formOf(std::move(items)), 2000000, false);
    };
    if (registry.position(ACT_KIND_LEVEL) != 0) {
      tab.openPosition(registry.position(ACT_KIND_LEVEL));
      answer(standIn("activity/exp", {}), in, fuzzsupport::Waiting::Any);
      worldLevel->claim(steps.ConsumeIntegralInRange(0, 4));
      answer(standIn("activity/getexp", {{"etype", "1"}}), in, fuzzsupport::Waiting::Any);
      tab.resetActLayer();
    }
    if (registry.position(ACT_KIND_EXC) != 0) {
      tab.openPosition(registry.position(ACT_KIND_EXC));
      exchange->onTab(steps.ConsumeIntegralInRange(0, 5));
      tap(exchange->mActExcButton);
      answer(standIn("activity/exchange", {{"id", "1"}, {"idx", "1"}}), in, fuzzsupport::Waiting::Any);
    }
    const json sync = {{"profit", 4},
                       {"daily_pay", {{"accpay", 600}}},
                       {"daily_lottery", {{"left", 0}}},
                       {"accpay", {{"countdown", 50}, {"accpay", 20}}}};
    if (auto block = in.decoded("battle sync", sync)) {
      ActivitySeam seam = battleSyncSeam(
          registry, [this] { return jsonx::member(data(), "activity"); }, [] {});
      applyActivitySync(*block, steps.ConsumeFloatingPoint<double>(), seam);
    }
    registry.dailySpendAdded(steps.ConsumeFloatingPoint<double>());
    frame->ShowNew(kTabHome);
    frame->ShowNew(kTabAct);
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(EventsRig)
