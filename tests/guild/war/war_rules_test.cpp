/*
 * Checks the guild war rules as plain functions over JSON records. The bracket tests share one
 * source: `bracket` plays a 32-guild tournament to a chosen round, and place results, the
 * champion, guild histories and standings are read back from that matrix. The remaining tests
 * cover dates and countdowns, inspire figures and refusals, team lists and page measures. Many of
 * them walk a table of inputs with expected results and stream the input into the failure message,
 * so a failing row can be told from its neighbours.
 */
#include "guild/war/war_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using nlohmann::json;
using namespace guildwar;

// A `win_id` of 0 stands for a match without a winner yet; otherwise it repeats the id of the
// winning side.
json match(int64_t id1, const std::string& name1, int64_t id2, const std::string& name2, int64_t win) {
  return {{"id1", id1}, {"name1", name1}, {"id2", id2}, {"name2", name2}, {"win_id", win}};
}

// A bracket of 32 guilds (ids 1..32, named "G1".."G32") fought up to `rounds`, the lower id winning every match.
json bracket(int rounds) {
  json m = json::object();
  std::vector<int64_t> alive;
  for (int64_t i = 1; i <= 32; ++i) alive.push_back(i);
  // Each round pairs the survivors in order, so with the lower id winning the fields are 1..32,
  // then 1, 3, 5..., then 1, 5, 9..., then 1, 9, 17, 25, and the final is 1 against 17.
  for (int r = 1; r <= 5; ++r) {
    std::vector<int64_t> next;
    for (size_t k = 0; k < alive.size(); k += 2) {
      const int64_t a = alive[k], b = alive[k + 1];
      const bool fought = r <= rounds;
      m[matchKey(r, static_cast<int>(k / 2 + 1))] =
          match(a, "G" + std::to_string(a), b, "G" + std::to_string(b), fought ? std::min(a, b) : 0);
      next.push_back(std::min(a, b));
    }
    // The round after the last fought one is still written, with `win_id` 0, before the loop
    // stops. So bracket(3) holds an undecided round 4 and no final, and bracket(0) holds round 1
    // alone.
    if (r > rounds) break;
    alive = next;
  }
  return m;
}

// A key is the number of places in the round followed by the two-digit match number; odd places
// are side 1. Round 3, place 8 is thus side 2 of match 4 among 8 places: "804".
TEST(GuildWarBracket, KeysAndPlacesFollowThePlaceRule) {
  struct Row {
    int round, place;
    const char* key;
    bool side1;
  };
  const Row rows[] = {{1, 1, "3201", true},  {1, 2, "3201", false}, {1, 31, "3216", true}, {1, 32, "3216", false},
                      {2, 3, "1602", true},  {3, 8, "804", false},  {4, 3, "402", true},   {5, 2, "201", false}};
  for (const Row& r : rows) {
    const Place p = placeOf(r.round, r.place);
    EXPECT_EQ(p.key, r.key) << r.round << "/" << r.place;
    EXPECT_EQ(p.side1, r.side1) << r.round << "/" << r.place;
  }
  EXPECT_EQ(placesOf(1), 32);
  EXPECT_EQ(placesOf(5), 2);
  // Past the final there are no places, although halving 2 once more would give 1.
  EXPECT_EQ(placesOf(6), 0);
}

