#pragma once
// Boss attempts and the sweep. The player holds boss attempts (`boss_num` of the player record, kept by the
// server); one is spent on a boss fight, which the idle loop asks for and plays back, or on a sweep, which grants
// a pass's boss reward at once (VIP 1 and above, any opened pass below the newest). With no attempt left a boss
// ticket from the bag is offered, else the purchase of attempts for premium currency up to the day's number of
// the VIP level; once attempts were added, the sweep or boss fight that was asked for goes on by itself.
//
// Every request here goes through the request path's one-request lock: a second press before the reply sends
// nothing, so an attempt is bought or a sweep run once per reply.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "battle/loop/battle_screen.h"
#include "battle/view/fight_playback.h"
#include "engine/scene/lifetime.h"

class PopupRoot;

inline constexpr float kSweepTextWidth = 460;
inline constexpr float kSweepTextHeight = 360;
inline constexpr float kSweepFontSize = 26;

// What to resume once attempts were added: fight_tipe 1 a sweep, 2 a boss fight; tag the pass.
struct PendingBossAction {
  int fight_tipe = 0;
  int tag = 0;
};

struct BossDeps {
  FightTexts texts;
  // Queues the boss fight of a pass (the battle view's onBossChoosed, which checks the attempts again).
  std::function<void(int passId)> onBossChoosed;
  // The attempts shown in the stage map's header (mMapDesc3).
  std::function<void(double bossNum)> showBossNum;
  std::function<void(const nlohmann::json& expinfo)> SetUserLevelInfo;
  std::function<void(int index)> setMainTaskByIndex;
  std::function<void()> CommonCashNeed;
  // BagLayer:removePropFromBag; when the bag is not built the player document's stack is lowered instead.
  std::function<std::optional<nlohmann::json>(double instanceId, double n)> removePropFromBag;
  // The player takes part in the three-day blessing (its box lines are listed).
  std::function<bool()> boxBlessing;
};

class BossAttempts {
 public:
  void configure(BossDeps deps) { deps_ = std::move(deps); }
  BossDeps& deps() { return deps_; }

  // The sweep of a pass; with no attempt left, the offer of attempts first.
  void onFarmChoosed(int passId);
  // No attempt left: the ticket from the bag, else the purchase.
  void BossNumNeed(PendingBossAction pending);
  // The purchase dialog; its OK checks the day's purchases and the currency.
  void BuyBossPopup(std::optional<PendingBossAction> pending);
  // The map header's buy button: the purchase without an action to resume.
  void onMapBuy() { BuyBossPopup(std::nullopt); }

  // The sweep popup's text for a reward (box contents taken out of the listed gains).
  LogEntry sweepText(const nlohmann::json& reward) const;
  // The purchase dialog's text and the day's-limit text.
  LogEntry buyText() const;
  LogEntry buyLimitText() const;

 private:
  nlohmann::json* self() const;
  std::string text(const std::string& key) const { return deps_.texts.text(key); }
  double count(const char* field) const;
  void resume(const std::optional<PendingBossAction>& pending);
  void swept(const nlohmann::json& reward);
  void sendBuy(std::optional<PendingBossAction> pending);
  void useTicket(double ticketId, PendingBossAction pending);

  BossDeps deps_;
  engine::Lifetime life_;
};
