// The market's page, its filter, a listing's detail and the selling popups as a player sees them.
#include <gtest/gtest.h>

#include "shops/shops_fixture.h"
#include "shops/shops_screenshots.h"

namespace {

using nlohmann::json;
using shopstest::equipment;
using shopstest::listing;

class MarketScreenshots : public shopstest::Screenshots<shopstest::ShopsTest> {
 protected:
  // Looks below one given popup only, unlike popupButton, because the selling popup and its
  // chooser are open together. Gives null when no button has the name.
  engine::Button* in(engine::Node* root, const std::string& name) const {
    for (auto* b : uitest::nodesOf<engine::Button>(*root))
      if (b->getName() == name) return b;
    return nullptr;
  }
};

TEST_F(MarketScreenshots, ThePageTheFilterTheDetailAndTheSellingPopups) {
  const int props[] = {200108, 201108, 202108, 203108, 204108, 205108, 206008, 207008, 208008, 209008};
  json page = json::array();
  // Twelve listings fill the first page of ten, where each has a different prop_id. The index
  // wraps for the last two.
  for (int i = 0; i < 12; ++i) {
    json l = listing(i + 1, 120 + 35 * i, "Trader " + std::to_string(i + 1));
    l["obj"]["prop_id"] = props[i % 10];
    page.push_back(l);
  }
  market->onHomeMarketClick();
  answer({{"status", 0}, {"equip", page}});
  shoot("shops/market/market_page");

  market->openFilterPopup();
  tap(popupButton("market_filter_1_1"));
  tap(popupButton("market_filter_4_3"));
  shoot("shops/market/market_filter");
  // Each popup is cleared away before the next opens, or it would still stand in the following
  // picture.
  popups()->removeAllChildren();

  market->openDetail(1);
  shoot("shops/market/market_detail");
  popups()->removeAllChildren();

  self()["vip"] = 3;
  data()["bag_equip"] = json::array({equipment(71, {40, 40, 41, 42}), equipment(72, {30, 30, 31, 31})});
  json own = listing(40, 450);
  // The own listing takes slot 2, which leaves slot 1 free to be tapped for the chooser further
  // down.
  own["pos"] = 2;
  market->onMarketSell(*market->mMarketButtonSell);
  answer({{"equip", json::array({own})}});
  shoot("shops/market/market_sell");
  tap(in(market->sell().popup(), "market_slot_1"));
  // The chooser can offer a first item only because the bag was filled before the selling popup
  // opened.
  tap(in(market->sell().chooser(), "market_pick_1"));
  shoot("shops/market/market_sell_detail");
}

}  // namespace
