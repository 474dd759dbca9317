// The channel table of the login road and the reading of a "game/login" reply, as tables.
#include "login/road/login_channels.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "login/road/login_layer.h"

namespace {

// Checks the parts of the login road that need no scene, run or transport. A platform string picks
// a row of the channel table, and that row decides the items of the login request, the behaviour
// of the login screen and whether a player may buy. Two further tests cover how a reply's code is
// sorted into success, refusal or retry, and how a typed user id becomes a number. Most cases sit
// in tables, and a failure prints the platform or the reply it belongs to.
struct ItemsCase {
  const char* platform;
  std::vector<std::string> extra;  // beyond game, token and platform
};

// An id the table lacks, such as SDK_SOMETHING_NEW, still gets the three common items and no extra
// one.
TEST(LoginChannels, LoginRequestItemsPerChannel) {
  const std::vector<std::string> uid = {"uid=dev-1"};
  const std::vector<std::string> both = {"uid=dev-1", "device_id=dev-1"};
  const ItemsCase cases[] = {
      {"SDK_NONE", {}},
      {"SDK_WEIBO_IOS", both},
      {"SDK_PELLUX_ANDROID", both},
      {"SDK_FENRA_ANDROID", uid},
      {"SDK_BRISKO_ANDROID", uid},
      {"SDK_BRISKO_THIRD", uid},
      {"SDK_WDJ_ANDROID", uid},
      {"SDK_XM_ANDROID", uid},
      {"SDK_COOLPAD_ANDROID", uid},
      {"SDK_QH_ANDROID", {}},
      {"SDK_FENRA_IOS", uid},
      {"SDK_FENRA_VN_IOS", uid},
      {"SDK_FENRA_VN_ANDROID", uid},
      {"SDK_FENRA_TH_IOS", uid},
      {"SDK_FENRA_TH_ANDROID", uid},
      {"SDK_FENRA_XMT_IOS", uid},
      {"SDK_FENRA_XMT_ANDROID", uid},
      {"SDK_XY_IOS", uid},
      {"SDK_BAIDU_ANDROID", uid},
      {"SDK_OPPO_ANDROID", uid},
      {"SDK_ANZHI_ANDROID", uid},
      {"SDK_UC_ANDROID", {}},
      {"SDK_HUAWEI_ANDROID", {}},
      {"SDK_SOMETHING_NEW", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected = {"game=tavul", "token=tok", std::string("platform=") + c.platform};
    // The vectors are compared in order, so the extras must follow the common items. SDK_WEIBO_IOS
    // gives game, token, platform, uid and device_id, in that sequence.
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    // The platform is passed beside the row because a row can serve several ids and the default
    // row has none.
    EXPECT_EQ(gameLoginItems(channelVariant(c.platform), c.platform, "tok", "dev-1"), expected) << c.platform;
  }
}

// The cases fill these fields by position. Nine booleans stand side by side, so a swapped pair
// still compiles and only shows as a failed expectation; a new field needs its column in every
// case.
struct BehaviourCase {
  const char* platform;
  bool developer, switchShown, panel, emptyToken, socialLogout, startFollowsLock, openId, accessToken, guestsNoBuy;
  SwitchAccountAction action;
};

TEST(LoginChannels, ScreenBehaviourPerChannel) {
  using A = SwitchAccountAction;
  const BehaviourCase cases[] = {
      {"SDK_NONE", true, false, false, true, false, false, false, false, false, A::Nothing},
      {"SDK_WEIBO_IOS", false, true, true, true, false, false, false, false, true, A::LoginPanel},
      {"SDK_PELLUX_ANDROID", false, true, false, false, true, false, false, false, false, A::Chooser},
      {"SDK_FENRA_ANDROID", false, true, false, false, false, false, false, false, false, A::LogoutThenChooser},
      {"SDK_BRISKO_THIRD", false, true, false, false, false, false, false, false, false, A::LogoutThenChooser},
      {"SDK_WDJ_ANDROID", false, false, false, false, false, false, false, false, false, A::Chooser},
      {"SDK_XM_ANDROID", false, true, false, false, false, true, false, false, false, A::Chooser},
      {"SDK_COOLPAD_ANDROID", false, true, false, false, false, false, true, true, false, A::Chooser},
      {"SDK_QH_ANDROID", false, true, false, false, false, false, true, false, false, A::Chooser},
      {"SDK_FENRA_IOS", false, true, false, false, false, false, false, false, false, A::Chooser},
      {"SDK_UC_ANDROID", false, true, false, false, false, false, false, false, false, A::Chooser},
  };
  for (const auto& c : cases) {
    const ChannelVariant& v = channelVariant(c.platform);
    EXPECT_EQ(v.developer, c.developer) << c.platform;
    EXPECT_EQ(v.switchAccountShown, c.switchShown) << c.platform;
    EXPECT_EQ(v.loginPanel, c.panel) << c.platform;
    EXPECT_EQ(v.emptyTokenAllowed, c.emptyToken) << c.platform;
    EXPECT_EQ(v.socialLogoutMode, c.socialLogout) << c.platform;
    EXPECT_EQ(v.startFollowsInputLock, c.startFollowsLock) << c.platform;
    EXPECT_EQ(v.keepsOpenId, c.openId) << c.platform;
    EXPECT_EQ(v.keepsAccessToken, c.accessToken) << c.platform;
    EXPECT_EQ(v.guestsCannotBuy, c.guestsNoBuy) << c.platform;
    EXPECT_EQ(v.switchAccount, c.action) << c.platform;
  }
}

// The list of seen ids spans all rows, so a repeat is caught within a row as well as between two
// rows. With a repeat, the row a platform gets would depend on the search order.
TEST(LoginChannels, EveryChannelIdHasOneRowAndTheDefaultComesLast) {
  std::vector<std::string_view> seen;
  for (const auto& row : channelVariants())
    for (auto id : row.ids) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 0) << id;
      seen.push_back(id);
    }
  EXPECT_TRUE(channelVariants().back().ids.empty());
  // The addresses are compared, so the lookup must return the table's own last row and not an
  // equal copy.
  EXPECT_EQ(&channelVariant("not a channel"), &channelVariants().back());
}

