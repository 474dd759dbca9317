// The server chooser and the road into the game: the default choice, the rows, a tapped row, and the start
// button with "game/main", "user/info" and their replies.
#include "support/reply_builders.h"
#include "login/road/server_list.h"

#include <gtest/gtest.h>

#include "engine/widgets/scroll_view.h"
#include "login_fixture.h"
#include "ui/toolkit/time_down.h"

namespace {

using logintest::LoginTest;
using logintest::loginReply;
using logintest::server;
using nlohmann::json;

// Ids 1, 2 and 2 with states 0, 1 and 2. The repeated id makes a search by id show which end of
// the list it starts from.
json threeServers() { return json::array({server(1, "Alpha", 0), server(2, "Beta", 1), server(2, "Beta Two", 2)}); }

// The function hands back an index and also edits the choice. On a fallback it writes both id and
// name, while on a match it leaves them alone. Stored 7 matches nothing, so the result is index 0
// and the choice becomes id 1, "Alpha"; stored 1 matches, so the name stays empty.
TEST(ServerChoice, DefaultChoiceByStoredId) {
  struct Case {
    double stored;
    std::size_t index;
    double id;
    const char* name;  // set only when the choice fell back
  };
  const Case cases[] = {
      {0, 2, 2, "Beta Two"},  // nothing stored: the last entry
      {1, 0, 1, ""},          // stored and present
      {2, 2, 2, ""},          // present twice: the last one from the end
      {7, 0, 1, "Alpha"},     // no longer in the list: the first entry
  };
  for (const auto& c : cases) {
    // A fresh choice for each case, because the call may overwrite the id and the name.
    ServerChoice choice;
    choice.LOGIN_SERVER_ID = c.stored;
    auto index = defaultRegionChoice(threeServers(), choice);
    ASSERT_TRUE(index) << c.stored;
    EXPECT_EQ(*index, c.index) << c.stored;
    EXPECT_EQ(choice.LOGIN_SERVER_ID, c.id) << c.stored;
    EXPECT_EQ(choice.LOGIN_SERVER_NAME, c.name) << c.stored;
  }
  // With no entry to fall back on, or a reply part that is no array, there is no index and the
  // stored id is left as it was.
  ServerChoice none;
  none.LOGIN_SERVER_ID = 0;
  EXPECT_FALSE(defaultRegionChoice(json::array(), none));
  EXPECT_FALSE(defaultRegionChoice(json::object(), none));
  EXPECT_EQ(none.LOGIN_SERVER_ID, 0);
}

TEST(ServerChoice, NamesAddressesAndChatSplit) {
  // Id 2 stands at indexes 1 and 2; the later entry gives the name, in step with the default
  // choice.
  EXPECT_EQ(regionNameForId(threeServers(), 2), "Beta Two");
  EXPECT_FALSE(regionNameForId(threeServers(), 5));
  // The address gains a scheme and a closing slash, so an interface name such as "game/main" can
  // be appended directly.
  EXPECT_EQ(gameServerAddress(server(1, "A", 0, "10.0.0.1:8080")), "http://10.0.0.1:8080/");
  EXPECT_EQ(splitChatAddress("host:9000"), std::make_pair(std::string("host"), std::string("9000")));
  // The split is at the first colon, and whatever follows it, further colons included, belongs to
  // the port part.
  EXPECT_EQ(splitChatAddress("host:9000:1"), std::make_pair(std::string("host"), std::string("9000:1")));
  // A lone colon still counts as a split, into two empty halves. Having a value therefore does not
  // mean the address is usable, and the entering code has to look at both halves.
  EXPECT_EQ(splitChatAddress(":"), std::make_pair(std::string(), std::string()));
  EXPECT_FALSE(splitChatAddress("no-port"));
  EXPECT_FALSE(splitChatAddress(""));
}

// Drives the real login screen over fake replies: loggedIn() brings it to the point where a server
// list is held, and enter() carries on from the start button to the player document. Tests that
// need the road to stop halfway press the button and answer by themselves.
class ServerListScreen : public LoginTest {
 protected:
  // A guest login whose reply holds `servers`.
  void loggedIn(const json& servers, double storedServer = 0, const std::string& platform = native::kSdkNone) {
    // Zero stands for "nothing stored", so the key is not written at all. Tests that later expect
    // the key to be absent rely on this.
    if (storedServer != 0) storage->setInteger(kServerIdKey, static_cast<int64_t>(storedServer));
    openLogin(platform, kLoginTypeGuest);
    answer(loginReply(servers));
  }
  // Rows in list order, bottom row first. The pointers are borrowed from the scroll container, so
  // fetch them again after a new login reply has rebuilt the list.
  std::vector<LoginRegionItem*> rows() {
    std::vector<LoginRegionItem*> out;
    for (const auto& c : login().regions.filterScroll->getContainer()->getChildren())
      if (auto* row = dynamic_cast<LoginRegionItem*>(c.get())) out.push_back(row);
    return out;
  }
  // The first label among the row's children, or null when it has none; callers use the result
  // without a check.
  engine::Label* rowLabel(LoginRegionItem* row) {
    for (const auto& c : row->getChildren())
      if (auto* l = dynamic_cast<engine::Label*>(c.get())) return l;
    return nullptr;
  }
  // Presses the start button and answers "game/main" and "user/info".
  void enter(const json& document) {
    press(login().mLoginEnterGameBtn);
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with its
    // own checks.
    ASSERT_EQ(lastRequest().interfaceName, "game/main");
    // This reply must come first: "user/info" is sent only once "game/main" has been accepted, and
    // answer() replies to the request that was sent last.
    answer({{"ret", 0}, {"msg", "ok"}, {"data", json::object()}});
    ASSERT_EQ(lastRequest().interfaceName, "user/info");
    answer(document);
  }
  // The role decides where the road ends: 0 means no character yet and leads to character
  // creation, 2 leads to the frame. The uid 501 is read back from the player data after entering.
  static json document(int role) {
    return testing_support::userInfoReply(501, "Newbie", role, 2, 1);
  }
};

TEST_F(ServerListScreen, RowsStandFromTheBottomWithTheirStateColours) {
  loggedIn(threeServers());
  LoginLayer& l = login();
  auto list = rows();
  ASSERT_EQ(list.size(), 3u);
  // One height serves for all rows. Entry 0 sits at y 0, entry 1 at one height and entry 2 at two,
  // so the last server of the reply is the top row; tags count from 1.
  const float rowHeight = list[0]->getContentSize().height;
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]->getTag(), static_cast<int>(i) + 1);
    EXPECT_FLOAT_EQ(list[i]->getPositionY(), static_cast<float>(i) * rowHeight);
  }
  // A row's text is the name followed directly by its state text. State 0 is green, 1 red and 2
  // white.
  EXPECT_EQ(rowLabel(list[0])->getString(), "Alpha" + text("sever_state_0"));
  EXPECT_EQ(rowLabel(list[0])->getColor(), COLOR_GREEN);
  EXPECT_EQ(rowLabel(list[1])->getColor(), COLOR_RED);
  EXPECT_EQ(rowLabel(list[2])->getString(), "Beta Two" + text("sever_state_2"));
  EXPECT_EQ(rowLabel(list[2])->getColor(), engine::kWhite);
  // The default (the last entry, the top row) names the server row; the view starts at the top.
  EXPECT_EQ(l.lbSelectRegion->getString(), "Beta Two" + text("sever_state_2"));
  // The game address is already a full URL at this point, while the chat address stays "host:port"
  // until the game is entered.
  EXPECT_EQ(l.road().choice.LOGIN_GAME_SERVER_1, "http://game.test:8001/");
  EXPECT_EQ(l.road().choice.LOGIN_GAME_SERVER_2, "chat.test:9001");
  EXPECT_EQ(l.regions.filterScroll->getContentOffset(), l.regions.filterScroll->minContainerOffset());
}

