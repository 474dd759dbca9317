#pragma once
// The stand-in game server's skill and companion requests, on the account's player document: the two skill sets
// ("hero/skill"), a skill's level-up with skill books ("skill/levelup") and a companion's fight/rest switch
// ("hire/status"). Each checks what the client checks and what only the server can know (the skills are the
// player's class and level allows them, the set fits the open slots, the books are there, the companion is open),
// so that the refusals can be played; what it changes stays changed for the account. The skills, sets and
// companions live in the document itself, which is saved with the account.
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace companion_codes {
constexpr int kNotYourSkill = 1201;     // a skill of another class, or one the game data lacks
constexpr int kSkillLocked = 1202;      // the player's level does not allow the skill yet
constexpr int kTooManySkills = 1203;    // more skills than open slots, or one twice
constexpr int kNoBooks = 1204;          // fewer skill books than the next level costs
constexpr int kSkillAtLevel = 1205;     // the skill stands at the player's level already
constexpr int kCannotLevel = 1206;      // a skill that cannot be levelled, or past the cost table
constexpr int kNoSuchCompanion = 1207;  // no companion of that id
constexpr int kCompanionLocked = 1208;  // the companion does not open at the player's level yet
}  // namespace companion_codes

constexpr int kSkillBookId = 100600;

// True for the interfaces answered here.
bool isCompanionInterface(const std::string& interfaceName);
// The reply envelope of one of them.
nlohmann::json companionRequest(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                                const SignedForm& form);

}  // namespace devserver
