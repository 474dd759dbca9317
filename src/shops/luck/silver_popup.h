#pragma once
// The silver purchase: a popup that sells silver for premium currency, one purchase or the whole quota that is
// left today, within the daily quota of the player's VIP level. Built anew on every opening and after every
// purchase, from the luck shop's record (`buy_gold`: purchases made today).
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/run_view.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

class GameData;
class Reply;

// The silver one purchase gives at a player level and price: level x (2000 + 1500 floor(price / 50)).
double silverPerPurchase(double level, double price);
// The price of purchase used + 1, none without its consume row.
std::optional<double> silverPrice(const GameData& data, double used);
// The price of every purchase from used + 1 to quota; none when a row of them is missing.
std::optional<double> silverPriceOfAll(const GameData& data, double used, double quota);
// The daily quota of a VIP level (`buy_gold` of its VIP row), 0 without the row.
double silverQuota(const GameData& data, double vip);

struct SilverPopupDeps : RunView {
  // The luck shop's record, which holds `buy_gold`.
  std::function<nlohmann::json*()> record;
  std::function<void()> CommonCashNeed;
  std::function<void(int id, int n)> setPreTaskById;
  std::function<void(double amount)> useCash;
  // After a purchase: the money bar filled again.
  std::function<void()> moneyChanged;
};

class SilverPopup {
 public:
  void configure(SilverPopupDeps deps) { deps_ = std::move(deps); }
  // `onShopBuyGold`: the popup with today's values.
  void open();
  void buyOne();
  void buyAll();
  // The open popup's root, or null.
  engine::Node* root() const;

 private:
  bool quotaLeft();
  void showQuotaPopup();
  void send(std::vector<std::string> params);
  void bought(const Reply& reply);
  std::string text(const std::string& key) const;
  double used() const;
  double quota() const;
  double vip() const;

  SilverPopupDeps deps_;
  engine::WeakHandle<engine::Node> root_;
  engine::Lifetime life_;
};
