/*
 * Turns one answered request into progress on the player's task lists and daily spend, editing the
 * player document in place. countTasks walks a static table of rules, and a rule that matches the
 * interface name and passes its optional condition feeds countDailyTask, markMainTask or both; two
 * interfaces that count amounts are handled after the loop. countDailySpend works apart from the
 * table, on its own list of interfaces, and needs the cash balance read before the request was
 * carried out. Both leave at once unless the reply is an object whose ret is kOk.
 */
#include "devserver/task_counts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

// The daily tasks that an action counts and the main tasks that it finishes, by the client's table of hooks.
namespace daily {
constexpr int kFastFight = 1, kBossWon = 2, kLuckRefresh = 3, kArena = 4, kTraining = 5, kStarUp = 6, kClash = 7,
              kClashInspire = 8, kGuildBossInspire = 9, kForgeBuy = 10, kRefine = 11, kSilver = 12, kToken = 13,
              kMasteryDraw = 14;
}  // namespace daily

// One row of the counting table. Rows are tested independently, so an interface may have several,
// as shop/buy does for shop ids 1 and 3.
struct Rule {
  const char* interfaceName;
  int daily;  // 0: none
  int main;   // 0: none
  // Whether the reply (and the request) count at all; empty: every successful reply does.
  std::function<bool(const SignedForm&, const json& data, const json& reply)> counts;
};

// formValue gives an optional, so a field missing from the form compares unequal and the rule does
// not count.
bool formIs(const SignedForm& form, const char* key, const char* value) { return formValue(form, key) == value; }
// value() throws on a json that is not an object; countTasks has already turned such replies away.
bool confirmed(const json& reply) { return reply.value("msg", std::string()) == "ok"; }
// A value of 1 marks an action that was answered but turned down; data that is not an object
// carries no such mark and counts.
bool notRefused(const json& data, const char* key) { return !data.is_object() || num(data, key) != 1; }

const std::vector<Rule>& rules() {
  // Built once, on first use. An empty condition tests false as a std::function, which countTasks
  // checks first, since calling an empty one throws.
  static const std::vector<Rule> table = {
      {"pve/fast", daily::kFastFight, 4, {}},
      {"pve/fight", daily::kBossWon, 1,
       [](const SignedForm& f, const json& d, const json&) { return formIs(f, "boss", "1") && num(d, "win") == 1; }},
      {"pve/fastboss", 0, 2, {}},
      {"shop/refresh", daily::kLuckRefresh, 5,
       [](const SignedForm& f, const json&, const json&) { return formIs(f, "id", "3"); }},
      {"shop/buy", 0, 6, [](const SignedForm& f, const json&, const json&) { return formIs(f, "id", "3"); }},
      {"shop/buy", daily::kForgeBuy, 0,
       [](const SignedForm& f, const json&, const json&) { return formIs(f, "id", "1"); }},
      {"arena/fight", daily::kArena, 16,
       [](const SignedForm&, const json& d, const json&) { return notRefused(d, "status"); }},
      {"arena/refresh", 0, 17, {}},
      {"hire/ctrain", daily::kTraining, 19, {}},
      {"hire/srefresh", 0, 20, {}},
      {"hire/star", 0, 21, {}},
      {"hire/propup", 0, 22, {}},
      {"hire/auraActive", 0, 27, [](const SignedForm&, const json&, const json& r) { return confirmed(r); }},
      {"herogroup/fight", daily::kClash, 23, {}},
      {"herogroup/inspire", daily::kClashInspire, 0, {}},
      {"union/inspire", daily::kGuildBossInspire, 0, {}},
      {"union/request", 0, 14, [](const SignedForm&, const json& d, const json&) { return notRefused(d, "status"); }},
      {"union/create", 0, 14, {}},
      {"union/joinboss", 0, 15,
       [](const SignedForm&, const json& d, const json&) { return notRefused(d, "join_status"); }},
      {"group/join", 0, 18, {}},
      {"group/create", 0, 18, {}},
      {"equip/refine", daily::kRefine, 12, [](const SignedForm&, const json&, const json& r) { return confirmed(r); }},
      {"equip/advrefine", daily::kRefine, 13,
       [](const SignedForm&, const json&, const json& r) { return confirmed(r); }},
      {"equip/fusion", 0, 7, {}},
      {"equip/strengthen", 0, 8, {}},
      {"equip/swallow", 0, 10, {}},
      {"equip/inherit", 0, 11, {}},
      {"equip/stone", 0, 25, {}},
      {"item/stoneupgrade", 0, 26, {}},
      {"item/use", 0, 3, [](const SignedForm&, const json& d, const json&) { return num(d, "t") == 4; }},
      {"item/use", 0, 24,
       [](const SignedForm&, const json& d, const json&) {
         // The order matters: contains() is false for data that is not an object, so the const
         // operator[] is reached only when the key exists.
         return num(d, "t") == 5 && d.contains("items") && !d["items"].is_null();
       }},
      {"hero/skill", 0, 9, {}},
      {"skill/levelup", 0, 28, {}},
      {"skill/lottery", daily::kMasteryDraw, 32, {}},
      {"skill/fusion", 0, 34, {}},
      {"skill/exchange", 0, 35, {}},
      {"wing/tokenuse", daily::kToken, 29, {}},
      {"wing/tokenmerge", 0, 30, {}},
      {"wing/upgrade", 0, 31, {}},
  };
  return table;
}

}  // namespace

