// The reply reader and the accessors for values from server data: result codes, the "ok" rule, the payload, the
// text-or-number values and integers that must fit the type they are read into.
#include "core/net/reply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using nlohmann::json;

// Success asks for a code that is the number zero. Confirmation asks in addition for a message
// spelled exactly "ok", so "OK", null or a missing message leave a reply that succeeded but is not
// confirmed.
TEST(Reply, ReadsTheResultCodeAndTheMessage) {
  struct Case {
    const char* envelope;
    bool succeeded;
    bool confirmed;
    bool hasCode;
    const char* codeText;
  };
  // The code's type counts, not just its text: the number 0 and the string "0" both give the code
  // text "0", yet the string fails. A null code still counts as present and reads "null", while a
  // missing code, or an envelope that is an array, gives no code and an empty text.
  const Case cases[] = {
      {R"({"ret":0,"msg":"ok","data":{}})", true, true, true, "0"},
      {R"({"ret":0.0,"msg":"ok"})", true, true, true, "0"},
      {R"({"ret":0,"msg":"OK"})", true, false, true, "0"},
      {R"({"ret":0})", true, false, true, "0"},
      {R"({"ret":0,"msg":null})", true, false, true, "0"},
      {R"({"ret":7,"msg":"ok"})", false, false, true, "7"},
      {R"({"ret":"0","msg":"ok"})", false, false, true, "0"},
      {R"({"ret":null,"msg":"ok"})", false, false, true, "null"},
      {R"({"msg":"ok"})", false, false, false, ""},
      {R"([0])", false, false, false, ""},
  };
  for (const Case& c : cases) {
    const json envelope = json::parse(c.envelope);
    // The envelope is a named local because the reply hands out references into it, so it has to
    // outlive the reply.
    const Reply r(envelope);
    EXPECT_EQ(r.succeeded(), c.succeeded) << c.envelope;
    EXPECT_EQ(r.confirmed(), c.confirmed) << c.envelope;
    EXPECT_EQ(r.hasCode(), c.hasCode) << c.envelope;
    EXPECT_EQ(r.codeText(), c.codeText) << c.envelope;
  }
  const json quit = json::parse(R"({"ret":501})");
  EXPECT_TRUE(Reply(quit).codeIs(501));
  EXPECT_EQ(Reply(quit).code(), 501);
}

TEST(Reply, HandsOutThePayloadWithoutCopyingIt) {
  const json envelope = json::parse(R"({"ret":0,"data":{"n":3,"t":"x","id":12,"list":[1],"rec":{"a":1}}})");
  const Reply r(envelope);
  // This compares addresses, not values: a payload copied out of the envelope would be equal to it
  // but would fail here.
  EXPECT_EQ(&r.payload(), &envelope.at("data"));
  EXPECT_EQ(r.numberOr("n"), 3);
  EXPECT_EQ(r.integerOr<int>("n", -1), 3);
  EXPECT_EQ(r.text("t"), "x");
  // The id is a number in the envelope and is read as text, which suits callers that only pass an
  // id on.
  EXPECT_EQ(r.textOrNumber("id"), "12");
  EXPECT_EQ(r.array("list").size(), 1u);
  EXPECT_EQ(&r.object("rec"), &envelope.at("data").at("rec"));
  // No payload, or one that is no object: every field reads as absent.
  for (const char* e : {R"({"ret":0})", R"({"ret":0,"data":null})", R"({"ret":0,"data":[1,2]})"}) {
    // The three envelopes have no payload, a null one and a list. A lookup by name in any of them
    // must give the default and not throw.
    const json other = json::parse(e);
    const Reply empty(other);
    EXPECT_EQ(empty.numberOr("n", 9), 9) << e;
    EXPECT_EQ(empty.text("t"), "") << e;
    EXPECT_TRUE(empty.array("list").empty()) << e;
  }
  // The parsed temporary lives to the end of the full expression, so the reply may look into it
  // within this one statement.
  EXPECT_TRUE(Reply(json::parse(R"({"ret":0})")).payload().is_null());
}

TEST(JsonAccess, TextOrNumber) {
  // The number n needs more than 32 bits, so a read through a plain int would change its digits.
  const json record = json::parse(R"({"s":"abc","n":123456789012,"f":2.5,"b":true,"z":null,"o":{}})");
  // Strings and numbers have a text. A boolean, a null, an object and an absent name all read as
  // the empty string.
  const std::pair<const char*, const char*> cases[] = {{"s", "abc"}, {"n", "123456789012"}, {"f", "2.5"}, {"b", ""},
                                                       {"z", ""},    {"o", ""},            {"absent", ""}};
  for (const auto& [key, text] : cases) EXPECT_EQ(jsonx::textOrNumber(record, key), text) << key;
  EXPECT_EQ(jsonx::textOrNumber(json(7)), "7");
  // Asking a list for a named member gives the empty text and does not throw.
  EXPECT_EQ(jsonx::textOrNumber(json::array(), "s"), "");
}

