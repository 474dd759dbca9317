// The stand-in game server's three-day blessing: the record that "user/info" carries follows the server clock
// from the account's first look (today's day while its gift is open, the seconds to the end of the third day,
// gone after it), each day's key is given once, each account keeps its own days, and the days survive a save; a
// boss won during the blessing finds the day's box, whose opening yields the blessing's item as well, and the
// client's way of applying such a reward leaves its bag as the server's.
#include "devserver/blessing_service.h"

#include <gtest/gtest.h>

#include <map>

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

constexpr int kKeys[3] = {100009, 100010, 100011};

// Amount held of every prop, over all its stacks.
std::map<int, double> amounts(const json& bag) {
  std::map<int, double> held;
  for (const json& stack : bag) held[stack["prop_id"].get<int>()] += stack["amount"].get<double>();
  return held;
}

// The client's application of a won reward to its copy of the bag: each prop record sent takes the place of the
// stack with its id (or joins the bag), and the keys the opened boxes used leave the first stack of their prop,
// which goes once empty. The fight reply adds before it takes the keys, the sweep the other way round.
json clientBag(json bag, const json& reward, bool keysFirst) {
  auto takeKeys = [&] {
    for (size_t i = 0; i < 3; ++i) {
      const double used = reward["open_box_num"][i].get<double>();
      if (used <= 0) continue;
      for (auto it = bag.begin(); it != bag.end(); ++it) {
        if ((*it)["prop_id"] != kKeys[i]) continue;
        (*it)["amount"] = (*it)["amount"].get<double>() - used;
        if ((*it)["amount"].get<double>() <= 0) bag.erase(it);
        break;
      }
    }
  };
  auto addRecords = [&] {
    for (const json& item : reward["items"]) {
      if (!item.contains("obj") || item["obj"].contains("attr")) continue;
      auto at = std::find_if(bag.begin(), bag.end(), [&](const json& s) { return s["id"] == item["obj"]["id"]; });
      if (at != bag.end()) {
        *at = item["obj"];
      } else {
        bag.push_back(item["obj"]);
      }
    }
  };
  if (keysFirst) takeKeys();
  addRecords();
  if (!keysFirst) takeKeys();
  return bag;
}

class BlessingBoxes : public BlessingService {
 protected:
  // A player strong enough for the first stages' bosses, with one stack of each key (or none of the first).
  void arm(const std::string& account, int level, bool blueKeys = true) {
    state_.with([&](DevState& st) {
      json& doc = st.byLoginId(account)->document;
      doc["info"]["level"] = level;
      doc["info"]["vip"] = 1;
      doc["info"]["boss_num"] = 500;
      doc["pve"]["id"] = 1030;
      json& bag = doc["bag_prop"];
      for (auto it = bag.begin(); it != bag.end();) {
        const int id = (*it)["prop_id"].get<int>();
        it = id >= kKeys[0] && id <= kKeys[2] ? bag.erase(it) : it + 1;
      }
      for (int i = 0; i < 3; ++i) {
        if (i == 0 && !blueKeys) continue;
        bag.push_back({{"id", 990000 + i}, {"prop_id", kKeys[i]}, {"amount", 200}});
      }
    });
  }
  // The reward's invariants: the blessing's items come only with opened boxes, one per box opened; the box
  // contents and the blessing's items are among the gains; the client's bag after the reward is the server's.
  void expectSound(const json& before, const json& reward, const std::string& account, bool keysFirst) {
    const json& blessed = reward["box_item_boxBlessing"];
    ASSERT_EQ(blessed.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const int opened = reward["open_box_num"][i].get<int>();
      EXPECT_LE(opened, reward["box_num"][i].get<int>()) << i;
      EXPECT_EQ(reward["box_item"][i].is_null(), opened == 0) << i;
      if (!blessed[i].is_null()) {
        EXPECT_EQ(blessed[i].size(), static_cast<size_t>(opened)) << i;
      }
      for (const json* list : {&reward["box_item"][i], &blessed[i]}) {
        if (list->is_null()) continue;
        for (const json& content : *list) {
          if (content["id"] == 100002) continue;  // silver joins the fight's silver
          const bool listed = std::any_of(reward["items"].begin(), reward["items"].end(),
                                          [&](const json& item) { return item["prop_id"] == content["id"]; });
          EXPECT_TRUE(listed) << content.dump();
        }
      }
    }
    EXPECT_EQ(amounts(clientBag(before["bag_prop"], reward, keysFirst)), amounts(document(account)["bag_prop"]))
        << reward.dump();
  }
};

