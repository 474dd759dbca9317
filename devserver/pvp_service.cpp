/*
 * Brings the account's saved raid or clash up to the request's time and then acts on it; nothing
 * moves between requests. pvpReply picks groupRequest or heroRequest by the interface's prefix,
 * and these begin with advanceRaid and clashDailyReset, which must run before the rest reads
 * PvpState. Random draws go through an Rng bound to account.rng, so adding, dropping or moving a
 * draw changes what a replayed save yields from there on. Prices and rewards go into
 * account.document, the raid's report into account.mailbox, and teams, logs and cooldowns stay in
 * account.pvp.
 */
#include "devserver/pvp_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr const char* kRaiderNames[] = {"Arden", "Brisa", "Corvin", "Delia", "Edric", "Fenna", "Galen", "Hilde",
                                        "Ivor",  "Jessa", "Kael",   "Lorna", "Mabon", "Nessa", "Orrin", "Petra"};
constexpr const char* kTeamNames[] = {"Iron Wolves", "Red Lanterns", "Dawn Keepers", "Grey Ravens", "Storm Riders"};
constexpr int64_t kStandInUidBase = 910000000;

json& info(Account& account) { return account.document["info"]; }
double level(Account& account) { return std::max(1.0, num(info(account), "level", 1)); }
// The stand-in's view of the account's power: the client computes the real one.
double powerOf(Account& account) { return 100 * level(account); }

// ---- group raid

json selfMember(Account& account, int lead) {
  json& i = info(account);
  return {{"uid", account.uid},     {"name", i.value("name", std::string("Player"))},
          {"level", level(account)}, {"power", powerOf(account)},
          {"lead", lead},            {"role", inum(i, "role", 1)},
          {"sex", inum(i, "sex", 1)}, {"skill", json::array({inum(i, "role", 1) * 100 + 1})}};
}

// The level stays within 3 of the account's but not below 1: at account level 2 a draw of -3 gives
// 1. Draws inside the braces run left to right, as the language orders a braced list.
json raider(Rng& rng, Account& account, int lead) {
  const int n = rng.range(0, 15);
  const int role = rng.range(1, 3);
  const double lv = std::max(1.0, level(account) + rng.range(-3, 3));
  return {{"uid", kStandInUidBase + rng.range(1, 99999)},
          {"name", std::string(kRaiderNames[n])},
          {"level", lv},
          {"power", 100 * lv + rng.range(-150, 150)},
          {"lead", lead},
          {"role", role},
          {"sex", rng.range(1, 2)},
          {"skill", json::array({role * 100 + 1, role * 100 + 2})}};
}

