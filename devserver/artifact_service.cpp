/*
 * Moves bonus experience between equipment records of one player document, either by feeding
 * several items into one or by handing bonuses to another item. Both requests find their records,
 * check every condition and the silver price, and only then charge and write, so a refusal leaves
 * the records and the silver as they were. For feeding, a level and its experience are turned into
 * one total, which raiseBonus spends on the main item's levels.
 */
#include "devserver/artifact_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr int kFeedMost = 6;

// The record fields of one bonus kind. A record carries the kind when its map field is present and
// not null, whatever the level field says.
struct Kind {
  const char* map;
  const char* level;
  const char* exp;
};
constexpr Kind kKinds[] = {{"master", "master_level", "master_exp"}, {"glyph", "glyph_level", "glyph_exp"}};

json refuse(int code, const char* why) { return envelope(code, why, nullptr); }

bool has(const json& record, const Kind& k) { return record.contains(k.map) && !record[k.map].is_null(); }
bool isRed(const json& record) { return has(record, kKinds[0]) || has(record, kKinds[1]); }

int levelOf(const json& record, const Kind& k) { return std::max(1, inum(record, k.level, 1)); }

// What a kind has taken in since level 1: (N - 1)^2 + e.
double takenIn(const json& record, const Kind& k) {
  // The levels below N cost 1 + 3 + ... + (2N - 3), which is (N - 1)^2. Level 3 with 2 experience
  // has taken in 4 + 2 = 6.
  const double below = levelOf(record, k) - 1;
  return below * below + num(record, k.exp);
}

double staticLevel(const GameDataIndex& data, const json& record) {
  const json* row = data.prop(inum(record, "prop_id"));
  return row ? num(*row, "level") : 0;
}

double place(const GameDataIndex& data, const json& record) {
  const json* row = data.prop(inum(record, "prop_id"));
  return row ? num(*row, "place") : 0;
}

// The null map makes has() false from here on; callers must read the level and the experience
// first.
void drop(json& record, const Kind& k) {
  record[k.map] = nullptr;
  record[k.level] = 0;
  record[k.exp] = 0;
}

json& self(json& document) {
  json& i = document["info"];
  if (!i.is_object()) i = json::object();
  return i;
}

// "1,2,3" as ids; none when any part is not a whole number.
std::optional<std::vector<int64_t>> idList(const std::string& text) {
  std::vector<int64_t> out;
  std::size_t from = 0;
  // An empty text, an empty part and a trailing comma all fail, since each leaves a part without
  // digits.
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    int64_t id = 0;
    const char* begin = text.data() + from;
    const char* end = text.data() + comma;
    auto [ptr, ec] = std::from_chars(begin, end, id);
    if (begin == end || ec != std::errc() || ptr != end) return std::nullopt;
    out.push_back(id);
    from = comma + 1;
  }
  return out;
}

json swallow(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& doc = account.document;
  const std::optional<int64_t> mainId = formInteger(form, "id");
  json* main = mainId ? findEquipRecord(doc, *mainId) : nullptr;
  if (!main) return refuse(artifact_codes::kNoSuchItem, "no such item");
  if (!isRed(*main)) return refuse(artifact_codes::kNotRed, "not red");
  const std::optional<std::vector<int64_t>> ids = idList(formValue(form, "ids").value_or(""));
  if (!ids || ids->empty() || ids->size() > static_cast<std::size_t>(kFeedMost))
    return refuse(artifact_codes::kBadFeed, "bad feed");
  // The fed records are kept as pointers, which stay good because no record is added to or removed
  // from the bag while they are in use.
  std::vector<json*> fed;
  double experience = 0;
  for (int64_t id : *ids) {
    json* item = nullptr;
    for (json& r : doc["bag_equip"])
      if (r.is_object() && static_cast<int64_t>(num(r, "id")) == id) item = &r;
    if (!item) return refuse(artifact_codes::kNoSuchItem, "fed item not in the bag");
    const json& stones = item->value("stone", json());
    const bool shares = std::any_of(std::begin(kKinds), std::end(kKinds),
                                    [&](const Kind& k) { return has(*main, k) && has(*item, k); });
    if (id == *mainId || std::find(fed.begin(), fed.end(), item) != fed.end() || num(*item, "locked") != 0 ||
        (stones.is_array() && !stones.empty()) || !shares)
      return refuse(artifact_codes::kBadFeed, "cannot feed that");
    // An item that shares both kinds counts for both, each with its own extra 1.
    for (const Kind& k : kKinds)
      if (has(*main, k) && has(*item, k)) experience += takenIn(*item, k) + 1;
    fed.push_back(item);
  }
  const double level = staticLevel(data, *main);
  // A main item of level 20 taking in 7 experience costs 20 * 20 * 7 * 100 = 280000.
  const double silver = level * level * experience * 100;
  json& info = self(doc);
  if (num(info, "gold") < silver) return refuse(artifact_codes::kNoSilver, "silver short");
  info["gold"] = num(info, "gold") - silver;
  json returned = json::array();
  for (const Kind& k : kKinds) {
    double gained = 0;
    // Gains are summed before any fed item is cleared, because drop zeroes the level and
    // experience they come from.
    for (json* item : fed)
      if (has(*main, k) && has(*item, k)) gained += takenIn(*item, k) + 1;
    if (gained <= 0) continue;
    const BonusLevel after = raiseBonus({levelOf(*main, k), num(*main, k.exp)}, gained);
    (*main)[k.level] = after.level;
    (*main)[k.exp] = after.exp;
  }
  for (json* item : fed) {
    for (const Kind& k : kKinds)
      if (has(*main, k) && has(*item, k)) drop(*item, k);
    returned.push_back(*item);
  }
  return envelope(codes::kOk, "ok", {{"equip", *main}, {"swallow_equip", returned}, {"gold", silver}});
}

