#pragma once
// The stand-in game server's luck shop (shop 3), roaming merchant (shop 5), silver purchase and market.
//
// Each account keeps its own offers, luck, refresh and silver counts (`Account::shops`), rolled from its uid and
// its refresh count so that a restart keeps them; the counts start again each server day. The market's listings
// are shared by all accounts (`DevState::market`): what one account lists another can find and buy, the seller's
// share reaching the seller as coupons; a new market starts with a few listings of stand-in sellers.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace shopcodes {
constexpr int kNotEnough = 1101;      // the currency the price is in falls short
constexpr int kNotOffered = 1102;     // no such entry or listing (bought, sold or never there)
constexpr int kVipOnly = 1103;        // the VIP entry for a player without VIP
constexpr int kDailyLimit = 1104;     // no refresh or silver purchase left today
constexpr int kPriceOutside = 1105;   // a listing price outside the item's band
constexpr int kSlotUnavailable = 1106;  // a selling slot that is locked or taken
constexpr int kNotSellable = 1107;    // an item the market does not take
}  // namespace shopcodes

constexpr int kStandInListings = 14;  // the listings of stand-in sellers a new market starts with
constexpr double kListingSeconds = 48 * 3600;

// The reply of "shop/info", "shop/buy", "shop/refresh", "shop/gold" (shops 3 and 5) and of every "market/"
// request; none for a request these do not serve (another shop's id), which the caller answers otherwise.
std::optional<nlohmann::json> shopsReply(DevState& state, Account& account, const GameDataIndex& data,
                                         const std::string& interfaceName, const SignedForm& form, double now);

// The luck shop's or the merchant's offer of an account after `refreshes` refreshes (six entries, ids 1 to 6).
nlohmann::json rollOffer(const GameDataIndex& data, const Account& account, int shopId, int refreshes);

}  // namespace devserver
