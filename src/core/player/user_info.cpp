/*
 * Keeps the player's state as one JSON document and changes it in place as replies arrive.
 * setUserInfo installs a new document, repairs wrongly typed empty containers and grades its
 * equipment; the other methods reach into that same document through data() and userSelfInfo().
 * Gains are routed by kind to a currency field, an equipment list or a prop stack, and screens
 * learn of changes through the optional callbacks in views_. Reordering or shrinking `bag_prop`
 * here must bump propsGeneration_, because a gain list being applied looks stacks up through a
 * position index.
 */
#include "core/player/user_info.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "core/player/equip_score.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "core/data/multi_lan.h"
#include "engine/scene/log.h"

using nlohmann::json;

namespace {

// Compared with the `ptype` of a static prop row; a double because the JSON readers return
// doubles.
constexpr double kPropTypeSkillBook = 16;

void log(const std::string& line) { engine::logLine("UserInfo: " + line); }

// A record without a numeric id matches nothing, not even id 0.
bool idEquals(const json& record, double id) {
  auto v = jsonx::number(record, "id");
  return v && *v == id;
}

bool propIdEquals(const json& record, double propId) {
  auto v = jsonx::number(record, "prop_id");
  return v && *v == propId;
}

// The keys of one equipment record that the sort orders read, fetched once per record.
struct EquipSortKey {
  bool red = false;
  double grade = 0;
  double score = 0;
  double propId = 0;
  // The three static values stay 0 when the order does not ask for them or the prop has no static
  // row.
  double level = 0;     // static
  double place = 0;     // static
  double staticId = 0;  // static
  double id = 0;
};

// Gathers all keys up front so that a comparison works on plain numbers instead of searching JSON
// members again.
EquipSortKey sortKeyOf(const GameData& data, const json& e, bool withStatic) {
  EquipSortKey k;
  k.red = isRedEquip(e);
  k.grade = recordGrade(e);
  k.score = recordScore(e);
  k.propId = jsonx::numberOr(e, "prop_id", 0);
  k.id = jsonx::numberOr(e, "id", 0);
  // The table lookup is made only for bagOrder; the other orders never read level, place or
  // staticId.
  if (withStatic) {
    if (const json* row = data.getPropDataTable(k.propId)) {
      k.level = jsonx::numberOr(*row, "level", 0);
      k.place = jsonx::numberOr(*row, "place", 0);
      k.staticId = jsonx::numberOr(*row, "id", 0);
    }
  }
  return k;
}

// Each order compares key by key; the first key that differs decides.
bool bagOrder(const EquipSortKey& a, const EquipSortKey& b) {
  if (a.red != b.red) return a.red;
  if (a.grade != b.grade) return a.grade > b.grade;
  if (a.level != b.level) return a.level > b.level;
  // Place runs ascending while the keys around it run descending, so at equal colour, grade and
  // level place 1 comes before place 2.
  if (a.place != b.place) return a.place < b.place;
  if (a.score != b.score) return a.score > b.score;
  if (a.staticId != b.staticId) return a.staticId > b.staticId;
  // The instance id settles what is left: two copies of the same item with equal scores keep a
  // fixed order, lower id first.
  return a.id < b.id;
}

// Red items lead, then higher grade, higher score and higher prop id. Records equal in all four
// count as equivalent, and the stable sort leaves them in their present order.
bool gradeScoreOrder(const EquipSortKey& a, const EquipSortKey& b) {
  if (a.red != b.red) return a.red;
  if (a.grade != b.grade) return a.grade > b.grade;
  if (a.score != b.score) return a.score > b.score;
  return a.propId > b.propId;
}

// The exact reverse of gradeScoreOrder: plain items come before red ones, and the lowest grade and
// score come first.
bool fanOrder(const EquipSortKey& a, const EquipSortKey& b) {
  if (a.red != b.red) return !a.red;
  if (a.grade != b.grade) return a.grade < b.grade;
  if (a.score != b.score) return a.score < b.score;
  return a.propId < b.propId;
}

// Being red gives no advantage here: a plain item with score 500 goes before a red one with score
// 400.
bool scoreOrder(const EquipSortKey& a, const EquipSortKey& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.grade != b.grade) return a.grade > b.grade;
  return a.propId > b.propId;
}

