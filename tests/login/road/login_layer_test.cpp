// The login screen: how it is built, how each login starts by channel and stored login type, the "game/login"
// request and every kind of reply.
#include <gtest/gtest.h>

#include "engine/scene/screen_events.h"
#include "login_fixture.h"

namespace {

using logintest::LoginTest;
using logintest::loginReply;
using logintest::server;
using nlohmann::json;

class LoginScreen : public LoginTest {};

TEST_F(LoginScreen, DeveloperBuildShowsTheUserIdBoxAndNoAccountSwitch) {
  std::string shown;
  engine::setScreenShownHandler([&](const std::string& name) { shown = name; });
  fake.noticeId = 12;
  openLogin(native::kSdkNone);
  engine::setScreenShownHandler({});
  LoginLayer& l = login();
  EXPECT_EQ(shown, "login");
  EXPECT_EQ(l.road().SDK_PLATFORM, "SDK_NONE");
  EXPECT_FALSE(l.mButtonChange->isVisible());
  EXPECT_TRUE(l.mLoginLayerAccount->isVisible());
  ASSERT_NE(l.editbox, nullptr);
  EXPECT_EQ(l.editbox->getText(), "1");
  EXPECT_EQ(l.mLoginCurVersion->getString(), text("login_desc7") + "2.3.4");
  EXPECT_EQ(l.mLoginDesc5->getString(), text("login_desc5"));
  EXPECT_EQ(l.mLoginEnterGameLabel->getParent(), l.mLoginEnterGameBtn);
  EXPECT_EQ(frame().notice.NOTICE_ID, 12);
  // Nothing stored: the developer build's switch-account does nothing, so nothing starts.
  EXPECT_EQ(posts(), 0u);
  EXPECT_FALSE(l.layer_denglu->isVisible());
  // The server list panel starts hidden, the server row shown.
  EXPECT_FALSE(l.regions.listShown());
  EXPECT_TRUE(l.mLoginRegionShowLayer->isVisible());
}

// The notice goes over the run's transport, as every other request of the run, and what it brings is the frame's.
TEST_F(LoginScreen, TheLoginNoticeIsFetchedOverTheRunsTransport) {
  fake.noticeId = 12;
  fake.noticeUrl = "http://notice.test/board/";
  openLogin(native::kSdkNone);
  ASSERT_EQ(transport.gets.size(), 1u);
  EXPECT_EQ(transport.gets[0].url, "http://notice.test/board/NOTICE_12.json");
  EXPECT_EQ(posts(), 0u);  // a plain GET, not one of the signed requests
  transport.answerLastGet(200, R"([{"t": 1, "d": "Season two"}])");
  ASSERT_TRUE(frame().notice.UniqueNoticeData.has_value());
  EXPECT_EQ((*frame().notice.UniqueNoticeData)[0]["d"], "Season two");
}

TEST_F(LoginScreen, ChannelBuildHidesTheUserIdBox) {
  openLogin("SDK_UC_ANDROID");
  EXPECT_FALSE(login().mLoginLayerAccount->isVisible());
  EXPECT_TRUE(login().mButtonChange->isVisible());
  startRun("SDK_WDJ_ANDROID");
  openLoginScreen(run());
  EXPECT_FALSE(login().mButtonChange->isVisible());
}

TEST_F(LoginScreen, FirstRunOnAChannelOpensTheChooserAndTheStartButtonOpensItAgain) {
  openLogin("SDK_UC_ANDROID");
  LoginLayer& l = login();
  EXPECT_TRUE(l.layer_denglu->isVisible());
  press(l.nodeAs<engine::Button>("btCloseDen"));
  EXPECT_FALSE(l.layer_denglu->isVisible());
  press(l.mLoginEnterGameBtn);
  EXPECT_TRUE(l.layer_denglu->isVisible());
  EXPECT_EQ(posts(), 0u);
}

TEST_F(LoginScreen, SwitchingAccountLogsOutFirstOnThePublisherBuilds) {
  for (const char* platform : {"SDK_FENRA_ANDROID", "SDK_BRISKO_ANDROID", "SDK_BRISKO_THIRD", "SDK_UC_ANDROID"}) {
    fake.clearCalls();
    storage->remove(kLastLoginTypeKey);
    startRun(platform);
    openLoginScreen(run());
    const bool logoutFirst = std::string(platform) != "SDK_UC_ANDROID";
    EXPECT_EQ(fake.count("logout"), logoutFirst ? 1u : 0u) << platform;
    EXPECT_TRUE(login().layer_denglu->isVisible()) << platform;
  }
}

TEST_F(LoginScreen, StoredGuestLogsInAtOnceWithTheDeviceId) {
  storage->setInteger(kServerIdKey, 4);
  openLogin(native::kSdkNone, kLoginTypeGuest);
  ASSERT_EQ(posts(), 1u);
  auto r = lastRequest();
  EXPECT_EQ(r.interfaceName, "game/login");
  EXPECT_EQ(r.url, "http://127.0.0.1:18080/game/login");
  EXPECT_EQ(r.at("game"), "tavul");
  EXPECT_EQ(r.at("token"), "device-7");
  EXPECT_EQ(r.at("platform"), "SDK_NONE");
  EXPECT_FALSE(r.has("uid"));
  EXPECT_EQ(r.at("request_num"), "1");
  EXPECT_EQ(fake.deviceToken, "device-7");
  EXPECT_EQ(login().mLoginUsrAcountId->getString(), "device-7");
  EXPECT_EQ(storage->getString(kLastLoginTypeKey), kLoginTypeGuest);
  EXPECT_EQ(login().road().choice.LOGIN_SERVER_ID, 4);
}

TEST_F(LoginScreen, StoredSocialLoginStartsTheNativeLoginOrTheTypedId) {
  openLogin("SDK_UC_ANDROID", kLoginTypeSocial);
  EXPECT_EQ(fake.count("fbLogin"), 1u);
  EXPECT_EQ(posts(), 0u);
  // The native part answers: the finished login sends the token it stored.
  fake.fbUserName = "Social Sam";
  fake.finishChannelLogin("channel-token");
  ASSERT_EQ(posts(), 1u);
  auto r = lastRequest();
  EXPECT_EQ(r.at("token"), "channel-token");
  EXPECT_FALSE(r.has("uid"));
  EXPECT_EQ(login().mLoginUsrAcountId->getString(), "Social Sam");

  transport.posts.clear();
  openLogin(native::kSdkNone, kLoginTypeSocial);
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastRequest().at("token"), "1");
  EXPECT_FALSE(login().editbox->isEnabled());
}

