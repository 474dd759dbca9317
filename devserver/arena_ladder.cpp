/*
 * Computes the generated players from their rank on demand, so nothing of them is stored, and lays
 * the accounts over them. A rank is looked up among the accounts first and falls back to the
 * generated player; the opponents, the info block and the ladder's rank list go through that
 * lookup. The power and level rankings use the generated players alone. No function here changes
 * the state it is given.
 */
#include "devserver/arena_ladder.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace devserver {

using nlohmann::json;

namespace {

constexpr const char* kGuilds[] = {"", "Iron Wolves", "", "Dawn Keepers", "", "", "Red Lanterns"};
constexpr const char* kSigns[] = {"Fear the blade.", "Patience wins.", "", "Come and try.", "Still climbing."};

uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// The generated player at `rank`: the stronger the rank, the higher the level and the power.
json generatedEntry(int rank) {
  // Rank 2000 gives back 0 and level 5; rank 1 gives back 1999 and level 84. Power falls by 45 a
  // place and the remainder term makes up at most 7 of that, so a lower place is always weaker.
  const int back = kArenaLadderSize - rank;  // 0 at the ladder's end
  const int level = std::clamp(5 + back / 25, 5, 85);
  return {{"uid", kLadderUidBase + rank},
          {"name", "Rival " + std::to_string(rank)},
          {"union_name", kGuilds[rank % 7]},
          {"idx", rank},
          {"power", 900 + back * 45 + (rank % 13) * 7},
          {"sign", kSigns[rank % 5]},
          {"role", 1 + rank % 3},
          {"sex", 1 + (rank / 3) % 2},
          {"level", level}};
}

json accountEntry(const Account& account, int rank) {
  const json& info = account.document.value("info", json::object());
  const double level = info.value("level", 1.0);
  return {{"uid", account.uid},
          {"name", info.value("name", std::string())},
          {"union_name", ""},
          {"idx", rank},
          {"power", static_cast<int64_t>(level * 120)},
          {"sign", ""},
          {"role", info.value("role", 0)},
          {"sex", info.value("sex", 0)},
          {"level", level}};
}

const Account* holderOf(const DevState& state, int rank) {
  for (const auto& [id, account] : state.accounts()) {
    if (account.arenaRank == rank) return &account;
  }
  return nullptr;
}

// The opponents' entries trimmed to what "arena/info" and "arena/refresh" carry.
json opponentOf(const json& entry) {
  return {{"uid", entry["uid"]},   {"name", entry["name"]}, {"union_name", entry["union_name"]},
          {"idx", entry["idx"]},   {"power", entry["power"]}, {"role", entry["role"]},
          {"sex", entry["sex"]},   {"level", entry["level"]}};
}

}  // namespace

int arenaRankOf(const Account& account) {
  // The place below the end is 2001, which no generated player has; an account there draws its
  // opponents from 1801 to 2000.
  return account.arenaRank > 0 ? account.arenaRank : kArenaLadderSize + 1;
}

json ladderEntry(const DevState& state, int rank) {
  if (const Account* holder = holderOf(state, rank)) return accountEntry(*holder, rank);
  return generatedEntry(rank);
}

std::optional<int> ladderRankOfUid(const DevState& state, int64_t uid) {
  // A uid in the generated range is settled here and never looked up among the accounts: 900000005
  // answers 5 only while no account holds rank 5.
  if (uid > kLadderUidBase && uid <= kLadderUidBase + kArenaLadderSize) {
    const int rank = static_cast<int>(uid - kLadderUidBase);
    if (holderOf(state, rank)) return std::nullopt;  // an account took the place
    return rank;
  }
  for (const auto& [id, account] : state.accounts()) {
    if (account.uid == uid) return arenaRankOf(account);
  }
  return std::nullopt;
}

json arenaOpponents(const DevState& state, const Account& account) {
  const int own = arenaRankOf(account);
  std::vector<int> ranks;
  // The top four face the rest of the first four, so rank 1 meets 2, 3 and 4.
  if (own <= 4) {
    for (int r = 1; r <= 4 && ranks.size() < 3; ++r)
      if (r != own) ranks.push_back(r);
  } else {
    // Three places from the stretch above: within a tenth of the rank (at least 3 places).
    const int reach = std::max(3, own / 10);
    uint64_t seed = mix(static_cast<uint64_t>(account.uid) * 1315423911ULL + static_cast<uint64_t>(account.arenaRefresh));
    // Redraws until three different places are found; a reach of at least 3 ensures that many
    // exist. At rank 50 the reach is 5 and the draws fall on 45 to 49.
    while (ranks.size() < 3) {
      seed = mix(seed + 0x9e3779b97f4a7c15ULL);
      const int r = own - 1 - static_cast<int>(seed % static_cast<uint64_t>(reach));
      if (r >= 1 && std::find(ranks.begin(), ranks.end(), r) == ranks.end()) ranks.push_back(r);
    }
    std::sort(ranks.begin(), ranks.end());
  }
  json list = json::array();
  for (int r : ranks) list.push_back(opponentOf(ladderEntry(state, r)));
  return list;
}

json arenaInfoData(const DevState& state, const Account& account) {
  return {{"self", {{"idx", arenaRankOf(account)}, {"union_name", ""}}},
          {"player", arenaOpponents(state, account)},
          {"num", account.arenaNum}};
}

json arenaRankList(const DevState& state) {
  json list = json::array();
  for (size_t r = 1; r <= kRankListLength; ++r) list.push_back(ladderEntry(state, static_cast<int>(r)));
  return list;
}

json rankInfoData(int kind) {
  json list = json::array();
  if (kind < 1 || kind > 4) return list;
  // The generated players in ladder order are also in order of power and of level.
  for (int rank = 1; rank <= kArenaLadderSize && list.size() < kRankListLength; ++rank) {
    json entry = generatedEntry(rank);
    if (kind <= 3 && entry["role"] != kind) continue;
    // Places are renumbered within the ranking: kind 1 takes ranks 3, 6 and 9 as idx 1, 2 and 3.
    entry["idx"] = list.size() + 1;
    list.push_back(std::move(entry));
  }
  return list;
}

json rankListData(const DevState& state) {
  auto leader = [](const json& e) {
    return json{{"uid", e["uid"]}, {"name", e["name"]}, {"power", e["power"]}, {"role", e["role"]}, {"sex", e["sex"]}};
  };
  json power = json::array();
  // at(0) would throw on an empty list, which kinds 1 to 4 do not give: their leaders are ranks 3,
  // 1, 2 and 1.
  for (int kind = 1; kind <= 4; ++kind) power.push_back(leader(rankInfoData(kind).at(0)));
  return {{"arena", leader(ladderEntry(state, 1))}, {"power", power}};
}

std::optional<std::vector<int64_t>> parseSettingIds(const std::string& text) {
  std::vector<int64_t> ids;
  if (text.empty()) return ids;
  size_t start = 0;
  // The bound includes the text's end, so a trailing comma leaves an empty part and fails, as does
  // a number too large for 64 bits. Repeats are dropped: "101,201,101" gives 101 and 201.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    int64_t value = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + end;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (first == last || ec != std::errc() || ptr != last || value <= 0) return std::nullopt;
    if (std::find(ids.begin(), ids.end(), value) == ids.end()) ids.push_back(value);
    start = end + 1;
  }
  return ids;
}

}  // namespace devserver
