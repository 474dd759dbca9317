/*
 * Plays the guild war as a timed knockout kept in state.guildWar. runGuildWarSeason turns the
 * clock into a phase number and draws or fights the rounds that have come due, so the bracket
 * moves only when it is called; guildWarRequest calls it before it answers a guild member. All
 * rounds share one JSON matrix: drawRound writes pairings from the earlier round's win_id values
 * and fightRound fills in the winners. The requests then read that bracket, move members between
 * teams or sell inspires that raise a guild's odds.
 */
#include "devserver/guild_war_service.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "devserver/game_service.h"
#include "devserver/guild_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr int kRounds = 5;
// Sign-up, five rounds, the finished bracket: then the next season.
constexpr int kSeasonRounds = 7;
constexpr const char* kFiller = "guild_war_filler";

const char* const kClanNames[] = {"Ash", "Birch", "Cinder", "Dawn", "Elm", "Frost", "Gale", "Hollow",
                                  "Iris", "Jade", "Kestrel", "Lark", "Moss", "North", "Oak", "Pine",
                                  "Quartz", "Raven", "Stone", "Thorn", "Umber", "Vale", "Willow", "Yew",
                                  "Zephyr", "Amber", "Brook", "Crow", "Dune", "Ember", "Fern", "Glen"};

// The size of the field at a round: 32 in round 1, 16 in round 2, down to 2 in round 5. Half of it
// is the number of matches.
int places(int round) { return 1 << (6 - round); }
// Joins the field size and the match number: match 3 of round 2 is 100 * 16 + 3, "1603", and the
// final is "201". Writers and readers of the matrix must both build their keys here.
std::string key(int round, int match) { return std::to_string(100 * places(round) + match); }

