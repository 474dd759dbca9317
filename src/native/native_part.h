#pragma once
// The native part of the app, as the client sees it: three objects it calls (IHelper, AssetsUpdateLayer,
// DevicePlatform), the client entries it calls back, and the named events it raises. The game reaches the
// objects through helper(), assetsUpdate() and platform(); the desktop implementations serve unless another is
// installed (tests install the recording fake of native/fake_native.h).
//
// Calls into the native part are synchronous. Everything the native part sends back (calls back and events)
// reaches the client through the slots of client(), always on the script thread: the desktop part queues its
// answers with post() and the frame loop delivers them with pump().
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace native {

// Named events the native part raises (custom events of the engine).
inline constexpr const char* kNotificationDeviceIdReady = "NotificationDeviceIdReady";  // channel login done
inline constexpr const char* kGameLogoutEvent = "GameLogoutEvent";                      // restart
inline constexpr const char* kNotificationDelayEnter = "NotificationDelayEnter";        // restart
inline constexpr const char* kNotificationRefreshDiamond = "NotificationRefreshDiamond";
inline constexpr const char* kNotificationAppStoreBuyFinish = "NotificationAppStoreBuyFinish";
inline constexpr const char* kNotificationGooglePayBuyFinish = "NotificationGooglePayBuyFinish";

// The channel id of a developer (desktop) build.
inline constexpr const char* kSdkNone = "SDK_NONE";

// Update-screen event ids (AssetsUpdateEvent).
enum AssetsUpdateEventId : int {
  kUpdateCreateFileFailed = 0,
  kUpdateNetworkError = 1,
  kUpdateNoNewVersion = 2,
  kUpdateUncompressFailed = 3,
  kUpdateUncompressing = 4,
  kUpdateNewAppNeeded = 5,
  kUpdateDone = 6,
};

class IHelper {
 public:
  virtual ~IHelper() = default;
  // The `sig` the servers check: over the interface name and the sorted items joined by "&", unencoded.
  virtual std::string getHTTPRequestSignature(const std::string& interfaceName, const std::string& joinedItems) = 0;
  virtual std::string getURLEncode(const std::string& value) = 0;
  virtual std::string getFinalVersion() = 0;
  virtual int64_t getNoticeId() = 0;
  // Base address of the folder that holds the notice files.
  virtual std::string getNoticeUrl() = 0;
};

class AssetsUpdateLayer {
 public:
  virtual ~AssetsUpdateLayer() = default;
  // Starts the resource update; it reports through the AssetsUpdate* calls back and ends with ModulesClear.
  virtual void onEnter(const std::string& loginAddress, const std::string& appVersion) = 0;
  // Starts the download of a new app.
  virtual void DownloadApp() = 0;
};

// A role report for the channel: text fields by name.
using SdkFields = std::map<std::string, std::string>;

class DevicePlatform {
 public:
  virtual ~DevicePlatform() = default;

  // Channel id; "SDK_NONE" in a developer build.
  virtual std::string getSdkPlatform() = 0;
  virtual void exitSdk() = 0;

  // A non-empty id of the device, stable across runs.
  virtual std::string getDeviceID() = 0;
  // The channel or social login's token; empty while nobody is logged in.
  virtual std::string getDeviceToken() = 0;
  virtual void setDeviceToken(const std::string& token) = 0;
  virtual void setUid(const std::string& token) = 0;
  // A text describing the device, sent unchanged with "game/main".
  virtual std::string getDeviceInfomation() = 0;

  // Channel and social sign-in; a success ends in NotificationDeviceIdReady or in onFacebookLoginSuccess.
  virtual void showLogin() = 0;
  virtual void logout() = 0;
  virtual void fbLogin() = 0;
  virtual void fbLogout() = 0;
  virtual std::string getFBUserName() = 0;
  virtual std::string getFBUserId() = 0;
  virtual std::string getFBFriends() = 0;
  virtual void fbSendRequest(const std::string& socialUserId, const std::string& message) = 0;

  // A channel's role report.
  virtual void sdkExtraFunction(const SdkFields& fields) = 0;
  // The channel's user centre.
  virtual void showCenter() = 0;
  virtual void openUrl(const std::string& url) = 0;

  // Store purchase: `request` is the flat ChannelBuyRequest record (texts and numbers). Completion comes back
  // as googleBuySuccess, then setAppStoreBuyOrderid, then one store event.
  virtual void buy(const nlohmann::json& request) = 0;
  // The server accepted a store purchase (the reply's top-level itemid, as it came).
  virtual void serverCheckFinished(const nlohmann::json& itemId) = 0;
  virtual void initGooglePay() = 0;

  // Analytics.
  virtual void setAdjustEvent(const std::string& eventToken) = 0;
  virtual void setTalkingDateEvent(const std::string& eventName) = 0;
  virtual void SetTalkingDateAdEvent(const std::string& eventName) = 0;
};

// The client entries the native part calls back. The game fills the slots it serves; a call to an empty slot
// is dropped with a log line.
struct ClientCallbacks {
  std::function<void(double percent)> AssetsUpdateSetPercent;
  std::function<void(const std::string& text)> AssetsUpdateSetPercentString;
  std::function<void(int64_t count)> AssetsUpdateSetPackageNumber;
  std::function<void(int major, int minor, int patch)> AssetsUpdateSetCurVersion;
  std::function<void(int eventId)> AssetsUpdateEvent;
  std::function<void()> AssetsUpdateUpdate;
  std::function<void()> AssetsUpdateExit;
  std::function<void()> ModulesClear;
  std::function<void()> onFacebookLoginSuccess;
  // The receipt or purchase data of a store purchase, or "third".
  std::function<void(const std::string& text)> googleBuySuccess;
  // Writes the client's AppStoreBuyOrderid.
  std::function<void(const std::string& orderId)> setAppStoreBuyOrderid;
  // Raises a named custom event (the game forwards it to the engine's event dispatcher).
  std::function<void(const std::string& name, const nlohmann::json& data)> raiseEvent;
};

ClientCallbacks& client();

// Calls a slot of client() behind engine::guard, or logs that nobody serves it. Native implementations use these.
void callAssetsUpdateSetPercent(double percent);
void callAssetsUpdateSetPercentString(const std::string& text);
void callAssetsUpdateSetPackageNumber(int64_t count);
void callAssetsUpdateSetCurVersion(int major, int minor, int patch);
void callAssetsUpdateEvent(int eventId);
void callModulesClear();
void callOnFacebookLoginSuccess();
void callGoogleBuySuccess(const std::string& text);
void callSetAppStoreBuyOrderid(const std::string& orderId);
void callRaiseEvent(const std::string& name, const nlohmann::json& data = nullptr);

// The native part's queue to the script thread: post() from a native implementation, pump() once a frame (the
// app registers it as a frame hook). Work posted while pumping runs at the next pump.
void post(std::function<void()> work);
void pump();
std::size_t pendingPosts();
void clearPosts();  // tests and restarts of the whole app

// The objects the game calls. The desktop ones serve until another is installed; nullptr restores them.
IHelper& helper();
AssetsUpdateLayer& assetsUpdate();
DevicePlatform& platform();
void setHelper(IHelper* h);
void setAssetsUpdate(AssetsUpdateLayer* a);
void setPlatform(DevicePlatform* p);

// RFC 3986 percent-encoding: unreserved characters (A-Z a-z 0-9 - . _ ~) stay, every other byte becomes %XX
// with upper-case hex digits.
std::string rfc3986Encode(const std::string& value);

}  // namespace native
