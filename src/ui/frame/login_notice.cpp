#include "ui/frame/login_notice.h"

#include "engine/net/server_data.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "native/native_part.h"
#include "ui/toolkit/popup_kit.h"

namespace {

// How often a document that waits for the guide looks again.
constexpr float kGuideWaitSeconds = 0.25f;

}  // namespace

std::string LoginNotice::noticeAddress() const {
  std::string base = deps_.noticeUrl ? deps_.noticeUrl() : native::helper().getNoticeUrl();
  return base + "NOTICE_" + std::to_string(NOTICE_ID) + ".json";
}

void LoginNotice::GameNoticeShow() {
  if (deps_.isInExamine && deps_.isInExamine()) return;
  engine::HttpTransport& transport = deps_.transport ? *deps_.transport : engine::httpClient();
  // The transfer belongs to the run, so a notice that arrives after a restart is dropped; the completion also
  // checks that this notice is still there.
  engine::LifetimeToken alive = life_.token();
  engine::LifetimeToken owner = deps_.runToken ? *deps_.runToken : alive;
  transport.get(noticeAddress(), owner, [this, alive, owner](const engine::HttpResponse& response) {
    if (alive && owner) received(response, owner);
  });
}

void LoginNotice::received(const engine::HttpResponse& response, engine::LifetimeToken owner) {
  if (response.status < 200 || response.status >= 300) {
    engine::logLine("login notice: the fetch failed (status " + std::to_string(response.status) + ")");
    return;
  }
  std::optional<nlohmann::json> doc = engine::decodeServerData(response.body, engine::ServerDataFormat::Json);
  if (!doc || !doc->is_array()) {
    engine::logLine("login notice: the document is not a JSON list; nothing is shown");
    return;
  }
  UniqueNoticeData = std::move(*doc);
  showWhenFree(std::move(owner));
}

void LoginNotice::showWhenFree(engine::LifetimeToken owner) {
  if (!guideHoldsTheScreen()) return show();
  if (waiting_) return;  // the newer document is the one that will show
  engine::Scheduler& scheduler = engine::director().scheduler();
  engine::LifetimeToken alive = life_.token();
  waiting_ = scheduler.schedule(
      [this, alive](float) {
        if (!alive || guideHoldsTheScreen()) return;
        engine::director().scheduler().unschedule(waiting_);
        waiting_ = 0;
        show();
      },
      std::move(owner), kGuideWaitSeconds);
}

void LoginNotice::show() {
  if (!UniqueNoticeData) return;
  if (deps_.showNews) {
    deps_.showNews(*UniqueNoticeData);
  } else {
    NewsPopup(*UniqueNoticeData);
  }
}