std::string wallClock(double t) {
  const std::time_t when = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

double guildPower(const json& guild) {
  double p = 0;
  for (const json& m : guild.value("member", json::array())) p += num(m, "power");
  return p;
}

json* localGuild(DevState& state, int64_t id) {
  for (json& g : state.guildWorld.guilds)
    if (g["info"].value("id", int64_t{0}) == id) return &g;
  return nullptr;
}

// The entrants of a new season: every local guild with members, then generated ones, strongest first.
json drawEntrants(DevState& state, Rng& rng) {
  json list = json::array();
  for (json& g : state.guildWorld.guilds) {
    if (g.value("member", json::array()).empty() || list.size() >= kWarEntrants) continue;
    list.push_back({{"id", g["info"]["id"]}, {"name", g["info"]["name"]}, {"total_power", guildPower(g)}});
  }
  // Fills the list to exactly 32, which drawRound expects. With 2 local guilds, k runs from 0 to
  // 29 and the ids from 9001 to 9030.
  for (int k = 0; list.size() < kWarEntrants; ++k)
    list.push_back({{"id", kWarGuildIdBase + k},
                    {"name", std::string(kClanNames[k % 32]) + " Clan"},
                    {"total_power", 2000 + 500 * rng.range(0, 40)}});
  // drawRound takes the index as the seed, so the order matters. The sort is stable: at equal
  // power a local guild stays ahead of a generated one.
  std::stable_sort(list.begin(), list.end(),
                   [](const json& a, const json& b) { return num(a, "total_power") > num(b, "total_power"); });
  return list;
}

const json* entrant(const GuildWarWorld& war, int64_t id) {
  for (const json& e : war.entrants)
    if (e.value("id", int64_t{0}) == id) return &e;
  return nullptr;
}

json side(const json* e) { return e ? *e : json{{"id", 0}, {"name", ""}}; }

void putMatch(json& matrix, int round, int match, const json& a, const json& b) {
  matrix[key(round, match)] = {{"id1", a.value("id", int64_t{0})}, {"name1", a.value("name", std::string())},
                               {"id2", b.value("id", int64_t{0})}, {"name2", b.value("name", std::string())},
                               {"win_id", 0}};
}

void drawRound(GuildWarWorld& war, int round) {
  if (round == 1) {
    // The strongest meets the weakest: seed i against seed 33 - i.
    for (int m = 1; m <= 16; ++m) {
      const size_t a = static_cast<size_t>(m - 1), b = static_cast<size_t>(kWarEntrants - m);
      putMatch(war.matrix, 1, m, war.entrants[a], war.entrants[b]);
    }
  } else {
    for (int m = 1; m <= places(round) / 2; ++m) {
      json winners[2];
      for (int s = 0; s < 2; ++s) {
        // Match m takes the winners of matches 2m - 1 and 2m: match 3 of round 2 pairs those of
        // matches 5 and 6. Without a win_id there the side comes out empty, with id 0.
        const json& before = war.matrix[key(round - 1, 2 * m - 1 + s)];
        const int64_t win = before.value("win_id", int64_t{0});
        winners[s] = side(entrant(war, win));
      }
      putMatch(war.matrix, round, m, winners[0], winners[1]);
    }
  }
  war.roundsDrawn = round;
}

// One side's fighters of team t: the guild's members in that team, or a filler line.
json fightersOf(DevState& state, const json& match, bool side1, int team, Rng& rng) {
  json list = json::array();
  const int64_t id = match.value(side1 ? "id1" : "id2", int64_t{0});
  if (json* guild = localGuild(state, id)) {
    for (const json& m : (*guild)["member"])
      if (m.value("union_battle_team", 0) == team)
        list.push_back({{"uid", m["uid"]}, {"name", m["name"]}, {"kill", rng.range(0, 5)}, {"score", rng.range(10, 99)}});
  } else {
    const std::string name = match.value(side1 ? "name1" : "name2", std::string());
    // The numbering runs on across the teams: team 2 of "Ash Clan" gets Ash 4, Ash 5 and Ash 6.
    for (int k = 1; k <= 3; ++k)
      list.push_back({{"name", name.substr(0, name.find(' ')) + " " + std::to_string(3 * (team - 1) + k)},
                      {"kill", rng.range(0, 5)},
                      {"score", rng.range(10, 99)}});
  }
  if (list.empty()) list.push_back({{"uid", 0}, {"name", kFiller}, {"kill", 0}, {"score", 0}});
  return list;
}

void fightRound(DevState& state, int round) {
  GuildWarWorld& war = state.guildWar;
  Rng rng(war.rng);
  for (int m = 1; m <= places(round) / 2; ++m) {
    json& match = war.matrix[key(round, m)];
    const int64_t a = match.value("id1", int64_t{0}), b = match.value("id2", int64_t{0});
    // One empty side gives the other the win without a fight or a blog; with two, win_id is 0 and
    // the next round gets an empty side as well.
    if (a == 0 || b == 0) {
      match["win_id"] = a != 0 ? a : b;
      continue;
    }
    // Uses the power total taken when the season began, so members who grow later do not change
    // it. Each inspire adds a tenth: 6000 with 5 inspires counts as 9000.
    auto strength = [&](int64_t id) {
      const json* e = entrant(war, id);
      return (e ? num(*e, "total_power", 1) : 1) * (1 + 0.1 * num(war.inspires, std::to_string(id).c_str()));
    };
    const double pa = strength(a), pb = strength(b);
    json blog = json::array();
    int won = 0;
    // Three fights at the same odds, and two wins take the match: 9000 against 3000 gives 0.75 for
    // each fight. The kills and scores in the logs are rolled apart and do not affect the result.
    for (int t = 1; t <= 3; ++t) {
      const bool first = rng.chance(pa / (pa + pb));
      won += first ? 1 : 0;
      blog.push_back({{"status", first ? 1 : 0},
                      {"self_log", fightersOf(state, match, true, t, rng)},
                      {"vs_log", fightersOf(state, match, false, t, rng)}});
    }
    match["blog"] = blog;
    match["win_id"] = won >= 2 ? a : b;
  }
  war.inspires = json::object();
  war.roundsFought = round;
}

// Placement codes of a finished season: 1 champion, 2 runner-up, 3 semi-finals, 4 quarter-finals, 5 round of 16,
// 6 round of 32.
json placements(const GuildWarWorld& war) {
  json out = json::object();
  for (int round = 1; round <= kRounds; ++round)
    for (int m = 1; m <= places(round) / 2; ++m) {
      const json& match = war.matrix.value(key(round, m), json::object());
      const int64_t win = match.value("win_id", int64_t{0});
      for (const char* id : {"id1", "id2"}) {
        const int64_t g = match.value(id, int64_t{0});
        if (g == 0) continue;
        // Later rounds overwrite earlier ones, so a guild keeps the code of its last round: a
        // loser in round 1 gets 7 - 1 = 6, the losing finalist 7 - 5 = 2.
        out[std::to_string(g)] = g == win && round == kRounds ? 1 : 7 - round;
      }
    }
  return out;
}

// Whole rounds since the season began: 0 is sign-up, round r is drawn in phase r and fought in
// phase r + 1, and 7 or more means the season is over. 1500 seconds in gives 2.
int phaseAt(const GuildWarWorld& war, double now) {
  return static_cast<int>(std::floor((now - war.seasonStart) / kWarRoundSeconds));
}

void startSeason(DevState& state, double start) {
  GuildWarWorld& war = state.guildWar;
  Rng rng(war.rng);
  war.seasonStart = start;
  war.entrants = drawEntrants(state, rng);
  war.matrix = json::object();
  war.inspires = json::object();
  war.roundsDrawn = war.roundsFought = 0;
}

// Finds the guild's match in the round that is drawn but not yet fought. Null during sign-up,
// after the final and for a guild already knocked out, which also bars it from inspires.
json* ownMatch(GuildWarWorld& war, int64_t guildId) {
  if (war.roundsDrawn == 0 || war.roundsDrawn == war.roundsFought) return nullptr;
  for (int m = 1; m <= places(war.roundsDrawn) / 2; ++m) {
    json& match = war.matrix[key(war.roundsDrawn, m)];
    if (match.value("id1", int64_t{0}) == guildId || match.value("id2", int64_t{0}) == guildId) return &match;
  }
  return nullptr;
}

json tier(int n) {
  const double scale = 8 - n;
  json leader = json::array({{{"prop_id", 100002}, {"amount", 50000 * scale}}, {{"prop_id", 100302}, {"amount", scale}}});
  json member = json::array({{{"prop_id", 100002}, {"amount", 20000 * scale}}});
  if (n <= 2) leader.push_back({{"prop_id", 110003}, {"amount", 100 * scale}});
  if (n <= 4) member.push_back({{"prop_id", 100301}, {"amount", scale}});
  return {{"leader_items", leader}, {"member_items", member}};
}

}  // namespace

