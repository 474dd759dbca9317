/*
 * Carries a request from its list of items to its callback. HttpRequestPath::send takes
 * NetWorkLock, completes, sorts and signs the items and gives a new HttpReq the finished body;
 * post() hands that to the transport and onReply() decides the outcome. The HttpReq is kept alive
 * by the closures it gives to the UI, the scheduler and the transport, which check the path's
 * lifetime token before they touch path_. The lock stays held while a failure waits for the
 * player's retry; otherwise the outcome frees it, and a finished request calls sendWaiting() to
 * start the oldest queued one.
 */
#include "core/net/http_request.h"

#include "core/net/reply.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/scene/error_boundary.h"
#include "engine/net/http_client.h"
#include "engine/net/server_data.h"
#include "engine/scene/log.h"
#include "engine/scene/scheduler.h"
#include "native/native_part.h"

namespace {

constexpr int kFontSize3 = 30;
const engine::Size kLabelArea{480, 180};
const engine::Size kDevLabelArea{400, 180};
const engine::Size kRawReplyArea{490, 510};

constexpr double kQuitCode = 501;

}  // namespace

void sortRequestItems(std::vector<std::string>& items) {
  // std::string compares through char_traits<char>, which orders bytes as unsigned values: plain byte order.
  std::sort(items.begin(), items.end());
}

std::string joinRequestItems(const std::vector<std::string>& items) {
  std::string out;
  size_t n = 0;
  // Counts one separator per item, so "a=1" and "b=2" reserve 8 bytes for the 7 of "a=1&b=2" and
  // the appends below do not reallocate.
  for (const auto& s : items) n += s.size() + 1;
  out.reserve(n);
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += '&';
    out += items[i];
  }
  return out;
}

std::string buildRequestBody(const std::vector<std::string>& sortedItems,
                             const std::function<std::string(const std::string&)>& urlEncode,
                             const std::string& signature) {
  std::string out;
  for (size_t i = 0; i < sortedItems.size(); ++i) {
    if (i) out += '&';
    const std::string& item = sortedItems[i];
    auto eq = item.find('=');
    if (eq == std::string::npos) {
      out += item;  // a bare key has no value to encode
      continue;
    }
    // Only the first '=' splits: "k=a=b" keeps "k=" as it is and encodes "a=b". Keys go out
    // unencoded.
    out.append(item, 0, eq + 1);
    out += urlEncode(item.substr(eq + 1));
  }
  out += "&sig=";
  out += signature;
  return out;
}

std::optional<nlohmann::json> decodeReplyEnvelope(const std::string& text) {
  std::optional<nlohmann::json> j = engine::decodeServerData(text, engine::ServerDataFormat::Json);
  if (!j || !j->is_object()) return std::nullopt;
  return j;
}

// A string is taken without the quotes that dump() would add, and a floating-point 501.0 becomes
// "501", so the same code leads to the same "error_" key however the server typed it.
std::string resultCodeText(const nlohmann::json& ret) {
  if (ret.is_string()) return ret.get<std::string>();
  if (ret.is_number_integer()) return ret.dump();
  if (ret.is_number()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", ret.get<double>());
    return buf;
  }
  return ret.dump();
}

RequestSigning nativeRequestSigning() {
  return {[](const std::string& interfaceName, const std::string& joined) {
            return native::helper().getHTTPRequestSignature(interfaceName, joined);
          },
          [](const std::string& value) { return native::helper().getURLEncode(value); }};
}

bool isLoginServerInterface(const std::string& interfaceName) {
  return interfaceName == "pay/items" || interfaceName == "pay/order" || interfaceName == "game/appstorepaycall" ||
         interfaceName == "game/googleplaypaycall";
}

// One request from its send to its outcome; retries reuse it so the body and the callback stay the same.
class HttpReq : public std::enable_shared_from_this<HttpReq> {
 public:
  // Each state admits one kind of event: Sent a reply, Failed a press on retry, Undecodable a tap
  // on the blocker. Done and Quit admit none of them, so late or repeated events fall through.
  enum class State { Sent, Failed, Undecodable, Done, Quit };

  HttpReq(HttpRequestPath& path, std::string interfaceName, ReplyCallback callback, RequestOptions options)
      : path_(path), interface_(std::move(interfaceName)), callback_(std::move(callback)), options_(options) {}

  void prepare(const std::vector<std::string>& sortedItems, std::string url, std::string body) {
    items_ = sortedItems;
    url_ = std::move(url);
    body_ = std::move(body);
  }

