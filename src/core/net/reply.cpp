/*
 * Answers questions about a reply envelope by looking its members up on every call, with nothing
 * cached.
 */
#include "core/net/reply.h"

#include "core/net/http_request.h"

namespace {
const nlohmann::json& nullValue() {
  static const nlohmann::json value;
  return value;
}
}  // namespace

std::optional<double> Reply::code() const { return jsonx::number(envelope_, "ret"); }

bool Reply::succeeded() const { return codeIs(0); }

bool Reply::confirmed() const { return succeeded() && jsonx::textOr(envelope_, "msg") == "ok"; }

bool Reply::hasCode() const { return jsonx::has(envelope_, "ret"); }

// An absent or non-numeric code equals no value, so a `ret` sent as the text "0" is not a success.
bool Reply::codeIs(double value) const {
  auto c = code();
  return c && *c == value;
}

// Passes on the raw member rather than code(), so a code that is not a number is still handed to
// the formatter.
std::string Reply::codeText() const {
  const nlohmann::json* ret = jsonx::member(envelope_, "ret");
  return ret ? resultCodeText(*ret) : std::string();
}

const nlohmann::json& Reply::payload() const {
  const nlohmann::json* data = jsonx::member(envelope_, "data");
  return data ? *data : nullValue();
}
