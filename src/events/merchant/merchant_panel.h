#pragma once
// The roaming merchant: a panel of the activity tab that sells a server-rolled offer of goods (shop 5) to players
// of level 25 and above. It buys as the luck shop does (the same goods entry, currency tests and timed removal of
// bought entries) with a buy lock of its own, and shows its own money bar; it has no luck value, refresh,
// buy-all or silver purchase, and shows no badges.
//
// Each opening fetches the offer again; until the reply the grid of the last opening stays. The panel's page
// (events/merchant/MerchantPanel) goes into the frame's merchant panel (`mActShop`) on the first opening.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "shops/luck/goods_grid.h"

// The level from which the merchant sells.
inline constexpr double kMerchantLevel = 25;

struct MerchantDeps : RunView {
  // The frame's nodes by name (the merchant panel `mActShop`).
  std::function<engine::Node*(const std::string& name)> frameNode;
  std::function<void()> CommonGoldNeed;
  std::function<void()> CommonCashNeed;
  std::function<void()> CommonCouponNeed;
  std::function<void(const std::string& file)> playEffect;
  std::function<void(double amount)> useCash;
};

class MerchantPanel : public engine::LayoutOwner {
 public:
  MerchantPanel();

  void configure(MerchantDeps deps);
  MerchantDeps& deps() { return deps_; }

  // `setShopAct`: shows the panel with its title picture and fetches the offer.
  void setShopAct();
  // The money bar of the panel, from the player record.
  void setRoamMoney();
  // The buy button of entry p (1-based).
  void onMerchantBuy(int p);

  // The data of the last "shop/info" "id=5" (`list` of `info`, in the server's order).
  nlohmann::json offer = nlohmann::json::object();
  bool buyLock = false;
  GoodsGrid& grid() { return grid_; }

  engine::Node* mActShopScrollLayer = nullptr;
  engine::Node* pic_Title_ActShop = nullptr;

 private:
  nlohmann::json* list();
  const nlohmann::json& self() const;
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  bool ensurePage();
  void bought(const Reply& reply);

  MerchantDeps deps_;
  GoodsGrid grid_{kMerchantGrid, false};
  engine::WeakHandle<engine::Node> page_;
  engine::Lifetime life_;
};
