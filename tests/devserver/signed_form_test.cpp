/*
 * Checks signed request bodies from the smallest part upward: percent-coding, the HMAC signature,
 * then whole bodies. A built body goes through parseSignedBody into a form, whose items and sig
 * verifySignature then checks against a key and an interface. Reading and verifying are separate
 * steps, so a forged body may parse well and still fail the second.
 */
#include "devserver/signed_form.h"

#include <gtest/gtest.h>

namespace devserver {
namespace {

TEST(PercentCoding, EncodesAllButUnreservedAndDecodesBack) {
  struct Case {
    std::string plain;
    std::string encoded;
  };
  const Case cases[] = {
      {"abcXYZ019-._~", "abcXYZ019-._~"},
      {"a b", "a%20b"},
      {"x&y=z+1", "x%26y%3Dz%2B1"},
      {"\xC3\xA9", "%C3%A9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percentEncode(c.plain), c.encoded) << c.plain;
    EXPECT_EQ(percentDecode(c.encoded), c.plain) << c.encoded;
  }
}

TEST(PercentCoding, PlusIsALiteralPlusAndBadEscapesAreRefused) {
  EXPECT_EQ(percentDecode("a+b"), "a+b");
  EXPECT_EQ(percentDecode("%2b%2B"), "++");
  // An escape needs two hex digits; none, one or a wrong one refuses the whole text, even after a
  // good start such as "abc".
  for (const char* bad : {"%", "%4", "%zz", "abc%g1"}) EXPECT_FALSE(percentDecode(bad)) << bad;
}

TEST(Signature, IsLowerHexHmacOverInterfaceNewlineAndItems) {
  // RFC 4231 test case 2 of HMAC-SHA256.
  EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(requestSignature("k", "user/info", "request_num=1&token=T"),
            hmacSha256Hex("k", "user/info\nrequest_num=1&token=T"));
  // An empty key still gives a full signature: 32 bytes of SHA-256 make 64 hex digits.
  EXPECT_EQ(hmacSha256Hex("", "x").size(), 64u);
}

TEST(SignedBody, BuiltBodyParsesAndVerifies) {
  std::string body = buildSignedBody("key", "equip/strengthen", {"token=T&x", "id=5", "request_num=12"});
  auto form = parseSignedBody(body);
  ASSERT_TRUE(form);
  // The builder sorts the items, so token, id, request_num come back as id, request_num, token;
  // sig is kept apart and is not one of the three.
  ASSERT_EQ(form->items.size(), 3u);
  EXPECT_EQ(form->items[0].first, "id");
  EXPECT_EQ(form->items[2].second, "T&x");
  EXPECT_TRUE(verifySignature("key", "equip/strengthen", *form));
  EXPECT_FALSE(verifySignature("other", "equip/strengthen", *form));
  EXPECT_FALSE(verifySignature("key", "equip/refine", *form));
  EXPECT_EQ(formValue(*form, "request_num"), "12");
  EXPECT_FALSE(formValue(*form, "absent"));
}

TEST(SignedBody, SignatureCoversTheUnencodedValues) {
  // A typed text with "&", "=" and "+" must arrive unchanged and be signed in its plain form.
  std::string text = "a&b=c+d e";
  std::string body = buildSignedBody("", "user/signmsg", {"msg=" + text, "request_num=3"});
  auto form = parseSignedBody(body);
  ASSERT_TRUE(form);
  EXPECT_EQ(formValue(*form, "msg"), text);
  EXPECT_EQ(form->sig, requestSignature("", "user/signmsg", "msg=" + text + "&request_num=3"));
  EXPECT_TRUE(verifySignature("", "user/signmsg", *form));
}

TEST(SignedBody, TamperedBodiesFailVerification) {
  std::string body = buildSignedBody("key", "pve/fight", {"id=1001", "boss=0", "request_num=4"});
  std::string changedValue = body;
  changedValue.replace(changedValue.find("id=1001"), 7, "id=1002");
  // A genuine signature over boss, id, request_num is put behind the same items in another order.
  // Verification must take the items as received; sorting them first would let this body pass.
  std::string reordered = "id=1001&boss=0&request_num=4&sig=" + parseSignedBody(body)->sig;
  for (const std::string& forged : {changedValue, reordered}) {
    auto form = parseSignedBody(forged);
    ASSERT_TRUE(form);
    EXPECT_FALSE(verifySignature("key", "pve/fight", *form)) << forged;
  }
}

TEST(SignedBody, UnreadableBodiesAreRefused) {
  // In turn: no sig twice, a doubled sig, an empty pair, an empty name, a pair without "=", a bad
  // escape and a trailing "&".
  const char* bad[] = {"", "a=1", "a=1&sig=x&sig=y", "a=1&&sig=x", "=1&sig=x", "a&sig=x", "a=%ZZ&sig=x", "a=1&"};
  for (const char* body : bad) EXPECT_FALSE(parseSignedBody(body)) << body;
  // Reading does not judge the signature, so a sig alone, with no items, is a readable body.
  EXPECT_TRUE(parseSignedBody("sig=abc"));
}

TEST(ConstantTimeEquals, ComparesWholeStrings) {
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(constantTimeEquals("abc", "ab"));
}

}  // namespace
}  // namespace devserver
