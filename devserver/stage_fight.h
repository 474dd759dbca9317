#pragma once
// The stage fights of "pve/fight": a battle record computed on the server from the player's level and the
// stage's monsters, the reward of a won fight, the gains of the time away and the per-hour statistics. Rewards
// are applied to the document as they are drawn, so the reply and the stored state always agree.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/game_data_index.h"
#include "devserver/player_document.h"

namespace devserver {

constexpr double kFightsPerHour = 120;
constexpr double kOfflineCapSeconds = 8 * 3600;

// The client's rest between fights: ceil(3600 / fights per hour), 30 when the rate is 0 or less.
int fightCycleSeconds(double fightsPerHour);
int stageLevel(const GameDataIndex& data, int passId);

// {num, wrate, erate, exp, gold} of the idle stage; wrate and erate are percentages.
nlohmann::json stageStatus(const GameDataIndex& data, int passId);

struct FightOutcome {
  bool won = false;
  nlohmann::json log;  // the BattleRecord {a, b, s}
};
FightOutcome simulateStageFight(const nlohmann::json& document, const GameDataIndex& data, int passId, bool boss,
                                Rng& rng);

// An arena fight against another player's team: the opponent's document when the opponent has an account here,
// else a stand-in player of about the challenger's level named opponentName.
FightOutcome simulateArenaFight(const nlohmann::json& document, const nlohmann::json* opponent,
                                const std::string& opponentName, const GameDataIndex& data, Rng& rng);

// The BattleReward fields of a won fight: exp, gold, expinfo, items, the box group, sell, sellgold. A fight may
// find a box of a random colour. A boss won on day `blessingDay` (1 to 3) of the three-day blessing finds one box
// more, of that day's colour (the colour of the day's key), and every box it opens yields a second content, the
// blessing's, listed by colour in box_item_boxBlessing; 0 for a fight outside the blessing. Without `findsBoxes`
// the fight finds no box of a random colour.
nlohmann::json winReward(nlohmann::json& document, const GameDataIndex& data, int passId, bool boss, Rng& rng,
                         int64_t& nextItemId, int blessingDay = 0, bool findsBoxes = true);
// The offline block: BattleReward with time, wnum, lnum and equip_num for `seconds` away (capped at 8 hours).
nlohmann::json offlineReward(nlohmann::json& document, const GameDataIndex& data, int passId, double seconds, Rng& rng,
                             int64_t& nextItemId);

}  // namespace devserver
