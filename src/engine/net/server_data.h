#pragma once
// The one decoder of bytes that come from a server: HTTP replies, the login notice, chat frames and the game-data
// document. Whatever a server sends, decoding ends in a value or in "undecodable", never in a crash: the input may
// be at most kMaxServerDataBytes long and nest at most kMaxServerDataDepth arrays, objects or maps deep, so every
// later walk over the value (copies, comparisons, dumps) stays far from the end of the stack.
//
// JSON is read strictly (RFC 8259), giving the same value as nlohmann::json::parse on every text that both accept,
// number kinds included, and following the library's three relaxations so the two readers keep one rule (see
// docs/server-data.md): a number too small for a double reads as the nearest double (0 or a subnormal) while one
// too large is refused; the text ends at its first NUL byte; one leading UTF-8 byte-order mark is skipped.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::size_t kMaxServerDataDepth = 64;
inline constexpr std::size_t kMaxServerDataBytes = std::size_t{16} << 20;

struct DecodeLimits {
  std::size_t maxDepth = kMaxServerDataDepth;
  std::size_t maxBytes = kMaxServerDataBytes;
};

enum class ServerDataFormat { Json, MessagePack };

// One value filling all of `bytes`, or nothing. When `why` is given, a refusal writes its reason there (for JSON
// with the byte offset).
std::optional<nlohmann::json> decodeServerData(std::string_view bytes, ServerDataFormat format,
                                               std::string* why = nullptr, const DecodeLimits& limits = {});

}  // namespace engine