TEST_F(BlessingBoxes, WhatABossWinGivesByTheBlessingsDay) {
  struct Case {
    const char* what;
    double at;  // seconds after the start of the blessing's first day
    const char* iface;
    int level;
    int pass;
    bool blueKeys;
    int win;            // expected `win` of a fight; -1 for the sweep
    int blessedColour;  // the colour whose box the blessing adds (0 to 2), -1 none
  };
  const Case cases[] = {
      {"day 1 boss", 80000, "pve/fight", 20, 1001, true, 1, 0},
      {"day 2 boss", 86400 + 50, "pve/fight", 20, 1001, true, 1, 1},
      {"day 3 boss", 2 * 86400 + 50, "pve/fight", 20, 1001, true, 1, 2},
      {"day 2 sweep", 86400 + 50, "pve/fastboss", 20, 1002, true, -1, 1},
      {"after the third day", 3 * 86400 + 50, "pve/fight", 20, 1001, true, 1, -1},
      {"day 1 idle fight", 80000, "pve/fight idle", 20, 1001, true, 1, -1},
      {"day 1 boss without a blue key", 80000, "pve/fight", 20, 1001, false, 1, 0},
      {"day 1 boss lost", 80000, "pve/fight", 1, 1030, true, 0, -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string account = "boxes-" + std::to_string(n++);
    clock_ = 1700000000;
    Session s = enter(account);
    const double first = dayStart();
    arm(account, c.level, c.blueKeys);
    clock_ = first + c.at;
    ASSERT_EQ(request(s, "user/info")["ret"], 0);
    const json before = document(account);
    const std::string iface = c.iface;
    json reply;
    if (iface == "pve/fastboss") {
      reply = request(s, "pve/fastboss", {"id=" + std::to_string(c.pass)});
    } else {
      reply = fight(s, c.pass, iface == "pve/fight");
    }
    ASSERT_EQ(reply["ret"], 0) << reply.dump();
    const json& d = reply["data"];
    if (c.win >= 0) {
      ASSERT_TRUE(d.contains("log")) << d.dump();
      ASSERT_EQ(d["win"], c.win);
    }
    if (c.win == 0) {
      // A lost fight gives nothing: no box, no key used, no attempt spent.
      for (const char* key : {"items", "box_num", "open_box_num", "box_item", "box_item_boxBlessing"})
        EXPECT_FALSE(d.contains(key)) << key;
      EXPECT_EQ(document(account)["bag_prop"], before["bag_prop"]);
      EXPECT_EQ(document(account)["info"]["boss_num"], before["info"]["boss_num"]);
      continue;
    }
    for (int i = 0; i < 3; ++i) {
      // Within the blessing every box opened yields the blessing's item; outside it none does.
      const bool opened = d["open_box_num"][i].get<int>() > 0;
      EXPECT_EQ(d["box_item_boxBlessing"][i].is_array(), c.blessedColour >= 0 && opened) << i;
    }
    if (c.blessedColour >= 0) {
      const int colour = c.blessedColour;
      EXPECT_GE(d["box_num"][colour].get<int>(), 1) << "the blessing's box";
      if (c.blueKeys) {
        EXPECT_GE(d["open_box_num"][colour].get<int>(), 1);
      } else {
        EXPECT_EQ(d["open_box_num"][colour], 0) << "no key, so the box stays closed";
      }
    }
    expectSound(before, d, account, iface == "pve/fastboss");
  }
}

TEST_F(BlessingBoxes, AnAccountWithoutTheBlessingFindsOnlyTheFightsOwnBoxes) {
  Session s = enter("plain-boss");
  state_.with([](DevState& st) { st.byLoginId("plain-boss")->document["activity"].erase("daily_boxBlessing"); });
  arm("plain-boss", 20);
  for (int i = 0; i < 10; ++i) {
    const json before = document("plain-boss");
    const json d = fight(s, 1001, true)["data"];
    ASSERT_EQ(d["win"], 1);
    EXPECT_EQ(d["box_item_boxBlessing"], json::array({nullptr, nullptr, nullptr}));
    int found = 0;
    for (const json& count : d["box_num"]) found += count.get<int>();
    EXPECT_LE(found, 1);
    expectSound(before, d, "plain-boss", false);
  }
}

// Many blessed boss wins with keys of every colour held: every box opened and every blessing item keeps the
// client's bag equal to the server's, whatever the contents drawn.
TEST_F(BlessingBoxes, TheClientsBagStaysTheServersOverManyBlessedBossWins) {
  Session s = enter("many");
  arm("many", 20);
  for (int i = 0; i < 120; ++i) {
    SCOPED_TRACE(i);
    const json before = document("many");
    const json d = fight(s, 1001, true)["data"];
    ASSERT_EQ(d["win"], 1);
    ASSERT_TRUE(d["box_item_boxBlessing"][0].is_array());
    expectSound(before, d, "many", false);
    if (HasFailure()) break;
  }
}

TEST_F(BlessingBoxes, ASavedAndLoadedAccountKeepsItsBlessingsDayForTheBoss) {
  Session s = enter("saved-boss");
  const double first = dayStart();
  arm("saved-boss", 20);
  state_.with([](DevState& st) {
    const json saved = st.toJson();
    st = DevState();
    std::string error;
    ASSERT_TRUE(st.fromJson(saved, &error)) << error;
  });
  clock_ = first + 86400 + 100;
  const json d = fight(s, 1001, true)["data"];
  ASSERT_EQ(d["win"], 1);
  EXPECT_TRUE(d["box_item_boxBlessing"][0].is_null());
  EXPECT_TRUE(d["box_item_boxBlessing"][1].is_array()) << "day 2: the purple box";
}

}  // namespace
}  // namespace devserver