TEST(GuildWarBracket, TheWinnerOfEachRoundAndTheChampion) {
  struct Row {
    int fought;
    int round, place;
    bool won;
  };
  const json three = bracket(3);
  const json all = bracket(5);
  const Row rows[] = {{3, 1, 1, true},  {3, 1, 2, false}, {3, 2, 1, true},  {3, 3, 1, true},
                      {3, 3, 2, false}, {3, 4, 1, false}, {5, 4, 1, true},  {5, 5, 1, true},
                      {5, 5, 2, false}, {5, 1, 32, false}, {5, 1, 31, true}};
  // Rows may only say 3 or 5 rounds fought: any figure but 3 reads the full bracket.
  for (const Row& r : rows)
    EXPECT_EQ(placeWon(r.fought == 3 ? three : all, r.round, r.place), r.won) << r.fought << " " << r.round << "/" << r.place;
  EXPECT_TRUE(roundPresent(three, 4)) << "drawn, not fought";
  EXPECT_FALSE(roundPresent(bracket(0), 2));
  EXPECT_TRUE(roundPresent(json::object(), 1)) << "round 1 always counts";
  EXPECT_EQ(championOf(three), std::nullopt);
  EXPECT_EQ(championOf(all), "G1");
  json other = all;
  // Handing the final to its second side shows that the champion comes from `win_id` and not from
  // side 1; that side is guild 17, the survivor of the lower half.
  other["201"]["win_id"] = other["201"]["id2"];
  EXPECT_EQ(championOf(other), "G17");
}

// Places 1 and 2 share match "3201", places 3 and 4 the text under "3202", and place 5 belongs to
// the absent "3203". Malformed records must read as not won instead of throwing.
TEST(GuildWarBracket, AMatchWithAnEmptySideOrMissingRoundsReadsAsUndecided) {
  json m = {{"3201", match(7, "Solo", 0, "", 7)}, {"3202", "not a match"}};
  EXPECT_TRUE(placeWon(m, 1, 1));
  EXPECT_FALSE(placeWon(m, 1, 2)) << "an empty place never wins";
  EXPECT_FALSE(placeWon(m, 1, 3)) << "a match that is no record";
  EXPECT_FALSE(placeWon(m, 1, 5)) << "a missing match";
  EXPECT_FALSE(placeWon(json(), 2, 1));
  EXPECT_EQ(championOf(json("nonsense")), std::nullopt);
}

TEST(GuildWarBracket, AGuildsHistoryIsFoundByNameRoundByRound) {
  const json all = bracket(5);
  EXPECT_EQ(historyOf(all, 1, "G1").size(), 5u) << "the champion";
  // A lost match counts as history too: G2 falls to G1 in round 1 and keeps that single entry.
  const std::vector<HistoryEntry> lost = historyOf(all, 2, "G2");
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].round, 1);
  EXPECT_EQ(lost[0].key, "3201");
  EXPECT_TRUE(historyOf(bracket(0), 1, "G1").empty()) << "the first match undecided";
  // G9 beats G10, G11 and G13, the last in match 2 of round 3. Its round 4 match against G1 is
  // drawn but undecided, so it adds no entry.
  const std::vector<HistoryEntry> semi = historyOf(bracket(3), 9, "G9");
  ASSERT_EQ(semi.size(), 3u);
  EXPECT_EQ(semi.back().key, "802");
}

TEST(GuildWarBracket, StandingsListTheDecidedMatchesFromTheFinalDown) {
  json partial = bracket(0);
  partial["3203"]["win_id"] = 5;
  partial["3216"]["win_id"] = 31;
  std::vector<StandingSection> s = standingSections(partial);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].round, 1);
  EXPECT_EQ(s[0].keys, (std::vector<std::string>{"3203", "3216"}));
  // Each section takes one heading row besides its matches: 1 + 2 here, and 5 + (16 + 8 + 4 + 2 +
  // 1) for the full bracket below.
  EXPECT_EQ(standingRows(s), 3u);

  s = standingSections(bracket(5));
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].round, 5);
  EXPECT_EQ(s[4].keys.size(), 16u);
  EXPECT_EQ(standingRows(s), 5u + 31u);

  json undecidedFinal = bracket(4);
  undecidedFinal["201"] = match(1, "G1", 17, "G17", 0);
  s = standingSections(undecidedFinal);
  EXPECT_EQ(s[0].round, 4) << "an undecided final adds nothing";
  EXPECT_TRUE(standingSections(json()).empty());
}

