#include "battle/loop/battle_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "battle/battle_fixture.h"
#include "ui/toolkit/text_helpers.h"

namespace battletest {
namespace {

TEST_F(BattleTest, TheFirstTickAsksForAnIdleFightOfTheLastStage) {
  start();
  EXPECT_EQ(loop->BattleState, BATTLE_QUEST);
  EXPECT_TRUE(loop->tickRunning());
  EXPECT_EQ(ticksToRequest(), 1);
  EXPECT_EQ(sent[0].iface, "pve/fight");
  EXPECT_EQ(sent[0].params, (std::vector<std::string>{"id=1001", "boss=0"}));
  EXPECT_TRUE(events.empty());
  // No second request while the first has not come back, nor while another request holds the lock.
  tick();
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(BattleTest, RequestsChooseArenaThenBossThenIdle) {
  struct Case {
    double arena;
    int boss;
    std::string iface;
    std::vector<std::string> params;
    std::string event;
  };
  const Case cases[] = {
      {77, 1003, "arena/fight", {"fuid=77", "rank=4"}, "Arena_Challenge"},
      {0, 1003, "pve/fight", {"id=1003", "boss=1"}, "Battle_Fight_Boss"},
      {0, 0, "pve/fight", {"id=1001", "boss=0"}, ""},
  };
  for (const Case& c : cases) {
    sent.clear();
    events.clear();
    start();
    loop->targets.ArnerFightId = c.arena;
    loop->targets.ArnerFightRank = 4;
    loop->targets.bFightWithBoss = c.boss;
    ASSERT_EQ(ticksToRequest(), 1) << c.iface;
    EXPECT_EQ(sent[0].iface, c.iface);
    EXPECT_EQ(sent[0].params, c.params) << c.iface;
    EXPECT_EQ(events, c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event});
  }
}

TEST_F(BattleTest, NoRequestWhileAnotherHoldsTheLock) {
  start();
  lock = true;
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(loop->requestBack());
  lock = false;
  EXPECT_EQ(ticksToRequest(), 1);
}

TEST_F(BattleTest, TwoTicksInOneSecondDoNothingTheSecondTime) {
  start();
  loop->registTimer(5, [this](const std::string& t) { screen->rest = t; }, {}, false);
  clock.advance(0.4);
  loop->UpdateBattleTime();  // still in the start second
  EXPECT_TRUE(sent.empty());
  clock.advance(0.7);
  loop->UpdateBattleTime();
  EXPECT_EQ(screen->rest, "4");
  EXPECT_EQ(sent.size(), 1u);
  clock.advance(0.2);
  loop->UpdateBattleTime();  // the same second again: the countdown does not move either
  EXPECT_EQ(screen->rest, "4");
}

TEST_F(BattleTest, AGapDuringAPlaybackEndsItAndTheNextTickRestsWithTheWholeGap) {
  start();
  tick();
  answer(fightReply(120, 5));  // C = 30
  tick();
  tick();
  EXPECT_EQ(loop->BattleState, BATTLE_FIGHT);
  EXPECT_EQ(loop->BattleCountdown, 28);
  std::string mine;
  loop->registTimer(10, [&](const std::string& t) { mine = t; }, {}, false);
  size_t labels = area->getChildrenCount();
  tick(4);
  EXPECT_EQ(loop->BattleState, BATTLE_REST);  // the lose or win label at once
  EXPECT_GT(area->getChildrenCount(), labels);
  EXPECT_FALSE(logHas(lan.MultiLan("GBLa_battleResult_9")));
  tick();
  // The next tick sees the 5 s since the last tick that ran: the countdowns drop by all of it, and the rest
  // is what the playback left of the cycle.
  EXPECT_EQ(mine, "5");
  EXPECT_EQ(screen->rest, "28");
  EXPECT_EQ(loop->BattleState, BATTLE_NONE);
  EXPECT_TRUE(logHas(lan.MultiLan("GBLa_battleResult_9")));
  ASSERT_FALSE(loop->CountdownTimerArr.empty());
  EXPECT_EQ(loop->CountdownTimerArr.back().leftTime, 28);
}

TEST_F(BattleTest, AnHourAndASecondAwayLogsOutOnce) {
  start();
  clock.sleep(3601);
  run(3.0);
  EXPECT_EQ(spinners, 1);
  EXPECT_FALSE(loop->tickRunning());
  EXPECT_EQ(logouts, 1);
  EXPECT_TRUE(sent.empty());
  run(5.0);
  EXPECT_EQ(spinners, 1);
  EXPECT_EQ(logouts, 1);
}

TEST_F(BattleTest, TheLogoutComesOnePointTwoSecondsAfterTheGap) {
  start();
  clock.sleep(3601);
  loop->UpdateBattleTime();
  EXPECT_EQ(spinners, 1);
  run(1.1);
  EXPECT_EQ(logouts, 0);
  run(0.2);
  EXPECT_EQ(logouts, 1);
  loop->UpdateBattleTime();
  EXPECT_EQ(spinners, 1);
}

TEST_F(BattleTest, AWallClockSetBackOrForwardDoesNotMoveTheLoop) {
  start();
  clock.setWall(clock.wallSeconds() - 86400);
  EXPECT_EQ(ticksToRequest(), 1);
  answer(fightReply(120, 1));
  clock.setWall(clock.wallSeconds() + 7200);
  tick();
  EXPECT_EQ(spinners, 0);
  EXPECT_EQ(loop->BattleState, BATTLE_FIGHT);
}

TEST_F(BattleTest, RestLengthFollowsTheCycleAndNeverDropsBelowOneSecond) {
  struct Case {
    double num;
    int rounds;
    int rest;
  };
  const Case cases[] = {
      {120, 2, 26},  // C 30, P 4
      {0, 2, 26},    // no rate: 30 s
      {-5, 2, 26},
      {1200, 3, 1},  // C 3, P 6: the playback is longer than the cycle
  };
  for (const Case& c : cases) {
    sent.clear();
    screen->log.clear();
    start();
    tick();
    answer(fightReply(c.num, c.rounds));
    for (int i = 0; i < 2 * c.rounds; ++i) tick();
    EXPECT_EQ(loop->BattleState, BATTLE_REST) << c.num;
    tick();
    EXPECT_EQ(screen->rest, std::to_string(c.rest)) << c.num;
    EXPECT_EQ(screen->log.back(), "(" + std::to_string(c.rest) + ")") << c.num;
  }
}

TEST_F(BattleTest, StatisticsComeFromIdleFightsOnly) {
  start();
  tick();
  answer(fightReply(0, 1));
  ASSERT_EQ(screen->fightData.size(), 1u);
  ASSERT_TRUE(screen->fightData[0]);
  EXPECT_EQ((*screen->fightData[0])[0], 0);
  EXPECT_EQ((*screen->fightData[0])[1], 30);
  EXPECT_EQ(loop->BattleCountdown, 30);
  // A boss fight leaves the panel alone.
  loop->targets.bFightWithBoss = 1001;
  EXPECT_GT(ticksToRequest(), 0);
  answer(fightReply(120, 1));
  EXPECT_EQ(screen->fightData.size(), 1u);
}

TEST_F(BattleTest, CadenceFollowsTheCycleOrThePlayback) {
  struct Case {
    double num;
    int rounds;
    int interval;
  };
  const Case cases[] = {
      {120, 3, 31},  // C 30 > P 6: every C + 1 ticks
      {360, 2, 11},  // C 10 > P 4
      {600, 4, 10},  // C 6 < P 8: every P + 2 ticks
      {0, 5, 31},    // no rate: C 30
  };
  for (const Case& c : cases) {
    sent.clear();
    start();
    ASSERT_EQ(ticksToRequest(), 1);
    for (int fight = 0; fight < 3; ++fight) {
      answer(fightReply(c.num, c.rounds));
      EXPECT_EQ(ticksToRequest(), c.interval) << "num " << c.num << " fight " << fight;
    }
  }
}

// The loop as a headless run at a time scale steps it: its own one-second timer, in frames of at most a tenth of
// a second whose sizes vary (a turn's last frame takes what is left), from a boot clock that starts anywhere inside
// a second, each reply some frames after its request. The loop counts whole seconds of its clock, so on that clock
// a request comes at least its cadence of whole seconds after the one before, which is never less than its
// cadence less one second, however its ticks fall against the whole seconds.
TEST_F(BattleTest, OnTheFrameLoopsClockEachRequestKeepsItsCadenceOfWholeSeconds) {
  const double frames[] = {0.1, 0.1, 0.1, 0.07, 0.1, 0.1, 0.03, 0.1, 0.1, 0.1, 0.1, 0.05, 0.1, 0.099};
  const int latencies[] = {0, 1, 3, 7, 12, 25};  // frames before the reply comes
  struct Fight {
    double num;
    int rounds;
    int interval;  // ticks from the reply to the next request (CadenceFollowsTheCycleOrThePlayback)
  };
  const Fight fights[] = {{120, 3, 31}, {600, 4, 10}, {360, 2, 11}};
  for (double origin : {0.0, 0.5, 0.93, 0.999}) {
    sent.clear();
    const double into = clock.sinceBoot() - std::floor(clock.sinceBoot());
    clock.advance(origin >= into ? origin - into : origin + 1 - into);
    start();
    size_t frame = 0;
    auto step = [&] {
      const double d = frames[frame++ % std::size(frames)];
      clock.advance(d);
      engine::director().stepFrame(static_cast<float>(d));
    };
    std::vector<int> intervals;
    while (sent.size() < 12) {
      const size_t asked = sent.size();
      for (int guard = 0; sent.size() == asked && guard < 2000; ++guard) step();
      ASSERT_GT(sent.size(), asked) << "origin " << origin << ": no request after " << asked;
      for (int i = 0; i < latencies[asked % std::size(latencies)]; ++i) step();
      const Fight& f = fights[asked % std::size(fights)];
      answer(fightReply(f.num, f.rounds));
      intervals.push_back(f.interval);
    }
    for (size_t i = 0; i + 1 < sent.size(); ++i) {
      EXPECT_GE(std::floor(sent[i + 1].at) - std::floor(sent[i].at), intervals[i])
          << "origin " << origin << " fight " << i;
      EXPECT_GT(sent[i + 1].at - sent[i].at, intervals[i] - 1) << "origin " << origin << " fight " << i;
    }
    loop.reset();
  }
}

TEST_F(BattleTest, ParenthesisedCountsStopAtZero) {
  start();
  std::string shown;
  loop->registTimer(2, [&](const std::string& t) { shown = t; }, {}, true);
  int fired = 0;
  loop->registTimer(3, {}, [&] { ++fired; }, false);
  tick(5);
  EXPECT_EQ(shown, "(0)");
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(loop->CountdownTimerArr.empty());
  tick();
  EXPECT_EQ(fired, 1);
}

// An arena challenge of rank 9 with 4 challenges left, sent.
class ArenaTest : public BattleTest {
 protected:
  void challengeSent() {
    start();
    loop->targets.ArnerFightId = 55;
    loop->targets.ArnerFightRank = 9;
    loop->targets.UserArenaInfo = {{"num", 4}};
    tick();
  }
};

TEST_F(ArenaTest, ArenaRefusalDropsTheChallengeAndWaitsThreeSeconds) {
  challengeSent();
  answer({{"ret", 0}, {"data", {{"status", 1}}}});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].first, lan.MultiLan("GBLa_EnemyNoChng"));
  EXPECT_EQ(notes[0].second, COLOR_RED);
  EXPECT_EQ(loop->targets.ArnerFightId, 0);
  EXPECT_EQ(loop->targets.ArnerFightRank, 9);
  EXPECT_EQ(loop->targets.UserArenaInfo["num"], 4);
  EXPECT_EQ(loop->BattleState, BATTLE_NONE);
  EXPECT_TRUE(logHas(lan.MultiLan("GBLa_battleResult_10")));
  EXPECT_EQ(screen->log.back(), "(3)");
  EXPECT_EQ(ticksToRequest(), 3);
  EXPECT_EQ(sent.back().iface, "pve/fight");
}

