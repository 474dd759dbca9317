// The roaming merchant's panel as a player sees it.
#include <gtest/gtest.h>

#include "events/merchant/merchant_panel.h"
#include "shops/shops_fixture.h"
#include "shops/shops_screenshots.h"

namespace {

using nlohmann::json;
using shopstest::goods;

class MerchantScreenshots : public shopstest::Screenshots<shopstest::ShopsTest> {};

// The panel is configured without the need, sound and spending hooks, because this scene opens the
// panel and buys nothing.
TEST_F(MerchantScreenshots, ThePanelWithItsMoneyBar) {
  MerchantPanel merchant;
  MerchantDeps d;
  d.userInfo = [this] { return userInfo.get(); };
  d.lan = [this]() -> const MultiLanTables* { return &lan; };
  d.gameData = [this]() -> const GameData* { return &gameData; };
  d.frameNode = [this](const std::string& name) { return frame->node(name); };
  merchant.configure(std::move(d));
  // The activity tab is shown first because the panel stands over it.
  frame->ShowNew(kTabAct);
  merchant.setShopAct();
  // Five goods give two rows, so the picture has a full row and a partly filled one.
  answer({{"info", {{"list", json::array({goods(1, 100013, 2, 50), goods(2, 110004, 1, 12000, 1, 500),
                                          goods(3, 100004, 1, 15000), goods(4, 100301, 2, 15, 1, 3),
                                          goods(5, 100700, 6, 40, 1, 5)})}}}});
  shoot("events/merchant/merchant_panel");
}

}  // namespace
