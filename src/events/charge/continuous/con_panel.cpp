/*
 * Fills one shared panel for three activity kinds. A filler first runs showHeader, which stops it
 * when the kind is absent, then builds the reward rows from the player record or the activity
 * record. A press on a row sends its number to the server; the reply applies the gains, marks the
 * row in the same mask the rows are drawn from, greys the button and tells the registry whether
 * more can be claimed. load must come before the fillers, since the widget pointers are set by
 * loading the layout. Callbacks hold a lifetime token because replies can arrive after the panel
 * is gone.
 */
#include "events/charge/continuous/con_panel.h"

#include <utility>
#include <vector>

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "events/registry/claim_predicates.h"
#include "events/registry/claim_records.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// The player record's day count and claim mask of a continuous-charge kind.
const char* daysField(ActKind kind) { return kind == ACT_KIND_CONPAY_TEMP ? "actconpay_days" : "conpay_days"; }
const char* maskField(ActKind kind) { return kind == ACT_KIND_CONPAY_TEMP ? "actconpay_reward" : "conpay_reward"; }

// A day's reward list, empty when the day has no row.
const json& rowOf(const json& reward, int row) {
  // Static, so the returned reference stays valid after the call for days without a reward.
  static const json empty = json::array();
  const json* r = conRewardOf(reward, row);
  return r ? *r : empty;
}

}  // namespace

// These names have to match those in the layout; the pointers stay null until load reads it.
ConPanel::ConPanel() {
  bindMember("mActCon", mActCon);
  bindMember("mActConBack", mActConBack);
  bindMember("lbActConTitle", lbActConTitle);
  bindMember("lb_livelayer_time", lb_livelayer_time);
  bindMember("lb_livelayer_timenum", lb_livelayer_timenum);
  bindMember("lb_livelayer_days", lb_livelayer_days);
  bindMember("lb_livelayer_daysnum", lb_livelayer_daysnum);
  bindMember("mActConScroll", mActConScroll);
  bindMember("mActConPay", mActConPay);
  bindMember("btnActConBack", btnActConBack);
  bindHandler("onActConPay", &ConPanel::onActConPay);
  bindHandler("onActConBack", &ConPanel::onActConBack);
  bindHandler("onActConHelp", &ConPanel::onActConHelp);
}

void ConPanel::load(engine::Node& centre, ChargeDeps deps) {
  // The node pointer doubles as the "already loaded" mark. Later calls change nothing, so the deps
  // of the first call stay in use.
  if (mActCon) return;
  deps_ = std::move(deps);
  loadChargeSheets();
  engine::LayoutResult loaded = engine::loadLayout("events/charge/continuous/ActCon", *this);
  // The root moves into the centre node, and this object keeps only raw pointers into it. It stays
  // hidden until showHeader finds a kind to show.
  centre.addChild(std::move(loaded.root))->setVisible(false);
  mActConPay->setTitle(engine::Button::State::Normal, uiText("GAL_actDescDetail_3"));
  btnActConBack->setTitle(engine::Button::State::Normal, uiText("button_back"));
}

std::optional<ActKind> ConPanel::conKindOnShow() const {
  ActivityRegistry* reg = registryOf(deps_);
  const int tag = deps_.showTag ? deps_.showTag() : 0;
  // Tag 0 counts as nothing on show and must leave here, before it is compared with any kind's
  // position.
  if (!reg || tag == 0) return std::nullopt;
  if (tag == reg->position(ACT_KIND_CONPAY)) return ACT_KIND_CONPAY;
  if (tag == reg->position(ACT_KIND_CONPAY_TEMP)) return ACT_KIND_CONPAY_TEMP;
  return std::nullopt;
}

bool ConPanel::showHeader(ActKind kind, const char* titleKey) {
  ActivityRegistry* reg = registryOf(deps_);
  const json* e = reg ? reg->entryOf(kind) : nullptr;
  // False means that no label was touched; the continuous and daily fillers return on it, leaving
  // the panel as it was.
  if (!e || !mActCon) return false;
  lbActConTitle->setString(uiTitleText(titleKey));
  mActConBack->setSpriteFrame(jsonx::textOr(*e, "back"));
  layActTitle(*mActConBack, kind);
  mActCon->setVisible(true);
  setCaptionAndValue(lb_livelayer_time, uiText("GAL_remindTime"), lb_livelayer_timenum,
                     TurnSecendsToDay(secondsLeft(deps_, reg->timerId(kind)), 1, uiText));
  return true;
}

void ConPanel::setConAct() {
  if (!showHeader(ACT_KIND_CONPAY, "lbActConTitleConPayNew")) return;
  refreshConScroll(ACT_KIND_CONPAY);
}

void ConPanel::setTempConAct() {
  if (!showHeader(ACT_KIND_CONPAY_TEMP, "lbActConTitleConPay")) return;
  refreshConScroll(ACT_KIND_CONPAY_TEMP);
}