// A login reply of ten thousand servers builds at most kServerRowsMost rows; the default choice still reads the
// whole list (the last entry).
TEST_F(ServerListScreen, AHugeServerListBuildsABoundedList) {
  json servers = json::array();
  // Ids rise with the position, so an id of 10000 proves that the default came from the end of the
  // full list and not from the last row that was built.
  for (int i = 1; i <= 10000; ++i) servers.push_back(server(i, "S" + std::to_string(i)));
  loggedIn(servers);
  EXPECT_EQ(rows().size(), kServerRowsMost);
  EXPECT_EQ(login().road().choice.LOGIN_SERVER_ID, 10000);
}

TEST_F(ServerListScreen, TheServerRowTogglesTheListAndARowChoosesWithoutStoring) {
  // The two servers differ in every address. The default is the last one, Beta, so each Alpha
  // value below must come from the tap.
  loggedIn(json::array({server(1, "Alpha", 0, "a.test:1", "a.test:2"), server(2, "Beta", 0, "b.test:1", "b.test:2")}));
  LoginLayer& l = login();
  l.regions.onLoginRegionClicked();
  EXPECT_TRUE(l.regions.listShown());
  EXPECT_FALSE(l.mLoginEnterGameBtn->isVisible());
  step(0.05);
  engine::test_input::tapNode(*rows()[0]);
  EXPECT_FALSE(l.regions.listShown());
  EXPECT_TRUE(l.mLoginEnterGameBtn->isVisible());
  EXPECT_EQ(l.regions.LoginRegion, 1);
  EXPECT_EQ(l.road().choice.LOGIN_SERVER_ID, 1);
  EXPECT_EQ(l.road().choice.LOGIN_SERVER_NAME, "Alpha");
  EXPECT_EQ(l.road().choice.LOGIN_GAME_SERVER_1, "http://a.test:1/");
  EXPECT_EQ(l.lbSelectRegion->getString(), "Alpha" + text("sever_state_0"));
  // Tapping a row changes the choice in memory only. The id is written to storage when the game is
  // entered with usable addresses.
  EXPECT_FALSE(storage->has(kServerIdKey));
}

