#pragma once
// The fault mode: a setting that makes the servers misbehave on purpose, so that the client's failure paths
// (retry popup, undecodable reply, lost chat connection) can be driven for real.
//
// Text form: MODE[:key=value,...]
//   MODE  none | drop | delay | http500 | notjson | chatframe | arenarefuse | activityrefuse | paylate | paynever |
//         dropfield
//         (arenarefuse: "arena/fight" answers that the opponent's rank changed; activityrefuse: the activity
//         requests answer that the activity refused the claim; paylate: a paid order is credited only from the
//         third "user/payinfo" on; paynever: never; dropfield: every successful reply leaves one member of its
//         payload out, at any depth, chosen from the seed, the interface and how many of its replies came
//         before, so that the same replies lose the same members in every run, however the requests of
//         different interfaces interleave)
//   every=N     act on every N-th eligible request or frame (default 1: all of them)
//   ms=N        the delay of "delay" in milliseconds (default 2000)
//   iface=a/b   HTTP modes only: act only on this interface
//   seed=N      "dropfield" only: the seed of its choices (default 1)
//   kind=K      "chatframe" only: badbody (a body that is no MessagePack), negative (a negative length),
//               truncated (a frame cut off, then the connection closed), drop (the connection closed in place
//               of the frame), stall (the frame and everything after it held back on a connection that stays
//               open, heartbeat answers included); default badbody
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

enum class FaultMode {
  None,
  Drop,
  Delay,
  Http500,
  NotJson,
  ChatFrame,
  ArenaRefuse,
  ActivityRefuse,
  PayLate,
  PayNever,
  DropField
};
enum class ChatBreak { BadBody, NegativeLength, Truncated, Drop, Stall };

struct FaultSettings {
  FaultMode mode = FaultMode::None;
  int every = 1;
  int delayMs = 2000;
  std::string interfaceName;
  ChatBreak chatBreak = ChatBreak::BadBody;
  uint64_t seed = 1;
};

// One member a "dropfield" reply left out: the interface and the member's JSON pointer in the reply.
struct DroppedField {
  std::string interfaceName;
  std::string pointer;
};

std::optional<FaultSettings> parseFaultSettings(std::string_view text);
std::string faultModeName(FaultMode mode);

// How the login server's notices (the plain GETs of /notice/NOTICE_<id>.json) misbehave, each as a notice host
// may: none; 404 (not found); refuse (the connection closes without an answer, as when the host is down);
// garbage (a page of text that is not JSON); late (held until the game server has answered its next fight, so
// the notice comes after the player has entered the game).
enum class NoticeFault { None, NotFound, Refuse, Garbage, Late };
std::optional<NoticeFault> parseNoticeFault(std::string_view text);
std::string noticeFaultName(NoticeFault fault);

// Decides, request by request and frame by frame, whether the fault strikes. Shared by the HTTP servers and the
// chat server; thread-safe.
class FaultPlan {
 public:
  void set(const FaultSettings& settings);
  FaultSettings settings() const;
  // The HTTP fault for this request, or none (also none while the mode is a chat mode).
  std::optional<FaultMode> nextHttp(std::string_view interfaceName);
  // The way to break this outgoing chat frame, or none.
  std::optional<ChatBreak> nextChatFrame();
  // Whether this arena challenge is refused.
  bool nextArenaRefusal();
  // The polls that see nothing before a paid order is credited (pay_service.h).
  int payCreditAfterPolls() const;
  // Whether this activity request is refused.
  bool nextActivityRefusal();
  // "dropfield": the reply with one member of its payload left out, when it is a success (result code 0) whose
  // payload has any member; every other reply as it was. The choice hangs only on the seed, the interface and
  // the count of that interface's replies before this one.
  nlohmann::json dropField(const std::string& interfaceName, nlohmann::json reply);
  // The members left out so far, in order (since the last set()).
  std::vector<DroppedField> droppedFields() const;

 private:
  bool countStrike();  // under the lock: counts one eligible event, true on every `every`-th

  mutable std::mutex mutex_;
  FaultSettings settings_;
  uint64_t counter_ = 0;
  std::map<std::string, uint64_t> repliesSeen_;  // "dropfield": the successes of each interface so far
  std::vector<DroppedField> dropped_;
};

}  // namespace devserver
