/*
 * Turns the login server's order into a native purchase. The order is matched to a known pack and
 * checked for an id, then listeners for the refresh events are set up, and the order, pack, player
 * and session values are gathered for `channelBuyRequest`. A true result means only that the
 * request was handed on; the diamonds are refreshed later, when an event arrives.
 */
#include "shops/recharge/channel_purchase.h"

#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "native/native_part.h"
#include "shops/recharge/pay_refresh.h"

using nlohmann::json;

bool ChannelPurchase::shopBuyDiamondQH(const json& order) {
  if (deps_.canBuy && !deps_.canBuy()) return false;
  const json* packs = deps_.packs ? deps_.packs() : nullptr;
  const auto packId = jsonx::integerOr<int64_t>(order, "item_id", -1);
  const json* pack = nullptr;
  if (packs && packs->is_array()) {
    for (const json& p : *packs) {
      // The two fallbacks differ on purpose of the comparison: an order without `item_id` reads as
      // -1 and a pack without `id` as -2, so two missing ids never match.
      if (jsonx::integerOr<int64_t>(p, "id", -2) == packId) {
        pack = &p;
        break;
      }
    }
  }
  if (!pack) return false;
  // A purchase without the server's order id could never be matched to its order: nothing is handed on.
  const json* orderId = jsonx::member(order, "order_id");
  if (!orderId || !(orderId->is_string() || orderId->is_number())) {
    engine::logLine("pay/order: the reply has no order id; the purchase is not handed to the channel");
    return false;
  }

  engine::EventDispatcher& events = engine::director().events();
  PayRefresh* refresh = deps_.refresh;
  // The callbacks hold copies of this token and of `refresh`, not `this`, and test the token
  // before using the pointer.
  engine::LifetimeToken alive = life_.token();
  // One listener per purchase; the first event removes them all, so one event starts one refresh.
  events.addCustomListener(
      native::kNotificationRefreshDiamond,
      [refresh, alive](const json&) {
        if (alive && refresh) refresh->useQhRefreshDiamond();
      },
      alive, 1);

  const std::string platform = deps_.sdkPlatform ? deps_.sdkPlatform() : native::platform().getSdkPlatform();
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  // Static, so the reference `player` stays valid when there is no player record.
  static const json kNone = json::object();
  const json& player = self ? *self : kNone;
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  auto text = [lan](const char* key) { return lan ? lan->MultiLan(key) : std::string(key); };
  // Tests for the key first, since `operator[]` on a const JSON object requires it to exist; a
  // missing field is passed on as null.
  auto value = [&player](const char* key) { return player.is_object() && player.contains(key) ? player[key] : json(); };

  ChannelBuyInputs in;
  in.orderId = *orderId;
  in.packId = packId;
  // The price comes from the order, while the diamonds come from the pack.
  in.price = jsonx::numberOr(order, "price", 0);
  in.packCash = jsonx::numberOr(*pack, "cash", 0);
  in.uid = value("uid");
  in.name = value("name");
  in.cash = value("cash");
  in.vip = value("vip");
  in.level = value("level");
  in.serverId = deps_.serverId ? deps_.serverId() : std::string();
  in.serverName = deps_.serverName ? deps_.serverName() : std::string();
  in.openId = deps_.openId ? deps_.openId() : std::string();
  in.accessToken = deps_.accessToken ? deps_.accessToken() : std::string();
  in.monthCardName = text("lan_monthCard");
  in.currencyName = text("prop_name_100001");
  const std::optional<json> request = channelBuyRequest(platform, in, deps_.settings);
  if (!request) return false;
  // This platform also refreshes on a second event, with its own refresh call. The listener is
  // added before `buy`, so an event raised during that call is not missed.
  if (platform == "SDK_WEIBO_IOS") {
    events.addCustomListener(
        native::kNotificationAppStoreBuyFinish,
        [refresh, alive](const json&) {
          if (alive && refresh) refresh->appStoreRefreshDiamond();
        },
        alive, 1);
  }
  native::platform().buy(*request);
  return true;
}
