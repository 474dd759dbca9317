/*
 * Reads, checks and builds signed request bodies. parseSignedBody splits a body into decoded items
 * and its signature; verifySignature joins those items again and compares the HMAC over them with
 * the one received. Parsing alone proves nothing about the sender, so callers need both steps
 * before they rely on formValue or formInteger. buildSignedBody is the opposite direction and
 * shares requestSignature, which keeps both sides signing the same text.
 */
#include "devserver/signed_form.h"

#include <charconv>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

namespace devserver {

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string joinItems(const std::vector<FormItem>& items) {
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined += '&';
    joined += items[i].first;
    joined += '=';
    joined += items[i].second;
  }
  return joined;
}

}  // namespace

std::string percentEncode(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // The unsigned type matters: a byte above 127 would otherwise be negative and index kHex out of
  // range. Byte 0x2F becomes "%2F".
  for (unsigned char c : text) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both hex digits must lie inside the text, so "%4" at the end is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hexValue(text[i + 1]);
    int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::string hmacSha256Hex(std::string_view key, std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // An empty key is legal for HMAC; OpenSSL wants a non-null pointer for it.
  static const unsigned char kEmpty = 0;
  const void* keyData = key.empty() ? static_cast<const void*>(&kEmpty) : static_cast<const void*>(key.data());
  HMAC(EVP_sha256(), keyData, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), digest, &length);
  static const char* kHex = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  // SHA-256 yields 32 bytes, hence 64 hex digits, high half of each byte first.
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

std::string requestSignature(std::string_view key, std::string_view interfaceName, std::string_view joinedItems) {
  std::string text;
  text.reserve(interfaceName.size() + 1 + joinedItems.size());
  text += interfaceName;
  text += '\n';
  text += joinedItems;
  return hmacSha256Hex(key, text);
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  // The length of a hex signature is public; only its content must not leak through timing.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered over the full length with no early exit, so the time taken does not
  // show where the first mismatch is.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::optional<SignedForm> parseSignedBody(std::string_view body) {
  SignedForm form;
  bool haveSig = false;
  size_t start = 0;
  // The <= gives an empty body, or one ending in "&", a final empty piece, which is then refused
  // for having no "=".
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view piece = body.substr(start, end - start);
    size_t eq = piece.find('=');
    // Splitting at the first "=" lets a value contain more of them; an empty key is refused.
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    std::string key(piece.substr(0, eq));
    auto value = percentDecode(piece.substr(eq + 1));
    if (!value) return std::nullopt;
    // The signature does not cover itself, so it is kept out of the items. Keys are compared as
    // received; only values are decoded.
    if (key == "sig") {
      if (haveSig) return std::nullopt;
      haveSig = true;
      form.sig = *value;
    } else {
      form.items.emplace_back(std::move(key), std::move(*value));
    }
    start = end + 1;
  }
  if (!haveSig) return std::nullopt;
  return form;
}

bool verifySignature(std::string_view key, std::string_view interfaceName, const SignedForm& form) {
  return constantTimeEquals(requestSignature(key, interfaceName, joinItems(form.items)), form.sig);
}

std::optional<std::string> formValue(const SignedForm& form, std::string_view key) {
  for (const auto& [k, v] : form.items) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::optional<int64_t> parseInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  // from_chars takes a minus but neither a plus nor leading spaces. "12a" stops before the "a" and
  // is refused by the end check; a number too large for 64 bits sets ec.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int64_t> formInteger(const SignedForm& form, std::string_view key) {
  auto text = formValue(form, key);
  return text ? parseInteger(*text) : std::nullopt;
}

// Two texts grow side by side: joined, with plain values, is what gets signed, and body, with
// encoded values, is what gets sent. "name=a b" is signed as it stands and sent as "name=a%20b".
std::string buildSignedBody(std::string_view key, std::string_view interfaceName, std::vector<std::string> items) {
  // Sorting comes first because the signature depends on the order, and the receiver joins items
  // as they arrive.
  std::sort(items.begin(), items.end());
  std::string joined;
  std::string body;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      joined += '&';
      body += '&';
    }
    joined += items[i];
    size_t eq = items[i].find('=');
    std::string_view item(items[i]);
    body += item.substr(0, eq == std::string::npos ? item.size() : eq);
    body += '=';
    if (eq != std::string::npos) body += percentEncode(item.substr(eq + 1));
  }
  body += "&sig=";
  body += requestSignature(key, interfaceName, joined);
  return body;
}

}  // namespace devserver
