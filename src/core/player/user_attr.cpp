/*
 * Computes the final attributes and fight numbers of the player and the companions, and keeps the
 * notes that mark better equipment. A computation starts from growth by level, adds the worn
 * items, derives further attributes from the four main ones, and then applies percentage bonuses
 * and auras. Most steps round up, so their order affects the result. CalUserAttr and
 * CalHeroFinalAttr store what they compute, after showing the change against the previous table
 * when asked. The compare methods score a new item against the worn ones and record each place it
 * would improve in scoreNoteTable_, which compareAaEquipScore later clears.
 */
#include "core/player/user_attr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/data/constants.h"
#include "core/player/equip_score.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "core/data/multi_lan.h"
#include "engine/scene/log.h"

using nlohmann::json;
using B = BasicAttr;
using M = MasterAttr;

namespace {

void log(const std::string& line) { engine::logLine("UserAttr: " + line); }

// Stands in the order of BasicAttr, since names and values are paired by index.
constexpr std::array<const char*, kBasicAttrCount> kBuiltInAttrNames = {
    "Strength", "Agility",  "Intelligence",        "Stamina",          "HP",  "MP",
    "Damage",   "Armor",    "Physical resistance", "Magic resistance", "Hit", "Dodge",
    "Critical", "Toughness"};
// Stands in the order of MasterAttr, for the same pairing by index.
constexpr std::array<const char*, kMasterAttrCount> kBuiltInMasterNames = {"HP",
                                                                           "Damage",
                                                                           "Armor",
                                                                           "Physical resistance",
                                                                           "Magic resistance",
                                                                           "Hit",
                                                                           "Dodge",
                                                                           "Critical",
                                                                           "Critical damage",
                                                                           "Toughness",
                                                                           "Armor penetration",
                                                                           "Physical penetration",
                                                                           "Magic penetration",
                                                                           "Life regeneration",
                                                                           "Life steal",
                                                                           "Damage return",
                                                                           "Shake off bad states",
                                                                           "Better equipment drops",
                                                                           "Silver drop",
                                                                           "Experience bonus",
                                                                           "MP"};

// The equipment places that companions wear.
constexpr std::array<double, 4> kCompanionPlaces = {1, 2, 6, 7};

// The attribute that a gem of each place raises.
std::optional<B> gemAttribute(double place) {
  // The places do not follow the order of the attribute table: place 1 is agility and place 2
  // strength.
  if (place == 1) return B::agi;
  if (place == 2) return B::str;
  if (place == 3) return B::int_;
  if (place == 4) return B::sta;
  return std::nullopt;
}

// Rounded-up multiplication, as every aura applies.
void multiplyUp(double& v, double factor) { v = std::ceil(v * factor); }

// The growth fields of a sect's or companion's row, read in one walk over the row.
constexpr std::array<std::string_view, 13> kGrowthKeys = {"mp_incr", "power",   "power_incr",   "agile", "agile_incr",
                                                          "brain",   "brain_incr", "stamina", "stamina_incr", "hit_1",
                                                          "hit_2",   "hit_3",   "max"};
// Each enumerator is the position of its key in kGrowthKeys, so the two lists must change
// together.
enum Growth { mpIncr, power, powerIncr, agile, agileIncr, brain, brainIncr, stamina, staminaIncr, hit1, hit2, hit3, maxDamage };

// Assigns instead of adding, so it must run before anything else is put into the table. A field
// that is absent or not a number counts as 0.
void baseFromRow(AttrTable& a, const json& row, double L) {
  std::array<double, kGrowthKeys.size()> g{};
  if (row.is_object()) {
    for (auto it = row.begin(); it != row.end(); ++it) {
      if (!it->is_number()) continue;
      const std::string& k = it.key();
      for (std::size_t i = 0; i < kGrowthKeys.size(); ++i) {
        // Length and first letter rule out most keys before the full comparison.
        if (k.size() == kGrowthKeys[i].size() && k[0] == kGrowthKeys[i][0] && k == kGrowthKeys[i]) {
          g[i] = it->get<double>();
          break;
        }
      }
    }
  }
  a[B::mp] = L * g[mpIncr];
  // A starting value plus growth per level: power 20 and power_incr 3 at level 10 give 50.
  a[B::str] = g[power] + L * g[powerIncr];
  a[B::agi] = g[agile] + L * g[agileIncr];
  a[B::int_] = g[brain] + L * g[brainIncr];
  a[B::sta] = g[stamina] + L * g[staminaIncr];
  // Hit grows with the square of the level. With hit_1 0.05, hit_2 1.2 and hit_3 3, level 10 gives
  // 5 + 12 + 3 = 20.
  a[B::hit] = std::ceil(g[hit1] * L * L + g[hit2] * L + g[hit3]);
  // Taken as it is, without any growth by level.
  a[B::damage] = g[maxDamage];
}

std::string companionKey(int id) { return "hero_" + std::to_string(id); }

// One number of an item's attribute map that the computation uses: its attribute's index and the amount.
struct KeyedValue {
  // The index alone does not say which attribute table it belongs to; that follows from the span
  // that holds the entry.
  std::uint8_t key;
  double value;
};

// What the computation reads of a worn item, taken in one walk over the record and one over each of its
// attribute maps (rather than a search of the record by name for each field, and the maps walked again for the
// strengthening and the activation). The maps' usable numbers go into a list shared by the items, in each map's
// order, so every sum is made in the order the rules give.
struct WornParts {
  // A range that includes from and leaves out to. Indexes are used because pointers into the
  // shared list would break when it grows.
  struct Span {
    std::uint32_t from = 0, to = 0;
  };
  Span attr, extra, master, glyph;  // attr and extra: basic attributes; master and glyph: bonus attributes
  bool hasAttr = false;
  // Counts members that the computation cannot use as well, so it can be larger than the extra
  // span, and the grade must come from here.
  std::optional<std::size_t> extraMembers;  // all members of the extra map, when it is one (the grade)
  const json* stone = nullptr;              // a list only
  double masterLevel = 0, glyphLevel = 0, strengthen = 0;
  std::optional<double> grade;
};

// A member name against one of the few the computation reads (the lengths already agree): a plain loop, since a
// call of the library's compare costs more than these few letters.
bool named(const std::string& key, std::string_view name) {
  // Reads name.size() letters of key without a check of its own, so callers must have matched the
  // lengths first.
  for (std::size_t i = 0; i < name.size(); ++i)
    if (key[i] != name[i]) return false;
  return true;
}

// A number as a double, as json's get<double> gives it, without its general conversion.
double numberValue(const json& v) {
  // Unsigned is tried before signed because json also hands out a signed pointer for an unsigned
  // value, and a very large one would then read as negative. The last line relies on the caller
  // having checked that v is a number.
  if (const auto* d = v.get_ptr<const json::number_float_t*>()) return *d;
  if (const auto* u = v.get_ptr<const json::number_unsigned_t*>()) return static_cast<double>(*u);
  return static_cast<double>(*v.get_ptr<const json::number_integer_t*>());
}

// The maps are walked as the containers they are (json's own iterator decides its kind at every step).
const json::object_t& members(const json& map) { return map.get_ref<const json::object_t&>(); }

template <typename KeyOf>
WornParts::Span keyedValues(const json& map, std::vector<KeyedValue>& out, KeyOf keyOf) {
  // The span starts where the list ends now, so what earlier maps and items stored stays in place.
  WornParts::Span span{static_cast<std::uint32_t>(out.size()), 0};
  for (const auto& [key, v] : members(map)) {
    // Values that are not numbers, and keys that keyOf does not know, leave no entry.
    if (!v.is_number()) continue;
    if (auto k = keyOf(key)) out.push_back({static_cast<std::uint8_t>(*k), numberValue(v)});
  }
  span.to = static_cast<std::uint32_t>(out.size());
  return span;
}

WornParts wornParts(const json& e, std::vector<KeyedValue>& values) {
  WornParts p;
  auto number = [](const json& v) { return v.is_number() ? numberValue(v) : 0.0; };
  auto basic = [&values](const json& v) {
    return keyedValues(v, values, [](std::string_view k) { return basicAttrByKey(k); });
  };
  auto bonus = [&values](const json& v) {
    return keyedValues(v, values, [](std::string_view k) { return masterAttrByKey(k); });
  };
  for (const auto& [k, v] : members(e)) {
    // Choosing by key length first leaves at most a few names to compare and gives named() the
    // equal lengths it needs. A new field must go under the case of its own length.
    switch (k.size()) {
      case 4:
        if (named(k, "attr") && v.is_object()) {
          p.attr = basic(v);
          p.hasAttr = true;
        }
        break;
      case 5:
        if (named(k, "extra")) {
          // A map without entries still sets extraMembers, to 0, which gives grade 1 just as an
          // absent map does.
          if (v.is_object()) {
            p.extra = basic(v);
            p.extraMembers = v.size();
          }
        } else if (named(k, "glyph")) {
          if (v.is_object()) p.glyph = bonus(v);
        } else if (named(k, "stone")) {
          p.stone = v.is_array() ? &v : nullptr;
        } else if (named(k, "grade") && v.is_number()) {
          p.grade = numberValue(v);
        }
        break;
      case 6:
        if (named(k, "master") && v.is_object()) p.master = bonus(v);
        break;
      case 10:
        if (named(k, "strengthen")) p.strengthen = number(v);
        break;
      case 11:
        if (named(k, "glyph_level")) p.glyphLevel = number(v);
        break;
      case 12:
        if (named(k, "master_level")) p.masterLevel = number(v);
        break;
      default:
        break;
    }
  }
  return p;
}

void addBasic(AttrTable& a, const std::vector<KeyedValue>& values, WornParts::Span s) {
  for (std::uint32_t i = s.from; i < s.to; ++i) a.basic[values[i].key] += values[i].value;
}

// The counted merge: v x count to the bonus, the count to its level counter.
void addBonus(AttrTable& a, const std::vector<KeyedValue>& values, WornParts::Span s, double count) {
  // A bonus of 0.02 at count 5 adds 0.1 to the bonus and 5 to its level. CalFightNum reads that
  // level, so the two must grow together.
  for (std::uint32_t i = s.from; i < s.to; ++i) {
    a.master[values[i].key] += values[i].value * count;
    a.masterLevel[values[i].key] += count;
  }
}

const json& wornListOf(const UserInfo& info, const std::string& key) {
  const json* d = info.data();
  return d ? jsonx::arrayOrEmpty(jsonx::objectOrEmpty(*d, "equip"), key) : jsonx::arrayOrEmpty(json(), key);
}

}  // namespace

