// The attribute computation reads each worn item in one walk and the game data through indexes. This holds its
// results against the rules spelled out the plain way, one search by name for every field and a scan of every
// table, on a few hundred generated players whose documents mix every kind of value a server may send (numbers
// of each kind, texts, nulls, maps and lists where numbers belong, unknown keys, duplicate table rows). The
// results must be the same to the last bit: the sums are made in the same order.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/player/equip_score.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"

using nlohmann::json;
using B = BasicAttr;
using M = MasterAttr;

namespace {

// ---- the rules, the plain way ----

bool numberIs(const json& row, const char* field, double value) {
  // The type test keeps a string such as "12" from matching the number 12. Comparing as doubles
  // lets 3 and 3.0 match.
  const json* m = jsonx::member(row, field);
  return m && m->is_number() && m->get<double>() == value;
}

// The scan runs in table order and stops at the first match, which settles what repeated rows
// mean. The pointer leads into the document, and null means that no row fits.
const json* firstRow(const json& doc, const char* table, const char* a, double va, const char* b, double vb) {
  for (const json& row : jsonx::arrayOrEmpty(doc, table))
    if (numberIs(row, a, va) && numberIs(row, b, vb)) return &row;
  return nullptr;
}

// With the generated props, id 3002 finds the row with place 2 and value 7; the later 3002 with
// value 99 is not reached.
const json* propRow(const json& doc, double id) {
  for (const json& row : jsonx::arrayOrEmpty(doc, "prop"))
    if (numberIs(row, "id", id)) return &row;
  return nullptr;
}

// Levels 1 to 5 are worth 2 each, levels 6 to 10 are worth 3 each, and so on, times the grade.
// Level 12 has q = 2 and r = 2: 12 + 15 + 6 = 33, the same as 5*2 + 5*3 + 2*4.
double strengthPercentPlain(const json& e) {
  double level = std::floor(jsonx::numberOr(e, "strengthen", 0));
  // Written as a negation so that a NaN level would return 0 too. A level of 0.5 has been floored
  // to 0 and ends here.
  if (!(level >= 1)) return 0;
  // A grade that is absent or no number is worked out from the item.
  double grade = jsonx::number(e, "grade").value_or(getEquipGrade(e));
  double q = std::floor(level / 5);
  double r = level - 5 * q;
  return grade * (level + 5 * q * (q + 1) / 2 + r * (q + 1));
}

// The order of the merges is part of the result: floating-point sums depend on the order of their
// terms, and the test compares without a tolerance.
void addWornPlain(AttrTable& a, const json& e, const json& doc) {
  const json& attr = jsonx::objectOrEmpty(e, "attr");
  AttrTableMerge(a, attr);
  AttrTableMerge(a, jsonx::objectOrEmpty(e, "extra"));
  AttrTableMerge(a, jsonx::objectOrEmpty(e, "master"), jsonx::numberOr(e, "master_level", 0));
  AttrTableMerge(a, jsonx::objectOrEmpty(e, "glyph"), jsonx::numberOr(e, "glyph_level", 0));
  // A strengthening of 0.5 passes this test but yields a percentage of 0, so it adds nothing.
  if (jsonx::numberOr(e, "strengthen", 0) > 0) {
    double P = strengthPercentPlain(e);
    // Strengthening raises the item's own "attr" values alone, not its extra, master or glyph
    // values.
    for (auto it = attr.begin(); it != attr.end(); ++it) {
      auto k = basicAttrByKey(it.key());
      // Every attribute is rounded up separately: 10 at 33 percent gives 3.3 and adds 4. Rounding
      // the sum instead would give other totals.
      if (k && it->is_number()) a[*k] += std::ceil(it->get<double>() * P / 100);
    }
  }
  for (const json& gem : jsonx::arrayOrEmpty(e, "stone")) {
    // An entry that is no number has no id, and an id may have no row, such as 3007 in the
    // generated data. Both are skipped at the next test, as is a prop that is no gem.
    auto id = jsonx::number(gem);
    const json* row = id ? propRow(doc, *id) : nullptr;
    if (!row || jsonx::numberOr(*row, "ptype", 0) != PROP_TYPE_GEM) continue;
    const double place = jsonx::numberOr(*row, "place", 0);
    const double value = jsonx::numberOr(*row, "attr_value", 0);
    // The gem's place picks the attribute. Place 5, which the generated gem 3005 has, matches none
    // of the four and adds nothing.
    if (place == 1) a[B::agi] += value;
    if (place == 2) a[B::str] += value;
    if (place == 3) a[B::int_] += value;
    if (place == 4) a[B::sta] += value;
  }
}

// These lines assign instead of adding, so this has to run on a fresh table before anything is
// merged. A null row reads as zero in every field.
void basePlain(AttrTable& a, const json& row, double L) {
  auto n = [&](const char* key) { return jsonx::numberOr(row, key, 0); };
  a[B::mp] = L * n("mp_incr");
  a[B::str] = n("power") + L * n("power_incr");
  a[B::agi] = n("agile") + L * n("agile_incr");
  a[B::int_] = n("brain") + L * n("brain_incr");
  a[B::sta] = n("stamina") + L * n("stamina_incr");
  // The level enters squared and the sum is rounded up once: with 0.25, 1 and 2 at level 3 it is
  // 2.25 + 3 + 2 = 7.25, which becomes 8.
  a[B::hit] = std::ceil(n("hit_1") * L * L + n("hit_2") * L + n("hit_3"));
  a[B::damage] = n("max");
}

// The steps follow one fixed order: base growth, worn items, the set bonuses, the derived
// attributes, the aura and the wings, and the fight number over the finished table.
FinalAttr playerPlain(const json& doc, const json& data) {
  const json& self = jsonx::objectOrEmpty(data, "info");
  const double sect = jsonx::numberOr(self, "role", 0), L = jsonx::numberOr(self, "level", 0);
  const json& items = jsonx::arrayOrEmpty(jsonx::objectOrEmpty(data, "equip"), "hero_1");
  FinalAttr out;
  AttrTable& a = out.attr;
  // A role without a row, such as the generated role 4, gets no base growth, and the rest is still
  // computed.
  if (const json* row = firstRow(doc, "hero", "htype", 1, "role", sect)) basePlain(a, *row, L);
  double W = 0;
  std::size_t count = 0;
  for (const json& e : items) {
    // An entry that is no object neither adds attributes nor counts toward a full set. The second
    // loop below skips the same entries.
    if (!e.is_object()) continue;
    addWornPlain(a, e, doc);
    double s = jsonx::numberOr(e, "strengthen", 0);
    // The first item sets the minimum. Starting from the initial 0 would hold the minimum at 0 for
    // any set.
    W = count == 0 ? s : std::min(W, s);
    ++count;
  }
  // With fewer items than places there is no common level, so the second pass works with 0.
  if (count < static_cast<std::size_t>(EQUIP_PLACE_MAX)) W = 0;
  // This needs a second pass because W is known only after all items were seen. Master and glyph
  // are merged once more with their level capped at W: a master level of 8 in a set whose lowest
  // item is at 5 passes 5.
  for (const json& e : items) {
    if (!e.is_object()) continue;
    AttrTableMerge(a, jsonx::objectOrEmpty(e, "master"), std::min(jsonx::numberOr(e, "master_level", 0), W));
    AttrTableMerge(a, jsonx::objectOrEmpty(e, "glyph"), std::min(jsonx::numberOr(e, "glyph_level", 0), W));
  }
  // These three steps call UserAttr itself, so what the reference spells out is the table they
  // receive and the order in which they run.
  UserAttr::CalFourDimension(a, sect);
  UserAttr::CalMasterAttr(a);
  UserAttr::CalPlayerAuraAttr(a, jsonx::arrayOrEmpty(data, "hero"));
  // A missing wing, or a level that is no number, reads as level 0, and the generated tables do
  // have rows for level 0.
  const double wingLevel = jsonx::numberOr(jsonx::objectOrEmpty(data, "wing"), "lv", 0);
  if (const json* wings = firstRow(doc, "wings", "lv", wingLevel, "role", sect)) {
    double mrp = jsonx::numberOr(*wings, "mrp", 0), prp = jsonx::numberOr(*wings, "prp", 0);
    // The wings come after CalMasterAttr, so their health and damage are added flat and do not
    // enter that step.
    a[B::hp] += jsonx::numberOr(*wings, "hp", 0);
    a[B::damage] += jsonx::numberOr(*wings, "damage", 0);
    // One wing value feeds two sums: an mrp of 40 adds 5 to the level bonus and 40 to the bonus
    // itself.
    a.bonusLevel(M::mrp) += mrp / 8;
    a.bonus(M::mrp) += mrp;
    a.bonusLevel(M::prp) += prp / 8;
    a.bonus(M::prp) += prp;
  }
  out.fightNum = CalFightNum(a, L);
  out.allLevel = W;
  return out;
}

struct CompanionPlain {
  AttrTable attr;
  double fightNum = 0;
  HeroBaseAttr base;
};

// A companion uses the player's level and its own growth row. Unlike the player it gets no second
// pass for a full set, and its star bonuses go in before CalMasterAttr.
CompanionPlain companionPlain(const json& doc, const json& data, int id) {
  const double L = jsonx::numberOr(jsonx::objectOrEmpty(data, "info"), "level", 0);
  // A null document stands in for a missing row or record. All reads from it take their defaults,
  // so the same steps run for a companion the player does not have.
  static const json kNone;
  const json* row = firstRow(doc, "hero", "htype", 2, "id", id);
  const json& heroRow = row ? *row : kNone;
  const json* record = nullptr;
  // The player's list may hold the same companion twice; the first record counts.
  for (const json& h : jsonx::arrayOrEmpty(data, "hero"))
    if (numberIs(h, "id", id)) {
      record = &h;
      break;
    }
  const json& hero = record ? *record : kNone;
  const double role = jsonx::numberOr(heroRow, "role", 0);
  CompanionPlain out;
  AttrTable& a = out.attr;
  basePlain(a, heroRow, L);
  // Taken before any merge, so the base holds the growth values alone, without the companion's own
  // attributes or its items.
  out.base = {a[B::str], a[B::agi], a[B::int_], a[B::sta]};
  AttrTableMerge(a, jsonx::objectOrEmpty(hero, "attr"));
  AttrTableMerge(a, jsonx::objectOrEmpty(hero, "extra"));
  for (const json& e : jsonx::arrayOrEmpty(jsonx::objectOrEmpty(data, "equip"), "hero_" + std::to_string(id)))
    if (e.is_object()) addWornPlain(a, e, doc);
  UserAttr::CalFourDimension(a, role);
  // The role is a double here, and std::to_string would write 2 as "2.000000", which matches no
  // key.
  const json* stars = jsonx::member(jsonx::objectOrEmpty(doc, "hero_star"), "role_" + formatGameNumber(role));
  const double starLevel = jsonx::numberOr(hero, "star_level", 0);
  // The level becomes an index, so it must be whole and inside the list before the cast. The
  // generator also makes negative and fractional levels, and levels 11 and 12, past the last row
  // at 10.
  if (stars && stars->is_array() && starLevel >= 0 && starLevel == std::floor(starLevel) &&
      starLevel < static_cast<double>(stars->size())) {
    const json& star = (*stars)[static_cast<std::size_t>(starLevel)];
    const std::pair<const char*, M> bonuses[] = {{"hp", M::hp},   {"mp", M::mp},     {"pr", M::pr},
                                                 {"mr", M::mr},   {"hit", M::hit},   {"crit", M::crit},
                                                 {"dodge", M::dodge}, {"tough", M::tough}};
    // The table holds percentages and the bonuses are fractions: 25 becomes 0.25.
    for (auto [key, bonus] : bonuses) a.bonus(bonus) += jsonx::numberOr(star, key, 0) / 100;
    // Handled apart from the list because the key in the table is not named like the bonus.
    a.bonus(M::damage) += jsonx::numberOr(star, "damageMin", 0) / 100;
  }
  UserAttr::CalMasterAttr(a);
  UserAttr::CalAuraAttr(a, hero);
  out.fightNum = CalFightNum(a, L);
  return out;
}

// ---- generated worlds and players ----

class Maker {
 public:
  explicit Maker(unsigned seed) : rng_(seed) {}

