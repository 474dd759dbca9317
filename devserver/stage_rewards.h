#pragma once
// The stand-in game server's stage purchases and rewards beside the idle fights: the fast fight ("pve/fast":
// two hours of idle fights on a pass at once, for premium currency, a VIP-limited number a day, dearer with each
// use), the boss sweep ("pve/fastboss": a boss reward at once for one attempt, VIP 1 and above, on an opened pass
// below the newest; during the three-day blessing it brings the blessing's box as a won boss fight does), the
// purchase of boss attempts ("shop/buybossnum") and the boss ticket ("item/use" of a stack of prop 100012).
// Prices and daily numbers come from the game data's consume and vip tables; every refusal changes nothing.
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace codes {
constexpr int kFastFightsUsed = 1021;     // the VIP level's fast fights of the day are used
constexpr int kNoBossAttempts = 1022;     // a sweep without an attempt left
constexpr int kBossPurchasesUsed = 1023;  // the VIP level's attempt purchases of the day are used
constexpr int kSweepClosed = 1024;        // a sweep below VIP 1, or of the newest or an unopened pass
constexpr int kNoTicket = 1025;           // "item/use" of a ticket stack the bag does not hold, or more than it holds
}  // namespace codes

constexpr int kPropBossTicket = 100012;
constexpr double kFastFightSeconds = 2 * 3600;

// Whether an "item/use" names a stack of boss tickets in the account's bag (the other uses are not this file's).
bool isBossTicketUse(const Account& account, const SignedForm& form);

// "pve/fast", "pve/fastboss", "shop/buybossnum" and the ticket's "item/use": the reply envelope. `now` is the
// server clock, which tells a sweep whether the three-day blessing adds its box (blessing_service.h).
nlohmann::json stageReward(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                           const SignedForm& form, double now);

}  // namespace devserver