UserAttr::UserAttr(const GameData& gameData, const MultiLanTables& lan, UserInfo& userInfo, AttrViews views)
    : gameData_(gameData), lan_(lan), userInfo_(userInfo), views_(std::move(views)) {
  // The built-in names serve until initAttrTable replaces them with the texts of the language
  // tables.
  for (std::size_t i = 0; i < kBasicAttrCount; ++i) ATTR_DESC[i] = kBuiltInAttrNames[i];
  for (std::size_t i = 0; i < kMasterAttrCount; ++i) MASTER_ATTR_DESC[i] = kBuiltInMasterNames[i];
  // The main attributes are listed as strength, intelligence, agility, stamina, which is not their
  // table order; hence 0, 2, 1, 3.
  MAIN_ATTR_DESC = {ATTR_DESC[0], ATTR_DESC[2], ATTR_DESC[1], ATTR_DESC[3]};
}

// Both functions hold this object's address, so they must not be called after it is gone.
BetterEquipmentCheck UserAttr::betterEquipmentCheck() {
  return {[this](const json& e) { compareEquipScore(e); },
          [this](const json& e, std::optional<int> skip) { compareAllyEquipScore(e, skip); }};
}

void UserAttr::initAttrTable() {
  for (std::size_t i = 0; i < kBasicAttrCount; ++i)
    ATTR_DESC[i] = lan_.MultiLan("attr_role_" + std::string(kBasicAttrKeys[i]));
  for (std::size_t i = 0; i < kMasterAttrCount; ++i)
    MASTER_ATTR_DESC[i] = lan_.MultiLan("attr_artifact_" + std::string(kMasterAttrKeys[i]));
  // Set again because it holds copies of the names, which would otherwise stay the built-in ones.
  MAIN_ATTR_DESC = {ATTR_DESC[0], ATTR_DESC[2], ATTR_DESC[1], ATTR_DESC[3]};
}

