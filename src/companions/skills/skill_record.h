#pragma once
// The player's skills as the skill tab, the level-up popup, the companion page and the mastery screens read them:
// a skill's record in the player document (`SkillRecord`), how many of the four skill slots the player's level
// opens, and the skill's shown name and description with its level and mastery. A skill the player has no record
// of stands at level 1 with mastery 0. Records are only added or changed, never removed.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/run_view.h"

class GameData;
class MultiLanTables;

// One entry of the document's list "skill".
struct SkillRecord {
  double id = 0;
  double level = 1;   // from 1; a record without one counts as 1
  double master = 0;  // mastery level; absent is 0
  // The record of that id in the document's payload, or none.
  static std::optional<SkillRecord> of(const nlohmann::json* document, double id);
};

// What the skill texts read: the document's payload, the game data and the texts (each may be null).
struct SkillSources {
  const nlohmann::json* document = nullptr;
  const GameData* gameData = nullptr;
  const MultiLanTables* lan = nullptr;
  static SkillSources of(const RunView& view);
};

// Open skill slots at a player level: 0 below 5, then one more from 5, 15, 25 and 35.
int GetSkillCountByLevel(double level);
double GetSkillLevel(const nlohmann::json* document, double id);
double GetSkillMaster(const nlohmann::json* document, double id);
// The name: the mastery form ("<name>1" filled with the mastery) when a mastery book of that skill and level exists.
std::string GetSkillName(const SkillSources& s, const nlohmann::json& row);
// The description filled with the shown value at the level (the player's when none) plus the mastery's share.
std::string GetSkillDesc(const SkillSources& s, const nlohmann::json& row, std::optional<double> level = std::nullopt);

// The ids joined by commas, as the skill requests send a set ("" for none).
std::string joinSkillIds(const nlohmann::json& ids);
// A skill list of a reply (a set of the player's, a companion's slots): the first four entries when every entry is a
// whole number, else nothing, so an absent, null or mistyped list never empties the one in the document. Four is
// every slot there is; anything beyond cannot be shown or used.
inline constexpr std::size_t kSkillListCap = 4;
std::optional<nlohmann::json> skillIdsOf(const nlohmann::json* list);
// Empties the list and refills it with the entries of `items` (the list object stays: screens hold it).
void replaceListInPlace(nlohmann::json& list, const nlohmann::json& items);
// A level-up reply's record: its level goes onto the player's record of that id, or the record joins the list.
// False (and nothing changed) for a record without a numeric id or with a level that is no number.
bool applySkillRecord(nlohmann::json& document, const nlohmann::json& record);
// The books that raise a skill from `level` to the next (the `skill_upgrade` row at that position), or none.
std::optional<double> skillUpgradeCost(const GameData* gameData, double level);
