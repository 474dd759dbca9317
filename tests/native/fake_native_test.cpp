/*
 * Checks a fake native layer in both directions: the calls made into it and the callbacks it sends
 * to the client. Incoming calls are recorded under their names with their arguments, and its
 * answers come from fields a test can set. Outgoing callbacks pass through the slots of
 * native::client(), which the fixture fills with functions that write one text line each into a
 * shared list, so content and order are compared together. A constructed fake also takes over what
 * native::platform() and native::helper() return until it is destroyed, which the nesting test
 * follows step by step.
 */
#include "native/fake_native.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using native::FakeNative;

// The slots are process-wide and their functions capture this fixture, so they must be emptied
// before it is destroyed. Each test gets a new fixture and with it a new fake and an empty list.
class FakeNativeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the whole slot table first, so a slot that is not filled below is empty and not left
    // over from another test.
    native::client() = {};
    auto& c = native::client();
    // The cast keeps the text short: 40.0 becomes "percent 40", where std::to_string on the double
    // would give "40.000000".
    c.AssetsUpdateSetPercent = [this](double p) { heard.push_back("percent " + std::to_string(static_cast<int>(p))); };
    c.AssetsUpdateSetPercentString = [this](const std::string& t) { heard.push_back("percentText " + t); };
    c.AssetsUpdateSetPackageNumber = [this](int64_t n) { heard.push_back("packages " + std::to_string(n)); };
    c.AssetsUpdateSetCurVersion = [this](int a, int b, int d) {
      heard.push_back("version " + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(d));
    };
    c.AssetsUpdateEvent = [this](int id) { heard.push_back("event " + std::to_string(id)); };
    c.ModulesClear = [this] { heard.push_back("ModulesClear"); };
    // This slot has no parameters, so the listener asks the fake for the user at the moment of the
    // call. The line is right only if the fake stored id, name and friends before calling back.
    c.onFacebookLoginSuccess = [this] {
      heard.push_back("onFacebookLoginSuccess " + fake.getFBUserId() + "/" + fake.getFBUserName() + "/" +
                      fake.getFBFriends());
    };
    c.googleBuySuccess = [this](const std::string& t) { heard.push_back("googleBuySuccess " + t); };
    c.setAppStoreBuyOrderid = [this](const std::string& t) { heard.push_back("AppStoreBuyOrderid " + t); };
    // Null data adds nothing, not even a space, so a bare event reads "Name token=". The token is
    // read during the event, which shows whether it was already in place by then.
    c.raiseEvent = [this](const std::string& n, const nlohmann::json& d) {
      heard.push_back(n + (d.is_null() ? "" : " " + d.dump()) + " token=" + fake.getDeviceToken());
    };
  }
  void TearDown() override { native::client() = {}; }

  FakeNative fake;
  std::vector<std::string> heard;
};

// One row of the call table. The name must be the one the fake records the call under, because it
// is also the lookup key. args lists text arguments only; calls that take JSON or a number expect
// it empty and are checked through data.
struct CallCase {
  const char* name;
  std::function<void(FakeNative&)> call;
  std::vector<std::string> args;
};

