/*
 * Drives the login screen from building it to a filled server list. Entering builds the layout,
 * reads the channel row and either shows the build's own panel or repeats the login type stored
 * last; guest, social and typed logins then all go through sendLoginGameRequest. A channel login
 * finishes by an event that leads to useSdkForLogin, and loginReply writes the token, the server
 * list and the channel's extras into the run and the road. attach has to come first, since the
 * accessors for run and road throw without it. Callbacks that use the screen hold the run's
 * lifetime token and check it before touching anything.
 */
#include "login/road/login_layer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "core/data/constants.h"
#include "core/net/http_request.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/run.h"
#include "core/start/start_up.h"
#include "engine/scene/director.h"
#include "engine/platform/local_storage.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "engine/render/sprite_frames.h"
#include "native/native_part.h"
#include "ui/toolkit/common_note.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/ui_context.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

constexpr const char* kLayoutName = "login/road/Login";
const engine::Size kUserIdBoxSize{150, 40};
constexpr float kAccountGap = 5;
constexpr float kAccountRowWidth = 580;
constexpr float kAccountRowHeight = 46;

bool isLoginRefusalCode(double code) { return code >= 9001 && code <= 9004 && code == std::floor(code); }

// Takes a null button without complaint, because some callers pass the result of a lookup by name
// in the layout.
void setButtonTitle(engine::Button* button, const std::string& title) {
  if (button) button->setTitle(engine::Button::State::Normal, title);
}

}  // namespace

// A reply without a readable code has no value in the optional and therefore counts as Retry, the
// same as an unknown code.
LoginReplyKind classifyLoginReply(const json& reply) {
  const Reply answer(reply);
  if (answer.succeeded()) return LoginReplyKind::Success;
  auto code = answer.code();
  return code && isLoginRefusalCode(*code) ? LoginReplyKind::Refused : LoginReplyKind::Retry;
}

