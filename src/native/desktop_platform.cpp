/*
 * Answers the platform calls from local storage, the system's own description and a child process
 * that opens web addresses. Sign-in, social and purchase requests end in a log line and raise no
 * event, so a caller must not wait for one.
 */
#include "native/desktop_platform.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <array>
#include <random>
#include <thread>

#include "engine/platform/device.h"
#include "engine/platform/local_storage.h"
#include "engine/scene/log.h"

extern char** environ;

namespace native {

namespace {

// Starts the browser with the address as one argument (no shell ever sees it) and reaps it off the thread.
void launchBrowser(const std::string& url) {
  std::string prog = "xdg-open";
  std::string arg = url;
  // The argument list needs writable strings and a closing null, hence the local copies of the
  // program name and the address.
  std::array<char*, 3> argv{prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    engine::logLine("native: cannot start the browser");
    return;
  }
  // Waiting for the child keeps it from staying a zombie; the wait can last as long as the browser
  // command runs, so it must not block the caller.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}

bool isWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

}  // namespace

std::string makeDeviceId() {
  std::random_device rd;
  std::uniform_int_distribution<int> nibble(0, 15);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id.push_back('-');
    int v = nibble(rd);
    if (i == 12) v = 4;            // version 4
    // Keeps two random bits under the fixed 10: a drawn 6 becomes 8 | 2 = 10, written "a". The
    // digit is thus one of 8, 9, a or b.
    if (i == 16) v = 8 | (v & 3);  // variant 10xx
    id.push_back(kHex[v]);
  }
  return id;
}

DesktopPlatform::DesktopPlatform(UrlOpener opener) : opener_(std::move(opener)) {
  // Calling an empty function object would throw, so openUrl relies on this default.
  if (!opener_) opener_ = &launchBrowser;
}

void DesktopPlatform::exitSdk() { engine::requestExit(); }

std::string DesktopPlatform::getDeviceID() {
  if (!deviceId_.empty()) return deviceId_;
  auto& storage = engine::localStorage();
  deviceId_ = storage.getString(kDeviceIdKey);
  // Only when neither memory nor storage has an id is one made; storing it lets the next run find
  // the same one.
  if (deviceId_.empty()) {
    deviceId_ = makeDeviceId();
    storage.setString(kDeviceIdKey, deviceId_);
  }
  return deviceId_;
}

std::string DesktopPlatform::getDeviceInfomation() {
  utsname u{};
  if (uname(&u) != 0) return "desktop";
  return std::string("desktop;") + u.sysname + " " + u.release + ";" + u.machine;
}

void DesktopPlatform::showLogin() { engine::logLine("native: a desktop build has no channel login"); }

void DesktopPlatform::logout() { deviceToken_.clear(); }

void DesktopPlatform::fbLogin() { engine::logLine("native: a desktop build has no social sign-in"); }

void DesktopPlatform::fbSendRequest(const std::string&, const std::string&) {
  engine::logLine("native: a desktop build cannot send social requests");
}

void DesktopPlatform::sdkExtraFunction(const SdkFields& fields) {
  auto it = fields.find("eventType");
  engine::logLine("native: role report (eventType " + (it == fields.end() ? std::string("none") : it->second) +
                  ") has no channel to go to");
}

void DesktopPlatform::openUrl(const std::string& url) {
  // The check comes before the opener, so a replacement opener gets only web addresses too.
  if (!isWebAddress(url)) {
    engine::logLine("native: not opening an address that is not http or https");
    return;
  }
  opener_(url);
}

void DesktopPlatform::buy(const nlohmann::json&) {
  engine::logLine("native: a desktop build has no store; the purchase request goes nowhere");
}

void DesktopPlatform::serverCheckFinished(const nlohmann::json&) {}

}  // namespace native
