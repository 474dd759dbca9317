/*
 * Tests the guild's rules as plain functions, with no screen or server: who may act on whom, how
 * typed text is read, how names are measured, how members are sorted and what the boss costs. Most
 * tests are tables of inputs and results placed on both sides of a limit. FamilyRecord is the one
 * object with state: store() takes a server record and decides whether the player has a guild, and
 * getMyMemberInfo then looks the player up in it.
 */
#include "guild/home/family_record.h"

#include <gtest/gtest.h>

#include "core/data/constants.h"

namespace {

using nlohmann::json;

// Lower numbers rank higher: 0 is the leader, 10 a vice leader, 100 a member. The actions are
// compared as a vector, so their order counts as well. A vice leader's card offers the leader no
// Expel. A vice leader is offered Appoint on a member, but appointRefusal below answers that with
// NotLeader.
TEST(GuildRights, EachPositionActsOnlyOnLowerPositions) {
  using A = MemberAction;
  struct Row {
    int me, them;
    bool self;
    std::vector<A> actions;
  };
  const Row rows[] = {
      {0, 0, true, {}},  // the leader's own card
      {0, 10, false, {A::RemoveVice, A::Transfer}},
      {0, 100, false, {A::Expel, A::Appoint}},
      {10, 0, false, {}},
      {10, 10, false, {}},  // a vice leader's card seen by another vice leader
      {10, 100, false, {A::Expel, A::Appoint}},
      {100, 0, false, {}},
      {100, 10, false, {}},
      {100, 100, false, {}},  // any card seen by a member
      {100, 100, true, {}},
  };
  for (const Row& r : rows) EXPECT_EQ(memberCardActions(r.me, r.them, r.self), r.actions) << r.me << " on " << r.them;
}

TEST(GuildRights, AppointingNeedsTheLeaderAndRoomUnderTheLevel) {
  struct Row {
    int me, vices, level;
    std::optional<AppointRefusal> refusal;
  };
  // No value means the appointment may go ahead. Level 1 has room for one vice leader and level 3
  // for three, so the refusal starts once the count reaches the limit: 2 at level 3 passes, 3 does
  // not.
  const Row rows[] = {{0, 0, 1, std::nullopt},
                      {0, 1, 1, AppointRefusal::ViceLimit},
                      {0, 2, 3, std::nullopt},
                      {0, 3, 3, AppointRefusal::ViceLimit},
                      {10, 0, 3, AppointRefusal::NotLeader},
                      {100, 0, 3, AppointRefusal::NotLeader}};
  for (const Row& r : rows) EXPECT_EQ(appointRefusal(r.me, r.vices, r.level), r.refusal) << r.me << " " << r.vices;
  EXPECT_FALSE(leaveRefused(0, 1)) << "a leader alone may leave";
  EXPECT_TRUE(leaveRefused(0, 2));
  EXPECT_FALSE(leaveRefused(10, 5));
  EXPECT_FALSE(leaveRefused(100, 5));
}

TEST(GuildInput, TheJoinRequirementAndTheSearchedIdAreReadAsNumbers) {
  struct Row {
    const char* typed;
    std::optional<int64_t> requirement;
    std::optional<int64_t> id;
  };
  // The two readers differ on bad text. A requirement that is not all digits becomes 0, so "12a"
  // gives 0 and not 12, while a negative one or one above 999999 is refused. An id has to be
  // digits throughout and may pass 999999, but a number too long for 64 bits is refused by both.
  const Row rows[] = {{"abc", 0, std::nullopt},
                      {"", 0, std::nullopt},
                      {"0", 0, 0},
                      {"999999", 999999, 999999},
                      {"1000000", std::nullopt, 1000000},
                      {"-1", std::nullopt, std::nullopt},
                      {"0012", 12, 12},
                      {"12a", 0, std::nullopt},
                      {"99999999999999999999999", std::nullopt, std::nullopt},
                      {"1.5", 0, std::nullopt}};
  for (const Row& r : rows) {
    EXPECT_EQ(joinRequirementOf(r.typed), r.requirement) << r.typed;
    EXPECT_EQ(guildIdOf(r.typed), r.id) << r.typed;
  }
}

TEST(GuildText, TheDisplayWidthCountsOneForAsciiAndTwoForEveryOtherCharacter) {
  struct Row {
    std::string text;
    int width;
  };
  // Width goes by character, whatever its byte length: two-byte, three-byte and four-byte
  // characters each count 2. The second accented row is 2 + 1 + 2 = 5.
  const Row rows[] = {{"", 0},
                      {"Wolf", 4},
                      {"\xE9\xBE\x99\xE7\x8B\xBC", 4},  // two Chinese characters
                      {"\xC3\xA9t\xC3\xA9", 5},         // two-byte letters
                      {"\xF0\x9F\x90\xBA!", 3},         // a four-byte character
                      {"ab\xE9\xBE", 4},                // cut short at the end: still 2, the walk ends
                      {std::string(80, 'a'), 80}};
  for (const Row& r : rows) EXPECT_EQ(utfstrlen(r.text), r.width) << r.text;
}

TEST(GuildText, TheOnlineStateFollowsTheHoursSinceLastSeen) {
  // Wraps the key instead of translating it, so the expected texts do not depend on a language
  // table.
  auto key = [](const std::string& k) { return "<" + k + ">"; };
  const engine::Color3 grey = EQUIP_COLOR_ARR[0];
  struct Row {
    double t;
    std::string text;
    engine::Color3 colour;
  };
  // Times are in seconds and each limit belongs to the earlier state: 3600 is still online, 3601
  // is one hour. Hours are rounded down, so 86399 gives 23, and 86400 still gives 24 hours before
  // the next text takes over.
  const Row rows[] = {{0, "<GFL_onlineTime_1>", COLOR_WHITE}, {3600, "<GFL_onlineTime_1>", COLOR_WHITE},
                      {3601, "1<GFL_onlineTime_2>", grey},    {86399, "23<GFL_onlineTime_2>", grey},
                      {86400, "24<GFL_onlineTime_2>", grey},  {86401, "<GFL_onlineTime_3>", grey},
                      {259200, "<GFL_onlineTime_3>", grey},   {259201, "<GFL_onlineTime_5>", grey}};
  for (const Row& r : rows) {
    OnlineState s = GetStateByOnlineTime(r.t, key);
    EXPECT_EQ(s.text, r.text) << r.t;
    EXPECT_EQ(s.colour, r.colour) << r.t;
  }
}

TEST(GuildRecord, MembersSortByPositionThenPowerThenUid) {
  json list = json::array({{{"uid", 9}, {"position", 100}, {"power", 50}},
                           {{"uid", 4}, {"position", 100}, {"power", 70}},
                           {{"uid", 3}, {"position", 10}, {"power", 10}},
                           {{"uid", 2}, {"position", 100}, {"power", 50}},
                           {{"uid", 7}, {"position", 0}, {"power", 1}}});
  sortMembers(list);
  std::vector<int> order;
  for (const json& m : list) order.push_back(m["uid"]);
  // Position goes up, power goes down and uid goes up: 7 and 3 lead by position, 4 has the most
  // power among the members, and 2 comes before 9 on equal power.
  EXPECT_EQ(order, (std::vector<int>{7, 3, 4, 2, 9}));
  EXPECT_EQ(getSecondHostCount(list), 1);
}

TEST(GuildRecord, MyMemberEntryIsTheStoredOneOrNone) {
  FamilyRecord record;
  EXPECT_EQ(getMyMemberInfo(record, 5), nullptr) << "no record yet";
  record.store({{"recommend", json::array()}});
  EXPECT_FALSE(record.bUserHasFamily);
  EXPECT_EQ(getMyMemberInfo(record, 5), nullptr) << "the no-guild record";
  record.store({{"info", {{"id", 1}}}, {"member", json::array({{{"uid", 4}}, {{"uid", 5}, {"position", 10}}})}});
  EXPECT_TRUE(record.bUserHasFamily);
  EXPECT_EQ(getMyMemberInfo(record, 6), nullptr) << "a record without the player";
  // This points into the stored record, so look it up again after another store() instead of
  // keeping it.
  json* mine = getMyMemberInfo(record, 5);
  ASSERT_NE(mine, nullptr);
  (*mine)["contribution"] = 30;
  EXPECT_EQ(record.UserFamilyInfo["member"][1]["contribution"], 30) << "the caller writes into the record";
  record.store({{"info", nullptr}});
  EXPECT_FALSE(record.bUserHasFamily) << "a null info is no guild";
}

TEST(GuildBoss, OpeningCostsNothingFirstThenFiveHundredAnOpening) {
  struct Row {
    double num, cost, free;
  };
  // The cost is 500 times the openings so far, so 3 gives 1500, and the free opening is there
  // while that count is 0.
  for (const Row& r : {Row{0, 0, 1}, Row{1, 500, 0}, Row{3, 1500, 0}}) {
    EXPECT_EQ(bossOpenCost(r.num), r.cost) << r.num;
    EXPECT_EQ(bossFreeOpenings(r.num), r.free) << r.num;
  }
}

TEST(GuildBoss, TheDamageListWaitsForTheFightAndSharesRoundUpToATenth) {
  // The type matters in the STATE_IS_JOIN state: type 1 is refused and type 2 is not.
  // STATE_NOT_JOIN shows the list even with type 1.
  EXPECT_TRUE(damageListRefused(STATE_NOT_OPEN, 2));
  EXPECT_TRUE(damageListRefused(STATE_IS_JOIN, 1));
  EXPECT_FALSE(damageListRefused(STATE_IS_JOIN, 2));
  EXPECT_FALSE(damageListRefused(STATE_NOT_JOIN, 1));
  // 1 of 3000 is about 0.033 %, which rounds up to 0.1, so the smallest damage still shows; a true
  // 0 stays 0.0.
  EXPECT_EQ(damageShare(1, 3000), "0.1%");
  EXPECT_EQ(damageShare(0, 3000), "0.0%");
  EXPECT_EQ(damageShare(3000, 3000), "100.0%");
  EXPECT_EQ(damageShare(5, 0), "0.0%") << "a missing full HP shows no share";
  EXPECT_EQ(barPercent(5, 0), 0) << "a span of 0 gives an empty bar";
  // 30 of 20 would be 150 %, so the bar is held at 100.
  EXPECT_EQ(barPercent(30, 20), 100);
}

}  // namespace
