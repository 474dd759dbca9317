#pragma once
// The client's request encoding as the servers see it: a form body of URL-encoded "key=value" items in byte-wise
// sorted order, followed by "&sig=" and a lower-case hex HMAC-SHA256 over the interface name, a newline and the
// sorted items joined by "&" with their values unencoded.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver {

using FormItem = std::pair<std::string, std::string>;  // key, decoded value

struct SignedForm {
  std::vector<FormItem> items;  // in the order received, "sig" taken out
  std::string sig;
};

// RFC 3986 percent-encoding of everything but the unreserved characters (what the client sends).
std::string percentEncode(std::string_view text);
// RFC 3986 percent-decoding; '+' stays a literal plus. None for a malformed escape.
std::optional<std::string> percentDecode(std::string_view text);

std::string hmacSha256Hex(std::string_view key, std::string_view text);
// The signature of one request: over interfaceName + "\n" + joinedItems.
std::string requestSignature(std::string_view key, std::string_view interfaceName, std::string_view joinedItems);
bool constantTimeEquals(std::string_view a, std::string_view b);

// None when the body is unreadable: an item without "=", a bad escape, no "sig" or more than one.
std::optional<SignedForm> parseSignedBody(std::string_view body);
// Rebuilds "key=value" items in the received order, joins them with "&" and compares signatures in constant time.
bool verifySignature(std::string_view key, std::string_view interfaceName, const SignedForm& form);
// The value of the first item with that key, or none.
std::optional<std::string> formValue(const SignedForm& form, std::string_view key);
// A whole number (an optional sign and digits only, the whole text); none when empty or anything else.
std::optional<int64_t> parseInteger(std::string_view text);
// The item as a whole number (an optional sign and digits only); none when absent, empty or anything else.
std::optional<int64_t> formInteger(const SignedForm& form, std::string_view key);

// A client-side body for tests and tools: items given as "key=value" texts, sorted byte-wise, signed and encoded.
std::string buildSignedBody(std::string_view key, std::string_view interfaceName, std::vector<std::string> items);

}  // namespace devserver
