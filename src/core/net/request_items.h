#pragma once
// The items of a request made from numbers ("id=..."). A whole number goes out as the integer it is, every digit
// of it: instance ids run to 19 digits, far past the 14 significant digits of the number text shown on screen
// (which would send item 123456789012345 as 1.2345678901234e+14). Any other number goes out with up to 14
// significant digits.
//
// A double holds whole numbers exactly only up to 2^53, so an id is best handed on as the JSON value the server
// sent (requestItem(key, record, field)): a JSON integer goes out digit for digit, whatever its size.
#include <concepts>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// A number as a request value: a finite whole number inside 64 bits as its integer digits, anything else as its
// 14-digit number text.
std::string requestNumber(double value);
template <std::integral T>
std::string requestNumber(T value) {
  return std::to_string(value);
}
// A value of server data or the player document: a JSON integer as its digits, any other JSON number as
// requestNumber, a text as it stands; anything else (absent, null, a list, a map) as the empty text.
std::string requestValue(const nlohmann::json& value);

// "key=value".
std::string requestItem(std::string_view key, double value);
template <std::integral T>
std::string requestItem(std::string_view key, T value) {
  return std::string(key) + "=" + requestNumber(value);
}
std::string requestItem(std::string_view key, const nlohmann::json& value);
// The member `field` of a record, as requestValue writes it (empty when the record lacks it).
std::string requestItem(std::string_view key, const nlohmann::json& record, std::string_view field);
