/*
 * Pins the exact bytes the MessagePack encoder puts out, the forms the decoder reads or refuses,
 * and the two-byte length put before a frame. The tables hold bytes as hex text: hex() turns
 * encoder output into that text and unhex() turns table text into decoder input, so each direction
 * is held to fixed bytes and not just to the other. A round trip alone would not do, since the
 * decoder reads forms, such as uint8 and str8, that the encoder is expected not to write.
 */
#include "engine/net/msgpack_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;

// The loop variable is unsigned because a plain char may be negative from 0x80 up, and c >> 4
// would then index before the digit table. 0xd1 gives d[13] and d[1], so "d1".
std::string hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Takes two digits at a time, so "83c0" gives the bytes 0x83 and 0xc0. Writing the bound as i + 1
// < size() keeps empty text from wrapping below zero and drops an odd last digit. A pair that
// holds no hex number makes std::stoi throw.
std::string unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// The C++ type of the literal picks the JSON kind: 0 is a signed integer, uint64_t{300} an
// unsigned one and 3.0 a float. Changing a literal's type therefore changes which encoder path a
// row tests.
struct WireCase {
  json value;
  std::string bytes;  // hex
};

class MsgpackWireForms : public ::testing::TestWithParam<WireCase> {};

// The whole output is compared, so a stray extra byte fails as well as a wrong one.
TEST_P(MsgpackWireForms, EncodesTheChatForm) {
  EXPECT_EQ(hex(engine::msgpackEncode(GetParam().value)), GetParam().bytes);
}

// The rows sit on both sides of each width change. Non-negative numbers also use the signed forms:
// 128 no longer fits int8, so it goes out as int16, d1 0080, and not as uint8. Downwards, -32 is
// the last one-byte value (e0), and -33 needs d0 with 0xdf, which is 223 - 256.
INSTANTIATE_TEST_SUITE_P(
    Numbers, MsgpackWireForms,
    ::testing::Values(WireCase{0, "00"}, WireCase{127, "7f"}, WireCase{128, "d10080"}, WireCase{255, "d100ff"},
                      WireCase{32767, "d17fff"}, WireCase{32768, "d200008000"}, WireCase{2147483647, "d27fffffff"},
                      WireCase{2147483648LL, "d30000000080000000"}, WireCase{json(uint64_t{300}), "d1012c"},
                      WireCase{-1, "ff"}, WireCase{-32, "e0"}, WireCase{-33, "d0df"}, WireCase{-128, "d080"},
                      WireCase{-129, "d1ff7f"}, WireCase{-32768, "d18000"}, WireCase{-32769, "d2ffff7fff"},
                      WireCase{-2147483649LL, "d3ffffffff7fffffff"}, WireCase{1.5, "cb3ff8000000000000"},
                      WireCase{-0.25, "cbbfd0000000000000"},
                      // a game number held as a double but whole goes out as an integer
                      WireCase{3.0, "03"}, WireCase{40000.0, "d200009c40"}, WireCase{nullptr, "c0"},
                      WireCase{true, "c3"}, WireCase{false, "c2"}));

// A short string keeps its length in the low five bits of the first byte: 0xa0 + 31 = 0xbf is the
// last that fits. From 32 on, the header is da and a big-endian 16-bit length, 0x0020 for 32.
INSTANTIATE_TEST_SUITE_P(Strings, MsgpackWireForms,
                         ::testing::Values(WireCase{"", "a0"}, WireCase{"hi", "a26869"},
                                           WireCase{std::string(31, 'a'), "bf" + hex(std::string(31, 'a'))},
                                           // 32 bytes: str16, never str8
                                           WireCase{std::string(32, 'a'), "da0020" + hex(std::string(32, 'a'))},
                                           WireCase{std::string(255, 'b'), "da00ff" + hex(std::string(255, 'b'))}));

// 65535 is 0xffff, the last length two bytes can hold; 65536 needs four, 00010000. Just the header
// is cut out, three bytes for str16 and five for str32, so a failure does not print the whole
// string.
TEST(MsgpackCodec, LongStringsTakeStr16ThenStr32) {
  EXPECT_EQ(hex(engine::msgpackEncode(std::string(65535, 'x')).substr(0, 3)), "daffff");
  EXPECT_EQ(hex(engine::msgpackEncode(std::string(65536, 'x')).substr(0, 5)), "db00010000");
}

TEST(MsgpackCodec, ChatMessageRoundTripKeepsKinds) {
  json msg = {{"id", 103},         {"clid", 3},   {"s", "hello wörld"},
              {"toUid", 1234567},  {"rate", 0.5}, {"params", {1, "x", nullptr}},
              {"history", nullptr}};
  std::string bytes = engine::msgpackEncode(msg);
  // 0x87 is 0x80 with the entry count 7 in the low bits. Without the cast, a signed char would
  // compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x87) << "a fixmap of 7 entries";
  auto back = engine::msgpackDecode(bytes);
  ASSERT_TRUE(back.has_value());
  // This has to stand before the [] lookups below: on a non-const object, [] adds a missing key as
  // null, while the comparison still sees it missing. It does not settle number kinds, since 103
  // and 103.0 compare equal, so those are checked separately.
  EXPECT_EQ(*back, msg);
  EXPECT_TRUE((*back)["id"].is_number_integer());
  EXPECT_TRUE((*back)["rate"].is_number_float());
  EXPECT_TRUE((*back)["history"].is_null()) << "nil stays null, distinct from absent";
  EXPECT_TRUE(back->contains("history"));
  EXPECT_FALSE(back->contains("phis"));
}

