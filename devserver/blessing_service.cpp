/*
 * Runs the blessing on a count of whole server days since a stored first day. refreshBlessing
 * derives the record's countdown and award day from that count and from the bit mask of gifts
 * taken, and blessingReply refreshes before it reads the award day, so a claim is judged by the
 * current day.
 */
#include "devserver/blessing_service.h"

#include <algorithm>
#include <cmath>

#include "devserver/charge_activity_service.h"
#include "devserver/game_service.h"
#include "devserver/player_document.h"

using nlohmann::json;

namespace devserver {

namespace {

json* blessingRecord(Account& account) {
  json& block = account.document["activity"];
  if (!block.is_object()) return nullptr;
  auto it = block.find("daily_boxBlessing");
  return it != block.end() && it->is_object() ? &*it : nullptr;
}

int64_t serverDay(double now) { return static_cast<int64_t>(std::floor(now / kSecondsPerServerDay)); }

bool taken(const ChargeActivityState& state, int day) { return (state.blessingTaken >> (day - 1) & 1) != 0; }

// The day of the blessing at `now`, counted from 1 on its first day; the first look starts it.
int64_t dayOfBlessing(ChargeActivityState& state, double now) {
  // A negative blessingDay stands for a blessing not yet started; later looks leave the stored day
  // alone.
  if (state.blessingDay < 0) state.blessingDay = serverDay(now);
  return serverDay(now) - state.blessingDay + 1;
}

}  // namespace

int blessingDay(Account& account, double now) {
  if (!blessingRecord(account)) return 0;
  const int64_t day = dayOfBlessing(account.charge, now);
  return day >= 1 && day <= kBlessingDays ? static_cast<int>(day) : 0;
}

void refreshBlessing(Account& account, double now) {
  json* record = blessingRecord(account);
  if (!record) return;
  const ChargeActivityState& state = account.charge;
  const int64_t day = dayOfBlessing(account.charge, now);
  if (day > kBlessingDays) {
    account.document["activity"].erase("daily_boxBlessing");
    return;
  }
  // dayOfBlessing has set blessingDay by now. With a first day of 100, noon of day 101 gives a
  // countdown of 1.5 days, 129600 seconds, and award day 2 if that gift is untaken.
  const double end = static_cast<double>(state.blessingDay + kBlessingDays) * kSecondsPerServerDay;
  (*record)["countdown"] = std::max(0.0, std::ceil(end - now));
  (*record)["awardId"] = day >= 1 && !taken(state, static_cast<int>(day)) ? static_cast<int>(day) : 0;
}

std::optional<json> blessingReply(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                                  double now) {
  if (interfaceName != "activity/boxblessingaward") return std::nullopt;
  refreshBlessing(account, now);
  // Looked up only after the refresh, which may have erased the record.
  json* record = blessingRecord(account);
  const int day = record ? inum(*record, "awardId") : 0;
  if (day < 1 || day > kBlessingDays) return envelope(codes::kChargeNothing, "no gift to take");
  // Day 3 sets the bit of value 4; the bit keeps later refreshes from offering the gift again.
  account.charge.blessingTaken |= 1 << (day - 1);
  (*record)["awardId"] = 0;
  Rng rng(account.rng);
  json items = json::array({gain(account.document, data, kBoxKeyIds[day - 1], 1, rng, account.nextItemId)});
  return envelope(codes::kOk, "ok", {{"items", items}});
}

}  // namespace devserver