// Two things must meet to forbid buying: a row that bars guests and an empty token. SDK_NONE with
// an empty token may buy, and so may Weibo once it has a token.
TEST(LoginChannels, OnlyAWeiboGuestMayNotBuy) {
  EXPECT_FALSE(canBuyWith(channelVariant("SDK_WEIBO_IOS"), ""));
  EXPECT_TRUE(canBuyWith(channelVariant("SDK_WEIBO_IOS"), "weibo-token"));
  EXPECT_TRUE(canBuyWith(channelVariant("SDK_NONE"), ""));
  EXPECT_TRUE(canBuyWith(channelVariant("SDK_UC_ANDROID"), ""));
}

// Only the number 0 is a success and only 9001 to 9004 are refusals; everything else is a retry.
// The value 9001.5 lies inside that range but is no code, so cutting it to an integer would
// wrongly refuse it. A missing, null or text code must not pass for 0.
TEST(LoginReply, CodesDecideHowTheReplyIsTaken) {
  struct Case {
    const char* reply;
    LoginReplyKind kind;
  };
  const Case cases[] = {
      {R"({"ret": 0, "data": {}})", LoginReplyKind::Success},
      {R"({"ret": 9001})", LoginReplyKind::Refused},
      {R"({"ret": 9002})", LoginReplyKind::Refused},
      {R"({"ret": 9003})", LoginReplyKind::Refused},
      {R"({"ret": 9004})", LoginReplyKind::Refused},
      {R"({"ret": 9000})", LoginReplyKind::Retry},
      {R"({"ret": 9005})", LoginReplyKind::Retry},
      {R"({"ret": 9001.5})", LoginReplyKind::Retry},
      {R"({"ret": 1002})", LoginReplyKind::Retry},
      {R"({"ret": -1})", LoginReplyKind::Retry},
      {R"({"msg": "no code"})", LoginReplyKind::Retry},
      {R"({"ret": null})", LoginReplyKind::Retry},
      {R"({"ret": "0"})", LoginReplyKind::Retry},
  };
  for (const auto& c : cases)
    EXPECT_EQ(classifyLoginReply(nlohmann::json::parse(c.reply)), c.kind) << c.reply;
}

// The whole text has to be one finite number, with spaces allowed only around it. Exponent and
// hexadecimal forms count, so 1e3 reads as 1000 and 0x10 as 16.
TEST(LoginReply, TypedUserIdsReadAsNumbers) {
  EXPECT_EQ(readNumber("12"), 12);
  EXPECT_EQ(readNumber("  7 "), 7);
  EXPECT_EQ(readNumber("1e3"), 1000);
  EXPECT_EQ(readNumber("0x10"), 16);
  EXPECT_EQ(readNumber("-3.5"), -3.5);
  EXPECT_FALSE(readNumber(""));
  EXPECT_FALSE(readNumber("   "));
  // A parser that stops at the first bad character would accept this as 12.
  EXPECT_FALSE(readNumber("12a"));
  EXPECT_FALSE(readNumber("abc"));
  // The C library's own number parsing accepts inf and nan, so a successful parse alone is not
  // enough.
  EXPECT_FALSE(readNumber("inf"));
  EXPECT_FALSE(readNumber("nan"));
  EXPECT_FALSE(readNumber("1 2"));
}

}  // namespace