double warInspirePrice(int n) { return 10.0 * n + 50; }

bool isGuildWarRequest(const std::string& name) {
  return name == "union/khbattleinfo" || name == "union/battleteam" || name == "union/khubinspire" ||
         name == "union/khubaward";
}

void runGuildWarSeason(DevState& state, double now) {
  GuildWarWorld& war = state.guildWar;
  if (war.seasonStart <= 0) startSeason(state, now);
  for (;;) {
    const int phase = phaseAt(war, now);
    // The two counters keep draws and fights in strict turn, and a repeated call in the same phase
    // does nothing. A first call in phase 3 draws 1, fights 1, draws 2, fights 2 and draws 3.
    for (int r = 1; r <= kRounds; ++r) {
      if (phase >= r && war.roundsDrawn < r && war.roundsFought == r - 1) drawRound(war, r);
      if (phase >= r + 1 && war.roundsFought < r && war.roundsDrawn >= r) fightRound(state, r);
    }
    if (phase < kSeasonRounds) return;
    war.matrixPre = war.matrix;
    war.lastPos = placements(war);
    // The next season starts 4200 seconds after this one did, not at now, so a long idle time is
    // played through season by season. The bracket must be archived first, because startSeason
    // empties it.
    startSeason(state, war.seasonStart + kSeasonRounds * kWarRoundSeconds);
  }
}

