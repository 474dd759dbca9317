#include "devserver/player_document.h"

#include "devserver/bag_stacks.h"

#include <algorithm>
#include <cmath>

namespace devserver {

using nlohmann::json;

namespace {

// The sects a character can be of, and the equipment places a player wears.
constexpr int kSectCount = 3;
constexpr int kPlayerPlaces = 10;

// Extra attributes raise one of the four basic attributes.
constexpr const char* kExtraKeys[] = {"str", "int", "agi", "sta"};
// The main attribute of an item by its `attr_type` (the game data's kinds 1 to 10); an unknown kind counts as
// damage.
constexpr const char* kMainKeys[] = {"damage", "armor", "hp", "pr", "mr", "hit", "dodge", "crit", "tough", "mp"};

json& ensureArray(json& parent, const char* key) {
  if (!parent.contains(key) || !parent[key].is_array()) parent[key] = json::array();
  return parent[key];
}

json& ensureObject(json& parent, const char* key) {
  if (!parent.contains(key) || !parent[key].is_object()) parent[key] = json::object();
  return parent[key];
}

json skillIds(const GameDataIndex& data, int role, int level, size_t most) {
  json ids = json::array();
  for (const json* row : data.skillsOfRole(role, level)) {
    if (ids.size() >= most) break;
    ids.push_back(inum(*row, "id"));
  }
  return ids;
}

}  // namespace

uint64_t Rng::next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return state_ * 0x2545F4914F6CDD1Dull;
}

int Rng::range(int lo, int hi) {
  if (hi <= lo) return lo;
  return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
}

bool Rng::chance(double p) { return static_cast<double>(next() % 1000000) < p * 1000000.0; }

json newPlayerDocument(const json& fixture, const GameDataIndex& data, int64_t uid) {
  json document = fixture.is_object() ? fixture : json::object();
  if (document.contains("data") && !document.contains("info")) document = json(document["data"]);
  json& info = ensureObject(document, "info");
  info["uid"] = uid;
  info["role"] = 0;
  if (!info.contains("name")) info["name"] = "";
  int firstPass = data.firstPassId();
  info["last_passid"] = firstPass;
  // A fixture may open more stages (plays that start further on); the idle pass is the first all the same.
  json& pve = ensureObject(document, "pve");
  const int opened = inum(pve, "id", firstPass);
  pve["id"] = std::clamp(opened, firstPass, std::max(firstPass, data.lastPassId()));

  // One companion record per companion row of the game data, in table order; fixture records are kept.
  json& equip = ensureObject(document, "equip");
  ensureArray(equip, "hero_1");
  json& heroStar = ensureObject(info, "hero_star");
  if (data.loaded()) {
    json heroes = json::array();
    const json& fixtureHeroes = document.contains("hero") ? document["hero"] : json::array();
    for (const json* row : data.companions()) {
      int id = inum(*row, "id");
      json record = {{"id", id},
                     {"status", 0},
                     {"star_level", 0},
                     {"star_exp", 0},
                     {"skill", skillIds(data, inum(*row, "role"), 1, 4)},
                     {"attr", {{"str", 0}, {"int", 0}, {"agi", 0}, {"sta", 0}}},
                     {"extra", json::object()},
                     {"aura", {0, 0, 0}}};
      for (const json& given : fixtureHeroes) {
        if (inum(given, "id") == id) record = given;
      }
      heroes.push_back(record);
    }
    document["hero"] = heroes;
  }
  for (const json& hero : ensureArray(document, "hero")) {
    std::string key = "hero_" + std::to_string(inum(hero, "id"));
    ensureArray(equip, key.c_str());
    if (!heroStar.contains(key)) heroStar[key] = 0;
  }
  // The sect is chosen after the document is made: the bag holds items of every sect.
  fillStarterBag(document, data, 0);
  return document;
}

