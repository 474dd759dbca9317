#pragma once
// The exchange shops of the stand-in game server: "shop/info", "shop/buy" and "shop/refresh" of the arena honour
// shop (id 2: an offer of its own per account, bought entries leave it, refreshed for honour by the `consume`
// table's price) and of the guild contribution shop (id 4: one offer per guild, each entry with a stock shared by
// the guild's members, paid in the member's contribution). Other shop ids are not served here.
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

constexpr int kShopArena = 2;
constexpr int kShopGuild = 4;

// Whether the request is one of the exchange shops' (a "shop/" request whose id is 2 or 4).
bool isExchangeShopRequest(const std::string& name, const SignedForm& form);
nlohmann::json exchangeShopRequest(DevState& state, Account& account, const GameDataIndex& data,
                                   const std::string& name, const SignedForm& form, double now);

}  // namespace devserver
