#pragma once
// Small accessors for replies, the player document and game data. A missing member, JSON null and a value of the
// wrong type all read as "not there": nothing here throws, so a reply handler can read any field in one line and
// a broken reply costs at most a default value. JSON null stays distinct from an absent member for the callers
// that must tell them apart (isNull / has).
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

// The member when it is an array / an object, else a shared empty value.
const json& arrayOrEmpty(const json& obj, std::string_view key);
const json& objectOrEmpty(const json& obj, std::string_view key);
// The mutable member when it is an array / an object; nullptr otherwise.
json* arrayAt(json& obj, std::string_view key);
json* objectAt(json& obj, std::string_view key);
// The array member, created empty when the member is absent or null; nullptr when `obj` is not an object or the
// member holds something else (which is left alone).
json* ensureArray(json& obj, std::string_view key);
json* ensureObject(json& obj, std::string_view key);

// An integer that a double names exactly (holder codes, ids used as keys); nothing for fractions and huge values.
std::optional<long long> wholeNumber(double v);

// A game number as it appears inside a text: at most 14 significant digits, no trailing zeros or decimal point.
std::string numberText(double v);

}  // namespace jsonx
