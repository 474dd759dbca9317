/*
 * Answers, for each kind of activity, whether the player has something to claim now, reading only
 * the JSON records passed in and changing nothing. Claims are recorded in two ways: as bits of a
 * mask, numbered from 1 by day or row, and as a map whose keys are made from prices or step
 * numbers. The public predicates mostly pick the field names and leave the walk to shared helpers.
 * They are asked at the registry's build and again whenever a payment, a spend or a claim may have
 * changed the answer.
 */
#include "events/registry/claim_predicates.h"

#include <algorithm>
#include <string>

#include "core/net/json_access.h"
#include "events/registry/claim_records.h"

using nlohmann::json;

namespace {

// A day's key of an object-form reward list: 1 to kConRewardDays written in plain decimal digits.
std::optional<int> dayOfKey(const std::string& key) {
  // The length test comes first because front() needs a character. Refusing a leading zero leaves
  // one spelling per day, the one std::to_string produces in conRewardOf: "7" counts, "07" does
  // not.
  if (key.empty() || key.size() > 2 || key.front() == '0') return std::nullopt;
  int day = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    // "12" is read as 1, then 1 * 10 + 2 = 12.
    day = day * 10 + (c - '0');
  }
  return day <= kConRewardDays ? std::optional<int>(day) : std::nullopt;
}

// Days 1 to `days` (never beyond the reward list) with a reward row and a clear bit.
bool dayCanReward(const json& self, const json& record, const char* daysField, const char* maskField) {
  const json* rewards = jsonx::member(record, "reward");
  if (!rewards) return false;
  const int rows = conRewardDays(*rewards);
  const double days = jsonx::numberOr(self, daysField, 0);
  const json* mask = jsonx::member(self, maskField);
  // Both limits hold: with 7 rows and 3 days reached, only days 1 to 3 are looked at.
  for (int n = 1; n <= rows && static_cast<double>(n) <= days; ++n) {
    const json* row = conRewardOf(*rewards, n);
    // An object-form list may have gaps, so a missing day is skipped and does not end the search.
    if (!row || row->is_null()) continue;
    // Without a mask nothing counts as claimed.
    if (!mask || !ClaimBitMask::isDone(*mask, n)) return true;
  }
  return false;
}

// A tier of `tiers` priced at most `reached` whose key in `claimed` is not 1.
bool tierCanReward(const json* record, const char* tiersField, const char* reachedField) {
  if (!record || !record->is_object()) return false;
  const double reached = jsonx::numberOr(*record, reachedField, 0);
  const json& claimed = jsonx::objectOrEmpty(*record, "reward");
  for (const json& tier : jsonx::arrayOrEmpty(*record, tiersField)) {
    const auto price = jsonx::number(tier, "price");
    // With 100 reached and tiers at 50, 100 and 200, the last is out of reach; if 50 is claimed
    // and 100 is not, the answer is true. A tier without a price is passed over.
    if (price && *price <= reached && !ClaimPriceMap::isClaimed(claimed, ClaimPriceMap::keyOf(*price))) return true;
  }
  return false;
}

bool holdsCard(const json& cards, double id) {
  // Anything but an array means that no card is held, so IsActFreeCanReward then sees all cards as
  // open.
  if (!cards.is_array()) return false;
  return std::any_of(cards.begin(), cards.end(), [id](const json& c) { return jsonx::number(c) == id; });
}

// Every listed need must be met, so a group with no needs is complete. Without a held function
// each amount is 0.
bool groupComplete(const json& group, const PropHeld& held) {
  for (const json& need : jsonx::arrayOrEmpty(group, "prop")) {
    const double want = jsonx::numberOr(need, "num", 0);
    const double have = held ? held(jsonx::numberOr(need, "prop_id", 0)) : 0;
    if (have < want) return false;
  }
  return true;
}

}  // namespace

// For an object this is the highest valid day and not the number of keys: "1", "3" and "7" give 7.
// Callers must expect gaps below it.
int conRewardDays(const json& reward) {
  if (reward.is_array()) return static_cast<int>(std::min<std::size_t>(reward.size(), kConRewardDays));
  int n = 0;
  if (reward.is_object())
    for (const auto& item : reward.items())
      if (const std::optional<int> day = dayOfKey(item.key())) n = std::max(n, *day);
  return n;
}

