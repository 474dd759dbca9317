/*
 * Shows what a player is owed and claims it from the server. A tap on the home button fetches the
 * record, GameCompensateLayerEnter stores it in UserCompensateInfo and opens the popup, and
 * GameCompensateLayerRefresh builds one cell for the account and one for each listed payment up to
 * a cap. A cell's button sends a claim; a confirmed reply removes that entry from the record and
 * refreshes again. Record and screen therefore change together, and an empty record removes the
 * home button and closes the popup.
 */
#include "login/mail/compensation.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "core/run.h"
#include "engine/render/sprite_frames.h"
#include "login/home/home_layer.h"
#include "ui/frame/frame_nav.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

namespace {

using json = nlohmann::json;
using engine::Vec2;


constexpr double kLatestTime = 1e12;  // seconds: far beyond any real date, well inside time_t

class CompensatePopupRoot final : public PopupRoot {};
class CompensateCellRoot final : public engine::Node {
 public:
  // The node owns its cell object, because the layout's button calls into the cell: the cell has
  // to live as long as the node stands in the popup.
  std::unique_ptr<CompensateCell> owner;
};

// A value of the record as it goes into a text or a request: a text as it stands, a number as texts write it.
std::string valueText(const json& v) { return formatText("%s", std::span<const json>(&v, 1)); }
// A missing key gives an empty text, so an incomplete record shows a gap and does not stop the
// cell from being built.
std::string memberText(const json& obj, const char* key) {
  const json* v = jsonx::member(obj, key);
  return v ? valueText(*v) : std::string();
}

// Two payments are the same only if both carry all three keys with equal JSON values. A key
// missing on either side means no match, and the number 5 does not equal the text "5".
bool samePayment(const json& a, const json& b) {
  for (const char* key : {"open_id", "pay_time", "item_id"}) {
    const json* va = jsonx::member(a, key);
    const json* vb = jsonx::member(b, key);
    if (!va || !vb || *va != *vb) return false;
  }
  return true;
}

}  // namespace

bool compensationGranted(const json& reply) { return Reply(reply).confirmed(); }

// This has to agree with the rows GameCompensateLayerRefresh places, because the list height comes
// from it. An account entry and two payments give 1 + 2 = 3, provided the cap is at least two.
size_t compensationCount(const json& info) {
  return (jsonx::present(info, "user") ? 1 : 0) +
         std::min(jsonx::arrayOrEmpty(info, "pays").size(), kCompensatePaysMost);
}

std::string compensationPayTime(double payTime) {
  // A time from a reply: anything that is no plausible time shows no date.
  if (!std::isfinite(payTime) || std::fabs(payTime) > kLatestTime) return {};
  // The range test has to come first, since casting a double that time_t cannot hold is undefined.
  // The text is in the device's time zone and normally 19 characters long; even the latest time
  // allowed has a five-digit year, 20 characters, and fits the buffer.
  const std::time_t t = static_cast<std::time_t>(payTime);
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  char out[32];
  const size_t n = std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(out, n);
}

// ---- CompensateCell

CompensateCell::CompensateCell(GameCompensateLayer& layer_, int mytype_, size_t tag_)
    : layer(layer_), mytype(mytype_), tag(tag_) {
  bindMember("lbDescTime", lbDescTime);
  bindMember("lbDescCompen", lbDescCompen);
  bindMember("btGetCompen", btGetCompen);
  bindHandler("onClickGetCompen", &CompensateCell::onClickGetCompen);
}

std::unique_ptr<engine::Node> CompensateCell::create(GameCompensateLayer& layer, int mytype, size_t tag) {
  auto root = std::make_unique<CompensateCellRoot>();
  // The order matters: the constructor registers the names, loadLayout ties them to the nodes it
  // creates, and only then can fill write to the labels and the button.
  root->owner = std::make_unique<CompensateCell>(layer, mytype, tag);
  engine::LayoutResult layout = engine::loadLayout("login/mail/CompensateCell", *root->owner);
  root->setContentSize(layout.cellSize.value_or(engine::Size(kCompensateCellWidth, kCompensateCellHeight)));
  root->addChild(std::move(layout.root));
  root->owner->fill();
  return root;
}

void CompensateCell::fill() {
  btGetCompen->setTitle(engine::Button::State::Normal, uiText("compensate_button"));
  const json& info = layer.UserCompensateInfo;
  if (mytype == 1) {
    const json& user = jsonx::objectOrEmpty(info, "user");
    lbDescTime->setString(uiText("compensate_desc_3") + memberText(user, "createTime"));
    lbDescCompen->setString(uiText("compensate_desc_4") + uiText("compensate_desc_5") + memberText(user, "cash") +
                            "  " + uiText("compensate_desc_6") + memberText(user, "gold"));
    return;
  }
  btGetCompen->setTag(static_cast<int>(tag));
  const json& pays = jsonx::arrayOrEmpty(info, "pays");
  // A tag past the end leaves the labels as the layout made them and avoids reading outside the
  // array.
  if (tag >= pays.size()) return;
  const json& pay = pays[tag];
  lbDescTime->setString(uiText("compensate_desc_1") + compensationPayTime(jsonx::numberOr(pay, "pay_time", 0)));
  // A price of 5 ends the line with "$5 x2".
  lbDescCompen->setString(uiText("compensate_desc_2") + "$" + memberText(pay, "price") + " x2");
}

void CompensateCell::onClickGetCompen(engine::Node&) {
  if (mytype == 1)
    layer.claimAccount();
  else
    layer.claimPayment(tag);
}

// ---- GameCompensateLayer