TEST_F(ServerListScreen, TheListsCloseButtonLeadsBackWithTheChoiceUnchanged) {
  loggedIn(json::array({server(1, "Alpha", 0, "a.test:1", "a.test:2"), server(2, "Beta", 0, "b.test:1", "b.test:2")}));
  LoginLayer& l = login();
  l.regions.onLoginRegionClicked();
  ASSERT_TRUE(l.regions.listShown());
  step(0.05);
  // The button is looked up by its layout name, and the check below stops the test before the tap
  // would use a null pointer.
  auto* close = l.nodeAs<engine::Button>("mLoginRegionClose");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->getTitle(), text("button_close"));
  engine::test_input::tapNode(*close);
  EXPECT_FALSE(l.regions.listShown());
  EXPECT_TRUE(l.mLoginEnterGameBtn->isVisible());
  // Id 2 is the default set when the reply arrived; opening and closing the list must leave it and
  // the server row's text alone.
  EXPECT_EQ(l.road().choice.LOGIN_SERVER_ID, 2);
  EXPECT_EQ(l.lbSelectRegion->getString(), "Beta" + text("sever_state_0"));
}

TEST_F(ServerListScreen, ADragThatStartsOnARowChoosesThatRow) {
  json servers = json::array();
  for (int i = 1; i <= 12; ++i) servers.push_back(server(i, "S" + std::to_string(i)));
  loggedIn(servers);
  login().regions.onLoginRegionClicked();
  step(0.05);
  auto list = rows();
  // The top rows are in view; drag the top one downwards and release elsewhere.
  LoginRegionItem* top = list.back();
  engine::Vec2 from = engine::test_input::centerOf(*top);
  // The finger goes down on the row's centre and is lifted 120 units lower. The row where the
  // touch began counts, not the place of release.
  engine::test_input::drag(from, from + engine::Vec2(0, -120), 6);
  EXPECT_EQ(login().regions.LoginRegion, 12);
  EXPECT_EQ(login().road().choice.LOGIN_SERVER_ID, 12);
}

TEST_F(ServerListScreen, TheServerRowWithoutAListOpensTheChooser) {
  openLogin("SDK_UC_ANDROID");
  // The chooser is hidden by hand first, so that it can only be visible again through the click.
  // No login has been answered, so there is no list to open.
  login().layer_denglu->setVisible(false);
  login().regions.onLoginRegionClicked();
  EXPECT_TRUE(login().layer_denglu->isVisible());
}