TEST_F(ArenaTest, ArenaWinShowsNoExperienceOrSilverAndCountsTheChallenge) {
  challengeSent();
  json reply = fightReply(120, 1);
  reply["data"]["status"] = 0;
  reply["data"]["exp"] = 500;
  reply["data"]["items"] = json::array({{{"prop_id", 100004}, {"num", 10}}});
  answer(reply);
  // The honour it gave joins the document; no experience does.
  EXPECT_EQ(gains, (std::vector<json>{reply["data"]["items"]}));
  EXPECT_TRUE(levelInfos.empty());
  EXPECT_EQ(loop->targets.UserArenaInfo["num"], 3);
  EXPECT_EQ(loop->targets.ArnerFightId, 0);
  EXPECT_EQ(loop->targets.ArnerFightRank, 0);
  EXPECT_EQ(loop->BattleCountdown, 30);
  EXPECT_EQ(loop->fightType(), 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"pre 4 1", "index 16"}));
  tick();
  tick();
  tick();  // the rest tick
  EXPECT_TRUE(logHas(lan.MultiLan("CP_offlineReport_8") + "0\n"));
  EXPECT_TRUE(logHas(lan.MultiLan("CP_offlineReport_11") + "0\n"));
}

TEST_F(BattleTest, BossWaitWithoutAttemptsDropsTheBoss) {
  struct Case {
    bool noBossNum;
    int bossAfter;
    std::string next;
  };
  const Case cases[] = {{true, 0, "boss=0"}, {false, 1004, "boss=1"}};
  for (const Case& c : cases) {
    sent.clear();
    notes.clear();
    start();
    loop->targets.bFightWithBoss = 1004;
    tick();
    json data = {{"wait", 2}};
    if (c.noBossNum) data["no_boss_num"] = 1;
    answer({{"ret", 0}, {"data", data}});
    EXPECT_EQ(loop->BattleState, BATTLE_NONE);
    EXPECT_EQ(notes.size(), c.noBossNum ? 1u : 0u);
    EXPECT_EQ(loop->targets.bFightWithBoss, c.bossAfter);
    EXPECT_EQ(ticksToRequest(), 2);
    EXPECT_EQ(sent.back().params[1], c.next);
  }
}

