/*
 * Carries out the requests that wear, lock, sell, use and make items, working directly on one
 * account's JSON document. Worn records sit in equip under one hero_ key per wearer, spare ones in
 * bag_equip and stacks in bag_prop; wearing moves a record between the first two and sets its obj
 * to the wearer, or to 0 in the bag. itemRequest picks the handler by name, and the handler checks
 * the form against the document and answers with an envelope. use and synthesise also draw on the
 * account's random state and item id counter.
 */
#include "devserver/items_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr int kJinghua = 100003;
constexpr int kPtypeBossTicket = 4, kPtypeGemBag = 5, kPtypeFragment = 9, kPtypeYield = 14, kPtypeBook = 16;

json& list(json& document, const std::string& key) {
  json& l = document[key];
  if (!l.is_array()) l = json::array();
  return l;
}

json& wornList(json& document, int64_t holder) {
  json& equip = document["equip"];
  if (!equip.is_object()) equip = json::object();
  json& l = equip["hero_" + std::to_string(holder)];
  if (!l.is_array()) l = json::array();
  return l;
}

// The player, 1, always counts as a wearer; companions 11 to 13 only once the document has their
// hero_ entry. load must ask this first, because wornList would create the entry.
bool isHolder(const json& document, int64_t holder) {
  if (holder == 1) return true;
  const json& equip = document.value("equip", json::object());
  return holder >= 11 && holder <= 13 && equip.is_object() && equip.contains("hero_" + std::to_string(holder));
}

// Position of the record of that id in the list, or none.
// The record of that instance id. An id kept as an integer is compared as one: a 19-digit id and its neighbours are
// one and the same double.
std::optional<size_t> find(const json& l, int64_t id) {
  for (size_t i = 0; i < l.size(); ++i) {
    if (!l[i].is_object()) continue;
    const json* held = l[i].contains("id") ? &l[i]["id"] : nullptr;
    const bool same =
        held && held->is_number_integer() ? held->get<int64_t>() == id : static_cast<int64_t>(num(l[i], "id")) == id;
    if (same) return i;
  }
  return std::nullopt;
}

// Null, an empty object and an empty array count as absent, while a plain value counts as present
// even when it is 0.
bool present(const json& record, const char* key) {
  return record.contains(key) && !record[key].is_null() && !(record[key].is_structured() && record[key].empty());
}
bool isRed(const json& record) { return present(record, "master") || present(record, "glyph"); }
// One plus the number of entries in extra: a record with two of them has grade 3, one with none
// has grade 1.
int grade(const json& record) {
  const json& extra = record.value("extra", json());
  return 1 + (extra.is_object() ? static_cast<int>(extra.size()) : 0);
}
int placeOf(const GameDataIndex& data, const json& record) {
  const json* row = data.prop(inum(record, "prop_id"));
  return row ? inum(*row, "place") : 0;
}
// The player's role comes from the document, a companion's from the game data. A holder found in
// neither gives 0, and then only items open to every sect fit.
int sectOf(const json& document, const GameDataIndex& data, int64_t holder) {
  if (holder == 1) return inum(document.value("info", json::object()), "role");
  for (const json* hero : data.companions())
    if (inum(*hero, "id") == holder) return inum(*hero, "role");
  return 0;
}

// What selling a record gives: silver by its level and grade, and the strengthen material back for a
// strengthened item.
json sellGains(json& document, const GameDataIndex& data, const json& record) {
  const json* row = data.prop(inum(record, "prop_id"));
  const double level = row ? std::max(1.0, num(*row, "level", 1)) : 1;
  json gains = json::array();
  // A level 30 item of grade 3 gives 30 * 20 * 3 = 1800 silver, and strengthen 4 gives 8 of the
  // material on top. An item without a catalogue row is priced as level 1.
  gains.push_back(gainCurrency(document, kPropGold, level * 20 * grade(record)));
  const double strengthen = num(record, "strengthen");
  if (strengthen > 0) {
    int64_t next = highestItemId(document) + 1;
    json gain = gainProp(document, kJinghua, strengthen * 2, next);
    gains.push_back(gain);
  }
  return gains;
}

