// The shops subsystem and the roaming merchant under server data: the luck shop's tab drawn from a mutated
// "shop/info" record, then its buy, buy-all, refresh and silver replies, the merchant's offer and buy, and the
// market's listings, purchase, own listings, sale and take-off, each the stand-in's own reply mutated, then a
// player's taps, drags and waiting, every request answered with a mutated stand-in reply.
#include <memory>
#include <string>
#include <vector>

#include "devserver/shops_service.h"
#include "events/merchant/merchant_panel.h"
#include "shops/shops_fixture.h"
#include "support/screen_rig.h"
#include "support/stand_in_account.h"

namespace {

using nlohmann::json;

// The stand-in's own shops and market for one account of level 30 with a little of every currency.
struct StandInShops : fuzzsupport::StandInAccount {
  StandInShops() {
    me->document = {{"info",
                     {{"uid", me->uid},
                      {"name", "Fuzz"},
                      {"role", 2},
                      {"level", 30},
                      {"vip", 1},
                      {"cash", 900},
                      {"gold", 500000},
                      {"coupon", 2000}}},
                    {"bag_equip", json::array()},
                    {"bag_prop", json::array()}};
  }
  // The payload of the stand-in's reply to one request.
  json payload(const std::string& iface, std::vector<devserver::FormItem> items) {
    return fuzzsupport::payloadOf(
        devserver::shopsReply(state, *me, gameData, iface, fuzzsupport::formOf(std::move(items)), 1.9e9));
  }
};

class ShopsRig final : public fuzzsupport::ScreenRig<shopstest::ShopsTest> {
 public:
  void end() {
    merchant.reset();
    ScreenRig::end();
  }

  void run(fuzzsupport::FuzzInput& in) {
    merchant = std::make_unique<MerchantPanel>();
    MerchantDeps d;
    d.userInfo = [this] { return userInfo.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.gameData = [this]() -> const GameData* { return &gameData; };
    d.frameNode = [this](const std::string& name) { return frame->node(name); };
    merchant->configure(std::move(d));
    StandInShops stand;

    // The luck shop: its record, then a buy, buy-all, refresh and silver, each with the stand-in's reply.
    frame->nav.onShopClick();
    answerWith([&] { return stand.payload("shop/info", {{"id", "3"}}); }, in);
    driver.settle(in);
    shop->onShopBuy(in.steps().ConsumeIntegralInRange(1, 7));
    answerWith([&] { return stand.payload("shop/buy", {{"id", "3"}, {"itemid", "2"}}); }, in);
    driver.settle(in, 1);
    // A refused record leaves the tab unopened: its page and buttons are not there.
    if (shop->mShopButtonBuyAll) shop->onShopBuyAll(*shop->mShopButtonBuyAll);
    if (engine::Button* ok = popupButton("popup_ok")) tap(ok);
    answerWith([&] { return stand.payload("shop/buy", {{"id", "3"}, {"all", "1"}}); }, in);
    driver.settle(in, 1);
    if (shop->mShopButtonRefresh) shop->onShopRefresh(*shop->mShopButtonRefresh);
    if (engine::Button* ok = popupButton("popup_ok")) tap(ok);
    answerWith([&] { return stand.payload("shop/refresh", {{"id", "3"}}); }, in);
    if (shop->mShopButtonBuyGold) shop->onShopBuyGold(*shop->mShopButtonBuyGold);
    if (engine::Button* buy = popupButton("silver_buy")) tap(buy);
    answerWith([&] { return stand.payload("shop/gold", {}); }, in);
    driver.settle(in);
    if (popups()) popups()->removeAllChildren();

    // The merchant.
    merchant->setShopAct();
    answerWith([&] { return stand.payload("shop/info", {{"id", "5"}}); }, in);
    merchant->onMerchantBuy(in.steps().ConsumeIntegralInRange(1, 7));
    answerWith([&] { return stand.payload("shop/buy", {{"id", "5"}, {"itemid", "3"}}); }, in);
    driver.settle(in, 1);

    // The market: the listings, a page on, a purchase, the own listings, a sale and a take-off.
    market->onHomeMarketClick();
    answerWith([&] { return stand.payload("market/info", {{"idx", "0"}, {"filter", "0,0,0,0"}}); }, in);
    if (market->mMarketButtonFilter) market->onMarketRight(*market->mMarketButtonFilter);
    answerWith([&] { return stand.payload("market/info", {{"idx", "14"}, {"filter", "0,0,0,0"}}); }, in);
    market->buyListing(in.steps().ConsumeIntegralInRange(1, 12));
    if (engine::Button* ok = popupButton("popup_ok")) tap(ok);
    answerWith([&] { return stand.payload("market/buy", {{"id", "3"}}); }, in);
    driver.settle(in);
    if (market->mMarketButtonSell) market->onMarketSell(*market->mMarketButtonSell);
    answerWith([&] { return stand.payload("market/sellinfo", {}); }, in);
    if (json* bag = userInfo->getBagEquip(); bag && !bag->empty()) {
      market->sell().openChooser(1);
      market->sell().openItemDetail((*bag)[0].value("id", json()));
      market->sell().putOnSale();
      json item = (*bag)[0];
      answerWith(
          [&] {
            return json{{"use", 22000},
                        {"id", item.value("id", json())},
                        {"equip", {{"id", 99}, {"pos", 1}, {"price", 100}, {"obj", item}}}};
          },
          in);
    }
    market->sell().takeOff(1);
    if (engine::Button* ok = popupButton("popup_ok")) tap(ok);
    answerWith([&] { return stand.payload("market/off", {{"pos", "1"}}); }, in);
    driver.play(in);
  }

  std::unique_ptr<MerchantPanel> merchant;
};

}  // namespace

FUZZ_SCREEN_TARGET(ShopsRig)
