#pragma once
// The activity tab with the charge activities' panels plugged as the app plugs them, over the events fixture's
// frame and registry; the activity block and player record carry every charge kind's records, which a test
// changes before start().
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/charge/charge_panels.h"
#include "events/events_fixture.h"
#include "shops/recharge/charge_activity_seams.h"

namespace chargetest {

using nlohmann::json;

// Turns (id, count) pairs into a reward list: the pair 100003, 20 becomes one object with prop_id
// 100003 and num 20. Records whose items are keyed by id instead of prop_id are spelled out by
// hand below.
inline json rewards(std::initializer_list<std::pair<int, int>> pairs) {
  json out = json::array();
  for (auto [id, n] : pairs) out.push_back({{"prop_id", id}, {"num", n}});
  return out;
}

class ChargeTest : public eventstest::EventsTest {
 protected:
  void SetUp() override {
    // The base goes first, because everything below writes into its document and plugs into its
    // registry and tab.
    EventsTest::SetUp();
    json& act = data()["activity"];
    act["conpay"] = {{"mtime", 3 * 86400 + 7230},
                     {"reward", json::array({rewards({{100002, 1000}}), rewards({{100003, 20}}), rewards({{100013, 1}})})}};
    act["actconpay"] = {{"mtime", 86400}, {"reward", json::array({rewards({{100002, 500}}), rewards({{100003, 10}})})}};
    // A spend of 100 against prices of 50 and 200 leaves row 1 claimable and row 2 not reached.
    act["daily_pay"] = {{"countdown", 7200},
                        {"accpay", 100},
                        {"accpay_reward", 0},
                        {"reward", json::array({{{"price", 50}, {"items", rewards({{100002, 100}})}},
                                                {{"price", 200}, {"items", rewards({{100003, 5}})}}})}};
    // A count of 1000 passes the price of 300 and exactly meets 1000; 3000 stays out of reach.
    act["newserver_pay"] = {{"countdown", 86400},
                            {"count", 1000},
                            {"reward", json::object()},
                            {"config", json::array({{{"price", 300}, {"items", {{{"id", 100003}, {"num", 10}}}}},
                                                    {{"price", 1000}, {"items", {{{"id", 100013}, {"num", 2}}}}},
                                                    {{"price", 3000}, {"items", {{{"id", 100011}, {"num", 1}}}}}})}};
    act["accpay"] = {{"countdown", 86400},
                     {"accpay", 0},
                     {"reward", json::object()},
                     {"award", json::array({{{"price", 600}, {"items", {{{"id", 100003}, {"num", 10}}}}}})}};
    json prizes = json::array();
    for (int i = 1; i <= 8; ++i) prizes.push_back({{"prop_id", 100002}, {"num", 100 * i}});
    act["daily_lottery"] = {{"countdown", 86400}, {"left", 9}, {"count", 1}, {"award", prizes}};
    act["daily_boxBlessing"] = {{"countdown", 5000}, {"awardId", 2}};
    act["has_life_vip_card"] = 0;
    act["life_vip_card"] = 0;
    // Two days with mask 1 (bit 0) give the three conpay rows one state each: claimed, claimable,
    // not reached.
    self()["conpay_days"] = 2;
    self()["conpay_reward"] = 1;
    self()["actconpay_days"] = 1;
    self()["actconpay_reward"] = 0;
    self()["cash"] = 1000;

    ChargeDeps d;
    d.userInfo = [this] { return userInfo.get(); };
    d.gameData = [this]() -> const GameData* { return &gameData; };
    d.registry = [this] { return &registry; };
    d.timeDown = [this] { return &timeDown; };
    d.showTag = [this] { return tab.GameActShowTag; };
    d.onMainPay = [this](const json& flag) { pays.push_back(flag); };
    d.help = [this] { tab.onActHelpClick(); };
    d.showHelp = [this](const std::string& key) { helps.push_back(key); };
    d.CommonCashNeed = [this] { shortages.push_back("cash"); };
    d.useCash = [this](double amount) { spends.push_back(amount); };
    d.closeHomeMore = [this] { frame->nav.closeHomeMore(); };
    plugChargePanels(registry, tab, shared, d);
    fillChargeSeams(seams, registry, tab, "test");
  }

  // Opens the tab and the kind's row.
  void open(ActKind kind) {
    // Starting is left until here so that a test's edits to the records come first; a tab already
    // on screen is reused, which lets one test open several kinds in turn.
    if (!frame->UI_LAYER || !frame->UI_LAYER->isVisible()) start();
    tab.resetActLayer();
    tap(showRow(kind));
  }
  void ok(const json& data = json::object()) { answer({{"ret", 0}, {"msg", "ok"}, {"data", data}}); }
  engine::Button* button(ActKind kind, const std::string& name) {
    return dynamic_cast<engine::Button*>(eventstest::named(*panelOf(kind), name));
  }
  std::string title(engine::Button* b) const { return b ? b->getTitle() : "<none>"; }
  std::string text(const std::string& key) const { return lan.MultiLan(key); }
  bool dot(ActKind kind) const { return registry.noteNode(registry.position(kind)) != nullptr; }

  ChargePanels shared;
  ChargeActivitySeams seams;
  std::vector<double> spends;
};

}  // namespace chargetest
