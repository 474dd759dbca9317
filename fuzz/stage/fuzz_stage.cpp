// The battle subsystem's stage screens under server data: the map tab on the stand-in's new account with its
// battle view, then the reward record through each of its readers, fed with mutated replies: the idle fight's
// offline block and won fight, the fast fight and its report, the sweep and its popup, the boss ticket and the
// attempt purchase, the stage map on a mutated stage record; then a player's taps, drags and waiting, every
// request answered with a mutated stand-in reply.
#include "battle/stage_fixture.h"
#include "support/screen_rig.h"

namespace {

using nlohmann::json;

// A reward record with every field its readers know, as the stand-in's fights, fast fights and sweeps fill it.
json rewardRecord() {
  return {{"exp", 900},
          {"gold", 2000},
          {"expinfo", {{"exp", 10}, {"level", 33}, {"levelup", 1}, {"upLevelItems", json::array()}}},
          {"items",
           json::array({{{"prop_id", 100002}, {"num", 2000}},
                        {{"prop_id", 100009}, {"num", 0}, {"obj", {{"id", 71}, {"prop_id", 100009}, {"amount", 2}}}},
                        {{"prop_id", 100003}, {"num", 5}, {"obj", {{"id", 72}, {"prop_id", 100003}, {"amount", 9}}}}})},
          {"box_num", {1, 2, 0}},
          {"open_box_num", {1, 1, 0}},
          {"box_item",
           {json::array({{{"id", 100003}, {"num", 2}}}), json::array({{{"id", 100002}, {"num", 500}}}), nullptr}},
          {"box_item_boxBlessing", {nullptr, json::array({{{"id", 100009}, {"num", 1}}}), nullptr}},
          {"sell", {0, 1, 0, 0, 0}},
          {"sellgold", 40},
          {"equip_num", {0, 2, 1, 0, 0}},
          {"time", 7200},
          {"wnum", 216},
          {"lnum", 24}};
}

class StageRig final : public fuzzsupport::ScreenRig<battletest::StageTest> {
 public:
  // The newest request answered with a mutated envelope around payload (or not at all, when none went out).
  void answerMutated(const json& payload, fuzzsupport::FuzzInput& in) {
    answerPayload(payload, in, fuzzsupport::Waiting::Unanswered);
  }

  void run(fuzzsupport::FuzzInput& in) {
    blessing = in.steps().ConsumeBool();
    self()["vip"] = in.steps().ConsumeIntegralInRange(0, 16);
    giveStack(50, PROP_ID_BOSS_NUM, in.steps().ConsumeIntegralInRange(0, 2));

    // The idle loop's fight reply, its offline block and its won fight's reward.
    json fight = rewardRecord();
    fight["win"] = 1;
    fight["wait"] = 0;
    fight["status"] = {{"num", 120}, {"wrate", 90}, {"erate", 25}, {"exp", 600}, {"gold", 1200}};
    fight["log"] = battletest::recordOfRounds(2);
    fight["offline"] = rewardRecord();
    if (auto reply = fuzzsupport::decodedDocument({{"ret", 0}, {"msg", "ok"}, {"data", fight}}, in))
      view->loop().pveFightCallback(*reply);
    driver.settle(in);

    // The fast fight, its reply and report.
    self()["cash"] = in.steps().ConsumeIntegralInRange(0, 200);
    fast->sendQuickFight();
    json quick = rewardRecord();
    quick["cash"] = 30;
    quick["fast_fight"] = 1;
    answerMutated(quick, in);
    if (auto report = fuzzsupport::decodedDocument(rewardRecord(), in))
      OutlinePopup(outlineDeps(), "offlinereport", *report, in.steps().ConsumeIntegralInRange(1000, 1102));
    driver.settle(in);
    popups()->removeAllChildren();

    // The stage map on a mutated stage record, a sweep, a ticket and a purchase.
    if (auto pve = fuzzsupport::decodedDocument(json{{"id", 1005}}, in)) data()["pve"] = *pve;
    openMap();
    boss->onFarmChoosed(in.steps().ConsumeIntegralInRange(1000, 1006));
    answerMutated(rewardRecord(), in);
    popups()->removeAllChildren();
    self()["boss_num"] = 0;
    boss->BossNumNeed({in.steps().ConsumeIntegralInRange(1, 2), 1002});
    if (engine::Button* ok = popupButton("popup_ok")) tap(ok);
    answerMutated({{"id", 50}, {"n", 1}}, in);
    boss->onMapBuy();
    if (engine::Button* ok = popupButton("popup_ok")) tap(ok);
    answerMutated({{"boss_num", 1}, {"buy_boss_num", 1}}, in);
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(StageRig)
