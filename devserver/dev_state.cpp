/*
 * Holds every account and the worlds they share, and turns the whole of it into one JSON document
 * and back. accounts_ owns the records by login id, while byToken_ and byUid_ only map to login
 * ids, so a lookup by token or uid takes a second step through accounts_. The indexes are not
 * saved: fromJson rebuilds them while reading the accounts. Nothing here takes a lock, so callers
 * in several threads go through SharedState. Saving runs toJson and then a file swap; loading
 * parses the text and hands it to fromJson, which changes the state only when all of it was
 * accepted.
 */
#include "devserver/dev_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace devserver {

using nlohmann::json;

// The pointer leads into the map's node, so adding other accounts leaves it valid, but a
// successful fromJson replaces the map and ends it. Null means no such account.
Account* DevState::byLoginId(const std::string& loginId) {
  auto it = accounts_.find(loginId);
  return it == accounts_.end() ? nullptr : &it->second;
}

Account* DevState::byToken(const std::string& token) {
  // An account before its first login has an empty token, so an empty one must find nobody.
  if (token.empty()) return nullptr;
  auto it = byToken_.find(token);
  return it == byToken_.end() ? nullptr : byLoginId(it->second);
}

Account* DevState::byUid(int64_t uid) {
  auto it = byUid_.find(uid);
  return it == byUid_.end() ? nullptr : byLoginId(it->second);
}

// The login id must be new. For a known one, operator[] would return the existing record and give
// it a second uid, while byUid_ still held the first.
Account& DevState::create(const std::string& loginId, uint64_t seed) {
  Account& account = accounts_[loginId];
  account.loginId = loginId;
  // The first account of a fresh state gets 100001 and leaves 100002 for the next.
  account.uid = nextUid_++;
  // The multiplier is odd, so the product, which wraps at 64 bits, differs for each uid: accounts
  // made with the same seed still start from different random states.
  account.rng = seed ^ (static_cast<uint64_t>(account.uid) * 0x9E3779B97F4A7C15ull);
  // The XOR gives zero when the seed equals the product; 1 replaces it so that the state never
  // starts at zero.
  if (account.rng == 0) account.rng = 1;
  byUid_[account.uid] = loginId;
  return account;
}

// The one place that changes a token, keeping Account::token and byToken_ in step. The erase needs
// the old token's text, so it comes before the assignment. The account's loginId must already be
// set, as that is what the index stores.
void DevState::setToken(Account& account, const std::string& token) {
  // One session per account: a new login ends the old token.
  if (!account.token.empty()) byToken_.erase(account.token);
  account.token = token;
  // Setting an empty token just ends the session: the old entry is gone and no new one is made.
  if (!token.empty()) byToken_[token] = account.loginId;
}

// Compares exactly, case included, by walking through the accounts; names have no index.
bool DevState::nameTaken(const std::string& name, int64_t exceptUid) const {
  for (const auto& [id, account] : accounts_) {
    // An account's own name does not count as taken, so it can be given the same name again.
    if (account.uid == exceptUid) continue;
    // The contains check is needed because operator[] on a const json must not be asked for an
    // absent key. One branch is a temporary, so the expression yields a copy, which the reference
    // keeps alive for the rest of the pass.
    const json& info = account.document.contains("info") ? account.document["info"] : json();
    // A name counts only once the account's role is other than 0; the name in a record with role 0
    // or no role stays free for others.
    if (info.is_object() && info.value("role", 0) != 0 && info.value("name", std::string()) == name) return true;
  }
  return false;
}

// The keys must match those pvpStateFromJson reads: a key spelled differently there would silently
// load as its default.
json pvpStateToJson(const PvpState& p) {
  return {{"raidStartsAt", p.raidStartsAt},
          {"raidFought", p.raidFought},
          {"userStatus", p.userStatus},
          {"joinedAt", p.joinedAt},
          {"kickLimit", p.kickLimit},
          {"teamId", p.teamId},
          {"nextLogId", p.nextLogId},
          {"clashDay", p.clashDay},
          {"clashReset", p.clashReset},
          {"clashInspire", p.clashInspire},
          {"clashReadyAt", p.clashReadyAt},
          {"members", p.members},
          {"logs", p.logs},
          {"clashTeams", p.clashTeams},
          {"clashAward", p.clashAward}};
}