const json* conRewardOf(const json& reward, int day) {
  if (day < 1 || day > kConRewardDays) return nullptr;
  if (reward.is_array())
    return static_cast<std::size_t>(day) <= reward.size() ? &reward[static_cast<std::size_t>(day) - 1] : nullptr;
  return reward.is_object() ? jsonx::member(reward, std::to_string(day)) : nullptr;
}

bool IsConpayCanReward(const json& self, const json& record) {
  return dayCanReward(self, record, "conpay_days", "conpay_reward");
}

bool IsTempConpayCanReward(const json& self, const json& record) {
  return dayCanReward(self, record, "actconpay_days", "actconpay_reward");
}

bool IsDailyCanReward(const json& record) {
  const json& rows = jsonx::arrayOrEmpty(record, "reward");
  const double spent = jsonx::numberOr(record, "accpay", 0);
  const json* mask = jsonx::member(record, "accpay_reward");
  for (std::size_t n = 1; n <= rows.size(); ++n) {
    const json& row = rows[n - 1];
    if (!row.is_object()) continue;
    const auto price = jsonx::number(row, "price");
    // Goes on to the next row, so the rows need not be sorted by price.
    if (!price || *price > spent) continue;
    // The bit follows the row's place in the list, counting skipped rows too; reordering the rows
    // would attach old claims to other rewards.
    if (!mask || !ClaimBitMask::isDone(*mask, static_cast<int>(n))) return true;
  }
  return false;
}

bool IsLeijiCanReward(const json* newserverPay) { return tierCanReward(newserverPay, "config", "count"); }

bool IsLaofuLeijiCanReward(const json* accpay) { return tierCanReward(accpay, "award", "accpay"); }

bool IsShouchong(const json& self) {
  const json* charged = jsonx::member(self, "firstpay");
  if (!charged || ClaimBitMask::bits(*charged) != 31) return true;
  const json& extra = jsonx::objectOrEmpty(self, "firstpay_extra");
  const auto taken = std::count_if(extra.begin(), extra.end(), [](const json& v) { return jsonx::number(v) == 1.0; });
  // With all five mask bits set and four extras taken the activity is still open; the fifth closes
  // it.
  return taken != 5;
}

bool IsShouchongCanReward(const json& self) {
  const json* mask = jsonx::member(self, "firstpay");
  const json& extra = jsonx::objectOrEmpty(self, "firstpay_extra");
  for (int k = 1; k <= 5; ++k) {
    // A step counts when its bit is set but its extra is not yet taken. Step 3 looks up the key
    // "103".
    if (mask && ClaimBitMask::isDone(*mask, k) && !ClaimPriceMap::isClaimed(extra, "10" + std::to_string(k)))
      return true;
  }
  return false;
}

bool IsZhuanCanReward(const json& record) { return jsonx::numberOr(record, "left", 0) > 0; }

bool IsActFreeCanReward(const json& self) {
  const json* cards = jsonx::member(self, "free_card");
  const json& list = cards ? *cards : json();
  // Each card counts only where its press would claim it: card 2 from level 15, card 3 from VIP 4, so the dot
  // never asks for a claim that the card's gate refuses.
  if (!holdsCard(list, 1)) return true;
  if (!holdsCard(list, 2) && jsonx::numberOr(self, "level", 0) >= 15) return true;
  return !holdsCard(list, 3) && jsonx::numberOr(self, "vip", 0) >= 4;
}

bool IsActVipCanReward(const json& self) {
  // A missing `vip_benefit` is not equal to 0, so the field must be present for a claim.
  return jsonx::number(self, "vip_benefit") == 0.0 && jsonx::numberOr(self, "vip", 0) > 0;
}

bool IsLifeCardCanReward(const json* active) {
  if (!active) return false;
  return jsonx::number(*active, "has_life_vip_card") == 1.0 && jsonx::number(*active, "life_vip_card") == 0.0;
}

bool IsExchangeCanReward(const json* record, const PropHeld& held, std::optional<int> group) {
  if (!record || !record->is_object()) return false;
  const json& groups = jsonx::arrayOrEmpty(*record, "info");
  if (group) {
    // The range is tested before the index is used, and group counts from 1: group 2 reads
    // groups[1].
    if (*group < 1 || static_cast<std::size_t>(*group) > groups.size() || !groups[*group - 1].is_object())
      return false;
    return groupComplete(groups[*group - 1], held);
  }
  // With no group named, one complete group is enough.
  return std::any_of(groups.begin(), groups.end(),
                     [&held](const json& g) { return g.is_object() && groupComplete(g, held); });
}
