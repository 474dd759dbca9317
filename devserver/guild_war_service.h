#pragma once
// The guild war of the stand-in game server ("union/khbattleinfo", "union/battleteam", "union/khubinspire",
// "union/khubaward"), one season after another on the server clock, shared by every account: a sign-up round of
// kWarRoundSeconds (the ranking of the 32 entrants: every local guild, filled up with generated ones), then five
// knockout rounds, each drawn when the one before it is fought and fought kWarRoundSeconds later, then a rest of
// one round before the next season, whose last season the bracket of this one is. A match is won by power, the
// inspires bought for the round and the server's random state; its three team fights list the teams' members.
// Teams: every member is in one from the guild record on (placeInTeams, guild_service.h); a leader or vice leader
// may move anyone, a member only himself.
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

constexpr double kWarRoundSeconds = 600;
constexpr int kWarEntrants = 32;
constexpr int kWarInspireMax = 5;
constexpr int64_t kWarGuildIdBase = 9001;

namespace codes {
constexpr int kWarRefused = 1111;  // an inspire outside a fight of the guild, by a plain member or above the limit
}  // namespace codes

bool isGuildWarRequest(const std::string& name);
// Answers one guild war request for the account at server time `now` (seconds); the whole reply envelope.
nlohmann::json guildWarRequest(DevState& state, Account& account, const std::string& name, const SignedForm& form,
                               double now);
// The season as it stands at `now`: its bracket drawn and fought up to now (exposed for the tests).
void runGuildWarSeason(DevState& state, double now);
// The price of the next inspire after n: 10 n + 50 diamonds.
double warInspirePrice(int n);

}  // namespace devserver
