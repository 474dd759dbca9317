#pragma once
// The stand-in game server's charge activities: the continuous charge of the newbie and the old-server runs, the
// daily spend rebate, the first-charge gifts, both accumulated charges, the turntable, the lifetime card, the VIP
// daily benefit and gifts and the free cards. Their records are the account's player document (the `info`
// fields and the `activity` block); a payment that the recharge stand-in credits moves them
// (`chargeActivitiesCredited`), and "user/payinfo" reports them (`addChargeActivityPayInfo`), so a purchase in the
// store shows in these panels. Each claim is checked by the same rule the client shows, and marks its tier once.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace codes {
constexpr int kChargeNothing = 1301;     // no such tier or day, not reached yet, or claimed already
constexpr int kChargeGate = 1302;        // a free card's level or VIP gate, a VIP gift above the player's level
constexpr int kChargeNoSpins = 1303;     // too few spins left, or the turntable has ended
constexpr int kChargeCardState = 1304;   // the lifetime card made twice, not made, too little charged, or taken today
}  // namespace codes

// Spins of the turntable that a credit adds: one per this many premium currency charged.
constexpr double kCashPerSpin = 100;
// The lifetime card: made from 880 charged for 888, then this many premium currency a day.
constexpr double kLifeCardFrom = 880;
constexpr double kLifeCardPrice = 888;
constexpr double kLifeCardDaily = 100;

// A credited payment of `cash` premium currency (the pack's own, without a first-charge bonus): the continuous
// charge counts the day once, the accumulated charges and the daily records add it, the turntable gains spins.
void chargeActivitiesCredited(Account& account, double cash);
// The charge activities' part of a "user/payinfo" reply.
void addChargeActivityPayInfo(const Account& account, nlohmann::json& reply);
// A new server day: the day's spend, its claims and the lifetime card's daily take start again.
void chargeActivitiesNewDay(Account& account);

// The reply of a charge activity request; none for another interface.
std::optional<nlohmann::json> chargeActivityReply(Account& account, const GameDataIndex& data,
                                                  const std::string& interfaceName, const SignedForm& form);

}  // namespace devserver
