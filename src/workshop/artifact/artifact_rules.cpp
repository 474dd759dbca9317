/*
 * Decides which equipment records can be fed or transferred, what that costs and which bonus lines
 * result. Feeding and transfer ask opposite things of a kind: feeding needs it on both records,
 * while a transfer needs it on the source and absent from the target. Master and glyph are judged
 * separately and their experience, costs and lines are added up, so one record can count for both.
 * The candidate functions filter with canFeed or canReceive before they sort, except autoSelect,
 * which sorts the bag first.
 */
#include "workshop/artifact/artifact_rules.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "items/icon/equip_helper.h"

using nlohmann::json;

namespace artifact {

const char* mapField(Kind kind) { return kind == Kind::Master ? "master" : "glyph"; }
const char* levelField(Kind kind) { return kind == Kind::Master ? "master_level" : "glyph_level"; }
const char* expField(Kind kind) { return kind == Kind::Master ? "master_exp" : "glyph_exp"; }

bool has(const json& record, Kind kind) {
  return kind == Kind::Master ? EquipHelper::isMaster(record) : EquipHelper::isGlyph(record);
}

bool bothHave(const json& a, const json& b, Kind kind) { return has(a, kind) && has(b, kind); }

bool sharesKind(const json& main, const json& item) {
  return bothHave(main, item, Kind::Master) || bothHave(main, item, Kind::Glyph);
}

// Odd steps: level 1 needs 1, level 2 needs 3, level 3 needs 5. Levels below 1 count as 1, which
// also keeps the divisor in expPercent at 1 or more.
double expToRise(double level) { return 2 * std::max(1.0, level) - 1; }

// The steps up to a level add up to (level - 1) squared, so level 3 with 2 experience holds 4 + 2
// = 6. This must stay in line with expToRise.
double expTakenIn(double level, double exp) {
  const double below = std::max(1.0, level) - 1;
  return below * below + exp;
}

double expPercent(double level, double exp) { return exp / expToRise(level) * 100; }

// Each shared kind gives its stored experience plus 1, so even a fresh level 1 record is worth 1.
// Level 3 with 2 experience gives 7; a kind that main lacks gives nothing.
double fedExperience(const json& main, const json& fed) {
  double x = 0;
  for (Kind k : kKinds)
    if (bothHave(main, fed, k))
      x += expTakenIn(jsonx::numberOr(fed, levelField(k), 1), jsonx::numberOr(fed, expField(k), 0)) + 1;
  return x;
}

// Static level 10 and 7 experience cost 10 * 10 * 7 * 100 = 70000.
double feedCost(double staticLevel, double fedExp) { return staticLevel * staticLevel * fedExp * 100; }

namespace {

bool hasGems(const json& item) {
  const json* stones = jsonx::member(item, "stone");
  return stones && stones->is_array() && !stones->empty();
}

// Records without a numeric id never match, not even each other.
bool sameId(const json& a, const json& b) {
  const std::optional<double> ia = jsonx::number(a, "id");
  return ia && ia == jsonx::number(b, "id");
}

// The positions of the list's records that may be fed, in list order.
std::vector<std::size_t> feedable(const json& list, const json& main) {
  std::vector<std::size_t> out;
  if (!list.is_array()) return out;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (canFeed(main, list[i])) out.push_back(i);
  return out;
}

}  // namespace

bool canFeed(const json& main, const json& item) {
  return item.is_object() && !sameId(main, item) && !hasGems(item) && jsonx::numberOr(item, "locked", 0) == 0 &&
         sharesKind(main, item);
}

// Reorders the caller's bag itself, and the returned positions refer to the new order, so
// positions taken before the call no longer fit.
std::vector<std::size_t> autoSelect(const GameData& data, json& bagEquip, const json& main) {
  if (!bagEquip.is_array()) return {};
  std::stable_sort(bagEquip.begin(), bagEquip.end(),
                   [&data](const json& a, const json& b) { return sortForBagFan(data, a, b); });
  std::vector<std::size_t> taken = feedable(bagEquip, main);
  // Cuts from the tail, so the records that sort first are the ones kept.
  if (taken.size() > static_cast<std::size_t>(EATEQUIP_MAX)) taken.resize(EATEQUIP_MAX);
  return taken;
}

// Sorts positions instead of records, so the bag keeps its order and the result still indexes it.
std::vector<std::size_t> feedCandidates(const GameData& data, const json& bagEquip, const json& main) {
  std::vector<std::size_t> out = feedable(bagEquip, main);
  std::stable_sort(out.begin(), out.end(),
                   [&](std::size_t a, std::size_t b) { return sortForBagFan(data, bagEquip[a], bagEquip[b]); });
  return out;
}

// Returns copies from both the bag and the worn lists, which are grouped by holder. An item
// without a static row gets place 0.
std::vector<json> transferCandidates(const GameData& data, const json& document, const json& source, double place) {
  std::vector<json> out;
  auto scan = [&](const json* list) {
    if (!list || !list->is_array()) return;
    for (const json& e : *list) {
      const json* row = EquipHelper::staticDataOf(e, &data);
      if (canReceive(source, e, place, row ? jsonx::numberOr(*row, "place", 0) : 0)) out.push_back(e);
    }
  };
  scan(jsonx::member(document, "bag_equip"));
  if (const json* worn = jsonx::member(document, "equip"); worn && worn->is_object())
    for (const auto& [holder, list] : worn->items()) scan(&list);
  std::stable_sort(out.begin(), out.end(), [&data](const json& a, const json& b) { return sortByScore(data, a, b); });
  return out;
}

void PickerSelection::reset(int limit, std::vector<json> start) {
  limit_ = limit;
  records_ = std::move(start);
}

// The result is a position counted from 1, so that 0 can mean not selected; toggle subtracts 1
// before erasing.
int PickerSelection::checkHasSelect(const json& candidate) const {
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (sameId(records_[i], candidate)) return static_cast<int>(i) + 1;
  return 0;
}

void PickerSelection::toggle(const json& candidate) {
  if (const int at = checkHasSelect(candidate)) {
    records_.erase(records_.begin() + (at - 1));
    return;
  }
  // With a limit of 1 a new pick replaces the old one; with a higher limit a pick beyond it is
  // ignored until something is deselected.
  if (limit_ == 1) records_.clear();
  if (static_cast<int>(records_.size()) < limit_) records_.push_back(candidate);
}

bool moves(const json& source, const json& target, Kind kind) { return has(source, kind) && !has(target, kind); }

bool canReceive(const json& source, const json& item, double sourcePlace, double itemPlace) {
  return item.is_object() && !sameId(source, item) && itemPlace == sourcePlace &&
         (moves(source, item, Kind::Master) || moves(source, item, Kind::Glyph));
}

// A flat 10000 unless lv2 is above lv1. Otherwise the price is charged once per started 5 levels
// of difference: lv1 10, lv2 20 and s 2 give a = 15, (12500 + 2500) * 4 + 10000 = 70000, times 2 =
// 140000.
double kindTransferCost(double lv1, double lv2, double s) {
  if (!(lv2 > lv1)) return 10000;
  const double a = std::max(1.0, lv2 - 5);
  return ((1000 * (lv1 + a) / 2 + 2500) * s * s + 10000) * std::ceil((lv2 - lv1) / 5);
}

double transferCost(const json& source, const json& target, double lv1, double lv2) {
  double cost = 0;
  for (Kind k : kKinds)
    if (moves(source, target, k)) cost += kindTransferCost(lv1, lv2, jsonx::numberOr(source, levelField(k), 1));
  return cost;
}

std::vector<std::string> bonusLines(const RunView& view, const json& record, Kind kind) {
  std::vector<std::string> out;
  // Must come before the lookup below, because operator[] on a const json is undefined for a
  // missing key.
  if (!has(record, kind)) return out;
  const json& map = record[mapField(kind)];
  const double level = jsonx::numberOr(record, levelField(kind), 1);
  for (const std::string& key : EquipHelper::bonusKeys(map))
    out.push_back(EquipHelper::bonusText(view, key, jsonx::numberOr(map[key], 0), level));
  return out;
}

std::vector<std::string> bonusLines(const RunView& view, const json& record) {
  std::vector<std::string> out = bonusLines(view, record, Kind::Master);
  for (std::string& line : bonusLines(view, record, Kind::Glyph)) out.push_back(std::move(line));
  return out;
}

// With no target yet, shows the source's own lines. With one, each kind comes from the source if
// it would move, else from the target, so a target that already has master keeps its own master
// lines while a glyph can still arrive.
std::vector<std::string> transferResultLines(const RunView& view, const json& source, const json* target) {
  std::vector<std::string> out;
  for (Kind k : kKinds) {
    const json& from = !target || moves(source, *target, k) ? source : *target;
    for (std::string& line : bonusLines(view, from, k)) out.push_back(std::move(line));
  }
  return out;
}

}  // namespace artifact
