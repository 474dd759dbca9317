#pragma once
// The login screen, the first screen of every run: background, version, account and chosen server, and the
// login itself: the channel's or social network's login that the native part performs, a guest login on the
// device's id, or (developer build) a typed user id. Each ends in one "game/login" to the login server, whose
// reply carries the login token and the server list (server_list.h). How the channel builds differ is the
// table of login_channels.h.
//
// The screen is one LoginLayer, a part of the run (currentLoginLayer()); every reset builds it anew. The login
// globals (SDK_PLATFORM, TESTUSERID, QH_360_USERID, ACCESS_TOKEN), the server list and the chosen server live in
// the road's state (road_state.h), which the other screens of the road read too. The screen stays on the scene,
// hidden, while the game is entered, until the entering screen removes it.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/scene/event_dispatcher.h"
#include "engine/widgets/label.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "login/road/login_channels.h"
#include "login/road/road_state.h"
#include "login/road/server_list.h"

class Run;

// How the login screen takes a "game/login" reply.
enum class LoginReplyKind {
  Success,  // result code 0
  Refused,  // 9001 to 9004: the "error_" popup, no retry
  Retry,    // any other code, a missing code included: the retry popup
};
LoginReplyKind classifyLoginReply(const nlohmann::json& reply);

// A text read as a number the way the typed user id is: surrounding blanks allowed, the whole rest a finite
// decimal (or hexadecimal "0x") number; nothing otherwise.
std::optional<double> readNumber(std::string_view text);

class LoginLayer : public engine::LayoutOwner, public LoginSteps {
 public:
  LoginLayer();
  ~LoginLayer() override;
  LoginLayer(const LoginLayer&) = delete;
  LoginLayer& operator=(const LoginLayer&) = delete;

  // Module load: the run whose scene, texts and request path the screen uses, and the road's state.
  void attach(Run& run, LoginRoadState& road);

  // `LoginLayer:LoginLayerEnter`: builds the screen and starts the login; once per run.
  void LoginLayerEnter();
  // `LoginLayer:LoginLayerExit`: stops listening for finished channel logins.
  void LoginLayerExit() override;
  // The finished channel or social login (and the retry of a refused login).
  void useSdkForLogin();
  // Starts the developer or the channel/social login.
  void startGameLogin();
  // The one sender of "game/login".
  void sendLoginGameRequest(const std::string& token, const std::string& uid, const std::string& platform);
  // The developer build's login with a typed user id: input locked, the account line naming that id, then the
  // login sent with it as the token; TESTUSERID becomes the id.
  void loginWithTypedId(double id) override;
  // The number in the user-id box; none when it holds no number.
  std::optional<double> typedUserId() const override;
  // The store's purchase test.
  bool canBuy() const;
  // `enableLoginTouch`: the input lock.
  void enableLoginTouch(bool on) override;
  // Shows the login chooser (or, on a build with its own login panel, that panel).
  void showLoginChooser() override;

  // ---- handlers bound by name from the layout
  void onLoginSwitchAccountClicked(engine::Node& sender);
  void onPovaGuestLogin(engine::Node& sender);
  void onPovaWeiboLogin(engine::Node& sender);
  void onClickGoogleLogin(engine::Node& sender);
  void onClickGuestLogin(engine::Node& sender);
  void onClickCloseDen(engine::Node& sender);

  // ---- the screen's fields (one run)
  engine::WeakHandle<engine::Node> topNode;
  engine::EditBox* editbox = nullptr;
  engine::Node* povaLoginSdk = nullptr;
  std::string curGameVersion;
  ServerList regions;
  // The developer build's user-id box starts with this id (a setting: CLIENT_TEST_USER_ID, else "1").
  std::string defaultTestUserId;

  // ---- named nodes of the layout "Login"
  engine::Node* mLoginBack = nullptr;
  engine::Button* mLoginEnterGameBtn = nullptr;
  engine::Label* mLoginEnterGameLabel = nullptr;
  engine::Node* mLoginEnterGameBtnEff = nullptr;
  engine::Button* mButtonChange = nullptr;
  engine::Label* mLoginDesc2 = nullptr;
  engine::Label* mLoginDesc3 = nullptr;
  engine::Label* mLoginDesc5 = nullptr;
  engine::Label* mLoginUsrAcountId = nullptr;
  engine::Node* mLoginLayerAccount = nullptr;
  engine::Label* mLoginCurVersion = nullptr;
  engine::Node* swallowLayer = nullptr;
  engine::Node* layer_denglu = nullptr;
  engine::Label* lb_login_title = nullptr;
  engine::Button* bt_GuestLogin = nullptr;
  engine::Button* btGoogleLogin = nullptr;
  engine::Node* mPovaSdkLogin = nullptr;
  engine::Node* mLoginRegionShowLayer = nullptr;
  engine::Label* lbSelectRegion = nullptr;
  engine::Node* mLoginRegionFilter = nullptr;

  // The screen is built and its nodes still exist.
  bool screenAlive() const { return topNode.alive(); }
  const ChannelVariant& variant() const { return road().variant(); }
  bool isDeveloperBuild() const { return variant().developer; }
  Run& owningRun() const;
  // The road's state: the login globals, the server list and the chosen server.
  LoginRoadState& road() const;
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  // The floating note of a refused login, or the small popup while no note layer exists (the login screen).
  void refusalNote(const std::string& message);
  // Test seam: the chooser's social button is in log-out mode.
  bool nextLogoutGoogle() const { return nextLogoutGoogle_; }

 private:
  void buildScreen();
  void makeUserIdBox();
  void startByStoredType();
  void guestLogin();
  void loginReply(const nlohmann::json& reply);
  void setAccountText(const std::string& text);
  void showPanelInsteadOfStart(bool panel);

  Run* run_ = nullptr;
  LoginRoadState* road_ = nullptr;
  bool nextLogoutGoogle_ = false;
  engine::ListenerId logoutListener_ = 0;
  engine::LifetimeToken runToken_;
};

// The current run's login screen, or null outside a run or before the login module was built.
LoginLayer* currentLoginLayer();

// The start-up's `LoginLayer:LoginLayerEnter` slot.
void openLoginScreen(Run& run);
