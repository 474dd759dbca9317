#include "events/merchant/merchant_builders.h"

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "core/start/sound.h"
#include "events/merchant/merchant_panel.h"
#include "events/registry/activity_registry.h"
#include "events/tab/act_helpers.h"
#include "events/tab/act_layer.h"
#include "shops/luck/luck_shop.h"
#include "shops/market/market_layer.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/tab_switch.h"
#include "ui/toolkit/common_note.h"

using nlohmann::json;

namespace {

void buildMerchant(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  if (!frame) return;
  Run* r = &run;
  MerchantPanel& merchant = run.part<MerchantPanel>();
  MerchantDeps d;
  d.setView(RunView::of(run));
  d.frameNode = [frame](const std::string& name) { return frame->node(name); };
  d.CommonGoldNeed = [r] { r->constants().CommonGoldNeed(); };
  d.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
  d.CommonCouponNeed = [] { CommonCouponNeed(); };
  d.playEffect = [r](const std::string& file) { r->sound().playEffect(file); };
  d.useCash = [](double amount) { UseCash(amount); };
  merchant.configure(std::move(d));
  MerchantPanel* m = &merchant;
  // The merchant's kind of the activity registry (built before this one): its row opens the panel on the frame's
  // merchant panel node.
  if (ActivityRegistry* registry = run.findPart<ActivityRegistry>()) {
    registry->plugPanel(ACT_KIND_SHOP, "merchant", [frame, m](const ActivityPanelContext&) {
      ActivityPanel panel;
      if (engine::Node* layer = frame->node("mActShop")) panel.layer = engine::NodeHandle(layer);
      panel.callback = [m] { m->setShopAct(); };
      return panel;
    });
  }
  // The market writes a listing's time left with the activity centre's remaining-time text.
  if (MarketLayer* market = run.findPart<MarketLayer>()) {
    market->deps().TurnSecendsToDay = [r](double seconds, int type) {
      return TurnSecendsToDay(seconds, type, [r](const std::string& key) { return r->lan().MultiLan(key); });
    };
  }
  // The shop tab's merchant button: the activity tab, with the merchant's panel over its list.
  if (LuckShopLayer* shop = run.findPart<LuckShopLayer>()) {
    shop->deps().merchantOpen = [r] {
      const json* self = r->userInfo().userSelfInfo();
      return self && jsonx::numberOr(*self, "level", 0) >= kMerchantLevel;
    };
    // Through the activity tab's own opening of the merchant's entry, which hides the list: left standing, the
    // list lies over the panel and takes the touches meant for its goods.
    shop->deps().openMerchant = [r, frame, m] {
      frame->ShowNew(kTabAct);
      ActivityRegistry* registry = r->findPart<ActivityRegistry>();
      ActLayer* tab = r->findPart<ActLayer>();
      const int position = registry ? registry->position(ACT_KIND_SHOP) : 0;
      if (tab && position > 0 && registry->panel(position)) {
        tab->openPosition(position);
        return;
      }
      if (tab && tab->mActMain) tab->mActMain->setVisible(false);
      m->setShopAct();
    };
  }
}

}  // namespace

void addMerchantBuilders(RunBuilders& builders) { builders.screens.push_back(buildMerchant); }

MerchantPanel* currentMerchantPanel(Run& run) { return run.findPart<MerchantPanel>(); }
