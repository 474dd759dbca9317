#pragma once
// The activity tab with the four event panels plugged as the app plugs them (ranking tribute, flash sale, treasure
// hunt, gem workshop), over the events fixture's document with the four records in its activity block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/event_panels_builders.h"
#include "events/events_fixture.h"
#include "events/flashsale/flash_sale.h"
#include "events/gemshop/jewel_mania.h"
#include "events/hunt/lost_treasure.h"
#include "events/tribute/place_award.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_context.h"

namespace eventstest {

class EventPanelsTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    json& active = data()["activity"];
    active["rank"] = {{"countdown", 90061}};
    active["limit_purchase"] = {{"countdown", 3700}};
    active["Indiana_Jones"] = {{"countdown", 86400}, {"free_per_day", 1}, {"free_used_today", 0}};
    active["stone_maker"] = {{"countdown", 7200},
                             {"config", {{"4", {{"s", 10}, {"ns", 20}}}, {"5", {{"s", 15}, {"ns", 30}}}}}};
    self()["name"] = "Hero";
    self()["cash"] = 100;
    plugEventPanels(registry, [this] {
      EventPanelDeps d;
      d.userInfo = [this] { return userInfo.get(); };
      d.gameData = [this]() -> const GameData* { return &gameData; };
      d.timeDown = [this] { return &timeDown; };
      d.registry = [this] { return &registry; };
      d.active = [this]() -> const json* { return jsonx::member(data(), "activity"); };
      d.CommonCashNeed = [this] { shortages.push_back("cash"); };
      d.help = [this](const std::string& key) { helps.push_back(key); };
      d.propDetail = [this](const json& item) { details.push_back(item); };
      return d;
    });
  }

  template <class P>
  P* panelObject(ActKind kind) {
    ActivityPanel* p = registry.panel(registry.position(kind));
    return p ? dynamic_cast<P*>(p->object.get()) : nullptr;
  }
  // Opens the activity tab and taps the kind's row.
  template <class P>
  P* open(ActKind kind) {
    start();
    tap(showRow(kind));
    return panelObject<P>(kind);
  }
  engine::Label* label(engine::NodeTable& owner, const std::string& name) { return owner.nodeAs<engine::Label>(name); }
  std::string textOf(engine::NodeTable& owner, const std::string& name) {
    engine::Label* l = label(owner, name);
    return l ? l->getString() : "<none>";
  }
  double amountOf(double propId) {
    double sum = 0;
    for (const json& s : data()["bag_prop"])
      if (s["prop_id"] == propId) sum += s["amount"].get<double>();
    return sum;
  }
  std::string text(const std::string& key) const { return lan.MultiLan(key); }

  std::vector<json> details;
};

}  // namespace eventstest
