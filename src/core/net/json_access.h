#pragma once
// Small accessors for replies, the player document and game data. A missing member, JSON null and a value of the
// wrong type all read as "not there": nothing here throws, so a reply handler can read any field in one line and
// a broken reply costs at most a default value. JSON null stays distinct from an absent member for the callers
// that must tell them apart (isNull / has).
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace jsonx {

using nlohmann::json;

// The member, or nullptr when `obj` is not an object or lacks it (a JSON null member is returned).
const json* member(const json& obj, std::string_view key);
json* member(json& obj, std::string_view key);

// True when the member exists, whatever its value (null included).
bool has(const json& obj, std::string_view key);
// True when the member exists and is JSON null.
bool isNull(const json& obj, std::string_view key);
// True when the member exists and is not JSON null.
bool present(const json& obj, std::string_view key);

// A number, or nothing for anything that is not a JSON number (booleans and numeric texts are not numbers).
std::optional<double> number(const json& value);
std::optional<double> number(const json& obj, std::string_view key);
double numberOr(const json& value, double fallback);
double numberOr(const json& obj, std::string_view key, double fallback = 0);

// A text, or the fallback when the member is not a string.
std::string textOr(const json& obj, std::string_view key, std::string_view fallback = {});

// A value that servers send either as a text or as a number (ids, tokens, names): a text as it stands, an integer
// with every digit (an id has up to 19), any other number as a game number is written in texts (numberText);
// anything else, and an absent member, is the empty text.
std::string textOrNumber(const json& value);
std::string textOrNumber(const json& obj, std::string_view key);

// An integer of type T taken from server data. A finite number inside T's range is truncated toward zero (3.7
// reads as 3); NaN, infinities, numbers outside the range, non-numbers and absent members give nothing, so a
// hostile or broken value never reaches a conversion that the language leaves undefined.
template <class T>
std::optional<T> integer(double v) {
  static_assert(std::numeric_limits<T>::is_integer);
  if (!std::isfinite(v)) return std::nullopt;
  const double t = std::trunc(v);
  // Powers of two are exact in a double: [lower, upper) is exactly T's range.
  const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
  const double lower = std::numeric_limits<T>::is_signed ? -upper : 0.0;
  if (t < lower || t >= upper) return std::nullopt;
  return static_cast<T>(t);
}
template <class T>
std::optional<T> integer(const json& value) {
  static_assert(std::numeric_limits<T>::is_integer);
  // Integers the decoder kept as 64-bit values are compared as such, without the rounding of a double.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(u);
  }
  if (value.is_number_integer()) {
    const auto i = value.get<std::int64_t>();
    if constexpr (std::numeric_limits<T>::is_signed) {
      if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
        return std::nullopt;
    } else {
      if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return std::nullopt;
    }
    return static_cast<T>(i);
  }
  if (!value.is_number_float()) return std::nullopt;
  return integer<T>(value.get<double>());
}
template <class T>
std::optional<T> integer(const json& obj, std::string_view key) {
  const json* m = member(obj, key);
  return m ? integer<T>(*m) : std::nullopt;
}
// The same with the default the caller names for every refused value.
template <class T>
T integerOr(double v, T fallback) {
  return integer<T>(v).value_or(fallback);
}
template <class T>
T integerOr(const json& value, T fallback) {
  return integer<T>(value).value_or(fallback);
}
template <class T>
T integerOr(const json& obj, std::string_view key, T fallback) {
  return integer<T>(obj, key).value_or(fallback);
}

// The member when it is an array / an object, else a shared empty value.
const json& arrayOrEmpty(const json& obj, std::string_view key);
const json& objectOrEmpty(const json& obj, std::string_view key);
// The mutable member when it is an array / an object; nullptr otherwise.
json* arrayAt(json& obj, std::string_view key);
json* objectAt(json& obj, std::string_view key);
// The array member, created empty when the member is absent or null; nullptr when `obj` is not an object or the
// member holds something else (which is left alone). An empty member of the other kind ({} for a list, [] for a
// map: servers encode "nothing" either way) becomes the empty container asked for.
json* ensureArray(json& obj, std::string_view key);
json* ensureObject(json& obj, std::string_view key);

// An integer that a double names exactly (holder codes, ids used as keys); nothing for fractions and huge values.
std::optional<long long> wholeNumber(double v);

// A game number as it appears inside a text: at most 14 significant digits, no trailing zeros or decimal point.
std::string numberText(double v);

}  // namespace jsonx
