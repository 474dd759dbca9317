#pragma once
// The desktop DevicePlatform: channel "SDK_NONE", a device id made once and kept in local storage, and no
// channel, social or store services behind it. Those calls answer as a desktop can: a sign-in or a purchase
// never completes (no event follows), logouts forget the token, analytics go nowhere, and a web address opens
// in the desktop's browser.
#include <functional>
#include <string>

#include "native/native_part.h"

namespace native {

// The local-storage key of the device id.
inline constexpr const char* kDeviceIdKey = "native_device_id";

class DesktopPlatform final : public DevicePlatform {
 public:
  using UrlOpener = std::function<void(const std::string& url)>;
  // `opener` replaces the browser launch (tests); by default http and https addresses go to xdg-open.
  explicit DesktopPlatform(UrlOpener opener = {});

  std::string getSdkPlatform() override { return kSdkNone; }
  void exitSdk() override;

  std::string getDeviceID() override;
  std::string getDeviceToken() override { return deviceToken_; }
  void setDeviceToken(const std::string& token) override { deviceToken_ = token; }
  void setUid(const std::string& token) override { uid_ = token; }
  std::string getDeviceInfomation() override;

  void showLogin() override;
  void logout() override;
  void fbLogin() override;
  void fbLogout() override {}
  std::string getFBUserName() override { return {}; }
  std::string getFBUserId() override { return {}; }
  std::string getFBFriends() override { return {}; }
  void fbSendRequest(const std::string& socialUserId, const std::string& message) override;

  void sdkExtraFunction(const SdkFields& fields) override;
  void showCenter() override {}
  void openUrl(const std::string& url) override;

  void buy(const nlohmann::json& request) override;
  void serverCheckFinished(const nlohmann::json& itemId) override;
  void initGooglePay() override {}

  void setAdjustEvent(const std::string&) override {}
  void setTalkingDateEvent(const std::string&) override {}
  void SetTalkingDateAdEvent(const std::string&) override {}

  const std::string& uid() const { return uid_; }

 private:
  UrlOpener opener_;
  std::string deviceId_;
  std::string deviceToken_;
  std::string uid_;
};

// A random id in the usual 8-4-4-4-12 hex form (version 4 layout).
std::string makeDeviceId();

}  // namespace native