// Sorts a list of records by one order, reading every record's keys once.
void sortRecords(const GameData& data, json& list, bool (*order)(const EquipSortKey&, const EquipSortKey&),
                 bool withStatic) {
  // Anything but a list is left untouched, and a list of fewer than two records is already in
  // order.
  if (!list.is_array() || list.size() < 2) return;
  auto& items = list.get_ref<json::array_t&>();
  std::vector<EquipSortKey> keys;
  keys.reserve(items.size());
  for (const json& e : items) keys.push_back(sortKeyOf(data, e, withStatic));
  std::vector<std::size_t> idx(items.size());
  std::iota(idx.begin(), idx.end(), 0);
  // Sorts positions, not records, so the keys stay aligned with the items they were read from.
  // Scores 10, 30, 20 under scoreOrder give the positions 1, 2, 0.
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return order(keys[a], keys[b]); });
  json::array_t sorted;
  sorted.reserve(items.size());
  // Each position occurs once in idx, so each record is moved out once; the old slots hold nothing
  // useful until the next statement replaces them.
  for (std::size_t i : idx) sorted.push_back(std::move(items[i]));
  // The list object stays the same but its storage is replaced, so a pointer to a single record
  // taken before the sort no longer holds, while a pointer to the list does.
  items = std::move(sorted);
}

// Gives nullptr both for a record without a numeric `prop_id` and for a prop the static table
// lacks; callers treat the two alike.
const json* staticRow(const GameData& data, const json& record) {
  auto propId = jsonx::number(record, "prop_id");
  return propId ? data.getPropDataTable(*propId) : nullptr;
}

// The fields a spend named by a reply may lower: the currencies and the daily counters that replies pay from.
constexpr std::array<std::string_view, 12> kSpendFields = {"cash",       "gold",          "honor",     "fusion",
                                                           "prestige",   "coupon",        "boss_num",  "buy_boss_num",
                                                           "fast_fight", "skill_refresh", "free_book", "skill_book"};

// An empty container of the wrong kind becomes an empty one of the kind the document keeps under that key.
void emptyAs(json& obj, const std::string& key, json empty) {
  // Only an empty container is swapped: an empty map under `bag_equip` becomes an empty list, but
  // a map with entries is kept as it is, and an absent key is not created.
  json* m = jsonx::member(obj, key);
  if (m && m->empty() && (m->is_array() || m->is_object()) && m->type() != empty.type()) *m = std::move(empty);
}

}  // namespace

// The nullptr result doubles as the test for "not a currency" in addProp and addPropNote.
const char* currencyField(double propId) {
  for (const auto& c : kCurrencyProps)
    if (c.propId == propId) return c.field;
  return nullptr;
}

std::string GetSomethingStr(const MultiLanTables& lan, double propId, double amount) {
  return lan.MultiLan("lan_get") + " " + jsonx::numberText(amount) + " " +
         lan.MultiLan("prop_name_" + jsonx::numberText(propId));
}

// Either bonus alone is enough to make the item red.
bool isRedEquip(const json& e) { return jsonx::present(e, "master") || jsonx::present(e, "glyph"); }

