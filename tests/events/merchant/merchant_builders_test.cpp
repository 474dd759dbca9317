// The merchant's builder on a whole run's list: the activity registry's merchant kind is plugged with the
// merchant's panel, the luck shop's merchant button opens the same panel, and the market has the activity
// centre's remaining-time text.
#include "events/merchant/merchant_builders.h"

#include <gtest/gtest.h>

#include "battle/battle_builders.h"
#include "events/events_builders.h"
#include "events/merchant/merchant_panel.h"
#include "events/registry/activity_registry.h"
#include "guild/guild_builders.h"
#include "items/items_builders.h"
#include "login/road/login_fixture.h"
#include "shops/luck/luck_shop.h"
#include "shops/market/market_layer.h"
#include "shops/shops_builders.h"
#include "ui/frame/main_frame.h"

namespace {

class MerchantBuildersTest : public logintest::LoginTest {};

TEST_F(MerchantBuildersTest, TheRegistrysMerchantKindAndTheShopTabsButtonOpenTheOnePanel) {
  RunBuilders builders;
  builders.screens.clear();
  addUiBuilders(builders);
  addLoginBuilders(builders);
  addItemsBuilders(builders);
  addBattleBuilders(builders);
  addGuildBuilders(builders);
  addShopsBuilders(builders);
  addEventsBuilders(builders);
  ::Run& r = beginRun(RunServices{&transport, signing, &seams}, builders);
  ActivityRegistry* registry = r.findPart<ActivityRegistry>();
  ASSERT_NE(registry, nullptr);
  EXPECT_TRUE(registry->plugged(ACT_KIND_SHOP));
  ASSERT_NE(currentMerchantPanel(r), nullptr);
  LuckShopLayer* shop = r.findPart<LuckShopLayer>();
  ASSERT_NE(shop, nullptr);
  EXPECT_TRUE(static_cast<bool>(shop->deps().openMerchant));
  // The market's listings tell their time left with the activity centre's text, in hours rounded up.
  MarketLayer* market = r.findPart<MarketLayer>();
  ASSERT_NE(market, nullptr);
  EXPECT_EQ(market->hoursLeft(3601), "2" + r.lan().MultiLan("lan_hour"));
  EXPECT_EQ(market->hoursLeft(0), "");
}

}  // namespace
