/*
 * Holds decodeServerData to three rules: JSON reads as the nlohmann library reads it, data too
 * deep or too long is refused with a reason, and reading a long array in pieces changes neither
 * value nor refusal. Most tests are tables whose rows are decoded and then compared by dumped text
 * with a second reading of the same input. DecodeLimits steers the decoder: it sets depth, size
 * and the point where pieces begin, and carries a pointer to a counter. That counter is needed
 * because a correct result looks the same whichever way it was read.
 */
#include "engine/net/server_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/net/msgpack_codec.h"

namespace {

using engine::decodeServerData;
using engine::ServerDataFormat;
using nlohmann::json;

// For tests that need just the value or its absence: no reason is asked for, and the limits are
// the standing ones unless given.
std::optional<json> decodeJson(const std::string& text, const engine::DecodeLimits& limits = {}) {
  return decodeServerData(text, ServerDataFormat::Json, nullptr, limits);
}

// nested(2, '[', ']', "1") gives [[1]]. With no inner text the innermost pair is empty but still
// counts as a level; levels inside inner come on top of depth.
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
  // Texts holding a NUL are built with an explicit length, since the constructor from a plain
  // literal would stop at the NUL and test something shorter. The number rows show that the two
  // ends differ: too small rounds to 0 and decodes, too large is refused.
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
    // With exceptions off, the library reports a refusal as a discarded value. Each side is then
    // checked against the table on its own, so a failure tells which of the two changed.
    json theirs = json::parse(c.text, nullptr, /*allow_exceptions=*/false);
    EXPECT_EQ(ours.has_value(), c.decodes) << c.what;
    EXPECT_EQ(!theirs.is_discarded(), c.decodes) << c.what << " (the library)";
    if (ours && !theirs.is_discarded()) {
      // Dumped text is stricter than ==, which takes 1 and 1.0, or 0.0 and -0.0, as equal. The row
      // "[-1e-400]" needs this to check that the sign is kept.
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
  // Arrays and objects share one count: 62 arrays around {"a":{}} make 62 + 2 = 64 levels and
  // pass, 63 make 65 and fail. In limits such as {64, 10} the depth comes first, then the bytes.
  // Eight letters and two quotes are exactly 10 bytes; as MessagePack, ten letters and a one-byte
  // header are 11.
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
      {"MessagePack one byte over",
       engine::msgpackEncode(std::string(10, 'x')),
       ServerDataFormat::MessagePack,
       {64, 10},
       false},
      {"a depth limit of the caller's own", nested(3, '[', ']'), ServerDataFormat::Json, {2, 100}, false},
  };
  for (const Case& c : cases) {
    std::string why;
    std::optional<json> value = decodeServerData(c.bytes, c.format, &why, c.limits);
    EXPECT_EQ(value.has_value(), c.decodes) << c.what;
    // A refusal must say why, but the wording is left open here.
    if (!c.decodes) {
      EXPECT_FALSE(why.empty()) << c.what;
    }
  }
}

TEST(ServerData, TheDefaultSizeLimitHoldsForLongValues) {
  // The quotes count towards the size, so limit - 2 letters fill it exactly and limit - 1 go one
  // byte over.
  const std::size_t limit = engine::kMaxServerDataBytes;
  EXPECT_TRUE(decodeJson("\"" + std::string(limit - 2, 'x') + "\"")) << "exactly at the limit";
  EXPECT_FALSE(decodeJson("\"" + std::string(limit - 1, 'x') + "\"")) << "one byte over the limit";
}

// Long arrays are read in pieces on several threads. Every piece boundary that can be guessed wrongly (a comma in
// a string, elements that are arrays, a fault inside a piece, text after the array) must leave the value and the
// refusal, offset included, exactly as one thread reads them.
engine::DecodeLimits inPieces(std::size_t* counted) {
  // Depth and size limits keep their defaults. With both byte thresholds at 1, texts of a few
  // dozen bytes already reach the splitting code.
  engine::DecodeLimits limits;
  limits.parallelArrayBytes = 1;  // every array of two elements or more goes on in pieces
  limits.parallelPieceBytes = 1;
  limits.parallelThreads = 3;
  // The decoder writes through this pointer, so the caller's counter must outlive the decode.
  limits.arraysReadInPieces = counted;
  return limits;
}

engine::DecodeLimits alone() {
  engine::DecodeLimits limits;
  // No text can reach this length, so the array is never split.
  limits.parallelArrayBytes = std::numeric_limits<std::size_t>::max();
  return limits;
}

// rows(3, "1") gives [1,1,1], and a count of 0 gives [].
std::string rows(int count, const std::string& row) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += std::string(i ? "," : "") + row;
  return out + "]";
}

