/*
 * Turns a client's HTTP request into a game reply and keeps a bounded log of what was answered.
 * handle() checks the name, body and signature, then inside one state_.with call either logs in or
 * finds the account by token, checks the request number, and lets dispatch() route to the service
 * that owns the interface. finish() and refuse() build the HTTP answer and log it under a mutex of
 * its own. A login must come first, as it hands out the token and the starting request number that
 * later requests are measured against.
 */
#include "devserver/game_service.h"

#include <openssl/rand.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include "devserver/activity_service.h"
#include "devserver/arena_ladder.h"
#include "devserver/artifact_service.h"
#include "devserver/bag_stacks.h"
#include "devserver/blessing_service.h"
#include "devserver/charge_activity_service.h"
#include "devserver/companion_growth_service.h"
#include "devserver/companions_service.h"
#include "devserver/event_panels_service.h"
#include "devserver/exchange_shops.h"
#include "devserver/guild_service.h"
#include "devserver/guild_war_service.h"
#include "devserver/items_service.h"
#include "devserver/mail_and_tasks.h"
#include "devserver/mastery_service.h"
#include "devserver/pay_service.h"
#include "devserver/player_document.h"
#include "devserver/pvp_service.h"
#include "devserver/shops_service.h"
#include "devserver/smelt_service.h"
#include "devserver/stage_fight.h"
#include "devserver/stage_rewards.h"
#include "devserver/task_counts.h"
#include "devserver/wings_service.h"
#include "devserver/workshop_service.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr size_t kLogLimit = 2000;
constexpr double kOfflineMinSeconds = 60;
constexpr int kWinsToOpenStage = 3;
constexpr int kFrontierLevelsAhead = 1;
// In seconds: a fight asked for up to this long before its cycle ends is still fought.
constexpr double kPacingSlack = 2;
constexpr double kArenaWinHonor = 10;

// The whole text must be a number above zero. "12x", " 5", "+5", "0", "-3", an empty text and a
// value too big for 64 bits all give none, so callers need no range check at the low end.
std::optional<int64_t> positiveNumber(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || ptr != text->data() + text->size() || value <= 0) return std::nullopt;
  return value;
}

// Makes 16 random bytes into a token of 32 hex digits.
std::string randomToken() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    // The OpenSSL generator does not fail on a working system; a clock-based fallback keeps the server up.
    auto seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (unsigned char& b : bytes) {
      // A linear congruential step, whose high bits vary better than its low ones, hence the top
      // byte is the one taken.
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      b = static_cast<unsigned char>(seed >> 56);
    }
  }
  static const char* kHex = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // The high half goes first, so byte 0xA7 becomes "a7".
    token += kHex[b >> 4];
    token += kHex[b & 0x0F];
  }
  return token;
}

// The text is in UTC, whatever the time zone of the machine.
std::string zoneText(double now) {
  std::time_t t = static_cast<std::time_t>(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// The display width the client measures: 1 per single-byte character, 2 per multi-byte character.
int displayWidth(const std::string& text) {
  // Counts characters from their UTF-8 lead bytes: "aé中" takes 1, 2 and 3 bytes and measures 1 + 2
  // + 2 = 5.
  int width = 0;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // 0xC3 >> 5 is 0x6, so two bytes; 0xE4 >> 4 is 0xE, so three. A byte that cannot start a
    // character counts as one, which keeps the loop moving on malformed text.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    width += length == 1 ? 1 : 2;
    i += length;
  }
  return width;
}

// Whole numbers go out as integers (20, not 20.0), as a game server's replies show them; the client reads
// both, but a reply that reads naturally is easier to check by eye.
void wholeNumbers(json& value) {
  if (value.is_number_float()) {
    double d = value.get<double>();
    // The bound lies just under 2^53, up to which a double holds each whole number exactly, and it
    // keeps the cast inside int64_t. Infinities, NaN and fractions such as 2.5 stay as they are.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) value = static_cast<int64_t>(d);
  } else if (value.is_structured()) {
    for (auto& item : value) wholeNumbers(item);
  }
}

bool isFireAndForget(const std::string& interfaceName) {
  // The guide report and the script-error report carry a token but no request number.
  return interfaceName == "user/guide" || interfaceName == "user/err";
}

}  // namespace

json envelope(int ret, const std::string& msg, json data) {
  return {{"ret", ret}, {"msg", msg}, {"data", std::move(data)}};
}

