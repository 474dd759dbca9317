#pragma once
// The stand-in game server's companion growth, on the account's player document and its `CompanionGrowthState`:
// training ("hire/ctrain" rolls new trained values for the kind's price, kept as the companion's proposal until
// "hire/csave" stores it), the skill refresh ("hire/srefresh": the unlocked open slots drawn anew from the
// companion's class, priced by the day's `consume` row times one more per lock), the star-up ("hire/star": pills
// within the VIP row's daily pills per companion, their experience carried through the star rows), the pill
// merge ("hire/propup": one pill of the next step for the step's pills and currency) and the auras
// ("hire/auraActive": once each, by star level and silver). The day's refresh and pill counts are the document's
// `skill_refresh` and `hero_star`, which the daily reset empties. Refusals answer the codes below and change
// nothing.
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace growth_codes {
constexpr int kNoCompanion = 1401;   // no companion of that id, or not open at the player's level
constexpr int kLevel = 1402;         // the player's level does not allow it yet
constexpr int kNotEnough = 1403;     // too little currency or too few pills
constexpr int kVipKind = 1404;       // a training kind beyond the VIP row
constexpr int kNoProposal = 1405;    // a save without a training proposal
constexpr int kAllLocked = 1406;     // as many locks as open slots, or a lock on a slot without a skill
constexpr int kDailyLimit = 1407;    // past the day's refresh table
constexpr int kQuota = 1408;         // past the day's pills for that companion
constexpr int kTopStep = 1409;       // the best pill does not merge
constexpr int kStarTooLow = 1410;    // the aura's star level is not reached
constexpr int kAuraActive = 1411;    // the aura is active already
}  // namespace growth_codes

// Price and yield tables the client shows as well.
constexpr double kTrainSilverPerLevel = 500;
constexpr double kTrainCapPerLevel = 30;
constexpr int kSkillRefreshLevel = 15;
constexpr int kStarUpLevel = 20;

// True for the interfaces answered here.
bool isCompanionGrowthInterface(const std::string& interfaceName);
nlohmann::json companionGrowthRequest(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                                      const SignedForm& form);

}  // namespace devserver