  // Needs an HttpReq already owned by a shared_ptr, because shared_from_this() supplies the
  // reference that keeps it alive once send() has returned.
  void post() {
    ++attempt_;
    state_ = State::Sent;
    auto self = shared_from_this();
    auto owner = path_.token();
    if (RequestUi* ui = path_.ui()) {
      blocker_ = ui->showTouchBlocker([self, owner] {
        if (owner.alive()) self->onBlockerTap();
      });
    }
    if (!options_.fireAndForget) {
      // 1 s after the send and every 1 s after, until the reply: a reply within 1 s shows no spinner.
      spinnerTimer_ = path_.deps_.scheduler.schedule(
          [self, owner](float) {
            if (owner.alive()) self->onSpinnerTick();
          },
          owner, 1.0f, engine::kRepeatForever, 1.0f);
    }
    // Copied by value so that the reply carries the number of the attempt that caused it: after
    // one retry attempt_ is 2, and a reply still marked 1 is ignored.
    const int attempt = attempt_;
    path_.deps_.transport.post(url_, body_, owner, [self, owner, attempt](const engine::HttpResponse& r) {
      if (owner.alive()) self->onReply(attempt, r);
    });
  }

 private:
  void onSpinnerTick() {
    RequestUi* ui = path_.ui();
    // The timer keeps ticking, so if the UI slot is empty or showSpinner() returns 0, the next
    // tick tries again; a non-zero handle stops a second spinner from going up.
    if (ui && state_ == State::Sent && spinner_ == 0) spinner_ = ui->showSpinner();
  }

  void removeBlocker() {
    if (RequestUi* ui = path_.ui(); ui && blocker_) ui->removeTouchBlocker(blocker_);
    // Zeroing the handle makes a second call harmless and lets post() put up a fresh blocker on a
    // retry.
    blocker_ = 0;
  }

  void stopSpinner() {
    if (RequestUi* ui = path_.ui(); ui && spinner_) ui->hideSpinner(spinner_);
    spinner_ = 0;
    if (spinnerTimer_) path_.deps_.scheduler.unschedule(spinnerTimer_);
    spinnerTimer_ = 0;
  }

  std::string text(const std::string& key) const { return path_.deps_.settings.multiLan(key); }

  // Leaves NetWorkLock held: until the retry succeeds, new requests are queued or dropped by
  // send() as if this one were still in flight.
  void showRetryPopup() {
    state_ = State::Failed;
    auto self = shared_from_this();
    auto owner = path_.token();
    RequestUi* ui = path_.ui();
    if (!ui) return;
    ui->showRetryPopup({text("httpreq_desc1"), kFontSize3, kLabelArea}, [self, owner] {
      if (owner.alive()) self->retry();
    });
  }

  void retry() {
    // Only a failed request can be resent, and only once per failure: the popup is gone after the first press.
    if (state_ != State::Failed) return;
    path_.NetWorkLock = true;
    post();
  }

  void onBlockerTap() {
    if (state_ != State::Undecodable) return;  // while the request is out the blocker only swallows
    RequestUi* ui = path_.ui();
    if (ui && path_.deps_.settings.isTestBuild && path_.deps_.settings.isTestBuild()) {
      ui->showRawReplyPopup("prompt", {"LastRequestBackData: " + path_.LastRequestBackData, kFontSize3, kRawReplyArea});
    }
    removeBlocker();
    // Moves the state on to Failed, so further taps on the blocker do nothing.
    showRetryPopup();
  }

  void onReply(int attempt, const engine::HttpResponse& response) {
    if (attempt != attempt_ || state_ != State::Sent) return;
    if (options_.fireAndForget) {
      removeBlocker();
      path_.NetWorkLock = false;
      state_ = State::Done;
      path_.sendWaiting();
      return;
    }
    stopSpinner();
    if (response.status != 200) {
      engine::logLine("request " + interface_ + " failed, status " + std::to_string(response.status));
      removeBlocker();
      if (options_.failureToCaller) return failToCaller();
      showRetryPopup();
      return;
    }
    path_.LastRequestBackData = response.body;
    auto reply = decodeReplyEnvelope(response.body);
    if (!reply) {
      engine::logLine("request " + interface_ + ": reply is not a JSON object");
      if (options_.failureToCaller) {
        removeBlocker();
        return failToCaller();
      }
      // The blocker stays up and the lock stays held here; the player's next tap leads on through
      // onBlockerTap().
      state_ = State::Undecodable;
      // Without a blocker (no scene to put it on) no tap could ever lead on, and the held lock would keep every
      // later request out: go on as if the blocker had been tapped.
      if (blocker_ == 0) onBlockerTap();
      return;
    }
    // Freed before the callback so that the callback can send a follow-up request at once. That
    // request then holds the lock, and the sendWaiting() below leaves the queue alone until it
    // finishes.
    path_.NetWorkLock = false;
    const Reply answer(*reply);
    if (answer.hasCode() && !answer.succeeded()) {
      if (answer.codeIs(kQuitCode)) {
        state_ = State::Quit;
        auto exitGame = path_.deps_.settings.exitGame;
        auto owner = path_.token();
        if (RequestUi* ui = path_.ui()) {
          ui->showQuitPopup({text("httpreq_desc2"), kFontSize3, kLabelArea}, text("button_ok"), [exitGame, owner] {
            if (owner.alive() && exitGame) exitGame();
          });
        }
        // Returns with the blocker still up and without running the callback or the queue, so
        // nothing else starts behind the quit popup.
        return;
      }
      if (options_.showsErrorPopup) showErrorPopup(answer.codeText());
    }
    removeBlocker();
    state_ = State::Done;
    if (callback_) {
      const nlohmann::json& envelope = *reply;
      engine::guard(("reply of " + interface_).c_str(), [&] { callback_(envelope); });
    }
    path_.sendWaiting();
  }

