/*
 * Connects the luck shop and the market to the rest of a run. Each builder takes its screen from
 * the run, hands it a set of callbacks into the other parts, and then fills the frame's seams so
 * that the frame can call the screen. The callbacks hold plain pointers to the run, the frame and
 * the screens, so those must outlive them. Without a main frame a builder leaves its screen
 * unconfigured and its seams unfilled.
 */
#include "shops/shops_builders.h"

#include <string>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/start/sound.h"
#include "login/guide/feature_gates.h"
#include "login/guide/game_guide.h"
#include "login/tasks/task_model.h"
#include "native/native_part.h"
#include "shops/exchange/exchange_builders.h"
#include "shops/luck/luck_shop.h"
#include "shops/market/market_layer.h"
#include "shops/recharge/recharge_builders.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/common_note.h"

namespace {

// The name this file fills the frame seams under.
constexpr const char* kShops = "shops";

// The channels whose discount badges show the saving rather than the price factor.
bool showsSaving() {
  const std::string plat = native::platform().getSdkPlatform();
  return plat == "SDK_FENRA_TH_IOS" || plat == "SDK_FENRA_TH_ANDROID";
}

void buildLuckShop(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) return;
  Run* r = &run;
  LuckShopLayer& shop = run.part<LuckShopLayer>();
  LuckShopDeps d;
  d.setView(RunView::of(run));
  d.frameNode = [frame](const std::string& name) { return frame->node(name); };
  // The task model is looked up when the callback runs, not when it is built, so a run without one
  // simply skips the task update.
  d.setMainTaskByIndex = [r](int index) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setMainTaskByIndex(index);
  };
  d.setPreTaskById = [r](int id, int n) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setPreTaskById(id, n);
  };
  d.CommonGoldNeed = [r] { r->constants().CommonGoldNeed(); };
  d.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
  d.CommonCouponNeed = [] { CommonCouponNeed(); };
  d.playEffect = [r](const std::string& file) { r->sound().playEffect(file); };
  d.showSaving = showsSaving;
  d.useCash = [](double amount) { UseCash(amount); };
  // The market's builder is registered after this one, so its layer is looked up only at the
  // press; without a market the press does nothing.
  d.openMarket = [r] {
    if (MarketLayer* market = currentMarketLayer(*r)) market->onHomeMarketClick();
  };
  // The callbacks go in before the seams are filled, so a call from the frame reaches a configured
  // shop.
  shop.configure(std::move(d));
  LuckShopLayer* s = &shop;
  frame->seams.ShopInfo.fill(kShops, [s](std::function<void()> open) { s->fetchShopInfo(std::move(open)); });
  frame->seams.ShopEnter.fill(kShops, [s] { s->ShopEnter(); });
  frame->seams.ShopExit.fill(kShops, [s] { s->ShopExit(); });
}

void buildMarket(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) return;
  Run* r = &run;
  MarketLayer& market = run.part<MarketLayer>();
  MarketDeps d;
  d.setView(RunView::of(run));
  d.frameNode = [frame](const std::string& name) { return frame->node(name); };
  d.CommonGoldNeed = [r] { r->constants().CommonGoldNeed(); };
  d.CommonCouponNeed = [] { CommonCouponNeed(); };
  d.showSellerShareInCoupons = [frame] { return frame->IsFenraPlartform(); };
  // The gate's inputs are gathered anew on each call, so the answer follows the player's present
  // state rather than that at build time.
  d.CheckMarket = [r] { return CheckMarket(gateInputsOf(r->userInfo(), r->userAttr())); };
  d.MarketNotOpen = [] { MarketNotOpen(); };
  d.marketGuide = [r] {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->GuideEnter(GUIDE_TYPE_MARKET);
  };
  market.configure(std::move(d));
  MarketLayer* m = &market;
  frame->seams.onHomeMarketClick.fill(kShops, [m] { m->onHomeMarketClick(); });
}

}  // namespace

// Appends to the caller's builder lists in a fixed order: recharge, exchange, luck shop, market.
void addShopsBuilders(RunBuilders& builders) {
  addRechargeBuilders(builders);
  addExchangeShopBuilders(builders);
  builders.screens.push_back(buildLuckShop);
  builders.screens.push_back(buildMarket);
}

LuckShopLayer* currentLuckShop(Run& run) { return run.findPart<LuckShopLayer>(); }
MarketLayer* currentMarketLayer(Run& run) { return run.findPart<MarketLayer>(); }
