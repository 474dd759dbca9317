/*
 * Reads and writes claim marks kept as JSON, a bit mask or a price map, so that malformed player
 * data reads as unclaimed.
 */
#include "events/registry/claim_records.h"

#include <cmath>

#include "core/net/json_access.h"

using nlohmann::json;

namespace ClaimBitMask {

std::uint64_t bits(const json& mask) {
  // A fraction is refused before the conversion, so 2.5 gives no rows rather than the bits of 2.
  if (const auto whole = jsonx::number(mask); !whole || *whole != std::trunc(*whole)) return 0;
  return jsonx::integer<std::uint64_t>(mask).value_or(0);
}

bool isDone(const json& mask, int row) {
  if (row < 1 || row > 64) return false;
  return (bits(mask) >> (row - 1)) & 1u;
}

json withDone(const json& mask, int row) {
  std::uint64_t b = bits(mask);
  // Mask 5 with row 2 becomes 5 | 2 = 7, and the same call on 7 gives 7 again.
  if (row >= 1 && row <= 64) b |= std::uint64_t{1} << (row - 1);
  return b;
}

}  // namespace ClaimBitMask

namespace ClaimPriceMap {

std::string keyOf(double price) { return jsonx::numberText(price); }

bool isClaimed(const json& map, const std::string& key) {
  const json* value = jsonx::member(map, key);
  return value && jsonx::number(*value) == 1.0;
}

void markClaimed(json& map, const std::string& key) {
  if (!map.is_object()) map = json::object();
  map[key] = 1;
}

}  // namespace ClaimPriceMap
