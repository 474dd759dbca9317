#pragma once
// The guilds of the stand-in game server ("union/" requests), shared by every account: three stand-in guilds with
// generated members to find and join (one of them asks a power no new player has), the guilds that accounts
// found, and each guild's members, positions, join requirement, announcement, level and experience, daily
// sign-in, and its boss, which runs on its own timer: opened, it waits kBossStartDelay seconds for its fight to
// start and retreats kBossRetreat seconds later; joined members deal damage while it fights.
//
// The rules a client checks on the device are checked here again, so a client that skips one gets a refusal.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

constexpr double kBossStartDelay = 60;
constexpr double kBossRetreat = 7200;
constexpr double kGuildFoundCash = 300;
constexpr double kGuildSigninContribution = 20;
constexpr double kGuildSigninExp = 50;
constexpr double kGuildSigninSilver = 1000;
constexpr double kGuildInspireCash = 20;
constexpr double kGuildInspireAdd = 10;
constexpr int64_t kGuildMemberUidBase = 800000000;

namespace codes {
constexpr int kGuildRefused = 1101;  // a guild action that the player's position or guild does not allow
}  // namespace codes

// Answers one "union/" request for the account at server time `now` (seconds); the whole reply envelope.
nlohmann::json guildRequest(DevState& state, Account& account, const GameDataIndex& data, const std::string& name,
                            const SignedForm& form, double now);

// The account's guild record in the world, or null; made with its stand-in guilds on first use.
nlohmann::json* guildOfAccount(DevState& state, const Account& account);
// The account's member entry in its guild, or null.
nlohmann::json* memberOfAccount(DevState& state, const Account& account);
// Every member of a guild fights the guild war in one of its three teams (`union_battle_team` 1..3): a member
// without one joins the team with the fewest members (the lowest of those). Every guild record sent has them, so
// the war's teams panel, which reads the teams from the guild record, shows them from the first look.
void placeInTeams(nlohmann::json& guild);

}  // namespace devserver
