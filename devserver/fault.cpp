/*
 * Decides which replies and chat frames are spoiled, and how. parseFaultSettings turns a text such
 * as "delay:ms=200,every=3" into settings, FaultPlan::set installs them, and the methods whose
 * names begin with next then count the events that fit the mode and strike at each n-th one.
 * dropField removes one member from a successful reply, chosen from the seed, and logs it. One
 * mutex guards the settings, the counters and the log.
 */
#include "devserver/fault.h"

#include <charconv>
#include <utility>

namespace devserver {

namespace {

// Accepts 0 as well, so a caller that needs at least 1 must test for it, as "every" does. The
// whole text has to be a number: "12x", an empty text and a value too large for int give nullopt.
std::optional<int> positiveInt(std::string_view text) {
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

// parseFaultSettings compares its text with these names, so a new mode needs a case here and an
// entry in the list there before it can be chosen.
std::string faultModeName(FaultMode mode) {
  switch (mode) {
    case FaultMode::None:
      return "none";
    case FaultMode::Drop:
      return "drop";
    case FaultMode::Delay:
      return "delay";
    case FaultMode::Http500:
      return "http500";
    case FaultMode::NotJson:
      return "notjson";
    case FaultMode::ChatFrame:
      return "chatframe";
    case FaultMode::ArenaRefuse:
      return "arenarefuse";
    case FaultMode::PayLate:
      return "paylate";
    case FaultMode::PayNever:
      return "paynever";
    case FaultMode::ActivityRefuse:
      return "activityrefuse";
    case FaultMode::DropField:
      return "dropfield";
  }
  return "none";
}

std::string noticeFaultName(NoticeFault fault) {
  switch (fault) {
    case NoticeFault::None:
      return "none";
    case NoticeFault::NotFound:
      return "404";
    case NoticeFault::Refuse:
      return "refuse";
    case NoticeFault::Garbage:
      return "garbage";
    case NoticeFault::Late:
      return "late";
  }
  return "none";
}

// Matches exact names only; unlike in parseFaultSettings, an empty text does not mean none.
std::optional<NoticeFault> parseNoticeFault(std::string_view text) {
  for (NoticeFault fault :
       {NoticeFault::None, NoticeFault::NotFound, NoticeFault::Refuse, NoticeFault::Garbage, NoticeFault::Late}) {
    if (text == noticeFaultName(fault)) return fault;
  }
  return std::nullopt;
}

// An unknown mode or key, or a value that does not parse, rejects the whole text, so no half-read
// settings get out. An empty mode means none, and a repeated key keeps its last value.
std::optional<FaultSettings> parseFaultSettings(std::string_view text) {
  FaultSettings settings;
  std::string_view modeText = text;
  std::string_view params;
  if (size_t colon = text.find(':'); colon != std::string_view::npos) {
    modeText = text.substr(0, colon);
    params = text.substr(colon + 1);
  }
  bool known = false;
  for (FaultMode mode : {FaultMode::None, FaultMode::Drop, FaultMode::Delay, FaultMode::Http500, FaultMode::NotJson,
                         FaultMode::ChatFrame, FaultMode::ArenaRefuse, FaultMode::PayLate, FaultMode::PayNever,
                         FaultMode::ActivityRefuse, FaultMode::DropField}) {
    if (modeText == faultModeName(mode)) {
      settings.mode = mode;
      known = true;
    }
  }
  if (modeText.empty()) {
    settings.mode = FaultMode::None;
    known = true;
  }
  if (!known) return std::nullopt;

  while (!params.empty()) {
    size_t comma = params.find(',');
    std::string_view pair = params.substr(0, comma);
    // A trailing comma leaves params empty and ends the loop. A leading or doubled one gives an
    // empty pair, which has no "=" and is rejected.
    params = comma == std::string_view::npos ? std::string_view() : params.substr(comma + 1);
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = pair.substr(0, eq);
    std::string_view value = pair.substr(eq + 1);
    if (key == "every") {
      auto n = positiveInt(value);
      // countStrike takes a remainder by this value, so 0 must not get through.
      if (!n || *n < 1) return std::nullopt;
      settings.every = *n;
    } else if (key == "ms") {
      auto n = positiveInt(value);
      if (!n) return std::nullopt;
      settings.delayMs = *n;
    } else if (key == "seed") {
      uint64_t seed = 0;
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (ec != std::errc() || ptr != value.data() + value.size()) return std::nullopt;
      settings.seed = seed;
    } else if (key == "iface") {
      settings.interfaceName = std::string(value);
    } else if (key == "kind") {
      if (value == "badbody") {
        settings.chatBreak = ChatBreak::BadBody;
      } else if (value == "negative") {
        settings.chatBreak = ChatBreak::NegativeLength;
      } else if (value == "truncated") {
        settings.chatBreak = ChatBreak::Truncated;
      } else if (value == "drop") {
        settings.chatBreak = ChatBreak::Drop;
      } else if (value == "stall") {
        settings.chatBreak = ChatBreak::Stall;
      } else {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  return settings;
}

// Counters and log start again with the settings, so the same settings followed by the same events
// give the same strikes and drops.
void FaultPlan::set(const FaultSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
  counter_ = 0;
  repliesSeen_.clear();
  dropped_.clear();
}

FaultSettings FaultPlan::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

// The caller must hold mutex_. With every = 3 the calls 3, 6 and 9 strike. Callers test the mode
// first, so events that do not fit it leave the count alone.
bool FaultPlan::countStrike() {
  ++counter_;
  return counter_ % static_cast<uint64_t>(settings_.every) == 0;
}

std::optional<FaultMode> FaultPlan::nextHttp(std::string_view interfaceName) {
  std::lock_guard lock(mutex_);
  // Apart from None, these modes belong to the plan's other methods. A new mode that is not for
  // HTTP replies must join this list, or it would be returned here.
  if (settings_.mode == FaultMode::None || settings_.mode == FaultMode::ChatFrame ||
      settings_.mode == FaultMode::ArenaRefuse || settings_.mode == FaultMode::PayLate ||
      settings_.mode == FaultMode::PayNever || settings_.mode == FaultMode::ActivityRefuse)
    return std::nullopt;
  // Tested before counting, so with an interface set, every = 2 means each second request of that
  // interface.
  if (!settings_.interfaceName.empty() && settings_.interfaceName != interfaceName) return std::nullopt;
  if (!countStrike()) return std::nullopt;
  return settings_.mode;
}

std::optional<ChatBreak> FaultPlan::nextChatFrame() {
  std::lock_guard lock(mutex_);
  if (settings_.mode != FaultMode::ChatFrame || !countStrike()) return std::nullopt;
  return settings_.chatBreak;
}

bool FaultPlan::nextArenaRefusal() {
  std::lock_guard lock(mutex_);
  return settings_.mode == FaultMode::ArenaRefuse && countStrike();
}

// 0 stands for no delay and -1 for never. No strike is counted, so "every" has no effect on these
// two modes.
int FaultPlan::payCreditAfterPolls() const {
  std::lock_guard lock(mutex_);
  if (settings_.mode == FaultMode::PayLate) return 2;
  if (settings_.mode == FaultMode::PayNever) return -1;
  return 0;
}

bool FaultPlan::nextActivityRefusal() {
  std::lock_guard lock(mutex_);
  return settings_.mode == FaultMode::ActivityRefuse && countStrike();
}

namespace {

// The JSON pointer token of a member name ("~" and "/" escaped).
std::string pointerToken(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// Every member of every map inside value, depth first in document order, with its pointer.
void collectMembers(nlohmann::json& value, const std::string& at,
                    std::vector<std::pair<std::string, std::pair<nlohmann::json*, std::string>>>& out) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      const std::string pointer = at + "/" + pointerToken(it.key());
      // The parent object and a copy of the key are what the later erase needs; the pointer stays
      // good only while the tree is unchanged. Array elements are not candidates themselves:
      // {"list":[{"id":1}]} gives /data/list and /data/list/0/id.
      out.push_back({pointer, {&value, it.key()}});
      collectMembers(it.value(), pointer, out);
    }
  } else if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i) collectMembers(value[i], at + "/" + std::to_string(i), out);
  }
}

// The choice for the n-th reply of one interface, from the seed alone: a mix of the seed, the interface's name
// (FNV-1a) and n, so that which member a reply loses does not hang on the replies of other interfaces that
// came between (the battle loop's requests interleave with the player's as timing has it).
uint64_t choiceOf(uint64_t seed, const std::string& interfaceName, uint64_t nth) {
  uint64_t name = 1469598103934665603ull;
  // unsigned char keeps bytes above 127 from being sign-extended, and the unsigned 64-bit products
  // are meant to wrap.
  for (unsigned char c : interfaceName) name = (name ^ c) * 1099511628211ull;
  uint64_t x = seed ^ (name + 0x9e3779b97f4a7c15ull * (nth + 1));
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

// Works on its own copy of the reply. Without a numeric ret of 0 and a data member it comes back
// unchanged, and data itself is not a candidate, only what lies inside it.
nlohmann::json FaultPlan::dropField(const std::string& interfaceName, nlohmann::json reply) {
  const nlohmann::json* ret = reply.is_object() && reply.contains("ret") ? &reply["ret"] : nullptr;
  if (!ret || !ret->is_number() || ret->get<double>() != 0 || !reply.contains("data")) return reply;
  std::vector<std::pair<std::string, std::pair<nlohmann::json*, std::string>>> members;
  collectMembers(reply["data"], "/data", members);
  if (members.empty()) return reply;
  std::lock_guard lock(mutex_);
  // Counted only once there is something to drop, so failed or empty replies do not shift later
  // choices. The remainder then picks the member: a mixed value of 12 among 5 members takes index
  // 2.
  const uint64_t nth = repliesSeen_[interfaceName]++;
  const auto& [pointer, where] = members[choiceOf(settings_.seed, interfaceName, nth) % members.size()];
  dropped_.push_back({interfaceName, pointer});
  where.first->erase(where.second);
  return reply;
}

std::vector<DroppedField> FaultPlan::droppedFields() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

}  // namespace devserver
