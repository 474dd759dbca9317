#pragma once
// The market: other players' equipment offered for coupons, ten listings a page. The screen pages by swipe or
// by its arrows, fetching more listings from the server as the player pages on; a filter by sect, kind, level
// band and place starts the list again; each listing opens a detail popup and can be bought. The sell button
// opens the player's own listings (MarketSell).
//
// The listings fetched so far (`MarketItems`), the page (`MarketPage`) and the filter (`MarketFilter`) live from
// login to logout; the screen opens on page 1 each time, with the listings of a fresh fetch.
//
// The screen is the frame's market layer, which no tab shows: it stands over the whole frame (the bottom bar
// included) until its back button, and its page (shops/market/MarketLayer) goes into the layer on the first
// entry.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "shops/market/market_rules.h"
#include "shops/market/market_sell.h"

struct MarketDeps : RunView {
  // The frame's nodes by name (its market layer).
  std::function<engine::Node*(const std::string& name)> frameNode;
  std::function<void()> CommonGoldNeed;
  std::function<void()> CommonCouponNeed;
  // The channels on which the seller's share is paid in coupons (`IsFenraPlartform`).
  std::function<bool()> showSellerShareInCoupons;
  // The gate: level 18 or any VIP level.
  std::function<bool()> CheckMarket;
  std::function<void()> MarketNotOpen;
  // The guide's one-shot market step (`GuideEnter` with `GUIDE_TYPE_MARKET`).
  std::function<void()> marketGuide;
  // The activity centre's remaining-time text (seconds, type), which the events' builders fill; a listing's time
  // left is its type 2, the hours rounded up. Unfilled, the time is left blank.
  std::function<std::string(double seconds, int type)> TurnSecendsToDay;
};


class MarketLayer : public engine::LayoutOwner {
 public:
  MarketLayer();

  void configure(MarketDeps deps);
  MarketDeps& deps() { return deps_; }
  // A listing's time left (`TurnSecendsToDay` of its seconds, type 2).
  std::string hoursLeft(double seconds) const;

  // The entry: the gate, then "market/info" from the start with the current filter, then the screen.
  void onHomeMarketClick();
  void MarketEnter();
  void MarketExit();
  void SetMarketTopLayer();
  // move: none, -1 or +1.
  void SetMarketPage(int move = 0);
  void MarketUpdateList();
  // Whether the screen stands.
  bool shown() const;

  void onMarketFilter(engine::Node& sender);
  void onMarketSell(engine::Node& sender);
  void onMarketLeft(engine::Node& sender);
  void onMarketRight(engine::Node& sender);
  void onMarketBack(engine::Node& sender);
  void onMarketHelp(engine::Node& sender);

  // Listing i (1-based, of MarketItems): the buy flow and the detail popup.
  void buyListing(int i);
  // The listings of a "market/info" payload join MarketItems, up to kMaxMarketListings.
  void appendListings(const nlohmann::json& payload);
  void openDetail(int i);
  // The filter popup's OK: the new filter, a fetch from the start and page 1.
  void applyFilter(const MarketFilter& filter);
  void openFilterPopup();

  nlohmann::json MarketItems = nlohmann::json::array();
  std::optional<int> MarketPage;
  MarketFilter filter{};
  MarketSell& sell() { return sell_; }

  engine::Node* mMarketTopLayer = nullptr;
  engine::Label* mMarketCash = nullptr;
  engine::Label* mMarketVip = nullptr;
  engine::Label* mMarketPageLabel = nullptr;
  engine::Node* mMarketScrollLayer = nullptr;
  engine::Node* mMarketSwallowLayer = nullptr;
  engine::Button* mMarketButtonFilter = nullptr;
  engine::Button* mMarketButtonSell = nullptr;

 private:
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  const nlohmann::json& self() const;
  bool ensurePage();
  void show();
  // The listings of a fetch from the start (none, with the note, when the server has none).
  void replaceListings(const nlohmann::json& payload);
  void fetch(const std::string& idx, std::function<void(const nlohmann::json& payload)> then);
  void setPage(int page);
  std::unique_ptr<engine::Node> makeCell(int i);
  bool couponsFor(const nlohmann::json& listing) const;
  void bought(int i, const nlohmann::json& id, const Reply& reply);
  void installSwipe();

  MarketDeps deps_;
  MarketSell sell_;
  bool firstEntry_ = true;
  float swipeStartX_ = 0;
  engine::WeakHandle<engine::Node> page_;
  engine::Lifetime life_;
};
