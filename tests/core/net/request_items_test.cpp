// The request items made from numbers: whole numbers with every digit, ids as the server wrote them.
#include "core/net/request_items.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/net/http_request.h"
#include "core/net/json_access.h"
#include "core/net/request_path_fakes.h"

namespace {

using nlohmann::json;

// A whole double inside the signed 64-bit range is written as an integer. Other values take the
// number text with 14 significant digits, which is why 0.1 + 0.2 comes out as 0.3.
TEST(RequestItems, WholeNumbersGoOutWithEveryDigit) {
  struct Case {
    double value;
    const char* text;
  };
  // The two rows at 2 to the power 63 mark the edge: the negative one is the smallest 64-bit
  // integer and keeps its digits, the positive one is one too large and falls back to the exponent
  // form.
  const Case cases[] = {
      {0, "0"},
      {6, "6"},
      {-3, "-3"},
      {123456789012345.0, "123456789012345"},  // the number text writes 1.2345678901234e+14
      {9007199254740992.0, "9007199254740992"},
      {2.5, "2.5"},
      {0.1 + 0.2, "0.3"},
      {-9223372036854775808.0, "-9223372036854775808"},
      {9223372036854775808.0, "9.2233720368548e+18"},  // past 64 bits: no integer to write
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(requestNumber(c.value), c.text) << c.value;
  // This integer is beyond what a double holds exactly; on a way through double it would become
  // 1234567890123456768.
  EXPECT_EQ(requestNumber(std::int64_t{1234567890123456789}), "1234567890123456789");
  EXPECT_EQ(requestItem("n", 3), "n=3");
  EXPECT_EQ(requestItem("id", 123456789012345.0), "id=123456789012345");
}

TEST(RequestItems, ServerValuesGoOutAsTheServerWroteThem) {
  // The value of "big" fits only an unsigned 64-bit integer. The value of "w" is parsed as
  // floating because of its exponent, but it is whole, so it goes out without one.
  const json record =
      json::parse(R"({"id":1234567890123456789,"big":18446744073709551615,"neg":-1234567890123456789,"f":2.5,"w":1e15,)"
                  R"("t":"x1","z":null,"l":[1]})");
  struct Case {
    const char* field;
    const char* text;
  };
  // A null, a list and an absent field give an empty value, and the item still goes out with its
  // name, as "k=".
  const Case cases[] = {{"id", "1234567890123456789"},
                        {"big", "18446744073709551615"},
                        {"neg", "-1234567890123456789"},
                        {"f", "2.5"},
                        {"w", "1000000000000000"},
                        {"t", "x1"},
                        {"z", ""},
                        {"l", ""},
                        {"absent", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(requestItem("k", record, c.field), std::string("k=") + c.text) << c.field;
    // An absent field has no value to pass on directly, so that row is checked through requestItem
    // alone.
    if (const json* m = jsonx::member(record, c.field)) {
      EXPECT_EQ(requestValue(*m), c.text) << c.field;
    }
  }
  EXPECT_EQ(jsonx::textOrNumber(record, "id"), "1234567890123456789") << "an id read as text keeps its digits";
}

// A 19-digit id through the request path: the body the server gets, and the signed text, hold it digit for digit.
TEST(RequestItems, ANineteenDigitIdCrossesTheRequestPathExactly) {
  reqtest::PathRig rig;
  const json record = json::parse(R"({"id":1234567890123456789})");
  std::vector<std::string> items{requestItem("id", record, "id"), "num=1"};
  rig.path->send("item/sell", items, [](const json&) {});
  // The assertion ends the test here if nothing was posted, before posts[0] is read.
  ASSERT_EQ(rig.transport.posts.size(), 1u);
  const std::string& body = rig.transport.posts[0].body;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // "&" shows that the id ends after its last digit.
  EXPECT_EQ(body.rfind("id=1234567890123456789&", 0), 0u) << body;
  // The fake signature is the hex of the text it was given, so finding this hex in the body proves
  // that the signed text held the same digits, followed by the items the path adds.
  EXPECT_NE(body.find(reqtest::fakeSignature("item/sell", "id=1234567890123456789&num=1&request_num=1&token=")),
            std::string::npos)
      << body;
}

}  // namespace
