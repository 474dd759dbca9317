/*
 * Answers the "union/..." requests from one shared list of guilds, each a JSON object holding its
 * info, member array and boss state. The list is seeded on first use, and guildRequest finds the
 * caller's guild by searching the member arrays for the account's uid. Requests that work without
 * a guild come first in guildRequest; past the guild check, handlers rely on a valid guild and own
 * member entry. Cash and the guild id live in the account's document, the sign-in day on the
 * account, and ranks, contribution and teams in the guild. The boss runs without a timer: its
 * health, phase and countdown are worked out from the opening time at each request.
 */
#include "devserver/guild_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

// Upper bound on the guilds in one recommendation; fewer are listed when fewer have room.
constexpr size_t kRecommendShown = 5;
// In percent: at 200 a member's damage is multiplied by 1 + 200 / 100 = 3.
constexpr double kInspireCap = 200;

// The client's display width: 1 for an ASCII character, 2 for any other.
int displayWidth(const std::string& text) {
  int width = 0;
  for (size_t i = 0; i < text.size();) {
    // The lead byte of a UTF-8 sequence gives its length, so the loop steps over whole characters.
    // "Wolf" has width 4, and two three-byte characters also have width 4.
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t take = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : c < 0xFC ? 5 : 6;
    width += take == 1 ? 1 : 2;
    i += take;
  }
  return width;
}

// Days since the epoch, so a new day begins at midnight UTC. Sign-ins and the boss's daily count
// both compare this number.
int64_t dayOf(double now) { return static_cast<int64_t>(std::floor(now / 86400)); }

// Both helpers return references into the guild, so writing through them changes the shared world.
json& info(json& guild) { return guild["info"]; }
json& members(json& guild) { return guild["member"]; }

// The table holds level 1 at index 0. A level below 1 or past the last row gives null, which
// callers use to detect the top level.
const json* levelRow(const GameDataIndex& data, double level) {
  const json& table = data.table("union");
  if (!table.is_array() || level < 1 || level > static_cast<double>(table.size())) return nullptr;
  return &table[static_cast<size_t>(level) - 1];
}

// Falls back to 20 members when the level has no row or the row names no limit.
double memberLimit(const GameDataIndex& data, json& guild) {
  const json* row = levelRow(data, num(info(guild), "level", 1));
  return row ? num(*row, "num_max", 20) : 20;
}

// Power is derived from the level alone: level 30 gives 500 + 100 * 30 = 3500. Join requirements
// are checked against this same figure.
double standInPower(const json& document) {
  const json& i = document.contains("info") ? document["info"] : json::object();
  return 500 + 100 * num(i, "level", 1);
}

// Position is 0 for the leader, 10 for a vice leader and 100 for an ordinary member, so a smaller
// number outranks a larger one. Team 0 means not yet placed; placeInTeams fills it in later.
json memberEntry(int64_t uid, const std::string& name, double level, double power, int position, int role, int sex,
                 double online) {
  return {{"uid", uid},           {"name", name},     {"level", level},        {"power", power},
          {"position", position}, {"online", online}, {"contribution", 0},     {"total_contribution", 0},
          {"role", role},         {"sex", sex},       {"union_battle_team", 0}};
}

// The `power` here is what a player needs to join, not the guild's strength. The boss state starts
// with openedAt 0, read as closed, and day -1, which matches no real day, so the first opening
// starts a fresh daily count.
json newGuild(int64_t id, const std::string& name, double level, double power, const std::string& announcement) {
  return {{"info",
           {{"id", id},
            {"name", name},
            {"level", level},
            {"exp", 0},
            {"count", 0},
            {"announcement", announcement},
            {"power", power}}},
          {"member", json::array()},
          {"bossState", {{"bossId", 1}, {"openedAt", 0}, {"num", 0}, {"day", -1}, {"joined", json::object()}}},
          {"shopLeft", json::object()}};
}

