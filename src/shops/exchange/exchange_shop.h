#pragma once
// The exchange shop popup (`CommonCreateShopPopup`): the arena honour shop (shop id 2, paid in the player's
// honour, its offer refreshed for honour) and the guild contribution shop (shop id 4, paid in the contribution
// of the player's guild member entry, each entry with a stock). Both are one popup over the shop data that their
// caller fetched with "shop/info" and keeps (`CommonShopInfo`); the popup changes that data in place, shows the
// offer as a grid of three columns, buys one entry per tap and lays the grid out again after every reply.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/scene/types.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

inline constexpr int kExchangeShopArena = 2;
inline constexpr int kExchangeShopGuild = 4;

// The grid: three columns of cells 200 wide and 260 high in a 600 x 640 area. A cell's board (210 high) stands
// 30 above its base line and its buy button 90 below it; the first row's board begins 5 below the content's top.
inline constexpr float kExchangeCellWidth = 200;
inline constexpr float kExchangeCellHeight = 260;
inline constexpr float kExchangeAreaHeight = 640;
inline constexpr float kExchangeRowTop = 140;
inline constexpr float kExchangeBoardRise = 30;
inline constexpr float kExchangeBoardHalfHeight = 105;
inline constexpr float kExchangeButtonDrop = 90;

// Where the entry at list index q (counted from 1) of n stands: its cell's centre x and base line y in the content,
// and the content height of the grid (max(area, 260 R); rows from the top).
struct ExchangeCell {
  float x;
  float y;
};
ExchangeCell exchangeCellOf(int q, int n);
float exchangeContentHeight(int n);
bool exchangeGridScrolls(int n);

// Why a purchase is refused on the device; none when it may be sent.
enum class ExchangeRefusal { Honour, Contribution, SoldOut };
std::optional<ExchangeRefusal> exchangeRefusal(int shopType, double balance, double cost, double left);

struct ExchangeShopDeps : RunView {
  // The shop data of a shop type (the arena's or the guild's `CommonShopInfo`); null when there is none.
  std::function<nlohmann::json*(int shopType)> shopInfo;
  // The player's guild member entry; null without one.
  std::function<nlohmann::json*()> memberEntry;
  std::function<void(std::optional<double> cost)> CommonHonorNeed;
  std::function<void(std::optional<double> cost)> CommonContributionNeed;
  std::function<void(const std::string& path)> playEffect;
};

class ExchangeShop {
 public:
  ExchangeShop() = default;
  ExchangeShop(const ExchangeShop&) = delete;
  ExchangeShop& operator=(const ExchangeShop&) = delete;

  void configure(ExchangeShopDeps deps) { deps_ = std::move(deps); }
  ExchangeShopDeps& deps() { return deps_; }

  // Builds and shows the popup for shop type 2 or 4 over its shop data; nothing for the guild shop without a
  // member entry, or without data.
  void CommonCreateShopPopup(int shopType);
  // The buy button of the entry with that id.
  void buy(double id);
  void onRefresh();
  void sendRefresh(double price);
  bool isOpen() const { return popup_.get() != nullptr; }

 private:
  // The data and the offer of a shop type (2 or 4).
  nlohmann::json* data(int shopType);
  nlohmann::json& list(int shopType);
  void sortList(int shopType);
  void drawGrid();
  void writeBalance();
  double balance();
  std::string text(const std::string& key) const;

  ExchangeShopDeps deps_;
  int shopType_ = 0;
  nlohmann::json noList_;  // the list of a shop without data: always empty
  engine::WeakHandle<engine::Node> popup_;
  engine::WeakHandle<engine::Node> area_;
  engine::WeakHandle<engine::Label> caption_;
  engine::WeakHandle<engine::Label> balance_;
  engine::Lifetime life_;
};