TEST(ServerData, AnArrayReadInPiecesIsTheArrayReadAlone) {
  struct Case {
    const char* what;
    std::string text;
    // Whether the pieces must fit together, must not (the reading goes on alone), or may either way.
    enum { yes, no, either } inPieces;
  };
  // Most places where a piece could start lie inside this long string, and the {} between the two
  // runs looks just like an element between commas.
  const std::string commas(400, ',');
  // The last column is about the route and not the verdict: "text after the document" is refused,
  // yet its array was already read in pieces by then. Rows of plain numbers stay with one thread
  // however many there are. Where strings imitate element borders all through the text, the route
  // may go either way and just the result is checked.
  const Case cases[] = {
      {"rows of objects", rows(40, R"({"id":1001,"name":"sword","lv":[1,2]})"), Case::yes},
      {"a table among others", R"({"a":[1,2],"prop":)" + rows(40, R"({"id":7, "t" : "x"})") + R"(,"z":[{"q":1}]})",
       Case::yes},
      {"rows that are arrays", rows(40, "[1,[2,3],{\"a\":[]}]"), Case::yes},
      {"white space around the commas", rows(40, " \n{\"a\" : 1}\t"), Case::yes},
      {"strings full of commas and braces", rows(20, R"({"s":",{},{},{\",{\"},{}\\",",{":"{,}"})"), Case::either},
      {"one string holding most of the text", "[{\"a\":1},{\"s\":\"" + commas + "{}" + commas + "\"},{\"b\":2}]",
       Case::no},
      {"repeated names in a row keep the last", rows(30, R"({"a":1,"a":2})"), Case::yes},
      {"a bad number deep in the array", rows(20, R"({"a":1})").insert(100, R"({"b":01},)"), Case::no},
      {"a missing comma", rows(20, R"({"a":1})").insert(50, R"({"c":3} )"), Case::no},
      {"a comma before the end", rows(20, R"({"a":1})").insert(1 + 20 * 7 + 19 - 1, ","), Case::no},
      {"an array cut short", rows(20, R"({"a":1})").substr(0, 100), Case::no},
      {"text after the document", rows(20, R"({"a":1})") + "x", Case::yes},
      {"a NUL after some rows", rows(20, R"({"a":1})").insert(60, std::string("\0", 1)), Case::no},
      {"nesting past the limit inside a row", rows(10, "{\"a\":1}").insert(30, nested(70, '[', ']') + ","), Case::no},
      {"scalars stay with one thread", rows(200, "12345"), Case::no},
  };
  for (const Case& c : cases) {
    // Starts at 0 for each row, so a count from an earlier row cannot pass for this one.
    std::size_t counted = 0;
    std::string whyPieces, whyAlone;
    std::optional<json> pieces = decodeServerData(c.text, ServerDataFormat::Json, &whyPieces, inPieces(&counted));
    std::optional<json> single = decodeServerData(c.text, ServerDataFormat::Json, &whyAlone, alone());
    // Must be an ASSERT: the code below looks at single alone and then dereferences both.
    ASSERT_EQ(pieces.has_value(), single.has_value()) << c.what;
    if (single) {
      EXPECT_EQ(pieces->dump(), single->dump()) << c.what;
      // Comparing with the library as well catches a mistake that both routes share. json::parse
      // throws on bad text, so it may run just where the decode succeeded.
      EXPECT_EQ(pieces->dump(), json::parse(c.text).dump()) << c.what;
    } else {
      // The reasons must match word for word, so a fault met inside a piece has to be reported as
      // the single thread reports it.
      EXPECT_EQ(whyPieces, whyAlone) << c.what;
    }
    if (c.inPieces != Case::either) {
      EXPECT_EQ(counted > 0, c.inPieces == Case::yes) << c.what;
    }
  }
}

// With the standing limits a document of a long table reads in pieces, and as the library reads it.
TEST(ServerData, ALongTableReadsInPiecesAsTheLibraryReadsIt) {
  std::string props = "[";
  // Each row holds the string "b,{c}", whose comma and brace look like the start of a new element.
  // std::to_string writes the price with six decimals, such as 1.500000, so it reads as a float.
  for (int i = 0; i < 9000; ++i)
    props += std::string(i ? "," : "") + R"({"id":)" + std::to_string(100000 + i) + R"(,"name":"item )" +
             std::to_string(i) + R"(","price":)" + std::to_string(i * 1.5) + R"(,"tags":["a","b,{c}"]})";
  props += "]";
  const std::string text = R"({"hero":[{"id":1}],"prop":)" + props + R"(,"wings":[{"lv":1,"role":2}]})";
  // If the thresholds are raised past this text, the test fails here and not with a puzzling count
  // below.
  ASSERT_GT(text.size(), engine::kParallelArrayBytes + 4 * engine::kParallelPieceBytes);
  std::size_t counted = 0;
  engine::DecodeLimits limits;
  limits.arraysReadInPieces = &counted;
  std::optional<json> value = decodeServerData(text, ServerDataFormat::Json, nullptr, limits);
  ASSERT_TRUE(value);
  // Exactly one: "hero", "wings" and the small "tags" arrays are too short to be split, so just
  // "prop" counts.
  EXPECT_EQ(counted, 1u);
  EXPECT_EQ(value->dump(), json::parse(text).dump());
  EXPECT_EQ((*value)["prop"].size(), 9000u);
}

}  // namespace
