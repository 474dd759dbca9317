/*
 * Builds in memory the game tables, texts and "user/info" reply that the player tests feed to the
 * code under test, and logs what that code sends to the screens. The rows refer to one another by
 * id, role and name key, so a changed number or name has to be followed through the other tables.
 * A test loads the tables and texts, sets the reply, then acts and compares. The builders return a
 * new json value on each call, so a test may edit its copy freely. ViewLog hands out callbacks
 * bound to itself and has to outlive whatever keeps them.
 */
#pragma once
// A small hand-made world for the player document and attribute tests: three sects, three companions, ten
// equipment places, gems, books and plain props, with numbers chosen so that expected values can be worked out
// on paper. Every expected value in these tests comes from these rows, not from the code under test.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/player/user_info.h"

namespace player_fixture {

using nlohmann::json;

// A `role` of 0 lets any sect wear the piece; another value names the one sect that may. The name
// is a key into the texts, not the text shown.
inline json equipRow(int id, int place, int role, int level) {
  return {{"id", id},    {"name", "prop_name_" + std::to_string(id)}, {"level", level}, {"place", place}, {"ptype", 7},
          {"role", role}};
}

inline json gameDataDocument() {
  json props = json::array();
  // 2001..2010: equipment of places 1..10 for any sect, level 10.
  for (int place = 1; place <= 10; ++place) props.push_back(equipRow(2000 + place, place, 0, 10));
  props.push_back(equipRow(2011, 1, 2, 10));  // place 1, sect 2 only
  props.push_back(equipRow(2012, 1, 1, 20));  // place 1, sect 1, 10 levels above a level-10 player
  props.push_back(equipRow(2013, 1, 0, 21));  // place 1, 11 levels above a level-10 player
  props.push_back(equipRow(2014, 3, 1, 10));  // place 3, sect 1 only
  props.push_back(equipRow(2015, 3, 2, 10));  // place 3, sect 2 only
  // Gems: attribute kind in `place` (1 agi, 2 str, 3 int, 4 sta), bonus in `attr_value`; 3005 has no kind.
  const int gemValues[] = {5, 12, 7, 9, 4};
  // The last pass gives prop 3005 place 5, which is no attribute kind, though the row otherwise
  // looks like a gem worth 4. Prop 3002, by contrast, has place 2 and so adds 12 str.
  for (int i = 0; i < 5; ++i)
    props.push_back({{"id", 3001 + i},
                     {"name", "gem"},
                     {"level", 1},
                     {"place", i + 1},
                     {"ptype", 6},
                     {"attr_value", gemValues[i]}});
  // Place and bonus value look like those of a str gem; only the ptype, 2 instead of 6, tells it
  // apart, so code that skipped the type check would add 50.
  props.push_back({{"id", 3010}, {"name", "not_a_gem"}, {"place", 2}, {"ptype", 2}, {"attr_value", 50}});
  // Skill books (ptype 16) of levels 1 and 2, a drill, the essence and the currencies.
  props.push_back({{"id", 4001}, {"name", "prop_name_4001"}, {"level", 1}, {"ptype", 16}});
  props.push_back({{"id", 4002}, {"name", "prop_name_4002"}, {"level", 2}, {"ptype", 16}});
  props.push_back({{"id", 4003}, {"name", "prop_name_4003"}, {"level", 1}, {"ptype", 16}});
  props.push_back({{"id", 5001}, {"name", "prop_name_5001"}, {"level", 1}, {"ptype", 2}});
  props.push_back({{"id", 100003}, {"name", "prop_name_100003"}, {"level", 1}, {"ptype", 8}});
  // These rows carry no level or place key, so code that walks the prop table must cope with their
  // absence.
  for (int id : {100001, 100002, 110001, 110002, 110003, 110004})
    props.push_back({{"id", id}, {"name", "prop_name_" + std::to_string(id)}, {"ptype", 1}});

  // Sects (htype 1) and companions (htype 2) share this list and each role occurs in both, so the
  // role alone does not identify a row. A main attribute is its base plus increment x level: sect
  // 1 has str 10 + 2 x 10 = 30 at level 10.
  json hero = json::array();
  // Sect rows. Sect 1 at level 10: str 30, agi 16, int 14, sta 28, mp 50, hit ceil(50 + 20 + 10) = 80, damage 30.
  hero.push_back({{"id", 1},
                  {"htype", 1},
                  {"role", 1},
                  {"name", "role_1"},
                  {"power", 10},
                  {"power_incr", 2},
                  {"agile", 6},
                  {"agile_incr", 1},
                  {"brain", 4},
                  {"brain_incr", 1},
                  {"stamina", 8},
                  {"stamina_incr", 2},
                  {"mp_incr", 5},
                  {"hit_1", 0.5},
                  {"hit_2", 2},
                  {"hit_3", 10},
                  {"max", 30}});
  // Brain leads in this sect, with 10 + 3 x 10 = 40 at level 10 against 12 for power and agile.
  // Power leads in sect 1 and agile in sect 3, so a mix-up of sects shows in the numbers.
  hero.push_back({{"id", 2},
                  {"htype", 1},
                  {"role", 2},
                  {"name", "role_2"},
                  {"power", 2},
                  {"power_incr", 1},
                  {"agile", 2},
                  {"agile_incr", 1},
                  {"brain", 10},
                  {"brain_incr", 3},
                  {"stamina", 5},
                  {"stamina_incr", 1},
                  {"mp_incr", 8},
                  {"hit_1", 0},
                  {"hit_2", 1},
                  {"hit_3", 0},
                  {"max", 40}});
  hero.push_back({{"id", 3},
                  {"htype", 1},
                  {"role", 3},
                  {"name", "role_3"},
                  {"power", 3},
                  {"power_incr", 1},
                  {"agile", 10},
                  {"agile_incr", 3},
                  {"brain", 2},
                  {"brain_incr", 1},
                  {"stamina", 5},
                  {"stamina_incr", 1},
                  {"mp_incr", 4},
                  {"hit_1", 0},
                  {"hit_2", 1},
                  {"hit_3", 0},
                  {"max", 35}});
  // Companions 11, 12, 13 of roles 1, 2, 3. Companion 11 at player level 10: str 25, agi 10, int 5, sta 20.
  hero.push_back({{"id", 11},
                  {"htype", 2},
                  {"role", 1},
                  {"name", "hero_name_11"},
                  {"power", 5},
                  {"power_incr", 2},
                  {"agile", 0},
                  {"agile_incr", 1},
                  {"brain", 5},
                  {"brain_incr", 0},
                  {"stamina", 10},
                  {"stamina_incr", 1},
                  {"mp_incr", 2},
                  {"hit_1", 0},
                  {"hit_2", 1},
                  {"hit_3", 0},
                  {"max", 20}});
  // Base and increment are 1 for all four main attributes, so each equals the level plus one: 11
  // at level 10.
  hero.push_back({{"id", 12},
                  {"htype", 2},
                  {"role", 2},
                  {"name", "hero_name_12"},
                  {"power", 1},
                  {"power_incr", 1},
                  {"agile", 1},
                  {"agile_incr", 1},
                  {"brain", 1},
                  {"brain_incr", 1},
                  {"stamina", 1},
                  {"stamina_incr", 1},
                  {"mp_incr", 1},
                  {"hit_1", 0},
                  {"hit_2", 1},
                  {"hit_3", 0},
                  {"max", 10}});
  // The numbers repeat those of companion 12; only id, role and name differ, so a difference
  // between the two has to come from what a test adds.
  hero.push_back({{"id", 13},
                  {"htype", 2},
                  {"role", 3},
                  {"name", "hero_name_13"},
                  {"power", 1},
                  {"power_incr", 1},
                  {"agile", 1},
                  {"agile_incr", 1},
                  {"brain", 1},
                  {"brain_incr", 1},
                  {"stamina", 1},
                  {"stamina_incr", 1},
                  {"mp_incr", 1},
                  {"hit_1", 0},
                  {"hit_2", 1},
                  {"hit_3", 0},
                  {"max", 10}});

  // Star rows (percent): star 0 gives nothing; star 1 gives 50 % hp and 20 % damage (damageMin).
  json stars = json::array();
  // A star row carries no star number: its position in the list is the star level, so the zero row
  // has to stay first.
  stars.push_back({{"exp", 10},
                   {"hp", 0},
                   {"mp", 0},
                   {"pr", 0},
                   {"mr", 0},
                   {"hit", 0},
                   {"crit", 0},
                   {"dodge", 0},
                   {"tough", 0},
                   {"damageMin", 0}});
  stars.push_back({{"exp", 20},
                   {"hp", 50},
                   {"mp", 0},
                   {"pr", 0},
                   {"mr", 0},
                   {"hit", 0},
                   {"crit", 0},
                   {"dodge", 0},
                   {"tough", 0},
                   {"damageMin", 20}});

  json wings = json::array();
  // Each role gets rows for lv 0 and lv 2 but none for lv 1, so the position of a row does not
  // match its level and a lookup has to compare `lv`.
  for (int role = 1; role <= 3; ++role) {
    // The player in userInfoReply has wings of lv 0, so they add nothing until a test raises the
    // level.
    wings.push_back({{"role", role}, {"lv", 0}, {"hp", 0}, {"damage", 0}, {"prp", 0}, {"mrp", 0}});
    wings.push_back({{"role", role}, {"lv", 2}, {"hp", 100}, {"damage", 10}, {"prp", 16}, {"mrp", 8}});
  }
  // The three sects share the same star rows, keyed by the `name` of the sect's hero row.
  return {{"prop", props},
          {"hero", hero},
          {"hero_star", {{"role_1", stars}, {"role_2", stars}, {"role_3", stars}}},
          {"wings", wings}};
}

inline void loadGameData(GameData& data) { data.setGameDataTable(gameDataDocument()); }

inline void loadTexts(MultiLanTables& lan) {
  // The keys match the `name` values of the rows above, so prop 2001 reads as Helmet. Only some
  // rows have a text: 2002 and companion 12 have none, and a test that expects their names has to
  // add them.
  json main = {{"lan_get", "Get"},
               {"prop_name_100001", "Gems"},
               {"prop_name_100002", "Silver"},
               {"prop_name_110001", "Honour"},
               {"prop_name_5001", "Drill"},
               {"prop_name_2001", "Helmet"},
               {"prop_name_2003", "Belt"},
               {"attr_role_damage_min", "Min damage"},
               {"attr_role_damage_max", "Max damage"},
               {"attr_role_str", "STR"},
               {"attr_role_hp", "Life"},
               {"attr_artifact_hp", "Life bonus"},
               {"attr_artifact_damage", "Damage bonus"},
               {"attr_artifact_arp", "Armour pen"},
               {"attr_artifact_lifesteal", "Life steal"},
               {"hero_name_11", "Ayla"},
               {"GAL_actDesc_13", "A merchant passes by"}};
  lan.setTables("EN", main, json::object(), json::object());
}

// An equipment record as the server sends it.
inline json equip(int id, int propId, json attr = json::object(), json extra = nullptr, int strengthen = 0) {
  // The record holds neither "grade" nor "score", so both have to be derived after loading. With
  // the default null `extra` the grade comes out as 1.
  return {{"id", id},
          {"prop_id", propId},
          {"obj", 0},
          {"attr", std::move(attr)},
          {"extra", std::move(extra)},
          {"master", nullptr},
          {"glyph", nullptr},
          {"master_level", 0},
          {"glyph_level", 0},
          {"strengthen", strengthen},
          {"slots", 0},
          {"stone", nullptr},
          {"locked", 0}};
}

// A "user/info" reply of a level-10 sect-1 player with three companions.
inline json userInfoReply() {
  json heroes = json::array();
  // Star level 0 selects the zero star row, so stars add nothing to a companion until a test
  // raises the level.
  for (int id : {11, 12, 13})
    heroes.push_back({{"id", id},
                      {"status", 0},
                      {"star_level", 0},
                      {"star_exp", 0},
                      {"skill", json::array()},
                      {"attr", json::object()},
                      {"extra", json::object()},
                      {"aura", {0, 0, 0}}});
  // Tests count from these amounts: 1000 gold plus a gift of 500 makes 1500, and 100 cash less a
  // spend of 30 leaves 70. Changing one shifts expected values in several test files.
  json info = {{"uid", 900001}, {"name", "Kira"}, {"role", 1},     {"sex", 1},       {"level", 10}, {"exp", 5},
               {"vip", 0},      {"cash", 100},    {"gold", 1000},  {"honor", 0},     {"fusion", 0}, {"prestige", 0},
               {"coupon", 0},   {"bagslots", 50}, {"boss_num", 3}, {"fast_fight", 0}};
  // Empty lists are written as json::array() because an empty brace would give null. Equipment is
  // kept per wearer under "hero_" and an id, and the player's own list is hero_1.
  json data = {
      {"info", info},
      {"pve", {{"id", 1005}}},
      {"bag_equip", json::array()},
      {"bag_prop", json::array()},
      {"equip",
       {{"hero_1", json::array()}, {"hero_11", json::array()}, {"hero_12", json::array()}, {"hero_13", json::array()}}},
      {"hero", heroes},
      {"wing", {{"lv", 0}, {"luck", 0}, {"day_limit", 0}}}};
  return {{"ret", 0}, {"msg", "ok"}, {"data", data}};
}

// Records every call the document makes into the screens.
struct ViewLog {
  // One list takes all screen calls except notes, so their relative order can be checked.
  std::vector<std::string> calls;
  std::vector<std::string> notes;
  std::vector<std::vector<NoteLine>> noteLists;