int64_t highestItemId(const json& document) {
  int64_t highest = 0;
  auto scan = [&](const json& list) {
    if (!list.is_array()) return;
    for (const json& record : list) highest = std::max<int64_t>(highest, static_cast<int64_t>(num(record, "id")));
  };
  if (document.contains("bag_prop")) scan(document["bag_prop"]);
  if (document.contains("bag_equip")) scan(document["bag_equip"]);
  if (document.contains("equip") && document["equip"].is_object()) {
    for (const auto& [holder, list] : document["equip"].items()) scan(list);
  }
  return highest;
}

json* findEquipRecord(json& document, int64_t id) {
  auto scan = [id](json& l) -> json* {
    if (!l.is_array()) return nullptr;
    for (json& r : l)
      if (r.is_object() && static_cast<int64_t>(num(r, "id")) == id) return &r;
    return nullptr;
  };
  if (json* r = scan(document["bag_equip"])) return r;
  json& equip = document["equip"];
  if (!equip.is_object()) return nullptr;
  for (auto& [key, list] : equip.items())
    if (json* r = scan(list)) return r;
  return nullptr;
}

void chooseCharacter(json& document, const GameDataIndex& data, int role, int sex, const std::string& name) {
  json& info = ensureObject(document, "info");
  info["role"] = role;
  info["sex"] = sex;
  info["name"] = name;
  int level = inum(info, "level", 1);
  json skills = json::array();
  for (const json* row : data.skillsOfRole(role, level)) {
    skills.push_back({{"id", inum(*row, "id")}, {"level", 1}, {"master", 0}});
  }
  document["skill"] = skills;
  info["pve_skill"] = skillIds(data, role, level, 4);
  info["pvp_skill"] = skillIds(data, role, level, 4);
}

std::string currencyField(int propId) {
  switch (propId) {
    case kPropCash:
      return "cash";
    case kPropGold:
      return "gold";
    case kPropHonor:
      return "honor";
    case kPropFusion:
      return "fusion";
    case kPropPrestige:
      return "prestige";
    case kPropCoupon:
      return "coupon";
    default:
      return "";
  }
}

json gainCurrency(json& document, int propId, double amount) {
  json& info = ensureObject(document, "info");
  std::string field = currencyField(propId);
  info[field] = num(info, field.c_str()) + amount;
  return {{"prop_id", propId}, {"num", amount}};
}

json gainProp(json& document, int propId, double amount, int64_t& nextItemId) {
  // Into the stack the client adds to (its first of the prop), so both documents keep the same stacks.
  if (const std::vector<json*> stacks = stacksOf(document, propId); !stacks.empty()) {
    json& top = *stacks.front();
    top["amount"] = num(top, "amount") + amount;
    return {{"prop_id", propId}, {"num", amount}, {"obj", top}};
  }
  json& bag = ensureArray(document, "bag_prop");
  json stack = {{"id", nextItemId++}, {"prop_id", propId}, {"amount", amount}};
  bag.push_back(stack);
  return {{"prop_id", propId}, {"num", amount}, {"obj", stack}};
}

json equipmentRecord(const json& propRow, json extra, int64_t id) {
  int level = std::max(1, inum(propRow, "level", 1));
  int attrType = inum(propRow, "attr_type", 1);
  const char* mainKey = (attrType >= 1 && attrType <= 10) ? kMainKeys[attrType - 1] : "damage";
  double value = num(propRow, "attr_value", 0);
  if (value <= 0) value = level * 10.0;
  return {{"id", id},           {"prop_id", inum(propRow, "id")},
          {"obj", 0},           {"attr", {{mainKey, value}}},
          {"extra", extra},     {"master", nullptr},
          {"glyph", nullptr},   {"master_level", 0},
          {"glyph_level", 0},   {"master_exp", 0},
          {"glyph_exp", 0},     {"strengthen", 0},
          {"slots", 0},         {"stone", nullptr},
          {"locked", 0}};
}