GameService::GameService(ServiceConfig config, SharedState& state, ReplyFixtures fixtures, GameDataIndex data,
                         json newPlayerFixture)
    : config_(std::move(config)),
      state_(state),
      fixtures_(std::move(fixtures)),
      data_(std::move(data)),
      newPlayerFixture_(std::move(newPlayerFixture)) {}

// serverList() reads these ports for each login reply, so they have to be set before the first
// login is answered.
void GameService::setAddresses(int gamePort, int chatPort) {
  gamePort_ = gamePort;
  chatPort_ = chatPort;
}

// A clock given in the config replaces the system clock, and day changes, fight pacing and log
// times here then follow it.
double GameService::now() const {
  if (config_.now) return config_.now();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Returns a copy made under the lock, so the caller can walk it while requests go on being logged.
std::vector<RequestRecord> GameService::requestLog() const {
  std::lock_guard lock(logMutex_);
  return {log_.begin(), log_.end()};
}

// Used for game-level answers, refusals included: the HTTP status is 200 and the outcome stands in
// `ret`. Besides that code, the log record keeps a few details of the payload, each copied only
// when its shape is as expected, since payloads differ by interface.
HttpAnswer GameService::finish(ServerRole server, const std::string& interfaceName, json reply,
                               std::optional<double> clientAt) {
  wholeNumbers(reply);
  RequestRecord record{server, interfaceName, 200, reply.value("ret", 0), now(), clientAt};
  if (const json* data = reply.contains("data") ? &reply["data"] : nullptr; data && data->is_object()) {
    if (data->contains("log") && (*data)["log"].is_object() && (*data)["log"].contains("b") &&
        (*data)["log"]["b"].is_array())
      record.rounds = (*data)["log"]["b"];
    if (data->contains("status") && (*data)["status"].is_object() && (*data)["status"].contains("num") &&
        (*data)["status"]["num"].is_number())
      record.num = (*data)["status"]["num"].get<int>();
    if (data->contains("box_item_boxBlessing")) record.boxBlessing = (*data)["box_item_boxBlessing"];
    // Collects the ids of gains that carry an `obj` with a numeric id; an entry without one is
    // passed over. It is a lambda because gains may sit both at the top of the payload and under
    // `offline`.
    auto gained = [&record](const json& holder) {
      if (!holder.is_object() || !holder.contains("items") || !holder["items"].is_array()) return;
      for (const json& gain : holder["items"])
        if (gain.is_object() && gain.contains("obj") && gain["obj"].is_object() && gain["obj"].contains("id") &&
            gain["obj"]["id"].is_number())
          record.equipmentGained.push_back(gain["obj"]["id"].get<double>());
    };
    gained(*data);
    if (data->contains("offline")) gained((*data)["offline"]);
  }
  {
    // The record is complete before the lock is taken, so the lock covers just the append and the
    // removal of the oldest entry beyond the limit.
    std::lock_guard lock(logMutex_);
    log_.push_back(record);
    if (log_.size() > kLogLimit) log_.pop_front();
  }
  return {200, reply.dump(), "application/json"};
}

// Used where no game reply exists, so the client gets an HTTP error with plain text. The log marks
// such a request with -1 in place of a result code.
HttpAnswer GameService::refuse(ServerRole server, const std::string& interfaceName, int status, const std::string& text,
                               std::optional<double> clientAt) {
  {
    std::lock_guard lock(logMutex_);
    log_.push_back({server, interfaceName, status, -1, now(), clientAt});
    if (log_.size() > kLogLimit) log_.pop_front();
  }
  return {status, text, "text/plain"};
}

// Built afresh on each call from the current ports. The single entry has id 1, the one `sid` that
// "game/main" accepts.
json GameService::serverList() const {
  std::string host = config_.publicHost;
  return json::array({{{"id", 1},
                       {"name", config_.serverName},
                       {"state", 0},
                       {"game_server1", host + ":" + std::to_string(gamePort_)},
                       {"game_server2", host + ":" + std::to_string(chatPort_)}}});
}

HttpAnswer GameService::handle(ServerRole server, const std::string& interfaceName, const std::string& body,
                               std::optional<double> clientAt) {
  if (!isInterfaceName(interfaceName)) return refuse(server, interfaceName, 404, "no such interface", clientAt);
  // The game server has no login of its own; only the login server hands out tokens.
  if (server == ServerRole::Game && interfaceName == "game/login") {
    return refuse(server, interfaceName, 404, "login is on the login server", clientAt);
  }
  auto form = parseSignedBody(body);
  if (!form) return refuse(server, interfaceName, 400, "unreadable body", clientAt);

  // The signature is checked before any account is looked up, so a bad one changes no state. Login
  // has its own set of result codes, hence the flag.
  bool isLogin = interfaceName == "game/login";
  if (!verifySignature(config_.signKey, interfaceName, *form)) {
    return finish(server, interfaceName,
                  envelope(isLogin ? codes::kLoginBadSignature : codes::kBadSignature, "bad signature"), clientAt);
  }

  json reply;
  try {
    reply = state_.with([&](DevState& state) -> json {
      if (isLogin) return login(state, *form, body);

      // An unknown or absent token ends the request here, before its number is looked at.
      Account* account = state.byToken(formValue(*form, "token").value_or(""));
      if (!account) return envelope(codes::kBadToken, "bad token");

      auto numberText = formValue(*form, "request_num");
      if (!numberText) {
        // A report without a number is dispatched but neither counted for tasks nor stored as the
        // last reply, so it leaves the numbering of the other requests untouched.
        if (!isFireAndForget(interfaceName)) return envelope(codes::kBadRequestNum, "missing request number");
        return dispatch(state, *account, interfaceName, *form, gameClock(*account, clientAt));
      }
      auto number = positiveNumber(numberText);
      if (!number) return envelope(codes::kBadRequestNum, "bad request number");
      // Suppose the last number was 7. Another 7 with the same body gets the stored answer, a 7
      // with a different body is refused, 6 is refused, and 8 or 12 is carried out: numbers must
      // rise but may skip.
      if (*number == account->lastRequestNum) {
        // A retry resends the very same body; it gets the very same answer and changes nothing twice.
        if (body == account->lastBody && !account->lastReply.empty()) {
          // If the stored text no longer parses, the request is refused as a used number instead
          // of being carried out a second time.
          json cached = json::parse(account->lastReply, nullptr, false);
          if (!cached.is_discarded()) return cached;
        }
        return envelope(codes::kBadRequestNum, "request number used");
      }
      if (*number < account->lastRequestNum) return envelope(codes::kBadRequestNum, "request number not rising");

      // Has to be read before dispatch(), which may spend cash; countDailySpend() needs the amount
      // held beforehand.
      const double cashBefore = num(account->document.value("info", json::object()), "cash");
      json answer = dispatch(state, *account, interfaceName, *form, gameClock(*account, clientAt));
      // Both counters get the finished answer along with the form, so they must run after
      // dispatch().
      countTasks(account->document, interfaceName, *form, answer);
      countDailySpend(account->document, interfaceName, *form, answer, cashBefore);
      // Stored for game-level refusals too, so a corrected request needs a higher number. An
      // exception from dispatch() skips these lines, and the same number can then be sent again.
      account->lastRequestNum = *number;
      account->lastBody = body;
      account->lastReply = answer.dump();
      return answer;
    });
  } catch (const std::exception& e) {
    // A state that a request cannot be served from answers a server error, as a real server would.
    return refuse(server, interfaceName, 500, std::string("server error: ") + e.what(), clientAt);
  }
  // A repeated stored answer passes through here as well, so it gets the same number clean-up and
  // its own log record.
  return finish(server, interfaceName, reply, clientAt);
}

// In a login form `token` carries the login id, not a session token. The session token is made
// below and returned for the requests that follow.
json GameService::login(DevState& state, const SignedForm& form, const std::string& body) {
  std::string loginId = formValue(form, "token").value_or("");
  if (loginId.empty()) return envelope(codes::kLoginNoAccount, "no account");
  if (formValue(form, "game").value_or("") != "tavul") return envelope(codes::kLoginUnknownGame, "unknown game");
  auto number = positiveNumber(formValue(form, "request_num"));
  if (!number) return envelope(codes::kLoginBadRequestNum, "bad request number");

  Account* account = state.byLoginId(loginId);
  // Only an exact resend, with the same number and body, is answered from the store; a login with
  // anything changed starts a new session.
  if (account && account->lastRequestNum == *number && account->lastBody == body && !account->lastReply.empty()) {
    // The resend of a login whose reply was lost keeps the token it was given; the addresses in it are the ones
    // listened on now, since the servers may have started on other ports since the reply was stored.
    json cached = json::parse(account->lastReply, nullptr, false);
    if (!cached.is_discarded() && cached.contains("data") && cached["data"].is_object()) {
      cached["data"]["server_list"] = serverList();
      account->lastReply = cached.dump();
      return cached;
    }
  }
  if (!account) {
    // A new account gets its document from the fixture. Its item ids continue above the highest
    // one there, so if that is 40 the next item gets 41 and cannot clash.
    account = &state.create(loginId, config_.seed);
    account->document = newPlayerDocument(newPlayerFixture_, data_, account->uid);
    account->nextItemId = highestItemId(account->document) + 1;
    // Whole days since the epoch, so the day turns at midnight UTC. Starting at today keeps the
    // first dailyReset() from treating a new account as one returning after many days.
    account->resetDay = static_cast<int64_t>(std::floor(now() / 86400));
  }
  state.setToken(*account, config_.newToken ? config_.newToken() : randomToken());
  // A login starts a client's session, and a new client's game clock starts anywhere.
  account->clientClockOffset.reset();
  // Each login starts the session's numbering afresh from the login's own number.
  account->lastRequestNum = *number;
  account->lastBody = body;
  // Marks that time away may have to be paid for; pveFight() settles it. An account that has never
  // fought has no starting time to measure from.
  if (account->lastFightAt > 0) account->offlineDue = true;
  json reply = envelope(codes::kOk, "ok",
                        {{"token", account->token},
                         {"server_list", serverList()},
                         {"open_id", std::to_string(account->uid)},
                         {"access_token", ""}});
  account->lastReply = reply.dump();
  return reply;
}

// The first timed request of a session fixes the gap between the two clocks, and later times
// follow the client's clock. With the server at 1000 and the client at 200 the offset is 800, so a
// request at client time 260 counts as 1060, however long it took to arrive. A request without a
// client time uses the server's clock.
double GameService::gameClock(Account& account, std::optional<double> clientAt) const {
  if (!clientAt) return now();
  if (!account.clientClockOffset) account.clientClockOffset = now() - *clientAt;
  return *clientAt + *account.clientClockOffset;
}

// The first match wins, so the order of the tests matters: "arena/fight" has to stand before the
// "arena/" prefix, or it would go to arenaOrRank(). Services that return an optional are asked in
// turn, and an empty result passes the request on to the next test.
json GameService::dispatch(DevState& state, Account& account, const std::string& interfaceName, const SignedForm& form,
                           double gameNow) {
  if (interfaceName == "game/main") {
    auto sid = positiveNumber(formValue(form, "sid"));
    if (!sid || *sid != 1) return envelope(codes::kBadParameter, "unknown server");
    return envelope(codes::kOk, "ok");
  }
  if (interfaceName == "user/info") return userInfo(account);
  // The stand-in's own: the account's document as it stands, changing nothing, for a play's `expect document`. It
  // is asked like every other request (signed with the shared key, with the account's session token, on a loopback
  // address), so only the client that holds the login sees it.
  if (interfaceName == "dev/document") return envelope(codes::kOk, "ok", {{"document", account.document}});
  if (interfaceName == "user/rolesex") return roleSex(state, account, form);
  if (interfaceName == "user/guide") return guide(account, form);
  if (interfaceName == "pve/fight") return pveFight(account, form);
  if (interfaceName == "arena/fight") return arenaFight(state, account, form);
  // "item/use" comes this way only for a boss ticket; other uses go on to the tests below.
  if (interfaceName == "pve/fast" || interfaceName == "pve/fastboss" || interfaceName == "shop/buybossnum" ||
      (interfaceName == "item/use" && isBossTicketUse(account, form)))
    return stageReward(account, data_, interfaceName, form, now());
  if (interfaceName.rfind("arena/", 0) == 0 || interfaceName.rfind("rank/", 0) == 0 || interfaceName == "user/setting")
    return arenaOrRank(state, account, interfaceName, form);
  if (isGuildWarRequest(interfaceName)) return guildWarRequest(state, account, interfaceName, form, now());
  if (interfaceName.rfind("union/", 0) == 0) return guildRequest(state, account, data_, interfaceName, form, now());
  if (isExchangeShopRequest(interfaceName, form))
    return exchangeShopRequest(state, account, data_, interfaceName, form, now());
  if (interfaceName == "user/err") return envelope(codes::kOk, "ok");
  // Without a payCreditAfterPolls hook, the route is given kPayCreditAtOnce.
  if (auto paid = payRoute(account, interfaceName, form, data_, fixtures_.reply("pay/items"),
                           config_.payCreditAfterPolls ? config_.payCreditAfterPolls() : kPayCreditAtOnce))
    return *paid;
  // This gets gameNow, the client's clock carried over to the server's, while calls given now() go
  // by the server's clock alone.
  if (auto pvp =
          pvpReply(account, data_, interfaceName, form, gameNow, fixtures_.reply("mail/info").value("data", json())))
    return *pvp;
  if (isItemInterface(interfaceName)) return itemRequest(account, data_, interfaceName, form);
  if (isWorkshopInterface(interfaceName)) return workshopRequest(account, data_, interfaceName, form);
  if (isArtifactInterface(interfaceName)) return artifactRequest(account, data_, interfaceName, form);
  if (isCompanionInterface(interfaceName)) return companionRequest(account, data_, interfaceName, form);
  if (isCompanionGrowthInterface(interfaceName)) return companionGrowthRequest(account, data_, interfaceName, form);
  if (auto charged = chargeActivityReply(account, data_, interfaceName, form)) return *charged;
  if (auto blessed = blessingReply(account, data_, interfaceName, now())) return *blessed;
  if (auto reply = smeltReply(account, data_, interfaceName, form)) return *reply;
  if (auto reply = shopsReply(state, account, data_, interfaceName, form, now())) return *reply;
  if (auto reply = eventPanelRequest(state, account, data_, interfaceName, form, now(),
                                     config_.activityRefusal && config_.activityRefusal()))
    return *reply;
  if (auto reply = wingsReply(state, account, data_, interfaceName, form, gameNow)) return *reply;
  if (auto reply = masteryReply(account, data_, interfaceName, form)) return *reply;
  if (isActivityRequest(interfaceName))
    return activityRequest(account, data_, interfaceName, form, now(),
                           config_.activityRefusal && config_.activityRefusal());
  if (interfaceName.rfind("mail/", 0) == 0 || interfaceName.rfind("task/", 0) == 0)
    return mailOrTask(account, interfaceName, form);
  // An interface that no test above claimed gets its recorded reply, and the account stays as it
  // was.
  return fixtures_.reply(interfaceName);
}

json GameService::mailOrTask(Account& account, const std::string& interfaceName, const SignedForm& form) {
  // Gives the payload of a recorded reply, or null when the reply has no `data`.
  auto fixtureData = [this](const char* name) { return fixtures_.reply(name).value("data", json()); };
  if (interfaceName == "mail/info") return mailInfo(account, fixtureData("mail/info"));
  if (interfaceName == "mail/item") return mailItem(account, data_, form, fixtureData("mail/info"));
  if (interfaceName == "mail/del") return mailDel(account, form, fixtureData("mail/info"));
  if (interfaceName == "task/taskinfo") return taskInfo(account);
  if (interfaceName == "task/completepretask") return completePreTask(account, form);
  if (interfaceName == "task/acreward")
    return acReward(account, data_, form, fixtureData("task/acreward").value("items", json::array()));
  if (interfaceName == "task/maintaskreward") return mainTaskReward(account, data_, form);
  return fixtures_.reply(interfaceName);
}

// Brings the account to the current day and returns the `info` fields it set, or null when the day
// has not changed. pveFight() passes that result to the client, while userInfo() can ignore it
// because it sends the whole document.
json GameService::dailyReset(Account& account) {
  auto day = static_cast<int64_t>(std::floor(now() / 86400));
  // Also true when the clock has gone back, so an earlier day never causes a second reset.
  if (day <= account.resetDay) return nullptr;
  // After three days away `regdays` rises by 3, but `logon_days` by 1, as it counts days with a
  // visit.
  int64_t daysPassed = day - account.resetDay;
  account.resetDay = day;
  json& document = account.document;
  json& info = document["info"];
  json reset = json::object();
  // Writes the document and the returned object together, and skips a key that `info` lacks, so
  // the two cannot differ. `boss_num` is raised to at least the daily number and not overwritten,
  // so a larger stock is kept.
  auto set = [&](const char* key, const json& value) {
    if (!info.contains(key)) return;
    info[key] = value;
    reset[key] = value;
  };
  set("boss_num", std::max(num(info, "boss_num"), static_cast<double>(kDailyBossAttempts)));
  for (const char* key : {"buy_boss_num", "fast_fight", "skill_refresh", "free_book", "skill_book", "vip_benefit"}) {
    set(key, 0);
  }
  if (info.contains("hero_star") && info["hero_star"].is_object()) {
    // Works on a copy so that the whole map of zeroed counters goes through set() and also reaches
    // the returned object.
    json counters = info["hero_star"];
    for (auto& [key, value] : counters.items()) value = 0;
    set("hero_star", counters);
  }
  set("regdays", num(info, "regdays", 1) + static_cast<double>(daysPassed));
  chargeActivitiesNewDay(account);
  set("logon_days", num(info, "logon_days", 1) + 1);
  if (document.contains("sign_day") && document["sign_day"].is_object()) {
    json& sign = document["sign_day"];
    // The sign-in count moves on only from a signed day: after 7 it starts again at 0, 6 stays 6,
    // and a missed day leaves it alone.
    if (sign.value("is_sign", false)) {
      sign["is_sign"] = false;
      if (num(sign, "days") >= 7) sign["days"] = 0;
    }
  }
  if (document.contains("task") && document["task"].is_object() && document["task"].contains("pre_task")) {
    json& daily = document["task"]["pre_task"];
    if (daily.contains("task_info") && daily["task_info"].is_array()) {
      // The tasks stay listed and only their progress and reward marks are cleared. These changes,
      // like those to `sign_day`, are not in the returned object.
      for (json& task : daily["task_info"]) {
        task["end_nums"] = 0;
        task["is_rewarded"] = 0;
      }
    }
    daily["activitys"] = 0;
    daily["is_get_gift"] = json::array({0, 0, 0, 0, 0});
  }
  return reset;
}

// The reset, the skills, the bag order and the blessing are all brought up to date before the
// document is copied, or the client would see the old state. The server time is added to the copy
// alone and so is not stored with the account.
json GameService::userInfo(Account& account) {
  dailyReset(account);
  grantCharacterSkills(account.document, data_);
  sortBagLikeClient(account.document);
  refreshBlessing(account, now());
  json data = account.document;
  double t = std::floor(now());
  data["server_time"] = t;
  data["server_time_zone"] = zoneText(t);
  return envelope(codes::kOk, "ok", data);
}

json GameService::roleSex(DevState& state, Account& account, const SignedForm& form) {
  json& info = account.document["info"];
  // Role 0 stands for a character not yet made, so this request can succeed once per account. All
  // checks come before chooseCharacter(), and a refused request changes nothing.
  if (num(info, "role") != 0) return envelope(codes::kRoleChosen, "character already made");
  auto role = positiveNumber(formValue(form, "role"));
  auto sex = positiveNumber(formValue(form, "sex"));
  std::string name = formValue(form, "name").value_or("");
  if (!role || *role > 3 || !sex || *sex > 2) return envelope(codes::kBadParameter, "bad role or sex");
  // The limit is on width, not on characters: 17 two-wide characters measure 34 and pass, 18
  // measure 36 and are refused.
  int width = displayWidth(name);
  if (width < 1 || width > 35) return envelope(codes::kBadParameter, "bad name");
  if (state.nameTaken(name, account.uid)) return envelope(codes::kNameTaken, "name taken");
  chooseCharacter(account.document, static_cast<int>(*role), static_cast<int>(*sex), name);
  return envelope(codes::kOk, "ok", {{"role", *role}, {"sex", *sex}, {"name", name}});
}

// Guide progress is a set of bits: 5 with bit 2 added becomes 7. Adding a bit already there
// changes nothing, so a repeated report does no harm, even when sent without a request number.
json GameService::guide(Account& account, const SignedForm& form) {
  auto bit = positiveNumber(formValue(form, "guide"));
  if (!bit) return envelope(codes::kBadParameter, "bad guide bit");
  json& info = account.document["info"];
  auto progress = static_cast<int64_t>(num(info, "guide"));
  info["guide"] = progress | *bit;
  return envelope(codes::kOk, "ok");
}

// The checks run in a fixed order: character, stage, pacing, boss attempts. A request that is told
// to wait returns before lastFightAt or offlineDue is touched, so waiting neither restarts the
// cycle nor loses the offline reward.
json GameService::pveFight(Account& account, const SignedForm& form) {
  json& document = account.document;
  json& info = document["info"];
  if (num(info, "role") == 0) return envelope(codes::kNoCharacter, "no character");
  auto passId = positiveNumber(formValue(form, "id"));
  bool boss = formValue(form, "boss").value_or("0") == "1";
  // Stages are open from the first up to this one, and a document without a stage id starts at the
  // first.
  int newest = inum(document["pve"], "id", data_.firstPassId());
  if (!passId || *passId < data_.firstPassId() || *passId > newest) {
    return envelope(codes::kStageLocked, "stage not open");
  }
  int pass = static_cast<int>(*passId);
  // The offline reward, the fight and the win reward draw from this one generator in turn, so
  // changing their order changes the results.
  Rng rng(account.rng);

  // dailyReset() runs while this object is built, ahead of the boss check below, so the first boss
  // fight of a new day already sees the renewed attempts.
  json data = {{"newToken", 0},
               {"sync", {{"feed", {{"mail", 0}}}, {"reset", dailyReset(account)}}},
               {"status", stageStatus(data_, pass)},
               {"wait", 0}};
  double t = now();
  int cycle = fightCycleSeconds(kFightsPerHour);
  // With a cycle of 30 seconds, a request 10 seconds after the last fight is told to wait 20,
  // while one after 28 seconds is fought. An account's first fight is not paced.
  if (config_.fightPacing && account.lastFightAt > 0 && t - account.lastFightAt < cycle - kPacingSlack) {
    // Asked for too early: the client rests for the rest of the fight cycle and asks again.
    data["wait"] = std::max(1.0, std::ceil(cycle - (t - account.lastFightAt)));
    return envelope(codes::kOk, "ok", data);
  }
  if (boss && num(info, "boss_num") <= 0) {
    data["wait"] = 1;
    data["no_boss_num"] = 1;
    return envelope(codes::kOk, "ok", data);
  }
  if (account.offlineDue) {
    // Cleared even when the absence proves too short to pay, so each login is considered once.
    account.offlineDue = false;
    double away = t - account.lastFightAt;
    if (account.lastFightAt > 0 && away >= kOfflineMinSeconds) {
      // Paid for the stage of the last idle fight, or for the requested one if there was none.
      data["offline"] = offlineReward(document, data_, inum(info, "last_passid", pass), away, rng, account.nextItemId);
    }
  }

  FightOutcome fight = simulateStageFight(document, data_, pass, boss, rng);
  data["win"] = fight.won ? 1 : 0;
  data["log"] = fight.log;
  if (fight.won) {
    // Idle wins pass 0 as the blessing day, and their last argument follows config_.idleBoxes; for
    // boss wins it is true.
    json reward = winReward(document, data_, pass, boss, rng, account.nextItemId, boss ? blessingDay(account, t) : 0,
                            boss || config_.idleBoxes);
    for (auto& [key, value] : reward.items()) data[key] = value;
    if (boss) {
      // An attempt is spent on a win alone; a lost boss fight costs none.
      info["boss_num"] = num(info, "boss_num") - 1;
    } else if (pass == newest && newest < data_.lastPassId()) {
      // Every few idle wins on the newest stage open the next one, while it is at most one level above the
      // player's: a frontier that ran further ahead would leave a new player losing most of its idle fights.
      if (++account.frontierWins >= kWinsToOpenStage &&
          stageLevel(data_, newest + 1) <= inum(info, "level", 1) + kFrontierLevelsAhead) {
        // The count goes back to 0 only when a stage opens. If the player is at level 9 and the
        // next stage at 11, wins beyond the third keep adding up, and the first such win once the
        // player's level has reached 10 opens it. Losses and wins on older stages leave the count
        // as it is.
        account.frontierWins = 0;
        document["pve"]["id"] = newest + 1;
        data["new_pass"] = {{"id", newest + 1}};
      }
    }
  }
  // Boss fights are left out, so the offline reward keeps following the stage of idle play.
  if (!boss) info["last_passid"] = pass;
  // Set for wins and losses, boss or idle, as the start of the next cycle and of any time away.
  account.lastFightAt = t;
  return envelope(codes::kOk, "ok", data);
}

json GameService::arenaFight(DevState& state, Account& account, const SignedForm& form) {
  json& document = account.document;
  json& info = document["info"];
  if (num(info, "role") == 0) return envelope(codes::kNoCharacter, "no character");
  auto fuid = positiveNumber(formValue(form, "fuid"));
  auto rank = positiveNumber(formValue(form, "rank"));
  if (!fuid || !rank || *fuid == account.uid) return envelope(codes::kBadParameter, "bad opponent");
  // Must come before the check below, or a player who used up yesterday's challenges would be
  // refused today.
  arenaDailyReset(account);
  if (account.arenaNum <= 0) return envelope(codes::kNoArenaChallenges, "no challenges left");
  if (config_.arenaRefusal && config_.arenaRefusal()) {
    // The opponent's rank moved since the list was drawn: the challenge is refused and costs nothing.
    return envelope(codes::kOk, "ok", {{"status", 1}});
  }

  Rng rng(account.rng);
  const Account* opponent = state.byUid(*fuid);
  // An opponent without an account or a character is passed as null, and the fight is then given
  // just the name, such as "Rival 12".
  const json* opponentDocument =
      opponent && num(opponent->document["info"], "role") != 0 ? &opponent->document : nullptr;
  FightOutcome fight = simulateArenaFight(document, opponentDocument, "Rival " + std::to_string(*rank), data_, rng);
  // A fought challenge is used up whether won or lost.
  --account.arenaNum;
  json data = {{"status", 0}, {"win", fight.won ? 1 : 0}, {"log", fight.log}, {"exp", 0},
               {"gold", 0},   {"items", json::array()}};
  if (fight.won) {
    data["items"].push_back(gainCurrency(document, kPropHonor, kArenaWinHonor));
    // A lower number is a better rank and 0 means none yet. From rank 8, beating rank 12 changes
    // nothing, while beating rank 5 moves the player to 5.
    if (account.arenaRank == 0 || *rank < account.arenaRank) account.arenaRank = static_cast<int>(*rank);
  }
  data["rank"] = account.arenaRank;
  data["num"] = account.arenaNum;
  return envelope(codes::kOk, "ok", data);
}

void GameService::arenaDailyReset(Account& account) {
  auto day = static_cast<int64_t>(std::floor(now() / 86400));
  if (day <= account.arenaDay) return;
  account.arenaDay = day;
  // Sets the number instead of adding to it, so challenges left over or bought on an earlier day
  // do not carry over.
  account.arenaNum = kDailyArenaChallenges;
}

json GameService::arenaOrRank(DevState& state, Account& account, const std::string& interfaceName,
                              const SignedForm& form) {
  json& info = account.document["info"];
  if (num(info, "role") == 0) return envelope(codes::kNoCharacter, "no character");
  arenaDailyReset(account);
  if (interfaceName == "arena/info") return envelope(codes::kOk, "ok", arenaInfoData(state, account));
  if (interfaceName == "arena/refresh") {
    // Raised before the list is drawn, because arenaOpponents() is handed the account with the new
    // count.
    ++account.arenaRefresh;
    return envelope(codes::kOk, "ok", arenaOpponents(state, account));
  }
  if (interfaceName == "arena/buy") {
    // The stock is checked before the price, so a player with full challenges is told so and pays
    // nothing.
    if (account.arenaNum >= kArenaMostHeld) return envelope(codes::kArenaChallengesFull, "challenges full");
    if (num(info, "cash") < kArenaChallengePrice) return envelope(codes::kNotEnoughCash, "not enough cash");
    info["cash"] = num(info, "cash") - kArenaChallengePrice;
    ++account.arenaNum;
    return envelope(codes::kOk, "ok", {{"count", account.arenaNum}});
  }
  if (interfaceName == "arena/rank") return envelope(codes::kOk, "ok", arenaRankList(state));
  if (interfaceName == "rank/list") return envelope(codes::kOk, "ok", rankListData(state));
  if (interfaceName == "rank/info") {
    // Valid rankings are 1 to 4; zero and below are already turned away by positiveNumber().
    auto kind = positiveNumber(formValue(form, "id"));
    if (!kind || *kind > 4) return envelope(codes::kBadParameter, "unknown ranking");
    return envelope(codes::kOk, "ok", rankInfoData(static_cast<int>(*kind)));
  }
  if (interfaceName == "user/setting") {
    auto ids = parseSettingIds(formValue(form, "ids").value_or(""));
    // The second test refuses a form with no `ids` field, which value_or("") has made look like an
    // empty list to the parser.
    if (!ids || !formValue(form, "ids")) return envelope(codes::kBadParameter, "bad setting ids");
    info["setting"] = *ids;
    return envelope(codes::kOk, "ok", {{"setting", info["setting"]}});
  }
  // Reached by an "arena/" or "rank/" name that has no case above; it gets the recorded reply.
  return fixtures_.reply(interfaceName);
}

}  // namespace devserver
