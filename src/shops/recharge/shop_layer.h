#pragma once
// The recharge store (`ShopLayer`): the packs the login server offers, the first-charge badges of the five
// diamond packs, the player's progress to the next VIP level, and the order of a tapped pack. Cell i is one pack
// for good: the month card (100) in cell 1, the diamond packs 101 to 105 in cells 2 to 6, as the layout draws
// them. A cell orders the pack of its own id, found by id in the pack list; a pack the list lacks disables its
// cell, so a short or reordered list never charges for another pack. One order at a time: from a press until
// its purchase is handed on (on the developer build, until its payment refresh has ended; on the third-party
// channel, whose abandoned payments send no word back, kHandOverSeconds after the hand-over) a press orders
// nothing and says that a payment is in progress.
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/sprite.h"

class PayRefresh;
class ChannelPurchase;

// The pack id each store cell orders (cell i at index i - 1).
inline constexpr std::array<int, 6> kStoreCellPackIds = {100, 101, 102, 103, 104, 105};

// The entry of `packs` (ShopPayListData) with that id; none when the list lacks it.
const nlohmann::json* payPackById(const nlohmann::json& packs, int64_t id);

struct ShopLayerDeps : RunView {
  PayRefresh* refresh = nullptr;
  ChannelPurchase* purchase = nullptr;
  std::function<std::string()> sdkPlatform;  // SDK_PLATFORM
  std::function<std::string()> serverId;     // LOGIN_SERVER_ID
  // `UserVipInfo`, the player's VIP row (null before the home tab first started).
  std::function<nlohmann::json()> userVipInfo;
  std::function<void()> onVipClick;
  std::function<void()> resetActLayer;
  // The store has closed (PAY_POPUP_ROOT becomes none).
  std::function<void()> closed;
};

class ShopLayer : public engine::LayoutOwner {
 public:
  // How long after handing a purchase to the third-party channel's page the buttons stay locked: long enough for
  // a double press, short enough that an abandoned payment leaves the store usable.
  static constexpr float kHandOverSeconds = 3;

  ShopLayer();
  // `create` with the opening record {payListData, isShouChong}: the store's nodes under a new root, handed back
  // for the popup layer.
  std::unique_ptr<engine::Node> create(ShopLayerDeps deps, nlohmann::json payListData, nlohmann::json isShouChong);

  void setBuyCallback();
  void closeShop();
  void onClickClose(engine::Node& sender);
  void onClickVip(engine::Node& sender);
  void onClickBuy(engine::Node& sender);

  engine::Node* topNode() const { return topNode_.get(); }
  bool ordering() const { return ordering_; }

  engine::Node* swallowLayerSmall = nullptr;
  engine::Button* btClose = nullptr;
  engine::Button* btVip = nullptr;
  std::array<engine::Button*, 6> btBuy{};
  engine::Label* title_gem_shop = nullptr;
  engine::Label* lb_month_card = nullptr;
  engine::Label* lb_mouthcard_desc = nullptr;
  std::array<engine::Sprite*, 5> im_three_times{};  // cells 2..6
  std::array<engine::Label*, 5> lb_three_times{};
  engine::Sprite* im_bar_bg = nullptr;
  engine::Label* lb_now_vip_level = nullptr;
  engine::Label* lb_next_vip_level = nullptr;
  engine::Sprite* pic_vip = nullptr;
  engine::Label* lb_vip_max = nullptr;
  engine::Node* ly_vip_desc = nullptr;
  engine::ProgressBar* bar = nullptr;

 private:
  void initUI();
  // An order's reply: on the developer channel the payment refresh, elsewhere the channel's purchase; `done` once
  // the store may order again. It reaches only the run's parts in `deps`, never the store.
  static void orderReplied(const ShopLayerDeps& deps, const nlohmann::json& reply, const std::function<void()>& done);
  // The order of this store is handed on or over: its buttons order again.
  void orderDone();

  ShopLayerDeps deps_;
  nlohmann::json payListData_;
  nlohmann::json isShouChong_;
  engine::WeakHandle<engine::Node> topNode_;
  bool ordering_ = false;
  engine::Lifetime life_;
};

struct RechargeStoreDeps {
  ShopLayerDeps shop;
  // The frame's record of the open store and of the last pack list (PAY_POPUP_ROOT, ShopPayListData).
  std::function<engine::Node*()> openRoot;
  std::function<void(engine::Node* root)> setOpenRoot;
  std::function<const nlohmann::json*()> packs;
};

// `showPayShop` and the stores it made: at most one open.
class RechargeStore {
 public:
  void configure(RechargeStoreDeps deps) { deps_ = std::move(deps); }
  RechargeStoreDeps& deps() { return deps_; }
  // A new store on the popup layer; its root (also PAY_POPUP_ROOT), or null when the popup layer is missing.
  engine::Node* showPayShop(const nlohmann::json& packs, const nlohmann::json& flag);
  // `closeShop` of the store whose root this is.
  void closeShopOf(engine::Node& root);
  // After a credit: an open store closes and a fresh one opens without the first-charge flag.
  void reopen();
  ShopLayer* current();

 private:
  RechargeStoreDeps deps_;
  std::vector<std::unique_ptr<ShopLayer>> stores_;
};
