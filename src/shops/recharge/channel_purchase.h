#pragma once
// The hand-over of an order to the channel's payment service (`shopBuyDiamondQH`): the purchase request of the
// build's channel (channel_buy_request.h), the per-purchase completion listeners, then the native part's `buy`.
// A purchase has no state here: the completion events and the payment refresh confirm it.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/scene/lifetime.h"
#include "shops/recharge/channel_buy_request.h"

class PayRefresh;

struct ChannelPurchaseDeps : RunView {
  PayRefresh* refresh = nullptr;
  std::function<std::string()> sdkPlatform;      // SDK_PLATFORM
  std::function<bool()> canBuy;                  // false: nothing is handed over
  std::function<const nlohmann::json*()> packs;  // ShopPayListData
  // The account and server fields of the request: LOGIN_SERVER_ID, LOGIN_SERVER_NAME, QH_360_USERID, ACCESS_TOKEN.
  std::function<std::string()> serverId;
  std::function<std::string()> serverName;
  std::function<std::string()> openId;
  std::function<std::string()> accessToken;
  ChannelPaySettings settings;
};

class ChannelPurchase {
 public:
  void configure(ChannelPurchaseDeps deps) { deps_ = std::move(deps); }
  ChannelPurchaseDeps& deps() { return deps_; }
  // `order` is the payload of a successful "pay/order" reply. True when a request went to the native part.
  bool shopBuyDiamondQH(const nlohmann::json& order);

 private:
  ChannelPurchaseDeps deps_;
  engine::Lifetime life_;
};