// Reads both records' keys on every call, which suits a single comparison; for a whole list
// bagOrderOf reads each record once.
bool sortForBag(const GameData& data, const json& a, const json& b) {
  return bagOrder(sortKeyOf(data, a, true), sortKeyOf(data, b, true));
}
std::vector<std::size_t> bagOrderOf(const GameData& data, const std::vector<const json*>& records) {
  std::vector<EquipSortKey> keys;
  keys.reserve(records.size());
  // Both arms are lvalues: with a temporary `json()` as the other arm, the conditional would copy every record.
  static const json kAbsent;
  // A null entry is read as an empty record instead of being dropped, so the result still holds
  // one position for each input entry.
  for (const json* e : records) keys.push_back(sortKeyOf(data, e ? *e : kAbsent, true));
  std::vector<std::size_t> idx(records.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return bagOrder(keys[a], keys[b]); });
  // These are source positions: a result of 2, 0, 1 means that records[2] is shown first.
  return idx;
}
bool sortByGradeAndScore(const GameData& data, const json& a, const json& b) {
  return gradeScoreOrder(sortKeyOf(data, a, false), sortKeyOf(data, b, false));
}
bool sortForBagFan(const GameData& data, const json& a, const json& b) {
  return fanOrder(sortKeyOf(data, a, false), sortKeyOf(data, b, false));
}
bool sortByScore(const GameData& data, const json& a, const json& b) {
  return scoreOrder(sortKeyOf(data, a, false), sortKeyOf(data, b, false));
}
// Higher prop id first, and within one prop the higher instance id first: (prop 5, id 1), (prop 7,
// id 2), (prop 7, id 9) sorts to 7/9, 7/2, 5/1. A missing value counts as 0.
bool sortPropOrder(const json& a, const json& b) {
  double pa = jsonx::numberOr(a, "prop_id", 0), pb = jsonx::numberOr(b, "prop_id", 0);
  if (pa != pb) return pa > pb;
  return jsonx::numberOr(a, "id", 0) > jsonx::numberOr(b, "id", 0);
}

// The static tables and the texts are held by reference, so both must outlive this object; the
// callbacks are owned.
UserInfo::UserInfo(const GameData& gameData, const MultiLanTables& lan, UserInfoViews views, FloatingNotes notes)
    : gameData_(gameData), lan_(lan), views_(std::move(views)), notes_(std::move(notes)) {}

void UserInfo::setUserInfo(json reply) {
  UserInfoTable_ = std::move(reply);
  // The whole prop list has just been replaced, so no index built on the earlier one may be used
  // again.
  ++propsGeneration_;
  json* d = data();
  // The reply has already taken the place of the earlier document at this point, so after this
  // return the lookups through data() give nullptr until another reply is stored.
  if (!d) {
    log("user/info reply without data");
    return;
  }
  // A player with nothing to report may arrive with an empty map encoded as an empty list, or an empty list as an
  // empty map; without the right kind of container every item gained or put on later would be stored nowhere.
  emptyAs(*d, "equip", json::object());
  emptyAs(*d, "bag_equip", json::array());
  emptyAs(*d, "bag_prop", json::array());
  json* equip = jsonx::ensureObject(*d, "equip");
  if (equip) {
    // The worn lists sit one level deeper, under one key per wearer, so each gets the same repair.
    // This runs before the grading loops below, which pass over anything that is not a list.
    for (auto& list : equip->items()) emptyAs(*equip, list.key(), json::array());
    jsonx::ensureArray(*equip, "hero_1");
  } else {
    log("equip is not a map");
  }
  // Grade and score are written into the records themselves, where the sort orders and the screens
  // read them later.
  if (json* bag = jsonx::arrayAt(*d, "bag_equip"))
    for (json& e : *bag) setEquipGradeAndScore(e);
  if (equip) {
    for (auto& list : *equip) {
      if (!list.is_array()) continue;
      for (json& e : list) setEquipGradeAndScore(e);
    }
  }
}

json* UserInfo::data() { return jsonx::objectAt(UserInfoTable_, "data"); }
// Gives nullptr unless `data` is an object, so callers may look up members without checking the
// kind again.
const json* UserInfo::data() const {
  const json* d = jsonx::member(UserInfoTable_, "data");
  return d && d->is_object() ? d : nullptr;
}

json* UserInfo::userSelfInfo() {
  json* d = data();
  return d ? jsonx::objectAt(*d, "info") : nullptr;
}
const json* UserInfo::userSelfInfo() const {
  const json* d = data();
  if (!d) return nullptr;
  const json* info = jsonx::member(*d, "info");
  return info && info->is_object() ? info : nullptr;
}

double UserInfo::getGold() const {
  const json* info = userSelfInfo();
  return info ? jsonx::numberOr(*info, "gold", 0) : 0;
}
// Overwrites the field whatever it held and does nothing when there is no player record;
// addToSelfField is the variant that checks and logs.
void UserInfo::setGold(double gold) {
  if (json* info = userSelfInfo()) (*info)["gold"] = gold;
}
double UserInfo::getCash() const {
  const json* info = userSelfInfo();
  return info ? jsonx::numberOr(*info, "cash", 0) : 0;
}
void UserInfo::setCash(double cash) {
  if (json* info = userSelfInfo()) (*info)["cash"] = cash;
}

