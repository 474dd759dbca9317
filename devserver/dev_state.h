#pragma once
// The stand-in servers' in-memory state: one record per account (login identity, session token, request
// numbers, player document, idle-fight progress), saved to and loaded from one JSON file.
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace devserver {

constexpr int kDailyArenaChallenges = 5;

// The guild stand-in's per-account part: the server day of the last guild sign-in.
struct GuildAccountState {
  int64_t signinDay = -1;
  int64_t refreshes = 0;  // "union/refresh" calls so far: each shows the next guilds with room
};

// The exchange shops' per-account part: the arena honour shop's offer (null until the first look), the paid
// refreshes made on `day`.
struct ExchangeAccountState {
  nlohmann::json honourOffer;
  int refreshNum = 0;
  int64_t day = -1;
};

// The guilds, shared by every account (devserver/guild_service.h): each guild as its record (`info`, `member`,
// the boss's state, the contribution shop's stock), with the stand-in guilds made on first use.
struct GuildWorld {
  nlohmann::json guilds = nlohmann::json::array();
  int64_t nextGuildId = 5001;
  bool seeded = false;
};
// The guild war's season, shared by every account (devserver/guild_war_service.h).
struct GuildWarWorld {
  double seasonStart = 0;                              // server clock of the season's sign-up; 0 before the first look
  nlohmann::json entrants = nlohmann::json::array();   // {id, name, total_power} in ranking order
  nlohmann::json matrix = nlohmann::json::object();    // this season's bracket: match key -> match
  nlohmann::json matrixPre;                            // last season's bracket; null before a season ended
  nlohmann::json lastPos = nlohmann::json::object();   // guild id -> placement code of last season
  nlohmann::json inspires = nlohmann::json::object();  // guild id -> inspires bought for the round to be fought
  int roundsDrawn = 0;
  int roundsFought = 0;
  uint64_t rng = 1;
};

// The recharge store's records of an account (devserver/pay_service.h): orders not yet credited, the store
// receipts taken, and the next order id.
struct PayRecords {
  nlohmann::json orders = nlohmann::json::array();
  nlohmann::json receipts = nlohmann::json::array();
  int64_t nextOrderId = 1;
};

// The group raid and the companion clash of one account (devserver/pvp_service.h).
struct PvpState {
  double raidStartsAt = 0;  // server clock at which the account's current raid starts; 0 before the first look
  bool raidFought = false;  // the current raid's rounds are fought (and their report mailed)
  int userStatus = 0;       // 0 not signed up, 1 waiting to be matched, 2 member, 3 leader
  double joinedAt = 0;      // server clock of the sign-up of a joiner
  int kickLimit = 0;        // kicks of the account's team so far
  int64_t teamId = 0;       // the account's team in the current raid, 0 none
  nlohmann::json members;   // that team's GroupMemberInfo list
  int64_t nextLogId = 1;
  nlohmann::json logs = nlohmann::json::object();  // raid logs by id: {match, log_list}
  int64_t clashDay = 0;                            // server day of the enemy list
  nlohmann::json clashTeams;                       // the twelve enemy teams
  nlohmann::json clashAward;                       // four box flags
  int clashReset = 0;
  int clashInspire = 0;
  double clashReadyAt = 0;  // server clock at which the next clash fight may start
};

nlohmann::json pvpStateToJson(const PvpState& pvp);
PvpState pvpStateFromJson(const nlohmann::json& saved);

// What the activities keep of one account beyond its player document's activity block.
struct ActivityRecord {
  double expClaimAt = 0;  // server clock of the last world-level bonus claim, 0 before the first look
};

// What the charge activities keep of one account beyond its player document (devserver/charge_activity_service.h).
struct ChargeActivityState {
  int64_t lastChargeDay = -1;  // server day of the last credited payment, which the continuous charge counted
  int64_t blessingDay = -1;    // server day of the three-day blessing's first day, -1 before the first look
  int blessingTaken = 0;       // the blessing's days whose gift was taken, bit n-1 for day n
};

// What the activity tab's event panels keep of one account beyond its player document (event_panels_service.h):
// the day's flash-sale purchases and treasure hunts, and the hunt's aim.
struct EventPanelsRecord {
  int64_t day = 0;             // server day of the counts below
  std::map<int, int> bought;   // flash-sale offer id -> purchases of the day
  int huntsToday = 0;
  int freeHuntsToday = 0;
  int aim = 1;                 // 1-based position of the advanced prize aimed at
};
nlohmann::json eventPanelsToJson(const EventPanelsRecord& record);
EventPanelsRecord eventPanelsFromJson(const nlohmann::json& saved);
// The workshop's own seeded draws of one account (devserver/workshop_service.h): the refine values and the gem
// upgrades' successes.
struct WorkshopRecord {
  uint64_t rng = 0;  // 0 until the first draw, then the draws' state
};

// The smelting and forges of one account (devserver/smelt_service.h): its own seeded draws, the forge's offer on
// show, the free forge refreshes left and the special forge's offers (null until first drawn).
struct SmeltRecord {
  uint64_t rng = 0;
  nlohmann::json forgeOffer;
  int freeRefreshes = 2;  // kSmeltFreeRefreshes
  int64_t nextOfferId = 0;
  nlohmann::json specialOffers;
};

// The wings and hero tokens of one account beyond its player document (devserver/wings_service.h): the day whose
// accepts the document's `wing.day_limit` counts, and the accepted tasks with the server clock of their accept.
struct WingsState {
  int64_t tokenDay = 0;
  nlohmann::json tasks = nlohmann::json::array();  // {prop_id, total, acceptedAt}
};

// The companion growth of one account beyond its player document (devserver/companion_growth_service.h): the
// training proposals waiting for a save, by companion id, and the seeded draws of training and skill refresh.
struct CompanionGrowthState {
  uint64_t rng = 0;
  nlohmann::json proposals = nlohmann::json::object();  // "<companion id>": {str, int, agi, sta}
};

// The skill-mastery tomes' seeded draws of one account (devserver/mastery_service.h): draws and fusions.
struct MasteryState {
  uint64_t rng = 0;  // 0 until the first draw, then the draws' state
};

struct Account {
  std::string loginId;  // the login item "token": a device id, a channel token or the developer build's typed id
  int64_t uid = 0;
  std::string token;  // the session token handed out by the last login; empty before the first
  // The last numbered request of the session, kept so that a resend of the same body gets the same answer.
  int64_t lastRequestNum = 0;
  std::string lastBody;
  std::string lastReply;
  nlohmann::json document = nlohmann::json::object();  // the payload of "user/info"
  int frontierWins = 0;                                // idle fights won on the newest open stage since it opened
  double lastFightAt = 0;                              // server clock of the last fight, 0 before the first
  // The server's clock less the client's own game clock, taken at the session's first request that says the latter
  // (a client at a time scale writes it into each); none before. See GameService::gameClock.
  std::optional<double> clientClockOffset;
  bool offlineDue = false;                             // the next fight reply carries the report of the time away
  int64_t resetDay = 0;                                // server day of the last daily reset
  int64_t nextItemId = 1;                              // instance ids of the account's bag records
  int arenaRank = 0;                                   // best arena rank won, 0 before the first win
  int arenaNum = 0;                                    // arena challenges left today
  int64_t arenaDay = 0;                                // server day of the last arena reset
  int64_t arenaRefresh = 0;                            // refreshes of the arena's opponents so far
  uint64_t rng = 0;  // per-account random state, so fights are reproducible from a saved state
  nlohmann::json mailbox;  // the account's mails; null until the first look at the mailbox
  GuildAccountState guild;
  ExchangeAccountState exchange;
  PayRecords pay;
  ChargeActivityState charge;
  PvpState pvp;
  nlohmann::json shops;    // the luck shop's and the merchant's offers and the day's counts (shops_service.h)
  ActivityRecord activity;
  EventPanelsRecord eventPanels;
  WorkshopRecord workshop;
  WingsState wings;
  CompanionGrowthState growth;
  MasteryState mastery;
  SmeltRecord smelt;
};

class DevState {
 public:
  Account* byLoginId(const std::string& loginId);
  Account* byToken(const std::string& token);
  Account* byUid(int64_t uid);
  Account& create(const std::string& loginId, uint64_t seed);
  void setToken(Account& account, const std::string& token);
  bool nameTaken(const std::string& name, int64_t exceptUid) const;
  const std::map<std::string, Account>& accounts() const { return accounts_; }
  GuildWorld guildWorld;
  GuildWarWorld guildWar;
  // The market's listings, shared by every account (shops_service.h); null until the first market request.
  nlohmann::json market;
  // The servers' clock when the state was last saved, 0 before: where the clock of servers that load it goes on.
  double clock = 0;

  nlohmann::json toJson() const;
  bool fromJson(const nlohmann::json& state, std::string* error);
  // Written to a temporary file and renamed, so an interrupted save never leaves half a state.
  bool save(const std::string& path, std::string* error) const;
  bool load(const std::string& path, std::string* error);

 private:
  std::map<std::string, Account> accounts_;  // by login id; node-based, so references stay valid
  std::map<std::string, std::string> byToken_;
  std::map<int64_t, std::string> byUid_;
  int64_t nextUid_ = 100001;
};

// The state with the one lock that every server thread takes around its reads and writes.
class SharedState {
 public:
  template <class F>
  auto with(F&& f) {
    std::lock_guard lock(mutex_);
    return f(state_);
  }

 private:
  std::mutex mutex_;
  DevState state_;
};

}  // namespace devserver
