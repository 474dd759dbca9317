/*
 * Signs request text with HMAC-SHA256 and answers the version and notice look-ups. The signature
 * and notice calls go through ensureLoaded first, so the settings are read on first use and then
 * stay fixed until reloadSettings clears the flag. The version and login address bypass the
 * settings: setters put them in, and the login address counts only when no notice address is
 * configured.
 */
#include "native/desktop_helper.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/local_storage.h"
#include "engine/scene/log.h"

namespace native {

std::string hmacSha256Hex(const std::string& key, const std::string& data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // OpenSSL wants a non-null key pointer even for the empty key.
  static const unsigned char kEmpty = 0;
  const void* k = key.empty() ? static_cast<const void*>(&kEmpty) : key.data();
  if (!HMAC(EVP_sha256(), k, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), mac, &len)) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(static_cast<size_t>(len) * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // The high half of each byte comes first: 0xA7 gives "a" then "7", and the 32 bytes of SHA-256
    // become 64 characters.
    out.push_back(kHex[mac[i] >> 4]);
    out.push_back(kHex[mac[i] & 0x0f]);
  }
  return out;
}

void DesktopHelper::ensureLoaded() {
  if (loaded_) return;
  // Set before the reading, so a missing or malformed file is not tried again on every call.
  loaded_ = true;
  key_.clear();
  noticeUrl_.reset();
  noticeId_ = 1;

  nlohmann::json settings = nlohmann::json::object();
  const auto file = std::filesystem::path(engine::userDataDir()) / "settings.json";
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // ends in the log line below.
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_object()) {
      settings = std::move(parsed);
    } else {
      engine::logLine("native: " + file.string() + " is not a JSON object; using the default settings");
    }
  }

  bool haveKey = false;
  // A variable that is set but empty still counts as configured and hides the file's signKey.
  if (const char* env = std::getenv("CLIENT_SIGN_KEY")) {
    key_ = env;
    haveKey = true;
  } else if (auto it = settings.find("signKey"); it != settings.end() && it->is_string()) {
    key_ = it->get<std::string>();
    haveKey = true;
  }
  if (!haveKey && !warnedNoKey_) {
    warnedNoKey_ = true;
    engine::logLine("native: no request signing key is configured; signing with the empty key");
  }
  if (auto it = settings.find("noticeUrl"); it != settings.end() && it->is_string())
    noticeUrl_ = it->get<std::string>();
  if (auto it = settings.find("noticeId"); it != settings.end() && it->is_number_integer()) {
    noticeId_ = it->get<int64_t>();
  }
}

std::string DesktopHelper::getHTTPRequestSignature(const std::string& interfaceName, const std::string& joinedItems) {
  ensureLoaded();
  std::string message;
  message.reserve(interfaceName.size() + 1 + joinedItems.size());
  message += interfaceName;
  // The separator keeps "ab" with "c" apart from "a" with "bc".
  message += '\n';
  message += joinedItems;
  return hmacSha256Hex(key_, message);
}

std::string DesktopHelper::getFinalVersion() { return finalVersion_; }

int64_t DesktopHelper::getNoticeId() {
  ensureLoaded();
  return noticeId_;
}

std::string DesktopHelper::getNoticeUrl() {
  ensureLoaded();
  if (noticeUrl_) return *noticeUrl_;
  // A desktop build publishes its notices beside the login server it talks to (the stand-in one serves them).
  return loginAddress_.empty() ? std::string() : loginAddress_ + "notice/";
}

}  // namespace native
