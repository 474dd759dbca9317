/*
 * Two chains meet here. A store purchase arrives as a receipt text, an order id and then a store
 * event; the receipt is kept in local storage, posted to the login server and dropped once a reply
 * succeeds, which starts a polling run. A polling run asks for the payment info, with a limited
 * number of resends, until the server's cash is above the player record's, then writes the credit
 * into that record and has the screens redrawn. Kept receipts are read from storage again at each
 * step and passed on by id, so delayed callbacks hold no pointer into a list.
 */
#include "shops/recharge/pay_refresh.h"

#include <algorithm>
#include <cmath>

#include "core/data/constants.h"
#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_info.h"
#include "engine/platform/local_storage.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "native/native_part.h"
#include "shops/recharge/charge_activity_seams.h"

using nlohmann::json;

namespace {

constexpr const char* kAppStoreCall = "game/appstorepaycall";
constexpr const char* kGooglePlayCall = "game/googleplaypaycall";
constexpr int QUEST_TYPE_PAY = 5;
constexpr int QUEST_TYPE_FIRST = 6;

// The native part's texts are kept as hex: a receipt is bytes the store made, which need not be UTF-8, and the
// storage file is JSON.
std::string hexOf(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The byte is taken as unsigned so that values from 0x80 up shift to an index of 8 to 15; as a
  // negative signed char they would index before the table. The byte 0xE9 becomes "e9".
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

// Reads back what hexOf wrote: "e9" gives 14 * 16 + 9 = 233. Only lower-case digits are known, and
// one bad digit empties the whole result, so that a half-decoded receipt is not passed on.
std::string bytesOf(const std::string& hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = nibble(hex[i]);
    const int lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return {};
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

RequestOptions waitingForTheLock() {
  RequestOptions options;
  options.waitsForLock = true;
  return options;
}

}  // namespace

// ---- polling ----

void PayRefresh::sendRefreshCash(std::function<void()> ended) {
  // The run is owned in turn by the callback of its request and the timer of its next resend, and
  // by nothing else. Several runs can therefore be under way at once, each with its own counter.
  ++activeRuns_;
  auto run = std::make_shared<Polling>();
  run->ended = std::move(ended);
  poll(std::move(run));
}

// The count is lowered and `ended` moved into a local before the call, so a callback that starts a
// new run finds this one already closed.
void PayRefresh::endRun(const std::shared_ptr<Polling>& run) {
  --activeRuns_;
  if (auto ended = std::move(run->ended)) ended();
}

void PayRefresh::poll(std::shared_ptr<Polling> run) {
  // The token travels beside `this` because the reply may come after this object is gone. Such a
  // run just stops, and its `ended` is not called.
  engine::LifetimeToken alive = life_.token();
  HttpSend(
      "user/payinfo", {},
      [this, alive, run](const json& reply) {
        if (alive) onPayInfo(run, reply);
      },
      waitingForTheLock());
}

// Compares the server's cash with the player record's. With 100 on record, a reply of 160 is a
// credit of 60, a reply of 80 ends the run without a note, and a reply of 100 counts as one more
// look without a result.
void PayRefresh::onPayInfo(const std::shared_ptr<Polling>& run, const json& reply) {
  const Reply answer(reply);
  if (!answer.succeeded()) {
    endRun(run);  // the request path has shown the error
    return;
  }
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* self = info ? info->userSelfInfo() : nullptr;
  if (!self) {
    endRun(run);
    return;
  }
  // A reply without a usable `cash` tells nothing about the payment: it counts as one that shows no credit yet.
  const std::optional<double> serverCash = answer.number("cash");
  const double playerCash = jsonx::numberOr(*self, "cash", 0);
  if (serverCash && std::isfinite(*serverCash) && *serverCash > playerCash) {
    // Cleared before applyCredit, because that call can reopen the store, and storeOpened would
    // start another polling run if the flag still stood.
    paymentPending_ = false;
    applyCredit(answer.payload(), *serverCash);
    endRun(run);
    return;
  }
  if (serverCash && *serverCash < playerCash) {
    endRun(run);
    return;
  }
  ++run->counter;
  // The limit is passed at the sixth reply without a credit: the first request and five resends.
  // The waits between them add up to 5 + 4 * 20 = 85 seconds, besides the time of the requests
  // themselves.
  if (run->counter > kResendBudget) {
    endRun(run);
    // Ending without a word would leave a player who paid thinking nothing happened.
    paymentPending_ = true;
    const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
    if (deps_.notes) deps_.notes({lan ? lan->MultiLan("CL_ChargePending") : "CL_ChargePending"}, {COLOR_YELLOW});
    return;
  }
  const float delay = run->counter == 1 ? kFirstResendDelay : kLaterResendDelay;
  engine::LifetimeToken alive = life_.token();
  engine::director().scheduler().scheduleOnce(
      [this, alive, run] {
        if (alive) poll(run);
      },
      alive, delay);
}

void PayRefresh::storeOpened() {
  // The flag goes down before the run starts, so opening the store again meanwhile does not add a
  // second run. If this run uses up its resends too, it raises the flag again.
  if (!paymentPending_) return;
  paymentPending_ = false;
  sendRefreshCash();
}

// The order matters: a note that shows a gain is worked out against the old value before its field
// is overwritten, and the record is up to date before the panels, the header and the store are
// redrawn from it.
void PayRefresh::applyCredit(const json& payload, double serverCash) {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* selfPtr = info ? info->userSelfInfo() : nullptr;
  if (!selfPtr) return;
  json& self = *selfPtr;
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  auto text = [lan](const std::string& key) { return lan ? lan->MultiLan(key) : key; };
  // Each field is taken only when it holds a number; anything else leaves the player record's value.
  auto number = [&payload](const char* key) -> std::optional<double> {
    const std::optional<double> v = jsonx::number(payload, key);
    return v && std::isfinite(*v) ? v : std::nullopt;
  };

  std::vector<std::string> lines{
      text("CL_ChargeSucceed_1"),
      text("CL_ChargeSucceed_2") + jsonx::numberText(serverCash - jsonx::numberOr(self, "cash", 0))};
  std::vector<engine::Color3> colours{COLOR_GREEN, COLOR_YELLOW};
  self["cash"] = serverCash;
  if (const auto total = number("pay_cash_count")) self["pay_cash_count"] = *total;
  // The level is only ever raised here; an equal or lower value is neither written nor noted.
  if (const auto vip = number("vip"); vip && *vip > jsonx::numberOr(self, "vip", 0)) {
    lines.push_back(text("CL_ChargeSucceed_3") + jsonx::numberText(*vip));
    colours.push_back(COLOR_YELLOW);
    self["vip"] = *vip;
  }
  const GameConfig* config = deps_.config ? deps_.config() : nullptr;
  // Without a config the market counts as closed, and then the coupon amount is neither written
  // nor noted.
  const bool marketOpen = config && !config->IsMarketClosed();
  if (const auto coupon = number("coupon"); marketOpen && coupon && *coupon != jsonx::numberOr(self, "coupon", 0)) {
    lines.push_back(text("lan_get") + " " + text("prop_name_" + std::to_string(PROP_ID_COUPON)) + "*" +
                    jsonx::numberText(*coupon - jsonx::numberOr(self, "coupon", 0)));
    colours.push_back(COLOR_YELLOW);
    self["coupon"] = *coupon;
  }
  if (deps_.notes) deps_.notes(lines, colours);

  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  if (data && deps_.setUserVipInfo) {
    // The row of a level is looked up under the level plus one, so level 0 uses key 1. The level
    // is read from the record after the update above, so a level just gained is the one shown. If
    // there is no such row, the old VIP info stays.
    if (const json* row = data->getTableRow("vip", jsonx::numberOr(self, "vip", 0) + 1)) deps_.setUserVipInfo(*row);
  }
  for (const char* key : {"vipcard_days", "firstpay"})
    if (const auto value = number(key)) self[key] = *value;
  if (deps_.setQuestByType) {
    deps_.setQuestByType(QUEST_TYPE_FIRST);
    deps_.setQuestByType(QUEST_TYPE_PAY);
  }

  // This field is the gate for two others: `actconpay_days` is stored only when it came along, and
  // the continuous-charge panel is redrawn only then.
  const std::optional<double> conpayDays = number("conpay_days");
  if (conpayDays) {
    self["conpay_days"] = *conpayDays;
    if (const auto days = number("actconpay_days")) self["actconpay_days"] = *days;
  }
  if (ChargeActivitySeams* acts = deps_.activities) {
    acts->paymentRefreshed(payload);
    // The tiers that this payment reached are claimable now: their red dots must not wait for another login.
    acts->IsLeijiCanReward();
    if (conpayDays) acts->setConAct();
    acts->setFirstAct();
    auto isRecord = [&payload](const char* key) {
      // A key that is missing, null or a plain value does not count as a record, so its panel is
      // left alone.
      const json* r = jsonx::member(payload, key);
      return r && r->is_object();
    };
    if (isRecord("newserver_pay")) acts->setPayAct();
    if (number("accpay")) acts->setPayTempAct();
    if (isRecord("daily_lottery")) acts->setZhuanAct();
    acts->setLifeTime();
  }
  if (deps_.SetHomeUserInfo) deps_.SetHomeUserInfo();
  // Has to follow the record writes: the fresh store reads `firstpay`, `vip` and `pay_cash_count`
  // from the record while it is being built.
  if (deps_.reopenStore) deps_.reopenStore();
  if (deps_.homeShown && deps_.homeShown() && deps_.setActButtonNote) deps_.setActButtonNote();
}

// ---- store purchases and their receipts ----

json PayRefresh::keptReceipts() {
  // Parsing is told not to throw: damaged text gives a discarded value, which is no array and so
  // reads as an empty list.
  json list = json::parse(engine::localStorage().getString(kKeptReceiptsKey, "[]"), nullptr, false);
  return list.is_array() ? list : json::array();
}

void PayRefresh::writeKept(const json& list) {
  // An empty list removes the key; keptReceipts reads a missing key as "[]", so both mean the
  // same.
  if (list.empty()) {
    engine::localStorage().remove(kKeptReceiptsKey);
  } else {
    engine::localStorage().setString(kKeptReceiptsKey, list.dump());
  }
}

// The pointer leads into the caller's list and holds only until that list is resized or destroyed.
// A change made through it reaches storage only with writeKept.
json* PayRefresh::keptById(json& list, int64_t id) {
  for (json& r : list)
    if (jsonx::integerOr<int64_t>(r, "id", 0) == id) return &r;
  return nullptr;
}

int64_t PayRefresh::keepReceipt(json record) {
  json list = keptReceipts();
  int64_t id = 1;
  // The new id is one above the highest kept: 2 and 5 give 6, an empty list gives 1. Zero is never
  // given out, so `handedOver_` can use it for "none".
  for (const json& r : list) id = std::max(id, jsonx::integerOr<int64_t>(r, "id", 0) + 1);
  record["id"] = id;
  list.push_back(std::move(record));
  writeKept(list);
  return id;
}

void PayRefresh::dropKept(int64_t id) {
  json list = keptReceipts();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [id](const json& r) { return jsonx::integerOr<int64_t>(r, "id", 0) == id; }),
             list.end());
  writeKept(list);
}