const json* UserInfo::getPveInfo() const {
  const json* d = data();
  return d ? jsonx::member(*d, "pve") : nullptr;
}

void UserInfo::addMeltFusion(double points) { addToSelfField("fusion", points); }

json* UserInfo::getBagEquip() {
  json* d = data();
  return d ? jsonx::arrayAt(*d, "bag_equip") : nullptr;
}

// Walks the list and returns the first companion with that id; the pointer leads into the
// document, so edits through it change the stored record.
json* UserInfo::getHero(double id) {
  json* d = data();
  json* heroes = d ? jsonx::arrayAt(*d, "hero") : nullptr;
  if (!heroes) return nullptr;
  for (json& h : *heroes)
    if (idEquals(h, id)) return &h;
  return nullptr;
}
// The lookup itself only reads, so the const overload borrows it and hands the result back as
// const.
const json* UserInfo::getHero(double id) const { return const_cast<UserInfo*>(this)->getHero(id); }

bool UserInfo::addToSelfField(const char* field, double amount) {
  json* info = userSelfInfo();
  if (!info) {
    log(std::string("no player record for ") + field);
    return false;
  }
  // Indexing creates a missing field as null, which then counts as 0: a first gain of 30 honor
  // stores 30. A field holding text or a container is refused and kept.
  json& f = (*info)[field];
  if (!f.is_null() && !f.is_number()) {
    log(std::string("player field is not a number: ") + field);
    return false;
  }
  f = jsonx::numberOr(f, 0) + amount;
  return true;
}

void UserInfo::bagFull() const {
  if (views_.setBagFullEffect) views_.setBagFullEffect();
}

bool UserInfo::addProp(const json& items, bool goldNote) {
  // Null means that the reply brought no gains, so it passes without a log line, unlike a value of
  // the wrong kind.
  if (items.is_null()) return false;
  if (!items.is_array()) {
    log("gain list is not a list");
    return false;
  }
  bool equipJoined = false;
  // One index serves the whole gain list and is dropped with it; it is built only when the first
  // prop gain needs it.
  StackIndex stacks;
  for (const json& item : items) {
    auto propId = jsonx::number(item, "prop_id");
    if (!propId) {
      log("gain without prop_id");
      continue;
    }
    double num = jsonx::numberOr(item, "num", 0);
    // A currency goes straight to the player record and needs no `obj`; every other gain does,
    // because the record to store comes from there.
    if (const char* field = currencyField(*propId)) {
      addToSelfField(field, num);
      // Only these two currencies trigger a redraw of the home summary; the other four are added
      // without one.
      if (*propId == PROP_ID_CASH || *propId == PROP_ID_GOLD) {
        if (views_.setHomeUserInfo) views_.setHomeUserInfo();
      }
      if (*propId == PROP_ID_GOLD && goldNote && notes_.note) notes_.note(GetSomethingStr(lan_, *propId, num));
      continue;
    }
    const json* obj = jsonx::member(item, "obj");
    if (!obj || !obj->is_object()) {
      log("gain of prop " + jsonx::numberText(*propId) + " without its bag record");
      continue;
    }
    // The presence of `attr` is what tells equipment from a stackable prop; the prop id is not
    // consulted for this.
    if (jsonx::present(*obj, "attr")) {
      if (applyEquipGain(*obj)) equipJoined = true;
    } else {
      applyPropGain(*propId, *obj, stacks);
    }
  }
  // Called once after the whole list rather than per item, and also when the list brought only
  // currencies or was empty.
  bagFull();
  return equipJoined;
}

// All four must agree. The size shows a grown or shrunk list, the address of the first element
// shows moved storage, and the generation shows a reordering, which changes neither of them.
bool UserInfo::StackIndex::matches(const json& props, std::uint64_t generation) const {
  return list == &props && size == props.size() && front == (props.empty() ? nullptr : &props[0]) &&
         builtAt == generation;
}

