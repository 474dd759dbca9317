#pragma once
// The guild war's record `UserFamilyBattleInfo` (the last "union/khbattleinfo" reply whose war is not closed) and
// the rules that the war's screens share: the knockout bracket of 32 guilds over five rounds (match keys, places,
// winners, the champion, one guild's history, the standings' sections), the next round's date and countdown, the
// inspire figures and refusals, the three war teams and their moves, and the list geometry.
//
// The bracket and every list come from the server: a missing round, match or side reads as undecided or empty,
// never as a fault.
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/types.h"

namespace guildwar {

// `current_battle` of a closed war (such a reply is never stored) and of the ranking phase.
inline constexpr int kWarClosed = 999;
inline constexpr int kRankingPhase = 0;
inline constexpr int kRounds = 5;
inline constexpr int kSlots = 32;
// Inspires a guild may buy for one round.
inline constexpr int kInspireMax = 5;
// Placement codes of last season that have a text.
inline constexpr int kPlacementCodes = 8;
// Rows of the lists and rewards.
inline constexpr float kListRowHeight = 43;
inline constexpr float kListRowWidth = 494;
inline constexpr float kRewardRowHeight = 320;
inline constexpr int kRewardTiers = 7;
inline constexpr size_t kRewardItemsShown = 3;
// The most rows a list of the war draws from server data (the guild ranking, a team, a side of a fight): a war
// has 32 guilds and a guild at most 40 members, so no real list comes near it, and a broken or hostile list
// costs no more than this many rows.
inline constexpr size_t kMaxListRows = 200;

// Guild places of round r (1..5): 32, 16, 8, 4, 2; its matches are half as many.
int placesOf(int round);
// The key of match i (from 1) of round r: 100 x places + i, in decimal ("3201", "1601", "201").
std::string matchKey(int round, int match);

// Place i of round r plays on side 1 of match ceil(i/2) when i is odd, on side 2 when it is even.
struct Place {
  std::string key;
  bool side1 = true;
};
Place placeOf(int round, int place);

// A match's side: its guild id (0 when missing) and name ("" marks an empty place).
int64_t sideId(const nlohmann::json& match, bool side1);
std::string sideName(const nlohmann::json& match, bool side1);
// The match of that key in a bracket map, or null.
const nlohmann::json* matchOf(const nlohmann::json& matrix, const std::string& key);
// `win_id` of a match, 0 while undecided.
int64_t winnerOf(const nlohmann::json& match);
// Whether the guild of place i of round r won its match (decided, and the winner is that side's id).
bool placeWon(const nlohmann::json& matrix, int round, int place);
// Whether round r is in the map: round 1 always, a later round when its first match key is present.
bool roundPresent(const nlohmann::json& matrix, int round);
// The champion's name once the final is decided.
std::optional<std::string> championOf(const nlohmann::json& matrix);

// One guild's matches in this war, in round order: the rounds whose match on the guild's way from slot t
// (1..32) is present, decided and has the guild (found by name) on one side.
struct HistoryEntry {
  int round = 0;
  std::string key;
};
std::vector<HistoryEntry> historyOf(const nlohmann::json& matrix, int slot, const std::string& name);

// The standings list of a season from the top: the final, then rounds 4, 3, 2, 1, each a header followed by its
// decided matches in key order; a round without a decided match is left out.
struct StandingSection {
  int round = 0;
  std::vector<std::string> keys;
};
std::vector<StandingSection> standingSections(const nlohmann::json& matrix);
// The rows of those sections (a header each, and one per match).
size_t standingRows(const std::vector<StandingSection>& sections);

// `next_date` ("YYYY-MM-DD HH:MM:SS") read by its fixed positions as a device-local time, in seconds; none when
// it is not of that form.
std::optional<double> parseWarDate(const std::string& text);
// The date as the round line shows it: "MM-DD HH:MM:SS"; "" when it is not of that form.
std::string shortWarDate(const std::string& text);
// Whole days, hours, minutes and seconds of t seconds (negative counts as 0).
struct Dhms {
  int64_t days = 0, hours = 0, minutes = 0, seconds = 0;
};
Dhms splitSeconds(double t);

// The inspire count of the guild (its id as text in `inspires` of `info`), 0 when it has none.
int inspireCount(const nlohmann::json& battleInfo, const nlohmann::json& guildId);
// The figures the page shows for n inspires: hit bonus 10n %, HP bonus 20n %, the count, and the value 10n + 50.
struct InspireFigures {
  int64_t hit = 0, hp = 0, count = 0, value = 0;
};
InspireFigures inspireFigures(int64_t n);
// What an inspire reply reports: the guild's new count and the premium currency it cost; none when either is
// not a number (a count below 0 or a negative cost included), so a broken reply changes nothing.
struct InspireResult {
  int count = 0;
  double spent = 0;
};
std::optional<InspireResult> inspireResultOf(const nlohmann::json& data);
// Writes the guild's count into `inspires` of `info` of the war record, making either a map first when it is not
// one (an empty map often comes as an empty list).
void storeInspireCount(nlohmann::json& battleInfo, const std::string& guildId, int count);

// Why an inspire is refused on the device, tested in this order: not a leader or vice leader, no fight in this
// round, the count at its limit.
enum class InspireRefusal { NotLeader, NotInBattle, AtLimit };
std::optional<InspireRefusal> inspireRefusal(int myPosition, bool inBattle, std::optional<int> count);

// The members of teams 1..3 (`union_battle_team`), each in the member list's order; members of no team are in
// none. Indexes into `members`.
std::array<std::vector<size_t>, 3> teamsOf(const nlohmann::json& members);
// A team move reply {from, pid, team}: the member and the team it went to, and the team it left (none when the
// reply does not say); none at all when the member or a team 1..3 to go to is missing.
struct TeamMoveResult {
  std::string pid;
  int team = 0;
  std::optional<int> from;
};
std::optional<TeamMoveResult> teamMoveOf(const nlohmann::json& data);

// The two moves a row of team k (1..3) offers: their captions and target teams.
struct TeamMove {
  const char* caption;
  int to;
};
std::array<TeamMove, 2> movesOf(int team);

// The team list's geometry: an area 530 high; content max(530, 140n + 10) high, opened at its top; member j's
// bottom edge 140j below the content's top, so the first member stands at the top of the area however few there
// are; the list moves only when 140n reaches the area.
inline constexpr float kTeamArea = 530;
inline constexpr float kTeamRow = 140;
float teamContentHeight(size_t n);
float teamRowBottom(size_t n, size_t j);
bool teamListScrolls(size_t n);

// The bracket's size: 554 x 624 in the "VEX" edition, else 580 x 660.
engine::Size bracketSize(const std::string& edition);

// The text key of a placement code of last season, none for 0 and codes above 8.
std::optional<std::string> placementKey(int64_t code);

}  // namespace guildwar