  // The callbacks capture this object's address, so the log must not be moved or destroyed while
  // they can still be called.
  UserInfoViews views() {
    UserInfoViews v;
    v.setHomeUserInfo = [this] { calls.push_back("home"); };
    // Reading the id with a default keeps a record without one from throwing; it is logged as "add
    // 0". The record comes by reference and gets its id written back as `bagBtn`, so a later check
    // can see that this very record was given to the screen.
    v.addNewItem = [this](json& r) {
      calls.push_back("add " + r.value("id", json(0)).dump());
      r["bagBtn"] = r.value("id", json(0));
    };
    // Unlike adding, updating and removing only log and leave the record as it is.
    v.updateItem = [this](json& r) { calls.push_back("update " + r.value("id", json(0)).dump()); };
    v.removeItem = [this](json& r) { calls.push_back("remove " + r.value("id", json(0)).dump()); };
    v.setBagFullEffect = [this] { calls.push_back("bagfull"); };
    return v;
  }
  // Single notes and note lists go to separate vectors, so a test can show that one kind stayed
  // silent whatever the other did.
  FloatingNotes floatingNotes() {
    FloatingNotes n;
    n.note = [this](const std::string& t) { notes.push_back(t); };
    n.noteList = [this](const std::vector<NoteLine>& l) { noteLists.push_back(l); };
    return n;
  }
};

}  // namespace player_fixture