void UserInfo::StackIndex::build(const json& props, std::uint64_t generation) {
  list = &props;
  size = props.size();
  front = props.empty() ? nullptr : &props[0];
  builtAt = generation;
  first.clear();
  // emplace keeps an entry that is already there, so the lowest position wins: prop ids 7, 9, 7
  // give 7 at 0 and 9 at 1. Stacks without a prop id are left out.
  for (std::size_t i = 0; i < props.size(); ++i)
    if (auto id = jsonx::number(props[i], "prop_id")) first.emplace(*id, i);
}

// Either replaces the first stack of the prop or appends a new one, and keeps the index usable for
// the next gain of the same list.
void UserInfo::applyPropGain(double propId, const json& obj, StackIndex& index) {
  json* d = data();
  json* props = d ? jsonx::ensureArray(*d, "bag_prop") : nullptr;
  if (!props) {
    log("no prop list for a prop gain");
    return;
  }
  // A long gain list meets a long prop list: index the first stack of every prop id once per list instead of
  // scanning the bag for every entry. Any change of the list that did not come from this list of gains (a
  // screen callback that removed, added or sorted stacks) makes the index rebuild itself before it is used.
  if (!index.matches(*props, propsGeneration_)) index.build(*props, propsGeneration_);
  auto it = index.first.find(propId);
  // A record can be changed through a pointer without touching size, storage or generation, so the
  // hit is checked against the record itself before it is overwritten.
  if (it != index.first.end() && !propIdEquals((*props)[it->second], propId)) {
    index.build(*props, propsGeneration_);  // a record was edited in place; a fresh index is exact
    it = index.first.find(propId);
  }
  if (it != index.first.end()) {
    json& stack = (*props)[it->second];
    // The server sends the stack's new whole record; it takes the old one's place and cell.
    json replacement = obj;
    // The cell handle exists only on the client's record; without this copy the screen could no
    // longer link its cell to the stack.
    if (const json* cell = jsonx::member(stack, "bagBtn")) replacement["bagBtn"] = *cell;
    stack = std::move(replacement);
    // The replacement may name another prop id; the next lookup must not trust this position blindly.
    if (!propIdEquals(stack, propId)) ++propsGeneration_;
    if (views_.updateItem) views_.updateItem(stack);
    return;
  }
  props->push_back(obj);
  if (propIdEquals(props->back(), propId)) index.first.emplace(propId, props->size() - 1);
  // Appending may also have moved the storage, so size and first address are refreshed by hand.
  // With three stacks before, the new one is at position 3 and the size becomes 4; otherwise the
  // next gain would rebuild the whole index.
  index.size = props->size();
  index.front = &(*props)[0];
  if (views_.addNewItem) views_.addNewItem(props->back());
}

bool UserInfo::applyEquipGain(const json& obj) {
  json* d = data();
  json* bag = d ? jsonx::ensureArray(*d, "bag_equip") : nullptr;
  if (!bag) {
    log("no equipment list for an equipment gain");
    return false;
  }
  bag->push_back(obj);
  std::size_t at = bag->size() - 1;
  // Comes before the checks and the new cell, so that both are given a record with its grade and
  // score filled in.
  setEquipGradeAndScore((*bag)[at]);
  // The checks only read the document and the record; the index keeps the record found whatever they do.
  if (better_.player) better_.player((*bag)[at]);
  if (better_.companions) better_.companions((*bag)[at], std::nullopt);
  // The bound is tested again because the callbacks just run could have shortened the list;
  // reading past its end would be undefined.
  if (views_.addNewItem && at < bag->size()) views_.addNewItem((*bag)[at]);
  return true;
}

