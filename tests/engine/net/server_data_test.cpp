#include "engine/net/server_data.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/net/msgpack_codec.h"

namespace {

using engine::decodeServerData;
using engine::ServerDataFormat;
using nlohmann::json;

std::optional<json> decodeJson(const std::string& text, const engine::DecodeLimits& limits = {}) {
  return decodeServerData(text, ServerDataFormat::Json, nullptr, limits);
}

std::string nested(std::size_t depth, char open, char close, const std::string& inner = "") {
  return std::string(depth, open) + inner + std::string(depth, close);
}

// MessagePack arrays of one element each, `depth` deep, around a nil.
std::string nestedMsgpack(std::size_t depth) { return std::string(depth, '\x91') + '\xc0'; }

// The edges where a hand-written reader and the JSON library part easily: both must give the same verdict and
// the same value, so whichever of them reads a text, the rule in docs/server-data.md holds.
TEST(ServerData, KeepsTheLibrarysRuleAtItsEdges) {
  struct Case {
    const char* what;
    std::string text;
    bool decodes;
  };
  const Case cases[] = {
      {"a number below the smallest subnormal reads as 0", "1e-400", true},
      {"the same with a sign", "[-1e-400]", true},
      {"a subnormal", "4e-320", true},
      {"long zeros before the digits", "0." + std::string(400, '0') + "1", true},
      {"a number above the largest double", "1e400", false},
      {"a long whole number above the largest double", std::string(400, '9') + ".5", false},
      {"text after a NUL byte", std::string("{\"a\":1}\0{garbage", 16), true},
      {"a NUL inside the document", std::string("[1,\0 2]", 7), false},
      {"a NUL inside a string", std::string("\"a\0b\"", 5), false},
      {"a NUL first", std::string("\0[]", 3), false},
      {"a leading byte-order mark", "\xEF\xBB\xBF{\"a\":[1]}", true},
      {"half a byte-order mark", "\xEF\xBB{}", false},
      {"a byte-order mark inside", "[\xEF\xBB\xBF]", false},
  };
  for (const Case& c : cases) {
    std::optional<json> ours = decodeJson(c.text);
    json theirs = json::parse(c.text, nullptr, /*allow_exceptions=*/false);
    EXPECT_EQ(ours.has_value(), c.decodes) << c.what;
    EXPECT_EQ(!theirs.is_discarded(), c.decodes) << c.what << " (the library)";
    if (ours && !theirs.is_discarded()) {
      EXPECT_EQ(ours->dump(), theirs.dump()) << c.what;
    }
  }
}

TEST(ServerData, RefusesWhatNestsTooDeepOrIsTooLong) {
  struct Case {
    const char* what;
    std::string bytes;
    ServerDataFormat format;
    engine::DecodeLimits limits;
    bool decodes;
  };
  const engine::DecodeLimits standard;
  const Case cases[] = {
      {"arrays at the depth limit", nested(64, '[', ']'), ServerDataFormat::Json, standard, true},
      {"arrays one deeper", nested(65, '[', ']'), ServerDataFormat::Json, standard, false},
      {"objects count as levels too", nested(62, '[', ']', "{\"a\":{}}"), ServerDataFormat::Json, standard, true},
      {"one object too many", nested(63, '[', ']', "{\"a\":{}}"), ServerDataFormat::Json, standard, false},
      {"objects one deeper", "{\"a\":" + nested(64, '[', ']') + "}", ServerDataFormat::Json, standard, false},
      {"a reply with 12000 levels of data", "{\"ret\":0,\"msg\":\"ok\",\"data\":" + nested(12000, '[', ']') + "}",
       ServerDataFormat::Json, standard, false},
      {"MessagePack at the limit", nestedMsgpack(64), ServerDataFormat::MessagePack, standard, true},
      {"MessagePack one deeper", nestedMsgpack(65), ServerDataFormat::MessagePack, standard, false},
      {"JSON at the size limit", "\"" + std::string(8, 'x') + "\"", ServerDataFormat::Json, {64, 10}, true},
      {"JSON one byte over", "\"" + std::string(9, 'x') + "\"", ServerDataFormat::Json, {64, 10}, false},
      {"MessagePack one byte over", engine::msgpackEncode(std::string(10, 'x')), ServerDataFormat::MessagePack,
       {64, 10}, false},
      {"a depth limit of the caller's own", nested(3, '[', ']'), ServerDataFormat::Json, {2, 100}, false},
  };
  for (const Case& c : cases) {
    std::string why;
    std::optional<json> value = decodeServerData(c.bytes, c.format, &why, c.limits);
    EXPECT_EQ(value.has_value(), c.decodes) << c.what;
    if (!c.decodes) {
      EXPECT_FALSE(why.empty()) << c.what;
    }
  }
}

TEST(ServerData, TheDefaultSizeLimitHoldsForLongValues) {
  const std::size_t limit = engine::kMaxServerDataBytes;
  EXPECT_TRUE(decodeJson("\"" + std::string(limit - 2, 'x') + "\"")) << "exactly at the limit";
  EXPECT_FALSE(decodeJson("\"" + std::string(limit - 1, 'x') + "\"")) << "one byte over the limit";
}

}  // namespace