TEST_F(BattleTest, AWonBossFightCountsTheAttemptAndTheTasks) {
  start();
  loop->targets.bFightWithBoss = 1001;
  tick();
  answer(fightReply(120, 1));
  EXPECT_EQ(self["boss_num"], 4);
  EXPECT_EQ(calls, (std::vector<std::string>{"index 1", "pre 2 1"}));
  EXPECT_EQ(loop->targets.bFightWithBoss, 0);
}

TEST_F(BattleTest, TheReplyIsReadByTheKindThatWasSent) {
  start();
  tick();  // an idle request goes out
  loop->targets.bFightWithBoss = 1002;  // the boss is chosen while it is in flight
  answer(fightReply(120, 1));
  EXPECT_EQ(self["boss_num"], 5);       // not a boss fight
  EXPECT_EQ(screen->fightData.size(), 1u);  // the statistics of an idle fight
  EXPECT_EQ(loop->targets.bFightWithBoss, 0);  // and the boss goes with the fight
}

TEST_F(BattleTest, ANewStageIsTakenBeforeThePlaybackStarts) {
  start();
  tick();
  json reply = fightReply(120, 1);
  reply["data"]["new_pass"] = {{"id", 1002}};
  answer(reply);
  EXPECT_EQ(pve["id"], 1002);
  EXPECT_EQ(loop->targets.NextPvepassId, 1002);
  EXPECT_EQ(screen->titles, std::vector<int>{1002});
  EXPECT_EQ(calls, std::vector<std::string>{"type 4"});
  EXPECT_EQ(loop->BattleState, BATTLE_FIGHT);
  EXPECT_EQ(loop->playback().fightRound(), 1);  // nothing of the record played yet
  EXPECT_GT(ticksToRequest(), 0);
  EXPECT_EQ(sent.back().params[0], "id=1002");
}