TEST_F(ServerListScreen, EnteringPointsTheClientAtTheChosenServer) {
  loggedIn(json::array({server(3, "Gamma", 0, "10.1.2.3:8100", "10.1.2.3:9100")}));
  press(login().mLoginEnterGameBtn);
  // The start button sets the request path before it sends anything, which is why "game/main"
  // below already goes to the game server and not to the login server.
  EXPECT_EQ(run().requestPath().SERVER_ADDRESS, "http://10.1.2.3:8100/");
  EXPECT_EQ(run().config().GetChatAddress(), "10.1.2.3");
  EXPECT_EQ(run().config().GetChatPort(), "9100");
  EXPECT_EQ(storage->getInteger(kServerIdKey), 3);
  auto r = lastRequest();
  EXPECT_EQ(r.url, "http://10.1.2.3:8100/game/main");
  // The server id is held as a number but sent without decimals.
  EXPECT_EQ(r.at("sid"), "3");
  EXPECT_EQ(r.at("device_info"), "device info; 7");
  EXPECT_EQ(r.at("token"), "login-token");
  EXPECT_TRUE(r.has("request_num"));
  // The entering screen at 0 with the layout's own text; the login screen hidden.
  EXPECT_TRUE(entering().shown());
  EXPECT_EQ(entering().percent, 0);
  // Time alone does not move the bar: while "game/main" is unanswered it stays at 0.
  step(0.05);
  EXPECT_FLOAT_EQ(entering().progressBar->getPercentage(), 0);
  EXPECT_FALSE(login().topNode->isVisible());
}

TEST_F(ServerListScreen, ANewPlayerGoesToCharacterCreation) {
  loggedIn(json::array({server(1, "Alpha")}));
  enter(document(0));
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("uid"), 501);
  EXPECT_EQ(run().part<TimeDown>().serverTime(), 1700000000);
  EXPECT_TRUE(run().part<TimeDown>().running());
  // The percentage keeps the last stage reached even though the entering screen is hidden by then.
  EXPECT_EQ(entering().percent, GameEnteringLayer::PREPARE_USER_INFO);
  ASSERT_TRUE(creation().shown());
  EXPECT_FALSE(entering().topNode->isVisible());
  // The login screen no longer hears finished channel logins.
  fake.finishChannelLogin("late");
  // Had the login screen still been listening, the late channel login would have sent a new
  // "game/login" and that would be the last request.
  EXPECT_EQ(lastRequest().interfaceName, "user/info");
}

TEST_F(ServerListScreen, APlayerWithACharacterGetsTheFrameAMomentLater) {
  loggedIn(json::array({server(1, "Alpha")}));
  enter(document(2));
  // The frame is not built inside the reply's own call but on a later step. That creation is not
  // shown either proves that the role has already been read.
  EXPECT_FALSE(frame().built());
  EXPECT_FALSE(currentRegisterLayer()->shown());
  step(0.05);
  EXPECT_TRUE(frame().built());
}

TEST_F(ServerListScreen, ARefusedEnteringLeadsBackToTheLoginScreen) {
  // Each pass begins with a fresh login and refuses one of the two requests.
  for (const char* refused : {"game/main", "user/info"}) {
    loggedIn(json::array({server(1, "Alpha")}));
    press(login().mLoginEnterGameBtn);
    // In the second pass "game/main" has to succeed first, or "user/info" would never be sent.
    if (std::string(refused) == "user/info") answer({{"ret", 0}, {"msg", "ok"}});
    ASSERT_EQ(lastRequest().interfaceName, refused);
    answer({{"ret", 1002}, {"msg", "bad token"}});
    // The request path has shown the error; the login screen and its start button are back.
    EXPECT_GE(ui.count("error"), 1u) << refused;
    EXPECT_FALSE(entering().shown()) << refused;
    EXPECT_TRUE(login().topNode->isVisible()) << refused;
    EXPECT_TRUE(login().mLoginEnterGameBtn->isVisible()) << refused;
    // Another start enters again.
    std::size_t before = posts();
    press(login().mLoginEnterGameBtn);
    // Exactly one more request: the login is still valid, so the retry starts at "game/main"
    // without a new "game/login".
    EXPECT_EQ(posts(), before + 1) << refused;
    EXPECT_EQ(lastRequest().interfaceName, "game/main") << refused;
    EXPECT_TRUE(entering().shown()) << refused;
    // Refused again, the player logs in with another id: that login goes to the login server.
    answer({{"ret", 1002}, {"msg", "bad token"}});
    login().editbox->setText("9");
    press(login().mLoginEnterGameBtn);
    // Entering had pointed the request path at the game server. A login with a new id must go to
    // the login server all the same.
    EXPECT_EQ(lastRequest().url, "http://127.0.0.1:18080/game/login") << refused;
  }
}

