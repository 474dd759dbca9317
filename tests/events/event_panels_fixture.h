#pragma once
// The activity tab with the four event panels plugged as the app plugs them (ranking tribute, flash sale, treasure
// hunt, gem workshop), over the events fixture's document (or a fixture built on it) with the four records in its
// activity block.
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

// A flash-sale offer of three of prop 100013 for `price` (bought by nobody yet).
inline json saleOffer(int id, int type, double price) {
  return {{"id", id},           {"type", type},
          {"price", price * 2}, {"price_co", price},
          {"userBought", 0},    {"rn_user", 2},
          {"serverBought", 0},  {"rn_server", 10},
          {"vip_min", 0},       {"items", json::array({{{"prop_id", 100013}, {"num", 3}}})}};
}

// The treasure hunt's state at the day's start: one free hunt of 30, 20 a hunt, 180 for ten, the first prize aimed.
inline json huntState() {
  return {{"info",
           {{"free_per_day", 1},
            {"max_per_day", 30},
            {"price_one", 20},
            {"price_ten", 180},
            {"adv_items", json::array({{{"items", json::array()}}})}}},
          {"today_used", 0},
          {"free_used_today", 0},
          {"aim_adv_id", 1}};
}

// The four event panels over a fixture of the activity tab (the events fixture, or one that builds on it).
template <class Base>
class WithEventPanels : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    json& active = this->data()["activity"];
    active["rank"] = {{"countdown", 90061}};
    active["limit_purchase"] = {{"countdown", 3700}};
    active["Indiana_Jones"] = {{"countdown", 86400}, {"free_per_day", 1}, {"free_used_today", 0}};
    active["stone_maker"] = {{"countdown", 7200},
                             {"config", {{"4", {{"s", 10}, {"ns", 20}}}, {"5", {{"s", 15}, {"ns", 30}}}}}};
    this->self()["name"] = "Hero";
    this->self()["cash"] = 100;
    plugEventPanels(this->registry, [this] {
      EventPanelDeps d;
      d.userInfo = [this] { return this->userInfo.get(); };
      d.gameData = [this]() -> const GameData* { return &this->gameData; };
      d.timeDown = [this] { return &this->timeDown; };
      d.registry = [this] { return &this->registry; };
      d.active = [this]() -> const json* { return jsonx::member(this->data(), "activity"); };
      d.CommonCashNeed = [this] { this->shortages.push_back("cash"); };
      d.help = [this](const std::string& key) { this->helps.push_back(key); };
      d.propDetail = [this](const json& item) { details.push_back(item); };
      return d;
    });
  }

  template <class P>
  P* panelObject(ActKind kind) {
    ActivityPanel* p = this->registry.panel(this->registry.position(kind));
    return p ? dynamic_cast<P*>(p->object.get()) : nullptr;
  }
  // Opens the activity tab and taps the kind's row.
  template <class P>
  P* open(ActKind kind) {
    this->start();
    this->tap(this->showRow(kind));
    return panelObject<P>(kind);
  }
  engine::Label* label(engine::NodeTable& owner, const std::string& name) { return owner.nodeAs<engine::Label>(name); }
  std::string textOf(engine::NodeTable& owner, const std::string& name) {
    engine::Label* l = label(owner, name);
    return l ? l->getString() : "<none>";
  }
  double amountOf(double propId) {
    double sum = 0;
    for (const json& s : this->data()["bag_prop"])
      if (s["prop_id"] == propId) sum += s["amount"].get<double>();
    return sum;
  }
  std::string text(const std::string& key) const { return this->lan.MultiLan(key); }

  std::vector<json> details;
};

class EventPanelsTest : public WithEventPanels<EventsTest> {};

}  // namespace eventstest
