#pragma once
// The reward record of the stage fights (`BattleReward`): an idle or boss fight won, the gains of the time away,
// a fast fight and a boss sweep all carry one. The server decides everything in it; the client applies it to
// its copy of the player document (level, the used box keys, the gains) and describes it: the gains a report
// lists and the lines of the treasure boxes found, opened and left closed.
//
// Keys go before gains in every flow: a reply's gain list carries the stacks with the server's own amounts
// (the key stack among them when a box was opened), so keys taken off after the gains would be taken twice.
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "battle/loop/battle_screen.h"
#include "battle/view/fight_playback.h"
#include "engine/scene/types.h"

class UserInfo;
namespace engine {
class RichText;
}

// The member of a record, or JSON null when the record is no object or lacks it: server records are read only
// through it (a content or a reward that is a list or a number reads as empty, it does not throw).
const nlohmann::json& rewardField(const nlohmann::json& record, std::string_view key);

// What applying a reward calls: the level change, the gains (true when equipment joined the bag) and the keys.
struct RewardApply {
  std::function<void(const nlohmann::json& expinfo)> SetUserLevelInfo;
  std::function<bool(const nlohmann::json& items)> addProp;
  std::function<void(const nlohmann::json& openBoxNum)> DeleteBattleKey;
};

// Applying to the player document: its gains and keys, and the level change through setUserLevelInfo.
RewardApply rewardApplyOn(UserInfo& info, std::function<void(const nlohmann::json& expinfo)> setUserLevelInfo);

// Applies a reward: the level change (when expinfo is there), the used keys, then the gains. True when a piece of
// equipment joined the bag. A reward whose gain list cannot be read whole is applied not at all (no level, no
// keys, no gains), so a broken entry never leaves a reward half applied.
bool applyBattleReward(const nlohmann::json& reward, const RewardApply& apply);

// Takes the keys that opening the boxes used up out of the bag: keyInfo[i] keys of KEY_ID_ARR[i]. Nothing unless
// keyInfo is a list of exactly 3.
void DeleteBattleKey(UserInfo& info, const nlohmann::json& keyInfo);

// The most lines a reward's report lists of each kind (gains, the contents of one box, the blessing items): no
// fight, sweep or time away yields that many, and a reply that names more is listed only this far, so a broken
// reward never makes a report of unbounded length. The gains themselves are applied whole.
inline constexpr std::size_t kRewardLinesMost = 50;

// Lowers, in place, the counts of the gains by what the opened boxes held (every matching gain, once per box
// content), so a report that lists both lists no box content twice. Nothing when either is absent or null.
void DeleteBoxItems(nlohmann::json& addItems, const nlohmann::json& boxItems);

// Whether the player takes part in the three-day blessing (the activity record's `daily_boxBlessing`).
bool hasBoxBlessing(const nlohmann::json* userActiveInfo);

// Appends the box lines of a reward to entry (in the entry's font size): one line per content of an opened box,
// one per colour with boxes left closed, and the blessing items when the player has the blessing.
void BattleAddBoxDesc(const nlohmann::json& serverInfo, LogEntry& entry, const FightTexts& texts, bool boxBlessing);

// One gain that a battle log or sweep report lists.
struct ListedGain {
  std::string name;  // the localised prop name
  double num = 0;
  double level = 0;  // the static level (equipment lines show it)
  engine::Color3 colour;
  bool equipment = false;
};
// The gains of a reward as the battle log and the sweep popup list them: silver left out (it has a line of its
// own), the box contents taken out of the counts, props whose count is then 0 or less left out; equipment in
// the colour of its grade, props in the colour of their static quality. Gains the game data lacks are skipped.
std::vector<ListedGain> listedGains(const nlohmann::json& reward, const FightTexts& texts);

// The inner panel of the framed popups, which every report and dialog text is drawn on.
inline constexpr engine::Color3 kPopupPanelColour{22, 26, 52};

// A report's text drawn on the popup's panel (the dark quality colours made readable there).
std::unique_ptr<engine::RichText> rewardRichText(const LogEntry& entry, float width);
