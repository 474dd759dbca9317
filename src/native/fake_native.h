#pragma once
// A recording stand-in for the whole native part, for tests. It answers every call from plain fields that a
// test sets, records every call in order, and can make every call back and raise every native event at once
// (synchronously, on the calling thread), so a test decides exactly when the native side "answers".
//
//   native::FakeNative fake;            // installed into native::helper()/platform()/assetsUpdate()
//   fake.sdkPlatform = "SDK_WEIBO_IOS";
//   ... code under test ...
//   EXPECT_EQ(fake.count("fbLogin"), 1);
//   fake.finishChannelLogin("tok");     // sets the token, raises NotificationDeviceIdReady
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "native/native_part.h"

namespace native {

class FakeNative final : public IHelper, public AssetsUpdateLayer, public DevicePlatform {
 public:
  struct Call {
    std::string name;
    std::vector<std::string> args;
    nlohmann::json data;  // the record of sdkExtraFunction, buy and serverCheckFinished
  };

  // Installs itself as all three native objects (unless told not to); the destructor puts back what was there.
  explicit FakeNative(bool install = true);
  ~FakeNative() override;
  FakeNative(const FakeNative&) = delete;
  FakeNative& operator=(const FakeNative&) = delete;

  // ---- what the fake answers ----
  std::string finalVersion = "1.0.0";
  int64_t noticeId = 1;
  std::string noticeUrl = "http://127.0.0.1:1/notice/";
  std::string sdkPlatform = kSdkNone;
  std::string deviceId = "fake-device-id";
  std::string deviceToken;  // also written by setDeviceToken
  std::string uid;          // written by setUid
  std::string deviceInfo = "fake-device-info";
  std::string fbUserName;
  std::string fbUserId;
  std::string fbFriends;
  // Replaces the signature; by default expectedSignature() below.
  std::function<std::string(const std::string& interfaceName, const std::string& joinedItems)> signature;
  // Replaces the URL encoding; by default RFC 3986.
  std::function<std::string(const std::string& value)> urlEncode;

  // The default signature: hex only, so it travels in a body unchanged, and different for any change of input.
  static std::string expectedSignature(const std::string& interfaceName, const std::string& joinedItems);

  // ---- what was called ----
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> callsNamed(const std::string& name) const;
  std::size_t count(const std::string& name) const;
  // The last call of that name, or nullptr.
  const Call* last(const std::string& name) const;
  // Call names in order ("getURLEncode" and the other pure look-ups included).
  std::vector<std::string> callNames() const;
  void clearCalls() { calls_.clear(); }

  // ---- the native side answering ----
  void raiseEvent(const std::string& name, const nlohmann::json& data = nullptr);
  void sendAssetsUpdateSetPercent(double percent);
  void sendAssetsUpdateSetPercentString(const std::string& text);
  void sendAssetsUpdateSetPackageNumber(int64_t count);
  void sendAssetsUpdateSetCurVersion(int major, int minor, int patch);
  void sendAssetsUpdateEvent(int eventId);
  void sendModulesClear();
  void sendOnFacebookLoginSuccess();
  void sendGoogleBuySuccess(const std::string& text);
  void sendAppStoreBuyOrderid(const std::string& orderId);

  // Whole answers in the order the client relies on:
  // a channel or social login: the token is stored, then NotificationDeviceIdReady.
  void finishChannelLogin(const std::string& token);
  // the social popup's sign-in: the account's values are set, then onFacebookLoginSuccess.
  void finishFacebookLogin(const std::string& userId, const std::string& userName, const std::string& friends);
  enum class Store { AppStore, GooglePlay };
  // a store purchase: googleBuySuccess(receipt), AppStoreBuyOrderid = orderId, then the store's event.
  void finishStorePurchase(Store store, const std::string& receipt, const std::string& orderId);
  // a channel page without an order: googleBuySuccess("third").
  void finishThirdPartyPurchase();
  // a channel payment service: NotificationRefreshDiamond.
  void finishChannelPayment();
  // the update layer's usual end: "no newer version", then ModulesClear.
  void finishUpdateNoNewVersion();

  // ---- IHelper ----
  std::string getHTTPRequestSignature(const std::string& interfaceName, const std::string& joinedItems) override;
  std::string getURLEncode(const std::string& value) override;
  std::string getFinalVersion() override;
  int64_t getNoticeId() override;
  std::string getNoticeUrl() override;

  // ---- AssetsUpdateLayer ----
  void onEnter(const std::string& loginAddress, const std::string& appVersion) override;
  void DownloadApp() override;

  // ---- DevicePlatform ----
  std::string getSdkPlatform() override;
  void exitSdk() override;
  std::string getDeviceID() override;
  std::string getDeviceToken() override;
  void setDeviceToken(const std::string& token) override;
  void setUid(const std::string& token) override;
  std::string getDeviceInfomation() override;
  void showLogin() override;
  void logout() override;
  void fbLogin() override;
  void fbLogout() override;
  std::string getFBUserName() override;
  std::string getFBUserId() override;
  std::string getFBFriends() override;
  void fbSendRequest(const std::string& socialUserId, const std::string& message) override;
  void sdkExtraFunction(const SdkFields& fields) override;
  void showCenter() override;
  void openUrl(const std::string& url) override;
  void buy(const nlohmann::json& request) override;
  void serverCheckFinished(const nlohmann::json& itemId) override;
  void initGooglePay() override;
  void setAdjustEvent(const std::string& eventToken) override;
  void setTalkingDateEvent(const std::string& eventName) override;
  void SetTalkingDateAdEvent(const std::string& eventName) override;

 private:
  void record(std::string name, std::vector<std::string> args = {}, nlohmann::json data = nullptr);

  bool installed_ = false;
  IHelper* prevHelper_ = nullptr;
  AssetsUpdateLayer* prevAssets_ = nullptr;
  DevicePlatform* prevPlatform_ = nullptr;
  std::vector<Call> calls_;
};

}  // namespace native
