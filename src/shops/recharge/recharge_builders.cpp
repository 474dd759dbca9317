/*
 * Wires the recharge store, the VIP popup, the payment refresh and the channel purchase into one
 * run. The parts are made first, then each is given callbacks to the others and to the frame, and
 * only then are their entry points published through seams and the store inbox. Callbacks into the
 * login, home, guide and task parts look the part up when they are called, so a part that is
 * absent leads to a default value or to nothing happening.
 */
#include "shops/recharge/recharge_builders.h"

#include "core/data/game_config.h"
#include "core/net/json_access.h"
#include "core/run_view.h"
#include "core/start/start_up.h"
#include "engine/scene/log.h"
#include "login/guide/game_guide.h"
#include "login/home/home_layer.h"
#include "login/road/login_layer.h"
#include "login/road/road_state.h"
#include "login/mail/compensation.h"
#include "login/tasks/task_model.h"
#include "native/native_part.h"
#include "shops/recharge/channel_purchase.h"
#include "shops/recharge/charge_activity_seams.h"
#include "shops/recharge/pay_refresh.h"
#include "shops/recharge/shop_layer.h"
#include "shops/vip/vip_popup.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/tab_switch.h"
#include "ui/toolkit/common_note.h"

using nlohmann::json;

namespace {

// The name this file fills the seams under.
constexpr const char* kShops = "shops";

void buildRecharge(Run& run) {
  // The frame has to be there already, because the callbacks below keep a pointer to it. Without
  // it no part is made and no seam is filled.
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) {
    engine::logLine("recharge: the main frame is not built, so the store stays out");
    return;
  }
  // The callbacks hold the run and its parts as raw pointers, so they may be called only while the
  // run lives.
  Run* r = &run;
  const RunView view = RunView::of(run);
  // The platform of the login road comes before the native part's own answer, which serves only
  // when there is no road state. The refresh, the purchase and the store share this callback, so
  // they agree on the platform.
  auto sdkPlatform = [r] {
    LoginRoadState* road = r->findPart<LoginRoadState>();
    return road ? road->sdkPlatform() : native::platform().getSdkPlatform();
  };
  // Without a home layer this gives a JSON null; the store then falls back to the VIP level in the
  // player record.
  auto userVipInfo = [r]() -> json {
    HomeLayer* home = r->findPart<HomeLayer>();
    return home ? home->UserVipInfo : json();
  };
  // All five parts are fetched before the first one is configured, because they refer to each
  // other: the refresh reopens the store, while the store starts polling runs and opens the VIP
  // popup.
  ChargeActivitySeams& activities = run.part<ChargeActivitySeams>();
  PayRefresh& refresh = run.part<PayRefresh>();
  ChannelPurchase& purchase = run.part<ChannelPurchase>();
  RechargeStore& store = run.part<RechargeStore>();
  VipPopup& vip = run.part<VipPopup>();
  MainFrame* f = frame;

  PayRefreshDeps pd;
  pd.setView(view);
  pd.activities = &activities;
  pd.setUserVipInfo = [r](const json& row) {
    if (HomeLayer* home = r->findPart<HomeLayer>()) home->UserVipInfo = row;
  };
  pd.setQuestByType = [r](double type) {
    if (TaskModel* tasks = r->findPart<TaskModel>()) tasks->setQuestByType(type);
  };
  pd.SetHomeUserInfo = [r] {
    if (HomeLayer* home = r->findPart<HomeLayer>()) home->SetHomeUserInfo();
  };
  pd.homeShown = [f] { return f->tabs.isShown(kTabHome); };
  pd.setActButtonNote = [r] {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->setActButtonNote();
  };
  RechargeStore* s = &store;
  pd.reopenStore = [s] { s->reopen(); };
  pd.notes = [](const std::vector<std::string>& lines, const std::vector<engine::Color3>& colours) {
    CommonNote(lines, NoteColours(colours));
  };
  pd.sdkPlatform = sdkPlatform;
  refresh.configure(std::move(pd));