// The wearer's record at the place of the record, or none.
std::optional<size_t> wornAtPlace(const GameDataIndex& data, const json& worn, int place) {
  for (size_t i = 0; i < worn.size(); ++i)
    if (placeOf(data, worn[i]) == place) return i;
  return std::nullopt;
}

// Empty when the holder may wear the record, otherwise the code to answer with. An item of role 0
// fits every sect. The level limit looks at the player even for a companion: at player level 40 an
// item of level 50 passes and one of 51 does not.
std::optional<int> wearRefusal(const json& document, const GameDataIndex& data, const json& record, int64_t holder) {
  const json* row = data.prop(inum(record, "prop_id"));
  if (!row || inum(*row, "ptype") != 7) return item_codes::kCannotWear;
  const int sect = inum(*row, "role");
  if (sect != 0 && sect != sectOf(document, data, holder)) return item_codes::kCannotWear;
  if (holder >= 11 && placeOf(data, record) != 1 && placeOf(data, record) != 2 && placeOf(data, record) != 6 &&
      placeOf(data, record) != 7)
    return item_codes::kCannotWear;
  const double level = num(document.value("info", json::object()), "level", 1);
  if (num(*row, "level") - level > 10) return item_codes::kCannotWear;
  return std::nullopt;
}

json unload(json& document, const GameDataIndex&, const SignedForm& form) {
  const std::optional<int64_t> id = formInteger(form, "id");
  if (!id) return envelope(codes::kBadParameter, "no id");
  json& equip = document["equip"];
  if (!equip.is_object()) return envelope(item_codes::kNoSuchItem, "not worn");
  for (auto& [key, worn] : equip.items()) {
    if (!worn.is_array()) continue;
    const std::optional<size_t> at = find(worn, *id);
    if (!at) continue;
    json& bag = list(document, "bag_equip");
    // Checked before the record moves, so a full bag leaves it worn. A document without bagslots
    // counts as having 50.
    if (static_cast<double>(bag.size()) >= num(document["info"], "bagslots", 50))
      return envelope(item_codes::kBagFull, "bag full");
    // Copied before the erase, after which a reference would show another record or point past the
    // end.
    json record = worn[*at];
    worn.erase(worn.begin() + static_cast<std::ptrdiff_t>(*at));
    record["obj"] = 0;
    bag.push_back(record);
    // The text after the five characters of "hero_" is the wearer's number: "hero_12" gives 12. A
    // key without digits there would make stoll throw.
    const int64_t holder = std::stoll(key.substr(5));
    return envelope(codes::kOk, "ok", {{"id", *id}, {"obj", holder}});
  }
  return envelope(item_codes::kNoSuchItem, "not worn");
}

json load(json& document, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> id = formInteger(form, "id");
  const std::optional<int64_t> holder = formInteger(form, "obj");
  if (!id || !holder || !isHolder(document, *holder)) return envelope(codes::kBadParameter, "no such wearer");
  json& bag = list(document, "bag_equip");
  const std::optional<size_t> at = find(bag, *id);
  if (!at) return envelope(item_codes::kNoSuchItem, "not in the bag");
  if (auto refusal = wearRefusal(document, data, bag[*at], *holder)) return envelope(*refusal, "cannot wear");
  json& worn = wornList(document, *holder);
  // Each wearer holds one record per place. An occupied place is refused here; swap is the request
  // that exchanges two records.
  if (wornAtPlace(data, worn, placeOf(data, bag[*at]))) return envelope(item_codes::kPlaceTaken, "place taken");
  json record = bag[*at];
  bag.erase(bag.begin() + static_cast<std::ptrdiff_t>(*at));
  record["obj"] = *holder;
  worn.push_back(record);
  return envelope(codes::kOk, "ok", {{"id", *id}, {"obj", *holder}});
}

