#pragma once
// The stand-in game server's three-day blessing. An account takes part when its player document holds the
// activity record `daily_boxBlessing` (the new-player fixture has one); the blessing's first day is the server day
// of the account's first look at it, and it ends with the third. Before each "user/info" the record is brought to
// the server's clock: `countdown` is the seconds to the end of the third day and `awardId` names today's day (1 to
// 3) while its gift is still to take, else 0; once the three days are over the record leaves the document, so the
// next login lists the kind no more. "activity/boxblessingaward" gives today's key once. While the blessing lasts,
// a won boss fight also finds the day's box, which that key opens, and every box it opens yields a blessing item
// besides its content (stage_fight.h).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"

namespace devserver {

constexpr int kBlessingDays = 3;
constexpr double kSecondsPerServerDay = 86400;

// The day of the account's blessing at the server clock `now` (1 to 3), 0 for an account that does not take part
// or whose three days are over. The first look starts the blessing, as "user/info"'s does.
int blessingDay(Account& account, double now);

// Brings the account's `daily_boxBlessing` to the server clock `now` (seconds); nothing for an account that
// does not take part.
void refreshBlessing(Account& account, double now);

// The reply of "activity/boxblessingaward": today's key (day 1 blue, day 2 purple, day 3 orange) while today's
// gift is open, with `msg` "ok"; none for another interface.
std::optional<nlohmann::json> blessingReply(Account& account, const GameDataIndex& data,
                                            const std::string& interfaceName, double now);

}  // namespace devserver
