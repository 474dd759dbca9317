#pragma once
// The stand-in game server's feeding and transfer of artifact and glyph bonuses, on the account's player
// document: "equip/swallow" feeds up to six red bag items to a red item (in the bag or worn), "equip/inherit"
// moves a red item's bonuses onto another item of its place that lacks them. Each checks what the client checks
// and charges the silver the client computes.
//
// A feed raises each kind the main item shares with a fed item by what that fed item has taken in plus 1, level N
// needing 2N - 1 experience to rise; a fed item gives its shared kinds away (they leave it) and stays in the bag,
// and the reply carries every changed record. A transfer moves each kind the source has and the target lacks, with
// its level and experience, and the source no longer carries it.
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace artifact_codes {
constexpr int kNoSuchItem = 1401;  // no record of that id, or a fed item outside the bag
constexpr int kNotRed = 1402;      // the main item or the source carries no bonus
constexpr int kBadFeed = 1403;     // no fed item, more than six, one twice, the main item, locked, with gems, no kind shared
constexpr int kNoSilver = 1404;
constexpr int kBadTarget = 1405;   // the source itself, another place, or nothing that would move
}  // namespace artifact_codes

// A bonus at a level (from 1) with its experience within the level.
struct BonusLevel {
  int level = 1;
  double exp = 0;
  bool operator==(const BonusLevel&) const = default;
};
// The bonus after taking in that much experience.
BonusLevel raiseBonus(BonusLevel bonus, double experience);

bool isArtifactInterface(const std::string& interfaceName);
nlohmann::json artifactRequest(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                               const SignedForm& form);

}  // namespace devserver