// The account's raid moved on to `now`: a raid whose start has come is fought once; a raid that has run its
// rounds gives way to a new sign-up.
void advanceRaid(Account& account, double now, const json& seedMail) {
  PvpState& p = account.pvp;
  if (p.raidStartsAt == 0) p.raidStartsAt = now + kRaidSignUpSeconds;
  // A joiner is matched only by a request that comes at least 30 seconds after joining and still
  // before the start. Joining 20 seconds before it leads to no team: the status stays 1 and no
  // fight or mail follows.
  if (p.userStatus == 1 && now >= p.joinedAt + kRaidMatchSeconds && now < p.raidStartsAt) {
    Rng rng(account.rng);
    p.userStatus = 2;
    p.teamId = rng.range(1000, 9999);
    p.members = json::array({raider(rng, account, 1), selfMember(account, 0), raider(rng, account, 0)});
  }
  // This block has to stay ahead of the expiry block below. If no request came during the whole
  // raid, one call runs both: the fight is logged and mailed with the old members and start time,
  // and only then are these cleared. raidFought is set even without a team, so each raid is
  // settled once.
  if (now >= p.raidStartsAt && !p.raidFought) {
    p.raidFought = true;
    if (p.userStatus >= 2 && p.members.is_array()) {
      Rng rng(account.rng);
      json rounds = json::array();
      for (int r = 1; r <= kRaidRounds; ++r) {
        json report = {{"round", r}};
        // The test on r comes first, so round 1 draws no number for a bye. A bye's report holds
        // just its round and status 2.
        if (r > 1 && rng.chance(0.2)) {  // the first round always has an opponent
          report["status"] = 2;
          rounds.push_back(report);
          continue;
        }
        const bool won = rng.chance(0.6);
        report["status"] = won ? 1 : 0;
        report["vs"] = std::string(kTeamNames[rng.range(0, 4)]);
        json own = json::array(), other = json::array();
        for (const json& m : p.members)
          own.push_back({{"uid", m.value("uid", int64_t{0})}, {"name", m.value("name", std::string())},
                         {"kill", rng.range(0, 4)}, {"score", rng.range(50, 400)}});
        const int foes = rng.range(2, 5);
        for (int f = 0; f < foes; ++f)
          other.push_back({{"uid", kStandInUidBase + rng.range(1, 99999)}, {"name", std::string(kRaiderNames[rng.range(0, 15)])},
                           {"kill", rng.range(0, 4)}, {"score", rng.range(50, 400)}});
        // A raid boss guards every other round: a fighter whose name is a text key.
        if (r % 2 == 0) other.push_back({{"uid", 0}, {"name", "hero_name_11"}, {"kill", 1}, {"score", 120}});
        report["self_log"] = own;
        report["vs_log"] = other;
        rounds.push_back(report);
      }
      const int64_t logId = p.nextLogId++;
      p.logs[std::to_string(logId)] = {{"match", p.teamId}, {"log_list", rounds}};
      // The starting mails must be in place before the report is added, because its id is one
      // above the highest present: ids 3 and 7 give 8, and an empty mailbox gives 1.
      if (!account.mailbox.is_array()) account.mailbox = seedMail.is_array() ? seedMail : json::array();
      int64_t mailId = 1;
      for (const json& m : account.mailbox) mailId = std::max<int64_t>(mailId, m.value("id", int64_t{0}) + 1);
      std::time_t t = static_cast<std::time_t>(p.raidStartsAt);
      std::tm tm{};
      gmtime_r(&t, &tm);
      char at[8];
      std::strftime(at, sizeof at, "%H:%M", &tm);
      account.mailbox.insert(account.mailbox.begin(), json{{"id", mailId},
                                                           {"msg", "server_mail_group4"},
                                                           {"params", json::array({std::string(at), kRaidRounds})},
                                                           {"addtime", static_cast<int64_t>(p.raidStartsAt)},
                                                           {"logid", logId},
                                                           {"match", p.teamId},
                                                           {"items", nullptr}});
    }
  }
  // A raid that started at 1000 is over at 1300. The next start counts from now, not from the old
  // end, so an account idle for days still gets a full 600 seconds of sign-up. The logs are kept,
  // as mails refer to them.
  const double end = p.raidStartsAt + kRaidRounds * kRaidRoundSeconds;
  if (now >= end) {
    p.raidStartsAt = now + kRaidSignUpSeconds;
    p.raidFought = false;
    p.userStatus = 0;
    p.teamId = 0;
    p.kickLimit = 0;
    p.members = nullptr;
  }
}

// Expects advanceRaid to have run for the same time. At 150 seconds into the raid the round is 1 +
// 1 = 2, capped at 3. Before the start the countdown is rounded up, so 0.2 seconds left shows as
// 1.
json raidInfo(Account& account, double now) {
  const PvpState& p = account.pvp;
  const bool running = now >= p.raidStartsAt;
  const int round = running ? std::min(kRaidRounds, 1 + static_cast<int>((now - p.raidStartsAt) / kRaidRoundSeconds)) : 0;
  return {{"fight_status", running ? 1 : 0},
          {"user_status", p.userStatus},
          {"countdown", running ? 0.0 : std::ceil(p.raidStartsAt - now)},
          {"round", round},
          {"member", p.members.is_array() ? p.members : json::array()},
          {"limit", p.kickLimit}};
}

// The reply of an action whose state the client no longer has: the fresh record.
json stale(Account& account, double now) {
  return envelope(0, "ok", {{"status", 1}, {"info", raidInfo(account, now)}});
}