json inherit(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& doc = account.document;
  const std::optional<int64_t> sourceId = formInteger(form, "id");
  const std::optional<int64_t> targetId = formInteger(form, "obj_id");
  json* source = sourceId ? findEquipRecord(doc, *sourceId) : nullptr;
  json* target = targetId ? findEquipRecord(doc, *targetId) : nullptr;
  if (!source || !target) return refuse(artifact_codes::kNoSuchItem, "no such item");
  if (!isRed(*source)) return refuse(artifact_codes::kNotRed, "not red");
  const bool anything = std::any_of(std::begin(kKinds), std::end(kKinds),
                                    [&](const Kind& k) { return has(*source, k) && !has(*target, k); });
  if (source == target || place(data, *source) != place(data, *target) || !anything)
    return refuse(artifact_codes::kBadTarget, "bad target");
  const double lv1 = staticLevel(data, *source);
  const double lv2 = staticLevel(data, *target);
  double silver = 0;
  for (const Kind& k : kKinds) {
    if (!has(*source, k) || has(*target, k)) continue;
    // Moving to a higher item costs more with the bonus level and with each begun 5 levels of
    // difference. From 20 to 30 with bonus level 3, a is 25 and the price is (25000 * 9 + 10000) *
    // 2 = 470000. Otherwise a kind costs 10000 flat.
    if (lv2 > lv1) {
      const double a = std::max(1.0, lv2 - 5);
      const double s = levelOf(*source, k);
      silver += ((1000 * (lv1 + a) / 2 + 2500) * s * s + 10000) * std::ceil((lv2 - lv1) / 5);
    } else {
      silver += 10000;
    }
  }
  json& info = self(doc);
  if (num(info, "gold") < silver) return refuse(artifact_codes::kNoSilver, "silver short");
  info["gold"] = num(info, "gold") - silver;
  for (const Kind& k : kKinds) {
    // The same test as in the price loop, so exactly the kinds paid for move; a kind that both
    // items have stays on both.
    if (!has(*source, k) || has(*target, k)) continue;
    (*target)[k.map] = (*source)[k.map];
    (*target)[k.level] = levelOf(*source, k);
    (*target)[k.exp] = num(*source, k.exp);
    drop(*source, k);
  }
  return envelope(codes::kOk, "ok", {{"equip", *source}, {"obj_equip", *target}, {"gold", silver}});
}

}  // namespace

BonusLevel raiseBonus(BonusLevel bonus, double experience) {
  bonus.level = std::max(1, bonus.level);
  bonus.exp += experience;
  // Each rise takes its own cost, so one feed can pass several levels: level 1 with 7 experience
  // pays 1 and 3 and ends at level 3 with 3 left, short of the 5 needed next.
  while (bonus.exp >= 2.0 * bonus.level - 1) {
    bonus.exp -= 2.0 * bonus.level - 1;
    ++bonus.level;
  }
  return bonus;
}

bool isArtifactInterface(const std::string& interfaceName) {
  return interfaceName == "equip/swallow" || interfaceName == "equip/inherit";
}

json artifactRequest(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                     const SignedForm& form) {
  // Any other name is treated as a transfer, so callers must ask isArtifactInterface first.
  if (interfaceName == "equip/swallow") return swallow(account, data, form);
  return inherit(account, data, form);
}

}  // namespace devserver
