#pragma once
// What the login and game servers answer, independent of the HTTP library: the signature, token and
// request-number checks, the main road ("game/login", "game/main", "user/info", "user/rolesex", "user/guide",
// "pve/fight", the arena, the rankings, "user/setting") on the shared state, and reply fixtures for every other interface.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/reply_fixtures.h"
#include "devserver/signed_form.h"

namespace devserver {

// Result codes of the checks. The login's own refusals use 9001 to 9004, which the login screen shows as
// texts of their own; everything else gets a code that the client shows through "error_" followed by it.
namespace codes {
constexpr int kOk = 0;
constexpr int kLoginNoAccount = 9001;      // "game/login" without an account token
constexpr int kLoginUnknownGame = 9002;    // "game/login" for another game
constexpr int kLoginBadSignature = 9003;   // "game/login" whose signature does not match
constexpr int kLoginBadRequestNum = 9004;  // "game/login" without a usable request number
constexpr int kBadSignature = 1001;
constexpr int kBadToken = 1002;
constexpr int kBadRequestNum = 1003;  // missing, not rising, or a reused number with another body
constexpr int kBadParameter = 1004;
constexpr int kNameTaken = 1005;
constexpr int kRoleChosen = 1006;
constexpr int kNoCharacter = 1007;
constexpr int kStageLocked = 1008;
constexpr int kNoArenaChallenges = 1009;
constexpr int kArenaChallengesFull = 1010;  // "arena/buy" while the most challenges are held
constexpr int kNotEnoughCash = 1011;
}  // namespace codes

enum class ServerRole { Login, Game };

struct ServiceConfig {
  std::string signKey;
  std::string publicHost = "127.0.0.1";  // the host written into the server list
  std::string serverName = "Local";
  // When false every fight request gets a fight at once, which suits clients that run on a fake clock.
  bool fightPacing = true;
  // When false a won idle fight finds no treasure box, whose random contents would otherwise add to the bag's props
  // as many times as the machine's speed lets fights in: a play that counts props keeps its counts to what it does.
  bool idleBoxes = true;
  uint64_t seed = 20240601;
  std::function<double()> now;  // seconds since the epoch; the system clock when empty
  // Asked once per arena challenge: true refuses it as if the opponent's rank had changed (a fault mode).
  std::function<bool()> arenaRefusal;
  // Asked at each "user/payinfo": how many polls see nothing before a paid order is credited (-1 never; empty 0).
  std::function<int()> payCreditAfterPolls;
  // Asked once per activity request: true refuses it (a fault mode).
  std::function<bool()> activityRefusal;
  // Asked for each login's session token; empty: 16 random bytes in hex. A run that must answer the same input the
  // same way twice (a fuzz target's replay check) hands out tokens of its own.
  std::function<std::string()> newToken;
};

struct HttpAnswer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
};

struct RequestRecord {
  ServerRole server = ServerRole::Game;
  std::string interfaceName;
  int status = 200;
  int ret = 0;  // -1 when the reply carried no envelope (a refused HTTP request)
  double at = 0;  // the server's clock when it answered (game seconds under a time scale)
  // The client's own game clock when it sent the request, as its header X-Client-Game-Clock says (a client at a
  // time scale writes it); none without. Each side runs its own scaled clock, and the client's lags behind
  // whenever the machine holds it up, so the client's cadence is read on this one.
  std::optional<double> clientAt;
  // A fight reply's record: its rounds (`log.b`, null in other replies and in a reply that asks the client to
  // wait) and the fights an hour of its `status` (-1 without one).
  nlohmann::json rounds;
  int num = -1;
  nlohmann::json boxBlessing;  // a stage reward's `box_item_boxBlessing`, null in other replies
  // The ids of the equipment records the reply's gains hand out (`obj` of `items`, and of an offline block's).
  std::vector<double> equipmentGained;
};

class GameService {
 public:
  GameService(ServiceConfig config, SharedState& state, ReplyFixtures fixtures, GameDataIndex data,
              nlohmann::json newPlayerFixture);

  // The addresses that the login reply's server list names; set once the ports are bound.
  void setAddresses(int gamePort, int chatPort);
  HttpAnswer handle(ServerRole server, const std::string& interfaceName, const std::string& body,
                    std::optional<double> clientAt = std::nullopt);

  std::vector<RequestRecord> requestLog() const;
  const GameDataIndex& gameData() const { return data_; }
  double now() const;

 private:
  HttpAnswer finish(ServerRole server, const std::string& interfaceName, nlohmann::json envelope,
                    std::optional<double> clientAt);
  HttpAnswer refuse(ServerRole server, const std::string& interfaceName, int status, const std::string& text,
                    std::optional<double> clientAt);
  nlohmann::json login(DevState& state, const SignedForm& form, const std::string& body);
  nlohmann::json dispatch(DevState& state, Account& account, const std::string& interfaceName, const SignedForm& form,
                          double gameNow);
  // The time of a request for the spans a player waits out on the game's clock (a token task's kills, a raid's
  // start): at a time scale each side runs its own scaled clock, the client's on its frames, and a request reaches
  // the server some real time after it was made, which the scale multiplies; so the client's own clock, carried by
  // the request, says when it was made, set on the server's by the offset taken at the session's first such request.
  // Without it, the server's clock.
  double gameClock(Account& account, std::optional<double> clientAt) const;
  nlohmann::json userInfo(Account& account);
  nlohmann::json roleSex(DevState& state, Account& account, const SignedForm& form);
  nlohmann::json guide(Account& account, const SignedForm& form);
  nlohmann::json pveFight(Account& account, const SignedForm& form);
  nlohmann::json arenaFight(DevState& state, Account& account, const SignedForm& form);
  void arenaDailyReset(Account& account);
  // The arena's tab, the rankings and the battle settings (devserver/arena_ladder.h).
  nlohmann::json arenaOrRank(DevState& state, Account& account, const std::string& interfaceName,
                             const SignedForm& form);
  // The mailbox and the task state, kept per account (devserver/mail_and_tasks.h).
  nlohmann::json mailOrTask(Account& account, const std::string& interfaceName, const SignedForm& form);
  nlohmann::json dailyReset(Account& account);
  nlohmann::json serverList() const;

  ServiceConfig config_;
  SharedState& state_;
  ReplyFixtures fixtures_;
  GameDataIndex data_;
  nlohmann::json newPlayerFixture_;
  int gamePort_ = 0;
  int chatPort_ = 0;
  mutable std::mutex logMutex_;
  std::deque<RequestRecord> log_;
};

nlohmann::json envelope(int ret, const std::string& msg, nlohmann::json data = nlohmann::json::object());

}  // namespace devserver
