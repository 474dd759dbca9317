/*
 * Turns JSON values into MessagePack and back, and cuts a byte stream into length-prefixed frames.
 * Going out, encodeChatFrame packs the value through toMsgpack and puts the two length bytes in
 * front. Coming in, takeChatFrame works on a buffer that the caller keeps between reads, hands one
 * complete body to fromMsgpack and removes it. Nothing here keeps state, so the position in the
 * stream is simply what is left in that buffer.
 */
#include "devserver/chat_codec.h"

#include <msgpack.hpp>

namespace devserver {

using nlohmann::json;

namespace {

// A chat message is a flat map with at most a list of earlier messages inside; anything deeper is not ours.
constexpr size_t kMaxDepth = 16;

void pack(msgpack::packer<msgpack::sbuffer>& pk, const json& value) {
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      pk.pack_nil();
      break;
    case json::value_t::boolean:
      value.get<bool>() ? pk.pack_true() : pk.pack_false();
      break;
    case json::value_t::number_integer:
      pk.pack_int64(value.get<int64_t>());
      break;
    case json::value_t::number_unsigned:
      pk.pack_uint64(value.get<uint64_t>());
      break;
    case json::value_t::number_float: {
      double d = value.get<double>();
      // Whole numbers travel as integers, as the client's own encoder sends them.
      if (d == static_cast<double>(static_cast<int64_t>(d)) && d > -9.2e18 && d < 9.2e18) {
        pk.pack_int64(static_cast<int64_t>(d));
      } else {
        // A fraction such as 2.5 takes nine bytes here, while 3.0 went out above as the one-byte
        // integer 3.
        pk.pack_double(d);
      }
      break;
    }
    case json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      pk.pack_str(static_cast<uint32_t>(s.size()));
      pk.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
      break;
    }
    case json::value_t::binary: {
      const auto& b = value.get_binary();
      pk.pack_bin(static_cast<uint32_t>(b.size()));
      pk.pack_bin_body(reinterpret_cast<const char*>(b.data()), static_cast<uint32_t>(b.size()));
      break;
    }
    case json::value_t::array:
      // The element count goes first and the reader relies on it, so exactly that many values must
      // follow. The same holds for the pairs of a map.
      pk.pack_array(static_cast<uint32_t>(value.size()));
      for (const auto& item : value) pack(pk, item);
      break;
    case json::value_t::object:
      pk.pack_map(static_cast<uint32_t>(value.size()));
      for (const auto& [key, item] : value.items()) {
        pk.pack_str(static_cast<uint32_t>(key.size()));
        pk.pack_str_body(key.data(), static_cast<uint32_t>(key.size()));
        pack(pk, item);
      }
      break;
  }
}

// Strings are copied out of the unpacked object, because its memory belongs to the handle in
// fromMsgpack and ends with it. The recursion is bounded by the depth limit given to the unpacker.
json toJson(const msgpack::object& o) {
  switch (o.type) {
    case msgpack::type::NIL:
      return nullptr;
    case msgpack::type::BOOLEAN:
      return o.via.boolean;
    case msgpack::type::POSITIVE_INTEGER:
      return o.via.u64;
    case msgpack::type::NEGATIVE_INTEGER:
      return o.via.i64;
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
      return o.via.f64;
    case msgpack::type::STR:
      return std::string(o.via.str.ptr, o.via.str.size);
    // Binary comes back as a plain string, so a binary value does not survive a round trip as
    // binary.
    case msgpack::type::BIN:
      return std::string(o.via.bin.ptr, o.via.bin.size);
    case msgpack::type::ARRAY: {
      json list = json::array();
      for (uint32_t i = 0; i < o.via.array.size; ++i) list.push_back(toJson(o.via.array.ptr[i]));
      return list;
    }
    case msgpack::type::MAP: {
      json map = json::object();
      for (uint32_t i = 0; i < o.via.map.size; ++i) {
        const msgpack::object& key = o.via.map.ptr[i].key;
        std::string name;
        if (key.type == msgpack::type::STR) {
          name.assign(key.via.str.ptr, key.via.str.size);
        } else {
          // JSON keys must be strings, so another key is written as its JSON text: the integer 5
          // becomes "5". If two keys end up with the same name, the later value wins.
          name = toJson(key).dump();
        }
        map[name] = toJson(o.via.map.ptr[i].val);
      }
      return map;
    }
    case msgpack::type::EXT:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

std::string toMsgpack(const json& value) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(&buffer);
  pack(pk, value);
  return std::string(buffer.data(), buffer.size());
}

std::optional<json> fromMsgpack(std::string_view bytes) {
  try {
    size_t offset = 0;
    // The limits count array elements, map pairs, then string, binary and extension bytes, then
    // nesting. Going over one makes unpack throw, as does input that ends early, and both come
    // back as none.
    msgpack::unpack_limit limit(0xffff, 0xffff, kMaxChatBody, kMaxChatBody, kMaxChatBody, kMaxDepth);
    msgpack::object_handle handle = msgpack::unpack(bytes.data(), bytes.size(), offset, nullptr, nullptr, limit);
    if (offset != bytes.size()) return std::nullopt;
    return toJson(handle.get());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> encodeChatFrame(const json& message) {
  std::string body = toMsgpack(message);
  if (body.size() > kMaxChatBody) return std::nullopt;
  std::string frame;
  frame.reserve(body.size() + 2);
  // High byte first: a body of 300 bytes, 0x012C, starts with 01 2C.
  frame += static_cast<char>((body.size() >> 8) & 0xFF);
  frame += static_cast<char>(body.size() & 0xFF);
  frame += body;
  return frame;
}

FrameStatus takeChatFrame(std::string& buffer, json& message) {
  if (buffer.size() < 2) return FrameStatus::Incomplete;
  auto hi = static_cast<unsigned char>(buffer[0]);
  auto lo = static_cast<unsigned char>(buffer[1]);
  // The bytes are joined unsigned and only then read as signed, so FF F0 gives -16 and is refused
  // instead of waiting for 65520 bytes.
  auto length = static_cast<int16_t>(static_cast<uint16_t>((hi << 8) | lo));
  if (length <= 0) return FrameStatus::Broken;
  if (buffer.size() < 2 + static_cast<size_t>(length)) return FrameStatus::Incomplete;
  auto decoded = fromMsgpack(std::string_view(buffer).substr(2, static_cast<size_t>(length)));
  // Erase only after decoding, since the view points into this buffer. A body that fails to decode
  // is removed too, and message keeps its old value.
  buffer.erase(0, 2 + static_cast<size_t>(length));
  if (!decoded) return FrameStatus::Broken;
  message = std::move(*decoded);
  return FrameStatus::Frame;
}

}  // namespace devserver