json groupRequest(Account& account, const std::string& iface, const SignedForm& form, double now, const json& seedMail) {
  advanceRaid(account, now, seedMail);
  PvpState& p = account.pvp;
  const bool signUp = now < p.raidStartsAt;
  if (iface == "group/info") return envelope(0, "ok", {{"info", raidInfo(account, now)}});
  if (iface == "group/log") {
    auto id = formInteger(form, "logid");
    const std::string key = id ? std::to_string(*id) : std::string();
    if (!id || !p.logs.contains(key)) return envelope(pvpcodes::kUnknownLog, "no such log");
    return envelope(0, "ok", {{"log", {{"log_list", p.logs[key]["log_list"]}}}});
  }
  if (iface == "group/create") {
    if (!signUp || p.userStatus != 0) return stale(account, now);
    json& i = info(account);
    // Both refusals come before the first change, so a refused creation costs nothing. The cash in
    // the reply is the price paid, not the balance.
    if (num(i, "cash") < kRaidCreatePrice) return envelope(codes::kNotEnoughCash, "not enough cash");
    i["cash"] = num(i, "cash") - kRaidCreatePrice;
    Rng rng(account.rng);
    p.userStatus = 3;
    p.teamId = rng.range(1000, 9999);
    p.members = json::array({selfMember(account, 1)});
    for (int k = 0; k < 3; ++k) p.members.push_back(raider(rng, account, 0));
    return envelope(0, "ok", {{"cash", kRaidCreatePrice}, {"info", raidInfo(account, now)}});
  }
  if (iface == "group/join") {
    if (!signUp || p.userStatus != 0) return stale(account, now);
    p.userStatus = 1;
    p.joinedAt = now;
    return envelope(0, "ok", {{"status", 0}, {"user_status", 1}});
  }
  if (iface == "group/cancel") {
    if (!signUp || p.userStatus != 1) return stale(account, now);
    p.userStatus = 0;
    return envelope(0, "ok", {{"status", 0}});
  }
  if (iface == "group/refresh") {
    if (!signUp || p.userStatus != 3) return stale(account, now);
    return envelope(0, "ok", {{"status", 0}});
  }
  if (iface == "group/kick") {
    if (!signUp || p.userStatus != 3 || !p.members.is_array()) return stale(account, now);
    auto uid = formInteger(form, "del");
    auto it = std::find_if(p.members.begin(), p.members.end(), [&](const json& m) {
      return uid && m.value("uid", int64_t{0}) == *uid && m.value("lead", 0) != 1;
    });
    if (it == p.members.end()) return envelope(codes::kBadParameter, "no such member");
    // kickLimit counts the kicks of this sign-up, so the first costs 10, the second 20 and the
    // third 30. It returns to 0 with the next sign-up; a removed raider is not replaced.
    const double price = 10.0 * (p.kickLimit + 1);
    json& i = info(account);
    if (num(i, "cash") < price) return envelope(codes::kNotEnoughCash, "not enough cash");
    i["cash"] = num(i, "cash") - price;
    p.members.erase(it);
    ++p.kickLimit;
    return envelope(0, "ok", {{"status", 0}, {"kick", *uid}, {"cash", price}, {"limit", p.kickLimit}});
  }
  return envelope(codes::kBadParameter, "unknown interface");
}

// ---- companion clash

json enemyTeam(Rng& rng, Account& account, int n) {
  const int role = rng.range(1, 3);
  // n / 3 is a whole number: 0 for teams 1 and 2, 1 for teams 3 to 5, up to 4 for team 12. At
  // account level 10, team 12 is therefore of level 10 to 18.
  const double lv = std::max(1.0, level(account) + rng.range(-4, 4) + n / 3);
  json team = json::array();
  team.push_back({{"id", role},
                  {"name", std::string(kRaiderNames[(n * 5 + rng.range(0, 15)) % 16])},
                  {"level", lv},
                  {"power", 90 * lv + 15 * n},
                  {"sex", rng.range(1, 2)},
                  {"skill", json::array({{{"id", role * 100 + 1}}, {{"id", role * 100 + 2}}})}});
  const int companions = rng.range(1, 3);
  for (int c = 0; c < companions; ++c) {
    // Consecutive values of c leave different remainders, so three companions never share an id:
    // role 2 yields 13, 11 and 12. Their sex of 0 is what fighters recognises a companion by.
    const int id = 11 + (role + c) % 3;
    team.push_back({{"id", id},
                    {"name", "hero_name_" + std::to_string(id)},
                    {"level", lv},
                    {"power", 60 * lv},
                    {"sex", 0},
                    {"skill", nullptr}});
  }
  // Team 7 has an inspiration of 10 and team 12 one of 60, which lowers the player's chance in
  // heroRequest.
  return {{"team", team}, {"status", 0}, {"inspire", n > 6 ? 10 * (n - 6) : 0}};
}

