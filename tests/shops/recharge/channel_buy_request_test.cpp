/*
 * Checks the payment request that channelBuyRequest builds for each sales channel from a pack, the
 * player and the build's settings. The platform name selects the form: which fields it has, how
 * the price is written, which host is notified and how the product id is made. The result is a
 * json object or nothing at all, and nothing means that the pack has no product on that channel.
 * The last test reads the hosts and prefixes from a configuration.
 */
#include "shops/recharge/channel_buy_request.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Only the pack, its price and its currency amount differ between rows. packCash is what the pack
// gives, while the fixed 860 is what the player already has, and the two must not be confused: 860
// appears only in the one form that describes the player.
ChannelBuyInputs inputs(int64_t pack, double price, double cash) {
  ChannelBuyInputs in;
  in.orderId = "O55";
  in.packId = pack;
  in.price = price;
  in.packCash = cash;
  in.uid = 100234;
  in.name = "Aldric";
  in.cash = 860;
  in.vip = 3;
  in.level = 32;
  in.serverId = "7";
  in.serverName = "Aurora";
  in.openId = "open-9";
  in.accessToken = "access-9";
  in.monthCardName = "Month Card";
  in.currencyName = "Diamonds";
  return in;
}

// The three hosts have different names so that an expected address shows which one a channel uses.
// Prefixes are looked up by the full platform name, and a channel without one here builds its
// product id in another way or has none.
ChannelPaySettings settings() {
  ChannelPaySettings s;
  s.hostA = "a.pay.test";
  s.hostB = "b.pay.test";
  s.hostC = "c.pay.test";
  s.productPrefix = {{"SDK_FENRA_IOS", "com.f."},
                     {"SDK_FENRA_XMT_ANDROID", "com.x."},
                     {"SDK_FENRA_VN_IOS", "com.v."},
                     {"SDK_FENRA_TH_IOS", "com.t."},
                     {"SDK_WEIBO_IOS", "com.w."}};
  return s;
}

// An empty object and null differ here: the first is a request without fields, which an unknown
// platform gets, the second is no request.
struct Row {
  const char* platform;
  int64_t pack;
  double price;
  double cash;
  json expected;  // null: nothing is handed over
};

