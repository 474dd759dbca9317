#pragma once
// The activity part of the sync block that every "pve/fight" reply carries: the newcomer activity leaves after
// the eighth day, the day of the repeating activity cycle, the daily spend, the turntable's spins and the
// accumulated charge with its countdown. The activity registry belongs to the activities subsystem; the battle
// reaches it through this seam, whose empty slots leave the sync block's activity part without effect.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

// The companion page's rebuild after a sync reset of the companions' daily pill counts ("hero_star"), a part of
// the run that the companions subsystem fills; read at each call, so it may be filled after the loop was made.
struct CompanionSyncSeam {
  std::function<void()> HeroLayerInit;
};

struct ActivitySeam {
  // Activity_ActArr: the entries by slot (slot n is element n - 1; JSON null is an empty slot).
  std::function<nlohmann::json*()> Activity_ActArr;
  // The slot of a kind: "ACT_TYPE_NEW", "ACT_TYPE_DAILY", "ACT_TYPE_ZHUAN", "ACT_TYPE_PAY_TEMP"; 0 when absent.
  std::function<int(const std::string& kind)> slotOf;
  std::function<nlohmann::json*()> UserActiveInfo;
  std::function<bool(const nlohmann::json& info)> IsDailyCanReward;
  std::function<bool(const nlohmann::json& info)> IsZhuanCanReward;
  std::function<void()> setActButtonNote;
  // Removes the attention mark of the entry's row (its noteNode), when it holds one.
  std::function<void(nlohmann::json& entry)> removeNoteNode;
  // TimeDown:setTimeInfo for the entry's timerId with the new count, keeping the label, the display type and
  // the expiry callback that the countdown had.
  std::function<void(nlohmann::json& entry, double seconds)> restartCountdown;
};

// Items 3 to 7 of the sync block, in their order. regdays is UserSelfInfo.regdays.
void applyActivitySync(const nlohmann::json& sync, double regdays, const ActivitySeam& seam);