// Trims blanks, filters the characters, then lets strtod decide. " 42 " gives 42 and "0x1F" gives
// 31, while "1 2" fails at the inner blank and "12e" fails because strtod stops before the "e".
std::optional<double> readNumber(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // Only digits, signs, points, exponents and the hexadecimal prefix: no "inf", "nan" or other words.
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' || c == 'x' ||
              c == 'X' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!ok) return std::nullopt;
  }
  // strtod needs a terminated string, which a string_view does not promise, hence the copy. errno
  // is cleared first because strtod sets it on a range error but never resets it, so an older
  // ERANGE would reject a good number.
  std::string owned(text);
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(owned.c_str(), &end);
  // Three ways to fail: characters left over after the number, a value out of range such as
  // "1e999", and a result that is not finite.
  if (end != owned.c_str() + owned.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

// ---- LoginLayer

LoginLayer::LoginLayer() : regions(*this) {
  // The names must match those in the layout exactly. The binding happens in the constructor so
  // that it is in place when buildScreen loads the layout, which fills these pointers.
  bindMember("mLoginBack", mLoginBack);
  bindMember("mLoginEnterGameBtn", mLoginEnterGameBtn);
  bindMember("mLoginEnterGameLabel", mLoginEnterGameLabel);
  bindMember("mLoginEnterGameBtnEff", mLoginEnterGameBtnEff);
  bindMember("mButtonChange", mButtonChange);
  bindMember("mLoginDesc2", mLoginDesc2);
  bindMember("mLoginDesc3", mLoginDesc3);
  bindMember("mLoginDesc5", mLoginDesc5);
  bindMember("mLoginUsrAcountId", mLoginUsrAcountId);
  bindMember("mLoginLayerAccount", mLoginLayerAccount);
  bindMember("mLoginCurVersion", mLoginCurVersion);
  bindMember("swallowLayer", swallowLayer);
  bindMember("layer_denglu", layer_denglu);
  bindMember("lb_login_title", lb_login_title);
  bindMember("bt_GuestLogin", bt_GuestLogin);
  bindMember("btGoogleLogin", btGoogleLogin);
  bindMember("mPovaSdkLogin", mPovaSdkLogin);
  bindMember("mLoginRegionShowLayer", mLoginRegionShowLayer);
  bindMember("lbSelectRegion", lbSelectRegion);
  bindMember("mLoginRegionFilter", mLoginRegionFilter);

  bindHandler("onLoginSwitchAccountClicked", &LoginLayer::onLoginSwitchAccountClicked);
  bindHandler("onPovaGuestLogin", &LoginLayer::onPovaGuestLogin);
  bindHandler("onPovaWeiboLogin", &LoginLayer::onPovaWeiboLogin);
  bindHandler("onClickGoogleLogin", &LoginLayer::onClickGoogleLogin);
  bindHandler("onClickGuestLogin", &LoginLayer::onClickGuestLogin);
  bindHandler("onClickCloseDen", &LoginLayer::onClickCloseDen);
  // These handlers belong to the server list and not to this class, so small lambdas pass the tap
  // on to regions.
  addHandler("onLoginEnterGame", [this](engine::Node&) { regions.onLoginEnterGame(); });
  addHandler("onLoginRegionClicked", [this](engine::Node&) { regions.onLoginRegionClicked(); });
  // The list's own way back: the list closes and the choice stays as it was.
  addHandler("onLoginRegionClose", [this](engine::Node&) { regions.showLoginRegionAction(false); });

  // A variable that is set but empty counts as not set and also gives "1".
  const char* configured = std::getenv("CLIENT_TEST_USER_ID");
  defaultTestUserId = configured && *configured ? configured : "1";
}

LoginLayer::~LoginLayer() = default;

// Must run before LoginLayerEnter. The token taken here is what the callbacks later check to see
// whether the run they were made for still exists.
void LoginLayer::attach(Run& run, LoginRoadState& road) {
  run_ = &run;
  road_ = &road;
  runToken_ = run.token();
  regions.attach(run, road);
}

// Throws instead of returning null, so a missing attach shows at the first use and callers need no
// check of their own.
Run& LoginLayer::owningRun() const {
  if (!run_) throw std::logic_error("the login screen is not attached to a run");
  return *run_;
}

LoginRoadState& LoginLayer::road() const {
  if (!road_) throw std::logic_error("the login screen is not attached to a run");
  return *road_;
}

std::string LoginLayer::text(const std::string& key) const { return owningRun().lan().MultiLan(key); }
std::string LoginLayer::khText(const std::string& key) const { return owningRun().lan().KHMultiLan(key); }

void LoginLayer::LoginLayerEnter() {
  // A second call while the screen stands does nothing; otherwise there would be a second set of
  // nodes and a second listener for finished logins.
  if (screenAlive()) return;
  Run& r = owningRun();
  MainFrame* frame = r.findPart<MainFrame>();
  // Stored well before GameNoticeShow at the end of this method, so the id is already there when
  // the notice is shown.
  if (frame) frame->notice.NOTICE_ID = native::helper().getNoticeId();

  buildScreen();
  makeUserIdBox();

  curGameVersion = native::helper().getFinalVersion();
  mLoginCurVersion->setString(text("login_desc7") + curGameVersion);

  // The lambda uses the bare this pointer, so it also carries a copy of the token and does nothing
  // once the run has ended.
  engine::LifetimeToken alive = runToken_;
  engine::director().events().addCustomListener(
      native::kNotificationDeviceIdReady,
      [this, alive](const json&) {
        if (alive) useSdkForLogin();
      },
      runToken_, 1);

  // Has to be stored before the login starts below, because every login sends this value as its
  // platform.
  road().SDK_PLATFORM = native::platform().getSdkPlatform();
  const ChannelVariant& v = variant();
  if (!v.switchAccountShown) mButtonChange->setVisible(false);
  if (!v.developer) mLoginLayerAccount->setVisible(false);

  // The server list gets its nodes before any login goes out, since a successful reply refreshes
  // that list.
  regions.creatRegionScroll({lbSelectRegion, nodeAs<engine::Label>("lbSelectRegionHint"), mLoginRegionShowLayer,
                             mLoginRegionFilter, mLoginEnterGameBtn});

  // A build with its own panel waits for a tap there; the other builds may send a login at once,
  // without any tap.
  if (v.loginPanel) {
    showPanelInsteadOfStart(true);
  } else {
    startByStoredType();
  }

  r.sound().init();
  r.sound().playMusic(std::string(kLoginMusic), true);

  if (frame) frame->notice.GameNoticeShow();
  engine::screenShown("login");
}

// Prefers the run's own scene and falls back to the director's running one; with neither it throws
// before anything is loaded. The sprite sheets are loaded ahead of the layout, which comes after
// them.
void LoginLayer::buildScreen() {
  Run& r = owningRun();
  engine::Node* scene = r.scene.get();
  if (!scene) scene = engine::director().getRunningScene();
  if (!scene) throw std::runtime_error("the login screen has no scene to go into");
  // The screen's own art, and the frame's clouds that drift over the background; a build without them draws
  // placeholders.
  engine::SpriteFrameCache::instance().loadSheet("Login");
  engine::SpriteFrameCache::instance().loadSheet("MainFrame");
  engine::SpriteFrameCache::instance().loadSheet("Popup");  // the user id box's inner panel

  // Loading with this object as the owner fills the bound members, and the code below uses many of
  // them without a null check. Nodes looked up by name with nodeAs are optional instead and are
  // tested first.
  engine::LayoutResult layout = engine::loadLayout(kLayoutName, *this);
  engine::Node* root = scene->addChild(std::move(layout.root));
  // screenAlive reads this handle, so from here on the guarded methods work. The road gets the
  // same handle, which lets the end of the entering screen find this one.
  topNode = engine::WeakHandle<engine::Node>(root);
  road().loginScreen = topNode;

  AddCloudForBackground(*mLoginBack);
  mLoginDesc2->setString(text("login_desc2"));
  mLoginDesc3->setString(text("login_desc3"));
  mLoginDesc5->setString(text("login_desc5"));
  setButtonTitle(mButtonChange, text("login_desc4"));
  lb_login_title->setString(text("lb_login_title"));
  setButtonTitle(bt_GuestLogin, text("login_desc_11"));
  setButtonTitle(btGoogleLogin, text("login_desc_9"));
  lbSelectRegion->setString("");
  if (auto* hint = nodeAs<engine::Label>("lbSelectRegionHint")) hint->setString(text("login_server_hint"));
  if (auto* caption = nodeAs<engine::Label>("lbTestUserId")) caption->setString(text("login_test_user_id"));
  if (auto* listTitle = nodeAs<engine::Label>("lbRegionTitle")) listTitle->setString(text("login_server_list"));
  setButtonTitle(nodeAs<engine::Button>("mLoginRegionClose"), text("button_close"));

  // The account label follows its caption on the same line.
  const engine::Rect caption = mLoginDesc5->getBoundingBox();
  // Anchored at the middle of its left edge, so the position is where the text begins. With a
  // caption 120 wide that ends at x 200, the label starts at 205 and is 460 wide, which is the
  // row's 580 less the caption.
  mLoginUsrAcountId->setString("");
  mLoginUsrAcountId->setAnchorPoint({0, 0.5f});
  mLoginUsrAcountId->setPosition({caption.maxX() + kAccountGap, caption.minY() + caption.size.height / 2});
  mLoginUsrAcountId->setDimensions({kAccountRowWidth - caption.size.width, kAccountRowHeight});
  mLoginUsrAcountId->setAlignment(engine::HAlign::Left, engine::VAlign::Center);

  SetTouchEventForLayer(*swallowLayer, [](const engine::Touch&) {});
  // The chooser and the channel panel stand over the screen: what lies under them takes no touch.
  for (const char* blocker : {"mDengluMask", "mPovaMask"})
    if (engine::Node* mask = node(blocker)) SetTouchEventForLayer(*mask, [](const engine::Touch&) {});

  mLoginEnterGameLabel->setString(khText("login_btn_start_game"));
  CommonMoveLabelUnderBtn(*mLoginEnterGameBtn, *mLoginEnterGameBtnEff, -1);
  CommonMoveLabelUnderBtn(*mLoginEnterGameBtn, *mLoginEnterGameLabel, 1);
}

// Made on every build, but it sits inside mLoginLayerAccount, which is hidden unless the row is
// the developer's. That node owns the box after addChild; editbox is only a plain pointer to it.
void LoginLayer::makeUserIdBox() {
  auto box = std::make_unique<engine::EditBox>(kUserIdBoxSize, "ease.png", engine::Insets(7));
  box->setReturnType(engine::EditBox::ReturnType::Send);
  box->setFontSize(24);
  box->setFontColor(engine::Color3{255, 244, 220});
  box->setText(defaultTestUserId);
  engine::Size holder = mLoginLayerAccount->getContentSize();
  box->setPosition({holder.width / 2, holder.height / 2});
  editbox = mLoginLayerAccount->addChild(std::move(box));
}

// Repeats the last login by calling the same handlers a tap would. No stored type, as on a first
// start, acts like the switch-account button, and a stored text that is none of the known ones
// starts nothing.
void LoginLayer::startByStoredType() {
  const std::string stored = engine::localStorage().getString(kLastLoginTypeKey);
  if (stored == kLoginTypeGuest) {
    onClickGuestLogin(*bt_GuestLogin);
  } else if (stored == kLoginTypeSocial) {
    onClickGoogleLogin(*btGoogleLogin);
  } else if (stored.empty()) {
    onLoginSwitchAccountClicked(*mButtonChange);
  }
}

// Removes the listener by its event name. The restart listener from startGameLogin is left in
// place.
void LoginLayer::LoginLayerExit() {
  engine::director().events().removeCustomListeners(native::kNotificationDeviceIdReady);
}

// The panel and the pair of start button and server display exclude each other: showing one hides
// the other.
void LoginLayer::showPanelInsteadOfStart(bool panel) {
  if (!screenAlive()) return;
  mPovaSdkLogin->setVisible(panel);
  mLoginEnterGameBtn->setVisible(!panel);
  mLoginRegionShowLayer->setVisible(!panel);
}

void LoginLayer::showLoginChooser() {
  if (!screenAlive()) return;
  layer_denglu->setVisible(true);
}

void LoginLayer::setAccountText(const std::string& account) {
  if (screenAlive()) mLoginUsrAcountId->setString(account);
}

// The user id box follows the lock on every build, the start button only where the row asks for
// it. Both handlers and replies call this, possibly after the screen is gone, hence the guard.
void LoginLayer::enableLoginTouch(bool on) {
  if (!screenAlive()) return;
  if (editbox) editbox->setEnabled(on);
  if (variant().startFollowsInputLock) mLoginEnterGameBtn->setEnabled(on);
}

void LoginLayer::refusalNote(const std::string& message) {
  // Floating notes live on the main frame's note layer, which the login screen does not have yet: there the
  // refusal comes as a small popup, so the tap never passes without a word.
  UiContext* ctx = currentUiContext();
  if (ctx && ctx->roots.NOTE_LAYER.alive()) {
    CommonNote(message);
  } else {
    showRoadNotice(message);
  }
}

// Without a box the text is empty, and readNumber turns that into no value, the same as for a box
// that holds words.
std::optional<double> LoginLayer::typedUserId() const {
  return readNumber(editbox ? editbox->getText() : std::string());
}

// ---- handlers

void LoginLayer::onLoginSwitchAccountClicked(engine::Node&) {
  // The row alone decides. On the developer row the method returns before it locks the input;
  // every other path ends with the input locked.
  const ChannelVariant& v = variant();
  if (v.switchAccount == SwitchAccountAction::Nothing) return;
  // The channel account is logged out before the chooser opens, so the next choice does not start
  // from the old account.
  if (v.switchAccount == SwitchAccountAction::LogoutThenChooser) native::platform().logout();
  if (v.switchAccount == SwitchAccountAction::LoginPanel) {
    showPanelInsteadOfStart(true);
  } else {
    showLoginChooser();
    // Title and flag are worked out together on each opening, so the button's text always agrees
    // with what its tap will do. After a guest login the flag falls back to false and the button
    // logs in again.
    if (v.socialLogoutMode) {
      const bool afterSocial = engine::localStorage().getString(kLastLoginTypeKey) == kLoginTypeSocial;
      setButtonTitle(btGoogleLogin, text(afterSocial ? "login_desc_10" : "login_desc_9"));
      nextLogoutGoogle_ = afterSocial;
    }
  }
  enableLoginTouch(false);
}

void LoginLayer::onClickGuestLogin(engine::Node&) { guestLogin(); }

// Uses the device id as the token. It is stored as the device token before sending, because
// sendLoginGameRequest tests the stored token and would refuse the login on many channels if it
// were still empty.
void LoginLayer::guestLogin() {
  native::DevicePlatform& device = native::platform();
  const std::string deviceId = device.getDeviceID();
  device.setDeviceToken(deviceId);
  sendLoginGameRequest(device.getDeviceToken(), deviceId, road().SDK_PLATFORM);
  if (screenAlive()) layer_denglu->setVisible(false);
  // Written when the login goes out, not when it succeeds, so the next start repeats the type that
  // was tried last.
  engine::localStorage().setString(kLastLoginTypeKey, kLoginTypeGuest);
  setAccountText(deviceId);
  road().resetServerForLogin();
}

void LoginLayer::onClickGoogleLogin(engine::Node&) {
  // The log-out mode holds for one tap: the flag is cleared first, then the social account is
  // logged out and a guest login follows. The next tap without reopening the chooser is an
  // ordinary social login.
  if (nextLogoutGoogle_) {
    nextLogoutGoogle_ = false;
    native::platform().fbLogout();
    guestLogin();
    return;
  }
  startGameLogin();
}

void LoginLayer::onClickCloseDen(engine::Node&) {
  if (screenAlive()) layer_denglu->setVisible(false);
}

// Unlike guestLogin this leaves the device token as it is and stores no login type. An empty token
// can go out here because the row that shows this panel allows it.
void LoginLayer::onPovaGuestLogin(engine::Node&) {
  native::DevicePlatform& device = native::platform();
  sendLoginGameRequest(device.getDeviceToken(), device.getDeviceID(), road().SDK_PLATFORM);
}

void LoginLayer::onPovaWeiboLogin(engine::Node&) { startGameLogin(); }

// ---- the login road

void LoginLayer::startGameLogin() {
  // The choice of server is reset before either kind of login begins.
  road().resetServerForLogin();
  native::DevicePlatform& device = native::platform();
  if (variant().developer) {
    // With no number in the box nothing is sent and TESTUSERID is emptied, so an id from an
    // earlier attempt does not linger.
    auto typed = typedUserId();
    road().TESTUSERID = typed;
    if (typed) loginWithTypedId(*typed);
    return;
  }
  // One restart listener per screen is enough: the event restarts the client once, whatever the logins.
  if (!logoutListener_ || !engine::director().events().hasListener(logoutListener_)) {
    logoutListener_ = engine::director().events().addCustomListener(
        native::kGameLogoutEvent, [](const json&) { gameEntranceDelay(); }, runToken_, 1);
  }
  // Only starts the native login and sends nothing to the server itself. The request follows when
  // the device-id event arrives and calls useSdkForLogin; until then the input stays locked.
  device.fbLogin();
  enableLoginTouch(false);
}

// The typed id travels as the token, while the uid is still the device id. TESTUSERID is set here
// as well, since the method can be called through LoginSteps without passing startGameLogin.
void LoginLayer::loginWithTypedId(double id) {
  enableLoginTouch(false);
  // The account line names the account being logged in, not the one before it.
  setAccountText(jsonx::numberText(id));
  sendLoginGameRequest(jsonx::numberText(id), native::platform().getDeviceID(), road().SDK_PLATFORM);
  road().TESTUSERID = id;
}

// Reads the token and device id from the native part at the moment of the call, so a retry sends
// what is current and not what the failed request carried.
void LoginLayer::useSdkForLogin() {
  engine::localStorage().setString(kLastLoginTypeKey, kLoginTypeSocial);
  native::DevicePlatform& device = native::platform();
  if (screenAlive()) layer_denglu->setVisible(false);
  setAccountText(device.getFBUserName());
  sendLoginGameRequest(device.getDeviceToken(), device.getDeviceID(), road().SDK_PLATFORM);
}

void LoginLayer::sendLoginGameRequest(const std::string& token, const std::string& uid,
                                      const std::string& platform) {
  const ChannelVariant& v = variant();
  native::DevicePlatform& device = native::platform();
  // Tests the device token stored by the native part, not the token argument. They can differ: the
  // developer build passes a typed id while the stored token may be empty, and its row permits
  // that. A login stopped here unlocks the input, because no reply will come to do it.
  if (!v.emptyTokenAllowed && device.getDeviceToken().empty()) {
    refusalNote("FAILED");
    enableLoginTouch(true);
    return;
  }
  if (v.uidItems == LoginUidItems::UidAndDeviceId) device.setUid(token);
  std::vector<std::string> items = gameLoginItems(v, platform, token, uid);
  // The reply may come after a reset has ended the run, and this object is a part of that run, so
  // the token is checked before this is used.
  engine::LifetimeToken alive = runToken_;
  HttpSend(
      owningRun().requestPath(), "game/login", items,
      [this, alive](const json& reply) {
        if (alive) loginReply(reply);
      },
      request_options::kGameLogin);
}

// Refused and Retry return early and leave token, list and chosen server untouched. Only a success
// goes on to the state changes below the switch.
void LoginLayer::loginReply(const json& reply) {
  switch (classifyLoginReply(reply)) {
    case LoginReplyKind::Refused:
      showRoadNotice(text("error_" + Reply(reply).codeText()));
      // Another login starts from the chooser: the typed id (and the XM start button) must take input again.
      enableLoginTouch(true);
      return;
    case LoginReplyKind::Retry: {
      // The popup's button can be tapped much later, so its callback checks the run's token just
      // like the reply does.
      engine::LifetimeToken alive = runToken_;
      auto label = CreateCommonLabel(text("httpreq_desc1"), std::nullopt, FontSize3);
      CreateSmallPopupWithTryAgain(std::nullopt, std::move(label),
                                   [this, alive] {
                                     if (alive) useSdkForLogin();
                                   },
                                   true);
      return;
    }
    case LoginReplyKind::Success:
      break;
  }
  Run& r = owningRun();
  LoginRoadState& state = road();
  const Reply answer(reply);
  // A member the reply leaves out keeps what the road holds (the token and list of an earlier login).
  if (const std::string token = answer.textOrNumber("token"); !token.empty()) r.requestPath().USER_TOKEN = token;
  // Must be read before the list is stored, because afterwards RegionInfo always has a value. It
  // tells a first success from a later one, which the developer build uses below to enter the
  // game.
  const bool hadList = state.RegionInfo.has_value();
  // Anything but an array is ignored. A first reply without a list leaves an empty array and a
  // later one keeps the old list, so RegionInfo can be dereferenced further down in either case.
  if (const json* list = jsonx::member(answer.payload(), "server_list"); list && list->is_array()) {
    state.RegionInfo = *list;
  } else if (!hadList) {
    state.RegionInfo = json::array();
  }
  regions.regionScrollRefresh();
  // The name is looked up again by the chosen id, because the new list may name that server
  // differently. If the id is not in the list, the old name stays.
  if (auto name = regionNameForId(*state.RegionInfo, state.choice.LOGIN_SERVER_ID))
    state.choice.LOGIN_SERVER_NAME = *name;
  const ChannelVariant& v = variant();
  if (v.loginPanel) showPanelInsteadOfStart(false);
  enableLoginTouch(true);
  // Comes after the list and the server name are up to date, since entering works with the chosen
  // server. On the developer build the first success only shows the list; the second enters
  // without a tap.
  if (v.developer && hadList) regions.onLoginEnterGame();
  // An empty open id in the reply keeps the earlier one, and the account line then shows that. The
  // access token is looked at only inside this block, so keepsAccessToken has no effect on a row
  // without keepsOpenId.
  if (v.keepsOpenId) {
    if (const std::string openId = answer.textOrNumber("open_id"); !openId.empty()) state.QH_360_USERID = openId;
    setAccountText(state.QH_360_USERID);
    if (const std::string access = answer.textOrNumber("access_token"); v.keepsAccessToken && !access.empty())
      state.ACCESS_TOKEN = access;
  }
}

bool LoginLayer::canBuy() const { return canBuyWith(variant(), native::platform().getDeviceToken()); }

// ---- the run

LoginLayer* currentLoginLayer() { return hasRun() ? run().findPart<LoginLayer>() : nullptr; }

// Creates and attaches the screen on the first call for a run and reuses it afterwards. Attaching
// comes before LoginLayerEnter, which needs both run and road; calling this while the screen
// stands changes nothing.
void openLoginScreen(Run& run) {
  LoginLayer* login = run.findPart<LoginLayer>();
  if (!login) {
    LoginRoadState& road = run.part<LoginRoadState>();
    login = &run.part<LoginLayer>();
    login->attach(run, road);
  }
  login->LoginLayerEnter();
}