  // Gives a number from 0 to n - 1, so n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }

  // A number of one of json's three kinds, now and then a value that is no number at all.
  json value(bool numbersOnly = false) {
    // The first four cases are numbers; asking for numbers only narrows the draw to them. The
    // eighths of case 2 are exact in binary.
    switch (numbersOnly ? pick(4) : pick(8)) {
      case 0:
        return pick(200);
      case 1:
        return -pick(50);
      case 2:
        return pick(1000) / 8.0;
      case 3:
        return 0;
      case 4:
        return "12";
      case 5:
        return nullptr;
      case 6:
        return json::object({{"str", 1}});
      default:
        return json::array({1, 2});
    }
  }

  // Up to six draws, and a key drawn twice keeps its later value. Four of the six cases fall to
  // the default, so most keys are of the kind asked for and the rest are unknown, basic or "level"
  // keys.
  json attributeMap(bool bonusKeys) {
    json m = json::object();
    const int n = pick(7);
    for (int i = 0; i < n; ++i) {
      std::string key;
      switch (pick(6)) {
        case 0:
          key = "unknown_" + std::to_string(pick(3));
          break;
        case 1:
          key = std::string(kBasicAttrKeys[static_cast<std::size_t>(pick(kBasicAttrCount))]);
          break;
        case 2:
          key = std::string(kMasterAttrKeys[static_cast<std::size_t>(pick(kMasterAttrCount))]) + "level";
          break;
        default:
          key = bonusKeys ? std::string(kMasterAttrKeys[static_cast<std::size_t>(pick(kMasterAttrCount))])
                          : std::string(kBasicAttrKeys[static_cast<std::size_t>(pick(kBasicAttrCount))]);
      }
      // About one value in ten ends up as no number: a fifth of the draws allow all eight kinds,
      // and half of those kinds are not numbers.
      m[key] = value(chance(80));
    }
    return m;
  }