json gainEquipment(json& document, const json& propRow, Rng& rng, int64_t& nextItemId) {
  json& bag = ensureArray(document, "bag_equip");
  double slots = num(document["info"], "bagslots", 50);
  if (static_cast<double>(bag.size()) >= slots) return nullptr;
  int level = std::max(1, inum(propRow, "level", 1));
  int color = std::max(1, inum(propRow, "color", 1));
  json extra = nullptr;
  if (color >= 3) {
    extra = json::object();
    for (int i = 0; i < color - 2; ++i) {
      const char* key = kExtraKeys[rng.range(0, 3)];
      extra[key] = num(extra, key) + level * 2.0;
    }
  }
  json record = equipmentRecord(propRow, extra, nextItemId++);
  bag.push_back(record);
  return {{"prop_id", inum(propRow, "id")}, {"num", 1}, {"obj", record}};
}

namespace {

// The first equipment row of a place and quality that the sect may wear (sect 0 rows fit every sect); for sect
// 0 the first row of any sect.
const json* equipmentRow(const GameDataIndex& data, int place, int quality, int role) {
  for (const json& row : data.table("prop")) {
    if (inum(row, "ptype") != 7 || inum(row, "place") != place || inum(row, "color") != quality) continue;
    const int rowRole = inum(row, "role");
    if (role == 0 || rowRole == 0 || rowRole == role) return &row;
  }
  return nullptr;
}

// The lowest-level equipment row of a place that the sect may wear (sect 0 rows fit every sect).
const json* starterRow(const GameDataIndex& data, int place, int sect) {
  const json* best = nullptr;
  for (const json& row : data.table("prop")) {
    if (inum(row, "ptype") != 7 || inum(row, "place") != place) continue;
    if (inum(row, "role") != 0 && inum(row, "role") != sect) continue;
    if (!best || inum(row, "level", 1) < inum(*best, "level", 1)) best = &row;
  }
  return best;
}

// Whether the bag holds an item of that place, at that level or below, that the sect may wear.
bool holdsWearable(const json& equips, const GameDataIndex& data, int place, int sect, int level) {
  for (const json& record : equips) {
    const json* row = data.prop(inum(record, "prop_id"));
    if (!row || inum(*row, "place") != place || inum(*row, "level", 1) > level) continue;
    if (inum(*row, "role") == 0 || inum(*row, "role") == sect) return true;
  }
  return false;
}

// A new character's starter set: for every place the player wears, an unworked item of the lowest level that
// the sect may wear, unless the bag holds one of that level already.
void addStarterSet(json& equips, const GameDataIndex& data, int sect, int64_t& nextId) {
  for (int place = 1; place <= kPlayerPlaces; ++place) {
    const json* row = starterRow(data, place, sect);
    if (!row || holdsWearable(equips, data, place, sect, inum(*row, "level", 1))) continue;
    equips.push_back(equipmentRecord(*row, nullptr, nextId++));
  }
}

// Props of every kind a bag holds, with two stacks of one gem.
constexpr std::pair<int, double> kStarterProps[] = {
    {100003, 120}, {100004, 2}, {100005, 3}, {100006, 2}, {100007, 1}, {100008, 1}, {100010, 1},  {100011, 1},
    {100013, 2},   {100300, 6}, {100301, 4}, {100302, 2}, {100303, 1}, {100304, 1}, {100600, 3},  {100700, 8},
    {100701, 1},   {100801, 3}, {100807, 1}, {101101, 4}, {101101, 2}, {101202, 3}, {101303, 1},  {101404, 2},
    {102111, 1},   {102211, 1}, {102311, 1}};

}  // namespace