// Null means that the id is unknown or not a gem. A gem whose place raises no attribute gives an
// empty map instead.
json UserAttr::getStoneAttr(double gemId) const {
  const json* row = gameData_.getPropDataTable(gemId);
  if (!row || jsonx::numberOr(*row, "ptype", 0) != PROP_TYPE_GEM) return nullptr;
  json out = json::object();
  if (auto attr = gemAttribute(jsonx::numberOr(*row, "place", 0)))
    out[std::string(kBasicAttrKeys[static_cast<std::size_t>(*attr)])] = jsonx::numberOr(*row, "attr_value", 0);
  return out;
}

namespace {

// Adds everything that one item gives by itself. The activation depends on all worn items
// together, so CalFinalAttr adds it afterwards.
template <typename GemBonusOf>
void addWornParts(AttrTable& a, const WornParts& e, const std::vector<KeyedValue>& values,
                  const GemBonusOf& gemBonus) {
  addBasic(a, values, e.attr);
  addBasic(a, values, e.extra);
  addBonus(a, values, e.master, e.masterLevel);
  addBonus(a, values, e.glyph, e.glyphLevel);
  if (e.strengthen > 0 && e.hasAttr) {
    // Only the main attributes grow with strengthening; the grade is the record's own, else 1 + its extras.
    const double grade = e.grade ? *e.grade : e.extraMembers ? 1 + static_cast<double>(*e.extraMembers) : 1;
    // Strengthen 7 at grade 3 gives P = 3 x (7 + 9) = 48, so an attribute of 50 gains 24. Each
    // attribute is rounded up by itself, and the base amount was already added above.
    const double P = strengthPercent(e.strengthen, grade);
    for (std::uint32_t i = e.attr.from; i < e.attr.to; ++i)
      a.basic[values[i].key] += std::ceil(values[i].value * P / 100);
  }
  if (!e.stone) return;
  for (const json& gem : *e.stone) {
    if (!gem.is_number()) continue;
    const auto& bonus = gemBonus(gem.get<double>());
    // A negative attr marks an id that raises nothing.
    if (bonus.attr >= 0) a.basic[static_cast<std::size_t>(bonus.attr)] += bonus.value;
  }
}

}  // namespace

