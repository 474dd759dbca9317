// The stand-in game server's three-day blessing: the record that "user/info" carries follows the server clock
// from the account's first look (today's day while its gift is open, the seconds to the end of the third day,
// gone after it), each day's key is given once, each account keeps its own days, and the days survive a save.
#include "devserver/blessing_service.h"

#include <gtest/gtest.h>

#include "devserver/charge_activity_service.h"
#include "service_fixture.h"

namespace devserver {
namespace {

class BlessingService : public ServiceTest {
 protected:
  // Start of the server day of the fixture's clock, the first day of an account that looks now.
  double dayStart() const { return std::floor(clock_ / kSecondsPerServerDay) * kSecondsPerServerDay; }
  json blessing(Session& s) {
    json reply = request(s, "user/info");
    EXPECT_EQ(reply["ret"], 0);
    return reply["data"]["activity"].value("daily_boxBlessing", json());
  }
  json take(Session& s) { return request(s, "activity/boxblessingaward"); }
  static int keyOf(const json& reply) {
    const json& items = reply["data"]["items"];
    return items.size() == 1 ? items[0].value("prop_id", items[0].value("id", 0)) : 0;
  }
};

TEST_F(BlessingService, TheRecordFollowsTheServerClockAndEndsAfterTheThirdDay) {
  Session s = enter("blessed");  // the first look: clock_ is 80000 s into a server day
  struct Case {
    double at;  // seconds after the start of the first day
    int awardId;
    double countdown;  // < 0: the record is gone
  };
  const Case cases[] = {
      {80000, 1, 3 * 86400 - 80000},  {86399, 1, 2 * 86400 + 1}, {86400, 2, 2 * 86400},
      {2 * 86400 + 7, 3, 86400 - 7}, {3 * 86400 - 1, 3, 1},      {3 * 86400, 0, -1},
  };
  const double first = dayStart();
  for (const Case& c : cases) {
    clock_ = first + c.at;
    const json record = blessing(s);
    if (c.countdown < 0) {
      EXPECT_TRUE(record.is_null()) << c.at << ": " << record.dump();
      continue;
    }
    ASSERT_TRUE(record.is_object()) << c.at;
    EXPECT_EQ(record["awardId"], c.awardId) << c.at;
    EXPECT_EQ(record["countdown"], c.countdown) << c.at;
  }
}

TEST_F(BlessingService, EachDaysKeyIsGivenOnceAndOnlyWhileTheBlessingLasts) {
  Session s = enter("blessed");
  const double first = dayStart();
  const json day1 = take(s);
  ASSERT_EQ(day1["ret"], 0) << day1.dump();
  EXPECT_EQ(day1["msg"], "ok");
  EXPECT_EQ(keyOf(day1), 100009);
  EXPECT_EQ(blessing(s)["awardId"], 0);
  EXPECT_EQ(take(s)["ret"], codes::kChargeNothing);
  // Day 2 passes untaken; day 3 gives the orange key, then nothing.
  clock_ = first + 86400 + 10;
  EXPECT_EQ(blessing(s)["awardId"], 2);
  clock_ = first + 2 * 86400 + 10;
  const json day3 = take(s);
  ASSERT_EQ(day3["ret"], 0) << day3.dump();
  EXPECT_EQ(keyOf(day3), 100011);
  EXPECT_EQ(take(s)["ret"], codes::kChargeNothing);
  clock_ = first + 3 * 86400;
  EXPECT_EQ(take(s)["ret"], codes::kChargeNothing);
  EXPECT_FALSE(document("blessed")["activity"].contains("daily_boxBlessing"));
}

TEST_F(BlessingService, EachAccountKeepsItsOwnDays) {
  Session early = enter("early");
  ASSERT_EQ(take(early)["ret"], 0);
  clock_ = dayStart() + 86400 + 5;
  // The second account's first day is the day of its first look.
  Session late = enter("late");
  EXPECT_EQ(blessing(late)["awardId"], 1);
  EXPECT_EQ(blessing(late)["countdown"], 3 * 86400 - 5);
  EXPECT_EQ(keyOf(take(late)), 100009);
  EXPECT_EQ(blessing(early)["awardId"], 2);
}

TEST_F(BlessingService, AnAccountWithoutTheRecordTakesNothing) {
  Session s = enter("plain");
  state_.with([](DevState& st) { return st.byLoginId("plain")->document["activity"].erase("daily_boxBlessing"); });
  EXPECT_TRUE(blessing(s).is_null());
  EXPECT_EQ(take(s)["ret"], codes::kChargeNothing);
  EXPECT_FALSE(document("plain")["activity"].contains("daily_boxBlessing"));
}

TEST_F(BlessingService, TheDaysSurviveASaveAndLoad) {
  Session s = enter("blessed");
  ASSERT_EQ(take(s)["ret"], 0);
  DevState loaded;
  std::string error;
  ASSERT_TRUE(loaded.fromJson(state_.with([](DevState& st) { return st.toJson(); }), &error)) << error;
  Account* back = loaded.byLoginId("blessed");
  ASSERT_NE(back, nullptr);
  // The reloaded account is still on its first day with that day's gift taken.
  refreshBlessing(*back, clock_ + 60);
  EXPECT_EQ(back->document["activity"]["daily_boxBlessing"]["awardId"], 0);
  refreshBlessing(*back, dayStart() + 86400);
  EXPECT_EQ(back->document["activity"]["daily_boxBlessing"]["awardId"], 2);
}

}  // namespace
}  // namespace devserver
