#pragma once
// The stand-in game server's activities: each account's activity block (the `activity` part of its player
// document, seeded by the new-player fixture) and the state that the block does not show (the world-level
// bonus's last claim). It answers "activity/exp", "activity/getexp" and "activity/exchange" by the client's own
// rules, so that a claim the client allows succeeds and one it would refuse is refused here too; the fault mode
// "activityrefuse" makes every activity request answer kActivityRefused instead.
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace codes {
constexpr int kActivityRefused = 1012;    // the fault mode's answer to every activity request
constexpr int kActivityNothing = 1013;    // nothing to claim: no lag above 10, no full hour, no such activity
constexpr int kNotEnoughGold = 1014;
constexpr int kNotEnoughProps = 1015;     // an exchange whose needs the bag does not hold
}  // namespace codes

// The stand-in server's world level.
constexpr double kStandInWorldLevel = 40;
// A new account finds this many hours of world-level bonus waiting at its first look.
constexpr double kWorldLevelFirstHours = 3;
constexpr double kWorldLevelSilverPerHour = 20000;
constexpr double kWorldLevelCashPerHour = 15;
constexpr double kWorldLevelMostHours = 24;

// The bonus percentage of a lag: ceil((lag - 10)^2 / 6) above 10, else 0.
double worldLevelBonusPercent(double lag);

// Whether the interface is one of the activity requests answered here (the gift-code exchange is not).
bool isActivityRequest(const std::string& interfaceName);
// One activity request; the whole reply envelope. `now` is the server clock in seconds.
nlohmann::json activityRequest(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                               const SignedForm& form, double now, bool refuse);

}  // namespace devserver