// Looks up each gem once and remembers the answer, as the same gems recur with each computation.
// The reference it returns is meant for immediate use, since a later call may empty the map.
const UserAttr::GemBonus& UserAttr::gemBonus(double gemId) const {
  static const GemBonus kNoGem;
  if (std::isnan(gemId)) return kNoGem;  // equal to nothing, no key for the map either
  // A new revision of the game data may change gem rows, so all remembered answers are dropped.
  if (gemBonusRevision_ != gameData_.revision()) {
    gemBonus_.clear();
    gemBonusRevision_ = gameData_.revision();
  }
  // The entry is made before the lookup, so an id that is no gem is remembered too and not
  // searched for again.
  auto [it, added] = gemBonus_.try_emplace(gemId);
  if (!added) return it->second;
  const json* row = gameData_.getPropDataTable(gemId);
  if (row && jsonx::numberOr(*row, "ptype", 0) == PROP_TYPE_GEM) {
    if (auto k = gemAttribute(jsonx::numberOr(*row, "place", 0)))
      it->second = {static_cast<int>(*k), jsonx::numberOr(*row, "attr_value", 0)};
  }
  return it->second;
}

// Used for companions, which get no activation from a whole-body level. The spans are therefore
// done with after each item and the list can be emptied for the next one.
void UserAttr::addWornItems(AttrTable& a, const json& items) const {
  std::vector<KeyedValue> values;
  auto gem = [this](double id) -> const GemBonus& { return gemBonus(id); };
  for (const json& e : items) {
    if (!e.is_object()) continue;
    values.clear();
    const WornParts parts = wornParts(e, values);
    addWornParts(a, parts, values, gem);
  }
}

// Must run once, after all main attributes are summed and before CalMasterAttr, so that the
// percentages also act on what is derived here. Strength 52 adds 52 physical resistance and 32
// hit, from 31.2 rounded up.
void UserAttr::CalFourDimension(AttrTable& a, double sect) {
  a[B::hp] += 10 * a[B::sta];
  a[B::tough] += a[B::sta];
  a[B::hit] += std::ceil(a[B::str] * 0.6);
  a[B::pr] += a[B::str];
  a[B::crit] += a[B::agi];
  a[B::dodge] += std::ceil(a[B::agi] * 0.2);
  a[B::mr] += a[B::int_];
  // Each sect draws damage from one main attribute; with any other number none is added.
  if (sect == 1) {
    a[B::damage] += a[B::str];
  } else if (sect == 2) {
    a[B::damage] += a[B::int_];
  } else if (sect == 3) {
    a[B::damage] += a[B::agi];
  }
}

// Bonuses are fractions: 0.25 on 201 gives 251.25, rounded up to 252. The four main attributes are
// not in the list, and bonuses without a basic counterpart, such as critical damage, stay in the
// master table.
void UserAttr::CalMasterAttr(AttrTable& a) {
  static constexpr std::array<std::pair<B, M>, 10> kMultiplied = {{{B::hp, M::hp},
                                                                   {B::mp, M::mp},
                                                                   {B::damage, M::damage},
                                                                   {B::hit, M::hit},
                                                                   {B::pr, M::pr},
                                                                   {B::tough, M::tough},
                                                                   {B::mr, M::mr},
                                                                   {B::armor, M::armor},
                                                                   {B::dodge, M::dodge},
                                                                   {B::crit, M::crit}}};
  for (auto [basic, bonus] : kMultiplied) a[basic] = std::ceil(a[basic] * (a.bonus(bonus) + 1));
}

