#pragma once
// The feature gates (`FeatureGateTable`): stateless tests that open features by player level, fight number, VIP
// level, premium currency or the number of equipment items in the bag, and for the gates that guard a screen the
// refusal that floats their "GG_open_" note. The main frame's tab switch, the arena handler, the PvP hub, the
// market entry and the tutorial guide ask them; they answer from the values they are given and never fail.
//
// A level or fight-number test passes at the threshold itself. Each threshold is one named number, shared with
// the screens that test the same threshold inline with a text of their own.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

struct FrameSeams;
class UserInfo;
class UserAttr;

// What every gate reads: the player record `UserSelfInfo` (level, vip, cash), the fight number as last computed
// (0 until the first computation after login) and the bag's equipment list `bag_equip` of the player document.
// Absent values read as 0.
struct GateInputs {
  const nlohmann::json* self = nullptr;
  double fightNum = 0;
  const nlohmann::json* bagEquip = nullptr;
};
// The inputs as the run holds them now.
GateInputs gateInputsOf(const UserInfo& userInfo, const UserAttr& userAttr);

inline constexpr double SKILL_OPEN_LEVEL = 5;
inline constexpr double HERO_OPEN_LEVEL = 15;
inline constexpr double FAMILY_OPEN_LEVEL = 12;
inline constexpr double ARENA_OPEN_FIGHT_NUM = 1000;
inline constexpr double GROUP_OPEN_FIGHT_NUM = 1500;
inline constexpr double RANK_LIST_OPEN_LEVEL = 10;  // the home ranking button tests this inline ("GG_open_6")
inline constexpr double TEAM_OPEN_LEVEL = 20;
inline constexpr double MARKET_OPEN_LEVEL = 18;  // or any VIP level above 0
inline constexpr double SKILL_LEVELUP_OPEN_LEVEL = 30;
inline constexpr double SKILL_MASTER_OPEN_LEVEL = 50;
inline constexpr double FAST_FIGHT_OPEN_LEVEL = 2;
inline constexpr double FAST_FIGHT_OPEN_CASH = 50;
inline constexpr double WANTED_TASK_OPEN_LEVEL = 40;
inline constexpr double WING_OPEN_LEVEL = 40;
inline constexpr double FORGE_OPEN_EQUIP_COUNT = 2;

bool CheckSkill(const GateInputs& in);
bool CheckHero(const GateInputs& in);
bool CheckFamily(const GateInputs& in);
bool CheckArena(const GateInputs& in);
bool CheckGroup(const GateInputs& in);
bool CheckTeam(const GateInputs& in);
bool CheckMarket(const GateInputs& in);
bool CheckSkillLevelup(const GateInputs& in);
bool CheckSkillMaster(const GateInputs& in);
bool CheckFastFight(const GateInputs& in);
bool CheckWantedTask(const GateInputs& in);
bool CheckWing(const GateInputs& in);
bool CheckForge(const GateInputs& in);

// Refusals: each floats the localised text of its key as one note in the default colour, nothing else.
void SkillNotOpen();
void HeroNotOpen();
void FamilyNotOpen();
void ArenaNotOpen();
void GroupNotOpen();
void TeamNotOpen();
void MarketNotOpen();

enum class FeatureGate {
  Skill, Hero, Family, Arena, Group, Team, Market, SkillLevelup, SkillMaster, FastFight, WantedTask, Wing, Forge
};

struct FeatureGateRow {
  FeatureGate gate;
  std::string_view name;
  bool (*check)(const GateInputs&);
  void (*refuse)();              // null for the gates that serve the guide only
  std::string_view refusalKey;   // empty with no refusal
};
// Every gate with its refusal, in the order above.
const std::array<FeatureGateRow, 13>& FeatureGateTable();
const FeatureGateRow& featureGateRow(FeatureGate gate);

// The gate the guide asks before a guide type may show: 3 forge, 4 skills, 5 companions, 6 arena, 7 market,
// 8 skill level-up, 9 skill mastery, 10 fast fight, 11 hero-token tasks, 12 wings; none for 1, 2 and above 12.
std::optional<FeatureGate> gateForGuideType(int guideType);

// The run builder: the run's frame asks these gates about the run's player (nothing is open before login).
class Run;
