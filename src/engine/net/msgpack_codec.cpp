#include "engine/net/msgpack_codec.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <msgpack.hpp>

namespace engine {

namespace {

// msgpack-cxx writes into any type with write(const char*, size_t).
struct StringSink {
  std::string out;
  void write(const char* p, size_t n) { out.append(p, n); }
};

using Packer = msgpack::packer<StringSink>;

void packInteger(Packer& pk, int64_t v) {
  if (v >= -128 && v <= 127) {
    pk.pack_int8(static_cast<int8_t>(v));  // positive/negative fixint, or int8 below -32
  } else if (v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max()) {
    pk.pack_fix_int16(static_cast<int16_t>(v));
  } else if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
    pk.pack_fix_int32(static_cast<int32_t>(v));
  } else {
    pk.pack_fix_int64(v);
  }
}

void packString(Packer& pk, const std::string& s) {
  // The old raw header forms are exactly fixstr, str16 and str32: the str8 form is never written.
  pk.pack_v4raw(static_cast<uint32_t>(s.size()));
  pk.pack_v4raw_body(s.data(), static_cast<uint32_t>(s.size()));
}

void pack(Packer& pk, const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null:
    case T::discarded:
      pk.pack_nil();
      break;
    case T::boolean:
      v.get<bool>() ? pk.pack_true() : pk.pack_false();
      break;
    case T::number_integer:
      packInteger(pk, v.get<int64_t>());
      break;
    case T::number_unsigned: {
      uint64_t u = v.get<uint64_t>();
      if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        packInteger(pk, static_cast<int64_t>(u));
      } else {
        pk.pack_fix_uint64(u);  // no signed form holds it
      }
      break;
    }
    case T::number_float: {
      // Game numbers are doubles; one that holds a whole number goes out as an integer, like any whole number.
      double d = v.get<double>();
      if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        packInteger(pk, static_cast<int64_t>(d));
      } else {
        pk.pack_double(d);
      }
      break;
    }
    case T::string:
      packString(pk, v.get_ref<const std::string&>());
      break;
    case T::binary: {
      const auto& b = v.get_binary();
      pk.pack_bin(static_cast<uint32_t>(b.size()));
      pk.pack_bin_body(reinterpret_cast<const char*>(b.data()), static_cast<uint32_t>(b.size()));
      break;
    }
    case T::array:
      pk.pack_array(static_cast<uint32_t>(v.size()));
      for (const auto& e : v) pack(pk, e);
      break;
    case T::object:
      pk.pack_map(static_cast<uint32_t>(v.size()));
      for (const auto& [k, e] : v.items()) {
        packString(pk, k);
        pack(pk, e);
      }
      break;
  }
}

nlohmann::json toJson(const msgpack::object& o);

std::string keyText(const msgpack::object& k) {
  if (k.type == msgpack::type::STR) return std::string(k.via.str.ptr, k.via.str.size);
  if (k.type == msgpack::type::BIN) return std::string(k.via.bin.ptr, k.via.bin.size);
  // A list or map as a key has no key text. Written out as JSON, every level of such keys inside keys doubles
  // the escapes, so a frame of a hundred bytes would take gigabytes: the whole message does not decode.
  if (k.type == msgpack::type::ARRAY || k.type == msgpack::type::MAP)
    throw std::runtime_error("a list or map as a map key");
  // A map with other keys (e.g. integer ids) keeps them as their JSON text.
  return toJson(k).dump();
}

nlohmann::json toJson(const msgpack::object& o) {
  using msgpack::type::object_type;
  switch (o.type) {
    case object_type::NIL:
      return nullptr;
    case object_type::BOOLEAN:
      return o.via.boolean;
    case object_type::POSITIVE_INTEGER:
      if (o.via.u64 <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return static_cast<int64_t>(o.via.u64);
      }
      return o.via.u64;
    case object_type::NEGATIVE_INTEGER:
      return o.via.i64;
    case object_type::FLOAT32:
    case object_type::FLOAT64:
      return o.via.f64;
    case object_type::STR:
      return std::string(o.via.str.ptr, o.via.str.size);
    case object_type::BIN:
      return std::string(o.via.bin.ptr, o.via.bin.size);
    case object_type::ARRAY: {
      nlohmann::json a = nlohmann::json::array();
      for (uint32_t i = 0; i < o.via.array.size; ++i) a.push_back(toJson(o.via.array.ptr[i]));
      return a;
    }
    case object_type::MAP: {
      nlohmann::json m = nlohmann::json::object();
      for (uint32_t i = 0; i < o.via.map.size; ++i) {
        const auto& kv = o.via.map.ptr[i];
        m[keyText(kv.key)] = toJson(kv.val);
      }
      return m;
    }
    case object_type::EXT:
      return nullptr;  // no extension types are in use; read as nil rather than failing the whole message
  }
  return nullptr;
}

}  // namespace

std::string msgpackEncode(const nlohmann::json& value) {
  StringSink sink;
  Packer pk(sink);
  pack(pk, value);
  return std::move(sink.out);
}

std::optional<nlohmann::json> msgpackDecode(std::string_view bytes, std::size_t maxDepth) {
  if (bytes.empty()) return std::nullopt;
  // Every element takes at least one byte, so no honest count can exceed the input size; the limits keep a
  // hostile header from asking for a huge allocation, and the depth bound keeps toJson's recursion short.
  const size_t n = bytes.size();
  msgpack::unpack_limit limit(n, n, n, n, n, maxDepth);
  try {
    size_t off = 0;
    msgpack::object_handle oh = msgpack::unpack(bytes.data(), n, off, nullptr, nullptr, limit);
    if (off != n) return std::nullopt;
    return toJson(oh.get());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> frameWithLength(std::string_view body) {
  if (body.size() > kMaxFrameBody) return std::nullopt;
  std::string out;
  out.reserve(body.size() + 2);
  out.push_back(static_cast<char>((body.size() >> 8) & 0xff));
  out.push_back(static_cast<char>(body.size() & 0xff));
  out.append(body);
  return out;
}

std::optional<int> readFrameLength(std::string_view buffer) {
  if (buffer.size() < 2) return std::nullopt;
  auto hi = static_cast<uint8_t>(buffer[0]);
  auto lo = static_cast<uint8_t>(buffer[1]);
  return static_cast<int>(static_cast<int16_t>(static_cast<uint16_t>((hi << 8) | lo)));
}

}  // namespace engine
