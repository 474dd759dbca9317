/*
 * Answers the wing requests by changing the account in place: the player document holds wing
 * level, luck, bag and currencies, while account.wings holds the running token tasks and the day
 * last seen. wingsReply first rolls the day over, then hands the request to one handler by name. A
 * token goes from the bag into a task in tokenUse, ripens by server time alone, and is turned into
 * feathers by tokenReward; tokenSell and tokenMerge work on tokens still in the bag. Handlers that
 * charge test what they need first, so a new cost belongs after the last refusal.
 */
#include "devserver/wings_service.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "devserver/bag_stacks.h"
#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr int kFeather = 100700;
constexpr int kTokenPtype = 21;
constexpr double kTokenSilverPerGrade = 500;

json& wingOf(json& document) {
  // A missing or malformed wing entry becomes a fresh record here, so callers can use its fields
  // without testing. The reference points into the document.
  json& w = document["wing"];
  if (!w.is_object()) w = {{"lv", 0}, {"luck", 0}, {"day_limit", 0}};
  return w;
}

// A row without lv reads as -1 and matches no real level. The pointer goes into the game data, and
// null means no such row.
const json* wingsRow(const GameDataIndex& data, int level, int role) {
  const json& rows = data.table("wings");
  if (!rows.is_array()) return nullptr;
  for (const json& r : rows)
    if (inum(r, "lv", -1) == level && inum(r, "role") == role) return &r;
  return nullptr;
}

// Gives the grade from the prop's color, and 0 for a prop that is unknown or of another type.
// Callers take 0 to mean not a token, so a token row needs a color above 0.
int tokenGrade(const GameDataIndex& data, int64_t propId) {
  const json* row = data.prop(static_cast<int>(propId));
  if (!row || inum(*row, "ptype") != kTokenPtype) return 0;
  return inum(*row, "color");
}

// A new server day empties the day's accept count.
void rollTokenDay(Account& account, double now) {
  // Days are whole multiples of 86400 seconds: 172799 falls in day 1 and 172800 in day 2. The test
  // is for inequality, so a clock set back also starts a new day.
  const auto day = static_cast<int64_t>(std::floor(now / 86400));
  if (day == account.wings.tokenDay) return;
  account.wings.tokenDay = day;
  wingOf(account.document)["day_limit"] = 0;
}

// Works the count out from the accept time, so no progress has to be stored. Accepted at 1000 with
// a total of 60, a task shows 30 at 1030.5 and stays at 60 from 1060 on; a clock behind the accept
// time gives 0.
double killsOf(const json& task, double now) {
  const double made = std::floor(std::max(0.0, now - num(task, "acceptedAt")) * kTokenKillsPerSecond);
  return std::min(made, num(task, "total"));
}

json taskList(const Account& account, double now) {
  json list = json::array();
  for (const json& t : account.wings.tasks)
    list.push_back({{"prop_id", inum(t, "prop_id")}, {"num", killsOf(t, now)}, {"total", num(t, "total")}});
  return list;
}

json upgrade(Account& account, const GameDataIndex& data) {
  json& doc = account.document;
  json& wing = wingOf(doc);
  const int level = inum(wing, "lv");
  const int role = std::max(1, inum(doc["info"], "role", 1));
  if (level >= kWingTopLevel) return envelope(wingcodes::kTopLevel, "top level");
  const json* row = wingsRow(data, level, role);
  if (!row) return envelope(codes::kBadParameter, "no wing row");
  const double feathers = num(*row, "wing");
  const int ctype = inum(*row, "ctype");
  const double cvalue = num(*row, "cvalue");
  const char* field = ctype == 1 ? "gold" : "cash";
  json& info = doc["info"];
  if (heldAcross(doc, kFeather) < feathers || num(info, field) < cvalue) return envelope(wingcodes::kNotEnough, "not enough");
  // The price is charged before the draw and is not returned on a failure.
  spendAcross(doc, kFeather, feathers);
  info[field] = num(info, field) - cvalue;
  const double luck = num(wing, "luck");
  Rng rng(account.rng);
  // Luck 0 gives a chance of 0.3 and luck 50 gives 0.55. At 100 the formula would reach only 0.8,
  // so the first test makes success certain, and it skips the draw.
  const bool success = luck >= 100 || rng.chance(0.3 + luck / 200);
  if (success) {
    wing["lv"] = level + 1;
    wing["luck"] = 0;
  } else {
    // A failure adds at least 5, so starting from no luck at most twenty failures in a row come
    // before a sure success.
    wing["luck"] = std::min(100.0, luck + rng.range(5, 15));
  }
  return envelope(codes::kOk, "ok",
                  {{"isSuccess", success ? 1 : 0}, {"lv", wing["lv"]}, {"luck", wing["luck"]}, {"ctype", ctype},
                   {"cvalue", cvalue}, {"wing", feathers}});
}

