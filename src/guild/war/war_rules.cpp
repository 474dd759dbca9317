/*
 * Reads the guild war's JSON and turns it into values that screens can draw. Bracket questions go
 * through one path: a round and a place give a match key, the key finds the match, and the
 * winner's id is compared with the ids of its two sides. Missing data turns into 0, an empty
 * string or no value along the way. The functions share no state; the one that writes an inspire
 * count changes the record passed to it, and the others only read.
 */
#include "guild/war/war_rules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>

#include "core/net/json_access.h"

using nlohmann::json;

namespace guildwar {

namespace {

// Places 1 and 2 give 1, places 3 and 4 give 2. The same number is the winner's place in the next
// round.
int halfUp(int i) { return (i + 1) / 2; }

// Digits at [from, from + n) of the text, or none.
std::optional<int> digitsAt(const std::string& text, size_t from, size_t n) {
  int value = 0;
  for (size_t k = from; k < from + n; ++k) {
    if (k >= text.size() || !std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
    value = value * 10 + (text[k] - '0');
  }
  return value;
}

bool warDateShaped(const std::string& text) {
  if (text.size() != 19) return false;
  for (size_t k : {4u, 7u}) {
    if (text[k] != '-') return false;
  }
  if (text[10] != ' ' || text[13] != ':' || text[16] != ':') return false;
  // Digits are checked but not ranges: a month of 13 passes here, and mktime carries it into the
  // next year.
  for (auto [from, n] : {std::pair<size_t, size_t>{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}})
    if (!digitsAt(text, from, n)) return false;
  return true;
}

}  // namespace

// Round 1 gives 1 << 5 = 32 and round 5 gives 2. A round outside the range gives 0, so loops over
// its matches do not run.
int placesOf(int round) { return round < 1 || round > kRounds ? 0 : 1 << (6 - round); }

std::string matchKey(int round, int match) { return std::to_string(100 * placesOf(round) + match); }

// Place 5 of round 1 is side 1 of match 3, key "3203"; place 6 is side 2 of the same match.
Place placeOf(int round, int place) { return {matchKey(round, halfUp(place)), place % 2 == 1}; }

int64_t sideId(const json& match, bool side1) { return jsonx::integerOr<int64_t>(match, side1 ? "id1" : "id2", 0); }

std::string sideName(const json& match, bool side1) { return jsonx::textOrNumber(match, side1 ? "name1" : "name2"); }

const json* matchOf(const json& matrix, const std::string& key) {
  const json* m = jsonx::member(matrix, key);
  return m && m->is_object() ? m : nullptr;
}

int64_t winnerOf(const json& match) { return jsonx::integerOr<int64_t>(match, "win_id", 0); }

bool placeWon(const json& matrix, int round, int place) {
  const Place p = placeOf(round, place);
  const json* m = matchOf(matrix, p.key);
  if (!m) return false;
  const int64_t win = winnerOf(*m);
  // Zero must be ruled out first: an undecided match whose side has no id would otherwise compare
  // 0 with 0 and count as won.
  return win != 0 && win == sideId(*m, p.side1);
}

bool roundPresent(const json& matrix, int round) {
  return round == 1 || (round <= kRounds && matchOf(matrix, matchKey(round, 1)) != nullptr);
}

std::optional<std::string> championOf(const json& matrix) {
  const json* final = matchOf(matrix, matchKey(kRounds, 1));
  if (!final) return std::nullopt;
  const int64_t win = winnerOf(*final);
  if (win == 0) return std::nullopt;
  if (win == sideId(*final, true)) return sideName(*final, true);
  if (win == sideId(*final, false)) return sideName(*final, false);
  // A winner id that belongs to neither side names no champion.
  return std::nullopt;
}

std::vector<HistoryEntry> historyOf(const json& matrix, int slot, const std::string& name) {
  std::vector<HistoryEntry> out;
  int s = slot;
  for (int round = 1; round <= kRounds; ++round) {
    const std::string key = matchKey(round, halfUp(s));
    // The slot steps forward before any skip, so a missing match does not shift later rounds. Slot
    // 13 runs through matches 7, 4, 2, 1 and 1, that is "3207", "1604", "802", "401" and "201".
    s = halfUp(s);
    const json* m = matchOf(matrix, key);
    if (!m || winnerOf(*m) == 0) continue;
    // The path goes on to the final even after the guild is knocked out; the name test drops the
    // later matches that other guilds play.
    if (name == sideName(*m, true) || name == sideName(*m, false)) out.push_back({round, key});
  }
  return out;
}

std::vector<StandingSection> standingSections(const json& matrix) {
  std::vector<StandingSection> out;
  for (int round = kRounds; round >= 1; --round) {
    if (!roundPresent(matrix, round)) continue;
    StandingSection section{round, {}};
    for (int i = 1; i <= placesOf(round) / 2; ++i) {
      const std::string key = matchKey(round, i);
      if (const json* m = matchOf(matrix, key); m && winnerOf(*m) != 0) section.keys.push_back(key);
    }
    if (!section.keys.empty()) out.push_back(std::move(section));
  }
  return out;
}

size_t standingRows(const std::vector<StandingSection>& sections) {
  size_t rows = 0;
  for (const StandingSection& s : sections) rows += 1 + s.keys.size();
  return rows;
}

std::optional<double> parseWarDate(const std::string& text) {
  if (!warDateShaped(text)) return std::nullopt;
  std::tm when{};
  // std::tm counts years from 1900 and months from 0. The optionals hold values because the shape
  // check has read the same positions.
  when.tm_year = *digitsAt(text, 0, 4) - 1900;
  when.tm_mon = *digitsAt(text, 5, 2) - 1;
  when.tm_mday = *digitsAt(text, 8, 2);
  when.tm_hour = *digitsAt(text, 11, 2);
  when.tm_min = *digitsAt(text, 14, 2);
  when.tm_sec = *digitsAt(text, 17, 2);
  // A negative value lets mktime work out whether daylight saving time applies on that date.
  when.tm_isdst = -1;
  const std::time_t t = std::mktime(&when);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<double>(t);
}

std::string shortWarDate(const std::string& text) { return warDateShaped(text) ? text.substr(5) : std::string(); }

Dhms splitSeconds(double t) {
  // NaN, infinity and negative times become 0 before the cast to an integer. 93784.9 drops its
  // fraction and splits into 1 day, 2 hours, 3 minutes and 4 seconds.
  const int64_t total = t > 0 && std::isfinite(t) ? static_cast<int64_t>(std::floor(t)) : 0;
  Dhms out;
  out.days = total / 86400;
  out.hours = (total - 86400 * out.days) / 3600;
  out.minutes = (total - 86400 * out.days - 3600 * out.hours) / 60;
  out.seconds = total % 60;
  return out;
}

int inspireCount(const json& battleInfo, const json& guildId) {
  const json& inspires = jsonx::objectOrEmpty(jsonx::objectOrEmpty(battleInfo, "info"), "inspires");
  const std::string key = jsonx::textOrNumber(guildId);
  return key.empty() ? 0 : jsonx::integerOr<int>(inspires, key, 0);
}

std::optional<InspireResult> inspireResultOf(const json& data) {
  const std::optional<int> count = jsonx::integer<int>(data, "inspire");
  const std::optional<double> spent = jsonx::number(data, "use_num");
  if (!count || *count < 0 || !spent || !std::isfinite(*spent) || *spent < 0) return std::nullopt;
  return InspireResult{*count, *spent};
}

void storeInspireCount(json& battleInfo, const std::string& guildId, int count) {
  if (guildId.empty()) return;
  if (!battleInfo.is_object()) battleInfo = json::object();
  // Indexing a map by an absent key inserts null, which the next test replaces with a map. A list
  // has to be replaced as well, because indexing it by a string throws.
  json& info = battleInfo["info"];
  if (!info.is_object()) info = json::object();
  json& inspires = info["inspires"];
  if (!inspires.is_object()) inspires = json::object();
  inspires[guildId] = count;
}

std::optional<TeamMoveResult> teamMoveOf(const json& data) {
  TeamMoveResult move;
  move.pid = jsonx::textOrNumber(data, "pid");
  const std::optional<int> team = jsonx::integer<int>(data, "team");
  if (move.pid.empty() || !team || *team < 1 || *team > 3) return std::nullopt;
  move.team = *team;
  // A bad origin is dropped without rejecting the move; only the member and the target team are
  // required.
  if (const std::optional<int> from = jsonx::integer<int>(data, "from"); from && *from >= 1 && *from <= 3)
    move.from = *from;
  return move;
}

InspireFigures inspireFigures(int64_t n) { return {10 * n, 20 * n, n, 10 * n + 50}; }

// The first failing test decides the reason. An unknown count does not refuse, so the limit then
// rests with the server.
std::optional<InspireRefusal> inspireRefusal(int myPosition, bool inBattle, std::optional<int> count) {
  if (myPosition > 10) return InspireRefusal::NotLeader;
  if (!inBattle) return InspireRefusal::NotInBattle;
  if (count && *count >= kInspireMax) return InspireRefusal::AtLimit;
  return std::nullopt;
}

std::array<std::vector<size_t>, 3> teamsOf(const json& members) {
  std::array<std::vector<size_t>, 3> teams;
  if (!members.is_array()) return teams;
  for (size_t i = 0; i < members.size(); ++i) {
    const int team = jsonx::integerOr<int>(members[i], "union_battle_team", 0);
    if (team >= 1 && team <= 3) teams[static_cast<size_t>(team - 1)].push_back(i);
  }
  return teams;
}

std::array<TeamMove, 2> movesOf(int team) {
  switch (team) {
    case 1:
      return {TeamMove{"union_battle_10", 2}, TeamMove{"union_battle_11", 3}};
    case 2:
      return {TeamMove{"union_battle_9", 1}, TeamMove{"union_battle_11", 3}};
    // Team 3 lands here, as does any other number.
    default:
      return {TeamMove{"union_battle_9", 1}, TeamMove{"union_battle_10", 2}};
  }
}

// Three members need 430 and get the full 530; four get 570.
float teamContentHeight(size_t n) { return std::max(kTeamArea, kTeamRow * static_cast<float>(n) + 10); }
// j counts from 1: with four members the first row's bottom is at 430 and the last at 10, which
// leaves the spare 10 under the list.
float teamRowBottom(size_t n, size_t j) { return teamContentHeight(n) - kTeamRow * static_cast<float>(j); }
bool teamListScrolls(size_t n) { return kTeamRow * static_cast<float>(n) >= kTeamArea; }

engine::Size bracketSize(const std::string& edition) {
  return edition == "VEX" ? engine::Size{554, 624} : engine::Size{580, 660};
}

std::optional<std::string> placementKey(int64_t code) {
  if (code < 1 || code > kPlacementCodes) return std::nullopt;
  return "guild_war_cell_desc_" + std::to_string(code);
}

}  // namespace guildwar