// Runs once per world; the flag keeps later calls from adding the guilds again. Guild ids come
// from the same counter that "union/create" uses, so the two cannot collide.
void seed(GuildWorld& world) {
  if (world.seeded) return;
  world.seeded = true;
  struct Seed {
    const char* name;
    double level, power;
    int members;
    const char* announcement;
  };
  // The join requirements are chosen to show both outcomes: 0 admits anyone while there is room,
  // whereas 999999 would take level 9995 under standInPower, so a join there is answered with a
  // refusal.
  const Seed seeds[] = {{"Iron Wolves", 3, 0, 6, "Sign in every day. Boss at eight."},
                        {"Silver Moon", 2, 0, 4, "New players welcome!"},
                        {"Ember Hall", 1, 999999, 3, "Only the strongest."}};
  // The counter runs on across the guilds and is raised before use: the first guild takes base + 1
  // to base + 6, the second base + 7 to base + 10.
  int64_t uid = kGuildMemberUidBase;
  for (const Seed& s : seeds) {
    json guild = newGuild(world.nextGuildId++, s.name, s.level, s.power, s.announcement);
    for (int m = 0; m < s.members; ++m) {
      ++uid;
      // The first member leads, the second is vice leader and the rest are ordinary. For m = 2 in
      // the first guild the entry is "Iron 3", level 26, power 2500, with a total contribution of
      // 320.
      const int position = m == 0 ? 0 : m == 1 ? 10 : 100;
      json entry =
          memberEntry(uid, std::string(s.name).substr(0, std::string(s.name).find(' ')) + " " + std::to_string(m + 1),
                      20 + m * 3, 3000 - m * 250, position, 1 + m % 3, 1 + m % 2, m * 5000.0);
      entry["total_contribution"] = 400 - m * 40;
      entry["contribution"] = 200 - m * 20;
      members(guild).push_back(entry);
    }
    info(guild)["count"] = s.members;
    world.guilds.push_back(guild);
  }
}

// Returns null for an unknown id. The pointer refers into the world's list, so it must not be used
// after that guild is erased.
json* guildById(GuildWorld& world, int64_t id) {
  for (json& g : world.guilds)
    if (g["info"].value("id", int64_t{0}) == id) return &g;
  return nullptr;
}

// Null when the uid is not a member. The pointer leads into the member array, so adding or erasing
// members can invalidate it.
json* entryOf(json& guild, int64_t uid) {
  for (json& m : members(guild))
    if (m.value("uid", int64_t{0}) == uid) return &m;
  return nullptr;
}

// The short form used by recommendations and search; it leaves out the members and the power
// requirement.
json summaryOf(json& guild) {
  const json& i = info(guild);
  return {{"id", i["id"]}, {"name", i["name"]}, {"level", i["level"]}, {"count", i["count"]}};
}

// The boss as the account sees it now.
json bossView(const GameDataIndex& data, json& guild, const Account& account, double now) {
  // Status is 0 for closed, 1 for open but not joined by this account, and 2 for joined. Type is 1
  // while waiting for the start and 2 during the fight, and count is the seconds left in that
  // phase, rounded up.
  json& b = guild["bossState"];
  const json* row = nullptr;
  for (const json& r : data.table("union_boss"))
    if (num(r, "id") == num(b, "bossId", 1)) row = &r;
  const double fullHp = row ? num(*row, "hp", 1) : 1;
  const double openedAt = num(b, "openedAt", 0);
  const double start = openedAt + kBossStartDelay, retreat = start + kBossRetreat;
  const std::string uid = std::to_string(account.uid);
  const bool open = openedAt > 0 && now < retreat;
  json view = {{"id", num(b, "bossId", 1)},
               {"hp", fullHp},
               {"inspire", 0},
               {"type", 0},
               {"count", 0},
               {"num", num(b, "day", -1) == dayOf(now) ? num(b, "num", 0) : 0},
               {"status", 0}};
  if (!open) return view;
  double dealt = 0;
  for (auto& [who, joined] : b["joined"].items()) {
    // Fighting time is counted from the common start, not from when a member joined, and is 0
    // before the start. After 60 seconds, power 3500 with inspire 50 has dealt 60 * 350 * 1.5 =
    // 31500.
    const double fought = std::max(0.0, std::min(now, retreat) - start);
    dealt += fought * num(joined, "power", 500) / 10 * (1 + num(joined, "inspire", 0) / 100);
  }
  view["hp"] = std::max(0.0, std::floor(fullHp - dealt));
  const bool joined = b["joined"].contains(uid);
  view["status"] = joined ? 2 : 1;
  view["inspire"] = joined ? num(b["joined"][uid], "inspire", 0) : 0;
  view["type"] = now < start ? 1 : 2;
  view["count"] = std::ceil((now < start ? start : retreat) - now);
  return view;
}

