#pragma once
// MessagePack <-> nlohmann::json, through msgpack-cxx. Integers stay integers and floats stay floats on the way
// in; on the way out the chat's wire forms are written: whole numbers in the smallest signed form (positive
// fixint 0..127, then int16, int32, int64; negative fixint down to -32, then int8, int16, int32, int64), other
// numbers as 64-bit floats, strings as fixstr, str16 or str32 (never str8), maps with string keys. JSON null is
// MessagePack nil both ways.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/server_data.h"

namespace engine {

std::string msgpackEncode(const nlohmann::json& value);
// Exactly one MessagePack value filling all of `bytes`; nullopt when the bytes are not that (truncated, extra
// bytes, nesting deeper than maxDepth, or sizes that cannot fit in the input). Bytes from a server come through
// decodeServerData, which also bounds their size.
std::optional<nlohmann::json> msgpackDecode(std::string_view bytes, std::size_t maxDepth = kMaxServerDataDepth);

// The chat's framing: a 2-byte big-endian signed length, then that many body bytes.
inline constexpr std::size_t kMaxFrameBody = 32767;
// nullopt when the body is longer than kMaxFrameBody.
std::optional<std::string> frameWithLength(std::string_view body);
// The length announced at the front of `buffer` (may be negative on a broken stream); nullopt while fewer than
// 2 bytes have arrived.
std::optional<int> readFrameLength(std::string_view buffer);

}  // namespace engine
