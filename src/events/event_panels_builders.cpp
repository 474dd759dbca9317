/*
 * Connects the four event panels to the activity registry and gives them their shared services.
 * The builder looks up the registry, the main frame and the item screens, wraps them in a factory
 * of `EventPanelDeps`, and plugs one maker per kind. The factory runs when a maker does, so a
 * panel gets deps assembled at that moment.
 */
#include "events/event_panels_builders.h"

#include "core/data/constants.h"
#include "events/flashsale/flash_sale.h"
#include "events/gemshop/jewel_mania.h"
#include "events/hunt/lost_treasure.h"
#include "events/registry/activity_registry.h"
#include "events/tribute/place_award.h"
#include "items/items_builders.h"
#include "items/items_seams.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/time_down.h"

using nlohmann::json;

namespace {

constexpr const char* kEventPanels = "events";

void buildEventPanels(Run& run) {
  ActivityRegistry* registry = run.findPart<ActivityRegistry>();
  MainFrame* frame = run.findPart<MainFrame>();
  // Without a registry or a frame nothing is plugged, so this builder must run after both exist;
  // missing item screens merely turn prop details into a no-op.
  if (!registry || !frame) return;
  Run* r = &run;
  ActivityRegistry* g = registry;
  ItemScreens* items = run.findPart<ItemScreens>();
  auto deps = [r, g, frame, items] {
    EventPanelDeps d;
    d.setView(RunView::of(*r));
    d.timeDown = [r] { return &r->part<TimeDown>(); };
    d.registry = [g] { return g; };
    d.active = [frame]() -> const json* { return frame->UserActiveInfo; };
    d.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
    d.propDetail = [items](const json& item) {
      if (items) items->prop.PropDetailEnter(item, true);
    };
    return d;
  };
  plugEventPanels(*registry, deps);
  // The picker's gem icons hand their stack to the gem workshop's panel while it exists.
  if (items) {
    items->seams.onClickChoseJewel.fill(kEventPanels, [g](const json& stack) {
      ActivityPanel* panel = g->panel(g->position(ACT_KIND_JEWEL));
      // The cast fails for a null object or another panel type, and the picked stack is then
      // dropped.
      if (auto* jewel = panel ? dynamic_cast<JewelManiaLayer*>(panel->object.get()) : nullptr)
        jewel->onClickChoseJewel(stack);
    });
  }
}

}  // namespace

void plugEventPanels(ActivityRegistry& registry, const std::function<EventPanelDeps()>& deps) {
  // Each maker keeps its own copy of `deps`, so the caller's function may be a temporary.
  registry.plugPanel(ACT_KIND_LIST, kEventPanels,
                     [deps](const ActivityPanelContext& c) { return PlaceAwardLayer::make(c, deps()); });
  registry.plugPanel(ACT_KIND_FLASH, kEventPanels,
                     [deps](const ActivityPanelContext& c) { return FlashSaleLayer::make(c, deps()); });
  registry.plugPanel(ACT_KIND_FIND, kEventPanels,
                     [deps](const ActivityPanelContext& c) { return LostTreasureLayer::make(c, deps()); });
  registry.plugPanel(ACT_KIND_JEWEL, kEventPanels,
                     [deps](const ActivityPanelContext& c) { return JewelManiaLayer::make(c, deps()); });
}

void addEventPanelBuilders(RunBuilders& builders) { builders.screens.push_back(buildEventPanels); }
