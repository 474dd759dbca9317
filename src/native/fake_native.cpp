/*
 * Plays all three native roles with one object that logs the calls it gets and answers them from
 * public fields. Calls into the fake are recorded first and then answered; the send and finish
 * methods go the other way, into the client's callbacks, and add no record themselves. A request
 * such as a login or purchase therefore stays open until the test calls the matching finish
 * method, which sets the values before it raises the event.
 */
#include "native/fake_native.h"

#include "native/desktop_helper.h"

namespace native {

FakeNative::FakeNative(bool install) {
  if (install) {
    // The earlier objects are remembered before they are replaced. These are plain pointers
    // without ownership, so those objects must outlive the fake if it is to put them back.
    prevHelper_ = &helper();
    prevAssets_ = &assetsUpdate();
    prevPlatform_ = &platform();
    setHelper(this);
    setAssetsUpdate(this);
    setPlatform(this);
    installed_ = true;
  }
}

FakeNative::~FakeNative() {
  if (!installed_) return;
  // Only undo what is still ours: something else may have been installed on top since.
  if (&helper() == this) setHelper(prevHelper_);
  // Each role is checked by itself: if a test has since installed another platform, that one stays
  // while the helper and the update layer are still put back.
  if (&assetsUpdate() == this) setAssetsUpdate(prevAssets_);
  if (&platform() == this) setPlatform(prevPlatform_);
}

std::string FakeNative::expectedSignature(const std::string& interfaceName, const std::string& joinedItems) {
  // Same message layout as DesktopHelper uses, under a fixed key, so a test can compute the
  // expected value without any settings.
  return hmacSha256Hex("fake-native", interfaceName + "\n" + joinedItems);
}

void FakeNative::record(std::string name, std::vector<std::string> args, nlohmann::json data) {
  calls_.push_back(Call{std::move(name), std::move(args), std::move(data)});
}

// Returns copies, so the result stays valid after clearCalls or further calls.
std::vector<FakeNative::Call> FakeNative::callsNamed(const std::string& name) const {
  std::vector<Call> out;
  for (const auto& c : calls_) {
    if (c.name == name) out.push_back(c);
  }
  return out;
}

std::size_t FakeNative::count(const std::string& name) const {
  std::size_t n = 0;
  for (const auto& c : calls_) n += c.name == name ? 1 : 0;
  return n;
}

// The pointer leads into calls_: the next recorded call may move the list and clearCalls empties
// it, so read the result before either happens.
const FakeNative::Call* FakeNative::last(const std::string& name) const {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
    if (it->name == name) return &*it;
  }
  return nullptr;
}

std::vector<std::string> FakeNative::callNames() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const auto& c : calls_) out.push_back(c.name);
  return out;
}

// ---- answering ----

void FakeNative::raiseEvent(const std::string& name, const nlohmann::json& data) { callRaiseEvent(name, data); }
void FakeNative::sendAssetsUpdateSetPercent(double percent) { callAssetsUpdateSetPercent(percent); }
void FakeNative::sendAssetsUpdateSetPercentString(const std::string& text) { callAssetsUpdateSetPercentString(text); }
void FakeNative::sendAssetsUpdateSetPackageNumber(int64_t n) { callAssetsUpdateSetPackageNumber(n); }
void FakeNative::sendAssetsUpdateSetCurVersion(int major, int minor, int patch) {
  callAssetsUpdateSetCurVersion(major, minor, patch);
}
void FakeNative::sendAssetsUpdateEvent(int eventId) { callAssetsUpdateEvent(eventId); }
void FakeNative::sendModulesClear() { callModulesClear(); }
void FakeNative::sendOnFacebookLoginSuccess() { callOnFacebookLoginSuccess(); }
void FakeNative::sendGoogleBuySuccess(const std::string& text) { callGoogleBuySuccess(text); }
void FakeNative::sendAppStoreBuyOrderid(const std::string& orderId) { callSetAppStoreBuyOrderid(orderId); }

void FakeNative::finishChannelLogin(const std::string& token) {
  // Written straight to the field, so no setDeviceToken call appears in the record. It comes
  // before the event because a listener may ask for the token at once.
  deviceToken = token;
  raiseEvent(kNotificationDeviceIdReady);
}

void FakeNative::finishFacebookLogin(const std::string& userId, const std::string& userName,
                                     const std::string& friends) {
  // The account's values must be in place before the callback, whose handler may read them while
  // it runs.
  fbUserId = userId;
  fbUserName = userName;
  fbFriends = friends;
  sendOnFacebookLoginSuccess();
}

void FakeNative::finishStorePurchase(Store store, const std::string& receipt, const std::string& orderId) {
  // Receipt and order id go out for both stores; the store decides only which event follows. The
  // event is last, so its listener finds both already delivered.
  sendGoogleBuySuccess(receipt);
  sendAppStoreBuyOrderid(orderId);
  raiseEvent(store == Store::AppStore ? kNotificationAppStoreBuyFinish : kNotificationGooglePayBuyFinish);
}