// Applies the active auras of one companion. The list holds one flag for each aura, the first
// three count, and 1 means active. Nothing happens without an id.
void UserAttr::CalAuraAttr(AttrTable& a, const json& hero) {
  auto id = jsonx::number(hero, "id");
  const json& aura = jsonx::arrayOrEmpty(hero, "aura");
  if (!id) return;
  for (std::size_t i = 0; i < 3 && i < aura.size(); ++i) {
    if (jsonx::numberOr(aura[i], 0) != 1) continue;
    if (*id == 11) {
      if (i == 0) multiplyUp(a[B::armor], 1.05);
      if (i == 1) multiplyUp(a[B::hp], 1.1);
      if (i == 2) multiplyUp(a[B::pr], 1.15);
    } else if (*id == 12) {
      if (i == 0) multiplyUp(a[B::mp], 1.1);
      if (i == 1) multiplyUp(a[B::mr], 1.1);
      if (i == 2) multiplyUp(a[B::damage], 1.1);
    } else if (*id == 13) {
      if (i == 0) multiplyUp(a[B::hit], 1.1);
      if (i == 1) multiplyUp(a[B::dodge], 1.1);
      if (i == 2) {
        // This aura adds a fixed amount instead of a percentage, and raises the level with it
        // because the fight number is computed from the level.
        a.bonus(M::arp) += 30;
        a.bonusLevel(M::arp) += 3.75;  // 30 / 8
      }
    }
  }
}

void UserAttr::CalPlayerAuraAttr(AttrTable& a, const json& heroes) {
  if (!heroes.is_array()) return;
  // The three ids touch different attributes, so the order of different companions in the list
  // does not change the result.
  for (const json& h : heroes) CalAuraAttr(a, h);
}

// Works from its arguments and the game data and stores no result, so it can also rate a set of
// items that is not worn. The steps run from base to items, activation, derived attributes,
// percentages, auras and wings. A missing row is logged and its part left out, and the computation
// goes on.
FinalAttr UserAttr::CalFinalAttr(double sect, double L, const json& items, const json& companions,
                                 double wingLevel) const {
  FinalAttr out;
  AttrTable& a = out.attr;
  if (const json* row = gameData_.getUserRoleData(sect)) {
    baseFromRow(a, *row, L);
  } else {
    log("no sect row for role " + jsonx::numberText(sect));
  }

  // The whole-body level, which is the lowest strengthen level among the worn items.
  double W = 0;
  std::vector<WornParts> worn;
  std::vector<KeyedValue> values;
  if (items.is_array()) {
    worn.reserve(items.size());
    // The 16 is room set aside for each item and not a limit.
    values.reserve(items.size() * 16);
    auto gem = [this](double id) -> const GemBonus& { return gemBonus(id); };
    for (const json& e : items) {
      if (!e.is_object()) continue;
      // The list is not emptied between items, as the activation below reads the spans of all of
      // them again.
      worn.push_back(wornParts(e, values));
      addWornParts(a, worn.back(), values, gem);
      const double s = worn.back().strengthen;
      // The first item sets the level and later ones can lower it: 12, 9 and 15 give 9. Starting
      // the minimum from 0 would keep it at 0.
      W = worn.size() == 1 ? s : std::min(W, s);
    }
  }
  // With fewer items than there are places the level is 0, and the activation then adds nothing.
  if (worn.size() < static_cast<std::size_t>(EQUIP_PLACE_MAX)) W = 0;
  // Activation: every bonus counts again up to the whole-body level.
  for (const WornParts& e : worn) {
    // The item's own level was counted in the first pass. A master level of 8 with a whole-body
    // level of 5 counts 8 + 5 = 13 times in all.
    addBonus(a, values, e.master, std::min(e.masterLevel, W));
    addBonus(a, values, e.glyph, std::min(e.glyphLevel, W));
  }

  CalFourDimension(a, sect);
  CalMasterAttr(a);
  CalPlayerAuraAttr(a, companions);

  // The wings come after the percentages and auras, so their HP and damage are added without being
  // multiplied.
  if (const json* wings = gameData_.getWingsByLevelAndRole(wingLevel, sect)) {
    double mrp = jsonx::numberOr(*wings, "mrp", 0);
    double prp = jsonx::numberOr(*wings, "prp", 0);
    a[B::hp] += jsonx::numberOr(*wings, "hp", 0);
    a[B::damage] += jsonx::numberOr(*wings, "damage", 0);
    // The level is the amount divided by 8, so an mrp of 16 adds 2 levels. The fight number then
    // counts the wings' penetration as well.
    a.bonusLevel(M::mrp) += mrp / 8;
    a.bonus(M::mrp) += mrp;
    a.bonusLevel(M::prp) += prp / 8;
    a.bonus(M::prp) += prp;
  } else {
    log("no wings row for level " + jsonx::numberText(wingLevel) + " and role " + jsonx::numberText(sect));
  }

  out.fightNum = CalFightNum(a, L);
  out.allLevel = W;
  return out;
}

// Gives 0 while there is no player record, which meets no level condition that asks for more than
// 0.
double UserAttr::playerLevel() const {
  const json* info = userInfo_.userSelfInfo();
  return info ? jsonx::numberOr(*info, "level", 0) : 0;
}

