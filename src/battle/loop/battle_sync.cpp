#include "battle/loop/battle_sync.h"

#include "core/net/json_access.h"

using nlohmann::json;

namespace {

// The entry in the slot of a kind, or nullptr for a kind without a slot or an empty slot.
json* entryOf(const ActivitySeam& seam, const std::string& kind) {
  if (!seam.Activity_ActArr || !seam.slotOf) return nullptr;
  json* list = seam.Activity_ActArr();
  int slot = seam.slotOf(kind);
  if (!list || !list->is_array() || slot < 1 || static_cast<size_t>(slot) > list->size()) return nullptr;
  json& entry = (*list)[static_cast<size_t>(slot) - 1];
  return entry.is_object() ? &entry : nullptr;
}

// The entry's record, when the entry has one; an entry without it takes no update.
json* infoOf(json* entry) { return entry ? jsonx::objectAt(*entry, "info") : nullptr; }

}  // namespace

void applyActivitySync(const json& sync, double regdays, const ActivitySeam& seam) {
  if (regdays > 8 && entryOf(seam, "ACT_TYPE_NEW")) {
    // Only the slot empties: the other entries keep their places and readers skip empty slots.
    (*seam.Activity_ActArr())[static_cast<size_t>(seam.slotOf("ACT_TYPE_NEW")) - 1] = nullptr;
  }

  if (jsonx::present(sync, "profit") && seam.UserActiveInfo) {
    json* active = seam.UserActiveInfo();
    if (active && jsonx::has(*active, "profit")) (*active)["profit"] = sync["profit"];
  }

  if (const json& daily = jsonx::objectOrEmpty(sync, "daily_pay"); !daily.empty()) {
    json* entry = entryOf(seam, "ACT_TYPE_DAILY");
    if (json* info = infoOf(entry); info && jsonx::number(daily, "accpay")) {
      (*info)["accpay"] = daily["accpay"];
      bool can = seam.IsDailyCanReward && seam.IsDailyCanReward(*info);
      (*entry)["canReward"] = can;
      if (!can && seam.removeNoteNode) seam.removeNoteNode(*entry);
    }
  }

  if (const json& lottery = jsonx::objectOrEmpty(sync, "daily_lottery"); !lottery.empty()) {
    json* entry = entryOf(seam, "ACT_TYPE_ZHUAN");
    if (json* info = infoOf(entry); info && jsonx::number(lottery, "left")) {
      (*info)["left"] = lottery["left"];
      (*entry)["canReward"] = seam.IsZhuanCanReward && seam.IsZhuanCanReward(*info);
      if (seam.setActButtonNote) seam.setActButtonNote();
    }
  }

  if (const json& pay = jsonx::objectOrEmpty(sync, "accpay"); !pay.empty()) {
    json* entry = entryOf(seam, "ACT_TYPE_PAY_TEMP");
    auto countdown = jsonx::number(pay, "countdown");
    if (json* info = infoOf(entry); info && countdown) {
      (*info)["countdown"] = *countdown;
      if (jsonx::number(pay, "accpay")) (*info)["accpay"] = pay["accpay"];
      if (seam.restartCountdown) seam.restartCountdown(*entry, *countdown);
    }
  }
}