void fillStarterBag(json& document, const GameDataIndex& data, int role) {
  if (!data.loaded()) return;
  json& equips = ensureArray(document, "bag_equip");
  json& props = ensureArray(document, "bag_prop");
  if (!equips.empty()) return;
  int64_t nextId = highestItemId(document) + 1;
  // One item of every place in every quality 1 to 5: grade = quality, so the quality's frame shows on it.
  for (int quality = 1; quality <= 5; ++quality) {
    for (int place = 1; place <= 10; ++place) {
      // Without a sect yet, the sects take turns.
      const json* row = equipmentRow(data, place, quality, role != 0 ? role : (place + quality) % 3 + 1);
      if (!row) continue;
      const int level = std::max(1, inum(*row, "level", 1));
      json extra = json::object();
      for (int i = 0; i < quality - 1; ++i) extra[kExtraKeys[(place + i) % 4]] = level * 2.0 + place;
      json record = equipmentRecord(*row, quality == 1 ? json(nullptr) : extra, nextId++);
      record["strengthen"] = (place * quality) % 7;
      const int slots = std::min(4, quality - 1);
      record["slots"] = slots;
      if (slots >= 2) {
        // Gems of two kinds, the item's gem level following its quality.
        record["stone"] = json::array({101000 + (place % 4 + 1) * 100 + quality,
                                       101000 + ((place + 1) % 4 + 1) * 100 + quality});
      }
      if (place == 1 && quality == 5) {
        record["locked"] = 1;
        record["master"] = {{"damage", 0.02}, {"crit", 0.01}};
        record["master_level"] = 2;
      }
      if (place == 7 && quality == 5) {
        record["glyph"] = {{"hp", 0.03}};
        record["glyph_level"] = 1;
      }
      equips.push_back(record);
    }
  }
  for (const auto& [propId, amount] : kStarterProps) {
    if (!data.prop(propId)) continue;
    props.push_back({{"id", nextId++}, {"prop_id", propId}, {"amount", amount}});
  }
  // A second level-1 ring with an extra attribute, so that a new player has two items of one place to wear and
  // change; and a second stack of each sect's first mastery book, so that a use comes from a stack that is not
  // the first of its prop.
  if (const json* ring = equipmentRow(data, 7, 1, 0)) {
    json record = equipmentRecord(*ring, json{{"sta", 3}}, nextId++);
    equips.push_back(record);
  }
  for (int book : {102111, 102211, 102311}) {
    if (data.prop(book)) props.push_back({{"id", nextId++}, {"prop_id", book}, {"amount", 1}});
  }
  // Last, after every record above (whose ids plays and tests name): what a new character is given to wear
  // from its first minute. The sect is chosen only after the client has read this document, so a bag for sect
  // 0 holds the set of every sect.
  for (int sect = role != 0 ? role : 1; sect <= (role != 0 ? role : kSectCount); ++sect)
    addStarterSet(equips, data, sect, nextId);
}

json gain(json& document, const GameDataIndex& data, int propId, double amount, Rng& rng, int64_t& nextItemId) {
  if (!currencyField(propId).empty()) return gainCurrency(document, propId, amount);
  const json* row = data.prop(propId);
  if (row && inum(*row, "ptype") == 7) return gainEquipment(document, *row, rng, nextItemId);
  return gainProp(document, propId, amount, nextItemId);
}

bool spendProp(json& document, int propId, double amount) {
  if (stacksOf(document, propId).empty()) return false;
  spendAcross(document, propId, amount);
  return true;
}

double propAmount(const json& document, int propId) {
  if (!document.contains("bag_prop") || !document["bag_prop"].is_array()) return 0;
  double held = 0;
  for (const json& stack : document["bag_prop"]) {
    if (inum(stack, "prop_id") == propId) held += num(stack, "amount");
  }
  return held;
}

json gainExperience(json& document, const GameDataIndex& data, double exp) {
  json& info = ensureObject(document, "info");
  int level = inum(info, "level", 1);
  double have = num(info, "exp") + exp;
  int levelup = 0;
  while (auto needed = data.expToLeave(level)) {
    if (have < *needed) break;
    have -= *needed;
    ++level;
    ++levelup;
  }
  info["level"] = level;
  info["exp"] = have;
  json expinfo = {{"exp", have}, {"level", level}, {"levelup", levelup}, {"upLevelItems", nullptr}};
  if (levelup > 0) {
    // Each level gained brings a little premium currency, as the level-up line of the battle log announces.
    expinfo["upLevelItems"] = json::array({gainCurrency(document, kPropCash, 10.0 * levelup)});
  }
  return expinfo;
}

}  // namespace devserver
