/*
 * Skill data is looked up here by scanning JSON on every call with nothing cached, so a changed
 * document shows at the next call. `SkillRecord::of` is the reader behind the level and mastery
 * getters, which add the defaults, and the shown name and description build on those getters.
 * Reply data goes the other way: `skillIdsOf` checks a list into a copy and `replaceListInPlace`
 * refills the held one, while `applySkillRecord` merges a single record.
 */
#include "companions/skills/skill_record.h"

#include <cmath>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/net/request_items.h"
#include "core/player/user_info.h"
#include "ui/toolkit/text_helpers.h"

using nlohmann::json;

// The first entry with the id wins. An entry without a numeric id compares unequal to every number
// and is passed over.
std::optional<SkillRecord> SkillRecord::of(const json* document, double id) {
  if (!document) return std::nullopt;
  for (const json& r : jsonx::arrayOrEmpty(*document, "skill")) {
    if (jsonx::number(r, "id") != id) continue;
    SkillRecord record;
    record.id = id;
    record.level = jsonx::numberOr(r, "level", 1);
    record.master = jsonx::numberOr(r, "master", 0);
    return record;
  }
  return std::nullopt;
}

// Takes plain pointers and owns nothing, so the result is good only while the player document and
// the tables stay loaded.
SkillSources SkillSources::of(const RunView& view) {
  SkillSources s;
  if (UserInfo* info = view.userInfo ? view.userInfo() : nullptr) s.document = info->data();
  s.gameData = view.gameData ? view.gameData() : nullptr;
  s.lan = view.lan ? view.lan() : nullptr;
  return s;
}

// The index of the first limit above the level is also the number of limits already reached: level
// 14 stops at the limit 15, index 1, so one slot; level 15 passes it and gives two.
int GetSkillCountByLevel(double level) {
  for (size_t i = 0; i < SKILL_COUNT_LIMIT_LEVEL.size(); ++i) {
    if (level < SKILL_COUNT_LIMIT_LEVEL[i]) return static_cast<int>(i);
  }
  return static_cast<int>(SKILL_COUNT_LIMIT_LEVEL.size());
}

double GetSkillLevel(const json* document, double id) {
  const std::optional<SkillRecord> r = SkillRecord::of(document, id);
  return r ? r->level : 1;
}

double GetSkillMaster(const json* document, double id) {
  const std::optional<SkillRecord> r = SkillRecord::of(document, id);
  return r ? r->master : 0;
}

namespace {
std::string lanText(const SkillSources& s, const std::string& key) { return s.lan ? s.lan->MultiLan(key) : key; }
}  // namespace

std::string GetSkillName(const SkillSources& s, const json& row) {
  const double id = jsonx::numberOr(row, "id", 0);
  const double m = GetSkillMaster(s.document, id);
  const std::string name = jsonx::textOr(row, "name");
  if (s.gameData) {
    // The mastery form needs a prop row matching both the skill id and the current mastery;
    // without one the plain name is used.
    for (const json& prop : jsonx::arrayOrEmpty(s.gameData->getGameDataTable(), "prop")) {
      if (jsonx::number(prop, "attr_value") == id && jsonx::number(prop, "level") == m)
        return formatTextOf(lanText(s, name + "1"), m);
    }
  }
  return lanText(s, name);
}

// An explicit level replaces only the skill level; the mastery share still comes from the player's
// own record.
std::string GetSkillDesc(const SkillSources& s, const json& row, std::optional<double> level) {
  const double id = jsonx::numberOr(row, "id", 0);
  const double l = level ? *level : GetSkillLevel(s.document, id);
  const double m = GetSkillMaster(s.document, id);
  double mv = 0;
  if (s.gameData) {
    for (const json& r : jsonx::arrayOrEmpty(s.gameData->getGameDataTable(), "skill_master_value")) {
      if (jsonx::number(r, "master") == m && jsonx::number(r, "id") == id) {
        mv = jsonx::numberOr(r, "value", 0);
        break;
      }
    }
  }
  const std::string desc = lanText(s, jsonx::textOr(row, "desc"));
  const double upValue = jsonx::numberOr(row, "up_value", 0);
  const double upBuff = jsonx::numberOr(row, "up_buff", 0);
  // Growth counts from level 1, so level 1 shows the base value. With effect_value 100, up_value
  // 10, level 3 and a mastery value of 5 the text gets 100 + 2 * 10 + 5 = 125. A positive up_value
  // takes precedence over up_buff, and with neither the text stays unfilled.
  if (upValue > 0) return formatTextOf(desc, jsonx::numberOr(row, "effect_value", 0) + (l - 1) * upValue + mv);
  if (upBuff > 0) return formatTextOf(desc, jsonx::numberOr(row, "value_1", 0) + (l - 1) * upBuff + mv);
  return desc;
}

std::string joinSkillIds(const json& ids) {
  std::string out;
  if (!ids.is_array()) return out;
  for (const json& id : ids) {
    if (!out.empty()) out += ",";
    // An entry that is no number is sent as 0 rather than dropped, so the entries after it keep
    // their positions.
    out += id.is_number() ? requestValue(id) : std::string("0");
  }
  return out;
}

std::optional<json> skillIdsOf(const json* list) {
  if (!list || !list->is_array()) return std::nullopt;
  json ids = json::array();
  for (const json& id : *list) {
    const std::optional<double> n = jsonx::number(id);
    // Entries beyond the cap are still checked, so one bad entry anywhere refuses the whole list.
    // An empty array passes and gives an empty set, which differs from no result.
    if (!n || !jsonx::wholeNumber(*n)) return std::nullopt;
    if (ids.size() < kSkillListCap) ids.push_back(id);
  }
  return ids;
}

// `items` must not be `list` itself, because the list is cleared before the items are read.
void replaceListInPlace(json& list, const json& items) {
  if (!list.is_array()) list = json::array();
  list.clear();
  if (!items.is_array()) return;
  for (const json& item : items) list.push_back(item);
}

bool applySkillRecord(json& document, const json& record) {
  const std::optional<double> id = jsonx::number(record, "id");
  const std::optional<double> level = jsonx::number(record, "level");
  // Checked before the list is touched, so a refused record leaves no trace. A record with no
  // level at all is accepted.
  if (!id || (jsonx::has(record, "level") && !level)) return false;
  json* skills = jsonx::ensureArray(document, "skill");
  if (!skills) return false;
  for (json& r : *skills) {
    if (jsonx::number(r, "id") != *id) continue;
    // Only the level is taken over; the known record keeps its mastery and its other fields.
    if (level) r["level"] = *level;
    return true;
  }
  skills->push_back(record);
  return true;
}

std::optional<double> skillUpgradeCost(const GameData* gameData, double level) {
  // Written as a negated comparison so that a level that is not a number is refused too.
  if (!gameData || !(level >= 1)) return std::nullopt;
  const json& rows = jsonx::arrayOrEmpty(gameData->getGameDataTable(), "skill_upgrade");
  // A level past the table (a server's 1e19 included, which no integer type holds) has no cost; only a level
  // within it is turned into a position.
  if (!(level <= static_cast<double>(rows.size())) || level != std::floor(level)) return std::nullopt;
  // Levels count from 1 and rows from 0: level 3 reads rows[2].
  const auto position = static_cast<size_t>(level);
  return jsonx::number(rows[position - 1], "num");
}
