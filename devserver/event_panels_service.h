#pragma once
// The stand-in game server's event panels of the activity tab: the ranking tribute ("activity/rankInfo"), the
// flash sale ("activity/limitPurchaseInfo", "activity/buyLimitPurchase"), the treasure hunt
// ("activity/IndianaJonesInfo", "activity/buyIndianaJones") and the gem workshop ("activity/makeStone"). They
// answer by the client's own rules (limits, stock, prices, free hunts), so a purchase the client allows succeeds
// and one it would refuse is refused here too; the day's purchases and hunts are kept per account and start again
// each server day. The fault mode "activityrefuse" refuses these as every other activity request.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace codes {
constexpr int kEventLimit = 1016;   // a flash-sale limit, its stock, the VIP level or the day's hunts
constexpr int kNoSuchOffer = 1017;  // an offer or a gem pair the event does not have
}  // namespace codes

// The treasure hunt's rules.
constexpr int kHuntFreePerDay = 1;
constexpr int kHuntMaxPerDay = 30;
constexpr int kHuntPriceOne = 20;
constexpr int kHuntPriceTen = 180;
// The hunt that makes the day's count a multiple of this wins the advanced prize aimed at.
constexpr int kHuntPrizeEvery = 10;

// The flash sale's offers with this account's counts, as "activity/limitPurchaseInfo" lists them.
nlohmann::json flashSaleOffers(const Account& account);

// One event-panel request; none when the interface is not one of them. `now` is the server clock in seconds.
std::optional<nlohmann::json> eventPanelRequest(const DevState& state, Account& account, const GameDataIndex& data,
                                                const std::string& interfaceName, const SignedForm& form, double now,
                                                bool refuse);

}  // namespace devserver
