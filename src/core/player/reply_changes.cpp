/*
 * Collects the changes a reply asks for into three lists, spends, used props and gains, and
 * carries them out later in one call. Each reading method checks its part of the payload and
 * either adds to a list or records a fault through refuse. The methods return the object itself,
 * so a chain runs on after a fault; apply looks at the fault first and changes nothing when there
 * is one. Gains are kept as pointers into the payload, while spends and used props are copied.
 */
#include "core/player/reply_changes.h"

#include <cmath>

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_info.h"
#include "engine/scene/log.h"

using nlohmann::json;

namespace {

// Static because listAt hands out its address and gains keeps that pointer until apply runs.
const json& emptyList() {
  static const json value = json::array();
  return value;
}

// Rules out infinities and NaN as well as other types, since either would spoil any balance it was
// added to.
bool finiteNumber(const json& value) { return value.is_number() && std::isfinite(value.get<double>()); }

std::string keyText(std::string_view key) { return std::string(key); }

// The words complete the log text "KEY is not ...", which is why Present yields "there".
const char* kindName(ReplyField kind) {
  switch (kind) {
    case ReplyField::Number:
      return "a number";
    case ReplyField::Integer:
      return "a whole number";
    case ReplyField::Text:
      return "a text";
    case ReplyField::Object:
      return "a map";
    case ReplyField::List:
      return "a list";
    case ReplyField::Present:
      break;
  }
  return "there";
}

// Null fails every kind, and Present accepts anything else.
bool isKind(const json& value, ReplyField kind) {
  switch (kind) {
    case ReplyField::Number:
      return finiteNumber(value);
    // A whole value written as a float passes, so 5.0 is an integer and 5.5 is not. The value must
    // also be readable as a 64-bit integer.
    case ReplyField::Integer:
      return finiteNumber(value) && jsonx::integer<std::int64_t>(value).has_value() &&
             std::trunc(value.get<double>()) == value.get<double>();
    case ReplyField::Text:
      return value.is_string();
    // An empty array passes as a map and, below, an empty map as a list. One with entries must
    // have the right type.
    case ReplyField::Object:
      return value.is_object() || (value.is_array() && value.empty());
    case ReplyField::List:
      return value.is_array() || (value.is_object() && value.empty());
    case ReplyField::Present:
      break;
  }
  return !value.is_null();
}

}  // namespace

ReplyChanges::ReplyChanges(const Reply& reply, std::string what) : payload_(reply.payload()), what_(std::move(what)) {}

// Keeps the first fault and ignores later ones, so one bad reply gives one log line even if the
// rest of the chain fails too.
ReplyChanges& ReplyChanges::refuse(std::string why) {
  if (!fault_.empty()) return *this;
  fault_ = std::move(why);
  engine::logLine("reply" + (what_.empty() ? std::string() : " of " + what_) + " not applied: " + fault_);
  return *this;
}

// Returns null both for an optional list that is absent and for a fault. Callers stop in either
// case, and ok() tells the two apart.
const json* ReplyChanges::listAt(std::string_view key, ReplyNeed need) {
  const json* m = jsonx::member(payload_, key);
  if (!m || m->is_null()) {
    if (need == ReplyNeed::Required) refuse(keyText(key) + " is missing");
    return nullptr;
  }
  if (m->is_array()) return m;
  if (m->is_object() && m->empty()) return &emptyList();
  refuse(keyText(key) + " is not a list");
  return nullptr;
}

// Callers must have true from this before they index the entry: operator[] on a const json may not
// be given a key that is absent.
bool ReplyChanges::checkSpend(const json& entry, const std::string& where) {
  const json* type = jsonx::member(entry, "use_type");
  const json* amount = jsonx::member(entry, "use_num");
  if (!type || !type->is_string()) {
    refuse(where + ": use_type is not a text");
    return false;
  }
  if (!amount || !finiteNumber(*amount)) {
    refuse(where + ": use_num is not a number");
    return false;
  }
  return true;
}

ReplyChanges& ReplyChanges::spends(std::string_view key, ReplyNeed need) {
  const json* list = listAt(key, need);
  if (!list) return *this;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json& entry = (*list)[i];
    if (!checkSpend(entry, keyText(key) + "[" + std::to_string(i) + "]")) return *this;
    // Copies just the two checked members, so other fields of the entry do not reach the document.
    // Entries before a bad one stay in the list, but the fault keeps apply from using them.
    spends_.push_back({{"use_type", entry["use_type"]}, {"use_num", entry["use_num"]}});
  }
  return *this;
}