  // A map most of the time; otherwise whatever else a server may put there.
  json mapOrOther(bool bonusKeys) { return chance(80) ? attributeMap(bonusKeys) : value(); }

  // In a full set every item is strengthened, so the bonuses count again up to the lowest level.
  json item(int id, bool fullSet = false) {
    json e = json::object();
    e["id"] = id;
    e["prop_id"] = 2000 + pick(10);
    if (chance(85)) e["attr"] = mapOrOther(false);
    if (chance(75)) e["extra"] = mapOrOther(false);
    if (chance(60)) e["master"] = mapOrOther(true);
    if (chance(60)) e["glyph"] = mapOrOther(true);
    if (chance(70)) e["master_level"] = value(chance(85));
    if (chance(70)) e["glyph_level"] = value(chance(85));
    if (fullSet)
      e["strengthen"] = 1 + pick(20) + (chance(10) ? 0.5 : 0);
    else if (chance(80))
      e["strengthen"] = chance(15) ? value() : json(pick(30) + (chance(10) ? 0.5 : 0));
    if (chance(20)) e["grade"] = value(chance(70));
    if (chance(75)) {
      json stones = json::array();
      // The ids run from 3001 to 3007. The rows end at 3006, so the last id tests a gem that the
      // game data does not know.
      for (int i = pick(5); i > 0; --i) stones.push_back(chance(85) ? json(3001 + pick(7)) : value());
      e["stone"] = chance(90) ? stones : value();
    }
    if (chance(30)) e["locked"] = pick(2);
    if (chance(30)) e["slots"] = pick(4);
    return e;
  }

