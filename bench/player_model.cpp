// The player model's two hot paths: the full attribute computation after an equipment change (the player and
// three companions, 40 worn items with gems, artifacts, glyphs and strengthen levels), and applying a large
// gain list (50 entries: currencies, stacks already in the bag, new stacks, equipment) to a bag of 2,000 items.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"

namespace {

using nlohmann::json;

// Props get computed ids, so the document and the gain list below can name them by the same
// arithmetic: place 4 with sect 2 is id 2042, the prop_id that wornItem writes for that pair.
// Changing a range here means changing it there too.
json world() {
  json props = json::array();
  // Equipment 2000 + place * 10 + sect: places 1..10, sect 0 (any) .. 3.
  for (int place = 1; place <= 10; ++place)
    for (int sect = 0; sect <= 3; ++sect)
      props.push_back({{"id", 2000 + place * 10 + sect},
                       {"name", "prop_name_eq"},
                       {"level", 20},
                       {"place", place},
                       {"ptype", 7},
                       {"role", sect}});
  for (int kind = 1; kind <= 4; ++kind)
    props.push_back({{"id", 3000 + kind}, {"name", "gem"}, {"place", kind}, {"ptype", 6}, {"attr_value", 8 * kind}});
  // One row backs each stack of the bag, ids 5000 to 5999, so document() can be asked for at most
  // 1,000 stacks before its prop ids run past this table.
  for (int i = 0; i < 1000; ++i) props.push_back({{"id", 5000 + i}, {"name", "prop"}, {"level", 1}, {"ptype", 2}});
  // These are the six ids gainList pays out as currencies; ptype 1 sets them apart from equipment
  // (7), gems (6) and plain stacks (2).
  for (int id : {100001, 100002, 110001, 110002, 110003, 110004}) props.push_back({{"id", id}, {"ptype", 1}});
  json hero = json::array();
  for (int role = 1; role <= 3; ++role)
    hero.push_back({{"id", role},
                    {"htype", 1},
                    {"role", role},
                    {"power", 10},
                    {"power_incr", 2},
                    {"agile", 8},
                    {"agile_incr", 2},
                    {"brain", 6},
                    {"brain_incr", 2},
                    {"stamina", 9},
                    {"stamina_incr", 2},
                    {"mp_incr", 5},
                    {"hit_1", 0.02},
                    {"hit_2", 1.5},
                    {"hit_3", 10},
                    {"max", 40}});
  for (int id : {11, 12, 13})
    hero.push_back({{"id", id},
                    {"htype", 2},
                    {"role", id - 10},
                    {"name", "hero"},
                    {"power", 5},
                    {"power_incr", 1},
                    {"agile", 5},
                    {"agile_incr", 1},
                    {"brain", 5},
                    {"brain_incr", 1},
                    {"stamina", 5},
                    {"stamina_incr", 1},
                    {"mp_incr", 3},
                    {"hit_1", 0.01},
                    {"hit_2", 1},
                    {"hit_3", 5},
                    {"max", 30}});
  // Row s sits at index s, giving 11 rows for 0 to 10, and all three role tables share them.
  json stars = json::array();
  for (int s = 0; s <= 10; ++s)
    stars.push_back({{"hp", 3 * s},
                     {"mp", 2 * s},
                     {"pr", s},
                     {"mr", s},
                     {"hit", s},
                     {"crit", s},
                     {"dodge", s},
                     {"tough", s},
                     {"damageMin", 2 * s}});
  // There are 51 levels for each role. The document's wing has lv 30, which for role 1 is the row
  // with hp 600 and damage 90.
  json wings = json::array();
  for (int role = 1; role <= 3; ++role)
    for (int lv = 0; lv <= 50; ++lv)
      wings.push_back({{"role", role}, {"lv", lv}, {"hp", 20 * lv}, {"damage", 3 * lv}, {"prp", lv}, {"mrp", lv}});
  return {{"prop", props},
          {"hero", hero},
          {"hero_star", {{"role_1", stars}, {"role_2", stars}, {"role_3", stars}}},
          {"wings", wings}};
}

// The record carries a value under each kind of bonus, and its three stones fill its three slots
// with gems that world() defines. The strengthen level runs from 8 (places 5 and 10) to 12 (places
// 4 and 9). It is marked as worn with obj 1, so callers that want a bag item must set obj to 0.
json wornItem(int id, int place, int sect) {
  return {{"id", id},
          {"prop_id", 2000 + place * 10 + sect},
          {"obj", 1},
          {"attr", {{"damage", 40 + place}, {"hp", 300}, {"armor", 12}}},
          {"extra", {{"str", 6}, {"agi", 5}, {"crit", 4}, {"tough", 3}}},
          {"master", {{"lifesteal", 0.02}, {"hp", 0.01}}},
          {"glyph", {{"hr", 0.01}, {"arp", 2}}},
          {"master_level", 6},
          {"glyph_level", 4},
          {"strengthen", 8 + place % 5},
          {"slots", 3},
          {"stone", {3001, 3002, 3004}},
          {"locked", 0}};
}

// Record ids are kept in separate ranges: worn items 1 to 40, bag equipment from 100000, stacks
// from 200000. The gains use 300000 and 400000 for new records, so they meet an existing id only
// where gainList intends it.
json document(int bagEquip, int bagProps) {
  json equip = json::object();
  int id = 1;
  for (const char* key : {"hero_1", "hero_11", "hero_12", "hero_13"}) {
    json list = json::array();
    for (int place = 1; place <= 10; ++place) list.push_back(wornItem(id++, place, 0));
    equip[key] = list;
  }
  // Created as an explicit array so that a count of 0 gives an empty list; a default json would
  // stay null.
  json bag = json::array();
  for (int i = 0; i < bagEquip; ++i) {
    json e = wornItem(100000 + i, 1 + i % 10, i % 4);
    e["obj"] = 0;
    bag.push_back(e);
  }
  json props = json::array();
  for (int i = 0; i < bagProps; ++i) props.push_back({{"id", 200000 + i}, {"prop_id", 5000 + i}, {"amount", 3}});
  json heroes = json::array();
  for (int id2 : {11, 12, 13})
    heroes.push_back({{"id", id2},
                      {"status", 1},
                      {"star_level", 5},
                      {"attr", {{"str", 20}, {"sta", 15}}},
                      {"extra", {{"agi", 4}}},
                      {"aura", {1, 1, 1}}});
  json info = {{"uid", 1},  {"name", "bench"}, {"role", 1},   {"level", 60},   {"cash", 0},
               {"gold", 0}, {"honor", 0},      {"fusion", 0}, {"prestige", 0}, {"coupon", 0}};
  return {{"ret", 0},
          {"data",
           {{"info", info},
            {"bag_equip", bag},
            {"bag_prop", props},
            {"equip", equip},
            {"hero", heroes},
            {"wing", {{"lv", 30}}}}}};
}

// Members are built in declaration order, and attr takes info, which takes data and lan, so this
// order has to stay.
struct Model {
  GameData data;
  MultiLanTables lan;
  UserInfo info{data, lan};
  UserAttr attr{data, lan, info};
  Model() {
    data.setGameDataTable(world());
    // attr can't exist before info, so its check is handed back to info here, after both are
    // built.
    info.setBetterEquipmentCheck(attr.betterEquipmentCheck());
  }
};

void BM_FullAttributeComputation(benchmark::State& state) {
  Model m;
  // The bag is left empty, so the document holds no equipment beyond the 40 worn items.
  m.info.setUserInfo(document(0, 0));
  double fight = 0;
  for (auto _ : state) {
    m.attr.CalUserAttr(false, false);
    for (int id : kCompanionIds) m.attr.CalHeroFinalAttr(id, false, false);
    // Both fight numbers feed one sum that is consumed after the loop, so the compiler can't drop
    // the computation as unused.
    fight += m.attr.getFightNum() + m.attr.getHeroFightNum(13);
  }
  benchmark::DoNotOptimize(fight);
  state.counters["worn_items"] = 40;
}
BENCHMARK(BM_FullAttributeComputation)->Unit(benchmark::kMicrosecond);

// The remainder of i by 5 picks the kind: 10 currency gains, 20 for existing stacks, 10 new stacks
// and 10 pieces of equipment.
json gainList() {
  json items = json::array();
  const int currencies[] = {100001, 100002, 110001, 110002, 110003, 110004};
  for (int i = 0; i < 50; ++i) {
    switch (i % 5) {
      case 0:
        // Here i is a multiple of 5, so i % 6 runs 0, 5, 4, 3, 2, 1 and reaches all six
        // currencies.
        items.push_back({{"prop_id", currencies[i % 6]}, {"num", 10}});
        break;
      case 1:  // a stack already in the bag, late in the list
      case 2:
        // For i = 7 this is record 200907 of prop 5907, the very stack document() makes at index
        // 907, with its amount now 5 in place of 3. The highest index used is 947, so the bag
        // needs at least 948 stacks.
        items.push_back({{"prop_id", 5000 + 900 + i},
                         {"num", 2},
                         {"obj", {{"id", 200900 + i}, {"prop_id", 5900 + i}, {"amount", 5}}}});
        break;
      case 3: {  // a new stack
        items.push_back(
            {{"prop_id", 5000 + 999}, {"num", 1}, {"obj", {{"id", 300000 + i}, {"prop_id", 5999}, {"amount", 1}}}});
        break;
      }
      default: {  // equipment, offered to the better-equipment checks
        json e = wornItem(400000 + i, 1 + i % 10, 0);
        e["obj"] = 0;
        items.push_back({{"prop_id", e["prop_id"]}, {"num", 1}, {"obj", e}});
      }
    }
  }
  return items;
}

void BM_AddProp50To2000Bag(benchmark::State& state) {
  Model m;
  m.info.setUserInfo(document(1000, 1000));
  const json items = gainList();
  // These references point into the model's own document, so it must not be replaced while the
  // loop runs.
  json& bag = (*m.info.data())["bag_equip"];
  json& props = (*m.info.data())["bag_prop"];
  const std::size_t bagSize = bag.size(), propSize = props.size();
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.info.addProp(items));
    // Drop what the gains appended, so every round meets the same 2,000-item bag (replaced stacks are replaced
    // by the same records again).
    state.PauseTiming();
    // json offers no resize, so the underlying vector is cut directly. Only the two lists are
    // reset; other changes to the document carry over between rounds.
    bag.get_ref<json::array_t&>().resize(bagSize);
    props.get_ref<json::array_t&>().resize(propSize);
    state.ResumeTiming();
  }
  state.counters["bag_items"] = 2000;
  state.counters["gains"] = 50;
}
BENCHMARK(BM_AddProp50To2000Bag)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