// The count is stored with the receipt and so adds up over restarts. The limit is 3 * 6 = 18: the
// 17th refusal is written back, the 18th drops the receipt.
bool PayRefresh::countRefusal(int64_t id) {
  json list = keptReceipts();
  json* r = keptById(list, id);
  if (!r) return true;  // gone meanwhile: nothing left to send
  const int refused = jsonx::integerOr<int>(*r, "refused", 0) + 1;
  if (refused >= kReceiptRefusalLimit) {
    dropKept(id);
    return true;
  }
  (*r)["refused"] = refused;
  writeKept(list);
  return false;
}

void PayRefresh::googleBuySuccess(const std::string& text) {
  // This text is a marker and not a receipt, so there is nothing to keep or forward, and the
  // polling starts at once.
  if (text == "third") {
    sendRefreshCash();
    return;
  }
  // The copy in memory is the fallback of storeEvent for the case that the kept record cannot be
  // found.
  AppStoreReceipt = text;
  // Kept from this moment: a crash before the store's event must not lose what the player paid for.
  handedOver_ = keepReceipt({{"receipt", hexOf(text)}, {"order", ""}, {"call", ""}});
}

void PayRefresh::setAppStoreBuyOrderid(const std::string& orderId) {
  AppStoreBuyOrderid = orderId;
  // With no receipt handed over yet, the order id just waits in memory until storeEvent reads it.
  if (handedOver_ == 0) return;
  json list = keptReceipts();
  if (json* r = keptById(list, handedOver_)) {
    (*r)["order"] = hexOf(orderId);
    writeKept(list);
  }
}