// The day count and claim mask come from the player record, the rewards from the activity record.
// All rows are built anew on each call, so the buttons of an earlier fill are not to be kept.
void ConPanel::refreshConScroll(ActKind kind) {
  const json* me = selfOf(deps_);
  ActivityRegistry* reg = registryOf(deps_);
  const json* record = reg ? reg->info(kind) : nullptr;
  // The conditional yields a temporary, so `self` is a copy that lives to the end of the function,
  // not a view of the player record.
  const json& self = me ? *me : json::object();
  const double days = jsonx::numberOr(self, daysField(kind), 0);
  setCaptionAndValue(lb_livelayer_days, uiText("GAL_Chargeday_1"), lb_livelayer_daysnum,
                     jsonx::numberText(days) + uiText("GAL_Chargeday_2"));
  // Stays JSON null when the record or its reward is absent. The mask below falls back to 0
  // instead, meaning no day claimed.
  const json& reward = record ? jsonx::member(*record, "reward") ? (*record)["reward"] : json() : json();
  const json mask = jsonx::member(self, maskField(kind)) ? self[maskField(kind)] : json(0);
  const int n = conRewardDays(reward);
  const ItemRowDeps rowDeps = itemRowDepsOf(deps_);
  engine::LifetimeToken alive = life_.token();
  std::vector<std::unique_ptr<engine::Node>> rows;
  // Rows count from 1 because i is at once the day in the text, the key of the reward lookup and
  // the number sent with a claim.
  for (int i = 1; i <= n; ++i) {
    RewardRow row = makeRewardRow({mActConScroll->getContentSize().width, kConRowHeight},
                                  formatTextOf(uiText("GAL_continueCharge"), i), rowOf(reward, i), i, rowDeps,
                                  [this, alive](engine::Button& b) {
                                    if (alive) SendConReward(b);
                                  });
    // With 3 days charged and a mask of 5 (bits 0 and 2), rows 1 and 3 are collected, row 2 can be
    // claimed and row 4 is not reached.
    setClaimButton(*row.button, conRowState(i, days, mask), uiText("button_collect"), uiText("GAL_collected"));
    rows.push_back(std::move(row.node));
  }
  placeRows(*mActConScroll, std::move(rows), kConRowHeight);
}

void ConPanel::SendConReward(engine::Button& sender) {
  // A row does not carry its kind, so it is read at the press and then captured for the reply.
  // With neither continuous kind on show, nothing is sent.
  const std::optional<ActKind> kind = conKindOnShow();
  if (!kind) return;
  engine::LifetimeToken alive = life_.token();
  // A refill while the request is under way replaces the rows. The weak handle then gives null,
  // and the reply updates the records without touching a button.
  engine::WeakHandle<engine::Button> pressed(&sender);
  HttpSend(*kind == ACT_KIND_CONPAY ? "activity/conpayaward" : "activity/actconpayaward",
           {"days=" + std::to_string(sender.getTag())}, [this, alive, pressed, now = *kind](const json& envelope) {
             const Reply reply(envelope);
             if (!alive || !reply.succeeded()) return;
             // The day is marked on the kind the claim was sent for, whichever panel shows when the reply comes
             // (the list, or the other continuous kind): the server has paid that kind's day.
             // The gains and the day they claim go in together; a reply without its day marks nothing.
             ReplyChanges changes(reply, "activity/conpayaward");
             changes.gains("items").require("days", ReplyField::Integer);
             json* me = selfOf(deps_);
             ActivityRegistry* reg = registryOf(deps_);
             // applyGains stands last in the test: without a player record or registry the claim
             // could not be marked, so no gains are applied either. When it fails, the day stays
             // unmarked.
             if (!me || !reg || !applyGains(deps_, changes, reply.array("items"))) return;
             // Days count from 1: day 3 on a mask of 1 sets bit 2 and gives 5.
             const int day = reply.integerOr<int>("days", 0);
             (*me)[maskField(now)] = ClaimBitMask::withDone(jsonx::member(*me, maskField(now)) ? (*me)[maskField(now)] : json(0), day);
             if (engine::Button* b = pressed.get()) greyButton(*b, uiText("GAL_collected"));
             const json* record = reg->info(now);
             // Taken after the mask is written, since the predicates below decide from the updated
             // player record whether another day is waiting.
             const json& rec = record ? *record : json::object();
             reg->claimed(now, now == ACT_KIND_CONPAY ? IsConpayCanReward(*me, rec) : IsTempConpayCanReward(*me, rec));
           });
}

// Draws at once from the local record, then asks the server for today's spend and draws again if
// it differs. The panel therefore need not wait for the reply.
void ConPanel::setDailyAct() {
  if (!showHeader(ACT_KIND_DAILY, "lbActConTitleNxf")) return;
  refreshDailyCostAct();
  ActivityRegistry* reg = registryOf(deps_);
  fetchPayload("activity/dailypayinfo", {}, life_.token(), [this, reg](const json& payload) {
    // Looked up when the reply comes, not at the request, as the kind may have gone in between. A
    // payload without a numeric accpay changes nothing.
    json* record = reg ? reg->info(ACT_KIND_DAILY) : nullptr;
    const std::optional<double> spent = jsonx::number(payload, "accpay");
    if (!record || !spent) return;
    // Has to be compared before the new value is stored; a record without accpay counts as 0.
    const bool changed = jsonx::numberOr(*record, "accpay", 0) != *spent;
    (*record)["accpay"] = *spent;
    if (changed && mActCon->isVisible()) refreshDailyCostAct();
  });
}