// The record "union/info" answers for a guild member: the guild, its members (the account's own entry brought up
// to date), the boss and today's sign-in.
json recordOf(const GameDataIndex& data, json& guild, Account& account, double now) {
  // Teams are settled before the member list is copied into the reply, so a member who has just
  // joined already appears with a team. This writes to the stored guild, not only to the reply.
  placeInTeams(guild);
  if (json* me = entryOf(guild, account.uid)) {
    const json& doc = account.document.contains("info") ? account.document["info"] : json::object();
    (*me)["name"] = doc.value("name", std::string());
    (*me)["level"] = num(doc, "level", 1);
    (*me)["power"] = standInPower(account.document);
    (*me)["role"] = num(doc, "role", 1);
    (*me)["sex"] = num(doc, "sex", 1);
    (*me)["online"] = 0;
  }
  return {{"info", info(guild)},
          {"member", members(guild)},
          {"boss", bossView(data, guild, account, now)},
          {"signin", account.guild.signinDay == dayOf(now) ? 1 : 0}};
}

// Lists guilds with room, beginning at an offset that moves with the account's refresh count. With
// 3 open guilds and 4 refreshes the offset is 4 % 3 = 1, giving the order 1, 2, 0; the min keeps a
// guild from being listed twice.
json recommended(const GameDataIndex& data, GuildWorld& world, Account& account) {
  std::vector<json*> open;
  for (json& g : world.guilds)
    if (num(info(g), "count") < memberLimit(data, g)) open.push_back(&g);
  json list = json::array();
  // Returning here also keeps the modulo below from dividing by zero.
  if (open.empty()) return list;
  const size_t first = static_cast<size_t>(account.guild.refreshes) % open.size();
  for (size_t k = 0; k < std::min(open.size(), kRecommendShown); ++k)
    list.push_back(summaryOf(*open[(first + k) % open.size()]));
  return list;
}

json refuse(const std::string& why) { return envelope(codes::kGuildRefused, why); }

}  // namespace

// Membership is decided by the member arrays, not by the `union` field in the account's document.
// Seeding first lets callers use this before any guild request has been made.
json* guildOfAccount(DevState& state, const Account& account) {
  seed(state.guildWorld);
  for (json& g : state.guildWorld.guilds)
    if (entryOf(g, account.uid)) return &g;
  return nullptr;
}

// Gives each member without a team from 1 to 3 the smallest team and leaves existing placements
// alone, so repeated calls change nothing once all are placed. Existing teams are counted first so
// that newcomers even them out; ties go to the lower number, so six unplaced members get 1, 2, 3,
// 1, 2, 3.
void placeInTeams(json& guild) {
  if (!guild.contains("member") || !guild["member"].is_array()) return;
  int sizes[4] = {0, 0, 0, 0};
  for (const json& m : guild["member"]) {
    const int team = inum(m, "union_battle_team");
    if (team >= 1 && team <= 3) ++sizes[team];
  }
  for (json& m : guild["member"]) {
    const int team = inum(m, "union_battle_team");
    if (team >= 1 && team <= 3) continue;
    int smallest = 1;
    for (int t = 2; t <= 3; ++t)
      if (sizes[t] < sizes[smallest]) smallest = t;
    m["union_battle_team"] = smallest;
    ++sizes[smallest];
  }
}

// Null when the account is in no guild.
json* memberOfAccount(DevState& state, const Account& account) {
  json* guild = guildOfAccount(state, account);
  return guild ? entryOf(*guild, account.uid) : nullptr;
}

