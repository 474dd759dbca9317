#pragma once
// The player's side of the market: six selling slots opened by VIP level, each empty, locked or holding one of
// the player's listings with its price and remaining time; an empty slot leads to a chooser of the bag's
// sellable equipment and then to the item's detail, where a price within the item's band is set and the item
// put on sale for a silver fee; a listing can be taken off sale, which brings the item back unless it sold.
//
// `SellingItems`, the player's own listings, is fetched on the first opening after each entry of the market
// screen and then changed in place by the sell and take-off replies. Every popup is built on each opening; one
// chooser at a time per selling popup and one detail at a time per chooser.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/run_view.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/label.h"

class Reply;

struct MarketSellDeps : RunView {
  std::function<void()> CommonGoldNeed;
  std::function<bool()> showSellerShareInCoupons;
  // A listing's time left from its `mtime` seconds.
  std::function<std::string(double seconds)> hoursLeft;
};

class MarketSell {
 public:
  void configure(MarketSellDeps deps) { deps_ = std::move(deps); }

  // The sell button: "market/sellinfo" while the own listings are not known, then the selling popup.
  void onMarketSell();
  // `MarketSellPopup`: the popup drawn anew from `SellingItems`.
  void MarketSellPopup();
  // The chooser of sellable bag equipment for an empty slot, and the detail of one item of it.
  void openChooser(int slot);
  void openItemDetail(const nlohmann::json& itemId);
  // The price typed into the price popup; false (and the note) when it is refused.
  bool setPriceText(const std::string& typed);
  void putOnSale();
  // A slot's take-off button: the confirmation, then "market/off".
  void takeOff(int slot);

  // The own listings; none until fetched (the market's entry forgets them).
  std::optional<nlohmann::json> SellingItems;
  // The item and price of the open detail.
  int price() const { return price_; }
  engine::Node* popup() const { return alive(popup_); }
  engine::Node* chooser() const { return alive(chooser_); }
  engine::Node* detail() const { return alive(detail_); }

 private:
  static engine::Node* alive(const engine::WeakHandle<engine::Node>& h);
  std::string text(const std::string& key) const;
  const nlohmann::json* listingAt(int slot) const;
  const nlohmann::json* bagItem(const nlohmann::json& id) const;
  std::unique_ptr<engine::Node> slotCell(int slot, double vip);
  void redrawPrice();
  void closeAll();
  void sold(const Reply& reply);
  void takenOff(int slot, const Reply& reply);

  MarketSellDeps deps_;
  engine::WeakHandle<engine::Node> popup_, chooser_, detail_;
  int slot_ = 0;
  nlohmann::json item_;  // a copy of the item in the open detail
  int price_ = 0;
  engine::Label* priceLabel_ = nullptr;
  engine::Label* feeLabel_ = nullptr;
  engine::Label* shareLabel_ = nullptr;
  engine::Lifetime life_;
};