TEST_F(LoginScreen, AnUnknownStoredTypeStartsNothing) {
  openLogin("SDK_UC_ANDROID", "Somewhere");
  EXPECT_EQ(posts(), 0u);
  EXPECT_FALSE(login().layer_denglu->isVisible());
  EXPECT_EQ(fake.count("fbLogin"), 0u);
}

TEST_F(LoginScreen, DeveloperTypedIdThatIsNoNumberSendsNothing) {
  openLogin(native::kSdkNone);
  login().editbox->setText("abc");
  press(login().btGoogleLogin);
  EXPECT_EQ(posts(), 0u);
  EXPECT_FALSE(login().road().TESTUSERID.has_value());
  login().editbox->setText(" 77 ");
  press(login().btGoogleLogin);
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastRequest().at("token"), "77");
  EXPECT_EQ(login().road().TESTUSERID, 77);
}

TEST_F(LoginScreen, ChannelBuildWithoutTokenRefusesToSend) {
  openLogin("SDK_XM_ANDROID");
  LoginLayer& l = login();
  // The switch-account step locked input: on this build the start button follows the lock.
  EXPECT_FALSE(l.mLoginEnterGameBtn->isEnabled());
  l.useSdkForLogin();  // the finished-login steps with an empty native token
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(l.mLoginEnterGameBtn->isEnabled());
  // The login screen has no note layer yet: the refusal is a popup the player sees.
  auto texts = popupTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "FAILED"), texts.end());
}

