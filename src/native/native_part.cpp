/*
 * Routes calls both ways between the game and the native objects. Calls towards the game go
 * through the slots of one shared ClientCallbacks record, and an empty slot costs a log line
 * instead of an exception. Calls from the game resolve on each access to an installed pointer or,
 * without one, to a desktop object built on first use. Work handed to post() waits in one
 * process-wide queue until pump() runs it; no lock guards that queue, so the two must not run at
 * once on different threads.
 */
#include "native/native_part.h"

#include <deque>
#include <memory>

#include "engine/scene/error_boundary.h"
#include "engine/scene/log.h"
#include "native/desktop_assets_update.h"
#include "native/desktop_helper.h"
#include "native/desktop_platform.h"

namespace native {

namespace {

template <typename Slot, typename... Args>
void callSlot(const char* name, const Slot& slot, Args&&... args) {
  if (!slot) {
    engine::logLine(std::string("native: nobody serves ") + name);
    return;
  }
  engine::guard(name, [&] { slot(std::forward<Args>(args)...); });
}

std::deque<std::function<void()>>& queue() {
  static std::deque<std::function<void()>> q;
  return q;
}

// The two lambdas hold `this`, so the struct must stay where it was built, which the static in
// desktop() ensures. helper stands before assets so that it is constructed first and destroyed
// last, and is there whenever assets calls it.
struct Desktop {
  DesktopHelper helper;
  DesktopPlatform platform;
  DesktopAssetsUpdate assets{[this](const std::string& v) { helper.setFinalVersion(v); },
                             [this](const std::string& a) { helper.setLoginAddress(a); }};
};

Desktop& desktop() {
  static Desktop d;
  return d;
}

// Not owned, and null means the desktop object serves. Whoever installs an object keeps it alive
// until another pointer or nullptr takes its place.
IHelper* g_helper = nullptr;
AssetsUpdateLayer* g_assets = nullptr;
DevicePlatform* g_platform = nullptr;

}  // namespace

ClientCallbacks& client() {
  static ClientCallbacks c;
  return c;
}

void callAssetsUpdateSetPercent(double percent) {
  callSlot("AssetsUpdateSetPercent", client().AssetsUpdateSetPercent, percent);
}
void callAssetsUpdateSetPercentString(const std::string& text) {
  callSlot("AssetsUpdateSetPercentString", client().AssetsUpdateSetPercentString, text);
}
void callAssetsUpdateSetPackageNumber(int64_t count) {
  callSlot("AssetsUpdateSetPackageNumber", client().AssetsUpdateSetPackageNumber, count);
}
void callAssetsUpdateSetCurVersion(int major, int minor, int patch) {
  callSlot("AssetsUpdateSetCurVersion", client().AssetsUpdateSetCurVersion, major, minor, patch);
}
void callAssetsUpdateEvent(int eventId) { callSlot("AssetsUpdateEvent", client().AssetsUpdateEvent, eventId); }
void callModulesClear() { callSlot("ModulesClear", client().ModulesClear); }
void callOnFacebookLoginSuccess() { callSlot("onFacebookLoginSuccess", client().onFacebookLoginSuccess); }
void callGoogleBuySuccess(const std::string& text) { callSlot("googleBuySuccess", client().googleBuySuccess, text); }
void callSetAppStoreBuyOrderid(const std::string& orderId) {
  callSlot("AppStoreBuyOrderid", client().setAppStoreBuyOrderid, orderId);
}
void callRaiseEvent(const std::string& name, const nlohmann::json& data) {
  if (!client().raiseEvent) {
    engine::logLine("native: nobody listens for events (" + name + ")");
    return;
  }
  engine::guard("native event", [&] { client().raiseEvent(name, data); });
}

// An empty function is dropped here, because calling it from pump() would throw.
void post(std::function<void()> work) {
  if (work) queue().push_back(std::move(work));
}

void pump() {
  // Only what was queued before this pump runs now, so work that posts more cannot keep one frame busy.
  std::deque<std::function<void()>> batch;
  // The swap empties the queue before the first item runs, so a clearPosts() made by one item
  // drops later posts but not the rest of this batch.
  batch.swap(queue());
  for (auto& w : batch) engine::guard("native", w);
}

std::size_t pendingPosts() { return queue().size(); }
void clearPosts() { queue().clear(); }

IHelper& helper() { return g_helper ? *g_helper : desktop().helper; }
AssetsUpdateLayer& assetsUpdate() { return g_assets ? *g_assets : desktop().assets; }
DevicePlatform& platform() { return g_platform ? *g_platform : desktop().platform; }
void setHelper(IHelper* h) { g_helper = h; }
void setAssetsUpdate(AssetsUpdateLayer* a) { g_assets = a; }
void setPlatform(DevicePlatform* p) { g_platform = p; }

std::string rfc3986Encode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  // The byte must be unsigned: 0xC3 read as a signed char is negative, and its shift would index
  // before kHex. As it is, 0xC3 gives 'C' and '3', so "%C3", and a space (0x20) gives "%20".
  for (unsigned char c : value) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

}  // namespace native