json guildRequest(DevState& state, Account& account, const GameDataIndex& data, const std::string& name,
                  const SignedForm& form, double now) {
  GuildWorld& world = state.guildWorld;
  seed(world);
  json* guild = guildOfAccount(state, account);
  json& doc = account.document;
  json& self = doc["info"];
  auto ok = [](json d = json::object()) { return envelope(codes::kOk, "ok", std::move(d)); };

  if (name == "union/info") {
    if (guild) return ok(recordOf(data, *guild, account, now));
    return ok({{"recommend", recommended(data, world, account)}, {"signin", 0}});
  }
  if (name == "union/refresh") {
    // The count goes up even for a guild member, whose reply is an empty list.
    ++account.guild.refreshes;
    return ok({{"recommend", guild ? json::array() : recommended(data, world, account)}});
  }
  if (name == "union/search") {
    auto id = formInteger(form, "id");
    json* found = id ? guildById(world, *id) : nullptr;
    // A missing or unknown id is still a successful reply, with null as its data.
    return ok(found ? summaryOf(*found) : json());
  }
  if (name == "union/battlerank") {
    json list = json::array();
    std::vector<json*> order;
    for (json& g : world.guilds) order.push_back(&g);
    // Strength here is the sum of the members' power, unrelated to the join requirement stored as
    // `power` in the guild's info.
    auto power = [](json& g) {
      double p = 0;
      for (const json& m : members(g)) p += num(m, "power");
      return p;
    };
    // A stable sort keeps guilds of equal strength in the order of the world's list, so the
    // ranking does not shift between requests. A caller without a guild gets rank 0.
    std::stable_sort(order.begin(), order.end(), [&](json* a, json* b) { return power(*a) > power(*b); });
    double rank = 0;
    for (size_t k = 0; k < order.size(); ++k) {
      json& g = *order[k];
      const json* leader = nullptr;
      for (const json& m : members(g))
        if (num(m, "position", 100) == 0) leader = &m;
      if (guild && guild == order[k]) rank = static_cast<double>(k + 1);
      list.push_back({{"name", info(g)["name"]},
                      {"idx", k + 1},
                      {"total_power", power(g)},
                      {"power", power(g)},
                      {"sign", leader ? (*leader)["name"] : json("")},
                      {"role", leader ? num(*leader, "role", 1) : 1},
                      {"sex", leader ? num(*leader, "sex", 1) : 1},
                      {"level", leader ? num(*leader, "level", 1) : 1},
                      {"uid", leader ? (*leader)["uid"] : json(0)}});
    }
    return ok({{"rank", rank}, {"kh_list", list}});
  }
  if (name == "union/request") {
    if (guild) return refuse("already in a guild");
    auto id = formInteger(form, "id");
    json* wanted = id ? guildById(world, *id) : nullptr;
    if (!wanted) return envelope(codes::kBadParameter, "no such guild");
    // A full guild or a requirement above the player's power: the join is refused.
    if (num(info(*wanted), "count") >= memberLimit(data, *wanted) || standInPower(doc) < num(info(*wanted), "power"))
      return ok({{"status", 1}});
    // The entry, the stored count and the player's `union` field change together. The count must
    // follow the member array because the room checks read the count, not the array's size.
    members(*wanted).push_back(memberEntry(account.uid, self.value("name", std::string()), num(self, "level", 1),
                                           standInPower(doc), 100, static_cast<int>(num(self, "role", 1)),
                                           static_cast<int>(num(self, "sex", 1)), 0));
    info(*wanted)["count"] = num(info(*wanted), "count") + 1;
    self["union"] = info(*wanted)["id"];
    return ok(recordOf(data, *wanted, account, now));
  }
  if (name == "union/create") {
    if (guild) return refuse("already in a guild");
    const std::string wanted = formValue(form, "name").value_or("");
    const int width = displayWidth(wanted);
    // The limits are in display width: 4 to 14 ASCII characters, or 2 to 7 wider ones. All checks
    // come before the cash is taken and the id is used up, so a refused request costs nothing.
    if (width < 4 || width > 14) return envelope(codes::kBadParameter, "name width");
    for (const json& g : world.guilds)
      if (g["info"].value("name", std::string()) == wanted) return envelope(codes::kNameTaken, "name taken");
    if (num(self, "cash") < kGuildFoundCash) return envelope(codes::kNotEnoughCash, "not enough cash");
    self["cash"] = num(self, "cash") - kGuildFoundCash;
    json made = newGuild(world.nextGuildId++, wanted, 1, 0, "");
    members(made).push_back(memberEntry(account.uid, self.value("name", std::string()), num(self, "level", 1),
                                        standInPower(doc), 0, static_cast<int>(num(self, "role", 1)),
                                        static_cast<int>(num(self, "sex", 1)), 0));
    info(made)["count"] = 1;
    world.guilds.push_back(std::move(made));
    // `made` has been moved from, so the work continues on the stored guild; changes made to the
    // local object would not reach the world.
    json& stored = world.guilds.back();
    self["union"] = info(stored)["id"];
    return ok(recordOf(data, stored, account, now));
  }

  // Everything below acts inside the player's guild.
  if (!guild) return refuse("not in a guild");
  // The dereference relies on guildOfAccount having found the guild through this same uid. The
  // reference must not be used after entries are erased from the member array.
  json& me = *entryOf(*guild, account.uid);
  const int myPosition = static_cast<int>(num(me, "position", 100));
  auto target = [&](const char* key) -> json* {
    auto uid = formInteger(form, key);
    return uid ? entryOf(*guild, *uid) : nullptr;
  };

  if (name == "union/del") {
    json* them = target("del");
    // The caller must be leader or vice leader and strictly outrank the target: the leader may
    // expel anyone else, a vice leader only ordinary members. Nobody can expel themselves, as
    // equal positions are refused.
    if (!them || myPosition > 10 || myPosition >= num(*them, "position", 100)) return refuse("may not expel");
    // A copy is needed because remove_if shifts entries while it runs, after which `them` may
    // refer to another member.
    const json uid = (*them)["uid"];
    json& list = members(*guild);
    list.erase(std::remove_if(list.begin(), list.end(), [&](const json& m) { return m["uid"] == uid; }), list.end());
    info(*guild)["count"] = list.size();
    return ok({{"del", uid}});
  }
  if (name == "union/assign") {
    json* them = target("touid");
    auto pos = formInteger(form, "pos");
    // Only the leader assigns, only to 10 or 100, and never to the leader's own entry; leadership
    // changes hands through "union/transfer" instead.
    if (!them || myPosition != 0 || !pos || (*pos != 10 && *pos != 100) || num(*them, "position") == 0)
      return refuse("may not assign");
    if (*pos == 10) {
      int vices = 0;
      for (const json& m : members(*guild)) vices += num(m, "position", 100) == 10 ? 1 : 0;
      // The guild's level is the number of vice leaders allowed, so a level 3 guild refuses a
      // fourth.
      if (vices >= num(info(*guild), "level", 1)) return refuse("vice leaders full");
    }
    (*them)["position"] = *pos;
    return ok({{"touid", (*them)["uid"]}, {"position", *pos}});
  }
  if (name == "union/transfer") {
    json* them = target("touid");
    if (!them || myPosition != 0 || them == &me) return refuse("may not hand over");
    // Both positions change in one step so that the guild keeps exactly one leader.
    me["position"] = 10;
    (*them)["position"] = 0;
    return ok({{"touid", (*them)["uid"]}});
  }
  if (name == "union/quit") {
    json& list = members(*guild);
    // A leader can leave only as the last member, so a guild with members is not left without one.
    // The guild itself is then removed below.
    if (myPosition == 0 && list.size() > 1) return refuse("the leader has members");
    list.erase(std::remove_if(list.begin(), list.end(), [&](const json& m) { return m["uid"] == account.uid; }),
               list.end());
    info(*guild)["count"] = list.size();
    self["union"] = 0;
    if (list.empty()) {
      auto& all = world.guilds;
      // Copied because the erase moves and destroys guilds, including the one `guild` points to;
      // neither `guild` nor `me` may be used afterwards.
      const json id = info(*guild)["id"];
      all.erase(std::remove_if(all.begin(), all.end(), [&](const json& g) { return g["info"]["id"] == id; }),
                all.end());
    }
    return ok();
  }
  if (name == "union/power") {
    auto power = formInteger(form, "power");
    if (myPosition != 0 || !power || *power < 0 || *power > 999999) return refuse("may not set the requirement");
    info(*guild)["power"] = *power;
    return ok({{"power", *power}});
  }
  if (name == "union/announcement") {
    const std::string text = formValue(form, "s").value_or("");
    // Width 80 allows 80 ASCII characters or 40 wider ones; an empty text has width 0 and is
    // refused.
    const int width = displayWidth(text);
    if (myPosition != 0 || width < 1 || width > 80) return refuse("may not set the announcement");
    info(*guild)["announcement"] = text;
    return ok();
  }
  if (name == "union/signin") {
    // The day is stored on the account rather than in the guild, so changing guilds does not allow
    // a second sign-in on the same day.
    if (account.guild.signinDay == dayOf(now)) return refuse("signed in today");
    account.guild.signinDay = dayOf(now);
    me["contribution"] = num(me, "contribution") + kGuildSigninContribution;
    me["total_contribution"] = num(me, "total_contribution") + kGuildSigninContribution;
    json& i = info(*guild);
    double level = num(i, "level", 1), exp = num(i, "exp") + kGuildSigninExp;
    // Each row's `exp` is the cost of leaving that level, and the remainder carries over: with a
    // cost of 100, level 1 at 130 becomes level 2 at 30. One gain can pass several levels. On the
    // last row the loop stops and experience keeps adding up without a level.
    while (const json* row = levelRow(data, level)) {
      if (exp < num(*row, "exp") || !levelRow(data, level + 1)) break;
      exp -= num(*row, "exp");
      ++level;
    }
    i["level"] = level;
    i["exp"] = exp;
    json prop = json::array({gainCurrency(doc, 100002, kGuildSigninSilver)});
    return ok({{"level", level},
               {"exp", exp},
               {"contribution", kGuildSigninContribution},
               {"prop", prop},
               {"addexp", kGuildSigninExp}});
  }
  json& b = (*guild)["bossState"];
  const std::string uid = std::to_string(account.uid);
  if (name == "union/openboss") {
    if (myPosition > 10) return refuse("may not open the boss");
    // A boss counts as open until its retreat time, even when its health has reached 0, so the
    // next opening has to wait for that.
    if (num(bossView(data, *guild, account, now), "status") != 0) return refuse("the boss is open");
    // The daily count must be reset before the cost is worked out from it. The first opening of a
    // day is free, the second costs 500 and the third 1000.
    if (num(b, "day", -1) != dayOf(now)) {
      b["day"] = dayOf(now);
      b["num"] = 0;
    }
    const double cost = num(b, "num") > 0 ? 500 * num(b, "num") : 0;
    if (num(self, "cash") < cost) return envelope(codes::kNotEnoughCash, "not enough cash");
    self["cash"] = num(self, "cash") - cost;
    b["openedAt"] = now;
    b["num"] = num(b, "num") + 1;
    // Clearing the list keeps the previous fight's members from dealing damage to the new boss;
    // they have to join again.
    b["joined"] = json::object();
    return ok({{"boss", bossView(data, *guild, account, now)}, {"cash", cost}});
  }
  if (name == "union/joinboss") {
    // Covers both a closed boss and one already joined. Joining again would otherwise overwrite
    // the entry and lose its inspire.
    if (num(bossView(data, *guild, account, now), "status") != 1) return ok({{"join_status", 1}});
    // Power is copied at this moment, so later changes to the member entry do not affect the
    // fight. The uid is stored as text because JSON object keys are strings.
    b["joined"][uid] = {{"power", num(me, "power", 500)}, {"inspire", 0}, {"name", me["name"]}, {"level", me["level"]}};
    return ok(bossView(data, *guild, account, now));
  }
  if (name == "union/inspire") {
    if (num(bossView(data, *guild, account, now), "status") != 2) return refuse("not in the boss fight");
    json& mine = b["joined"][uid];
    if (num(mine, "inspire") >= kInspireCap) return refuse("inspire at its cap");
    if (num(self, "cash") <= kGuildInspireCash) return envelope(codes::kNotEnoughCash, "not enough cash");
    self["cash"] = num(self, "cash") - kGuildInspireCash;
    // Damage is recomputed from the start of the fight at each request, so a higher inspire also
    // raises what has already been dealt.
    mine["inspire"] = num(mine, "inspire") + kGuildInspireAdd;
    return ok({{"add", kGuildInspireAdd}, {"cash", kGuildInspireCash}});
  }
  if (name == "union/damage") {
    json list = json::array();
    const double start = num(b, "openedAt") + kBossStartDelay;
    // The same formula as in bossView, and the two must change together or the list will not match
    // the health lost. Time is capped at the retreat, so the final figures stay readable until the
    // next opening clears the members.
    const double fought = std::max(0.0, std::min(now, start + kBossRetreat) - start);
    for (auto& [who, joined] : b["joined"].items()) {
      int64_t id = 0;
      // Turns the text key back into the numeric uid that the reply carries.
      std::from_chars(who.data(), who.data() + who.size(), id);
      list.push_back(
          {{"id", id},
           {"name", joined["name"]},
           {"level", joined["level"]},
           {"damage", std::floor(fought * num(joined, "power", 500) / 10 * (1 + num(joined, "inspire") / 100))}});
    }
    return ok(list);
  }
  // Reached only by guild members; without a guild, an unknown name is already refused above as
  // not being in one.
  return envelope(codes::kBadParameter, "unknown guild request");
}

}  // namespace devserver