// The one "game/login" of each channel build as it goes out after a finished channel login, and whether a login
// without a channel token goes out at all.
TEST_F(LoginScreen, TheLoginRequestOfEveryChannelAsItGoesOut) {
  struct Case {
    const char* platform;
    bool uid, deviceId, emptyTokenSent;
  };
  const Case cases[] = {
      {"SDK_NONE", false, false, true},           {"SDK_WEIBO_IOS", true, true, true},
      {"SDK_PELLUX_ANDROID", true, true, false},  {"SDK_FENRA_ANDROID", true, false, false},
      {"SDK_BRISKO_THIRD", true, false, false},   {"SDK_WDJ_ANDROID", true, false, false},
      {"SDK_XM_ANDROID", true, false, false},     {"SDK_COOLPAD_ANDROID", true, false, false},
      {"SDK_QH_ANDROID", false, false, false},    {"SDK_FENRA_TH_ANDROID", true, false, false},
      {"SDK_OPPO_ANDROID", true, false, false},   {"SDK_UC_ANDROID", false, false, false},
      {"SDK_HUAWEI_ANDROID", false, false, false}, {"SDK_NOT_KNOWN", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform);
    closePopups();
    transport.posts.clear();
    fake.clearCalls();
    fake.deviceToken.clear();
    openLogin(c.platform);
    fake.finishChannelLogin("chan-tok");
    ASSERT_EQ(posts(), 1u);
    auto r = lastRequest();
    EXPECT_EQ(r.url, "http://127.0.0.1:18080/game/login");
    std::map<std::string, std::string> expected = {
        {"game", "tavul"}, {"token", "chan-tok"}, {"platform", c.platform}, {"request_num", "1"}};
    if (c.uid) expected["uid"] = "device-7";
    if (c.deviceId) expected["device_id"] = "device-7";
    EXPECT_EQ(r.items, expected);
    // setUid hears the token just before the request on the builds that send the device id.
    EXPECT_EQ(fake.count("setUid"), c.deviceId ? 1u : 0u);
    if (c.deviceId) {
      EXPECT_EQ(fake.uid, "chan-tok");
    }
    EXPECT_EQ(storage->getString(kLastLoginTypeKey), kLoginTypeSocial);

    // No channel token: only the developer and Weibo builds still send.
    answer(loginReply(json::array({server(1, "One")})));
    fake.deviceToken.clear();
    login().useSdkForLogin();
    EXPECT_EQ(posts(), c.emptyTokenSent ? 2u : 1u);
    auto texts = popupTexts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "FAILED") != texts.end(), !c.emptyTokenSent);
  }
}

TEST_F(LoginScreen, TheStartButtonFollowsTheLockOnlyOnXm) {
  openLogin("SDK_XM_ANDROID", kLoginTypeSocial);
  EXPECT_FALSE(login().mLoginEnterGameBtn->isEnabled());
  fake.finishChannelLogin("xm-token");
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastRequest().at("uid"), "device-7");
  answer(loginReply(json::array({server(1, "One")})));
  EXPECT_TRUE(login().mLoginEnterGameBtn->isEnabled());

  openLogin("SDK_UC_ANDROID", kLoginTypeSocial);
  EXPECT_TRUE(login().mLoginEnterGameBtn->isEnabled());
}

TEST_F(LoginScreen, PelluxSocialButtonLogsOutAfterASocialLogin) {
  openLogin("SDK_PELLUX_ANDROID");
  LoginLayer& l = login();
  // Nothing stored: the chooser offers the social login.
  EXPECT_EQ(l.btGoogleLogin->getTitle(), text("login_desc_9"));
  EXPECT_FALSE(l.nextLogoutGoogle());
  press(l.btGoogleLogin);
  EXPECT_EQ(fake.count("fbLogin"), 1u);
  fake.finishChannelLogin("pellux-token");
  ASSERT_EQ(posts(), 1u);
  auto r = lastRequest();
  EXPECT_EQ(r.at("uid"), "device-7");
  EXPECT_EQ(r.at("device_id"), "device-7");
  EXPECT_EQ(fake.uid, "pellux-token");  // setUid ran with the token first
  answer(loginReply(json::array({server(1, "One")})));

  press(l.mButtonChange);
  EXPECT_EQ(l.btGoogleLogin->getTitle(), text("login_desc_10"));
  EXPECT_TRUE(l.nextLogoutGoogle());
  press(l.btGoogleLogin);
  EXPECT_EQ(fake.count("fbLogout"), 1u);
  ASSERT_EQ(posts(), 2u);
  EXPECT_EQ(lastRequest().at("token"), "device-7");  // the guest login on the device id
  EXPECT_EQ(storage->getString(kLastLoginTypeKey), kLoginTypeGuest);
  answer(loginReply(json::array({server(1, "One")})));

  press(l.mButtonChange);
  EXPECT_EQ(l.btGoogleLogin->getTitle(), text("login_desc_9"));
  press(l.btGoogleLogin);
  EXPECT_EQ(fake.count("fbLogin"), 2u);
}