// Besides new teams this empties the record of boxes taken and ends the cooldown. The reset count
// and the inspiration are left to the caller: a new day clears both, while a requested reset keeps
// the inspiration.
void newClashSet(Account& account) {
  PvpState& p = account.pvp;
  Rng rng(account.rng);
  p.clashTeams = json::array();
  for (int n = 1; n <= kClashTeams; ++n) p.clashTeams.push_back(enemyTeam(rng, account, n));
  p.clashAward = json::array({0, 0, 0, 0});
  p.clashReadyAt = 0;
}

void clashDailyReset(Account& account, double now) {
  PvpState& p = account.pvp;
  // Days turn at multiples of 86400 seconds: 172799 is day 1 and 172800 is day 2. A clock set back
  // keeps the current teams, while an account without teams gets them whatever the day.
  const auto day = static_cast<int64_t>(std::floor(now / 86400));
  if (day <= p.clashDay && p.clashTeams.is_array()) return;
  p.clashDay = day;
  p.clashReset = 0;
  p.clashInspire = 0;
  newClashSet(account);
}

json clashRecord(Account& account, double now) {
  const PvpState& p = account.pvp;
  return {{"countdown", std::max(0.0, std::ceil(p.clashReadyAt - now))},
          {"reset", p.clashReset},
          {"inspire", p.clashInspire},
          {"award", p.clashAward},
          {"list", p.clashTeams}};
}

json fighters(Rng& rng, const json& members, bool keyed) {
  json side = json::array();
  for (const json& m : members) {
    json entry = {{"name", m.value("name", std::string())}, {"kill", rng.range(0, 3)}, {"score", rng.range(40, 300)}};
    // A companion's name is a text key (uid 0); a generated enemy player has no uid to look up.
    if (keyed && m.value("sex", 1) == 0) {
      entry["uid"] = 0;
    } else if (m.contains("uid")) {
      entry["uid"] = m["uid"];
    }
    side.push_back(entry);
  }
  return side;
}

