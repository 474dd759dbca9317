/*
 * Carries out the equipment and gem requests on the account's player document. workshopRequest
 * picks a handler by name; the handler finds the item record or bag stack by id, checks level,
 * materials and currency, and then charges and changes the record in place. Refusals return before
 * the first charge, so a new check belongs above it. Refining and gem upgrades draw from a random
 * state kept for the workshop alone, and gem luck is one value on the player's info, shared by
 * gems of every level.
 */
#include "devserver/workshop_service.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr int kEssence = 100003;
constexpr int kHammerBase = 100005;
constexpr int kStrengthenMax = 15;
constexpr int kGemMax = 15;
constexpr int kPtypeGem = 6;
constexpr int kPores = 4;
constexpr std::array<const char*, 4> kExtraKeys = {"str", "int", "agi", "sta"};
// Indexed by gem level minus 1. The last entry is 0 because a level 15 gem has no further upgrade,
// so code that divides by a limit must test it first.
constexpr std::array<double, 15> kLuckLimit = {10, 20, 40, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550, 600, 0};

json refuse(int code, const char* why) { return envelope(code, why, nullptr); }

json& info(json& document) {
  json& i = document["info"];
  if (!i.is_object()) i = json::object();
  return i;
}

// The pointer goes into the bag array, so adding or removing a stack can make it invalid; callers
// read the prop id out before they change the bag. Null covers a missing bag as well as an unknown
// id.
json* findStack(json& document, int64_t id) {
  json& bag = document["bag_prop"];
  if (!bag.is_array()) return nullptr;
  for (json& s : bag)
    if (s.is_object() && static_cast<int64_t>(num(s, "id")) == id) return &s;
  return nullptr;
}

