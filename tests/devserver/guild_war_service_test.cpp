/*
 * Drives the guild war through signed requests on a clock the tests move by whole rounds. The
 * setup leaves a founded guild with one ordinary member, and the tests act through those two
 * sessions. A test asks for the war's state before it first moves the clock, so the season starts
 * in round 0 and each later step of the clock lands in the next round. What the war does in
 * between shows when its state is read again.
 */
#include "devserver/guild_war_service.h"

#include <gtest/gtest.h>

#include <set>

#include "devserver/guild_service.h"
#include "service_fixture.h"

namespace devserver {
namespace {

class GuildWarServiceTest : public ServiceTest {
 protected:
  // A leader's guild and a member in it.
  void SetUp() override {
    ServiceTest::SetUp();
    leader = enter("war-leader");
    member = enter("war-member");
    // Cash is written straight into the documents, before the guild is founded. The inspire test
    // counts on this figure: it starts from 1000 less the 300 gone by then.
    state_.with([&](DevState& st) {
      st.byLoginId("war-leader")->document["info"]["cash"] = 1000;
      st.byLoginId("war-member")->document["info"]["cash"] = 1000;
      return 0;
    });
    json made = request(leader, "union/create", {"name=Wolves"});
    // A failed assertion here ends the setup and gtest skips the test body, so no test runs with
    // guild still 0.
    ASSERT_EQ(made["ret"], 0);
    guild = made["data"]["info"]["id"].get<int64_t>();
    // No approval by the leader follows: the request alone makes the member part of the guild, as
    // the teams test sees.
    ASSERT_EQ(request(member, "union/request", {"id=" + std::to_string(guild)})["ret"], 0);
  }
  json info(Session& s) { return request(s, "union/khbattleinfo"); }
  int64_t uidOf(const std::string& account) {
    return state_.with([&](DevState& st) { return st.byLoginId(account)->uid; });
  }
  Session leader, member;
  int64_t guild = 0;
};

TEST_F(GuildWarServiceTest, ASeasonRunsItsRoundsOnTheClockAndTheNextOneRemembersIt) {
  json first = info(leader);
  ASSERT_EQ(first["ret"], 0) << first.dump();
  const json& d = first["data"];
  EXPECT_EQ(d["info"]["current_battle"], 0);
  EXPECT_EQ(d["unionList"].size(), 32u) << "local guilds filled up with generated ones";
  EXPECT_TRUE(d["info"]["matrix_pre"].is_null());
  EXPECT_EQ(d["info"]["next_date"].get<std::string>().size(), 19u);
  EXPECT_EQ(d["is_in_battle"], 0);
  for (int round = 1; round <= 5; ++round) {
    // One step per round keeps the clock and the loop's number together: after n steps
    // current_battle is n.
    clock_ += kWarRoundSeconds;
    json now = info(leader);
    const json& m = now["data"]["info"]["matrix"];
    EXPECT_EQ(now["data"]["info"]["current_battle"], round);
    // Places still in play, halved each round: 32 in round 1, 16 in round 2, down to 2 in round 5.
    // A round's first match has the key 100 * places + 1, so 3201, 1601, 801, 401 and 201.
    const int places = 1 << (6 - round);
    EXPECT_TRUE(m.contains(std::to_string(100 * places + 1))) << "round " << round << " drawn";
    EXPECT_EQ(m[std::to_string(100 * places + 1)]["win_id"], 0) << "and not fought yet";
    if (round > 1) {
      // The previous round had twice the places, hence 200: in round 2 this is 200 * 16 + 1 =
      // 3201, the match drawn in round 1. A round is fought by the time the next one is drawn.
      const json& before = m[std::to_string(200 * places + 1)];
      EXPECT_NE(before["win_id"], 0) << "round " << round - 1 << " fought";
      EXPECT_EQ(before["blog"].size(), 3u);
    }
  }
  // The loop ends with match 201 drawn but open. This sixth step decides it, and the seventh below
  // starts the new season.
  clock_ += kWarRoundSeconds;
  json done = info(leader);
  EXPECT_NE(done["data"]["info"]["matrix"]["201"]["win_id"], 0) << "the final fought";
  clock_ += kWarRoundSeconds;
  json next = info(leader);
  EXPECT_EQ(next["data"]["info"]["current_battle"], 0) << "a new season";
  EXPECT_TRUE(next["data"]["info"]["matrix_pre"].contains("201"));
  const json& places = next["data"]["info"]["last_pos"];
  EXPECT_EQ(places.size(), 32u);
  EXPECT_TRUE(places.contains(std::to_string(guild)));
}

// The guild record holds the teams before the war is first asked for: the teams panel reads them from it.
TEST_F(GuildWarServiceTest, MembersGetTeamsAndOnlyLeadersMoveOthers) {
  json guildInfo = request(leader, "union/info", {"id=3"});
  ASSERT_EQ(guildInfo["ret"], 0);
  std::set<int> teams;
  for (const json& m : guildInfo["data"]["member"]) teams.insert(m["union_battle_team"].get<int>());
  EXPECT_EQ(teams, (std::set<int>{1, 2})) << "the leader in team 1, the member in team 2";
  json record = info(member);
  ASSERT_EQ(record["ret"], 0);
  const std::string lead = std::to_string(uidOf("war-leader")), mem = std::to_string(uidOf("war-member"));
  // The refusal comes as status 1 in the data, not as a ret code.
  EXPECT_EQ(request(member, "union/battleteam", {"pid=" + lead, "team=3"})["data"]["status"], 1);
  json self = request(member, "union/battleteam", {"pid=" + mem, "team=3"});
  EXPECT_EQ(self["data"]["team"], 3);
  json moved = request(leader, "union/battleteam", {"pid=" + mem, "team=1"});
  // The 3 shows that the member's own move above was stored, since the setup had put the member in
  // team 2.
  EXPECT_EQ(moved["data"]["from"], 3);
  EXPECT_EQ(moved["data"]["team"], 1);
  EXPECT_EQ(request(leader, "union/battleteam", {"pid=" + mem, "team=4"})["data"]["status"], 1);
}

TEST_F(GuildWarServiceTest, InspireIsForLeadersInAFightUpToFiveAtRisingPrices) {
  info(leader);
  EXPECT_EQ(request(leader, "union/khubinspire")["ret"], codes::kWarRefused) << "no fight in the sign-up round";
  clock_ += kWarRoundSeconds;
  ASSERT_EQ(info(leader)["data"]["is_in_battle"], 1) << "every entrant plays round 1";
  EXPECT_EQ(request(member, "union/khubinspire")["ret"], codes::kWarRefused);
  // Followed in parallel with the server's count, so that the document can be compared after the
  // purchases and the refused sixth one, which must cost nothing.
  double cash = 1000 - 300;
  for (int n = 1; n <= kWarInspireMax; ++n) {
    json r = request(leader, "union/khubinspire");
    ASSERT_EQ(r["msg"], "ok");
    EXPECT_EQ(r["data"]["inspire"], n);
    // The price depends on the inspires already bought, so the first costs warInspirePrice(0).
    EXPECT_EQ(r["data"]["use_num"], warInspirePrice(n - 1));
    cash -= warInspirePrice(n - 1);
  }
  EXPECT_EQ(request(leader, "union/khubinspire")["ret"], codes::kWarRefused);
  EXPECT_EQ(document("war-leader")["info"]["cash"], cash);
  EXPECT_EQ(info(leader)["data"]["info"]["inspires"][std::to_string(guild)], kWarInspireMax);
  json awards = request(member, "union/khubaward");
  EXPECT_EQ(awards["msg"], "ok");
  EXPECT_EQ(awards["data"]["awards"].size(), 7u);
}

}  // namespace
}  // namespace devserver
