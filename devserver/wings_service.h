#pragma once
// The stand-in game server's wings and hero tokens, on the account's player document and its `WingsState`.
//
// "wing/upgrade" charges the row of the wing level and the sect (feathers, then silver or diamonds) and succeeds
// by the account's random state with a chance that grows with the luck (sure at full luck); a success raises the
// level and clears the luck, a failure adds 5 to 15 luck up to 100. "wing/rank" lists the accounts with a
// character and a row of stand-in fliers by wing level. The tokens: at most five accepts a server day
// ("wing/tokenuse"), each a task whose kills the stand-in counts at one a second of server time since the accept
// ("wing/info"); a finished task pays its row's feathers ("wing/tokenreward"); "wing/tokensell" sells one token
// of the stack whose instance id is sent; "wing/tokenmerge" makes one token of the next grade from four and the
// grade's diamonds. Refusals answer the codes below and change nothing.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace wingcodes {
constexpr int kTopLevel = 1201;      // the wings stand at the top level
constexpr int kNotEnough = 1202;     // too few feathers, too little of the row's currency, too few tokens
constexpr int kNotAToken = 1203;     // the prop or stack is no hero token of the bag
constexpr int kDailyLimit = 1204;    // five accepts today already
constexpr int kNotFinished = 1205;   // no finished task of that token
constexpr int kTopGrade = 1206;      // the top grade does not merge
}  // namespace wingcodes

constexpr int kWingTopLevel = 50;
constexpr int kTokenAcceptsPerDay = 5;
constexpr double kTokenKillsPerSecond = 1;
constexpr int kStandInFliers = 12;

// The reply of a "wing/" request; none for another interface.
std::optional<nlohmann::json> wingsReply(DevState& state, Account& account, const GameDataIndex& data,
                                         const std::string& interfaceName, const SignedForm& form, double now);

}  // namespace devserver