void UserInfo::addPropNote(const json& items) const {
  if (!items.is_array()) return;
  std::vector<NoteLine> lines;
  for (const json& item : items) {
    auto propId = jsonx::number(item, "prop_id");
    // Entries without a prop id are passed over quietly here, whereas addProp logs them.
    if (!propId) continue;
    double num = jsonx::numberOr(item, "num", 0);
    if (currencyField(*propId)) {
      lines.push_back({GetSomethingStr(lan_, *propId, num), COLOR_GREEN});
      continue;
    }
    const json* row = gameData_.getPropDataTable(*propId);
    // A prop the static table lacks is named by its default name key, which shows itself when untranslated.
    std::string nameKey = row ? jsonx::textOr(*row, "name") : "prop_name_" + jsonx::numberText(*propId);
    const json* obj = jsonx::member(item, "obj");
    if (obj && jsonx::present(*obj, "attr")) {
      double level = row ? jsonx::numberOr(*row, "level", 0) : 0;
      double grade = recordGrade(*obj);
      // Equipment shows its static level and takes its quality colour from the grade, with no
      // amount: a level 30 item reads "Lv30" directly followed by its name. Without a static row
      // the level shows as 0.
      lines.push_back({lan_.MultiLan("lan_get") + " Lv" + jsonx::numberText(level) + lan_.MultiLan(nameKey),
                       equipColorForQuality(jsonx::integerOr<int>(grade, 0))});
    } else {
      lines.push_back(
          {lan_.MultiLan("lan_get") + " " + lan_.MultiLan(nameKey) + "*" + jsonx::numberText(num), COLOR_GREEN});
    }
  }
  // All lines go out in one call, so the notes can be shown one after the other; a list that
  // yields no lines makes no call.
  if (!lines.empty() && notes_.noteList) notes_.noteList(lines);
}

json* UserInfo::holderList(double holder) {
  json* d = data();
  if (!d) return nullptr;
  // Rejects a code that is not a whole number before it is compared or turned into a key.
  auto h = jsonx::wholeNumber(holder);
  if (!h) return nullptr;
  if (*h == HOLDER_BAG) return jsonx::arrayAt(*d, "bag_equip");
  json* equip = jsonx::objectAt(*d, "equip");
  if (!equip) return nullptr;
  if (*h == HOLDER_PLAYER) return jsonx::arrayAt(*equip, "hero_1");
  // Any code besides bag and player must belong to a known hero row; code 12 then leads to the
  // list `hero_12`. An unknown code and a missing list both give nullptr.
  if (!gameData_.getHeroRoleData(static_cast<double>(*h))) return nullptr;
  return jsonx::arrayAt(*equip, "hero_" + std::to_string(*h));
}
const json* UserInfo::holderList(double holder) const { return const_cast<UserInfo*>(this)->holderList(holder); }

// Differs from holderList in creating a missing bag or player list, so that storing an item there
// can succeed on a document that lacks it.
json* UserInfo::ensureHolderList(double holder) {
  json* d = data();
  if (!d) return nullptr;
  if (holder == HOLDER_BAG) return jsonx::ensureArray(*d, "bag_equip");
  if (holder == HOLDER_PLAYER) {
    json* equip = jsonx::ensureObject(*d, "equip");
    return equip ? jsonx::ensureArray(*equip, "hero_1") : nullptr;
  }
  return holderList(holder);  // a companion's list is never created here
}

json* UserInfo::addEquipByObj(json& e, int holder) {
  if (!e.is_object()) {
    if (!e.is_null()) log("equipment to store is not a record");
    return nullptr;
  }
  // Written to the caller's record too, and before the list is looked up, so `e` carries the new
  // holder even when nullptr is returned.
  e["obj"] = holder;
  json* list = ensureHolderList(holder);
  json* stored = nullptr;
  if (list) {
    // The list receives a copy; later edits must go through the returned pointer to reach the
    // document. Grade and score are kept as they come in.
    list->push_back(e);
    stored = &list->back();
    // Only bag records have cells, so worn equipment is stored without telling the screen.
    if (holder == HOLDER_BAG && views_.addNewItem) views_.addNewItem(*stored);
  }
  bagFull();
  return stored;
}

json* UserInfo::getEquipByIdAndObj(double id, int holder) {
  json* list = holderList(holder);
  if (!list) return nullptr;
  for (json& e : *list)
    if (idEquals(e, id)) return &e;
  return nullptr;
}

