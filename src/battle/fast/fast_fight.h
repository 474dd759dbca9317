#pragma once
// The fast fight: for premium currency the server hands over at once the result of a stretch of idle fights on
// the idle pass. A day allows as many as the player's VIP level says, each dearer than the one before. The
// battle view's fast-fight button opens a dialog with the price and the uses left; its OK checks the day's
// uses and the currency, sends "pve/fast", applies the reply and shows it in the idle-time report. The idle
// loop goes on meanwhile.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "battle/reward/battle_reward.h"
#include "battle/view/fight_playback.h"
#include "engine/scene/lifetime.h"

class PopupRoot;

struct FastFightDeps {
  // The run's view (player document, texts, game data) and its texts.
  FightTexts texts;
  // NextPvepassId, the idle pass.
  std::function<int()> NextPvepassId;
  std::function<int()> getActivityDay;
  // Ends the fast-fight guide's pointer (IS_HAVE_GUIDE off, the hand on the button removed).
  std::function<void()> endFastFightGuide;
  std::function<void(const nlohmann::json& expinfo)> SetUserLevelInfo;
  std::function<void(int id, int n)> setPreTaskById;
  std::function<void(int index)> setMainTaskByIndex;
  std::function<void()> CommonCashNeed;
  // The idle-time report titled "battlefast" over the pass.
  std::function<void(const nlohmann::json& data, int passId)> OutlinePopup;
};

class FastFight {
 public:
  void configure(FastFightDeps deps) { deps_ = std::move(deps); }
  FastFightDeps& deps() { return deps_; }

  // The fast-fight button: the dialog with the price and the uses left (or, when no price is left in the
  // table, the day's-limit handling at once).
  void onBattleQuick();
  // The dialog's OK: the day's uses, then the currency, then the request.
  void sendQuickFight();
  void quickFightCallback(const nlohmann::json& payload);

  // The dialog's two texts, filled: the price by activity day, then the uses left.
  std::vector<ColorSegment> dialogText() const;
  // The day's-limit text: this VIP level's uses and, below the highest level, the next level's.
  LogEntry limitText() const;

 private:
  nlohmann::json* self() const;
  std::string text(const std::string& key) const { return deps_.texts.text(key); }
  double price() const;

  FastFightDeps deps_;
  engine::Lifetime life_;
};
