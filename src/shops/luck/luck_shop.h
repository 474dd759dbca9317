#pragma once
// The luck shop, main tab 10: the goods the server rolled for the player (shop 3) in a grid with their VIP and
// discount badges, bought one at a time or all at once, a paid refresh of the whole offer, the luck value, the
// silver purchase (its own popup, SilverPopup) and the money bar over the tab.
//
// `UserShopInfo` is the record of the last "shop/info" (its list sorted by id, then prop id), changed in place by
// the buy, refresh and silver replies. `LuckShopLock` keeps buys and refreshes out while the bought entries
// leave the grid one note after the other.
//
// The tab's page (shops/luck/LuckShopLayer) goes into the frame's shop layer on the first entry.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "shops/luck/goods_grid.h"
#include "shops/luck/silver_popup.h"

struct LuckShopDeps : RunView {
  // The frame's nodes by name: the shop tab's layer and the money bar's labels.
  std::function<engine::Node*(const std::string& name)> frameNode;
  std::function<void(int index)> setMainTaskByIndex;
  std::function<void(int id, int n)> setPreTaskById;
  std::function<void()> CommonGoldNeed;
  std::function<void()> CommonCashNeed;
  std::function<void()> CommonCouponNeed;
  std::function<void(const std::string& file)> playEffect;
  // The channels that write a discount as the saving.
  std::function<bool()> showSaving;
  // `UseCash`: premium currency spent, for the daily spend.
  std::function<void(double amount)> useCash;
  // The market button of the tab.
  std::function<void()> openMarket;
  // The merchant button of the tab (filled by the roaming merchant's builder); it shows while merchantOpen holds.
  std::function<void()> openMerchant;
  std::function<bool()> merchantOpen;
};

class LuckShopLayer : public engine::LayoutOwner {
 public:
  LuckShopLayer();

  void configure(LuckShopDeps deps);
  LuckShopDeps& deps() { return deps_; }

  // The frame's shop record seam: "shop/info" "id=3" replaces `UserShopInfo`, then `open` switches to the tab.
  void fetchShopInfo(std::function<void()> open);
  void ShopEnter();
  void ShopExit();
  void ShopUpdateList();
  void SetCommonMoneyLayer();

  // The buy button of entry p (1-based).
  void onShopBuy(int p);
  void onShopBuyAll(engine::Node& sender);
  void onShopRefresh(engine::Node& sender);
  void onShopBuyGold(engine::Node& sender);
  void onShopMarket(engine::Node& sender);
  void onShopMerchant(engine::Node& sender);

  nlohmann::json UserShopInfo = nlohmann::json::object();
  bool LuckShopLock = false;
  GoodsGrid& grid() { return grid_; }
  SilverPopup& silver() { return silver_; }

  engine::Label* mShopLuckLabel = nullptr;
  engine::Node* mShopScrollLayer = nullptr;
  engine::Label* mShopDesc1 = nullptr;
  engine::Label* mShopDesc2 = nullptr;
  engine::Button* mShopButtonRefresh = nullptr;
  engine::Button* mShopButtonBuyAll = nullptr;
  engine::Button* mShopButtonBuyGold = nullptr;
  engine::Button* mShopButtonMarket = nullptr;
  engine::Button* mShopButtonMerchant = nullptr;

 private:
  nlohmann::json* list();
  const nlohmann::json& self() const;
  std::string text(const std::string& key) const;
  bool ensurePage();
  void sendBuy(std::vector<std::string> params);
  void bought(const Reply& reply);
  void refreshed(const Reply& reply);

  LuckShopDeps deps_;
  GoodsGrid grid_{kLuckShopGrid, true};
  SilverPopup silver_;
  bool textsSet_ = false;
  engine::WeakHandle<engine::Node> page_;
  engine::Lifetime life_;
};