// Recomputes the player from the current document and replaces the stored table, level and fight
// number. Without a document it still computes, with role and level 0 and no items.
const AttrTable& UserAttr::CalUserAttr(bool note, bool isAct) {
  const json* info = userInfo_.userSelfInfo();
  const json* d = userInfo_.data();
  // Static because self and doc are references that may refer to it.
  static const json kNone;
  const json& self = info ? *info : kNone;
  const json& doc = d ? *d : kNone;
  FinalAttr r =
      CalFinalAttr(jsonx::numberOr(self, "role", 0), jsonx::numberOr(self, "level", 0), wornListOf(userInfo_, "hero_1"),
                   jsonx::arrayOrEmpty(doc, "hero"), jsonx::numberOr(jsonx::objectOrEmpty(doc, "wing"), "lv", 0));
  allLevel_ = r.allLevel;
  fightNum_ = r.fightNum;
  // Must come before the stored table is replaced, as that table is the "before" of the
  // comparison.
  if (note) changeNotes(attrTable_ ? &*attrTable_ : nullptr, r.attr, jsonx::textOr(self, "name"), isAct);
  attrTable_ = r.attr;
  return *attrTable_;
}

// Computes a companion at the player's level, since companions have none of their own here. An
// unknown id still gets a stored table, built without growth from a row, and callers that must
// avoid that check the id first, as equipAttrChange does.
const AttrTable& UserAttr::CalHeroFinalAttr(int id, bool note, bool isAct) {
  const double L = playerLevel();
  AttrTable a;
  const json* row = gameData_.getHeroRoleData(id);
  if (!row) log("no companion row for " + std::to_string(id));
  static const json kNone;
  const json& heroRow = row ? *row : kNone;
  const json* record = userInfo_.getHero(id);
  const json& hero = record ? *record : kNone;
  const double role = jsonx::numberOr(heroRow, "role", 0);

  baseFromRow(a, heroRow, L);
  // Taken before training and items are merged, so it holds just the growth by level.
  heroBaseAttr_[id] = {a[B::str], a[B::agi], a[B::int_], a[B::sta]};
  // Growth and training, as the server computed them.
  AttrTableMerge(a, jsonx::objectOrEmpty(hero, "attr"));
  AttrTableMerge(a, jsonx::objectOrEmpty(hero, "extra"));
  addWornItems(a, wornListOf(userInfo_, companionKey(id)));
  CalFourDimension(a, role);

  const json* stars = gameData_.getHeroStarTable(role);
  double starLevel = jsonx::numberOr(hero, "star_level", 0);
  const json* star = nullptr;
  // The star level is used as an index, so it must be whole and inside the list: ten rows allow 0
  // to 9.
  if (stars && stars->is_array() && starLevel >= 0 && starLevel == std::floor(starLevel) &&
      starLevel < static_cast<double>(stars->size()))
    star = &(*stars)[static_cast<std::size_t>(starLevel)];
  if (star) {
    static constexpr std::array<std::pair<const char*, M>, 8> kStarBonus = {{{"hp", M::hp},
                                                                             {"mp", M::mp},
                                                                             {"pr", M::pr},
                                                                             {"mr", M::mr},
                                                                             {"hit", M::hit},
                                                                             {"crit", M::crit},
                                                                             {"dodge", M::dodge},
                                                                             {"tough", M::tough}}};
    // The rows hold percents and the bonuses are fractions, so 12 becomes 0.12. This must precede
    // CalMasterAttr, which applies them.
    for (auto [key, bonus] : kStarBonus) a.bonus(bonus) += jsonx::numberOr(*star, key, 0) / 100;
    // There is a single damage bonus, and it takes its star share from damageMin.
    a.bonus(M::damage) += jsonx::numberOr(*star, "damageMin", 0) / 100;
  } else {
    log("no star row for companion " + std::to_string(id) + " at star level " + jsonx::numberText(starLevel));
  }

  CalMasterAttr(a);
  // A companion gets its own auras, while the player gets those of all companions.
  CalAuraAttr(a, hero);
  heroFightNum_[id] = CalFightNum(a, L);
  if (note) {
    // The old table is looked up before the last line overwrites it. A first computation has none
    // and shows no notes.
    auto old = heroAttrTable_.find(id);
    changeNotes(old == heroAttrTable_.end() ? nullptr : &old->second, a, lan_.MultiLan(jsonx::textOr(heroRow, "name")),
                isAct);
  }
  return heroAttrTable_[id] = a;
}