TEST_F(LoginScreen, WeiboShowsItsPanelAndItsGuestSendsAnEmptyToken) {
  openLogin("SDK_WEIBO_IOS", kLoginTypeGuest);
  LoginLayer& l = login();
  // The panel replaces the stored-type start.
  EXPECT_EQ(posts(), 0u);
  EXPECT_TRUE(l.mPovaSdkLogin->isVisible());
  EXPECT_FALSE(l.mLoginEnterGameBtn->isVisible());
  EXPECT_FALSE(l.mLoginRegionShowLayer->isVisible());
  EXPECT_FALSE(l.canBuy());
  l.onPovaGuestLogin(*l.mPovaSdkLogin);
  ASSERT_EQ(posts(), 1u);
  auto r = lastRequest();
  EXPECT_EQ(r.at("token"), "");
  EXPECT_EQ(r.at("uid"), "device-7");
  EXPECT_EQ(r.at("device_id"), "device-7");
  EXPECT_EQ(fake.count("setUid"), 1u);
  EXPECT_EQ(l.mLoginUsrAcountId->getString(), "");
  answer(loginReply(json::array({server(1, "One")})));
  EXPECT_FALSE(l.mPovaSdkLogin->isVisible());
  EXPECT_TRUE(l.mLoginEnterGameBtn->isVisible());
  EXPECT_TRUE(l.mLoginRegionShowLayer->isVisible());
  // A guest of this build holds a login token: the start button enters without a channel token.
  press(l.mLoginEnterGameBtn);
  EXPECT_EQ(fake.count("showLogin"), 0u);
  EXPECT_EQ(lastRequest().interfaceName, "game/main");
}

TEST_F(LoginScreen, ChannelOpenIdAndAccessTokenAreKeptWhereTheTableSaysSo) {
  fake.deviceToken = "coolpad-token";
  openLogin("SDK_COOLPAD_ANDROID", kLoginTypeSocial);
  fake.finishChannelLogin("coolpad-token");
  answer(loginReply(json::array({server(1, "One")})));
  EXPECT_EQ(login().road().QH_360_USERID, "open-42");
  EXPECT_EQ(login().road().ACCESS_TOKEN, "access-9");
  EXPECT_EQ(login().mLoginUsrAcountId->getString(), "open-42");

  openLogin("SDK_QH_ANDROID", kLoginTypeSocial);
  fake.finishChannelLogin("qh-token");
  EXPECT_FALSE(lastRequest().has("uid"));
  answer(loginReply(json::array({server(1, "One")})));
  EXPECT_EQ(login().road().QH_360_USERID, "open-42");
  EXPECT_EQ(login().road().ACCESS_TOKEN, "");

  openLogin("SDK_UC_ANDROID", kLoginTypeSocial);
  fake.finishChannelLogin("uc-token");
  answer(loginReply(json::array({server(1, "One")})));
  EXPECT_EQ(login().road().QH_360_USERID, "");
}

TEST_F(LoginScreen, RefusedLoginShowsItsErrorTextAndNothingElse) {
  for (int code : {9001, 9002, 9003, 9004}) {
    closePopups();
    openLogin(native::kSdkNone, kLoginTypeGuest);
    answer({{"ret", code}, {"msg", "refused"}});
    auto texts = popupTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), text("error_" + std::to_string(code))), texts.end()) << code;
    EXPECT_NE(popupButton(text("button_ok")), nullptr) << code;
    EXPECT_EQ(popupButton(text("button_retry")), nullptr) << code;
    EXPECT_FALSE(login().road().RegionInfo.has_value()) << code;
    // The request path shows nothing of its own for this interface.
    EXPECT_EQ(ui.count("error"), 0u);
    pressPopupButton(text("button_ok"));
    EXPECT_EQ(posts(), 1u);
    transport.posts.clear();
  }
}

TEST_F(LoginScreen, OtherCodesOfferARetryThatSendsTheSocialLogin) {
  const json replies[] = {{{"ret", 1002}}, {{"msg", "no code"}}, {{"ret", 9005}}};
  for (const json& reply : replies) {
    closePopups();
    storage->setString(kLastLoginTypeKey, kLoginTypeGuest);
    openLogin(native::kSdkNone, kLoginTypeGuest);
    fake.fbUserName = "Social Sam";
    answer(reply);
    auto texts = popupTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), text("httpreq_desc1")), texts.end()) << reply.dump();
    pressPopupButton(text("button_retry"));
    // Whatever login was tried, the retry runs the finished-login steps.
    EXPECT_EQ(storage->getString(kLastLoginTypeKey), kLoginTypeSocial) << reply.dump();
    EXPECT_EQ(login().mLoginUsrAcountId->getString(), "Social Sam");
    ASSERT_EQ(posts(), 2u);
    EXPECT_EQ(lastRequest().at("token"), "device-7");
    EXPECT_EQ(popupCount(), 0u);
    transport.posts.clear();
  }
}

