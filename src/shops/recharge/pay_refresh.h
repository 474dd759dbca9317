#pragma once
// The payment refresh: a payment is credited by the game server, never by the client. This component turns the
// native part's completion signals into that chain (store receipts forwarded to the login server) and polls
// "user/payinfo" (`PayRefreshPolling`) until the player's premium currency has risen, then applies the credit once:
// currency, recharge total, VIP level and row, the gift quests, the charge activities, the notes, the home header
// and the open store.
//
// Money is not lost on the way:
// - a store receipt is written to local storage (atomically) the moment the native part hands it over and stays
//   there until its store-receipt call is answered with result 0; the call waits for the request lock instead of
//   being dropped, a failed or refused call is sent again with a growing delay, and the next login sends a kept
//   receipt again; `serverCheckFinished` follows only that success;
// - a receipt that the server keeps refusing (kReceiptRefusalLimit readable refusals) is given up, so it is not
//   sent and its error shown at every login for ever; the store still holds the purchase unconfirmed;
// - the polling requests wait for the lock too, so a credit is always seen;
// - a run that uses up its resends without a credit tells the player the payment is pending and looks again when
//   the store next opens.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/types.h"

struct ChargeActivitySeams;

// The local-storage key of the kept store receipts: a JSON list as text of {id, receipt, order, call, refused},
// the receipt and the order id written as hex of their bytes, `refused` the server's refusals so far.
inline constexpr const char* kKeptReceiptsKey = "PayKeptReceipts";

struct PayRefreshDeps : RunView {
  ChargeActivitySeams* activities = nullptr;
  // `UserVipInfo` becomes this VIP row.
  std::function<void(const nlohmann::json& vipRow)> setUserVipInfo;
  std::function<void(double questType)> setQuestByType;
  std::function<void()> SetHomeUserInfo;
  // The home tab is on show (its activity button's mark is recomputed then).
  std::function<bool()> homeShown;
  std::function<void()> setActButtonNote;
  // A store is open: close it (closeShop) and open a fresh one without the first-charge flag.
  std::function<void()> reopenStore;
  // The floating-note list with one colour per line.
  std::function<void(const std::vector<std::string>& lines, const std::vector<engine::Color3>& colours)> notes;
  // SDK_PLATFORM (chooses the store-receipt call of a receipt kept without its event).
  std::function<std::string()> sdkPlatform;
};

class PayRefresh {
 public:
  // The resends of one polling run, and the delays before the first and the later ones.
  static constexpr int kResendBudget = 5;
  static constexpr float kFirstResendDelay = 5;
  static constexpr float kLaterResendDelay = 20;
  // A store-receipt call that failed goes again after 5, 10, 20 ... seconds (at most kReceiptDelayCap), up to
  // kReceiptAttempts calls in one login; a receipt still kept then goes again at the next login.
  static constexpr int kReceiptAttempts = 6;
  static constexpr float kReceiptFirstDelay = 5;
  static constexpr float kReceiptDelayCap = 300;
  // A receipt that the server has read and refused at every call of three logins is given up: it is no longer
  // kept, sent or shown as an error at each login. The purchase stays unconfirmed at the store
  // (`serverCheckFinished` never ran), which hands it over again. Calls that got no readable reply never count.
  static constexpr int kReceiptRefusalLimit = 3 * kReceiptAttempts;

  void configure(PayRefreshDeps deps) { deps_ = std::move(deps); }
  PayRefreshDeps& deps() { return deps_; }

  // Starts a polling run; `ended` runs once when it ends, whichever way.
  void sendRefreshCash(std::function<void()> ended = {});
  // "NotificationRefreshDiamond": every listener of the event goes, then one polling run.
  void useQhRefreshDiamond();
  // "NotificationAppStoreBuyFinish" and "NotificationGooglePayBuyFinish": the kept receipt's call.
  void appStoreRefreshDiamond();
  void googlePlayRefreshDiamond();
  // The native part's calls before a store event.
  void googleBuySuccess(const std::string& text);
  void setAppStoreBuyOrderid(const std::string& orderId);
  // After login: every receipt still kept goes to the login server again.
  void resendKeptReceipts();
  // The store has opened: a payment left pending is looked for again.
  void storeOpened();

  // A polling run ended without a credit; cleared by the next credit or the next look.
  bool paymentPending() const { return paymentPending_; }
  int activeRuns() const { return activeRuns_; }
  // The kept receipts as stored.
  static nlohmann::json keptReceipts();

  std::string AppStoreReceipt;
  std::string AppStoreBuyOrderid;

 private:
  struct Polling {
    int counter = 0;
    std::function<void()> ended;
  };
  void endRun(const std::shared_ptr<Polling>& run);
  void poll(std::shared_ptr<Polling> run);
  void onPayInfo(const std::shared_ptr<Polling>& run, const nlohmann::json& reply);
  // The credit of a reply whose `cash` (serverCash) is above the player's.
  void applyCredit(const nlohmann::json& payload, double serverCash);

  void storeEvent(const char* call);
  void sendReceipt(int64_t id, int attempt);
  void onReceiptReply(int64_t id, int attempt, const nlohmann::json& reply);
  static void dropKept(int64_t id);
  // Counts a readable refusal of a kept receipt; true when the receipt is given up (and no longer kept).
  bool countRefusal(int64_t id);
  // A result-0 store-receipt reply: the refresh, then the native part hears the item id.
  void receiptAccepted(const nlohmann::json& reply);
  static void writeKept(const nlohmann::json& list);
  int64_t keepReceipt(nlohmann::json record);
  nlohmann::json* keptById(nlohmann::json& list, int64_t id);

  PayRefreshDeps deps_;
  bool paymentPending_ = false;
  int activeRuns_ = 0;
  int64_t handedOver_ = 0;  // the kept receipt that googleBuySuccess began and its store event has not yet sent
  std::vector<int64_t> inFlight_;
  engine::Lifetime life_;
};