// Recomputes whoever wears the changed item and then redraws the matching tab if it is open. Items
// in the bag affect nobody.
void UserAttr::equipAttrChange(double holder, bool note, bool isAct) {
  if (holder == HOLDER_BAG) return;
  if (holder == HOLDER_PLAYER) {
    CalUserAttr(note, isAct);
    if (views_.equipTab.shown && views_.equipTab.shown() && views_.equipTab.refreshItems)
      views_.equipTab.refreshItems();
    return;
  }
  // The holder is a number from a record, so it must be whole and fit an int before it can be a
  // companion's id. The table lookup then rules out ids that belong to no companion.
  auto id = jsonx::wholeNumber(holder) ? jsonx::integer<int>(holder) : std::nullopt;
  if (!id || !gameData_.getHeroRoleData(holder)) {
    log("attribute change for an unknown holder " + jsonx::numberText(holder));
    return;
  }
  CalHeroFinalAttr(*id, note, isAct);
  if (views_.companionTab.shown && views_.companionTab.shown() && views_.companionTab.updateHeroInfo)
    views_.companionTab.updateHeroInfo();
}

// Null until CalHeroFinalAttr has run for this id; it computes nothing itself.
const AttrTable* UserAttr::getHeroAttrTable(int id) const {
  auto it = heroAttrTable_.find(id);
  return it == heroAttrTable_.end() ? nullptr : &it->second;
}

// An id that has not been computed counts as 0.
double UserAttr::getHeroFightNum(int id) const {
  auto it = heroFightNum_.find(id);
  return it == heroFightNum_.end() ? 0 : it->second;
}

const HeroBaseAttr* UserAttr::getHeroBaseAttr(int id) const {
  auto it = heroBaseAttr_.find(id);
  return it == heroBaseAttr_.end() ? nullptr : &it->second;
}

void UserAttr::changeNotes(const AttrTable* before, const AttrTable& after, const std::string& name, bool isAct) const {
  if (!before) return;  // a first computation has nothing to compare with
  std::vector<NoteLine> lines;
  // The name is put in front just when isAct is set.
  const std::string prefix = isAct ? name + " " : std::string();
  auto add = [&](const std::string& label, double oldV, double newV, bool isDamage, bool percent) {
    // Unchanged values give no line, so an unaffected attribute stays out of the list.
    if (oldV == newV) return;
    bool rose = newV > oldV;
    double d = std::fabs(newV - oldV);
    std::string sign = rose ? " + " : " - ";
    engine::Color3 color = rose ? COLOR_GREEN : COLOR_RED;
    // A bonus that rises by 0.05 reads as 5%.
    std::string amount = percent ? jsonx::numberText(d * 100) + "%" : jsonx::numberText(d);
    if (isDamage) {
      // Damage is stored as its maximum and shown as two lines, with the minimum at half, rounded
      // down: a change of 25 reads as 12 and 25.
      lines.push_back(
          {prefix + lan_.MultiLan("attr_role_damage_min") + sign + jsonx::numberText(std::floor(d / 2)), color});
      lines.push_back({prefix + lan_.MultiLan("attr_role_damage_max") + sign + amount, color});
    } else {
      lines.push_back({prefix + label + sign + amount, color});
    }
  };
  for (std::size_t i = 0; i < kBasicAttrCount; ++i)
    add(ATTR_DESC[i], before->basic[i], after.basic[i], static_cast<B>(i) == B::damage, false);
  for (std::size_t i = 0; i < kMasterAttrCount; ++i) {
    M k = static_cast<M>(i);
    // A change of the MP bonus gets no line of its own.
    if (k == M::mp) continue;
    // The three penetrations are amounts, such as the 30 of an aura, so they are shown without a
    // percent sign.
    bool plain = k == M::arp || k == M::prp || k == M::mrp;
    // The damage bonus multiplies minimum and maximum alike: it reads as one bonus in percent.
    add(MASTER_ATTR_DESC[i], before->master[i], after.master[i], false, !plain);
  }
  if (!lines.empty() && views_.notes.noteList) views_.notes.noteList(lines);
}

// Tells whether an item beats what the same place holds now, for a wearer of the given sect and
// level. Strengthening is left out on both sides, so a fresh item is not turned down just because
// the worn one was improved.
bool UserAttr::beatsWorn(const json& e, const json& row, const json& worn, double sect, double level) const {
  double place = jsonx::numberOr(row, "place", 0);
  // Stays 0 when nothing is worn at the place, so any item with a positive score wins there.
  double wornScore = 0;
  for (const json& w : worn) {
    auto wid = jsonx::number(w, "prop_id");
    const json* wrow = wid ? gameData_.getPropDataTable(*wid) : nullptr;
    // A worn record names its prop but not its place, which is looked up in the prop's row. The
    // first match decides.
    if (wrow && jsonx::number(*wrow, "place") == place) {
      wornScore = CalEquipScoreForZero(w);
      break;
    }
  }
  double role = jsonx::numberOr(row, "role", 0);
  // An equal score is not better. Role 0 fits every sect, and the item may ask for up to 10 levels
  // more than the wearer has: at level 30, 40 passes and 41 does not.
  return CalEquipScoreForZero(e) > wornScore && (role == 0 || role == sect) &&
         jsonx::numberOr(row, "level", 0) - level <= 10;
}