  json wornList(bool fullSet) {
    json list = json::array();
    // A full set has 10 to 12 items, all of them objects. Other lists have 0 to 11 entries, and a
    // few of those are no items at all.
    const int n = fullSet ? 10 + pick(3) : pick(12);
    for (int i = 0; i < n; ++i) list.push_back(fullSet || chance(95) ? item(++ids_, fullSet) : value());
    return list;
  }

  json companion(int id) {
    json aura = json::array();
    for (int i = pick(5); i > 0; --i) aura.push_back(chance(60) ? json(pick(2)) : value());
    json h = {{"id", id}, {"status", pick(2)}, {"aura", aura}};
    if (chance(80)) h["star_level"] = chance(85) ? json(pick(13)) : value();
    if (chance(70)) h["attr"] = mapOrOther(false);
    if (chance(50)) h["extra"] = mapOrOther(false);
    return h;
  }

  json document() {
    json equip = json::object();
    // Only the player's own list may be a full set, since companions get no set bonus. A list may
    // also be missing altogether.
    for (const std::string key : {"hero_1", "hero_11", "hero_12", "hero_13"})
      if (chance(90)) equip[key] = wornList(key == "hero_1" && chance(50));
    json heroes = json::array();
    // Companion 12 stands here twice, so that some players hold two records with the same id.
    for (int id : {11, 12, 13, 12})
      if (chance(85)) heroes.push_back(companion(id));
    // Roles run from 1 to 4 while the tables stop at 3, which covers a player without a growth row
    // or wings.
    json info = {{"uid", 1}, {"name", "reference"}, {"role", 1 + pick(4)}, {"level", pick(90)}};
    json data = {{"info", info}, {"equip", equip}, {"hero", heroes}};
    if (chance(90)) data["wing"] = {{"lv", chance(90) ? json(pick(14)) : value()}};
    return {{"ret", 0}, {"data", data}};
  }