json guildWarRequest(DevState& state, Account& account, const std::string& name, const SignedForm& form, double now) {
  json* guild = guildOfAccount(state, account);
  if (!guild) return envelope(codes::kGuildRefused, "not in a guild");
  runGuildWarSeason(state, now);
  GuildWarWorld& war = state.guildWar;
  const int64_t guildId = (*guild)["info"].value("id", int64_t{0});
  const std::string gid = std::to_string(guildId);
  json& me = *memberOfAccount(state, account);
  const int myPosition = static_cast<int>(num(me, "position", 100));

  if (name == "union/khbattleinfo") {
    placeInTeams(*guild);
    const int phase = std::min(phaseAt(war, now), kSeasonRounds - 1);
    const int current = std::min(phase, kRounds);
    // The next change on the clock: 1500 seconds in, phase 2, gives start + 1800. In phase 6 it is
    // the start of the next season.
    const double next = war.seasonStart + kWarRoundSeconds * (phase == 0 ? 1 : phase + 1);
    json* mine = ownMatch(war, guildId);
    json enemy = json::object();
    if (mine) {
      const bool first = (*mine).value("id1", int64_t{0}) == guildId;
      const json* e = entrant(war, (*mine).value(first ? "id2" : "id1", int64_t{0}));
      enemy = {{"total_power", e ? num(*e, "total_power") : 0}};
    }
    json info = {{"current_battle", current},
                 {"matrix", war.matrix},
                 {"matrix_pre", war.matrixPre},
                 {"last_pos", war.lastPos},
                 {"next_date", wallClock(next)},
                 {"inspires", war.inspires}};
    // my_union is summed from the members as they are now, while enemy_union and unionList carry
    // the totals from the season's start.
    return envelope(codes::kOk, "ok",
                    {{"info", info},
                     {"my_union", {{"total_power", guildPower(*guild)}}},
                     {"enemy_union", enemy},
                     {"is_in_battle", mine ? 1 : 0},
                     {"unionList", war.entrants}});
  }
  if (name == "union/battleteam") {
    auto pid = formInteger(form, "pid");
    auto team = formInteger(form, "team");
    json* member = nullptr;
    for (json& m : (*guild)["member"])
      if (pid && m.value("uid", int64_t{0}) == *pid) member = &m;
    const bool mayMove = member && (myPosition <= 10 || member == &me);
    // A missing or unknown pid leaves member null and ends here too, so *member and *pid can be
    // used below. The refusal is a kOk envelope with status 1, not an error code.
    if (!team || *team < 1 || *team > 3 || !mayMove) return envelope(codes::kOk, "ok", {{"status", 1}});
    const int from = (*member).value("union_battle_team", 0);
    (*member)["union_battle_team"] = *team;
    return envelope(codes::kOk, "ok", {{"from", from}, {"pid", *pid}, {"team", *team}});
  }
  if (name == "union/khubinspire") {
    const int bought = static_cast<int>(num(war.inspires, gid.c_str()));
    if (myPosition > 10 || !ownMatch(war, guildId) || bought >= kWarInspireMax)
      return envelope(codes::kWarRefused, "no inspire now");
    json& self = account.document["info"];
    // Inspires are counted for the guild but paid by the member who asks. The five of one round
    // cost 50, 60, 70, 80 and 90; fightRound then clears the count.
    const double price = warInspirePrice(bought);
    if (num(self, "cash") < price) return envelope(codes::kNotEnoughCash, "not enough cash");
    self["cash"] = num(self, "cash") - price;
    war.inspires[gid] = bought + 1;
    return envelope(codes::kOk, "ok", {{"inspire", bought + 1}, {"use_num", price}});
  }
  json awards = json::array();
  for (int n = 1; n <= 7; ++n) awards.push_back(tier(n));
  return envelope(codes::kOk, "ok", {{"awards", awards}});
}

}  // namespace devserver