TEST_F(BattleTest, RewardsAndTheOfflineBlockApplyOnArrival) {
  start();
  tick();
  json reply = fightReply(120, 1);
  reply["data"]["expinfo"] = {{"exp", 5}, {"level", 4}, {"levelup", 1}};
  reply["data"]["items"] = json::array({{{"prop_id", 100002}, {"num", 20}}});
  reply["data"]["offline"] = {{"items", json::array()}, {"expinfo", {{"exp", 1}, {"level", 3}}}, {"time", 600}};
  reply["data"]["newToken"] = 1;
  answer(reply);
  ASSERT_EQ(levelInfos.size(), 2u);  // the time away first, then the fight
  EXPECT_EQ(levelInfos[1]["level"], 4);
  EXPECT_EQ(gains.size(), 2u);
  ASSERT_EQ(offline.size(), 1u);
  EXPECT_EQ(offline[0].second, 1001);
  EXPECT_EQ(heroNote, 1);
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_TRUE(logHas(formatTextOf(lan.MultiLan("GBLa_battleResult_1"), 4)));
}

// The gain list carries the key stack as the server holds it after the boxes were opened, so the used keys
// leave the bag before the gains are applied: in the offline block and in the fight alike.
TEST_F(BattleTest, UsedKeysLeaveTheBagBeforeTheGains) {
  BattleLinks l = links();
  start();
  std::vector<std::string> order;
  json keyed = {{"items", json::array()}, {"open_box_num", {1, 0, 0}}, {"expinfo", {{"exp", 1}, {"level", 3}}}};
  // The loop keeps its own copy of the links: rebuild it with recorders that note the order.
  l.addProp = [&order](const json&) {
    order.push_back("items");
    return false;
  };
  l.DeleteBattleKey = [&order](const json&) { order.push_back("keys"); };
  l.SetUserLevelInfo = [&order](const json&) { order.push_back("level"); };
  FightTexts texts;
  texts.lan = [this] { return &lan; };
  texts.gameData = [this] { return &gameData; };
  loop = std::make_unique<BattleLoop>(*screen, texts, l, lifetime.token());
  loop->start(&self, &pve);
  tick();
  json reply = fightReply(120, 1);
  for (auto& [k, v] : keyed.items()) reply["data"][k] = v;
  reply["data"]["offline"] = keyed;
  answer(reply);
  EXPECT_EQ(order, (std::vector<std::string>{"level", "keys", "items", "level", "keys", "items"}));
}