GameCompensateLayer::GameCompensateLayer() {
  addHandler("onGameCompensateLayerClose", [this](engine::Node& sender) { onGameCompensateLayerClose(sender); });
  addHandler("onGameCompensateLayerHelp", [this](engine::Node& sender) { onGameCompensateLayerHelp(sender); });
}

void GameCompensateLayer::onHomeCompensateClick() {
  fetchPayload("indemnity/info", {}, life_.token(), [this](const json& payload) {
    GameCompensateLayerEnter(payload);
    // The mark goes only after a payload has arrived, so until then the button keeps it.
    if (deps_.removeHomeMark) deps_.removeHomeMark();
  });
}

void GameCompensateLayer::GameCompensateLayerEnter(json info) {
  // While the popup is open a second payload is dropped whole, so the record under the visible
  // cells is not swapped.
  if (isOpen()) return;
  // Keeps the record an object, which accountReplied relies on when it erases by key. Anything
  // else becomes an empty record, and the refresh below then closes the popup.
  UserCompensateInfo = info.is_object() ? std::move(info) : json::object();
  if (!openLayout("login/mail/GameCompensateLayer", std::make_unique<CompensatePopupRoot>(),
                  uiText("compensate_desc"), uiTitleText("title_compensate")))
    return;
  GameCompensateLayerRefresh();
}

void GameCompensateLayer::GameCompensateLayerRefresh() {
  const json& info = UserCompensateInfo;
  const size_t count = compensationCount(info);
  // Tested before the open check, so the home button also goes when the last claim is answered
  // after the popup was closed.
  if (count == 0) {
    if (deps_.removeHomeButton) deps_.removeHomeButton();
    GameCompensateLayerExit();
    return;
  }
  if (!isOpen() || !mGameMailChoose) return;
  const engine::Size area = mGameMailChoose->getContentSize();
  const float height = kCompensateCellHeight * static_cast<float>(count);
  auto container = std::make_unique<engine::Node>();
  container->setContentSize({area.width, height});
  size_t row = 0;
  auto place = [&](std::unique_ptr<engine::Node> cell) {
    ++row;
    // Rows are placed from the top while y grows upward. With three cells of height h the
    // container is 3h high and the rows stand at 2h, h and 0.
    cell->setPosition((area.width - kCompensateCellWidth) / 2,
                      height - kCompensateCellHeight * static_cast<float>(row));
    container->addChild(std::move(cell));
  };
  if (jsonx::present(info, "user")) place(CompensateCell::create(*this, 1));
  const size_t pays = std::min(jsonx::arrayOrEmpty(info, "pays").size(), kCompensatePaysMost);
  // The index becomes the cell's tag and later picks the payment to claim, so the cells have to be
  // rebuilt whenever the list changes.
  for (size_t i = 0; i < pays; ++i) place(CompensateCell::create(*this, 2, i));
  // The offset lines up the top edges: an area 400 high with 600 of content gives -200, and -200 +
  // 600 = 400.
  CreateScrollViewByFather(*mGameMailChoose, std::move(container), Vec2(0, area.height - height));
}

void GameCompensateLayer::GameCompensateLayerExit() { closeLayout(); }

void GameCompensateLayer::onGameCompensateLayerClose(engine::Node&) { GameCompensateLayerExit(); }

void GameCompensateLayer::onGameCompensateLayerHelp(engine::Node&) { HelpPopup("compensate"); }

void GameCompensateLayer::claimAccount() {
  engine::LifetimeToken alive = life_.token();
  HttpSend("indemnity/getuser", {}, [this, alive](const json& reply) {
    if (alive) accountReplied(reply);
  });
}

void GameCompensateLayer::claimPayment(size_t tag) {
  const json& pays = jsonx::arrayOrEmpty(UserCompensateInfo, "pays");
  if (tag >= pays.size()) return;
  // A copy and not a reference, because the record can lose entries or be replaced before the
  // reply comes. The reply handler needs the payment as it was sent.
  const json payment = pays[tag];
  engine::LifetimeToken alive = life_.token();
  HttpSend("indemnity/getpay",
           {"openId=" + memberText(payment, "open_id"), "payTime=" + memberText(payment, "pay_time"),
            "itemId=" + memberText(payment, "item_id")},
           [this, alive, payment](const json& reply) {
             if (alive) paymentReplied(payment, reply);
           });
}

void GameCompensateLayer::accountReplied(const json& reply) {
  if (!compensationGranted(reply)) return;
  // The gains and the entry's leaving belong together: gains the client cannot read apply neither.
  const Reply r(reply);
  // The gains are read in full before anything changes, so a failed read leaves both the record
  // and the player untouched. With no player document the entry is still removed, and only the
  // gains and their note are skipped.
  ReplyChanges changes(r, "indemnity/getuser");
  if (!changes.gains("items", ReplyNeed::Optional).ok()) return;
  UserCompensateInfo.erase("user");
  if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) {
    changes.apply(*info);
    info->addPropNote(r.array("items"));
  }
  GameCompensateLayerRefresh();
}

void GameCompensateLayer::paymentReplied(const json& payment, const json& reply) {
  if (!compensationGranted(reply)) return;
  // The entry claimed is the one the request named, wherever it stands in the record by now.
  if (json* pays = jsonx::arrayAt(UserCompensateInfo, "pays")) {
    // Removes at most one entry, the first match. If none matches, the record stays as it is and
    // the steps below still run.
    auto it = std::find_if(pays->begin(), pays->end(), [&](const json& p) { return samePayment(p, payment); });
    if (it != pays->end()) pays->erase(it);
  }
  // No gains are read from this reply, so the new balance is requested separately.
  sendRefreshCash();
  GameCompensateLayerRefresh();
}

// ---- the run's compensation

GameCompensateLayer* currentCompensateLayer() { return hasRun() ? run().findPart<GameCompensateLayer>() : nullptr; }