json swap(json& document, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> off = formInteger(form, "id");
  const std::optional<int64_t> on = formInteger(form, "obj_id");
  if (!off || !on) return envelope(codes::kBadParameter, "no id");
  json& equip = document["equip"];
  json& bag = list(document, "bag_equip");
  const std::optional<size_t> bagAt = find(bag, *on);
  if (!bagAt || !equip.is_object()) return envelope(item_codes::kNoSuchItem, "not in the bag");
  for (auto& [key, worn] : equip.items()) {
    if (!worn.is_array()) continue;
    const std::optional<size_t> at = find(worn, *off);
    if (!at) continue;
    const int64_t holder = std::stoll(key.substr(5));
    // Demanding the same place on both sides keeps one record per place without a look at the
    // wearer's other items.
    if (placeOf(data, worn[*at]) != placeOf(data, bag[*bagAt])) return envelope(item_codes::kCannotWear, "place");
    if (auto refusal = wearRefusal(document, data, bag[*bagAt], holder)) return envelope(*refusal, "cannot wear");
    json takenOff = worn[*at];
    json putOn = bag[*bagAt];
    takenOff["obj"] = 0;
    putOn["obj"] = holder;
    // The new record takes over the old one's position in the worn list. The bag loses one record
    // and gains one, so its size stays the same and no slot check is needed.
    worn[*at] = putOn;
    bag.erase(bag.begin() + static_cast<std::ptrdiff_t>(*bagAt));
    bag.push_back(takenOff);
    return envelope(codes::kOk, "ok", {{"id", *off}, {"obj_id", *on}, {"obj", holder}});
  }
  return envelope(item_codes::kNoSuchItem, "not worn");
}

// Looks in the bag first, then through the wearers. The flag holds back sell and autosell; unload,
// load and swap do not look at it. The reply carries a copy of the record as it is after the
// change.
json lock(json& document, const SignedForm& form, bool on) {
  const std::optional<int64_t> id = formInteger(form, "id");
  if (!id) return envelope(codes::kBadParameter, "no id");
  auto apply = [&](json& l) -> std::optional<json> {
    const std::optional<size_t> at = find(l, *id);
    if (!at) return std::nullopt;
    l[*at]["locked"] = on ? 1 : 0;
    return l[*at];
  };
  if (auto record = apply(list(document, "bag_equip"))) return envelope(codes::kOk, "ok", {{"prop", *record}});
  if (document["equip"].is_object()) {
    for (auto& [key, worn] : document["equip"].items()) {
      if (!worn.is_array()) continue;
      if (auto record = apply(worn)) return envelope(codes::kOk, "ok", {{"prop", *record}});
    }
  }
  return envelope(item_codes::kNoSuchItem, "no such item");
}

json sell(json& document, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> id = formInteger(form, "id");
  if (!id) return envelope(codes::kBadParameter, "no id");
  // Only the bag is searched, so a worn item has to be unloaded before it can be sold.
  json& bag = list(document, "bag_equip");
  const std::optional<size_t> at = find(bag, *id);
  if (!at) return envelope(item_codes::kNoSuchItem, "not in the bag");
  const json record = bag[*at];
  if (isRed(record)) return envelope(item_codes::kItemIsRed, "red item");
  if (num(record, "locked") != 0) return envelope(item_codes::kItemLocked, "locked");
  if (present(record, "stone")) return envelope(item_codes::kItemHasGems, "gems");
  bag.erase(bag.begin() + static_cast<std::ptrdiff_t>(*at));
  json gains = sellGains(document, data, record);
  return envelope(codes::kOk, "ok", {{"prop", gains}, {"sell", *id}});
}

json autosell(json& document, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> quality = formInteger(form, "quality");
  if (!quality || *quality < 0 || *quality > 3) return envelope(codes::kBadParameter, "quality");
  json& bag = list(document, "bag_equip");
  json sold = json::array();
  json kept = json::array();
  json records = json::array();
  for (const json& record : bag) {
    // quality counts from 0 and grade from 1, so quality 2 sells exactly grade 3 and nothing
    // lower. As quality ends at 3, items of grade 5 and up can only go through sell. Red, locked
    // and gem-set items stay in the bag, as they do there.
    const bool sells = grade(record) == *quality + 1 && !isRed(record) && num(record, "locked") == 0 &&
                       !present(record, "stone");
    (sells ? records : kept).push_back(record);
    if (sells) sold.push_back(record["id"]);
  }
  if (sold.empty()) return envelope(item_codes::kNothingToSell, "nothing to sell");
  bag = kept;
  double silver = 0;
  json gains = json::array();
  for (const json& record : records) {
    for (const json& gain : sellGains(document, data, record)) {
      if (inum(gain, "prop_id") == kPropGold) {
        // Silver is summed into a single line that goes to the front of the reply, while returned
        // material keeps a line for each item. Two items worth 400 and 600 show as one line of
        // 1000.
        silver += num(gain, "num");
      } else {
        gains.push_back(gain);
      }
    }
  }
  gains.insert(gains.begin(), json{{"prop_id", kPropGold}, {"num", silver}});
  return envelope(codes::kOk, "ok", {{"prop", gains}, {"sell", sold}});
}

