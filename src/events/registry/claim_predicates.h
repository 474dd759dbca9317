#pragma once
// The claim predicates of the activities: whether a kind has something the player can claim now. Each reads the
// player record (`UserSelfInfo`), the kind's sub-record of the activity block and, for the exchange, the bag; none
// changes anything. A missing record, a JSON null and a field of the wrong type all read as "nothing to claim".
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

// The amount of a prop the bag holds (0 when none).
using PropHeld = std::function<double(double propId)>;

// A continuous-charge reward list is indexed by day from 1: a list whose element 0 is day 1, or an object keyed by
// the day's decimal text. Its rows are days 1 to at most kConRewardDays: the claim mask records no later day, so
// a later row could never show as claimed, and no run of the activity comes near it. Keys that are no day of
// that range are no row.
inline constexpr int kConRewardDays = 64;
// The highest day that has a row (0 for anything that is neither a list nor an object).
int conRewardDays(const nlohmann::json& reward);
// The reward list of day n, or null when that day has no row.
const nlohmann::json* conRewardOf(const nlohmann::json& reward, int day);

// Day n from 1 to `conpay_days` (`actconpay_days`) whose reward row n exists and whose bit in `conpay_reward`
// (`actconpay_reward`) is clear.
bool IsConpayCanReward(const nlohmann::json& self, const nlohmann::json& record);
bool IsTempConpayCanReward(const nlohmann::json& self, const nlohmann::json& record);
// A reward row that exists, costs at most `accpay` and whose bit in `accpay_reward` is clear.
bool IsDailyCanReward(const nlohmann::json& record);
// A tier of `config` priced at most `count` whose price key in `reward` is not 1 (`newserver_pay`).
bool IsLeijiCanReward(const nlohmann::json* newserverPay);
// A tier of `award` priced at most `accpay` whose price key in `reward` is not 1 (`accpay`).
bool IsLaofuLeijiCanReward(const nlohmann::json* accpay);
// Whether the first-charge kind exists: false only once all five packs are charged and all five bonuses taken.
bool IsShouchong(const nlohmann::json& self);
// A charged pack (bit k-1 of `firstpay`) whose bonus key "10k" of `firstpay_extra` is not 1.
bool IsShouchongCanReward(const nlohmann::json& self);
// Spins left above 0.
bool IsZhuanCanReward(const nlohmann::json& record);
// Card 1 not yet claimed, card 2 not yet claimed at level 15 or more, or card 3 not yet claimed at VIP 4 or more.
bool IsActFreeCanReward(const nlohmann::json& self);
// Today's VIP benefit unclaimed and a VIP level above 0.
bool IsActVipCanReward(const nlohmann::json& self);
// The lifetime card held and today's premium currency of it not yet taken.
bool IsLifeCardCanReward(const nlohmann::json* active);
// A complete group of the exchange (the bag holds every needed amount; an empty need list is complete); only the
// given group when one is given, and false when the record lacks that group.
bool IsExchangeCanReward(const nlohmann::json* record, const PropHeld& held, std::optional<int> group = std::nullopt);