TEST_F(ServerListScreen, AnEmptyListOrABrokenChatAddressGivesANoteInsteadOfEntering) {
  loggedIn(json::array());
  EXPECT_EQ(login().lbSelectRegion->getString(), "");
  // The server row treats an empty list like a missing one.
  login().regions.onLoginRegionClicked();
  EXPECT_TRUE(login().layer_denglu->isVisible());
  press(login().mLoginEnterGameBtn);
  auto texts = popupTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), text("login_no_server")), texts.end());
  // The single request is the login itself; the start button sent nothing.
  EXPECT_EQ(posts(), 1u);

  closePopups();
  // This chat address has no colon, so it cannot be split.
  loggedIn(json::array({server(1, "Alpha", 0, "game.test:1", "no-port-here")}));
  press(login().mLoginEnterGameBtn);
  texts = popupTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), text("login_bad_server_address")), texts.end());
  EXPECT_EQ(lastRequest().interfaceName, "game/login");
  // The addresses are checked before anything is changed: neither the request path nor the stored
  // id has been touched when the note appears.
  EXPECT_EQ(run().requestPath().SERVER_ADDRESS, "");
  EXPECT_FALSE(storage->has(kServerIdKey));
  EXPECT_FALSE(currentEnteringLayer()->shown());
}

TEST_F(ServerListScreen, AServerWithoutAUsableAddressIsNotEntered) {
  struct Case {
    const char* game;
    const char* chat;
  };
  // An empty chat port, an empty chat host and an empty game address. The first two do split at
  // the colon, so a successful split is not enough to enter.
  const Case cases[] = {{"game.test:1", "chat.test:"}, {"game.test:1", ":9001"}, {"", "chat.test:9001"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.game) + " / " + c.chat);
    closePopups();
    // Removed in each pass, so that the check at the end speaks for this case alone.
    storage->remove(kServerIdKey);
    loggedIn(json::array({server(1, "Alpha", 0, c.game, c.chat)}));
    // Counted after the login, so any difference would come from the start button.
    const std::size_t before = posts();
    press(login().mLoginEnterGameBtn);
    auto texts = popupTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), text("login_bad_server_address")), texts.end());
    EXPECT_EQ(posts(), before);
    EXPECT_EQ(run().requestPath().SERVER_ADDRESS, "");
    EXPECT_FALSE(storage->has(kServerIdKey));
  }
  // An empty address stays empty instead of turning into a bare scheme and slash, which lets the
  // caller recognise it.
  EXPECT_EQ(gameServerAddress(server(1, "A", 0, "")), "");
}

TEST_F(ServerListScreen, WithAnEmptyListANewTypedIdStillLogsInAgain) {
  loggedIn(json::array());
  // The changed id is what makes the start button log in again; with an untouched id an empty list
  // only gives a note.
  login().editbox->setText("42");
  press(login().mLoginEnterGameBtn);
  EXPECT_EQ(lastRequest().interfaceName, "game/login");
  EXPECT_EQ(lastRequest().at("token"), "42");
  // The new login brings servers, and the game is entered at once.
  answer(loginReply(json::array({server(2, "Beta")})));
  // No second press is needed: the reply to this login picks the default server, here id 2, and
  // goes straight on to entering.
  EXPECT_EQ(lastRequest().interfaceName, "game/main");
  EXPECT_EQ(lastRequest().at("sid"), "2");
}

TEST_F(ServerListScreen, AChannelBuildWithoutTokenOpensTheChannelLoginInstead) {
  fake.deviceToken = "tok";
  openLogin("SDK_UC_ANDROID", kLoginTypeSocial);
  fake.finishChannelLogin("tok");
  answer(loginReply(json::array({server(1, "Alpha")})));
  // The token is present while the login runs and gone before the button is pressed, so only the
  // press meets the missing token.
  fake.deviceToken.clear();
  // Forgets calls made while the screen opened, so the count below belongs to the press.
  fake.clearCalls();
  press(login().mLoginEnterGameBtn);
  EXPECT_EQ(fake.count("showLogin"), 1u);
  // The last request is still the earlier login, so "game/main" was not sent.
  EXPECT_EQ(lastRequest().interfaceName, "game/login");
}

}  // namespace