// Anything but an object gives a fresh PvpState. A missing key takes its default, but a present
// key of the wrong type, such as text for raidFought, throws, and fromJson turns that into a
// failed load.
PvpState pvpStateFromJson(const json& s) {
  PvpState p;
  if (!s.is_object()) return p;
  p.raidStartsAt = s.value("raidStartsAt", 0.0);
  p.raidFought = s.value("raidFought", false);
  p.userStatus = s.value("userStatus", 0);
  p.joinedAt = s.value("joinedAt", 0.0);
  p.kickLimit = s.value("kickLimit", 0);
  p.teamId = s.value("teamId", int64_t{0});
  p.nextLogId = s.value("nextLogId", int64_t{1});
  p.clashDay = s.value("clashDay", int64_t{0});
  p.clashReset = s.value("clashReset", 0);
  p.clashInspire = s.value("clashInspire", 0);
  p.clashReadyAt = s.value("clashReadyAt", 0.0);
  p.members = s.value("members", json());
  p.logs = s.value("logs", json());
  p.clashTeams = s.value("clashTeams", json());
  p.clashAward = s.value("clashAward", json());
  // Logs are looked up by id, so a missing or null value becomes an empty object here.
  if (!p.logs.is_object()) p.logs = json::object();
  return p;
}

// The map is walked in login id order, so equal states give equal text. clientClockOffset is left
// out, so a loaded account has none. A new field needs a line here and one in fromJson to survive
// a restart.
json DevState::toJson() const {
  json list = json::array();
  for (const auto& [id, a] : accounts_) {
    list.push_back({{"loginId", a.loginId},
                    {"uid", a.uid},
                    {"token", a.token},
                    {"lastRequestNum", a.lastRequestNum},
                    {"lastBody", a.lastBody},
                    {"lastReply", a.lastReply},
                    {"document", a.document},
                    {"frontierWins", a.frontierWins},
                    {"lastFightAt", a.lastFightAt},
                    {"offlineDue", a.offlineDue},
                    {"resetDay", a.resetDay},
                    {"nextItemId", a.nextItemId},
                    {"arenaRank", a.arenaRank},
                    {"arenaNum", a.arenaNum},
                    {"arenaDay", a.arenaDay},
                    {"arenaRefresh", a.arenaRefresh},
                    {"rng", a.rng},
                    {"mailbox", a.mailbox},
                    {"guildSigninDay", a.guild.signinDay},
                    {"guildRefreshes", a.guild.refreshes},
                    {"exchange", {{"offer", a.exchange.honourOffer}, {"refreshNum", a.exchange.refreshNum},
                                  {"day", a.exchange.day}}},
                    {"pay", {{"orders", a.pay.orders}, {"receipts", a.pay.receipts}, {"nextOrderId", a.pay.nextOrderId}}},
                    {"pvp", pvpStateToJson(a.pvp)},
                    {"shops", a.shops},
                    {"activity", {{"expClaimAt", a.activity.expClaimAt}}},
                    {"charge", {{"lastChargeDay", a.charge.lastChargeDay},
                                {"blessingDay", a.charge.blessingDay},
                                {"blessingTaken", a.charge.blessingTaken}}},
                    {"eventPanels", eventPanelsToJson(a.eventPanels)},
                    {"workshop", {{"rng", a.workshop.rng}}},
                    {"wings", {{"tokenDay", a.wings.tokenDay}, {"tasks", a.wings.tasks}}},
                    {"mastery", {{"rng", a.mastery.rng}}},
                    {"companionGrowth", {{"rng", a.growth.rng}, {"proposals", a.growth.proposals}}},
                    {"smelt", {{"rng", a.smelt.rng},
                               {"forgeOffer", a.smelt.forgeOffer},
                               {"freeRefreshes", a.smelt.freeRefreshes},
                               {"nextOfferId", a.smelt.nextOfferId},
                               {"specialOffers", a.smelt.specialOffers}}}});
  }
  // The doubled braces matter: a list whose elements are all pairs starting with a string becomes
  // an object, so "guilds" is an object with the keys list, nextId and seeded.
  return {{"version", 1},
          {"nextUid", nextUid_},
          {"accounts", list},
          {"guilds", {{"list", guildWorld.guilds}, {"nextId", guildWorld.nextGuildId}, {"seeded", guildWorld.seeded}}},
          {"guildWar",
           {{"seasonStart", guildWar.seasonStart},
            {"entrants", guildWar.entrants},
            {"matrix", guildWar.matrix},
            {"matrixPre", guildWar.matrixPre},
            {"lastPos", guildWar.lastPos},
            {"inspires", guildWar.inspires},
            {"roundsDrawn", guildWar.roundsDrawn},
            {"roundsFought", guildWar.roundsFought},
            {"rng", guildWar.rng}}},
          {"market", market},
          {"clock", clock}};
}