// A fraction is cut toward zero first and the range is checked on what is left. What does not fit,
// or is no number, gives no value.
TEST(JsonAccess, IntegersFitTheirTypeOrTakeTheCallersDefault) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    json value;
    std::optional<int> asInt;
    std::optional<std::int64_t> asInt64;
  };
  // Both edges of each range are here. 2147483647.5 is cut to 2147483647 and fits an int, while
  // 2147483648.0 does not. 9223372036854775808.0 is one past the largest 64-bit integer, and that
  // largest integer turned into a double rounds up to the same number, so a "<=" test against it
  // would let the value through.
  const Case cases[] = {
      {0, 0, 0},
      {7, 7, 7},
      {-7, -7, -7},
      {3.9, 3, 3},
      {-3.9, -3, -3},
      {2147483647, 2147483647, 2147483647},
      {2147483647.5, 2147483647, 2147483647},
      {2147483648.0, std::nullopt, 2147483648},
      {-2147483648.0, -2147483647 - 1, -2147483648},
      {-2147483649.0, std::nullopt, -2147483649},
      {4294967296.0, std::nullopt, 4294967296},
      {std::numeric_limits<std::int64_t>::max(), std::nullopt, std::numeric_limits<std::int64_t>::max()},
      {std::numeric_limits<std::uint64_t>::max(), std::nullopt, std::nullopt},
      {9223372036854775808.0, std::nullopt, std::nullopt},
      {1e10, std::nullopt, 10000000000},
      {1e300, std::nullopt, std::nullopt},
      {-1e300, std::nullopt, std::nullopt},
      {kNaN, std::nullopt, std::nullopt},
      {kInf, std::nullopt, std::nullopt},
      {-kInf, std::nullopt, std::nullopt},
      {"5", std::nullopt, std::nullopt},
      {true, std::nullopt, std::nullopt},
      {nullptr, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The dump in the message shows NaN and the infinities as null, since JSON has no text for
    // them.
    EXPECT_EQ(jsonx::integer<int>(c.value), c.asInt) << c.value.dump();
    EXPECT_EQ(jsonx::integer<std::int64_t>(c.value), c.asInt64) << c.value.dump();
    // No row converts to -99, so getting it back can only mean that the default was taken.
    EXPECT_EQ(jsonx::integerOr<int>(json{{"k", c.value}}, "k", -99), c.asInt.value_or(-99)) << c.value.dump();
    // The overload that takes a plain double is tried on the floating rows alone, because
    // get<double>() throws on a row such as the string.
    if (c.value.is_number_float()) {
      EXPECT_EQ(jsonx::integerOr<int>(c.value.get<double>(), -99), c.asInt.value_or(-99)) << c.value.dump();
    }
  }
  // A negative number must give no value instead of wrapping round to 4294967295.
  EXPECT_EQ(jsonx::integer<unsigned>(json(-1)), std::nullopt);
  EXPECT_EQ(jsonx::integer<unsigned>(json(4294967295.0)), 4294967295u);
  EXPECT_EQ(jsonx::integer<std::uint8_t>(json(256)), std::nullopt);
  EXPECT_EQ(jsonx::integerOr<int>(json::object(), "absent", 5), 5);
}

// A handler that writes into a map or a list the server sent as the other kind's empty value must not throw.
TEST(JsonAccess, EnsureTakesAnEmptyContainerOfTheOtherKindAsTheOneAskedFor) {
  // The first two members hold the empty container of the wrong kind; "full" and "text" hold
  // content that a conversion would lose.
  json doc = {{"map", json::array()}, {"list", json::object()}, {"full", {1}}, {"text", "x"}};
  // The pointer leads into the document itself, so what is written through it must show up in doc.
  json* map = jsonx::ensureObject(doc, "map");
  ASSERT_NE(map, nullptr);
  (*map)["7"] = 3;
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(doc["map"], (json{{"7", 3}}));
  json* list = jsonx::ensureArray(doc, "list");
  ASSERT_NE(list, nullptr);
  list->push_back(1);
  EXPECT_EQ(doc["list"], json({1}));
  EXPECT_EQ(jsonx::ensureObject(doc, "full"), nullptr) << "a list with members stays as it is";
  EXPECT_EQ(jsonx::ensureArray(doc, "text"), nullptr);
  // The refused call must also leave the list untouched, not merely return null.
  EXPECT_EQ(doc["full"], json({1}));
}

// An empty result lets a caller tell a missing number from a zero. The 2.5 is cut to 2, but the
// string "4" is not converted, and 1e30 is too large for an int.
TEST(Reply, AnIntegerMemberIsThereOnlyWhenItIsANumberInRange) {
  const json envelope = json::parse(R"({"ret":0,"data":{"n":4,"f":2.5,"t":"4","z":null,"big":1e30}})");
  const Reply r(envelope);
  EXPECT_EQ(r.integer<int>("n"), 4);
  EXPECT_EQ(r.integer<int>("f"), 2);
  EXPECT_EQ(r.integer<int>("t"), std::nullopt);
  EXPECT_EQ(r.integer<int>("z"), std::nullopt);
  EXPECT_EQ(r.integer<int>("absent"), std::nullopt);
  EXPECT_EQ(r.integer<int>("big"), std::nullopt);
}

}  // namespace
