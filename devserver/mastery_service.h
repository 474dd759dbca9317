#pragma once
// The stand-in game server's skill-mastery tomes, on the account's player document and its `MasteryState`.
//
// "skill/lottery" draws one tome (type 1: free while the record's `free_book` is 0, else 280 diamonds) or ten
// (type 2: 1500 diamonds while `skill_book` is 0, else 2500), each a tome of the player's class by the account's
// seeded draws; only the counter of the draw taken rises, and the day's reset sets both back to 0. A ten-draw
// whose best tome is of level 3 or more names it again as an eleventh `display` entry. "skill/fusion" takes one
// of each tome named (one to five of one level): below the top level it makes a tome of the next level with a
// chance of 20 % a tome and otherwise pays 10 mastery points a tome and level; top-level tomes pay 200 points
// each. "skill/exchange" turns the `skill_master` row's points into that tome of the player's class. Refusals
// answer the codes below and change nothing.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace masterycodes {
constexpr int kLocked = 1401;     // below player level 50
constexpr int kNotEnough = 1402;  // too few diamonds, tomes or mastery points
constexpr int kNotATome = 1403;   // a prop that is no tome, tomes of different levels, another class's exchange
}  // namespace masterycodes

constexpr int kMasteryLevel = 50;
constexpr double kMasteryPointProp = 110005;

// The price of a draw of that type for the player record now.
double drawPrice(const nlohmann::json& info, int type);
// The tome ids of the fusion parameter ("ids=a,b,c"); none when it is not one to five whole numbers.
std::optional<std::vector<int>> fusionIds(const std::string& text);

// The reply of a mastery request; none for another interface.
std::optional<nlohmann::json> masteryReply(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                                           const SignedForm& form);

}  // namespace devserver