// Takes its argument by value because the record is edited and then moved into the list. The
// record has to name both its holder and its id, otherwise there is nothing to look for.
json* UserInfo::setEquipByIdAndObj(json e) {
  auto holder = jsonx::number(e, "obj");
  auto id = jsonx::number(e, "id");
  if (!holder || !id) return nullptr;
  json* list = holderList(*holder);
  if (!list) return nullptr;
  for (json& old : *list) {
    if (!idEquals(old, *id)) continue;
    if (const json* cell = jsonx::member(old, "bagBtn")) {
      e["bagBtn"] = *cell;
    } else {
      // The old record had no cell, so a handle that came along with the new one must not remain
      // and link it to a foreign cell.
      e.erase("bagBtn");
    }
    old = std::move(e);
    // Grade and score first, so the redrawn cell shows the complete record.
    setEquipGradeAndScore(old);
    if (views_.updateItem) views_.updateItem(old);
    return &old;
  }
  return nullptr;
}

std::optional<json> UserInfo::removeEquipByIdAndObj(double id, int holder) {
  json* list = holderList(holder);
  if (!list) return std::nullopt;
  auto& items = list->get_ref<json::array_t&>();
  auto it = std::find_if(items.begin(), items.end(), [&](const json& e) { return idEquals(e, id); });
  if (it == items.end()) return std::nullopt;
  // The screen is told while the record is still whole, since it needs the `bagBtn`. The callback
  // must not change this list: the iterator is used again right after it.
  if (holder == HOLDER_BAG && views_.removeItem) views_.removeItem(*it);
  // Moved out before the erase, so the caller owns the record and can put it into another holder's
  // list.
  json removed = std::move(*it);
  items.erase(it);
  // Follows the erase so that the bag-full mark is worked out from the shortened list.
  if (holder == HOLDER_BAG) bagFull();
  return removed;
}

json* UserInfo::getPropByPropid(double propId) {
  json* d = data();
  json* props = d ? jsonx::arrayAt(*d, "bag_prop") : nullptr;
  if (!props) return nullptr;
  for (json& s : *props)
    if (propIdEquals(s, propId)) return &s;
  return nullptr;
}