// The result lines of a won fight, field by field: each reward field present, absent or null.
TEST_F(BattleTest, TheResultLinesFollowTheRewardFields) {
  const std::string sold = lan.MultiLan("GBLa_battleResult_7");
  const std::string paid = lan.MultiLan("GBLa_battleResult_8");
  const std::string exp = lan.MultiLan("CP_offlineReport_8");
  const std::string gold = lan.MultiLan("CP_offlineReport_11");
  const std::string get = lan.MultiLan("lan_get");
  struct Case {
    const char* name;
    json fields;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"everything",
       {{"exp", 10}, {"gold", 20}, {"sell", {0, 2, 0, 1, 0}}, {"sellgold", 80},
        {"items", json::array({{{"prop_id", 100003}, {"num", 4}}, {{"prop_id", 100002}, {"num", 20}}})}},
       {exp + "10\n", gold + "20\n", sold + lan.MultiLan("CD_equipColor_2") + "\n",
        sold + lan.MultiLan("CD_equipColor_4") + "\n", paid + "80\n", get},
       {sold + lan.MultiLan("CD_equipColor_1")}},
      {"no experience, silver or sales",
       {{"exp", nullptr}, {"items", json::array({{{"prop_id", 100002}, {"num", 20}}})}},
       {},
       {exp, gold, sold, paid, get}},
      {"sales null, paid silver alone",
       {{"sell", nullptr}, {"sellgold", 80}},
       {},
       {sold, paid}},
      {"nothing sold", {{"sell", {0, 0, 0, 0, 0}}, {"sellgold", 0}}, {}, {sold, paid}},
      // A box content lowers every gain of its prop: neither of the two is listed again beside the box's line.
      {"a box content matching two gains",
       {{"items", json::array({{{"prop_id", 100003}, {"num", 1}}, {{"prop_id", 100003}, {"num", 1}}})},
        {"box_num", {1, 0, 0}}, {"open_box_num", {1, 0, 0}},
        {"box_item", {json::array({{{"id", 100003}, {"num", 1}}}), nullptr, nullptr}}},
       {"Opened the "},
       {get}},
  };
  for (const Case& c : cases) {
    screen->log.clear();
    start();
    tick();
    json reply = fightReply(120, 0);
    reply["data"].erase("exp");
    reply["data"].erase("gold");
    for (auto& [k, v] : c.fields.items()) reply["data"][k] = v;
    answer(reply);
    tick();  // the record without rounds ends
    tick();  // the rest: the result lines
    for (const std::string& line : c.present) EXPECT_TRUE(logHas(line)) << c.name << ": " << line;
    for (const std::string& line : c.absent) EXPECT_FALSE(logHas(line)) << c.name << ": " << line;
  }
}