json use(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& document = account.document;
  const std::optional<int64_t> id = formInteger(form, "id");
  const std::optional<int64_t> n = formInteger(form, "n");
  if (!id || !n || *n < 1) return envelope(codes::kBadParameter, "id and n");
  json& props = list(document, "bag_prop");
  const std::optional<size_t> at = find(props, *id);
  if (!at) return envelope(item_codes::kNoSuchItem, "no such stack");
  const int propId = inum(props[*at], "prop_id");
  const json* row = data.prop(propId);
  const int ptype = row ? inum(*row, "ptype") : 0;
  // Getting past this also proves that row is not null, since a missing row gives ptype 0; the
  // code below depends on it.
  if (ptype != kPtypeBossTicket && ptype != kPtypeGemBag && ptype != kPtypeYield && ptype != kPtypeBook)
    return envelope(item_codes::kCannotUse, "not usable");
  if (num(props[*at], "amount") < static_cast<double>(*n)) return envelope(item_codes::kTooFew, "too few");
  if ((ptype == kPtypeBossTicket || ptype == kPtypeBook) && *n != 1) return envelope(codes::kBadParameter, "one");
  json& info = document["info"];
  // A book needs the player's own role. Role 0 gets no exception here, unlike in wearRefusal.
  if (ptype == kPtypeBook && inum(*row, "role") != inum(info, "role")) return envelope(item_codes::kCannotUse, "sect");
  // The stack used is the one of that instance id.
  props[*at]["amount"] = num(props[*at], "amount") - static_cast<double>(*n);
  // A used-up stack is removed, and from then on the index no longer stands for it. ptype was read
  // before, and row lies in the game data, so both stay valid.
  if (num(props[*at], "amount") <= 0) props.erase(props.begin() + static_cast<std::ptrdiff_t>(*at));
  json data_ = {{"id", *id}, {"n", *n}, {"t", ptype}};
  Rng rng(account.rng);
  // Takes the larger of the stored counter and the highest id in the document plus one, so a new
  // record cannot collide with one already held when the counter lags behind. With a counter of
  // 500 and a highest id of 620, next is 621.
  int64_t next = std::max(account.nextItemId, highestItemId(document) + 1);
  if (ptype == kPtypeBossTicket) {
    info["boss_num"] = num(info, "boss_num") + 1;
  } else if (ptype == kPtypeGemBag) {
    json items = json::array();
    for (int64_t i = 0; i < *n; ++i) {
      // Each bag is rolled by itself: a roll of 2 gives 101101 + 200 = 101301. An id without a
      // catalogue row is left out of the items.
      const int gem = 101101 + rng.range(0, 3) * 100;
      if (data.prop(gem)) items.push_back(gainProp(document, gem, 1, next));
    }
    data_["items"] = items;
  } else if (ptype == kPtypeYield) {
    json items = json::array();
    items.push_back(gainCurrency(document, kPropGold, 500.0 * static_cast<double>(*n)));
    items.push_back(gainProp(document, 100005, static_cast<double>(*n), next));
    data_["items"] = items;
  } else {
    // In a book's row, attr_value is the id of the skill it teaches and level is the mastery it
    // brings.
    const int skillId = inum(*row, "attr_value");
    json& skills = list(document, "skill");
    json skill = {{"id", skillId}, {"master", inum(*row, "level")}};
    bool known = false;
    for (json& s : skills) {
      if (inum(s, "id") != skillId) continue;
      if (num(s, "master") >= num(*row, "level")) return envelope(item_codes::kCannotUse, "mastery");
      s["master"] = skill["master"];
      skill = s;
      known = true;
    }
    if (!known) skills.push_back(skill);
    data_["skill"] = skill;
  }
  // Stored back so that later requests go on from the ids handed out here.
  account.nextItemId = next;
  return envelope(codes::kOk, "ok", data_);
}