ReplyChanges& ReplyChanges::spendEntry(ReplyNeed need) {
  // Optional covers a payload with neither member. If just one of the two is present, the check
  // below runs and reports the other.
  if (need == ReplyNeed::Optional && !jsonx::present(payload_, "use_type") && !jsonx::present(payload_, "use_num"))
    return *this;
  if (checkSpend(payload_, "the spend"))
    spends_.push_back({{"use_type", payload_["use_type"]}, {"use_num", payload_["use_num"]}});
  return *this;
}

ReplyChanges& ReplyChanges::spendOf(std::string field, std::string_view amountKey, ReplyNeed need) {
  const json* amount = jsonx::member(payload_, amountKey);
  if (!amount || amount->is_null()) {
    if (need == ReplyNeed::Required) refuse(keyText(amountKey) + " is missing");
    return *this;
  }
  if (!finiteNumber(*amount)) {
    refuse(keyText(amountKey) + " is not a number");
    return *this;
  }
  spends_.push_back({{"use_type", std::move(field)}, {"use_num", *amount}});
  return *this;
}

// Nothing is checked here: the amount comes from the caller and not from the reply.
ReplyChanges& ReplyChanges::spend(std::string field, double amount) {
  spends_.push_back({{"use_type", std::move(field)}, {"use_num", amount}});
  return *this;
}

ReplyChanges& ReplyChanges::usedProps(std::string_view key, ReplyNeed need) {
  const json* list = listAt(key, need);
  if (!list) return *this;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json& entry = (*list)[i];
    const std::string where = keyText(key) + "[" + std::to_string(i) + "]";
    auto propId = jsonx::number(entry, "prop_id");
    auto n = jsonx::number(entry, "num");
    if (!propId || !std::isfinite(*propId)) return refuse(where + ": prop_id is not a number");
    if (!n || !std::isfinite(*n)) return refuse(where + ": num is not a number");
    // A removal of a negative count would add to the stack.
    if (*n < 0) return refuse(where + ": num is negative");
    used_.push_back({*propId, *n, std::nullopt});
  }
  return *this;
}

// A stack id makes apply call removepropFromStack; without one it calls removepropByPropId.
ReplyChanges& ReplyChanges::useProp(double propId, double n, std::optional<double> stackId) {
  used_.push_back({propId, n, stackId});
  return *this;
}

ReplyChanges& ReplyChanges::gains(std::string_view key, ReplyNeed need) {
  const json* list = listAt(key, need);
  if (!list) return *this;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json& item = (*list)[i];
    const std::string where = keyText(key) + "[" + std::to_string(i) + "]";
    auto propId = jsonx::number(item, "prop_id");
    if (!propId || !std::isfinite(*propId)) return refuse(where + ": prop_id is not a number");
    // A currency entry needs just its amount, while any other gain must carry the item's record in
    // obj.
    if (currencyField(*propId)) {
      const json* num = jsonx::member(item, "num");
      if (!num || !finiteNumber(*num)) return refuse(where + ": num is not a number");
      continue;
    }
    const json* obj = jsonx::member(item, "obj");
    if (!obj || !obj->is_object()) return refuse(where + ": obj is not a record");
  }
  // Added once every entry has passed. The pointer leads into the payload or to the shared empty
  // list.
  gains_.push_back(list);
  return *this;
}

// Adds nothing to apply. It makes ok() false when a field that the handler reads itself is absent,
// null or of the wrong kind.
ReplyChanges& ReplyChanges::require(std::string_view key, ReplyField kind) {
  const json* m = jsonx::member(payload_, key);
  if (!m || m->is_null()) return refuse(keyText(key) + " is missing");
  if (!isKind(*m, kind)) return refuse(keyText(key) + " is not " + kindName(kind));
  return *this;
}

bool ReplyChanges::apply(UserInfo& info, ApplyOptions options) const {
  if (!ok()) return false;
  for (const json& entry : spends_) {
    // An entry that the document did not accept is skipped here, so its cash does not count as
    // spent either.
    if (!info.applySpendEntry(entry)) continue;
    if (options.reportCash && entry["use_type"] == "cash") UseCash(entry["use_num"].get<double>());
  }
  for (const UsedProp& u : used_) {
    if (u.stackId) {
      info.removepropFromStack(*u.stackId, u.propId, u.n);
    } else {
      info.removepropByPropId(u.propId, u.n);
    }
  }
  // Gains come last, after the spends and used props have been taken off.
  for (const json* list : gains_) info.addProp(*list, options.goldNote);
  return true;
}

bool ReplyChanges::gainsEquipment() const {
  for (const json* list : gains_)
    for (const json& item : *list) {
      // Equipment is told from other items by an `attr` member in its record; currencies are ruled
      // out first.
      auto propId = jsonx::number(item, "prop_id");
      if (propId && !currencyField(*propId) && jsonx::present(jsonx::objectOrEmpty(item, "obj"), "attr")) return true;
    }
  return false;
}