// All or nothing: everything is read into a separate DevState, which replaces this one at the very
// end, so a throw on the way leaves the current state as it was. Required are nextUid and
// accounts, and for each account loginId, uid and document, read with at(), which throws when they
// are absent. The rest falls back to defaults, so a file without the newer parts still loads.
bool DevState::fromJson(const json& state, std::string* error) {
  try {
    DevState loaded;
    loaded.nextUid_ = state.at("nextUid").get<int64_t>();
    for (const json& a : state.at("accounts")) {
      std::string loginId = a.at("loginId").get<std::string>();
      // Checked before operator[] below, which would otherwise quietly merge two entries into one
      // record.
      if (loaded.accounts_.count(loginId)) throw std::runtime_error("account listed twice: " + loginId);
      Account& account = loaded.accounts_[loginId];
      account.loginId = loginId;
      account.uid = a.at("uid").get<int64_t>();
      account.lastRequestNum = a.value("lastRequestNum", int64_t{0});
      account.lastBody = a.value("lastBody", std::string());
      account.lastReply = a.value("lastReply", std::string());
      account.document = a.at("document");
      account.frontierWins = a.value("frontierWins", 0);
      account.lastFightAt = a.value("lastFightAt", 0.0);
      account.offlineDue = a.value("offlineDue", false);
      account.resetDay = a.value("resetDay", int64_t{0});
      account.nextItemId = a.value("nextItemId", int64_t{1});
      account.arenaRank = a.value("arenaRank", 0);
      account.arenaNum = a.value("arenaNum", 0);
      account.arenaDay = a.value("arenaDay", int64_t{0});
      account.arenaRefresh = a.value("arenaRefresh", int64_t{0});
      account.rng = a.value("rng", uint64_t{1});
      account.mailbox = a.value("mailbox", nlohmann::json());
      // -1 is no server day, so an account without this key has not signed in yet.
      account.guild.signinDay = a.value("guildSigninDay", int64_t{-1});
      account.guild.refreshes = a.value("guildRefreshes", int64_t{0});
      // Here and in the blocks below, a missing or non-object part is skipped and the record keeps
      // the defaults of its struct.
      if (const auto e = a.find("exchange"); e != a.end() && e->is_object()) {
        account.exchange.honourOffer = e->value("offer", json());
        account.exchange.refreshNum = e->value("refreshNum", 0);
        account.exchange.day = e->value("day", int64_t{-1});
      }
      if (const auto pay = a.find("pay"); pay != a.end() && pay->is_object()) {
        account.pay.orders = pay->value("orders", nlohmann::json::array());
        account.pay.receipts = pay->value("receipts", nlohmann::json::array());
        account.pay.nextOrderId = pay->value("nextOrderId", int64_t{1});
      }
      if (a.contains("pvp")) account.pvp = pvpStateFromJson(a["pvp"]);
      account.shops = a.value("shops", nlohmann::json());
      if (const auto act = a.find("activity"); act != a.end() && act->is_object())
        account.activity.expClaimAt = act->value("expClaimAt", 0.0);
      if (a.contains("eventPanels")) account.eventPanels = eventPanelsFromJson(a["eventPanels"]);
      if (const auto ws = a.find("workshop"); ws != a.end() && ws->is_object())
        account.workshop.rng = ws->value("rng", uint64_t{0});
      if (const auto w = a.find("wings"); w != a.end() && w->is_object()) {
        account.wings.tokenDay = w->value("tokenDay", int64_t{0});
        account.wings.tasks = w->value("tasks", nlohmann::json::array());
      }
      if (const auto g = a.find("companionGrowth"); g != a.end() && g->is_object()) {
        account.growth.rng = g->value("rng", uint64_t{0});
        account.growth.proposals = g->value("proposals", nlohmann::json::object());
      }
      if (const auto m = a.find("mastery"); m != a.end() && m->is_object())
        account.mastery.rng = m->value("rng", uint64_t{0});
      if (const auto sm = a.find("smelt"); sm != a.end() && sm->is_object()) {
        account.smelt.rng = sm->value("rng", uint64_t{0});
        account.smelt.forgeOffer = sm->value("forgeOffer", nlohmann::json());
        // The fallback repeats SmeltRecord's own default of 2; the two need to change together.
        account.smelt.freeRefreshes = sm->value("freeRefreshes", 2);
        account.smelt.nextOfferId = sm->value("nextOfferId", int64_t{0});
        account.smelt.specialOffers = sm->value("specialOffers", nlohmann::json());
      }
      if (const auto charge = a.find("charge"); charge != a.end() && charge->is_object()) {
        account.charge.lastChargeDay = charge->value("lastChargeDay", int64_t{-1});
        account.charge.blessingDay = charge->value("blessingDay", int64_t{-1});
        account.charge.blessingTaken = charge->value("blessingTaken", 0);
      }
      if (!account.document.is_object()) throw std::runtime_error("document of " + loginId + " is not an object");
      // Two accounts with one uid would share a byUid_ entry and one could no longer be found by
      // uid, so the file is refused.
      if (loaded.byUid_.count(account.uid)) throw std::runtime_error("uid listed twice");
      loaded.byUid_[account.uid] = loginId;
      // Keeps new uids clear of loaded ones even if the saved counter lags: with nextUid 100001
      // and an account 100005, the next one made gets 100006.
      if (account.uid >= loaded.nextUid_) loaded.nextUid_ = account.uid + 1;
      // Goes through setToken instead of assigning the field, so that byToken_ is filled and a
      // saved session is still recognised.
      loaded.setToken(account, a.value("token", std::string()));
    }
    if (const auto g = state.find("guilds"); g != state.end() && g->is_object()) {
      loaded.guildWorld.guilds = g->value("list", json::array());
      loaded.guildWorld.nextGuildId = g->value("nextId", int64_t{5001});
      loaded.guildWorld.seeded = g->value("seeded", false);
      if (!loaded.guildWorld.guilds.is_array()) throw std::runtime_error("guilds is not a list");
    }
    if (const auto w = state.find("guildWar"); w != state.end() && w->is_object()) {
      GuildWarWorld& war = loaded.guildWar;
      war.seasonStart = w->value("seasonStart", 0.0);
      war.entrants = w->value("entrants", json::array());
      war.matrix = w->value("matrix", json::object());
      war.matrixPre = w->value("matrixPre", json());
      war.lastPos = w->value("lastPos", json::object());
      war.inspires = w->value("inspires", json::object());
      war.roundsDrawn = w->value("roundsDrawn", 0);
      war.roundsFought = w->value("roundsFought", 0);
      war.rng = w->value("rng", uint64_t{1});
      // Only the bracket and the entrants are checked for their shape; matrixPre may be null,
      // which stands for no season ended yet.
      if (!war.entrants.is_array() || !war.matrix.is_object()) throw std::runtime_error("guild war is malformed");
    }
    loaded.market = state.value("market", nlohmann::json());
    loaded.clock = state.value("clock", 0.0);
    *this = std::move(loaded);
    return true;
  } catch (const std::exception& e) {
    // Callers that don't want the reason may pass null.
    if (error) *error = e.what();
    return false;
  }
}

