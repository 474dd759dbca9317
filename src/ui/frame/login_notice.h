#pragma once
// The login notice: an announcement document (a JSON list of {t, d} lines) published as a file on a web server,
// fetched with a plain GET each time the login screen opens and shown in the news popup. The last document read
// stays for the rest of the run, so the main frame's notice buttons can show it again. A failed GET, or a body
// that is not a JSON list, shows nothing, keeps the document read before and says why in the log. A document that
// comes while the guide holds the screen (it came after the player entered the game) opens once the guide lets go:
// a popup beneath the guide's board or mask could neither be closed nor let the guided press through.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/net/http_client.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

struct LoginNoticeDeps {
  // The GET transport; the engine's client when null.
  engine::HttpTransport* transport = nullptr;
  // The run the fetch belongs to: a completion after the run has ended is dropped. Unset: the notice's own.
  std::optional<engine::LifetimeToken> runToken;
  // `IsInExamine`: in store-review display mode nothing is fetched.
  std::function<bool()> isInExamine;
  // The base address of the notices folder (the native getNoticeUrl when empty).
  std::function<std::string()> noticeUrl;
  // Shows a document (NewsPopup when empty).
  std::function<void(const nlohmann::json&)> showNews;
};

class LoginNotice {
 public:
  LoginNotice() = default;
  explicit LoginNotice(LoginNoticeDeps deps) : deps_(std::move(deps)) {}
  void setDeps(LoginNoticeDeps deps) { deps_ = std::move(deps); }

  // Fetches the notice and shows it when it arrives.
  void GameNoticeShow();
  // The document's address: the base address, "NOTICE_", the id in decimal and ".json".
  std::string noticeAddress() const;

  // `NOTICE_ID`: 1 until the login screen sets the id the native part reports.
  int64_t NOTICE_ID = 1;
  // `UniqueNoticeData`: none until a fetch of this run succeeded, then the last document read.
  std::optional<nlohmann::json> UniqueNoticeData;

 private:
  void received(const engine::HttpResponse& response, engine::LifetimeToken owner);
  // Shows the document now, or once the guide no longer holds the screen.
  void showWhenFree(engine::LifetimeToken owner);
  void show();

  LoginNoticeDeps deps_;
  engine::TimerId waiting_ = 0;  // the timer that waits for the guide, or 0
  engine::Lifetime life_;
};