TEST_F(LoginScreen, ARefusedLoginUnlocksTheTypedIdForAnotherTry) {
  openLogin(native::kSdkNone, kLoginTypeSocial);
  EXPECT_FALSE(login().editbox->isEnabled());
  answer({{"ret", 9002}, {"msg", "refused"}});
  EXPECT_TRUE(login().editbox->isEnabled());
  // Another id goes out from the chooser.
  closePopups();
  login().editbox->setText("8");
  press(login().btGoogleLogin);
  ASSERT_EQ(posts(), 2u);
  EXPECT_EQ(lastRequest().at("token"), "8");
}

TEST_F(LoginScreen, ASuccessWithoutPayloadHoldsAnEmptyListAndNoToken) {
  const json replies[] = {{{"ret", 0}}, {{"ret", 0}, {"data", nullptr}}, {{"ret", 0}, {"data", {{"token", 5}}}},
                          {{"ret", 0}, {"data", {{"token", "t"}, {"server_list", "not a list"}}}}};
  for (const json& reply : replies) {
    SCOPED_TRACE(reply.dump());
    closePopups();
    openLogin(native::kSdkNone, kLoginTypeGuest);
    answer(reply);
    ASSERT_TRUE(login().road().RegionInfo.has_value());
    EXPECT_TRUE(login().road().RegionInfo->is_array());
    EXPECT_TRUE(login().road().RegionInfo->empty());
    EXPECT_EQ(login().lbSelectRegion->getString(), "");
    EXPECT_EQ(popupCount(), 0u);
    transport.posts.clear();
  }
  EXPECT_EQ(run().requestPath().USER_TOKEN, "t");
}

// Before, a later login reply without a token or server list wiped the ones the first login brought; the
// developer build's second login then entered with no token.
TEST_F(LoginScreen, ALaterSuccessWithoutTokenOrListKeepsTheOnesHeld) {
  storage->setInteger(kServerIdKey, 1);
  openLogin(native::kSdkNone, kLoginTypeSocial);
  answer(loginReply(json::array({server(1, "One"), server(2, "Two")}), "first"));
  const json servers = *login().road().RegionInfo;
  login().editbox->setText("55");
  press(login().mLoginEnterGameBtn);
  ASSERT_EQ(lastRequest().interfaceName, "game/login");
  answer({{"ret", 0}, {"data", {{"token", nullptr}, {"server_list", "x"}}}});
  EXPECT_EQ(run().requestPath().USER_TOKEN, "first");
  EXPECT_EQ(*login().road().RegionInfo, servers);
  ASSERT_EQ(lastRequest().interfaceName, "game/main");
  EXPECT_EQ(lastRequest().at("token"), "first");
  EXPECT_EQ(lastRequest().at("sid"), "1");
}