void PayRefresh::appStoreRefreshDiamond() {
  // The listeners go before the receipt is sent, so a repeated event does not come in again
  // through them. The Google Play path removes none, since it is reached through a frame seam that
  // is filled once.
  engine::director().events().removeCustomListeners(native::kNotificationAppStoreBuyFinish);
  storeEvent(kAppStoreCall);
}

void PayRefresh::googlePlayRefreshDiamond() { storeEvent(kGooglePlayCall); }

void PayRefresh::useQhRefreshDiamond() {
  engine::director().events().removeCustomListeners(native::kNotificationRefreshDiamond);
  sendRefreshCash();
}

void PayRefresh::storeEvent(const char* call) {
  int64_t id = handedOver_;
  // Taken and zeroed at once, so a further event cannot claim the same receipt. What follows has
  // three cases: complete the kept record, keep the text from memory as a new record, or send a
  // single call with no receipt.
  handedOver_ = 0;
  json list = keptReceipts();
  json* r = id ? keptById(list, id) : nullptr;
  if (r) {
    (*r)["call"] = call;
    (*r)["order"] = hexOf(AppStoreBuyOrderid);
    writeKept(list);
  } else if (!AppStoreReceipt.empty()) {
    id = keepReceipt({{"receipt", hexOf(AppStoreReceipt)}, {"order", hexOf(AppStoreBuyOrderid)}, {"call", call}});
  } else {
    // An event without a receipt: the call goes once with what there is; there is nothing worth keeping.
    const bool appStore = std::string(call) == kAppStoreCall;
    engine::LifetimeToken alive = life_.token();
    HttpSend(
        call,
        {appStore ? "receipt-data=" : "inapp_purchase_data=",
         (appStore ? "order_id=" : "inapp_data_signature=") + AppStoreBuyOrderid},
        [this, alive](const json& reply) {
          if (alive && Reply(reply).succeeded()) receiptAccepted(reply);
        },
        waitingForTheLock());
    AppStoreBuyOrderid.clear();
    return;
  }
  // Both texts are cleared so that the next purchase cannot inherit them. The record is already in
  // storage at this point, as it must be, because sendReceipt is given only the id and reads the
  // rest back.
  AppStoreReceipt.clear();
  AppStoreBuyOrderid.clear();
  sendReceipt(id, 0);
}

