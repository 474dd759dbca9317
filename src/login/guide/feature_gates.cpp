/*
 * Answers whether a feature is open by comparing a few numbers of the player with fixed
 * thresholds, and floats a text when a screen refuses. gateInputsOf gathers the numbers once, the
 * checks read nothing else, and the table ties each gate to its check and its refusal. The guide
 * reaches a check by turning its guide type into a gate and the gate into a table row. Nothing is
 * stored between calls, so an answer is as fresh as the inputs passed in.
 */
#include "login/guide/feature_gates.h"

#include <stdexcept>

#include "core/net/json_access.h"
#include "core/run.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "ui/toolkit/common_note.h"
#include "ui/frame/frame_seams.h"
#include "ui/frame/main_frame.h"
#include "ui/ui_context.h"

namespace {

// A missing record, or a key without a usable number, reads as 0. The level thresholds are above
// 0, so the level gates stay closed until the player record is there.
double selfNumber(const GateInputs& in, std::string_view key) {
  return in.self ? jsonx::numberOr(*in.self, key, 0) : 0;
}
double level(const GateInputs& in) { return selfNumber(in, "level"); }

void refuseWith(std::string_view key) { CommonNote(uiText(std::string(key))); }

}  // namespace

// The result borrows pointers into the player's documents, so use it at once and do not keep it
// across a change of that data.
GateInputs gateInputsOf(const UserInfo& userInfo, const UserAttr& userAttr) {
  GateInputs in;
  in.self = userInfo.userSelfInfo();
  in.fightNum = userAttr.getFightNum();
  if (const nlohmann::json* data = userInfo.data()) {
    const nlohmann::json* bag = jsonx::member(*data, "bag_equip");
    // A value of another type is left out, and the forge gate then counts 0 items.
    if (bag && bag->is_array()) in.bagEquip = bag;
  }
  return in;
}

bool CheckSkill(const GateInputs& in) { return level(in) >= SKILL_OPEN_LEVEL; }
bool CheckHero(const GateInputs& in) { return level(in) >= HERO_OPEN_LEVEL; }
bool CheckFamily(const GateInputs& in) { return level(in) >= FAMILY_OPEN_LEVEL; }
bool CheckArena(const GateInputs& in) { return in.fightNum >= ARENA_OPEN_FIGHT_NUM; }
bool CheckGroup(const GateInputs& in) { return in.fightNum >= GROUP_OPEN_FIGHT_NUM; }
bool CheckTeam(const GateInputs& in) { return level(in) >= TEAM_OPEN_LEVEL; }
// Either condition is enough: level 3 with vip 1 passes, and so does level 18 with vip 0.
bool CheckMarket(const GateInputs& in) { return level(in) >= MARKET_OPEN_LEVEL || selfNumber(in, "vip") > 0; }
bool CheckSkillLevelup(const GateInputs& in) { return level(in) >= SKILL_LEVELUP_OPEN_LEVEL; }
bool CheckSkillMaster(const GateInputs& in) { return level(in) >= SKILL_MASTER_OPEN_LEVEL; }
bool CheckFastFight(const GateInputs& in) {
  // Both conditions must hold: level 2 with 50 cash passes, level 30 with 49 does not.
  return level(in) >= FAST_FIGHT_OPEN_LEVEL && selfNumber(in, "cash") >= FAST_FIGHT_OPEN_CASH;
}
bool CheckWantedTask(const GateInputs& in) { return level(in) >= WANTED_TASK_OPEN_LEVEL; }
bool CheckWing(const GateInputs& in) { return level(in) >= WING_OPEN_LEVEL; }
// Only equipment counts: the list holds equipment records, and prop stacks live in another list.
bool CheckForge(const GateInputs& in) {
  // The type is tested again because a caller may fill GateInputs without gateInputsOf, and size()
  // of a JSON object would count its keys.
  double count = in.bagEquip && in.bagEquip->is_array() ? static_cast<double>(in.bagEquip->size()) : 0;
  return count >= FORGE_OPEN_EQUIP_COUNT;
}

void SkillNotOpen() { refuseWith("GG_open_1"); }
void HeroNotOpen() { refuseWith("GG_open_2"); }
void FamilyNotOpen() { refuseWith("GG_open_3"); }
void ArenaNotOpen() { refuseWith("GG_open_4"); }
void GroupNotOpen() { refuseWith("GG_open_5"); }
// The text keys jump from 5 to 7, so a key's number cannot be derived from the gate's position.
void TeamNotOpen() { refuseWith("GG_open_7"); }
void MarketNotOpen() { refuseWith("GG_open_8"); }

// The rows must stand in the order of the enum, since featureGateRow uses the enum value as index.
// From SkillLevelup on, refuse is null and has to be tested before a call.
const std::array<FeatureGateRow, 13>& FeatureGateTable() {
  static const std::array<FeatureGateRow, 13> table = {{
      {FeatureGate::Skill, "CheckSkill", CheckSkill, SkillNotOpen, "GG_open_1"},
      {FeatureGate::Hero, "CheckHero", CheckHero, HeroNotOpen, "GG_open_2"},
      {FeatureGate::Family, "CheckFamily", CheckFamily, FamilyNotOpen, "GG_open_3"},
      {FeatureGate::Arena, "CheckArena", CheckArena, ArenaNotOpen, "GG_open_4"},
      {FeatureGate::Group, "CheckGroup", CheckGroup, GroupNotOpen, "GG_open_5"},
      {FeatureGate::Team, "CheckTeam", CheckTeam, TeamNotOpen, "GG_open_7"},
      {FeatureGate::Market, "CheckMarket", CheckMarket, MarketNotOpen, "GG_open_8"},
      {FeatureGate::SkillLevelup, "CheckSkillLevelup", CheckSkillLevelup, nullptr, ""},
      {FeatureGate::SkillMaster, "CheckSkillMaster", CheckSkillMaster, nullptr, ""},
      {FeatureGate::FastFight, "CheckFastFight", CheckFastFight, nullptr, ""},
      {FeatureGate::WantedTask, "CheckWantedTask", CheckWantedTask, nullptr, ""},
      {FeatureGate::Wing, "CheckWing", CheckWing, nullptr, ""},
      {FeatureGate::Forge, "CheckForge", CheckForge, nullptr, ""},
  }};
  return table;
}

// Skill is index 0 and Forge index 12; a gate added to the enum needs its row at the same place
// and a larger array size.
const FeatureGateRow& featureGateRow(FeatureGate gate) { return FeatureGateTable()[static_cast<size_t>(gate)]; }

// Guide types follow an order of their own: type 3 is Forge, the last row of the table. An empty
// result means that no gate holds the type back, not that it is closed.
std::optional<FeatureGate> gateForGuideType(int guideType) {
  switch (guideType) {
    case 3: return FeatureGate::Forge;
    case 4: return FeatureGate::Skill;
    case 5: return FeatureGate::Hero;
    case 6: return FeatureGate::Arena;
    case 7: return FeatureGate::Market;
    case 8: return FeatureGate::SkillLevelup;
    case 9: return FeatureGate::SkillMaster;
    case 10: return FeatureGate::FastFight;
    case 11: return FeatureGate::WantedTask;
    case 12: return FeatureGate::Wing;
    default: return std::nullopt;
  }
}