  json gameData() {
    json props = json::array();
    // These ids match the prop_id values that item() draws.
    for (int i = 0; i < 10; ++i) props.push_back({{"id", 2000 + i}, {"place", 1 + i}, {"ptype", 7}, {"role", 0}});
    // Gems of each kind (and 3005 of none), a prop that is no gem, and ids repeated: the first row counts.
    for (int i = 0; i < 6; ++i)
      props.push_back({{"id", 3001 + i}, {"place", 1 + i % 5}, {"ptype", i == 5 ? 2 : 6}, {"attr_value", 3 + 4 * i}});
    props.push_back({{"id", 3002}, {"place", 4}, {"ptype", 6}, {"attr_value", 99}});
    json hero = json::array();
    auto growth = [this](json row) {
      // About one field in ten is left out, and one in ten of the others may be of any kind, so
      // the defaults are used in the tables as well as in the player's document.
      for (const char* key : {"power", "power_incr", "agile", "agile_incr", "brain", "brain_incr", "stamina",
                              "stamina_incr", "mp_incr", "hit_1", "hit_2", "hit_3", "max"})
        if (chance(90)) row[key] = chance(90) ? json(pick(40) / 4.0) : value();
      return row;
    };
    for (int role = 1; role <= 3; ++role) hero.push_back(growth({{"id", role}, {"htype", 1}, {"role", role}}));
    hero.push_back(growth({{"id", 9}, {"htype", 1}, {"role", 2}}));  // a second row for sect 2: never read
    for (int id : {11, 12, 13})
      hero.push_back(growth({{"id", id}, {"htype", 2}, {"role", id - 10}, {"name", "hero_" + std::to_string(id)}}));
    hero.push_back(growth({{"id", 12}, {"htype", 2}, {"role", 3}}));  // a second row for companion 12
    json stars = json::object();
    for (int role = 1; role <= 3; ++role) {
      json rows = json::array();
      for (int s = 0; s <= 10; ++s) {
        json row = json::object();
        for (const char* key : {"hp", "mp", "pr", "mr", "hit", "crit", "dodge", "tough", "damageMin"})
          if (chance(85)) row[key] = chance(90) ? json(pick(30)) : value();
        rows.push_back(row);
      }
      stars["role_" + std::to_string(role)] = rows;
    }
    json wings = json::array();
    for (int role = 1; role <= 3; ++role)
      for (int lv = 0; lv <= 12; ++lv) {
        json row = {{"role", role}, {"lv", lv}};
        for (const char* key : {"hp", "damage", "prp", "mrp"})
          if (chance(90)) row[key] = chance(90) ? json(pick(60)) : value();
        wings.push_back(row);
      }
    wings.push_back({{"role", 1}, {"lv", 3}, {"hp", 100000}});  // a repeated level: the first row counts
    return {{"prop", props}, {"hero", hero}, {"hero_star", stars}, {"wings", wings}};
  }

 private:
  // All draws share this one state, so adding, removing or reordering a single draw changes
  // everything generated after it.
  std::mt19937 rng_;
  int ids_ = 0;
};

// A fixed seed: the same few hundred players at every run.
TEST(AttrReference, TheComputationGivesThePlainRulesResultsOnGeneratedPlayers) {
  Maker make(20240601);
  int players = 0, activated = 0;
  // Six worlds of 60 players make 360. A world has its own game data and fresh objects, but its
  // players go through the same info and attr, so anything left over from the player before would
  // show as a difference.
  for (int world = 0; world < 6; ++world) {
    GameData data;
    data.setGameDataTable(make.gameData());
    MultiLanTables lan;
    UserInfo info(data, lan);
    UserAttr attr(data, lan, info);
    for (int n = 0; n < 60; ++n, ++players) {
      const json reply = make.document();
      info.setUserInfo(reply);
      const json& doc = data.getGameDataTable();
      // As the player document holds it (it gives each item its grade and score when it takes the reply).
      const json& d = *info.data();
      const FinalAttr want = playerPlain(doc, d);
      const AttrTable& got = attr.CalUserAttr();
      // The comparison is exact, and the first mismatch ends the test with the player's whole
      // document in the message.
      ASSERT_EQ(got, want.attr) << "player " << players << "\n" << d.dump();
      ASSERT_EQ(attr.getFightNum(), want.fightNum) << "player " << players;
      ASSERT_EQ(attr.getAllLevel(), want.allLevel) << "player " << players;
      activated += want.allLevel > 0;
      // Companions without a record are computed too, which checks the defaults on both sides.
      for (int id : kCompanionIds) {
        const CompanionPlain c = companionPlain(doc, d, id);
        ASSERT_EQ(attr.CalHeroFinalAttr(id), c.attr) << "player " << players << ", companion " << id;
        ASSERT_EQ(attr.getHeroFightNum(id), c.fightNum) << "player " << players << ", companion " << id;
        // Checked first because the next line dereferences the pointer.
        ASSERT_NE(attr.getHeroBaseAttr(id), nullptr);
        ASSERT_EQ(*attr.getHeroBaseAttr(id), c.base) << "player " << players << ", companion " << id;
      }
    }
  }
  // The generated players reach the activation of bonuses, not only the plain sums.
  EXPECT_GT(activated, 20);
}

}  // namespace
