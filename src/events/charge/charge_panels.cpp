/*
 * Connects the charge activities to the rest of the events tab in two steps. plugChargePanels
 * gives the registry one maker per charge kind: kinds that share a panel load it on demand and
 * return its node with a filler, while the others get their panel from their own class's make.
 * fillChargeSeams then fills the payment refresh's slots, so that a payment can renew the claim
 * flags and redraw a panel. The makers and slots keep pointers to the tab, the registry and the
 * shared panels, so those must stay alive as long as either can be called.
 */
#include "events/charge/charge_panels.h"

#include "events/charge/blessing/wishes_layer.h"
#include "events/charge/first/prepaid_gift_layer.h"
#include "events/charge/free/free_card_panel.h"
#include "events/charge/lifetime/lifetime_card_layer.h"
#include "events/charge/turntable/zhuan_panel.h"
#include "events/tab/act_layer.h"
#include "shops/recharge/charge_activity_seams.h"

using nlohmann::json;

namespace {

constexpr const char* kCharge = "charge";

// A kind whose panel is a shared one: its node and the filler, no object of its own.
ActivityPanel sharedPanel(engine::Node* layer, std::function<void()> fill) {
  ActivityPanel panel;
  // With a null node the handle stays at its default, yet the filler is still stored.
  if (layer) panel.layer = engine::NodeHandle(layer);
  panel.callback = std::move(fill);
  return panel;
}

}  // namespace

void plugChargePanels(ActivityRegistry& registry, ActLayer& tab, ChargePanels& shared, const ChargeDeps& deps) {
  ActLayer* t = &tab;
  ConPanel* con = &shared.con;
  VipPanel* vip = &shared.vip;
  NewbiePanel* newbie = &shared.newbie;
  // The three kinds differ only in the filler, passed as a member pointer and called later through
  // `con`. ConPanel::load returns at once when its node exists, so the first kind made builds the
  // node and the others reuse it.
  auto conMaker = [t, con, deps](void (ConPanel::*fill)()) {
    return [t, con, deps, fill](const ActivityPanelContext& c) {
      // Without a centre node there is nothing to attach to: the maker returns an empty panel
      // before loading anything.
      if (!c.centre) return ActivityPanel{};
      con->load(*c.centre, deps);
      t->addPanelNode("mActCon", con->mActCon);
      return sharedPanel(con->mActCon, [con, fill] { (con->*fill)(); });
    };
  };
  registry.plugPanel(ACT_KIND_CONPAY, kCharge, conMaker(&ConPanel::setConAct));
  registry.plugPanel(ACT_KIND_CONPAY_TEMP, kCharge, conMaker(&ConPanel::setTempConAct));
  registry.plugPanel(ACT_KIND_DAILY, kCharge, conMaker(&ConPanel::setDailyAct));

  auto vipMaker = [t, vip, deps](void (VipPanel::*fill)()) {
    return [t, vip, deps, fill](const ActivityPanelContext& c) {
      if (!c.centre) return ActivityPanel{};
      vip->load(*c.centre, deps);
      t->addPanelNode("mActVip", vip->mActVip);
      return sharedPanel(vip->mActVip, [vip, fill] { (vip->*fill)(); });
    };
  };
  registry.plugPanel(ACT_KIND_VIP_FREE, kCharge, vipMaker(&VipPanel::setVipAct));
  registry.plugPanel(ACT_KIND_VIP_GIFT, kCharge, vipMaker(&VipPanel::setVipGiftAct));
  registry.plugPanel(ACT_KIND_NEW, kCharge, [t, newbie, deps](const ActivityPanelContext& c) {
    if (!c.centre) return ActivityPanel{};
    newbie->load(*c.centre, deps);
    t->addPanelNode("mActNew", newbie->mActNew);
    return sharedPanel(newbie->mActNew, [newbie] { newbie->setNewAct(); });
  });

  // One maker serves three kinds, because PrepaidGiftLayer::fill picks the content from the kind
  // in the context.
  for (ActKind kind : {ACT_KIND_FIRST, ACT_KIND_PAY, ACT_KIND_PAY_TEMP})
    registry.plugPanel(kind, kCharge, [deps](const ActivityPanelContext& c) { return PrepaidGiftLayer::make(c, deps); });
  registry.plugPanel(ACT_KIND_ZHUAN, kCharge, [t, deps](const ActivityPanelContext& c) {
    ActivityPanel panel = ZhuanPanel::make(c, deps);
    t->addPanelNode("mActZhuan", panel.layer.get());
    return panel;
  });
  registry.plugPanel(ACT_KIND_LIFETIME, kCharge,
                     [deps](const ActivityPanelContext& c) { return LifetimeCardLayer::make(c, deps); });
  registry.plugPanel(ACT_KIND_WISHES, kCharge, [deps](const ActivityPanelContext& c) { return WishesLayer::make(c, deps); });
  registry.plugPanel(ACT_KIND_FREE, kCharge, [t, deps](const ActivityPanelContext& c) {
    ActivityPanel panel = FreeCardPanel::make(c, deps);
    // The node goes in under "mActPay", a name that does not follow from the kind.
    t->addPanelNode("mActPay", panel.layer.get());
    return panel;
  });
}

void fillChargeSeams(ChargeActivitySeams& seams, ActivityRegistry& registry, ActLayer& tab, const std::string& by) {
  ActivityRegistry* g = &registry;
  ActLayer* t = &tab;
  // Each flag is worked out anew from the kind's record with that kind's own predicate; a kind
  // without an entry is skipped.
  seams.IsLeijiCanReward.fill(by, [g] {
    if (json* e = g->entryOf(ACT_KIND_PAY)) (*e)["canReward"] = IsLeijiCanReward(g->info(ACT_KIND_PAY));
    if (json* e = g->entryOf(ACT_KIND_PAY_TEMP)) (*e)["canReward"] = IsLaofuLeijiCanReward(g->info(ACT_KIND_PAY_TEMP));
  });
  // The kind is fixed here, but GameActShowTag is read when the slot is called, so the test uses
  // the panel on show at that moment.
  auto refill = [g, t](ActKind kind) { return [g, t, kind] { refillShown(*g, t->GameActShowTag, kind); }; };
  // One slot covers both continuous kinds, so it tries each in turn.
  seams.setConAct.fill(by, [g, t] {
    refillShown(*g, t->GameActShowTag, ACT_KIND_CONPAY);
    refillShown(*g, t->GameActShowTag, ACT_KIND_CONPAY_TEMP);
  });
  seams.setFirstAct.fill(by, refill(ACT_KIND_FIRST));
  seams.setPayAct.fill(by, refill(ACT_KIND_PAY));
  seams.setPayTempAct.fill(by, refill(ACT_KIND_PAY_TEMP));
  seams.setZhuanAct.fill(by, refill(ACT_KIND_ZHUAN));
  seams.setLifeTime.fill(by, refill(ACT_KIND_LIFETIME));
  seams.resetActLayer.fill(by, [t] { t->resetActLayer(); });
}