  // The exchange failed and the caller retries it itself: it hears a null reply, with the lock already free.
  void failToCaller() {
    path_.NetWorkLock = false;
    state_ = State::Done;
    if (callback_) {
      const nlohmann::json failed;
      engine::guard(("failure of " + interface_).c_str(), [&] { callback_(failed); });
    }
    path_.sendWaiting();
  }

  void showErrorPopup(const std::string& code) {
    RequestUi* ui = path_.ui();
    if (!ui) return;
    // Code 77 looks up "error_77"; only if the text found is exactly "invalid" does the message
    // become the "httpreq_desc3" text followed by 77.
    std::string message = text("error_" + code);
    if (message == "invalid") message = text("httpreq_desc3") + code;
    // An unset isRelease counts as a release build, so the request's details appear only when the
    // setting explicitly says otherwise.
    const bool release = !path_.deps_.settings.isRelease || path_.deps_.settings.isRelease();
    if (release) {
      ui->showErrorPopup({message, kFontSize3, kLabelArea});
      return;
    }
    // The development build names the request; the token stays out of every text that is shown.
    std::vector<std::string> shown;
    for (const auto& item : items_)
      if (item.rfind("token=", 0) != 0) shown.push_back(item);
    message += " \nInterface:" + interface_ + "\nParameter:" + joinRequestItems(shown);
    ui->showErrorPopup({message, kFontSize3, kDevLabelArea});
  }

  // Not owned; valid only while the path's lifetime token is alive, which is why the closures test
  // the token first.
  HttpRequestPath& path_;
  std::string interface_;
  ReplyCallback callback_;
  RequestOptions options_;
  // Kept unencoded for the development error popup; a resend uses url_ and body_ alone.
  std::vector<std::string> items_;
  std::string url_;
  std::string body_;
  State state_ = State::Sent;
  int attempt_ = 0;
  int blocker_ = 0;
  int spinner_ = 0;
  uint64_t spinnerTimer_ = 0;
};

HttpRequestPath::HttpRequestPath(HttpRequestPathDeps deps) : deps_(std::move(deps)) {}

HttpRequestPath::~HttpRequestPath() { end(); }

// Afterwards send() and sendWaiting() return at once, and the queued callbacks are destroyed
// without being called.
void HttpRequestPath::end() {
  lifetime_.end();
  waiting_.clear();
}

void HttpRequestPath::sendWaiting() {
  if (NetWorkLock || waiting_.empty() || !lifetime_.alive()) return;
  // Taken off the queue before send(), which may itself lead to changes in waiting_. With the lock
  // free, send() does not queue it again, and it gets its request number only now.
  Waiting next = std::move(waiting_.front());
  waiting_.pop_front();
  send(next.interfaceName, next.items, std::move(next.callback), next.options);
}

// The two parts are joined without a separator, so SERVER_ADDRESS must end with '/' just as the
// login address does.
std::string HttpRequestPath::addressFor(const std::string& interfaceName) const {
  std::string base = (SERVER_ADDRESS.empty() || isLoginServerInterface(interfaceName))
                         ? (deps_.settings.loginAddress ? deps_.settings.loginAddress() : std::string())
                         : SERVER_ADDRESS;
  return base + interfaceName;
}

void HttpRequestPath::send(const std::string& interfaceName, std::vector<std::string>& items, ReplyCallback callback,
                           RequestOptions options) {
  if (!lifetime_.alive()) return;
  // Decided before anything is counted or appended, so a dropped or queued request uses up no
  // request number and leaves the caller's list unchanged.
  if (NetWorkLock && !options.retry) {
    if (options.waitsForLock || options.fireAndForget) {
      waiting_.push_back({interfaceName, items, std::move(callback), options});
      return;
    }
    engine::logLine("request " + interfaceName + " dropped: another request is in flight");
    return;
  }
  NetWorkLock = true;
  auto req = std::make_shared<HttpReq>(*this, interfaceName, std::move(callback), options);
  // A resend brings the list that the first send completed, so its number and token are already in
  // it; appending again would duplicate them.
  if (!options.retry) {
    if (options.numbered) {
      ++GameRequestNum;
      items.push_back("request_num=" + std::to_string(GameRequestNum));
    }
    if (options.withToken) items.push_back("token=" + USER_TOKEN);
  }
  // Must follow the appends and precede the signing, since signature and body have to cover the
  // same items in the same order: with GameRequestNum at 0, "id=5" and "a=2" are signed as
  // "a=2&id=5&request_num=1&token=...".
  sortRequestItems(items);
  const std::string signature = deps_.signing.signature(interfaceName, joinRequestItems(items));
  // The address is settled here, so a retry from the popup goes to the same server even if
  // SERVER_ADDRESS has changed since.
  req->prepare(items, addressFor(interfaceName), buildRequestBody(items, deps_.signing.urlEncode, signature));
  req->post();
}