  ChannelPurchaseDeps cd;
  cd.setView(view);
  cd.refresh = &refresh;
  cd.sdkPlatform = sdkPlatform;
  cd.canBuy = [r] {
    LoginLayer* login = r->findPart<LoginLayer>();
    // With no login layer to ask, buying is allowed.
    return !login || login->canBuy();
  };
  // Hands out the address of the frame's own list, so a list that is filled later is seen without
  // configuring again.
  cd.packs = [f] { return &f->nav.ShopPayListData; };
  cd.serverId = [f] { return f->seams.LOGIN_SERVER_ID(); };
  cd.serverName = [f] { return f->seams.LOGIN_SERVER_NAME(); };
  cd.openId = [r] {
    LoginRoadState* road = r->findPart<LoginRoadState>();
    return road ? road->QH_360_USERID : std::string();
  };
  cd.accessToken = [r] {
    LoginRoadState* road = r->findPart<LoginRoadState>();
    return road ? road->ACCESS_TOKEN : std::string();
  };
  // Worked out once at build time, unlike the account and server fields above, which are asked for
  // at each use.
  cd.settings = ChannelPaySettings::fromConfig(run.config().configTable());
  purchase.configure(std::move(cd));

  VipPopup* v = &vip;
  RechargeStoreDeps sd;
  sd.shop.setView(view);
  sd.shop.refresh = &refresh;
  sd.shop.purchase = &purchase;
  sd.shop.sdkPlatform = sdkPlatform;
  sd.shop.serverId = [f] { return f->seams.LOGIN_SERVER_ID(); };
  sd.shop.userVipInfo = userVipInfo;
  sd.shop.onVipClick = [v] { v->onVipClick(); };
  ChargeActivitySeams* acts = &activities;
  sd.shop.resetActLayer = [acts] { acts->resetActLayer(); };
  // The frame holds the open store's root by weak handle, so a root destroyed elsewhere reads as
  // null. RechargeStore compares this root with those of its layers to find the open one.
  sd.openRoot = [f] { return f->nav.PAY_POPUP_ROOT.get(); };
  sd.setOpenRoot = [f](engine::Node* root) {
    f->nav.PAY_POPUP_ROOT = root ? engine::WeakHandle<engine::Node>(root) : engine::WeakHandle<engine::Node>();
  };
  sd.packs = [f] { return &f->nav.ShopPayListData; };
  store.configure(std::move(sd));

  VipPopupDeps vd;
  vd.setView(view);
  vd.userVipInfo = userVipInfo;
  vd.onMainPay = [f] { f->nav.onMainPay(); };
  vip.configure(std::move(vd));

  PayRefresh* pay = &refresh;
  // Filled only after the parts are configured, so a call through the frame cannot meet a part
  // without its callbacks.
  frame->seams.showPayShop.fill(kShops, [s](const json& packs, const json& flag) { return s->showPayShop(packs, flag); });
  frame->seams.closePayShop.fill(kShops, [s](engine::Node& root) { s->closeShopOf(root); });
  frame->seams.onVipClick.fill(kShops, [v] { v->onVipClick(); });
  frame->seams.googlePlayRefreshDiamond.fill(kShops, [pay](const json&) { pay->googlePlayRefreshDiamond(); });
  frame->seams.resendKeptReceipts.fill(kShops, [pay] { pay->resendKeptReceipts(); });
  // The compensation page is optional and gets its refresh only if it has been built by now.
  if (GameCompensateLayer* compensation = run.findPart<GameCompensateLayer>())
    compensation->sendRefreshCash.fill(kShops, [pay] { pay->sendRefreshCash(); });

  // Attached last, since purchases may already be waiting in the inbox and the refresh must be
  // ready to take them.
  attachStorePurchases(startUp().storePurchases, refresh, run.token());
}

}  // namespace

void attachStorePurchases(StorePurchaseInbox& inbox, PayRefresh& refresh, engine::LifetimeToken alive) {
  // The store's calls back reach this run's refresh while it lives; those that came between two runs first.
  PayRefresh* pay = &refresh;
  inbox.attach({[pay](const std::string& text) { pay->googleBuySuccess(text); },
                [pay](const std::string& orderId) { pay->setAppStoreBuyOrderid(orderId); }},
               std::move(alive));
}

void addRechargeBuilders(RunBuilders& builders) {
  // The place in the list matters: buildRecharge looks for the main frame and the compensation
  // page while it runs, so their builders must have run before it.
  builders.screens.push_back(buildRecharge);
}
