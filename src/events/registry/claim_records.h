#pragma once
// The two forms in which the player document records which tiers of an activity were claimed.
//
// `ClaimBitMask`: a non-negative whole number in which bit n-1 set means row n is done. A claim sets its bit with
// a bitwise or, so a repeated or replayed claim reply changes nothing and can never reach another row (an
// addition would carry into the next bit). A value that is not a whole non-negative number reads as no row done.
//
// `ClaimPriceMap`: a map from a tier's key text (its price written as a game number, or a pack id) to 1 once
// claimed; a missing key or any other value is unclaimed. One entry per key, so a repeated claim keeps one.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace ClaimBitMask {
// The mask as bits; 0 for anything but a whole number from 0 to 2^63.
std::uint64_t bits(const nlohmann::json& mask);
// Whether row (counted from 1) is done; rows outside 1..64 never are.
bool isDone(const nlohmann::json& mask, int row);
// The mask with row's bit set; a row outside 1..64 leaves the mask's bits as they were.
nlohmann::json withDone(const nlohmann::json& mask, int row);
}  // namespace ClaimBitMask

namespace ClaimPriceMap {
// A price as its key: the decimal text of the number ("100", "2.5").
std::string keyOf(double price);
// True when the map holds the key with the number 1.
bool isClaimed(const nlohmann::json& map, const std::string& key);
// Sets the key to 1, making the map an object first when it is not one.
void markClaimed(nlohmann::json& map, const std::string& key);
}  // namespace ClaimPriceMap