// Takes n from one stack; at 0 the stack leaves the bag.
void takeFromStack(json& document, int64_t entryId, double n) {
  // An id that is not in the bag changes nothing, and a missing bag reads as size 0.
  json& bag = document["bag_prop"];
  for (size_t i = 0; i < bag.size(); ++i) {
    if (static_cast<int64_t>(num(bag[i], "id")) != entryId) continue;
    const double after = num(bag[i], "amount") - n;
    if (after <= 0) {
      bag.erase(bag.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      bag[i]["amount"] = after;
    }
    return;
  }
}

// One more than the number of extras: none gives 1 and three give 4. Both the strengthening price
// and the refine condition build on it.
int grade(const json& record) {
  const json& extra = record.value("extra", json());
  return 1 + (extra.is_object() ? static_cast<int>(extra.size()) : 0);
}

// Copies the prop ids of the set gems, so callers can edit the result without touching the record.
// A null stone field, which unloadGems leaves on an emptied item, gives an empty list.
std::vector<int> gemsOf(const json& record) {
  std::vector<int> out;
  const json& stones = record.value("stone", json());
  if (!stones.is_array()) return out;
  for (const json& g : stones)
    if (g.is_number()) out.push_back(g.get<int>());
  return out;
}

// The workshop's own draws: seeded from the account the first time, so other features' draws do not move them.
Rng workshopRng(Account& account) {
  // 0 means not seeded yet. The constant keeps the seed from being 0 for a uid of 0, and the uid
  // gives accounts different starting states.
  if (account.workshop.rng == 0) account.workshop.rng = 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(account.uid);
  return Rng(account.workshop.rng);
}

// ---- strengthen

json strengthen(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& doc = account.document;
  const std::optional<int64_t> id = formInteger(form, "id");
  json* record = id ? findEquipRecord(doc, *id) : nullptr;
  if (!record) return refuse(workshop_codes::kNoSuchItem, "no such item");
  const int level = inum(*record, "strengthen");
  if (level >= kStrengthenMax) return refuse(workshop_codes::kTopLevel, "top level");
  const json* row = data.prop(inum(*record, "prop_id"));
  const int target = level + 1;
  // Targets 1 to 5 give c = 1, 6 to 10 give 2 and 11 to 15 give 3. For target 7, strprop 2 and
  // grade 3: 1.6 * 7 is 11.2, less 4 is 7.2, times 2 is 14.4, times 3 is 43.2, so 44 essence and
  // 88000 silver.
  const double c = std::ceil(target / 5.0);
  double v = 0.8 * c;
  v = v * target;
  v = v - (4 * c - 4);
  v = v * (row ? num(*row, "strprop") : 0);
  v = v * grade(*record);
  // Rounding up turns even a tiny floating-point excess into one more essence and 2000 more
  // silver, so reordering the products above can shift a price.
  const double essence = std::ceil(v);
  const double silver = essence * 2000;
  if (propAmount(doc, kEssence) < essence) return refuse(workshop_codes::kNoEssence, "essence short");
  json& self = info(doc);
  if (num(self, "gold") < silver) return refuse(workshop_codes::kNoSilver, "silver short");
  self["gold"] = num(self, "gold") - silver;
  spendProp(doc, kEssence, essence);
  (*record)["strengthen"] = target;
  // gold and prop_num are the amounts charged, not what is left.
  return envelope(codes::kOk, "ok",
                  {{"gold", silver}, {"prop_id", kEssence}, {"prop_num", essence}, {"idx", *id}, {"obj", inum(*record, "obj")}});
}

// ---- refine

// A new value for an extra of an item of that static level.
double reroll(Rng& rng, int level) { return rng.range(std::max(1, level / 2), level * 2 + 5); }

json refine(Account& account, const GameDataIndex& data, const std::string& interfaceName, const SignedForm& form) {
  json& doc = account.document;
  // The two refines share the reroll but differ in the form field of the item id, the currency,
  // the locks and the shape of the reply.
  const bool advanced = interfaceName == "equip/advrefine";
  const std::optional<int64_t> id = formInteger(form, advanced ? "idx" : "id");
  json* record = id ? findEquipRecord(doc, *id) : nullptr;
  if (!record) return refuse(workshop_codes::kNoSuchItem, "no such item");
  const json* row = data.prop(inum(*record, "prop_id"));
  const int level = row ? inum(*row, "level") : 0;
  // Grade is 1 plus the extras, so this asks for at least two of them. It also proves that extra
  // is an object, which the lookups below rely on.
  if (level < 10 || grade(*record) <= 2) return refuse(workshop_codes::kCannotRefine, "cannot refine");
  json& extra = (*record)["extra"];
  std::vector<std::string> locks;
  if (advanced) {
    std::stringstream in(formValue(form, "lockstr").value_or(""));
    for (std::string name; std::getline(in, name, ',');) {
      // A doubled or trailing comma is ignored, but an unknown or repeated name refuses the whole
      // request.
      if (name.empty()) continue;
      if (!extra.contains(name) || std::find(locks.begin(), locks.end(), name) != locks.end())
        return refuse(workshop_codes::kBadLocks, "bad lock");
      locks.push_back(name);
    }
    // Two extras must stay unlocked: an item with four allows two locks, an item with two allows
    // none.
    if (static_cast<int>(extra.size()) - static_cast<int>(locks.size()) < 2)
      return refuse(workshop_codes::kBadLocks, "too many locks");
  }
  json& self = info(doc);
  // At item level 20 the plain refine costs 14500 silver; the advanced one with two locks costs 20
  // cash.
  const double silver = 4500 + 500.0 * level;
  const double cash = 10 + 5.0 * static_cast<double>(locks.size());
  if (advanced && num(self, "cash") < cash) return refuse(workshop_codes::kNoCash, "cash short");
  if (!advanced && num(self, "gold") < silver) return refuse(workshop_codes::kNoSilver, "silver short");
  Rng rng = workshopRng(account);
  // The fixed key order decides which draw goes to which extra, so changing it changes the results
  // for a given random state. Extras the item lacks are not added; at level 20 a new value comes
  // from range(10, 45).
  for (const char* key : kExtraKeys) {
    if (!extra.contains(key) || std::find(locks.begin(), locks.end(), key) != locks.end()) continue;
    extra[key] = reroll(rng, level);
  }
  if (advanced) {
    self["cash"] = num(self, "cash") - cash;
    return envelope(codes::kOk, "ok", {{"equip", *record}, {"cost_cash", cash}});
  }
  self["gold"] = num(self, "gold") - silver;
  return envelope(codes::kOk, "ok", *record);
}

// ---- pores and gems

json openPore(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& doc = account.document;
  const std::optional<int64_t> id = formInteger(form, "id");
  json* record = id ? findEquipRecord(doc, *id) : nullptr;
  if (!record) return refuse(workshop_codes::kNoSuchItem, "no such item");
  json& self = info(doc);
  if (inum(self, "level") < kWorkshopPoreLevel) return refuse(workshop_codes::kPoreLevel, "level");
  const int slots = inum(*record, "slots");
  if (slots >= kPores) return refuse(workshop_codes::kAllPoresOpen, "all open");
  // slots counts the open pores. The first is paid in silver, 1500 per item level, and later ones
  // take a hammer.
  if (slots == 0) {
    const json* row = data.prop(inum(*record, "prop_id"));
    const double silver = 1500.0 * (row ? num(*row, "level") : 0);
    if (num(self, "gold") < silver) return refuse(workshop_codes::kNoSilver, "silver short");
    self["gold"] = num(self, "gold") - silver;
  } else {
    // With 1, 2 or 3 pores open this gives prop 100006, 100007 or 100008, so each further pore
    // needs its own hammer.
    const int hammer = kHammerBase + slots;
    if (propAmount(doc, hammer) < 1) return refuse(workshop_codes::kNoHammer, "no hammer");
    spendProp(doc, hammer, 1);
  }
  (*record)["slots"] = slots + 1;
  return envelope(codes::kOk, "ok");
}

json setGem(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& doc = account.document;
  const std::optional<int64_t> id = formInteger(form, "id");
  const std::optional<int64_t> entry = formInteger(form, "stone");
  json* record = id ? findEquipRecord(doc, *id) : nullptr;
  json* stack = entry ? findStack(doc, *entry) : nullptr;
  if (!record || !stack) return refuse(workshop_codes::kNoSuchItem, "no such item");
  const int gem = inum(*stack, "prop_id");
  const json* row = data.prop(gem);
  if (!row || inum(*row, "ptype") != kPtypeGem) return refuse(workshop_codes::kNotAGem, "not a gem");
  const std::vector<int> gems = gemsOf(*record);
  if (static_cast<int>(gems.size()) >= inum(*record, "slots")) return refuse(workshop_codes::kNoFreePore, "no pore");
  // An item holds one gem per place value: a second gem with the same place is refused even at
  // another level.
  for (int set : gems) {
    const json* other = data.prop(set);
    if (other && inum(*other, "place") == inum(*row, "place")) return refuse(workshop_codes::kGemKindSet, "kind set");
  }
  // This may remove the stack from the bag and leave the stack pointer invalid, which is why gem
  // has to be copied out earlier.
  takeFromStack(doc, *entry, 1);
  json& stones = (*record)["stone"];
  if (!stones.is_array()) stones = json::array();
  stones.push_back(gem);
  return envelope(codes::kOk, "ok");
}

json unloadGems(Account& account, const SignedForm& form) {
  json& doc = account.document;
  const std::optional<int64_t> id = formInteger(form, "id");
  const std::optional<int64_t> which = formInteger(form, "stone");
  json* record = id ? findEquipRecord(doc, *id) : nullptr;
  if (!record || !which) return refuse(workshop_codes::kNoSuchItem, "no such item");
  std::vector<int> gems = gemsOf(*record);
  std::vector<int> off;
  // 0 asks for all gems; another value is a prop id, and one gem of that id comes off. A form
  // without the field was refused above, so it is not taken for 0.
  if (*which == 0) {
    off = gems;
    gems.clear();
  } else {
    auto it = std::find(gems.begin(), gems.end(), static_cast<int>(*which));
    if (it == gems.end()) return refuse(workshop_codes::kNoSuchGem, "no such gem");
    off.push_back(*it);
    gems.erase(it);
  }
  // True only when all gems were asked for and none was set.
  if (off.empty()) return refuse(workshop_codes::kNoSuchGem, "no gem");
  (*record)["stone"] = gems.empty() ? json(nullptr) : json(gems);
  json back = json::array();
  // Gems go back one at a time, so the reply holds an entry for each, even for equal ones.
  for (int gem : off) back.push_back(gainProp(doc, gem, 1, account.nextItemId));
  return envelope(codes::kOk, "ok", {{"equip", *record}, {"stone", back}});
}

// ---- gem upgrade

const json* gemOf(const GameDataIndex& data, int place, int level) {
  // The search goes by place and level, so the ids of gems need no order. The pointer goes into
  // the game data, and null means no such gem.
  const json& props = data.table("prop");
  if (!props.is_array()) return nullptr;
  for (const json& row : props)
    if (inum(row, "ptype") == kPtypeGem && inum(row, "place") == place && inum(row, "level") == level) return &row;
  return nullptr;
}

const json* upgradeRow(const GameDataIndex& data, int level) {
  const json& rows = data.table("stone_upgrade");
  if (!rows.is_array()) return nullptr;
  for (const json& row : rows)
    if (inum(row, "level") == level) return &row;
  return nullptr;
}

json upgradeGem(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& doc = account.document;
  const std::optional<int64_t> entry = formInteger(form, "id");
  json* stack = entry ? findStack(doc, *entry) : nullptr;
  if (!stack) return refuse(workshop_codes::kNoSuchItem, "no such stack");
  const int gem = inum(*stack, "prop_id");
  const json* row = data.prop(gem);
  if (!row || inum(*row, "ptype") != kPtypeGem) return refuse(workshop_codes::kNotAGem, "not a gem");
  const int level = inum(*row, "level");
  const json* up = upgradeRow(data, level);
  const json* next = gemOf(data, inum(*row, "place"), level + 1);
  // Both rows are needed: up holds the price and next is the result. Either one missing is treated
  // like the top level.
  if (level >= kGemMax || !up || !next) return refuse(workshop_codes::kTopLevel, "top level");
  json& self = info(doc);
  const double gold = num(*up, "gold");
  if (num(self, "gold") < gold) return refuse(workshop_codes::kNoSilver, "silver short");
  const json& use = up->value("prop", json::array());
  const json* used = nullptr;
  double useNum = 0;
  // prop is a pair of gem level and count, and the gem consumed has the same place as the one
  // upgraded. A row without the pair costs gold alone.
  if (use.is_array() && use.size() >= 2) {
    used = gemOf(data, inum(*row, "place"), use[0].get<int>());
    useNum = use[1].get<double>();
    // The gem upgraded is one of the stack, so a consumed gem of the same prop needs one more.
    const double need = useNum + (used && inum(*used, "id") == gem ? 1 : 0);
    // With the pair [3, 2] and a level 3 gem to upgrade, need is 3: two are consumed and the third
    // is the one raised.
    if (!used || propAmount(doc, inum(*used, "id")) < need) return refuse(workshop_codes::kTooFewGems, "gems short");
  }
  // Past this point nothing refuses. The gold and the consumed gems go whether the draw succeeds
  // or fails; on a failure the upgraded gem stays.
  self["gold"] = num(self, "gold") - gold;
  const double luck = num(self, "stone_luck");
  const double limit = workshopLuckLimit(level);
  Rng rng = workshopRng(account);
  // Level 5 starts at 0.7, and the floor of 0.2 takes over at level 14. Luck adds its share of the
  // limit: 75 of 150 at level 5 brings 1.2, which the min below cuts to 1. The test on limit
  // avoids a division by 0.
  const double chance = std::max(0.2, 1.0 - 0.06 * level) + (limit > 0 ? luck / limit : 0);
  const bool success = rng.chance(std::min(1.0, chance));
  json reply = {{"gold", gold}};
  if (used) {
    reply["use_prop_id"] = inum(*used, "id");
    reply["use_prop_num"] = useNum;
  }
  if (success) {
    takeFromStack(doc, *entry, 1);
    reply["items"] = json::array({gainProp(doc, inum(*next, "id"), 1, account.nextItemId)});
    reply["luck"] = 0;
    self["stone_luck"] = 0;
  } else {
    // The reply carries the luck gained, 6 at level 5, while stone_luck keeps the running total.
    const double earned = 1 + level;
    reply["luck"] = earned;
    self["stone_luck"] = luck + earned;
  }
  if (used) spendProp(doc, inum(*used, "id"), useNum);
  // The new gem's stack as it stands after the consumed gems went (the client applies the same steps).
  if (success) {
    for (const json& s : doc["bag_prop"])
      if (inum(s, "prop_id") == inum(*next, "id")) {
        reply["items"][0]["obj"] = s;
        break;
      }
  }
  return envelope(codes::kOk, "ok", reply);
}

}  // namespace

