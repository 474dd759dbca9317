#pragma once
// The one road of every game request: one request in flight at a time, numbered, carrying the login token,
// its items sorted byte-wise and signed by the native part over their unencoded form, posted URL-encoded to the
// login server or the chosen game server. While it waits the path blocks touches and, after 1 s, shows a
// spinner; a failed transfer becomes a retry popup that resends the very same body, a server error code becomes
// an error popup, 501 ends the game, and every reply that decodes reaches the caller's callback exactly once.
//
// All of the path's state lives in one HttpRequestPath, which belongs to a run: its completions and timers are
// tied to the path's lifetime, so a reply that arrives after the run ended never acts.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/lifetime.h"
#include "engine/scene/types.h"

namespace engine {
class HttpTransport;
class Scheduler;
}  // namespace engine

using ReplyCallback = std::function<void(const nlohmann::json& reply)>;

// ---- The pure steps of building a request (shared with the script-error report and measured in bench/) ----

// Plain byte-wise order of whole item texts: "id=..." sorts before "idx=..." because '=' is below 'x'.
void sortRequestItems(std::vector<std::string>& items);
std::string joinRequestItems(const std::vector<std::string>& items);
// Each item's value (the text after its first '=') URL-encoded, items joined by '&', then "&sig=" and sig.
std::string buildRequestBody(const std::vector<std::string>& sortedItems,
                             const std::function<std::string(const std::string&)>& urlEncode,
                             const std::string& signature);
// A reply is usable only as a JSON object (the reply envelope) that the server-data decoder accepts; anything
// else, a reply over its size or depth limit included, reads as undecodable.
std::optional<nlohmann::json> decodeReplyEnvelope(const std::string& text);
// A result code as it appears in texts ("error_" followed by it): at most 14 significant digits.
std::string resultCodeText(const nlohmann::json& ret);

// The four interfaces that the login server answers whichever game server is chosen.
bool isLoginServerInterface(const std::string& interfaceName);

// How the path treats one request. The caller states it; the path never decides by the interface's name.
struct RequestOptions {
  bool numbered = true;         // carries "request_num=" with the next request number
  bool withToken = true;        // carries "token=" with the login token
  bool showsErrorPopup = true;  // a result code other than 0 and 501 puts up the path's error popup
  // No spinner; the reply is neither looked at nor handed on. A report (the guide's progress) is never dropped by the
  // one-request rule: made while another request is in flight, it waits for the lock as waitsForLock does.
  bool fireAndForget = false;
  bool retry = false;           // a resend of the very same items: passes the lock and appends nothing
  // Made while another request is in flight, it waits for that one instead of being dropped: waiting requests go
  // out in the order they were made, each once the lock is free after the callback of the one before has run.
  bool waitsForLock = false;
  // A failed or unreadable exchange reaches the callback as a JSON null reply (no retry popup): the caller, who
  // must not lose the request (a store receipt), retries it itself.
  bool failureToCaller = false;
};

// The callers whose requests are not treated the default way, each used by its one caller.
namespace request_options {
// "game/login": the login screen puts its own token item in and shows its own texts for every refusal.
inline constexpr RequestOptions kGameLogin{.withToken = false, .showsErrorPopup = false};
// "user/guide": the guide's progress report, which nobody waits for. Made while another request is out, it waits
// for it: a dropped report would lose the bit on the server, and the guide would show again at the next login.
inline constexpr RequestOptions kGuideReport{.numbered = false, .fireAndForget = true, .waitsForLock = true};
}  // namespace request_options

// ---- Seams ----

// A label inside one of the request path's popups: text, font size and the label's box.
struct RequestPopupLabel {
  std::string text;
  int fontSize = 30;
  engine::Size area{480, 180};
  float areaCentreY = 0.5f;  // where the area's centre sits, as a fraction of the popup's height
};