TEST_F(BattleTest, TheSyncBlockTakesOnlyKeysThePlayerRecordHas) {
  start();
  tick();
  json reply = fightReply(120, 1);
  self["hero_star"] = {{"11", 2}};
  reply["data"]["sync"] = {{"feed", {{"mail", 1}}},
                           {"reset", {{"boss_num", 9}, {"unknown_key", 1}, {"hero_star", {{"11", 0}}}}}};
  answer(reply);
  EXPECT_EQ(mailNote, 1);
  EXPECT_EQ(self["boss_num"], 9);
  EXPECT_FALSE(self.contains("unknown_key"));
  EXPECT_EQ(self["hero_star"]["11"], 0);
  EXPECT_EQ(heroInit, 1);
  EXPECT_EQ(taskDays, 1) << "the server's day changed: its daily tasks start anew too";
}

// The reset block comes only with the server's day change; a fight reply without one leaves the daily tasks.
TEST_F(BattleTest, OnlyAResetBlockStartsTheDailyTasksAnew) {
  const json syncs[] = {json(), json::object(), {{"reset", nullptr}}, {{"reset", json::object()}}, {{"reset", 3}}};
  for (const json& sync : syncs) {
    sent.clear();
    start();
    tick();
    json reply = fightReply(120, 1);
    if (!sync.is_null()) reply["data"]["sync"] = sync;
    answer(reply);
    EXPECT_EQ(taskDays, 0) << sync.dump();
  }
}

// Before, a day's reset took whatever the sync named: a null or a text wiped the player's counters.
TEST_F(BattleTest, TheSyncBlockKeepsACounterItCannotRead) {
  start();
  tick();
  self["boss_num"] = 4;
  self["fast_fight"] = 2;
  self["hero_star"] = {{"11", 2}};
  json reply = fightReply(120, 1);
  reply["data"]["sync"] = {{"reset", {{"boss_num", nullptr}, {"fast_fight", "0"}, {"hero_star", 0}}}};
  answer(reply);
  EXPECT_EQ(self["boss_num"], 4);
  EXPECT_EQ(self["fast_fight"], 2);
  EXPECT_EQ(self["hero_star"], (json{{"11", 2}}));
  EXPECT_EQ(heroInit, 0);
}