json rank(const DevState& state) {
  struct Flier {
    json entry;
    int lv;
  };
  std::vector<Flier> fliers;
  for (const auto& [id, a] : state.accounts()) {
    const json& info = a.document.value("info", json::object());
    if (inum(info, "role") == 0) continue;
    const int lv = inum(a.document.value("wing", json::object()), "lv");
    fliers.push_back({{{"uid", a.uid}, {"UName", info.value("name", "")}, {"role", inum(info, "role")},
                       {"sex", inum(info, "sex")}, {"wing_lv", lv}},
                      lv});
  }
  for (int i = 1; i <= kStandInFliers; ++i) {
    // Levels fall by 4 from 48, so the twelfth flier has 4; the max matters once kStandInFliers
    // passes 13.
    const int lv = std::max(0, 48 - 4 * (i - 1));
    fliers.push_back({{{"uid", 910000000 + i}, {"UName", "Skyrider " + std::to_string(i)}, {"role", (i - 1) % 3 + 1},
                       {"sex", i % 2 + 1}, {"wing_lv", lv}},
                      lv});
  }
  // The stable sort keeps equal levels in insertion order, which puts real accounts ahead of
  // generated fliers of the same level.
  std::stable_sort(fliers.begin(), fliers.end(), [](const Flier& a, const Flier& b) { return a.lv > b.lv; });
  json list = json::array();
  for (const Flier& f : fliers) list.push_back(f.entry);
  return envelope(codes::kOk, "ok", {{"rank", list}});
}

json tokenUse(Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  const std::optional<int64_t> propId = formInteger(form, "propId");
  if (!propId) return envelope(codes::kBadParameter, "no propId");
  if (tokenGrade(data, *propId) == 0) return envelope(wingcodes::kNotAToken, "not a token");
  json& wing = wingOf(account.document);
  // The count covers tokens of all grades together. rollTokenDay must have run first, or
  // yesterday's count would still block today.
  if (inum(wing, "day_limit") >= kTokenAcceptsPerDay) return envelope(wingcodes::kDailyLimit, "daily limit");
  if (heldAcross(account.document, static_cast<int>(*propId)) < 1) return envelope(wingcodes::kNotEnough, "no token");
  spendAcross(account.document, static_cast<int>(*propId), 1);
  wing["day_limit"] = inum(wing, "day_limit") + 1;
  const json* row = data.prop(static_cast<int>(*propId));
  // The total is copied at accept time, so the running task no longer depends on the row. Several
  // tasks of one token may run side by side.
  account.wings.tasks.push_back({{"prop_id", *propId}, {"total", num(*row, "monster_num")}, {"acceptedAt", now}});
  return envelope(codes::kOk, "ok");
}

