#pragma once
// The desktop IHelper. Requests are signed with HMAC-SHA256 under a key that comes from a setting, never from the
// code: env CLIENT_SIGN_KEY, else "signKey" in <user data>/settings.json, else the empty key (with one log line).
// The notice address and id come from the same settings file ("noticeUrl", "noticeId"); without a "noticeUrl" the
// notices are the folder "notice/" of the login server that the update layer was given.
#include <optional>
#include <string>

#include "native/native_part.h"

namespace native {

// Lower-case hex HMAC-SHA256 of `data` under `key`.
std::string hmacSha256Hex(const std::string& key, const std::string& data);

class DesktopHelper final : public IHelper {
 public:
  DesktopHelper() = default;

  // Lower-case hex HMAC-SHA256 over the interface name, "\n" and the joined items.
  std::string getHTTPRequestSignature(const std::string& interfaceName, const std::string& joinedItems) override;
  std::string getURLEncode(const std::string& value) override { return rfc3986Encode(value); }
  std::string getFinalVersion() override;
  int64_t getNoticeId() override;
  std::string getNoticeUrl() override;

  // The update layer reports the version it brought the app to (on the desktop: the app version itself).
  void setFinalVersion(std::string version) { finalVersion_ = std::move(version); }
  // The login server's base address (ending with "/"), which the update layer is given at every start.
  void setLoginAddress(std::string address) { loginAddress_ = std::move(address); }
  // Reads the settings again on next use (tests that change the environment or the file).
  void reloadSettings() { loaded_ = false; }

 private:
  void ensureLoaded();

  bool loaded_ = false;
  bool warnedNoKey_ = false;
  std::string key_;
  std::optional<std::string> noticeUrl_;
  std::string loginAddress_;
  int64_t noticeId_ = 1;
  std::string finalVersion_ = "1.0.0";
};

}  // namespace native