// The row order matters: the names are collected while the calls run and are compared with the
// fake's whole record at the end.
TEST_F(FakeNativeTest, RecordsEveryCallWithItsArguments) {
  const std::vector<CallCase> cases = {
      {"getHTTPRequestSignature",
       [](FakeNative& f) { f.getHTTPRequestSignature("user/info", "a=1&b=2"); },
       {"user/info", "a=1&b=2"}},
      {"getURLEncode", [](FakeNative& f) { f.getURLEncode("a b"); }, {"a b"}},
      {"getFinalVersion", [](FakeNative& f) { f.getFinalVersion(); }, {}},
      {"getNoticeId", [](FakeNative& f) { f.getNoticeId(); }, {}},
      {"getNoticeUrl", [](FakeNative& f) { f.getNoticeUrl(); }, {}},
      {"onEnter", [](FakeNative& f) { f.onEnter("http://login/", "1.0.2"); }, {"http://login/", "1.0.2"}},
      {"DownloadApp", [](FakeNative& f) { f.DownloadApp(); }, {}},
      {"getSdkPlatform", [](FakeNative& f) { f.getSdkPlatform(); }, {}},
      {"exitSdk", [](FakeNative& f) { f.exitSdk(); }, {}},
      {"getDeviceID", [](FakeNative& f) { f.getDeviceID(); }, {}},
      {"getDeviceToken", [](FakeNative& f) { f.getDeviceToken(); }, {}},
      {"setDeviceToken", [](FakeNative& f) { f.setDeviceToken("dev"); }, {"dev"}},
      {"setUid", [](FakeNative& f) { f.setUid("tok"); }, {"tok"}},
      {"getDeviceInfomation", [](FakeNative& f) { f.getDeviceInfomation(); }, {}},
      {"showLogin", [](FakeNative& f) { f.showLogin(); }, {}},
      {"logout", [](FakeNative& f) { f.logout(); }, {}},
      {"fbLogin", [](FakeNative& f) { f.fbLogin(); }, {}},
      {"fbLogout", [](FakeNative& f) { f.fbLogout(); }, {}},
      {"getFBUserName", [](FakeNative& f) { f.getFBUserName(); }, {}},
      {"getFBUserId", [](FakeNative& f) { f.getFBUserId(); }, {}},
      {"getFBFriends", [](FakeNative& f) { f.getFBFriends(); }, {}},
      {"fbSendRequest",
       [](FakeNative& f) { f.fbSendRequest("77", "Give me a boos challanger"); },
       {"77", "Give me a boos challanger"}},
      {"sdkExtraFunction",
       [](FakeNative& f) {
         f.sdkExtraFunction({{"eventType", "1"}});
       },
       {}},
      {"showCenter", [](FakeNative& f) { f.showCenter(); }, {}},
      {"openUrl", [](FakeNative& f) { f.openUrl("https://x/"); }, {"https://x/"}},
      {"buy",
       [](FakeNative& f) {
         f.buy({{"productId", "p"}});
       },
       {}},
      {"serverCheckFinished", [](FakeNative& f) { f.serverCheckFinished(42); }, {}},
      {"initGooglePay", [](FakeNative& f) { f.initGooglePay(); }, {}},
      {"setAdjustEvent", [](FakeNative& f) { f.setAdjustEvent("abc123"); }, {"abc123"}},
      {"setTalkingDateEvent", [](FakeNative& f) { f.setTalkingDateEvent("equip_strengthen"); }, {"equip_strengthen"}},
      {"SetTalkingDateAdEvent",
       [](FakeNative& f) { f.SetTalkingDateAdEvent("equip_strengthen"); },
       {"equip_strengthen"}},
  };
  std::vector<std::string> names;
  for (const auto& c : cases) {
    c.call(fake);
    names.push_back(c.name);
    // The result is null when nothing was recorded under that name, so the fatal check comes
    // before args is read. The pointer is used only within this pass, before the next call is
    // recorded.
    const FakeNative::Call* got = fake.last(c.name);
    ASSERT_NE(got, nullptr) << c.name;
    EXPECT_EQ(got->args, c.args) << c.name;
  }
  // Equality with the full list also proves that each call leaves exactly one entry: a method that
  // called another recorded one on the way would add a name here.
  EXPECT_EQ(fake.callNames(), names);
  EXPECT_EQ(fake.last("sdkExtraFunction")->data, (nlohmann::json{{"eventType", "1"}}));
  EXPECT_EQ(fake.last("buy")->data, (nlohmann::json{{"productId", "p"}}));
  EXPECT_EQ(fake.last("serverCheckFinished")->data, 42);
  // fbLogin was recorded once by the table, so a count of 0 shows that clearing took effect.
  fake.clearCalls();
  EXPECT_EQ(fake.count("fbLogin"), 0u);
}

// The values are set on the fake but read through the registry, so this also proves that the
// fixture's fake is the installed one.
TEST_F(FakeNativeTest, AnswersFromItsFields) {
  fake.sdkPlatform = "SDK_FENRA_ANDROID";
  fake.noticeId = 12;
  fake.setDeviceToken("dev-1");
  EXPECT_EQ(native::platform().getSdkPlatform(), "SDK_FENRA_ANDROID");
  EXPECT_EQ(native::helper().getNoticeId(), 12);
  EXPECT_EQ(native::platform().getDeviceToken(), "dev-1");
  EXPECT_EQ(native::helper().getURLEncode("a&b"), "a%26b");
  std::string sig = native::helper().getHTTPRequestSignature("user/err", "err=x&token=t");
  EXPECT_EQ(sig, FakeNative::expectedSignature("user/err", "err=x&token=t"));
  // A function set here replaces the computed signature but not the recording. The count below is
  // 2: one call before the swap and one after it, with expectedSignature itself not counted.
  fake.signature = [](const std::string&, const std::string&) { return std::string("S"); };
  EXPECT_EQ(native::helper().getHTTPRequestSignature("a", "b"), "S");
  EXPECT_EQ(fake.count("getHTTPRequestSignature"), 2u);
}

