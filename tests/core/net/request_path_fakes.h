#pragma once
// A request path on a fake transport and a recording UI, stepped by hand: what the table tests of the request
// path and of its entry share.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/net/http_request.h"
#include "engine/net/http_client.h"
#include "engine/scene/scheduler.h"
#include "native/native_part.h"

namespace reqtest {

// Keeps every request, the signed POSTs and the plain GETs (the login notice) apart; the test answers them. It
// calls completions even for owners that are gone, so the path's own guard against late replies is what the tests
// see.
class FakeTransport final : public engine::HttpTransport {
 public:
  struct Post {
    std::string url;
    std::string body;
    engine::LifetimeToken owner;
    engine::HttpDone done;
  };
  void post(const std::string& url, const std::string& body, engine::LifetimeToken owner,
            engine::HttpDone done) override {
    posts.push_back({url, body, std::move(owner), std::move(done)});
  }
  void get(const std::string& url, engine::LifetimeToken owner, engine::HttpDone done) override {
    gets.push_back({url, "", std::move(owner), std::move(done)});
  }
  void answer(size_t i, int status, const std::string& body) { posts.at(i).done(engine::HttpResponse{status, body}); }
  void answerLast(int status, const std::string& body) { answer(posts.size() - 1, status, body); }
  void answerGet(size_t i, int status, const std::string& body) { gets.at(i).done(engine::HttpResponse{status, body}); }
  void answerLastGet(int status, const std::string& body) { answerGet(gets.size() - 1, status, body); }

  std::vector<Post> posts;
  std::vector<Post> gets;
};

class RecordingUi final : public RequestUi {
 public:
  struct Popup {
    std::string kind;  // "retry", "error", "quit", "raw"
    RequestPopupLabel label;
    std::string extra;  // quit button text, raw popup title key
    std::function<void()> action;
  };

  bool popupLayerExists = true;
  std::map<int, std::function<void()>> blockers;  // live blockers and their tap handlers
  int blockersShown = 0;
  int spinnersShown = 0;
  int liveSpinner = 0;
  std::vector<Popup> popups;

  int showTouchBlocker(std::function<void()> onTap) override {
    if (!popupLayerExists) return 0;
    int id = ++next_;
    blockers[id] = std::move(onTap);
    ++blockersShown;
    return id;
  }
  void removeTouchBlocker(int blocker) override { blockers.erase(blocker); }
  int showSpinner() override {
    ++spinnersShown;
    liveSpinner = ++next_;
    return liveSpinner;
  }
  void hideSpinner(int spinner) override {
    if (spinner == liveSpinner) liveSpinner = 0;
  }
  void showRetryPopup(const RequestPopupLabel& label, std::function<void()> onRetry) override {
    popups.push_back({"retry", label, "", std::move(onRetry)});
  }
  void showErrorPopup(const RequestPopupLabel& label) override { popups.push_back({"error", label, "", nullptr}); }
  void showQuitPopup(const RequestPopupLabel& label, const std::string& buttonText,
                     std::function<void()> onOk) override {
    popups.push_back({"quit", label, buttonText, std::move(onOk)});
  }
  void showRawReplyPopup(const std::string& titleKey, const RequestPopupLabel& label) override {
    popups.push_back({"raw", label, titleKey, nullptr});
  }

  // Taps every live blocker once (a blocker covers the whole screen).
  void tapBlockers() {
    auto copy = blockers;
    for (auto& [id, tap] : copy)
      if (tap) tap();
  }
  // Presses the retry popup's button: calls it, then the popup closes.
  void pressRetry() {
    for (size_t i = popups.size(); i-- > 0;) {
      if (popups[i].kind == "retry" && popups[i].action) {
        auto action = std::move(popups[i].action);
        popups[i].action = nullptr;
        action();
        return;
      }
    }
  }
  size_t count(const std::string& kind) const {
    size_t n = 0;
    for (const auto& p : popups) n += p.kind == kind;
    return n;
  }

 private:
  int next_ = 0;
};

// A signature that tells what it was computed over: the hex of the interface, '|' and the joined items. Hex
// travels in a body unchanged, as a real signature does.
inline std::string fakeSignature(const std::string& interfaceName, const std::string& joined) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : interfaceName + "|" + joined) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

inline std::map<std::string, std::string> defaultTexts() {
  return {{"httpreq_desc1", "Network error, try again"},
          {"httpreq_desc2", "Please restart the game"},
          {"httpreq_desc3", "Unknown error "},
          {"button_ok", "OK"},
          {"error_7", "Not enough silver"},
          {"error_9", "invalid"}};
}

struct PathRig {
  FakeTransport transport;
  RecordingUi ui;
  RequestUi* uiSlot = &ui;
  engine::Scheduler scheduler;
  std::map<std::string, std::string> texts = defaultTexts();
  bool release = true;
  bool testBuild = false;
  int exits = 0;
  std::unique_ptr<HttpRequestPath> path;

  PathRig() { rebuild(); }

  void rebuild() {
    HttpRequestPathDeps deps{
        transport,
        RequestSigning{fakeSignature, [](const std::string& v) { return native::rfc3986Encode(v); }},
        &uiSlot,
        scheduler,
        RequestPathSettings{
            [] { return std::string("http://login.test/"); },
            [this] { return release; },
            [this] { return testBuild; },
            [this](const std::string& key) {
              auto it = texts.find(key);
              return it == texts.end() ? key : it->second;
            },
            [this] { ++exits; },
        },
    };
    path = std::make_unique<HttpRequestPath>(std::move(deps));
  }

  // Steps the frame loop by `seconds` in frames of 0.1 s.
  void step(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.1) scheduler.update(0.1f);
  }
};

}  // namespace reqtest
