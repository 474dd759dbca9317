#pragma once
// The arena ladder and the rankings of the stand-in game server. The ladder holds kArenaLadderSize generated
// players at ranks 1 to kArenaLadderSize ("Rival <rank>", uid kLadderUidBase + rank) and every account that
// has won an arena fight at the rank it won; an account that never won stands one below the ladder's end. The
// three opponents of an account are drawn above its rank from its uid and its refresh count, so a refresh
// changes them and a restart keeps them. The power and level rankings list the generated players.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "devserver/dev_state.h"

namespace devserver {

constexpr int kArenaLadderSize = 2000;
constexpr int64_t kLadderUidBase = 900000000;
constexpr double kArenaChallengePrice = 50;
constexpr int kArenaMostHeld = 5;  // no purchase while this many challenges are held
constexpr size_t kRankListLength = 20;

// The rank an account holds on the ladder.
int arenaRankOf(const Account& account);
// One RankEntry of the ladder at `rank`: the account that holds it, else the generated player.
nlohmann::json ladderEntry(const DevState& state, int rank);
// The rank that the ladder gives the uid now (a generated player's own rank unless an account took it; an
// account's rank); none for a uid that is on no rank.
std::optional<int> ladderRankOfUid(const DevState& state, int64_t uid);
// The three opponents above the account, best first.
nlohmann::json arenaOpponents(const DevState& state, const Account& account);

// "arena/info": {self {idx, union_name}, player, num}.
nlohmann::json arenaInfoData(const DevState& state, const Account& account);
// The first kRankListLength places of the ladder ("arena/rank").
nlohmann::json arenaRankList(const DevState& state);
// "rank/list": the arena's leader and the leaders of the four rankings.
nlohmann::json rankListData(const DevState& state);
// "rank/info" of kind 1 to 3 (the sects' power) or 4 (level); empty for another kind.
nlohmann::json rankInfoData(int kind);

// The ids of "user/setting" ("101,201"; empty: none); none when a part is not a positive whole number.
std::optional<std::vector<int64_t>> parseSettingIds(const std::string& text);

}  // namespace devserver
