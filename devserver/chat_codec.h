#pragma once
// The chat framing: a 2-byte big-endian signed length n, then n bytes of MessagePack holding one map.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

constexpr size_t kMaxChatBody = 32767;

std::string toMsgpack(const nlohmann::json& value);
// None when the bytes are not exactly one MessagePack value.
std::optional<nlohmann::json> fromMsgpack(std::string_view bytes);

// None when the body would not fit the signed 16-bit length.
std::optional<std::string> encodeChatFrame(const nlohmann::json& message);

enum class FrameStatus { Frame, Incomplete, Broken };
// Takes the first complete frame off the front of the buffer. Broken: a negative or zero length, or a body that
// is not MessagePack; the caller drops the connection, since the stream cannot be resynchronised.
FrameStatus takeChatFrame(std::string& buffer, nlohmann::json& message);

}  // namespace devserver