// The name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits or underscores.
struct DecodeCase {
  const char* name;
  std::string bytes;  // hex
  json expect;
};

class MsgpackDecodeForms : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(MsgpackDecodeForms, ReadsEveryForm) {
  auto v = engine::msgpackDecode(unhex(GetParam().bytes));
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, GetParam().expect);
  // Equality alone would accept an unsigned 255 for a signed one, or 1 for 1.0, because the JSON
  // library compares numbers across kinds.
  EXPECT_EQ(v->type(), GetParam().expect.type());
}

// Unsigned wire forms must come out as signed integers. Scalar keys become text: in "scalarKeys",
// 83 opens three pairs, c0 becomes "null", c3 "true" and ff "-1". The "ext" row is a whole
// one-byte extension (d4, type 01, data 00) and reads as null.
INSTANTIATE_TEST_SUITE_P(Forms, MsgpackDecodeForms,
                         ::testing::Values(DecodeCase{"uint8", "ccff", json(int64_t{255})},
                                           DecodeCase{"uint16", "cd0100", json(int64_t{256})},
                                           DecodeCase{"str8", "d9026869", json("hi")},
                                           DecodeCase{"float32", "ca3fc00000", json(1.5)},
                                           DecodeCase{"bin8", "c4026869", json("hi")},
                                           DecodeCase{"intKeys", "8101a161", json{{"1", "a"}}},
                                           DecodeCase{"scalarKeys", "83c0a161c3a162ff01",
                                                      json{{"null", "a"}, {"true", "b"}, {"-1", 1}}},
                                           DecodeCase{"array16", "dc0002c0c3", json::array({nullptr, true})},
                                           DecodeCase{"ext", "d40100", json(nullptr)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike the tables above, bytes is raw here and not hex, so a row can join unhex() output with
// long runs of one byte.
struct BadCase {
  const char* name;
  std::string bytes;
};

class MsgpackRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(MsgpackRejects, BrokenInputIsNoValue) { EXPECT_FALSE(engine::msgpackDecode(GetParam().bytes).has_value()); }

// "truncatedMap" promises two pairs and holds one; "trailingBytes" is two complete values where
// one call must use up all the input. The key rows are complete in structure, so just the key rule
// can refuse them: in "nestedMapKeys" each of eight maps is the key of the one around it, the
// innermost is {1: 1}, and the seven last bytes are the values of the outer seven.
INSTANTIATE_TEST_SUITE_P(Cases, MsgpackRejects,
                         ::testing::Values(BadCase{"empty", ""}, BadCase{"truncatedMap", unhex("82a16101")},
                                           BadCase{"trailingBytes", unhex("0101")},
                                           // an array header that claims four billion elements must not be believed
                                           BadCase{"hugeArrayHeader", unhex("ddffffffff")},
                                           BadCase{"hugeStrHeader", unhex("dbffffffff61")},
                                           BadCase{"tooDeep", std::string(100, '\x91') + '\x00'},
                                           BadCase{"reservedByte", unhex("c1")},
                                           // a key that is itself a map or list has no key text; written out
                                           // as JSON, each nesting level of it doubled the escapes, so a short
                                           // frame became gigabytes
                                           BadCase{"arrayKey", unhex("81910102")},
                                           BadCase{"mapKey", unhex("8181a16101a162")},
                                           BadCase{"nestedMapKeys", std::string(8, '\x81') + unhex("0101") +
                                                                        std::string(7, '\x01')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MsgpackFrame, LengthPrefixIsBigEndianSignedAndBounded) {
  auto f = engine::frameWithLength(std::string(300, 'z'));
  ASSERT_TRUE(f.has_value());
  // The prefix counts the payload and not itself: 300 is 0x012c, and the frame is 300 + 2 bytes
  // long.
  EXPECT_EQ(hex(f->substr(0, 2)), "012c");
  EXPECT_EQ(f->size(), 302u);
  EXPECT_EQ(engine::readFrameLength(*f), 300);

  // 32767 is the largest signed 16-bit length. A prefix for 32768 would read back as -32768, so
  // framing has to refuse it.
  EXPECT_TRUE(engine::frameWithLength(std::string(32767, 'a')).has_value());
  EXPECT_FALSE(engine::frameWithLength(std::string(32768, 'a')).has_value());

  // With fewer than two bytes there is no length yet, which must stay distinct from a length of 0.
  EXPECT_FALSE(engine::readFrameLength("").has_value());
  EXPECT_FALSE(engine::readFrameLength("\x01").has_value());
  // Negative lengths are handed back as they are, so a caller has to check the sign before using
  // one as a size.
  EXPECT_EQ(engine::readFrameLength(unhex("8000")), -32768);
  EXPECT_EQ(engine::readFrameLength(unhex("ffff")), -1);
}

}  // namespace
