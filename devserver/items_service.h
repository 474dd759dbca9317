#pragma once
// The stand-in game server's item requests, on the account's player document: take off, wear and swap
// equipment ("equip/unload", "equip/load", "equip/swap"), lock and unlock it ("equip/lock", "equip/unlock"),
// sell one item or every plain item of a grade ("item/sell", "item/autosell"), use a prop stack or synthesise an
// artifact from fragments ("item/use", "item/synthesismaster") and buy bag slots ("shop/bagslot"). Each checks
// what the client checks and what only the server can know (the item is there, the bag has room, the place is
// free), so that the refusals can be played; what it changes stays changed for the account.
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace item_codes {
constexpr int kNoSuchItem = 1101;    // no record of that id where the request says
constexpr int kItemLocked = 1102;    // a locked item cannot be sold
constexpr int kItemHasGems = 1103;   // an item holding gems cannot be sold
constexpr int kItemIsRed = 1104;     // artifacts and glyph items cannot be sold
constexpr int kBagFull = 1105;       // no free bag slot for the item taken off
constexpr int kPlaceTaken = 1106;    // the wearer already wears an item at that place
constexpr int kCannotWear = 1107;    // the wrong sect, or too high a level
constexpr int kTooFew = 1108;        // the stack holds fewer than asked
constexpr int kCannotUse = 1109;     // a prop of a kind that is not used this way
constexpr int kBagAtMost = 1110;     // the bag has the most slots already
constexpr int kNoCash = 1111;        // too little premium currency
constexpr int kNothingToSell = 1112;
}  // namespace item_codes

constexpr double kBagSlotPrice = 100;
constexpr double kBagSlotStep = 10;
constexpr double kBagSlotsMost = 500;

// True for the interfaces answered here.
bool isItemInterface(const std::string& interfaceName);
// The reply envelope of one of them.
nlohmann::json itemRequest(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                           const SignedForm& form);

}  // namespace devserver