void countDailyTask(json& document, int id, double n) {
  // The negated comparison also drops NaN, and isfinite drops infinity, so an odd amount in a
  // reply cannot spoil the stored count.
  if (!(n > 0) || !std::isfinite(n) || !document.contains("task") || !document["task"].is_object()) return;
  json& task = document["task"];
  if (!task.contains("pre_task") || !task["pre_task"].is_object()) return;
  json& list = task["pre_task"]["task_info"];
  if (!list.is_array()) return;
  for (json& t : list) {
    if (num(t, "id") != id) continue;
    const double need = num(t, "need_num"), done = num(t, "end_nums");
    // A task at its target is passed over, so a further action does not set is_rewarded again.
    if (done >= need) continue;
    // With need 5 and done 3, an amount of 4 stores 5 and makes the task claimable, while an
    // amount of 1 stores 4 and leaves the flag alone.
    if (done + n >= need) {
      t["end_nums"] = need;
      t["is_rewarded"] = 1;
    } else {
      t["end_nums"] = done + n;
    }
  }
}

void markMainTask(json& document, int index) {
  if (!document.contains("task") || !document["task"].is_object()) return;
  json& list = document["task"]["main_task"];
  if (!list.is_array()) return;
  // No count is kept: one matching action is enough, and repeating it writes the same true. The
  // flag is a boolean here but the number 1 on daily tasks.
  for (json& t : list)
    if (num(t, "index") == index) t["is_rewarded"] = true;
}

void countDailySpend(json& document, const std::string& interfaceName, const SignedForm& form, const json& reply,
                     double cashBefore) {
  static const std::vector<std::string> kCounted = {
      "hire/srefresh", "hire/ctrain", "hire/propup",     "activity/getexp",   "union/openboss",
      "union/inspire", "shop/buy",    "shop/gold",       "herogroup/inspire", "group/create",
      "group/kick",    "arena/buy",   "shop/buybossnum", "pve/fast"};  // a VIP gift ("shop/buyvipgift") is counted by
                                                                       // its own service
  if (!reply.is_object() || num(reply, "ret", -1) != codes::kOk) return;
  // shop/refresh counts only for shop id 3, the same condition under which the task table counts
  // it.
  const bool counted = std::find(kCounted.begin(), kCounted.end(), interfaceName) != kCounted.end() ||
                       (interfaceName == "shop/refresh" && formIs(form, "id", "3"));
  // A fast fight's reward may bring premium currency of its own: what it took is the price its reply names.
  const json& data = reply.contains("data") ? reply["data"] : json();
  // For the other interfaces the price is the fall in the balance: 500 before and 380 now gives
  // 120.
  const double spent = interfaceName == "pve/fast" ? num(data, "cash")
                                                   : cashBefore - num(document.value("info", json::object()), "cash");
  // A balance that stayed level or rose gives no positive spend, so a net gain does not lower
  // accpay.
  if (!counted || !(spent > 0) || !document.contains("activity") || !document["activity"].is_object()) return;
  json& daily = document["activity"]["daily_pay"];
  if (daily.is_object()) daily["accpay"] = num(daily, "accpay") + spent;
}

void countTasks(json& document, const std::string& interfaceName, const SignedForm& form, const json& reply) {
  if (!reply.is_object() || num(reply, "ret", -1) != codes::kOk) return;
  const json& data = reply.contains("data") ? reply["data"] : json();
  for (const Rule& rule : rules()) {
    // The name is compared first, so a condition runs only on replies of its own interface.
    if (interfaceName != rule.interfaceName || (rule.counts && !rule.counts(form, data, reply))) continue;
    if (rule.daily) countDailyTask(document, rule.daily, 1);
    if (rule.main) markMainTask(document, rule.main);
  }
  // The two that count an amount of the reply's.
  if (interfaceName == "shop/gold") countDailyTask(document, daily::kSilver, num(data, "use_num"));
  // The table row for hire/star has daily 0, so its daily count comes from here alone; entries
  // with num 2 and 3 add 5 in total, up to the target.
  if (interfaceName == "hire/star" && data.is_object() && data.contains("use_items") && data["use_items"].is_array())
    for (const json& used : data["use_items"])
      if (used.is_object() && used.contains("prop_id")) countDailyTask(document, daily::kStarUp, num(used, "num"));
}

}  // namespace devserver