// Renews the time left, the spend and the rows only. Title and background come from showHeader, so
// setDailyAct has to run first when another kind was on the panel.
void ConPanel::refreshDailyCostAct() {
  ActivityRegistry* reg = registryOf(deps_);
  if (!reg || !reg->entryOf(ACT_KIND_DAILY)) return;
  setCaptionAndValue(lb_livelayer_time, uiText("GAL_remindTime"), lb_livelayer_timenum,
                     TurnSecendsToDay(secondsLeft(deps_, reg->timerId(ACT_KIND_DAILY)), 1, uiText));
  refreshDailyScroll();
}

void ConPanel::refreshDailyScroll() {
  ActivityRegistry* reg = registryOf(deps_);
  const json* record = reg ? reg->info(ACT_KIND_DAILY) : nullptr;
  const json& rec = record ? *record : json::object();
  const double spent = jsonx::numberOr(rec, "accpay", 0);
  setCaptionAndValue(lb_livelayer_days, uiText("GAL_daily_desc_1"), lb_livelayer_daysnum, jsonx::numberText(spent));
  const json& reward = jsonx::arrayOrEmpty(rec, "reward");
  const json mask = jsonx::member(rec, "accpay_reward") ? rec["accpay_reward"] : json(0);
  const ItemRowDeps rowDeps = itemRowDepsOf(deps_);
  engine::LifetimeToken alive = life_.token();
  std::vector<std::unique_ptr<engine::Node>> rows;
  int i = 0;
  for (const json& tier : reward) {
    // Tiers past the limit get no row. The number is the tier's place in the list counted from 1,
    // and it serves as mask position and claim id, so sorting or filtering the tiers here would
    // claim the wrong one.
    if (i >= kMaxChargeRows) break;
    ++i;
    const double price = jsonx::numberOr(tier, "price", 0);
    RewardRow row = makeRewardRow({mActConScroll->getContentSize().width, kConRowHeight},
                                  formatTextOf(uiText("GAL_daily_desc_2"), jsonx::numberText(price)),
                                  jsonx::arrayOrEmpty(tier, "items"), i, rowDeps, [this, alive](engine::Button& b) {
                                    if (alive) SendDailyReward(b);
                                  });
    // With prices 100 and 500, a spend of 300 and a mask of 0, row 1 can be claimed and row 2 is
    // not reached; a mask of 1 turns row 1 to collected.
    setClaimButton(*row.button, dailyRowState(i, price, spent, mask), uiText("button_collect"),
                   uiText("GAL_collected"));
    rows.push_back(std::move(row.node));
  }
  placeRows(*mActConScroll, std::move(rows), kConRowHeight);
}

// Needs no look at the kind on show, unlike SendConReward, because one kind alone uses this
// request.
void ConPanel::SendDailyReward(engine::Button& sender) {
  engine::LifetimeToken alive = life_.token();
  engine::WeakHandle<engine::Button> pressed(&sender);
  HttpSend("activity/dailypayaward", {"id=" + std::to_string(sender.getTag())},
           [this, alive, pressed](const json& envelope) {
             const Reply reply(envelope);
             if (!alive || !reply.succeeded()) return;
             ReplyChanges changes(reply, "activity/dailypayaward");
             // The reply must name its row as an integer; that number, not the button's tag, is
             // what gets marked.
             changes.gains("items").require("idx", ReplyField::Integer);
             if (!applyGains(deps_, changes, reply.array("items"))) return;
             ActivityRegistry* reg = registryOf(deps_);
             json* record = reg ? reg->info(ACT_KIND_DAILY) : nullptr;
             // This kind keeps its mask in the activity record, not in the player record as the
             // continuous kinds do.
             if (!record) return;
             (*record)["accpay_reward"] = ClaimBitMask::withDone(
                 jsonx::member(*record, "accpay_reward") ? (*record)["accpay_reward"] : json(0),
                 reply.integerOr<int>("idx", 0));
             if (engine::Button* b = pressed.get()) greyButton(*b, uiText("GAL_collected"));
             // `reg` cannot be null here, as the record was obtained through it.
             reg->claimed(ACT_KIND_DAILY, IsDailyCanReward(*record));
           });
}

void ConPanel::onActConPay(engine::Node&) { openStore(deps_); }

void ConPanel::onActConBack(engine::Node&) {
  // The panel does not hide itself; going back is left to the callback, which is tested because it
  // may be unset.
  if (ActivityRegistry* reg = registryOf(deps_)) {
    if (reg->inputs().resetActLayer) reg->inputs().resetActLayer();
  }
}

void ConPanel::onActConHelp(engine::Node&) {
  if (deps_.help) deps_.help();
}
