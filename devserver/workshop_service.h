#pragma once
// The stand-in game server's workshop requests, on the account's player document: strengthen an item one level
// ("equip/strengthen"), refine and advanced-refine its extra attributes ("equip/refine", "equip/advrefine"), open
// its next pore ("equip/slot"), set a gem and take gems off ("equip/stone", "equip/unloadstone") and upgrade a
// gem of a bag stack ("item/stoneupgrade"). Each checks what the client checks and charges from the account;
// the refine values and the gem upgrade's success come from the account's own seeded workshop draws, and a
// failed upgrade earns luck, so the outcomes are the same for the same account and the same requests.
#include <nlohmann/json.hpp>
#include <string>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/signed_form.h"

namespace devserver {

namespace workshop_codes {
constexpr int kNoSuchItem = 1201;    // no record or stack of that id
constexpr int kTopLevel = 1202;      // strengthened or upgraded as far as it goes
constexpr int kNoEssence = 1203;     // too little strengthen essence
constexpr int kNoSilver = 1204;      // too little silver
constexpr int kNoCash = 1205;        // too little premium currency
constexpr int kBadLocks = 1206;      // a lock names no extra, or leaves fewer than two rows to reroll
constexpr int kCannotRefine = 1207;  // below level 10 or grade 3
constexpr int kPoreLevel = 1208;     // pores open from player level 20
constexpr int kAllPoresOpen = 1209;
constexpr int kNoHammer = 1210;
constexpr int kNotAGem = 1211;
constexpr int kGemKindSet = 1212;    // the item holds a gem of that kind already
constexpr int kNoFreePore = 1213;
constexpr int kNoSuchGem = 1214;     // the item holds no such gem
constexpr int kTooFewGems = 1215;    // too few gems to consume
}  // namespace workshop_codes

// The player level from which pores open, and the luck that makes the next gem upgrade certain by gem level.
constexpr int kWorkshopPoreLevel = 20;
double workshopLuckLimit(int gemLevel);

bool isWorkshopInterface(const std::string& interfaceName);
nlohmann::json workshopRequest(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                               const SignedForm& form);

}  // namespace devserver