json heroRequest(Account& account, const GameDataIndex& data, const std::string& iface, const SignedForm& form,
                 double now) {
  clashDailyReset(account, now);
  PvpState& p = account.pvp;
  json& i = info(account);
  if (iface == "herogroup/info") return envelope(0, "ok", clashRecord(account, now));
  if (iface == "herogroup/fight") {
    auto idx = formInteger(form, "idx");
    if (!idx || *idx < 1 || *idx > static_cast<int64_t>(p.clashTeams.size()) ||
        p.clashTeams[*idx - 1].value("status", 0) != 0)
      return envelope(pvpcodes::kTeamBeaten, "no team to fight");
    if (now < p.clashReadyAt) return envelope(pvpcodes::kCoolingDown, "cooling down");
    json& team = p.clashTeams[*idx - 1];
    Rng rng(account.rng);
    // Equal inspiration gives 0.75, and every 10 points of difference move it by 0.05. With none,
    // team 12 is beaten at 0.75 - 60 / 200 = 0.45; with 100 against team 1, the sum of 1.25 is cut
    // to 0.95.
    const double chance = std::clamp(0.75 + (p.clashInspire - team.value("inspire", 0)) / 200.0, 0.2, 0.95);
    const bool won = rng.chance(chance);
    if (won) team["status"] = 1;
    p.clashReadyAt = now + kClashCooldownSeconds;
    json own = json::array({selfMember(account, 0)});
    for (const json& h : account.document.value("hero", json::array()))
      if (h.is_object() && h.contains("id"))
        own.push_back({{"uid", 0}, {"name", "hero_name_" + std::to_string(inum(h, "id"))}, {"sex", 0}});
    const json& enemy = team["team"];
    json log = {{"round", 1},
                {"status", won ? 1 : 0},
                {"vs", enemy.empty() ? std::string() : enemy[0].value("name", std::string())},
                {"self_log", fighters(rng, own, true)},
                {"vs_log", fighters(rng, enemy, true)}};
    return envelope(0, "ok", {{"log", log}, {"countdown", kClashCooldownSeconds}});
  }
  if (iface == "herogroup/award") {
    auto idx = formInteger(form, "idx");
    int beaten = 0;
    // A beaten team has status 1 and the others 0, so the sum counts the beaten. With 7 beaten,
    // boxes 1 and 2 can be taken and box 3 is refused, as it needs 9.
    for (const json& t : p.clashTeams) beaten += t.value("status", 0);
    if (!idx || *idx < 1 || *idx > 4 || p.clashAward[*idx - 1] == 1 || beaten < 3 * *idx)
      return envelope(pvpcodes::kBoxNotReady, "box not ready");
    const int box = static_cast<int>(*idx);
    const double lv = level(account);
    // Two more for every ten levels: level 35 gives (3 - 1) * 2 + 1 = 5. Below level 10 the result
    // is -1, which the max below raises to 1.
    const double pills = (std::floor(lv / 10) - 1) * 2 + 1;
    const double prestige[] = {10, 30, 50, 100};
    Rng rng(account.rng);
    json items = json::array();
    items.push_back(gain(account.document, data, box == 4 ? 100302 : 100301, std::max(1.0, pills), rng, account.nextItemId));
    items.push_back(gain(account.document, data, 100002, 2000.0 * box * lv, rng, account.nextItemId));
    items.push_back(gain(account.document, data, 110003, prestige[box - 1], rng, account.nextItemId));
    p.clashAward[box - 1] = 1;
    return envelope(0, "ok", {{"item", items}, {"award", p.clashAward}});
  }
  if (iface == "herogroup/reset") {
    // Integer division: a vip of 0 to 2 allows one reset a day, 3 to 5 two, 6 to 8 three.
    const int resets = 1 + inum(i, "vip", 0) / 3;  // the `hero_group` of the game data's VIP rows
    if (p.clashReset >= resets) return envelope(pvpcodes::kNoResetLeft, "no reset left");
    ++p.clashReset;
    newClashSet(account);
    return envelope(0, "ok", clashRecord(account, now));
  }
  if (iface == "herogroup/inspire") {
    // Tested before any cash is taken. Going from 0 to 100 takes ten purchases, 200 cash in all,
    // and lasts until the day changes.
    if (p.clashInspire >= 100) return envelope(pvpcodes::kInspireFull, "inspiration full");
    if (num(i, "cash") < kClashInspirePrice) return envelope(codes::kNotEnoughCash, "not enough cash");
    i["cash"] = num(i, "cash") - kClashInspirePrice;
    p.clashInspire = std::min(100, p.clashInspire + kClashInspireStep);
    return envelope(0, "ok", {{"use_cash", kClashInspirePrice}, {"inspire", p.clashInspire}});
  }
  return envelope(codes::kBadParameter, "unknown interface");
}

}  // namespace

std::optional<json> pvpReply(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                             const SignedForm& form, double now, const json& seedMail) {
  if (interfaceName == "mail/info") {
    advanceRaid(account, now, seedMail);
    return std::nullopt;
  }
  // rfind with position 0 matches only at the very start, so "herogroup/info" is not taken for a
  // "group/" name.
  if (interfaceName.rfind("group/", 0) == 0) return groupRequest(account, interfaceName, form, now, seedMail);
  if (interfaceName.rfind("herogroup/", 0) == 0) return heroRequest(account, data, interfaceName, form, now);
  return std::nullopt;
}

}  // namespace devserver
