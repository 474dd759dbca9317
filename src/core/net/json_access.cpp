/*
 * Reads and repairs JSON members without throwing on a missing or mistyped one. Nearly all keyed
 * accessors go through `member`, which turns a non-object or a missing key into nullptr, and then
 * add their own type test and default. The two ensure functions are the exception: they write into
 * the object they are given.
 */
#include "core/net/json_access.h"

#include <cmath>

#include "core/data/constants.h"

namespace jsonx {

namespace {
// A function-local static, so the reference handed out as a default stays valid after the call and
// is shared by all callers.
const json& emptyArray() {
  static const json value = json::array();
  return value;
}
const json& emptyObject() {
  static const json value = json::object();
  return value;
}
}  // namespace

const json* member(const json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

json* member(json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

bool has(const json& obj, std::string_view key) { return member(obj, key) != nullptr; }

bool isNull(const json& obj, std::string_view key) {
  const json* m = member(obj, key);
  return m && m->is_null();
}

// Not the opposite of isNull: for an absent member both are false.
bool present(const json& obj, std::string_view key) {
  const json* m = member(obj, key);
  return m && !m->is_null();
}

std::optional<double> number(const json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

std::optional<double> number(const json& obj, std::string_view key) {
  const json* m = member(obj, key);
  return m ? number(*m) : std::nullopt;
}

double numberOr(const json& value, double fallback) { return number(value).value_or(fallback); }

double numberOr(const json& obj, std::string_view key, double fallback) { return number(obj, key).value_or(fallback); }

std::string textOr(const json& obj, std::string_view key, std::string_view fallback) {
  const json* m = member(obj, key);
  if (m && m->is_string()) return m->get<std::string>();
  return std::string(fallback);
}

// The integer test must precede the general number test, which integers pass as well; otherwise a
// long id would be rounded to a double.
std::string textOrNumber(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return value.dump();  // every digit of an id, whatever its size
  if (value.is_number()) return numberText(value.get<double>());
  return {};
}

std::string textOrNumber(const json& obj, std::string_view key) {
  const json* m = member(obj, key);
  return m ? textOrNumber(*m) : std::string();
}

// The result refers into `obj` or to the shared empty array, so it must not outlive `obj`.
const json& arrayOrEmpty(const json& obj, std::string_view key) {
  const json* m = member(obj, key);
  return m && m->is_array() ? *m : emptyArray();
}

const json& objectOrEmpty(const json& obj, std::string_view key) {
  const json* m = member(obj, key);
  return m && m->is_object() ? *m : emptyObject();
}

json* arrayAt(json& obj, std::string_view key) {
  json* m = member(obj, key);
  return m && m->is_array() ? m : nullptr;
}

json* objectAt(json& obj, std::string_view key) {
  json* m = member(obj, key);
  return m && m->is_object() ? m : nullptr;
}

json* ensureArray(json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  // operator[] inserts a null member when the key is absent, so the null test below covers both
  // absent and null. With {"a": {}} the member "a" becomes []; with {"a": {"b": 1}} it stays
  // untouched and the result is nullptr.
  json& m = obj[std::string(key)];
  if (m.is_null() || (m.is_object() && m.empty())) m = json::array();
  return m.is_array() ? &m : nullptr;
}

json* ensureObject(json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  json& m = obj[std::string(key)];
  if (m.is_null() || (m.is_array() && m.empty())) m = json::object();
  return m.is_object() ? &m : nullptr;
}

std::optional<long long> wholeNumber(double v) {
  // The bound lies just under 2^53 (about 9.007e15), beyond which neighbouring whole numbers share
  // one double. So 42.0 gives 42, while 2.5 and 1e16 give nothing.
  if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 9.0e15) return std::nullopt;
  return static_cast<long long>(v);
}

std::string numberText(double v) { return formatGameNumber(v); }

}  // namespace jsonx
