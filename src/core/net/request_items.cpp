/*
 * Builds "key=value" request texts, with every value passing through requestValue or requestNumber
 * so that whole numbers keep their digits.
 */
#include "core/net/request_items.h"

#include <cmath>
#include <cstdint>

#include "core/net/json_access.h"

std::string requestNumber(double value) {
  // [-2^63, 2^63) is exactly the range of int64; powers of two are exact in a double.
  constexpr double kLimit = 9223372036854775808.0;
  // The range is tested before the cast because converting an out-of-range double to an integer is
  // undefined. 5.0 gives "5"; 2.5 and 1e19 go to the number text.
  if (std::isfinite(value) && value == std::trunc(value) && value >= -kLimit && value < kLimit)
    return std::to_string(static_cast<std::int64_t>(value));
  return jsonx::numberText(value);
}

std::string requestValue(const nlohmann::json& value) {
  if (value.is_number_integer()) return value.dump();  // signed and unsigned alike, digit for digit
  if (value.is_number()) return requestNumber(value.get<double>());
  if (value.is_string()) return value.get<std::string>();
  return {};
}

std::string requestItem(std::string_view key, double value) { return std::string(key) + "=" + requestNumber(value); }

std::string requestItem(std::string_view key, const nlohmann::json& value) {
  return std::string(key) + "=" + requestValue(value);
}

std::string requestItem(std::string_view key, const nlohmann::json& record, std::string_view field) {
  // A missing field still yields an item, such as "id=", so the number of params stays the same.
  const nlohmann::json* m = jsonx::member(record, field);
  return std::string(key) + "=" + (m ? requestValue(*m) : std::string());
}
