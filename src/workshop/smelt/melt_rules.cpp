#include "workshop/smelt/melt_rules.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/reply_changes.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "items/icon/equip_helper.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace melt {

bool isMeltable(const json& record) {
  if (!record.is_object() || isRedEquip(record)) return false;
  const auto stone = record.find("stone");
  if (stone != record.end() && !stone->is_null() && !(stone->is_array() && stone->empty())) return false;
  return jsonx::numberOr(record, "locked", 0) == 0;
}

std::vector<const json*> meltOrder(const GameData& data, const json& bag) {
  std::vector<const json*> out;
  if (!bag.is_array()) return out;
  for (const json& e : bag)
    if (isMeltable(e)) out.push_back(&e);
  // The bag's order puts the strongest first; the melt order is that order read from its end.
  std::stable_sort(out.begin(), out.end(), [&data](const json* a, const json* b) { return sortByGradeAndScore(data, *b, *a); });
  return out;
}

std::vector<double> autoSelection(const json& sortedBag) {
  std::vector<double> ids;
  if (!sortedBag.is_array()) return ids;
  for (auto it = sortedBag.rbegin(); it != sortedBag.rend() && ids.size() < MELTEQUIP_MAX; ++it)
    if (isMeltable(*it))
      if (const auto id = jsonx::number(*it, "id")) ids.push_back(*id);
  return ids;
}

std::array<std::vector<double>, kBatchGrades> batchGroups(const json& bag) {
  std::array<std::vector<double>, kBatchGrades> groups;
  if (!bag.is_array()) return groups;
  for (const json& e : bag) {
    if (!isMeltable(e)) continue;
    const int grade = equipGradeOf(e);
    const auto id = jsonx::number(e, "id");
    if (id && grade >= 1 && grade <= kBatchGrades) groups[static_cast<std::size_t>(grade - 1)].push_back(*id);
  }
  return groups;
}

std::string idsParam(const std::vector<double>& ids) {
  std::string out = "ids=";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    out += requestNumber(ids[i]);
  }
  return out;
}

bool applyReply(const WorkshopDeps& deps, const json& reply, std::vector<Note>& notes) {
  const Reply r(reply);
  if (!r.succeeded()) return false;
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  if (!info) return false;
  UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr;
  // What melted, the melt value and the gains go together: a gain list with a broken entry, or a melt value that is
  // no number, applies none of it (the items stay, with their marks). A melt that names no value gives none.
  ReplyChanges changes(r, "equip/fusion");
  changes.require("fusion_ids", ReplyField::List).gains("items", ReplyNeed::Optional);
  if (jsonx::present(r.payload(), "fusion")) changes.require("fusion", ReplyField::Number);
  if (!changes.ok()) return false;
  // The marks of an item go only once the server has melted it: a refused or lost melt leaves them standing.
  for (const json& id : r.array("fusion_ids")) {
    const std::optional<double> n = jsonx::number(id);
    if (!n) continue;
    if (!info->removeEquipByIdAndObj(*n, HOLDER_BAG)) continue;
    if (attr) attr->compareAaEquipScore(*n);
  }
  changes.apply(*info);
  const double fusion = r.numberOr("fusion", 0);
  if (fusion > 0) notes.push_back({formatTextOf(deps.text("GEML_getFusion"), jsonx::numberText(fusion)), COLOR_GREEN});
  info->addMeltFusion(fusion);
  const json& items = r.array("items");
  const GameData* data = deps.gameData ? deps.gameData() : nullptr;
  if (items.is_array()) {
    for (const json& entry : items) {
      if (notes.size() >= kMeltNoteCap) break;
      const json* row = data ? data->getPropDataTable(jsonx::numberOr(entry, "prop_id", 0)) : nullptr;
      const std::string name = row ? deps.text(jsonx::textOr(*row, "name")) : std::string();
      // Only equipment counts as a new item: the game data gives props a level too.
      const bool equipment = row && jsonx::numberOr(*row, "ptype", 0) == PROP_TYPE_EQUIP;
      const double level = equipment ? jsonx::numberOr(*row, "level", 0) : 0;
      const json& obj = entry.is_object() ? entry.value("obj", json()) : json();
      if (level > 0 && obj.is_object() && isRedEquip(obj)) {
        notes.push_back({deps.text("GEML_getNewArtifact") + jsonx::numberText(level) + "  " + name, COLOR_RED});
      } else if (level > 0) {
        notes.push_back({deps.text("GEML_getNewEquip") + jsonx::numberText(level) + "  " + name,
                         EquipHelper::getEquipColor(obj).first});
      } else {
        notes.push_back({deps.text("GEML_return") + jsonx::textOrNumber(entry, "num") + "  " + name, COLOR_YELLOW});
      }
    }
  }
  if (deps.setMainTaskByIndex) deps.setMainTaskByIndex(7);
  return true;
}

}  // namespace melt