TEST_F(BattleTest, RefusedRepliesPauseTheLoopLongerEachTime) {
  start();
  loop->targets.ArnerFightId = 5;
  loop->targets.bFightWithBoss = 1003;
  tick();
  const int pauses[] = {5, 10, 20, 40, 60, 60};
  for (int pause : pauses) {
    answer({{"ret", 1004}, {"msg", "bad"}});
    EXPECT_EQ(loop->BattleState, BATTLE_QUEST);
    EXPECT_EQ(loop->errorPause(), pause);
    EXPECT_EQ(loop->targets.ArnerFightId, 0);
    EXPECT_EQ(loop->targets.bFightWithBoss, 0);
    EXPECT_EQ(ticksToRequest(), pause);
    EXPECT_EQ(sent.back().params, (std::vector<std::string>{"id=1001", "boss=0"}));
  }
  EXPECT_TRUE(gains.empty());
  EXPECT_TRUE(screen->fightData.empty());
  answer(fightReply(120, 1));
  EXPECT_EQ(loop->errorPause(), 0);
  EXPECT_EQ(loop->BattleState, BATTLE_FIGHT);
}

TEST_F(BattleTest, BrokenRepliesApplyNothingAndCrashNothing) {
  const json replies[] = {
      json::object(),
      {{"ret", nullptr}},
      {{"ret", "0"}},
      {{"ret", 0}},
      {{"ret", 0}, {"data", nullptr}},
      {{"ret", 0}, {"data", "text"}},
      {{"ret", 0}, {"data", {{"wait", "5"}, {"status", nullptr}, {"win", "1"}, {"log", 3}}}},
      {{"ret", 0}, {"data", {{"wait", nullptr}, {"status", {{"num", "x"}}}, {"sync", 7}, {"offline", nullptr}}}},
      {{"ret", 0},
       {"data",
        {{"sync", {{"feed", nullptr}, {"reset", nullptr}, {"daily_pay", 1}}},
         {"log", {{"a", nullptr}, {"b", json::array({nullptr, json::array({1, "x"})})}}}}}},
  };
  for (const json& reply : replies) {
    sent.clear();
    start();
    tick();
    ASSERT_EQ(sent.size(), 1u);
    answer(reply);
    EXPECT_TRUE(gains.empty()) << reply.dump();
    EXPECT_TRUE(levelInfos.empty()) << reply.dump();
    for (int i = 0; i < 40 && sent.size() < 2; ++i) tick();
    EXPECT_EQ(sent.size(), 2u) << "the loop goes on after " << reply.dump();
  }
  for (const json& reply : replies) {
    sent.clear();
    start();
    loop->targets.ArnerFightId = 3;
    tick();
    answer(reply);
    for (int i = 0; i < 70 && sent.size() < 2; ++i) tick();
    EXPECT_EQ(sent.size(), 2u) << "arena " << reply.dump();
  }
}

TEST_F(BattleTest, NumbersOutOfRangeAreBoundedNotConverted) {
  start();
  tick();
  json reply = {{"ret", 0},
                {"data",
                 {{"status", {{"num", 1e-300}}},
                  {"new_pass", {{"id", 1e300}}},
                  {"win", 1},
                  {"log", {{"a", {{{{"t", 1e300}, {"h", 1e300}, {"l", -1e300}, {"i", 1e300}}}, json::array()}},
                           {"b", json::array({json::array({{{"k", 1e300}, {"i", -1e300}},
                                                           {{"k", 0}, {"i", 1}, {"r", 5}, {"t", 1e300}}})})}}}}}};
  answer(reply);
  EXPECT_EQ(loop->BattleCountdown, 86400);  // a rate near zero rests a day at most
  EXPECT_EQ(loop->targets.NextPvepassId, 1001);  // no stage id
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_EQ(loop->BattleState, BATTLE_NONE);

  sent.clear();
  start();
  tick();
  answer({{"ret", 0}, {"data", {{"wait", 1e300}}}});
  EXPECT_EQ(screen->rest, "86400");
}

}  // namespace
}  // namespace battletest