void UserAttr::compareEquipScore(const json& e) {
  auto propId = jsonx::number(e, "prop_id");
  const json* row = propId ? gameData_.getPropDataTable(*propId) : nullptr;
  auto place = row ? jsonx::number(*row, "place") : std::nullopt;
  if (!place) return;
  const json* info = userInfo_.userSelfInfo();
  double sect = info ? jsonx::numberOr(*info, "role", 0) : 0;
  if (!beatsWorn(e, *row, wornListOf(userInfo_, "hero_1"), sect, playerLevel())) return;
  if (views_.equipTab.addNotePlace) views_.equipTab.addNotePlace(*place);
  // Recorded even when no view is attached, with the item's id, so the mark can be withdrawn when
  // the item goes.
  scoreNoteTable_.push_back({"hero_1", jsonx::numberOr(e, "id", 0), *place});
}

void UserAttr::compareAllyEquipScore(const json& e, std::optional<int> skip) {
  // Runs before any check, so the companion table is refreshed even when the item turns out not to
  // fit anyone.
  if (views_.companionTab.refreshHeroInfoTable) views_.companionTab.refreshHeroInfoTable();
  auto propId = jsonx::number(e, "prop_id");
  const json* row = propId ? gameData_.getPropDataTable(*propId) : nullptr;
  auto place = row ? jsonx::number(*row, "place") : std::nullopt;
  if (!place || std::find(kCompanionPlaces.begin(), kCompanionPlaces.end(), *place) == kCompanionPlaces.end()) return;
  const double level = playerLevel();
  for (const auto& c : kCompanionSlots) {
    // The level must be above the slot's limit, not equal to it. The companion given as skip is
    // left out.
    if (!(level > c.levelAbove) || (skip && *skip == c.id)) continue;
    const json* heroRow = gameData_.getHeroRoleData(c.id);
    if (!heroRow) continue;
    double role = jsonx::numberOr(*heroRow, "role", 0);
    // The sect comes from the companion's row, but the level is the player's. One item can beat
    // several companions' gear and then leaves a note for each.
    if (!beatsWorn(e, *row, wornListOf(userInfo_, companionKey(c.id)), role, level)) continue;
    if (views_.companionTab.addHeroNote) views_.companionTab.addHeroNote(c.index, *place);
    scoreNoteTable_.push_back({companionKey(c.id), jsonx::numberOr(e, "id", 0), *place});
  }
}

// Sets or removes the mark of one note in the view of its holder, the player's tab or a
// companion's. A view function that is not set is passed over, and scoreNoteTable_ is left alone.
void UserAttr::mark(const ScoreNote& n, bool add) const {
  if (n.hero == "hero_1") {
    const auto& fn = add ? views_.equipTab.addNotePlace : views_.equipTab.deleteNotePlace;
    if (fn) fn(n.place);
    return;
  }
  for (const auto& c : kCompanionSlots) {
    if (n.hero != companionKey(c.id)) continue;
    const auto& fn = add ? views_.companionTab.addHeroNote : views_.companionTab.deleteHeroNote;
    if (fn) fn(c.index, n.place);
  }
}

void UserAttr::compareAaEquipScore(std::optional<double> id, std::optional<double> place,
                                   std::optional<int> shownIndex) {
  // Without a place the item itself is meant, and its notes go for every holder. With a place, the
  // notes of one holder at that place go, whichever items caused them.
  if (!place) {
    std::vector<ScoreNote> removed;
    std::erase_if(scoreNoteTable_, [&](const ScoreNote& n) {
      // Without an id no note matches, and the marks that exist are simply set again.
      if (!id || n.equipInfoid != *id) return false;
      removed.push_back(n);
      return true;
    });
    // All removals come before the marks are set again; the other way round, a removal could wipe
    // a mark that another item still needs.
    for (const ScoreNote& n : removed) mark(n, false);
    // A place that another item still justifies keeps its mark.
    for (const ScoreNote& n : scoreNoteTable_) mark(n, true);
    return;
  }
  // The player is meant unless shownIndex matches a companion slot.
  std::string key = "hero_1";
  for (const auto& c : kCompanionSlots)
    if (shownIndex && *shownIndex == c.index) key = companionKey(c.id);
  // This branch clears the notes alone and calls no view function.
  std::erase_if(scoreNoteTable_, [&](const ScoreNote& n) { return n.hero == key && n.place == *place; });
}