void FakeNative::finishThirdPartyPurchase() { sendGoogleBuySuccess("third"); }
void FakeNative::finishChannelPayment() { raiseEvent(kNotificationRefreshDiamond); }

// Unlike DesktopAssetsUpdate, this reports no current version and leaves no queue step between the
// two callbacks; a test that needs the version sends it first.
void FakeNative::finishUpdateNoNewVersion() {
  sendAssetsUpdateEvent(kUpdateNoNewVersion);
  sendModulesClear();
}

// ---- IHelper ----

std::string FakeNative::getHTTPRequestSignature(const std::string& interfaceName, const std::string& joinedItems) {
  record("getHTTPRequestSignature", {interfaceName, joinedItems});
  // The call is already recorded when a replacement function runs, so it is listed even if that
  // function throws.
  return signature ? signature(interfaceName, joinedItems) : expectedSignature(interfaceName, joinedItems);
}

std::string FakeNative::getURLEncode(const std::string& value) {
  record("getURLEncode", {value});
  return urlEncode ? urlEncode(value) : rfc3986Encode(value);
}

std::string FakeNative::getFinalVersion() {
  record("getFinalVersion");
  return finalVersion;
}

int64_t FakeNative::getNoticeId() {
  record("getNoticeId");
  return noticeId;
}

std::string FakeNative::getNoticeUrl() {
  record("getNoticeUrl");
  return noticeUrl;
}

// ---- AssetsUpdateLayer ----

void FakeNative::onEnter(const std::string& loginAddress, const std::string& appVersion) {
  // Nothing is reported back here; the update screen waits until the test sends the update
  // callbacks.
  record("onEnter", {loginAddress, appVersion});
}

void FakeNative::DownloadApp() { record("DownloadApp"); }

// ---- DevicePlatform ----

std::string FakeNative::getSdkPlatform() {
  record("getSdkPlatform");
  return sdkPlatform;
}
void FakeNative::exitSdk() { record("exitSdk"); }
std::string FakeNative::getDeviceID() {
  record("getDeviceID");
  return deviceId;
}
std::string FakeNative::getDeviceToken() {
  record("getDeviceToken");
  return deviceToken;
}
void FakeNative::setDeviceToken(const std::string& token) {
  record("setDeviceToken", {token});
  // The next getDeviceToken returns this value, as with the desktop platform.
  deviceToken = token;
}
void FakeNative::setUid(const std::string& token) {
  record("setUid", {token});
  uid = token;
}
std::string FakeNative::getDeviceInfomation() {
  record("getDeviceInfomation");
  return deviceInfo;
}
void FakeNative::showLogin() { record("showLogin"); }
// Only recorded: deviceToken keeps its value, whereas DesktopPlatform forgets the token. A test
// that needs it gone clears the field itself.
void FakeNative::logout() { record("logout"); }
void FakeNative::fbLogin() { record("fbLogin"); }
// The three account fields stay as they are here too.
void FakeNative::fbLogout() { record("fbLogout"); }
std::string FakeNative::getFBUserName() {
  record("getFBUserName");
  return fbUserName;
}
std::string FakeNative::getFBUserId() {
  record("getFBUserId");
  return fbUserId;
}
std::string FakeNative::getFBFriends() {
  record("getFBFriends");
  return fbFriends;
}
void FakeNative::fbSendRequest(const std::string& socialUserId, const std::string& message) {
  record("fbSendRequest", {socialUserId, message});
}
void FakeNative::sdkExtraFunction(const SdkFields& fields) {
  // Starting from an object makes a report without fields {} and not null.
  nlohmann::json data = nlohmann::json::object();
  for (const auto& [k, v] : fields) data[k] = v;
  record("sdkExtraFunction", {}, std::move(data));
}
void FakeNative::showCenter() { record("showCenter"); }
// Records any address, without the http and https check of DesktopPlatform.
void FakeNative::openUrl(const std::string& url) { record("openUrl", {url}); }
// The request goes into data and args stays empty, so a test looks for its fields in Call::data.
void FakeNative::buy(const nlohmann::json& request) { record("buy", {}, request); }
void FakeNative::serverCheckFinished(const nlohmann::json& itemId) { record("serverCheckFinished", {}, itemId); }
void FakeNative::initGooglePay() { record("initGooglePay"); }
void FakeNative::setAdjustEvent(const std::string& eventToken) { record("setAdjustEvent", {eventToken}); }
void FakeNative::setTalkingDateEvent(const std::string& eventName) { record("setTalkingDateEvent", {eventName}); }
void FakeNative::SetTalkingDateAdEvent(const std::string& eventName) { record("SetTalkingDateAdEvent", {eventName}); }

}  // namespace native