double workshopLuckLimit(int gemLevel) {
  // Levels outside 1 to 15 give 0 instead of reading past the array; level 1 gives 10 and level 14
  // gives 600.
  return gemLevel >= 1 && gemLevel <= 15 ? kLuckLimit[static_cast<size_t>(gemLevel) - 1] : 0;
}

// Lists the same names that workshopRequest dispatches, so a new request has to be added in both
// places.
bool isWorkshopInterface(const std::string& n) {
  return n == "equip/strengthen" || n == "equip/refine" || n == "equip/advrefine" || n == "equip/slot" ||
         n == "equip/stone" || n == "equip/unloadstone" || n == "item/stoneupgrade";
}

json workshopRequest(Account& account, const GameDataIndex& data, const std::string& n, const SignedForm& form) {
  if (n == "equip/strengthen") return strengthen(account, data, form);
  if (n == "equip/refine" || n == "equip/advrefine") return refine(account, data, n, form);
  if (n == "equip/slot") return openPore(account, data, form);
  if (n == "equip/stone") return setGem(account, data, form);
  if (n == "equip/unloadstone") return unloadGems(account, form);
  if (n == "item/stoneupgrade") return upgradeGem(account, data, form);
  return refuse(codes::kBadParameter, "unknown workshop request");
}

}  // namespace devserver