TEST_F(LoginScreen, TheServerRowHintsAtTheLoginUntilAServerIsNamed) {
  openLogin(native::kSdkNone);
  auto* hint = login().nodeAs<engine::Label>("lbSelectRegionHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->getString(), text("login_server_hint"));
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(login().nodeAs<engine::Label>("lbTestUserId")->getString(), text("login_test_user_id"));
  press(login().bt_GuestLogin);
  answer(loginReply(json::array({server(1, "One")})));
  EXPECT_FALSE(hint->isVisible());
  EXPECT_FALSE(login().lbSelectRegion->getString().empty());
}

TEST_F(LoginScreen, SuccessKeepsTheTokenAndTheServersAndUnlocks) {
  openLogin(native::kSdkNone, kLoginTypeSocial);
  EXPECT_FALSE(login().editbox->isEnabled());
  answer(loginReply(json::array({server(1, "One"), server(2, "Two")}), "tok-A"));
  EXPECT_EQ(run().requestPath().USER_TOKEN, "tok-A");
  ASSERT_TRUE(login().road().RegionInfo.has_value());
  EXPECT_EQ(login().road().RegionInfo->size(), 2u);
  EXPECT_TRUE(login().editbox->isEnabled());
  // Nothing stored: the last entry is chosen, and its name is kept.
  EXPECT_EQ(login().road().choice.LOGIN_SERVER_ID, 2);
  EXPECT_EQ(login().road().choice.LOGIN_SERVER_NAME, "Two");
  EXPECT_EQ(frame().seams.LOGIN_SERVER_ID(), "2");
  EXPECT_EQ(frame().seams.LOGIN_SERVER_NAME(), "Two");
  // The first reply does not enter by itself.
  EXPECT_EQ(posts(), 1u);
}

// The server's name follows the login reply whichever way the choice came about; with the stored id found in
// the list, it is the name of the last entry of that id.
TEST_F(LoginScreen, TheLoginReplyNamesTheChosenServer) {
  struct Case {
    const char* what;
    int64_t stored;  // 0: nothing stored
    double id;
    const char* name;
  };
  const Case cases[] = {{"nothing stored: the last entry", 0, 2, "Two again"},
                        {"the stored id, listed twice", 2, 2, "Two again"},
                        {"a stored id the list lacks: the first entry", 9, 1, "One"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.stored) storage->setInteger(kServerIdKey, c.stored);
    openLogin(native::kSdkNone, kLoginTypeSocial);
    answer(loginReply(json::array({server(1, "One"), server(2, "Two"), server(2, "Two again")})));
    EXPECT_EQ(login().road().choice.LOGIN_SERVER_ID, c.id);
    EXPECT_EQ(frame().seams.LOGIN_SERVER_NAME(), c.name);
  }
}

TEST_F(LoginScreen, DeveloperBuildLogsInAgainWithANewIdAndEntersAtOnce) {
  storage->setInteger(kServerIdKey, 1);
  openLogin(native::kSdkNone, kLoginTypeSocial);
  answer(loginReply(json::array({server(1, "One"), server(2, "Two")})));
  login().editbox->setText("55");
  press(login().mLoginEnterGameBtn);
  ASSERT_EQ(posts(), 2u);
  EXPECT_EQ(lastRequest().interfaceName, "game/login");
  EXPECT_EQ(lastRequest().at("token"), "55");
  EXPECT_EQ(login().mLoginUsrAcountId->getString(), "55") << "the account line names the account entered";
  EXPECT_FALSE(login().editbox->isEnabled());
  // The new list lacks the server chosen before: its first entry is taken, and the game is entered at once.
  answer(loginReply(json::array({server(3, "Three"), server(4, "Four")}), "tok-55"));
  ASSERT_EQ(posts(), 3u);
  auto r = lastRequest();
  EXPECT_EQ(r.interfaceName, "game/main");
  EXPECT_EQ(r.at("sid"), "3");
  EXPECT_EQ(r.at("token"), "tok-55");
}

TEST_F(LoginScreen, ADoubleTapSendsOneLoginButRunsTheLocalStepsTwice) {
  openLogin(native::kSdkNone);
  press(login().bt_GuestLogin);
  storage->remove(kLastLoginTypeKey);
  press(login().bt_GuestLogin);
  EXPECT_EQ(posts(), 1u);
  EXPECT_EQ(storage->getString(kLastLoginTypeKey), kLoginTypeGuest);
}

TEST_F(LoginScreen, OneLogoutEventRestartsOnceHoweverManyLoginsStarted) {
  openLogin("SDK_UC_ANDROID");
  press(login().btGoogleLogin);
  press(login().btGoogleLogin);
  press(login().btGoogleLogin);
  EXPECT_EQ(fake.count("fbLogin"), 3u);
  fake.clearCalls();
  fake.raiseEvent(native::kGameLogoutEvent);
  step(0.5);
  // Each restart hands the client to the update layer again.
  EXPECT_EQ(fake.count("onEnter"), 1u);
  EXPECT_FALSE(hasRun());
}

TEST_F(LoginScreen, LeavingTheScreenStopsListeningForChannelLogins) {
  openLogin("SDK_UC_ANDROID");
  login().LoginLayerExit();
  fake.finishChannelLogin("late-token");
  EXPECT_EQ(posts(), 0u);
}

TEST_F(LoginScreen, ALateReplyOfAnEndedRunDoesNothing) {
  openLogin(native::kSdkNone, kLoginTypeGuest);
  auto post = transport.posts.back();
  shutDownGame();
  post.done(engine::HttpResponse{200, loginReply(json::array({server(1, "One")})).dump()});
  EXPECT_FALSE(hasRun());
}

}  // namespace