bool DevState::save(const std::string& path, std::string* error) const {
  // The temporary file sits beside the target, so the rename stays within one directory and the
  // old state remains in place until then.
  std::string temp = path + ".tmp";
  {
    // The inner block closes the stream before the rename, which some platforms refuse for an open
    // file.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      if (error) *error = "cannot write " + temp;
      return false;
    }
    out << toJson().dump(1);
    // Flushing brings out errors of buffered writes, such as a full disk, while the check below
    // can still keep the half-written file from replacing the good one.
    out.flush();
    if (!out) {
      if (error) *error = "write failed: " + temp;
      return false;
    }
  }
  std::error_code ec;
  // Replaces an existing state file. The error_code overload reports a failure through ec instead
  // of throwing.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    if (error) *error = "cannot rename " + temp + ": " + ec.message();
    return false;
  }
  return true;
}

// A missing file is a failure like any other, and in each failing case the state in memory stays
// unchanged.
bool DevState::load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The false turns exceptions off, so bad text gives a discarded value. An empty file ends up
  // here too and is reported as not JSON.
  json state = json::parse(text.str(), nullptr, false);
  if (state.is_discarded()) {
    if (error) *error = path + " is not JSON";
    return false;
  }
  return fromJson(state, error);
}

}  // namespace devserver