TEST(ChannelBuyRequest, EveryChannelsForm) {
  // Pack 100 is the month card. Its product ids carry 0 or a mark of their own instead of the
  // amount 300, its name replaces the currency's, and its count is 1. Amounts given as numbers are
  // mostly in hundredths, 240 becoming 24000, while text prices keep the plain value without
  // trailing zeros, as "600" and "12.5". One form asks for two decimals, "6.00". Where extInfo is
  // long, it joins player, order, price and product id.
  const Row rows[] = {
      {"SDK_QH_ANDROID", 102, 240, 2400,
       {{"islandscape", 0}, {"moneyamount", 24000.0}, {"exchangerate", 10.0}, {"quUserId", "open-9"},
        {"productname", "Diamonds"}, {"productId", 102}, {"notifurl", "http://a.pay.test/game/qhpaycall"},
        {"appusername", "Aldric"}, {"userId", 100234}, {"appsorderId", "O55"}}},
      {"SDK_FENRA_IOS", 101, 600, 6000,
       {{"productId", "com.f.6000"}, {"buyNum", 1}, {"realPrice", "600"}, {"productname", "6000元寶禮包"},
        {"extInfo", "100234_O55_600_com.f.6000"}, {"notifyUrl", "http://b.pay.test/game/fenrapaycall"}}},
      {"SDK_FENRA_IOS", 100, 30, 300,
       {{"productId", "com.f.0"}, {"buyNum", 1}, {"realPrice", "30"}, {"productname", "Orrindel月卡"},
        {"extInfo", "100234_O55_30_com.f.0"}, {"notifyUrl", "http://b.pay.test/game/fenrapaycall"}}},
      {"SDK_FENRA_XMT_ANDROID", 106, 12.5, 120,
       {{"productId", "com.x.120"}, {"buyNum", 1}, {"realPrice", "12.5"}, {"productname", "120元宝礼包"},
        {"extInfo", "100234_O55"}, {"notifyUrl", "http://b.pay.test:8090/game/fenrapaycall"}}},
      {"SDK_FENRA_VN_IOS", 104, 60, 500,
       {{"productId", "com.v.500"}, {"buyNum", 1}, {"realPrice", "60"}, {"productname", "Lễ bao 500 nguyên bảo"},
        {"extInfo", "100234_O55"}, {"notifyUrl", "http://c.pay.test/game/fenrapaycall"}}},
      {"SDK_FENRA_TH_IOS", 100, 30, 300,
       {{"productId", "com.t.0"}, {"buyNum", 1}, {"realPrice", "30"}, {"productname", "การ์ดเดือน"},
        {"extInfo", "100234_O55"}, {"notifyUrl", "http://c.pay.test:8090/game/fenrapaycall"}}},
      {"SDK_BRISKO_ANDROID", 100, 30, 300,
       {{"productId", "orr_000100_yk_0"}, {"buyNum", 1}, {"realPrice", "30"}, {"productname", "Orrindel月卡"},
        {"extInfo", "100234_O55_30_orr_000100_yk_0"}, {"notifyUrl", "7"}}},
      {"SDK_BRISKO_ANDROID", 101, 600, 6000,
       {{"productId", "orr_006000_0"}, {"buyNum", 1}, {"realPrice", "600"}, {"productname", "6000元寶禮包"},
        {"extInfo", "100234_O55_600_orr_006000_0"}, {"notifyUrl", "7"}}},
      {"SDK_WEIBO_IOS", 108, 6, 60, {{"productId", "com.w.60"}, {"extInfo", "O55"}}},
      {"SDK_HUAWEI_ANDROID", 100, 6, 300,
       {{"realPrice", "6.00"}, {"productname", "1Month Card"}, {"appsorderId", "O55"}, {"productdesc", "Month Card"},
        {"uid", 100234}}},
      {"SDK_XY_IOS", 103, 120, 1200,
       {{"islandscape", 0}, {"moneyamount", "120"}, {"extra", "100234_O55"}, {"serverId", "7"}}},
      {"SDK_XM_ANDROID", 103, 120, 1200,
       {{"productId", 103}, {"appsorderId", "O55"}, {"moneyamount", "120"},
        {"extrenData", "860,3,32,guild,Aldric,100234,Aurora"}}},
      {"SDK_ANZHI_ANDROID", 103, 120, 1200, {{"appsorderId", "O55"}, {"moneyamount", "120"}, {"productName", "Diamonds"}}},
      {"SDK_COOLPAD_ANDROID", 100, 30, 300,
       {{"productId", 1}, {"orderId", "O55"}, {"price", "30"}, {"goodscount", 1.0}, {"uid", 100234},
        {"openId", "open-9"}, {"accessToken", "access-9"}}},
      {"SDK_COOLPAD_ANDROID", 104, 60, 600,
       {{"productId", 5}, {"orderId", "O55"}, {"price", "60"}, {"goodscount", 600.0}, {"uid", 100234},
        {"openId", "open-9"}, {"accessToken", "access-9"}}},
      // Outside list K the request goes without a product id.
      {"SDK_COOLPAD_ANDROID", 120, 60, 600,
       {{"orderId", "O55"}, {"price", "60"}, {"goodscount", 600.0}, {"uid", 100234}, {"openId", "open-9"},
        {"accessToken", "access-9"}}},
      {"SDK_BAIDU_ANDROID", 102, 240, 2400,
       {{"productId", 102}, {"appsorderId", "O55"}, {"productName", "2400Diamonds"}, {"moneyamount", 24000.0},
        {"uid", 100234}}},
      {"SDK_OPPO_ANDROID", 100, 30, 300,
       {{"productId", 100}, {"appsorderId", "O55"}, {"productName", "Month Card"}, {"moneyamount", 3000.0},
        {"notifurl", "http://a.pay.test/game/oppopaycall"}, {"goodscount", 1.0}, {"uid", 100234}}},
      {"SDK_WDJ_ANDROID", 100, 30, 300,
       {{"productname", "Month Card*1"}, {"appsorderId", "O55"}, {"moneyamount", 3000.0}}},
      {"SDK_WDJ_ANDROID", 105, 36, 360, {{"productname", "Diamonds*360"}, {"appsorderId", "O55"}, {"moneyamount", 3600.0}}},
      {"SDK_UC_ANDROID", 105, 36, 360,
       {{"cpid", "O55"}, {"roleName", "Aldric"}, {"roleId", 100234}, {"realPrice", 36.0},
        {"notifurl", "http://a.pay.test/game/ucpaycall"}}},
      {"SDK_PELLUX_ANDROID", 105, 36, 360,
       {{"productId", 105}, {"buyNum", 1}, {"realPrice", "36"}, {"extInfo", "100234_O55"}}},
      {"SDK_SOMETHING_NEW", 105, 36, 360, json::object()},
      // Packs outside the product lists F, V, B and W hand nothing over.
      {"SDK_FENRA_IOS", 107, 6, 60, nullptr},
      {"SDK_FENRA_VN_IOS", 106, 6, 60, nullptr},
      {"SDK_BRISKO_ANDROID", 99, 6, 60, nullptr},
      {"SDK_WEIBO_IOS", 109, 6, 60, nullptr},
  };
  for (const Row& r : rows) {
    const auto request = channelBuyRequest(r.platform, inputs(r.pack, r.price, r.cash), settings());
    // Null has to be dealt with first, as the comparison below reads the request's value and there
    // is none in this case.
    if (r.expected.is_null()) {
      EXPECT_FALSE(request.has_value()) << r.platform << " " << r.pack;
      continue;
    }
    ASSERT_TRUE(request.has_value()) << r.platform << " " << r.pack;
    // The whole object is compared, so a surplus field fails as surely as a missing one. Json
    // numbers compare by value, 3000 equal to 3000.0, but a number never equals its text, so "120"
    // and 120 are told apart.
    EXPECT_EQ(*request, r.expected) << r.platform << " " << r.pack << "\n" << request->dump();
  }
}

TEST(ChannelBuyRequest, SettingsComeFromTheBuildConfiguration) {
  // The configuration is incomplete on purpose: hostC is absent and becomes an empty string, and
  // the prefix that is a number is left out while its neighbour is kept.
  const json config = {{"PaySettings",
                        {{"hostA", "a"}, {"hostB", "b"}, {"productPrefix", {{"SDK_WEIBO_IOS", "w."}, {"bad", 3}}}}}};
  const ChannelPaySettings s = ChannelPaySettings::fromConfig(config);
  EXPECT_EQ(s.hostA, "a");
  EXPECT_EQ(s.hostC, "");
  EXPECT_EQ(s.productPrefix, (std::map<std::string, std::string>{{"SDK_WEIBO_IOS", "w."}}));
  // An array has no "PaySettings" to look up. It must give empty settings and not throw, so a
  // build without usable configuration still gets an object.
  EXPECT_TRUE(ChannelPaySettings::fromConfig(json::array()).productPrefix.empty());
}

}  // namespace
