#pragma once
// The stand-in game server's smelting and forging, on the account's player document: melting bag items into melt
// points ("equip/fusion"), the forge's one offer of shop 1 ("shop/info", "shop/refresh", "shop/buy" with id=1),
// and the special forge's red glyph items ("equip/makeinfo", "equip/make"). Offers are drawn from the account's own
// seeded smelting draws (SmeltRecord), so the same account and the same requests give the same outcomes.
//
// Rules: an item melts when it lies in the bag, is not red (no artifact or glyph bonus), holds no gem and is not
// locked; a request melts those of its ids that may melt and names them in `fusion_ids` (none: refused). An item
// gives 10 x grade x grade + its static level in melt points (grade 1 + its extra attributes) and returns two
// strengthen essence per strengthen level. The forge offers one item of the player's sect up to the player's
// level for 200 x its quality; two free refreshes per account, then 20 diamonds each. A special forge item (the best
// quality the player's level reaches, with glyph bonuses) costs 8000 melt points and 1000 prestige.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace smelt_codes {
constexpr int kForgeOfferGone = 1103;  // the purchase names an offer that is not on show
constexpr int kNothingMelted = 1251;   // no id of the request may melt
constexpr int kNoFusion = 1252;        // too few melt points
constexpr int kNoCash = 1253;          // too few diamonds for a paid refresh
constexpr int kNoPrestige = 1254;      // too little prestige
constexpr int kNoSuchOffer = 1255;     // a special forge offer that is not on the list
constexpr int kBagFull = 1256;
}  // namespace smelt_codes

constexpr int kSmeltFreeRefreshes = 2;
constexpr double kSmeltRefreshCash = 20;
constexpr double kSpecialForgeFusion = 8000;
constexpr double kSpecialForgePrestige = 1000;
constexpr int kSpecialForgeOffers = 3;

// The melt points one record gives.
double meltValueOf(const nlohmann::json& record, const GameDataIndex& data);
bool meltableRecord(const nlohmann::json& record);

// The reply to a smelting or forge request; nothing for any other request (shop requests of other shops too).
std::optional<nlohmann::json> smeltReply(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                                         const SignedForm& form);

}  // namespace devserver
