#pragma once
// The one reader of a decoded reply envelope (`ret`, `msg`, `data`). The request path has already shown what a
// failed reply means to the player, so a handler only asks whether to act (succeeded, or confirmed for the
// handlers whose action also needs the server's "ok") and then reads its payload through the typed accessors,
// none of which throws or copies.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/net/json_access.h"

class Reply {
 public:
  explicit Reply(const nlohmann::json& envelope) : envelope_(envelope) {}

  // The result code is the number 0. An absent code is no success for a handler (the request path lets it by).
  bool succeeded() const;
  // Succeeded and the message is exactly the text "ok".
  bool confirmed() const;
  // The envelope carries a result code at all, whatever its value.
  bool hasCode() const;
  // The result code when it is a number.
  std::optional<double> code() const;
  bool codeIs(double value) const;
  // The result code as texts name it ("error_" followed by it); empty when there is none.
  std::string codeText() const;

  const nlohmann::json& envelope() const { return envelope_; }
  // `data`, or JSON null when the envelope has none. A reference into the envelope, never a copy.
  const nlohmann::json& payload() const;

  // ---- typed access to the payload's members (a payload that is no object reads as empty)
  std::optional<double> number(std::string_view key) const { return jsonx::number(payload(), key); }
  double numberOr(std::string_view key, double fallback = 0) const { return jsonx::numberOr(payload(), key, fallback); }
  // An integer member, or nothing when it is absent, null, not a number or outside T: the handler keeps what it has.
  template <class T>
  std::optional<T> integer(std::string_view key) const {
    return jsonx::integer<T>(payload(), key);
  }
  template <class T>
  T integerOr(std::string_view key, T fallback) const {
    return jsonx::integerOr<T>(payload(), key, fallback);
  }
  std::string text(std::string_view key) const { return jsonx::textOr(payload(), key); }
  std::string textOrNumber(std::string_view key) const { return jsonx::textOrNumber(payload(), key); }
  const nlohmann::json& object(std::string_view key) const { return jsonx::objectOrEmpty(payload(), key); }
  const nlohmann::json& array(std::string_view key) const { return jsonx::arrayOrEmpty(payload(), key); }

 private:
  const nlohmann::json& envelope_;
};