// The date is taken as local time, so the check goes back through localtime_r and holds in
// whichever time zone the test runs.
TEST(GuildWarCountdown, TheDateIsReadByItsPositionsAndSplitIntoDaysHoursMinutesSeconds) {
  const std::optional<double> t = parseWarDate("2026-12-27 05:06:07");
  ASSERT_TRUE(t);
  const std::time_t when = static_cast<std::time_t>(*t);
  std::tm local{};
  localtime_r(&when, &local);
  // std::tm counts years from 1900 and months from 0, so 126 is 2026 and 11 is December.
  EXPECT_EQ(local.tm_year, 126);
  EXPECT_EQ(local.tm_mon, 11);
  EXPECT_EQ(local.tm_mday, 27);
  EXPECT_EQ(local.tm_hour, 5);
  EXPECT_EQ(local.tm_sec, 7);
  // Refused in turn: nothing at all, a missing time, a wrong separator, a letter among the digits,
  // and a trailing character.
  for (const char* bad : {"", "2026-12-27", "2026-12-27T05:06:07", "2026-1x-27 05:06:07", "2026-12-27 05:06:07Z"})
    EXPECT_EQ(parseWarDate(bad), std::nullopt) << bad;
  EXPECT_EQ(shortWarDate("2026-12-27 05:06:07"), "12-27 05:06:07");
  EXPECT_EQ(shortWarDate("soon"), "");

  struct Row {
    double t;
    int64_t d, h, m, s;
  };
  // 90061 is 86400 + 3600 + 60 + 1, one of each unit. A moment already past gives zeros, not
  // negative parts.
  const Row rows[] = {{90061, 1, 1, 1, 1}, {59, 0, 0, 0, 59}, {0, 0, 0, 0, 0}, {-30, 0, 0, 0, 0}, {86400 * 3, 3, 0, 0, 0}};
  for (const Row& r : rows) {
    const Dhms x = splitSeconds(r.t);
    EXPECT_EQ(x.days, r.d) << r.t;
    EXPECT_EQ(x.hours, r.h) << r.t;
    EXPECT_EQ(x.minutes, r.m) << r.t;
    EXPECT_EQ(x.seconds, r.s) << r.t;
  }
}

TEST(GuildWarInspire, FiguresPricesAndRefusalsInTheirOrder) {
  struct Figures {
    int64_t n, hit, hp, value;
  };
  // Each inspire adds 10 to `hit`, 20 to `hp` and 10 to `value`, which starts at 50: five give 50,
  // 100 and 100.
  for (const Figures& f : {Figures{0, 0, 0, 50}, Figures{1, 10, 20, 60}, Figures{5, 50, 100, 100}}) {
    const InspireFigures x = inspireFigures(f.n);
    EXPECT_EQ(x.hit, f.hit);
    EXPECT_EQ(x.hp, f.hp);
    EXPECT_EQ(x.count, f.n);
    EXPECT_EQ(x.value, f.value);
  }
  struct Row {
    int position;
    bool inBattle;
    std::optional<int> count;
    std::optional<InspireRefusal> refusal;
  };
  // Position is checked first, then the battle, then the limit of 5. The row with 100, false and 5
  // fails all three and must answer NotLeader; an unknown count does not refuse.
  const Row rows[] = {{0, true, 4, std::nullopt},
                      {10, true, std::nullopt, std::nullopt},
                      {100, true, 0, InspireRefusal::NotLeader},
                      {100, false, 5, InspireRefusal::NotLeader},
                      {0, false, 0, InspireRefusal::NotInBattle},
                      {0, true, 5, InspireRefusal::AtLimit},
                      {10, false, 9, InspireRefusal::NotInBattle}};
  for (const Row& r : rows) EXPECT_EQ(inspireRefusal(r.position, r.inBattle, r.count), r.refusal) << r.position;
  const json record = {{"info", {{"inspires", {{"5001", 3}}}}}};
  EXPECT_EQ(inspireCount(record, 5001), 3);
  EXPECT_EQ(inspireCount(record, "5001"), 3);
  EXPECT_EQ(inspireCount(record, 5002), 0);
  // An empty list in place of the `inspires` object must read as a count of 0.
  EXPECT_EQ(inspireCount({{"info", {{"inspires", json::array()}}}}, 5001), 0);
  EXPECT_EQ(inspireCount(json(), json()), 0);
}