void UserInfo::removepropByPropId(double propId, double n) {
  json* d = data();
  json* props = d ? jsonx::arrayAt(*d, "bag_prop") : nullptr;
  if (!props) return;
  // Raised even if no stack ends up removed; the cost is at most one needless rebuild of an index.
  ++propsGeneration_;
  auto& items = props->get_ref<json::array_t&>();
  // The part of n still to be taken. Stacks of 5 and 8 with n = 7: the first gives 5 - 7 = -2,
  // leaves the bag and passes 2 on; the second becomes 6 and the walk ends.
  double left = n;
  bool first = true;
  for (std::size_t i = 0; i < items.size();) {
    if (!propIdEquals(items[i], propId)) {
      ++i;
      continue;
    }
    // The first stack always takes the decrease; later stacks only what the earlier ones could not cover.
    if (!first) {
      // Reached when the first stack was used up exactly, say 5 from a stack of 5; without this
      // stop the next stack would be redrawn for a decrease of 0.
      if (!(left > 0)) break;
      log("decrease of prop " + jsonx::numberText(propId) + " spans more than one stack");
    }
    first = false;
    json& stack = items[i];
    double amount = jsonx::numberOr(stack, "amount", 0);
    double after = amount - left;
    left = after < 0 ? -after : 0;
    if (after <= 0) {
      if (views_.removeItem) views_.removeItem(stack);
      // The following stack slides into position i, so i is not advanced; doing so would skip it.
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    stack["amount"] = after;
    if (views_.updateItem) views_.updateItem(stack);
    break;
  }
}

void UserInfo::removepropFromStack(double stackId, double propId, double n) {
  json* d = data();
  json* props = d ? jsonx::arrayAt(*d, "bag_prop") : nullptr;
  if (!props) return;
  auto& items = props->get_ref<json::array_t&>();
  // A stack without an id reads as -1, so it cannot be taken for one with an ordinary id. The prop
  // id must agree as well.
  auto it = std::find_if(items.begin(), items.end(), [&](const json& s) {
    return propIdEquals(s, propId) && jsonx::numberOr(s, "id", -1) == stackId;
  });
  if (it == items.end()) {
    removepropByPropId(propId, n);
    return;
  }
  ++propsGeneration_;
  const double amount = jsonx::numberOr(*it, "amount", 0);
  // Worked out before the stack is changed or erased. With 3 in the stack and n = 5, min(3, 5) = 3
  // is taken here and 2 remain for the other stacks; with 9 in it, nothing remains.
  const double left = n - std::min(amount, n);
  if (amount - n <= 0) {
    if (views_.removeItem) views_.removeItem(*it);
    items.erase(it);
  } else {
    (*it)["amount"] = amount - n;
    if (views_.updateItem) views_.updateItem(*it);
  }
  // A remainder means that the chosen stack was emptied and erased above, so this walk meets only
  // the other stacks of the prop.
  if (left > 0) removepropByPropId(propId, left);
}

json UserInfo::getBookList(double level) const {
  json out = json::array();
  const json* d = data();
  if (!d) return out;
  for (const json& s : jsonx::arrayOrEmpty(*d, "bag_prop")) {
    const json* row = staticRow(gameData_, s);
    if (!row) continue;
    // The level is compared as an optional, so a row without a level matches no request, not even
    // level 0.
    if (jsonx::numberOr(*row, "ptype", 0) == kPropTypeSkillBook && jsonx::number(*row, "level") == level)
      out.push_back(s);
  }
  return out;
}

json* UserInfo::SortEquipBag() {
  json* bag = getBagEquip();
  // Sorts the document's own list and calls no view, so a screen that shows it has to lay itself
  // out again.
  if (bag) sortRecords(gameData_, *bag, gradeScoreOrder, false);
  return bag;
}

json* UserInfo::sortBagEquipByScore() {
  json* bag = getBagEquip();
  if (bag) sortRecords(gameData_, *bag, scoreOrder, false);
  return bag;
}

// Unlike the overload without arguments it leaves the bag's order alone; the result holds copies,
// and edits to them do not reach the document.
json UserInfo::sortBagEquipByScore(double place, double role) const {
  json out = json::array();
  const json* d = data();
  if (!d) return out;
  for (const json& e : jsonx::arrayOrEmpty(*d, "bag_equip")) {
    const json* row = staticRow(gameData_, e);
    if (!row || jsonx::number(*row, "place") != place) continue;
    double r = jsonx::numberOr(*row, "role", 0);
    // Role 0 means that any role may wear the item, and a missing role counts as 0: asking for
    // role 2 keeps roles 0 and 2 and drops 3.
    if (r == 0 || r == role) out.push_back(e);
  }
  sortRecords(gameData_, out, scoreOrder, false);
  return out;
}

json* UserInfo::sortPropById() {
  json* d = data();
  json* props = d ? jsonx::arrayAt(*d, "bag_prop") : nullptr;
  if (props) {
    // Sorting moves stacks while size and storage stay the same, so the generation is the only
    // sign by which an index can notice it.
    ++propsGeneration_;
    auto& items = props->get_ref<json::array_t&>();
    std::stable_sort(items.begin(), items.end(), sortPropOrder);
  }
  return props;
}

// Exact comparison against the fixed list; "contribution" is not in it, because applySpendEntry
// handles that name before asking here.
bool UserInfo::isSpendField(std::string_view field) {
  return std::find(kSpendFields.begin(), kSpendFields.end(), field) != kSpendFields.end();
}

bool UserInfo::applySpendEntry(const json& entry) {
  const json* type = jsonx::member(entry, "use_type");
  auto amount = jsonx::number(entry, "use_num");
  if (!type || !type->is_string()) {
    log("spend without a field name");
    return false;
  }
  const std::string& field = type->get_ref<const std::string&>();
  // This amount is not kept in the player record, so it goes to the callback, whose answer becomes
  // the result.
  if (field == "contribution") {
    if (!amount || !contributionSpend_) {
      log("contribution spend without a guild member entry");
      return false;
    }
    return contributionSpend_(*amount);
  }
  // Checked before the write because addToSelfField would create or change whatever field it is
  // given.
  if (!isSpendField(field)) {
    log("spend from an unexpected field ignored: " + field);
    return false;
  }
  if (!amount) {
    log("spend without an amount: " + field);
    return false;
  }
  // A spend is a gain with the sign turned: use_num 20 on 50 gold adds -20 and leaves 30. It still
  // fails when the player record is missing or the field is not a number.
  return addToSelfField(field.c_str(), -*amount);
}
