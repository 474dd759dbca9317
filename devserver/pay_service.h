#pragma once
// The stand-in side of the recharge store. The login server lists the packs ("pay/items", from
// fixtures/pay/items.json), makes orders ("pay/order": the pack by id at its own price) and takes store receipts
// ("game/appstorepaycall", "game/googleplaypaycall"); the game server credits and reports ("user/payinfo").
//
// Every order of the developer build is paid at once (there is no payment service behind it) and credited when
// the game server is next asked; as fault modes the credit shows only from the third "user/payinfo" on
// ("paylate") or never ("paynever"). A store receipt names the order it pays ("order:<order_id>", or a pack
// "pack:<id>"); each receipt is credited once, a receipt sent again is answered as the first time.
// A credit adds the pack's diamonds (twice the first time for the packs with a first-charge badge, whose bit it
// then sets), the recharge total and the VIP level that the total reaches; the month card adds 30 card days.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

// How many "user/payinfo" requests of an account see nothing before a paid order is credited; -1 never.
constexpr int kPayCreditAtOnce = 0;
constexpr int kPayCreditLate = 2;
constexpr int kPayCreditNever = -1;

// The answer of a recharge interface; none for another interface. `itemsReply` is the "pay/items" fixture.
std::optional<nlohmann::json> payRoute(Account& account, const std::string& interfaceName, const SignedForm& form,
                                       const GameDataIndex& data, const nlohmann::json& itemsReply,
                                       int creditAfterPolls);

nlohmann::json payOrder(Account& account, const SignedForm& form, const nlohmann::json& packs);
nlohmann::json payInfo(Account& account, const GameDataIndex& data, const nlohmann::json& packs, int creditAfterPolls);
nlohmann::json storeReceipt(Account& account, const SignedForm& form, const nlohmann::json& packs, bool appStore);

}  // namespace devserver
