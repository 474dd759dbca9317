#pragma once
// The stand-in game server's group raid and companion clash, played from the account's own state (PvpState).
//
// Group raid: an account's raid opens for sign-up at its first "group/info" and starts kRaidSignUpSeconds later.
// A creator leads a team that three generated raiders join at once; a joiner is matched into a generated team
// kRaidMatchSeconds after signing up. When the start comes the raid is fought at once, round by round against
// generated teams (a round may be a bye), its log kept under a log id, and a signed-up account gets a mail that
// names the log; the raid then runs for kRaidRounds x kRaidRoundSeconds and a new sign-up opens after it.
//
// Companion clash: twelve generated enemy teams a day (an enemy player and his companions), won or lost by the
// account's random state, with a cooldown after every fight, four boxes at 3, 6, 9 and 12 teams beaten, resets as
// the VIP level allows, and inspiration in steps of 10 % for 20 diamonds.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

constexpr double kRaidSignUpSeconds = 600;
constexpr double kRaidMatchSeconds = 30;
constexpr int kRaidRounds = 3;
constexpr double kRaidRoundSeconds = 100;
constexpr double kRaidCreatePrice = 50;
constexpr int kClashTeams = 12;
constexpr double kClashCooldownSeconds = 60;
constexpr double kClashInspirePrice = 20;
constexpr int kClashInspireStep = 10;

// Refusals of the raid and the clash.
namespace pvpcodes {
constexpr int kUnknownLog = 1020;     // "group/log" for a log the account does not have
constexpr int kCoolingDown = 1021;    // a clash fight before the cooldown has passed
constexpr int kTeamBeaten = 1022;     // a clash fight against a team beaten already, or no such team
constexpr int kBoxNotReady = 1023;    // a box taken already or not yet opened by beaten teams
constexpr int kNoResetLeft = 1024;    // every reset of the day used
constexpr int kInspireFull = 1025;    // inspiration at 100 %
}  // namespace pvpcodes

// The reply to a "group/..." or "herogroup/..." request (the whole envelope); none for other interfaces. A
// "mail/info" first lets a raid whose start has come be fought, so its report mail is there, and then answers
// none, so the mailbox's own handler replies. seedMail is the mailbox a new account starts with.
std::optional<nlohmann::json> pvpReply(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                                       const SignedForm& form, double now, const nlohmann::json& seedMail);

}  // namespace devserver
