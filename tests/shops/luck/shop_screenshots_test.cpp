// The luck shop's tab and the silver popup as a player sees them.
#include <gtest/gtest.h>

#include "shops/shops_fixture.h"
#include "shops/shops_screenshots.h"

namespace {

using nlohmann::json;
using shopstest::goods;

class ShopScreenshots : public shopstest::Screenshots<shopstest::ShopsTest> {};

TEST_F(ShopScreenshots, TheLuckShopTabAndTheSilverPopup) {
  json item = shopstest::equipment(0, {62, 62, 63, 64});
  json equipment = goods(3, 202108, 1, 9000, 0.5);
  // The item's fields are laid over the goods entry and replace those of the same name. The id is
  // skipped, or the item's 0 would replace the entry's own.
  for (const auto& [k, v] : item.items())
    if (k != "id" && k != "obj") equipment[k] = v;
  const json list = json::array({goods(1, 100012, 2, 30, 1, 2), goods(2, 110004, 1, 6000, 0.8, 300), equipment,
                                 goods(4, 100003, 2, 20, 0.45, 20), goods(5, 100300, 6, 60, 1, 5),
                                 goods(6, 100600, 1, 4000, 0.9)});
  // The tab is pictured before the handler runs, because the popup it opens would otherwise be in
  // the first picture.
  openShop(record(list, 12, 0, 2));
  shoot("shops/luck/luck_shop");
  shop->onShopBuyGold(*shop->mShopButtonBuyGold);
  shoot("shops/luck/silver_popup");
}

}  // namespace
