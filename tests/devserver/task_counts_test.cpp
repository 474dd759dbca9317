// The stand-in's task counts after answered requests, by the client's table of hooks, and the day's spend of the
// daily-spend activity.
#include "devserver/task_counts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace devserver {
namespace {

using nlohmann::json;

// Today's daily tasks 1 to 14 (task 12 with a target of 100, the others of 2) and the main tasks 1 to 35, none done.
json tasks() {
  // With a target of 2, one count leaves a daily task open and two complete it. Task 12 needs more
  // room because it grows by an amount, such as 60 in one purchase.
  json daily = json::array(), main = json::array();
  for (int id = 1; id <= 14; ++id)
    daily.push_back({{"id", id}, {"end_nums", 0}, {"need_num", id == 12 ? 100 : 2}, {"is_rewarded", 0}});
  for (int index = 1; index <= 35; ++index) main.push_back({{"index", index}, {"is_rewarded", false}});
  return {{"task", {{"pre_task", {{"task_info", daily}}}, {"main_task", main}}},
          {"info", {{"cash", 1000}}},
          {"activity", {{"daily_pay", {{"accpay", 0}}}}}};
}

SignedForm formOf(const std::vector<std::pair<std::string, std::string>>& items) {
  SignedForm form;
  for (const auto& item : items) form.items.push_back(item);
  return form;
}

// The message can be set because ret 0 alone is not enough for every action: a refine counts only
// with "ok".
json ok(json data = json::object(), const std::string& msg = "ok") {
  return {{"ret", 0}, {"msg", msg}, {"data", data}};
}

// One request with its reply, and the tasks it should move. When daily is 0 the count is not
// looked at, since each daily task must then stay at 0.
struct Case {
  const char* name;
  std::string iface;
  std::vector<std::pair<std::string, std::string>> form;
  json reply;
  int daily;     // the daily task counted (0: none)
  double count;  // its progress afterwards
  int main;      // the main task made claimable (0: none)
};

TEST(TaskCounts, AnAnsweredActionCountsTheTasksTheClientCountsForIt) {
  // Several rows come in pairs that differ in one value, to pin what decides: win and boss for a
  // fight, the shop id for a refresh or a buy, status for a challenge, t for a used item.
  const Case cases[] = {
      {"a won boss fight", "pve/fight", {{"id", "1001"}, {"boss", "1"}}, ok({{"win", 1}}), 2, 1, 1},
      {"a lost boss fight", "pve/fight", {{"id", "1001"}, {"boss", "1"}}, ok({{"win", 0}}), 0, 0, 0},
      {"an idle fight", "pve/fight", {{"id", "1001"}, {"boss", "0"}}, ok({{"win", 1}}), 0, 0, 0},
      {"a fast fight", "pve/fast", {}, ok(), 1, 1, 4},
      {"the luck shop's refresh", "shop/refresh", {{"id", "3"}}, ok(), 3, 1, 5},
      {"the forge's refresh", "shop/refresh", {{"id", "1"}}, ok(), 0, 0, 0},
      {"a buy in the luck shop", "shop/buy", {{"id", "3"}, {"itemid", "4"}}, ok(), 0, 0, 6},
      {"a buy in the forge", "shop/buy", {{"id", "1"}, {"itemid", "4"}}, ok(), 10, 1, 0},
      {"an arena challenge", "arena/fight", {}, ok({{"status", 0}}), 4, 1, 16},
      {"a refused challenge", "arena/fight", {}, ok({{"status", 1}}), 0, 0, 0},
      {"a refine", "equip/refine", {}, ok(), 11, 1, 12},
      {"a refine without its ok", "equip/refine", {}, ok({}, "no"), 0, 0, 0},
      {"a strengthen", "equip/strengthen", {}, ok(), 0, 0, 8},
      {"a refused join", "union/request", {}, ok({{"status", 1}}), 0, 0, 0},
      {"a join", "union/request", {}, ok({{"info", json::object()}}), 0, 0, 14},
      {"a refused boss join", "union/joinboss", {}, ok({{"join_status", 1}}), 0, 0, 0},
      {"a boss ticket", "item/use", {}, ok({{"t", 4}}), 0, 0, 3},
      {"an opened gem bag", "item/use", {}, ok({{"t", 5}, {"items", json::array()}}), 0, 0, 24},
      {"a hero token taken", "wing/tokenuse", {}, ok(), 13, 1, 29},
      {"a silver purchase of 60", "shop/gold", {}, ok({{"use_num", 60}}), 12, 60, 0},
      {"a star-up of two pills", "hire/star", {}, ok({{"use_items", {{{"prop_id", 100300}, {"num", 2}}}}}), 6, 2, 21},
      {"an aura", "hire/auraActive", {}, ok(), 0, 0, 27},
      {"a refusal", "equip/strengthen", {}, json({{"ret", 1201}, {"msg", "no"}}), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from untouched tasks, so no count carries over from the row before.
    json document = tasks();
    countTasks(document, c.iface, formOf(c.form), c.reply);
    // All daily tasks are checked, not just the expected one, so a count that lands on a wrong
    // task fails too.
    for (const json& t : document["task"]["pre_task"]["task_info"]) {
      const int id = t["id"];
      EXPECT_EQ(t["end_nums"], id == c.daily ? c.count : 0) << "daily " << id;
      // The flag turns 1 once the target is reached. Of these rows only the star-up does that,
      // with two pills against a target of 2; the 60 of task 12 stay below its 100.
      EXPECT_EQ(t["is_rewarded"], id == c.daily && c.count >= 2 && id != 12 ? 1 : 0) << "daily " << id;
    }
    // Main tasks have no progress here, one action is enough to set the flag. An expected 0
    // matches no index, so then all 35 must stay false.
    for (const json& t : document["task"]["main_task"]) EXPECT_EQ(t["is_rewarded"], t["index"] == c.main) << t.dump();
  }
}

TEST(TaskCounts, ADailyTaskStopsAtItsTargetAndAnAbsentOneIsLeftAlone) {
  json document = tasks();
  // Three fights against a target of 2: the third must not push the count past it.
  for (int i = 0; i < 3; ++i) countTasks(document, "pve/fast", {}, ok());
  const json& fast = document["task"]["pre_task"]["task_info"][0];
  EXPECT_EQ(fast["end_nums"], 2);
  EXPECT_EQ(fast["is_rewarded"], 1);
  // A document without task lists must come out unchanged; counting may not create the missing
  // parts.
  json none = {{"info", {{"cash", 5}}}};
  countTasks(none, "pve/fast", {}, ok());
  EXPECT_EQ(none, json({{"info", {{"cash", 5}}}}));
}

// What a request took of the premium currency counts toward the day's spend where the client counts it too.
TEST(TaskCounts, TheDaysSpendCountsThePremiumCurrencyOfTheSpendsTheClientCounts) {
  // One request, the cash left after it, and what it should add to the day's spend.
  struct Spend {
    const char* iface;
    std::vector<std::pair<std::string, std::string>> form;
    json reply;
    double cashAfter;
    double counted;
  };
  const Spend spends[] = {
      {"shop/buybossnum", {}, ok(), 980, 20},
      {"shop/refresh", {{"id", "3"}}, ok(), 990, 10},
      {"shop/refresh", {{"id", "1"}}, ok(), 980, 0},   // the forge's paid refresh: not the client's either
      {"skill/lottery", {}, ok(), 700, 0},             // a mastery draw: neither
      {"pve/fast", {}, ok({{"cash", 30}}), 1010, 30},  // the price the reply names, whatever the reward gave
      {"shop/buybossnum", {}, json({{"ret", 1011}}), 1000, 0},
  };
  for (const Spend& s : spends) {
    SCOPED_TRACE(s.iface);
    json document = tasks();
    document["info"]["cash"] = s.cashAfter;
    // The last argument is the cash before the request, so the spend is normally the drop: 1000 to
    // 980 counts 20. The fast fight ends at 1010 because its reward outweighs the price, where a
    // drop would give -10; the 30 in its reply is counted instead.
    countDailySpend(document, s.iface, formOf(s.form), s.reply, 1000);
    EXPECT_EQ(document["activity"]["daily_pay"]["accpay"], s.counted);
  }
}

}  // namespace
}  // namespace devserver