// Nothing is pumped between raising and checking, so an event that was queued would leave the list
// empty and fail the size check. No token was set, hence the text ends in "token=".
TEST_F(FakeNativeTest, RaisesEveryNativeEvent) {
  for (const char* name : {native::kNotificationDeviceIdReady, native::kGameLogoutEvent,
                           native::kNotificationDelayEnter, native::kNotificationRefreshDiamond,
                           native::kNotificationAppStoreBuyFinish, native::kNotificationGooglePayBuyFinish}) {
    heard.clear();
    fake.raiseEvent(name);
    ASSERT_EQ(heard.size(), 1u) << name;
    EXPECT_EQ(heard[0], std::string(name) + " token=") << "heard at once, on the calling thread";
  }
  heard.clear();
  fake.raiseEvent("Custom", {{"k", 1}});
  EXPECT_EQ(heard, (std::vector<std::string>{R"(Custom {"k":1} token=)"}));
}

// The calls come in the order of the expected list. The Facebook line ends in "//" because the
// three user values are still empty and only the two separators remain.
TEST_F(FakeNativeTest, MakesEveryCallBack) {
  fake.sendAssetsUpdateSetPercent(40);
  fake.sendAssetsUpdateSetPercentString("half");
  fake.sendAssetsUpdateSetPackageNumber(3);
  fake.sendAssetsUpdateSetCurVersion(1, 0, 9);
  fake.sendAssetsUpdateEvent(5);
  fake.sendModulesClear();
  fake.sendGoogleBuySuccess("receipt");
  fake.sendAppStoreBuyOrderid("order");
  fake.sendOnFacebookLoginSuccess();
  EXPECT_EQ(heard, (std::vector<std::string>{"percent 40", "percentText half", "packages 3", "version 1.0.9", "event 5",
                                             "ModulesClear", "googleBuySuccess receipt", "AppStoreBuyOrderid order",
                                             "onFacebookLoginSuccess //"}));
}

// The list is not cleared between steps, so seven calls must produce these twelve lines in this
// order. In both store purchases the receipt comes first, then the order id, then the finish
// event. The token from the first step stays set and shows up in each later event.
TEST_F(FakeNativeTest, WholeAnswersComeInTheOrderTheClientReliesOn) {
  fake.finishChannelLogin("chan-tok");
  fake.finishFacebookLogin("fb1", "Ann", "[\"f2\"]");
  fake.finishStorePurchase(FakeNative::Store::AppStore, "R1", "O1");
  fake.finishStorePurchase(FakeNative::Store::GooglePlay, "R2", "S2");
  fake.finishThirdPartyPurchase();
  fake.finishChannelPayment();
  fake.finishUpdateNoNewVersion();
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "NotificationDeviceIdReady token=chan-tok",  // the token is in place when the event comes
                       "onFacebookLoginSuccess fb1/Ann/[\"f2\"]", "googleBuySuccess R1", "AppStoreBuyOrderid O1",
                       "NotificationAppStoreBuyFinish token=chan-tok", "googleBuySuccess R2", "AppStoreBuyOrderid S2",
                       "NotificationGooglePayBuyFinish token=chan-tok", "googleBuySuccess third",
                       "NotificationRefreshDiamond token=chan-tok", "event 2", "ModulesClear"}));
}

// Uses no fixture, because the fixture's own fake would be installed underneath. Here the layer
// below the outer fake is the registry's default, which answers SDK_NONE at the end.
TEST(FakeNativeInstall, NestedFakesPutBackWhatWasThere) {
  {
    FakeNative outer;
    outer.sdkPlatform = "OUTER";
    {
      // Destroyed at its closing brace, before the outer fake, so each one puts back the layer it
      // found.
      FakeNative inner;
      inner.sdkPlatform = "INNER";
      EXPECT_EQ(native::platform().getSdkPlatform(), "INNER");
    }
    EXPECT_EQ(native::platform().getSdkPlatform(), "OUTER");
    // With false the fake does not install itself. Its destructor runs before the outer fake's and
    // must leave the registry alone too.
    FakeNative notInstalled(false);
    EXPECT_EQ(native::platform().getSdkPlatform(), "OUTER");
  }
  EXPECT_EQ(native::platform().getSdkPlatform(), "SDK_NONE");
}

}  // namespace