TEST(GuildWarTeams, MembersGoToTheirTeamInListOrderAndEachTeamOffersTheOtherTwo) {
  const json members = json::array({{{"uid", 1}, {"union_battle_team", 2}},
                                    {{"uid", 2}, {"union_battle_team", 0}},
                                    {{"uid", 3}, {"union_battle_team", 2}},
                                    {{"uid", 4}, {"union_battle_team", 3}},
                                    {{"uid", 5}},
                                    {{"uid", 6}, {"union_battle_team", 7}}});
  // The lists hold indexes into `members`, not uids, and teams[0] is team 1. Uids 1 and 3
  // therefore show up as 0 and 2, while team 0, team 7 and a missing team go nowhere.
  const auto teams = teamsOf(members);
  EXPECT_TRUE(teams[0].empty());
  EXPECT_EQ(teams[1], (std::vector<size_t>{0, 2}));
  EXPECT_EQ(teams[2], (std::vector<size_t>{3}));
  EXPECT_TRUE(teamsOf(json("x"))[0].empty());
  struct Row {
    int team;
    const char* first;
    int firstTo;
    const char* second;
    int secondTo;
  };
  const Row rows[] = {{1, "union_battle_10", 2, "union_battle_11", 3},
                      {2, "union_battle_9", 1, "union_battle_11", 3},
                      {3, "union_battle_9", 1, "union_battle_10", 2}};
  for (const Row& r : rows) {
    const auto moves = movesOf(r.team);
    EXPECT_STREQ(moves[0].caption, r.first);
    EXPECT_EQ(moves[0].to, r.firstTo);
    EXPECT_STREQ(moves[1].caption, r.second);
    EXPECT_EQ(moves[1].to, r.secondTo);
  }
  struct Geometry {
    size_t n;
    float height, firstBottom;
    bool scrolls;
  };
  // The content never gets lower than 530, which three rows still fit; the fourth raises it to 570
  // and turns scrolling on. Row 1 hangs from the top, its bottom 140 below it: 530 - 390 and 570 -
  // 430.
  for (const Geometry& g : {Geometry{0, 530, 0, false}, Geometry{3, 530, 390, false}, Geometry{4, 570, 430, true}})
  {
    EXPECT_EQ(teamContentHeight(g.n), g.height) << g.n;
    // An empty list has no first row whose position could be asked for.
    if (g.n) {
      EXPECT_EQ(teamRowBottom(g.n, 1), g.firstBottom) << g.n;
    }
    EXPECT_EQ(teamListScrolls(g.n), g.scrolls) << g.n;
  }
}

// Only placements 1 to 8 have a text; the values just outside, 0 and 9, and a negative one give
// none.
TEST(GuildWarPage, BracketSizeByEditionAndPlacementTexts) {
  EXPECT_EQ(bracketSize("VEX").width, 554);
  EXPECT_EQ(bracketSize("VEX").height, 624);
  EXPECT_EQ(bracketSize("DUN").height, 660);
  EXPECT_EQ(placementKey(0), std::nullopt);
  EXPECT_EQ(placementKey(1), "guild_war_cell_desc_1");
  EXPECT_EQ(placementKey(8), "guild_war_cell_desc_8");
  EXPECT_EQ(placementKey(9), std::nullopt);
  EXPECT_EQ(placementKey(-1), std::nullopt);
}

}  // namespace