json tokenReward(Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  const std::optional<int64_t> propId = formInteger(form, "propId");
  if (!propId) return envelope(codes::kBadParameter, "no propId");
  json& tasks = account.wings.tasks;
  // Pays the first finished task of this token in accept order, one per call; unfinished ones of
  // the same token are passed over.
  for (auto it = tasks.begin(); it != tasks.end(); ++it) {
    if (inum(*it, "prop_id") != *propId || killsOf(*it, now) < num(*it, "total")) continue;
    // Erasing invalidates the iterator, so this path must leave the loop. It also has to come
    // before taskList, which would otherwise still show the paid task.
    tasks.erase(it);
    const json* row = data.prop(static_cast<int>(*propId));
    json paid = gainInto(account.document, kFeather, row ? num(*row, "wing") : 0, account.nextItemId);
    return envelope(codes::kOk, "ok", {{"items", json::array({paid})}, {"wingInfo", taskList(account, now)}});
  }
  return envelope(wingcodes::kNotFinished, "not finished");
}

json tokenSell(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> pid = formInteger(form, "pid");
  if (!pid) return envelope(codes::kBadParameter, "no pid");
  json& bag = bagProps(account.document);
  for (auto it = bag.begin(); it != bag.end(); ++it) {
    if (static_cast<int64_t>(num(*it, "id")) != *pid) continue;
    const int grade = tokenGrade(data, inum(*it, "prop_id"));
    if (grade == 0) break;
    const double left = num(*it, "amount") - 1;
    if (left <= 0) {
      bag.erase(it);
    } else {
      (*it)["amount"] = left;
    }
    // One token is sold per call whatever the stack size; at grade 3 it brings 1500.
    const double price = kTokenSilverPerGrade * grade;
    json& info = account.document["info"];
    info["gold"] = num(info, "gold") + price;
    return envelope(codes::kOk, "ok", {{"got_gold", price}});
  }
  return envelope(wingcodes::kNotAToken, "no such token stack");
}

json tokenMerge(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> propId = formInteger(form, "propId");
  if (!propId) return envelope(codes::kBadParameter, "no propId");
  const int grade = tokenGrade(data, *propId);
  if (grade == 0) return envelope(wingcodes::kNotAToken, "not a token");
  // The next grade is found by id, so tokens of rising grade must have consecutive prop ids; the
  // ptype test below stops a neighbour of another kind from being made.
  const json* next = data.prop(static_cast<int>(*propId) + 1);
  if (grade >= 5 || !next || inum(*next, "ptype") != kTokenPtype) return envelope(wingcodes::kTopGrade, "top grade");
  json& doc = account.document;
  json& info = doc["info"];
  const double cost = num(*data.prop(static_cast<int>(*propId)), "upgrade");
  if (heldAcross(doc, static_cast<int>(*propId)) < 4 || num(info, "cash") < cost)
    return envelope(wingcodes::kNotEnough, "not enough");
  // With 9 tokens held over several stacks, 4 go and remine reports 5. The cash cost comes from
  // the row of the token given up, not of the one made.
  spendAcross(doc, static_cast<int>(*propId), 4);
  info["cash"] = num(info, "cash") - cost;
  json made = gainInto(doc, static_cast<int>(*propId) + 1, 1, account.nextItemId);
  return envelope(codes::kOk, "ok",
                  {{"newToken", json::array({made})},
                   {"cost_cash", cost},
                   {"remine", heldAcross(doc, static_cast<int>(*propId))}});
}

}  // namespace

std::optional<json> wingsReply(DevState& state, Account& account, const GameDataIndex& data,
                               const std::string& interfaceName, const SignedForm& form, double now) {
  if (interfaceName.rfind("wing/", 0) != 0) return std::nullopt;
  rollTokenDay(account, now);
  if (interfaceName == "wing/upgrade") return upgrade(account, data);
  if (interfaceName == "wing/rank") return rank(state);
  if (interfaceName == "wing/info") return envelope(codes::kOk, "ok", {{"token_infos", taskList(account, now)}});
  if (interfaceName == "wing/tokenuse") return tokenUse(account, data, form, now);
  if (interfaceName == "wing/tokenreward") return tokenReward(account, data, form, now);
  if (interfaceName == "wing/tokensell") return tokenSell(account, data, form);
  if (interfaceName == "wing/tokenmerge") return tokenMerge(account, data, form);
  // An unknown name under wing/ also ends without a reply, but after the day has been rolled over.
  return std::nullopt;
}

}  // namespace devserver