json synthesise(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& document = account.document;
  const std::optional<int64_t> id = formInteger(form, "id");
  if (!id) return envelope(codes::kBadParameter, "no id");
  json& props = list(document, "bag_prop");
  const std::optional<size_t> at = find(props, *id);
  if (!at) return envelope(item_codes::kNoSuchItem, "no such stack");
  const json* row = data.prop(inum(props[*at], "prop_id"));
  if (!row || inum(*row, "ptype") != kPtypeFragment) return envelope(item_codes::kCannotUse, "no fragment");
  if (num(props[*at], "amount") < 10) return envelope(item_codes::kTooFew, "too few");
  json& bag = list(document, "bag_equip");
  if (static_cast<double>(bag.size()) >= num(document["info"], "bagslots", 50))
    return envelope(item_codes::kBagFull, "bag full");
  // The artifact of the fragment's place, the lowest level that the player's sect may wear.
  const std::vector<const json*> rows = data.equipmentUpTo(1000, inum(document["info"], "role"));
  const json* made = nullptr;
  for (const json* r : rows)
    if (inum(*r, "place") == inum(*row, "place")) {
      made = r;
      break;
    }
  // This is the last refusal, and it comes before the ten fragments are taken, so a refused
  // request costs nothing.
  if (!made) return envelope(item_codes::kCannotUse, "nothing to make");
  props[*at]["amount"] = num(props[*at], "amount") - 10;
  if (num(props[*at], "amount") <= 0) props.erase(props.begin() + static_cast<std::ptrdiff_t>(*at));
  Rng rng(account.rng);
  int64_t next = std::max(account.nextItemId, highestItemId(document) + 1);
  json gain = gainEquipment(document, *made, rng, next);
  account.nextItemId = next;
  if (gain.is_object() && gain.contains("obj")) {
    // The new record is taken to be the last one in the bag. Giving it a master makes isRed true,
    // so sell and autosell leave it alone. gain holds an older copy, which is replaced so that the
    // reply shows the finished record.
    json& record = bag.back();
    record["master"] = {{"damage", 0.05}};
    record["master_level"] = 1;
    gain["obj"] = record;
  }
  return envelope(codes::kOk, "ok", {{"id", *id}, {"n", 10}, {"items", json::array({gain})}});
}

json bagSlot(json& document) {
  json& info = document["info"];
  // The fallback of 50 has to match the one in unload and synthesise, or one document would have
  // different bag sizes in different requests.
  if (num(info, "bagslots", 50) >= kBagSlotsMost) return envelope(item_codes::kBagAtMost, "bag at most");
  if (num(info, "cash") < kBagSlotPrice) return envelope(item_codes::kNoCash, "not enough cash");
  info["cash"] = num(info, "cash") - kBagSlotPrice;
  info["bagslots"] = num(info, "bagslots", 50) + kBagSlotStep;
  return envelope(codes::kOk, "ok");
}

}  // namespace

// Keep this list in step with itemRequest: a name found only here ends in its kBadParameter
// answer, and one found only there is not reported as an item request.
bool isItemInterface(const std::string& name) {
  return name == "equip/unload" || name == "equip/load" || name == "equip/swap" || name == "equip/lock" ||
         name == "equip/unlock" || name == "item/sell" || name == "item/autosell" || name == "item/use" ||
         name == "item/synthesismaster" || name == "shop/bagslot";
}

json itemRequest(Account& account, const GameDataIndex& data, const std::string& name, const SignedForm& form) {
  json& document = account.document;
  if (name == "equip/unload") return unload(document, data, form);
  if (name == "equip/load") return load(document, data, form);
  if (name == "equip/swap") return swap(document, data, form);
  if (name == "equip/lock") return lock(document, form, true);
  if (name == "equip/unlock") return lock(document, form, false);
  if (name == "item/sell") return sell(document, data, form);
  if (name == "item/autosell") return autosell(document, data, form);
  if (name == "item/use") return use(account, data, form);
  if (name == "item/synthesismaster") return synthesise(account, data, form);
  if (name == "shop/bagslot") return bagSlot(document);
  return envelope(codes::kBadParameter, "unknown item request");
}

}  // namespace devserver