void PayRefresh::receiptAccepted(const json& reply) {
  sendRefreshCash();
  // A reply that names no item hands a JSON null to the native part.
  native::platform().serverCheckFinished(reply.is_object() && reply.contains("itemid") ? reply["itemid"] : json());
}

void PayRefresh::resendKeptReceipts() {
  // The loop walks a copy of the list, so drops and counts written meanwhile do not disturb it.
  // Attempts start from 0 again, which gives each receipt a full new series.
  for (const json& r : keptReceipts()) sendReceipt(jsonx::integerOr<int64_t>(r, "id", 0), 0);
}

void PayRefresh::sendReceipt(int64_t id, int attempt) {
  // One call per receipt at a time: a retry timer and a resend at login can both ask for the same
  // id, and the later one is turned away.
  if (std::find(inFlight_.begin(), inFlight_.end(), id) != inFlight_.end()) return;
  json list = keptReceipts();
  json* r = keptById(list, id);
  if (!r) return;
  std::string call = jsonx::textOr(*r, "call");
  // An empty call means that the store's event never arrived for this receipt, so the platform
  // name decides. One name picks the App Store call, any other the Google Play one; the choice is
  // not written back.
  if (call.empty()) {
    const std::string platform = deps_.sdkPlatform ? deps_.sdkPlatform() : native::platform().getSdkPlatform();
    call = platform == "SDK_WEIBO_IOS" ? kAppStoreCall : kGooglePlayCall;
  }
  const bool appStore = call == kAppStoreCall;
  std::vector<std::string> params{(appStore ? "receipt-data=" : "inapp_purchase_data=") + bytesOf(jsonx::textOr(*r, "receipt")),
                                  (appStore ? "order_id=" : "inapp_data_signature=") + bytesOf(jsonx::textOr(*r, "order"))};
  RequestOptions options = waitingForTheLock();
  // onReceiptReply has to hear of failures too, because it takes the id out of `inFlight_`; an id
  // left there would block later sends of the same receipt.
  options.failureToCaller = true;
  // The player hears of a refusal once; the calls after it go quietly.
  options.showsErrorPopup = attempt == 0;
  inFlight_.push_back(id);
  engine::LifetimeToken alive = life_.token();
  HttpSend(
      call, std::move(params),
      [this, alive, id, attempt](const json& reply) {
        if (alive) onReceiptReply(id, attempt, reply);
      },
      options);
}

void PayRefresh::onReceiptReply(int64_t id, int attempt, const json& reply) {
  // Comes first, or the retry scheduled below would be turned away by sendReceipt.
  inFlight_.erase(std::remove(inFlight_.begin(), inFlight_.end(), id), inFlight_.end());
  const Reply answer(reply);
  if (answer.succeeded()) {
    dropKept(id);
    receiptAccepted(reply);
    return;
  }
  // The test on the left comes first so that a failed connection uses up an attempt without
  // reaching the refusal count.
  if (reply.is_object() && countRefusal(id)) {
    engine::logLine("pay: the server refused a store receipt " + std::to_string(kReceiptRefusalLimit) +
                    " times; it is given up and stays unconfirmed at the store");
    return;
  }
  // Attempts count from 0, so the six calls are 0 to 5 and the reply to call 5 ends the series.
  if (attempt + 1 >= kReceiptAttempts) {
    engine::logLine("pay: a store receipt stays kept for the next login");
    return;
  }
  // Doubles from 5 seconds: 5, 10, 20, 40 and 80 after attempts 0 to 4. With six attempts the cap
  // of 300 is not reached.
  const float delay = std::min(kReceiptDelayCap, kReceiptFirstDelay * static_cast<float>(std::pow(2.0, attempt)));
  engine::LifetimeToken alive = life_.token();
  engine::director().scheduler().scheduleOnce(
      [this, alive, id, attempt] {
        if (alive) sendReceipt(id, attempt + 1);
      },
      alive, delay);
}