// The UI the path shows while a request is out. The popup kit implements it; tests use a recording fake.
// Handles are the implementation's own non-zero numbers; 0 means "nothing was put up".
class RequestUi {
 public:
  virtual ~RequestUi() = default;
  // A layer of the full 640x960 design size on the popup layer, swallowing every touch while the request is out;
  // onTap runs on each tap. Returns 0 (and puts nothing up) while the popup layer does not exist.
  virtual int showTouchBlocker(std::function<void()> onTap) = 0;
  virtual void removeTouchBlocker(int blocker) = 0;
  // The modal loading popup (veil, turning and pulsing loading frames).
  virtual int showSpinner() = 0;
  virtual void hideSpinner(int spinner) = 0;
  // CreateSmallPopupWithTryAgain without title: the label and the single "button_retry" that calls onRetry and
  // closes the popup. There is no cancel.
  virtual void showRetryPopup(const RequestPopupLabel& label, std::function<void()> onRetry) = 0;
  // CreateSmallPopupWithCancel without title or callback: the label and one "button_ok" that closes it.
  virtual void showErrorPopup(const RequestPopupLabel& label) = 0;
  // CommonCreatePopupSmallWithOneButtonCallback without title: the label and one button captioned buttonText
  // that closes the popup and then calls onOk.
  virtual void showQuitPopup(const RequestPopupLabel& label, const std::string& buttonText,
                             std::function<void()> onOk) = 0;
  // Test builds: a Mid popup under the title key titleKey holding the label as scrolling text.
  virtual void showRawReplyPopup(const std::string& titleKey, const RequestPopupLabel& label) = 0;
};

// What the path reads from the build configuration, the localisation and the app.
struct RequestPathSettings {
  std::function<std::string()> loginAddress;                   // GameConfig:GetLoginAddress, ends with '/'
  std::function<bool()> isRelease;                             // GameConfig:GetIsRelease: short error popup
  std::function<bool()> isTestBuild;                           // bTestVersion: raw text of an undecodable reply
  std::function<std::string(const std::string&)> multiLan;     // MultiLan: missing key yields the key
  std::function<void()> exitGame;                              // ExitGame
};

// The whole-transfer time-out the game's HTTP client is given: a request that takes longer counts as failed.
inline constexpr double kRequestTimeoutSeconds = 15;

// The native signature and URL encoding, as plain functions so the path does not care which native part runs.
struct RequestSigning {
  std::function<std::string(const std::string& interfaceName, const std::string& joinedItems)> signature;
  std::function<std::string(const std::string& value)> urlEncode;
};
// getHTTPRequestSignature and getURLEncode of whichever native helper is installed at the time of the call.
RequestSigning nativeRequestSigning();

struct HttpRequestPathDeps {
  engine::HttpTransport& transport;
  RequestSigning signing;
  // The UI slot (UiSeams::requestUi), read at each call: the toolkit may fill it after the path was built, and
  // while it is empty the path runs its requests without putting anything up.
  RequestUi* const* ui;
  engine::Scheduler& scheduler;  // the spinner timer and the delayed error report, owned by the path
  RequestPathSettings settings;
};

class HttpReq;

class HttpRequestPath {
 public:
  explicit HttpRequestPath(HttpRequestPathDeps deps);
  ~HttpRequestPath();
  HttpRequestPath(const HttpRequestPath&) = delete;
  HttpRequestPath& operator=(const HttpRequestPath&) = delete;

  // HttpReq:send for a new request object. items is the caller's own list: the path appends the request number
  // and the token to it and sorts it, as the caller will see it afterwards. A request made while another is in
  // flight is dropped: nothing is sent or shown and its callback never runs (only a log line names it), unless
  // its options say it waits for the lock or it is a fire-and-forget report (its items are then copied and
  // numbered when it goes out, after the requests that waited before it).
  // The path's own retry popup resends the stored body itself, without coming through here.
  void send(const std::string& interfaceName, std::vector<std::string>& items, ReplyCallback callback,
            RequestOptions options = {});

  // Run-wide values (start values after every reset).
  bool NetWorkLock = false;
  int GameRequestNum = 0;
  std::string LastRequestBackData;
  std::string USER_TOKEN;
  std::string SERVER_ADDRESS;  // empty: no game server chosen yet, every request goes to the login server

  // The base address a request of this interface goes to (with the interface appended).
  std::string addressFor(const std::string& interfaceName) const;
  const RequestSigning& signing() const { return deps_.signing; }
  engine::HttpTransport& transport() { return deps_.transport; }
  engine::Scheduler& scheduler() { return deps_.scheduler; }
  const RequestPathSettings& settings() const { return deps_.settings; }
  engine::LifetimeToken token() const { return lifetime_.token(); }
  // Ends every completion and timer of this path now (the run is ending).
  void end();
  // Requests that wait for the lock.
  size_t waitingCount() const { return waiting_.size(); }

 private:
  friend class HttpReq;
  struct Waiting {
    std::string interfaceName;
    std::vector<std::string> items;
    ReplyCallback callback;
    RequestOptions options;
  };
  // Sends the first waiting request while the lock is free.
  void sendWaiting();
  RequestUi* ui() const { return deps_.ui ? *deps_.ui : nullptr; }

  HttpRequestPathDeps deps_;
  std::deque<Waiting> waiting_;
  engine::Lifetime lifetime_;
};
