/*
 * Builds the activities subsystem on top of the main frame: it configures the tab and the registry
 * with accessors, plugs the panels, then lets the frame, payments, cash spending, battle loop,
 * guide and home banner reach them. Most links are small closures over pointers, so state is read
 * when it is needed rather than copied here. A separate late step attaches the roaming merchant to
 * the level-up hooks.
 */
#include "events/events_builders.h"

#include <optional>
#include <vector>

#include "battle/battle_builders.h"
#include "battle/rankings/rank_home.h"
#include "battle/view/battle_view.h"
#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/player/level_change.h"
#include "core/player/user_info.h"
#include "events/charge/charge_builders.h"
#include "events/collect/exchange_panel.h"
#include "events/event_panels_builders.h"
#include "events/merchant/merchant_builders.h"
#include "events/registry/activity_registry.h"
#include "events/registry/registry_links.h"
#include "events/tab/act_layer.h"
#include "events/worldlevel/world_level.h"
#include "login/guide/game_guide.h"
#include "login/home/home_layer.h"
#include "shops/recharge/charge_activity_seams.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/time_down.h"
#include "workshop/common/workshop_common.h"

using nlohmann::json;

namespace {

// The name this file fills the seams and plugs the panels under.
constexpr const char* kEvents = "events";

// The bag's amount of a prop over all its stacks, as a removal takes them.
PropHeld bagAmounts(Run& run) {
  // The user info is read at each call, so the amounts follow the bag; the run must outlive the
  // returned function.
  Run* r = &run;
  return [r](double propId) { return workshop::propHeld(r->userInfo(), propId); };
}

void buildEvents(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  // A run without a main frame gets neither a configured tab nor a configured registry, since both
  // depend on the frame's nodes and user records.
  if (!frame) return;
  Run* r = &run;
  MainFrame* f = frame;
  ActivityRegistry& registry = run.part<ActivityRegistry>();
  ActLayer& tab = run.part<ActLayer>();
  ActivityRegistry* g = &registry;
  ActLayer* t = &tab;

  ActLayerDeps d;
  d.setView(RunView::of(run));
  d.frameNode = [f](const std::string& name) { return f->node(name); };
  d.registry = [g] { return g; };
  d.timeDown = [r] { return &r->part<TimeDown>(); };
  d.setButtonNote = [f](engine::Node& on, engine::Vec2 pos, float scale) { return f->seams.setButtonNote(on, pos, scale); };
  d.onMainPay = [f](const json& flag) { f->nav.onMainPay(flag); };
  tab.configure(std::move(d));

  // These inputs are accessors, not values: the frame's records may be replaced later and the
  // registry still reads the current ones.
  ActivityInputs in;
  in.self = [f] { return f->UserSelfInfo; };
  in.active = [f] { return f->UserActiveInfo; };
  in.openDays = [r] {
    const json* data = r->userInfo().data();
    // With no user data, or none for `open_days`, the count is 0.
    return data ? jsonx::numberOr(*data, "open_days", 0) : 0.0;
  };
  in.held = bagAmounts(run);
  in.timeDown = [r] { return &r->part<TimeDown>(); };
  in.centre = [f] { return f->node("mActLayer"); };
  in.resetActLayer = [t] { t->resetActLayer(); };
  registry.configure(std::move(in));
  registry.setDefaultPanelMaker([t](const ActivityPanelContext& c) { return t->makeStandInPanel(c); });
  plugActivityPanels(run, registry, tab);

  FrameSeams& s = frame->seams;
  s.InitActArr.fill(kEvents, [t, g] {
    // The page is ensured before the activity list is initialised; keep this order, as the tab's
    // page has to be in place first.
    t->ensurePage();
    g->InitActArr();
  });
  s.ActEnter.fill(kEvents, [t] { t->ActEnter(); });
  s.ActExit.fill(kEvents, [t] { t->ActExit(); });

  // A credited payment's records and claim marks.
  run.part<ChargeActivitySeams>().paymentRefreshed.fill(kEvents, [g](const json& p) { g->paymentRefreshed(p); });
  // The daily spend of every reply that spent premium currency.
  run.requestEntry().dailySpendAdded = [g](double amount) { g->dailySpendAdded(amount); };
  // The battle loop copies this when the battle view is made, after the builders.
  run.part<ActivitySeam>() = battleSyncSeam(registry, [f] { return f->UserActiveInfo; }, [r] {
    if (GameGuide* guide = r->findPart<GameGuide>()) guide->setActButtonNote();
  });

  if (GameGuide* guide = run.findPart<GameGuide>()) {
    guide->deps().activityCanReward = [g]() -> std::optional<bool> {
      // An empty optional means the list has not been built yet, which differs from a built list
      // with nothing to claim.
      if (!g->built()) return std::nullopt;
      return g->anyCanReward();
    };
  }
  if (HomeLayer* home = run.findPart<HomeLayer>()) {
    HomeDeps& hd = home->deps();
    // The banner walks the present entries; its place n is the n-th of them, whatever slots were emptied.
    auto presentPositions = [g] {
      // Positions start at 1 and may have gaps. With entries at 1, 3 and 4 the result is {1, 3,
      // 4}, so the banner's place 2 stands for position 3.
      std::vector<int> out;
      for (int pos = 1; pos <= g->highestPosition(); ++pos)
        if (g->entry(pos)) out.push_back(pos);
      return out;
    };
    hd.activityRegistry = [g, presentPositions]() -> std::optional<std::vector<ActivityBanner>> {
      // The banner can tell an unbuilt registry (no value) from a built one with no entries (an
      // empty list).
      if (!g->built()) return std::nullopt;
      std::vector<ActivityBanner> banners;
      for (int pos : presentPositions()) {
        // The dereference relies on `presentPositions` having skipped the null entries.
        const json& e = *g->entry(pos);
        // An entry without a panel still gets a banner, with an empty callback; leaving it out
        // would shift the places that `setGameActShowTag` translates back.
        ActivityPanel* p = g->panel(pos);
        banners.push_back({jsonx::textOr(e, "back"), jsonx::textOr(e, "pic_title"),
                           p ? p->callback : std::function<void()>()});
      }
      return banners;
    };
    hd.JumpToActInit = [t] { t->JumpToActInit(); };
    hd.setGameActShowTag = [t, presentPositions](int place) {
      // The positions are worked out again at the call, using the same walk as the banner list.
      // With entries at 1, 3 and 4, place 3 sets the tag to 4, while place 0 or 4 leaves the tag
      // as it was.
      const std::vector<int> positions = presentPositions();
      if (place >= 1 && static_cast<std::size_t>(place) <= positions.size())
        t->GameActShowTag = positions[static_cast<std::size_t>(place) - 1];
    };
  }
}

void connectEventsLate(Run& run) {
  ActivityRegistry* g = run.findPart<ActivityRegistry>();
  // The late step has nothing to attach to when the registry was not made, as in a run without a
  // frame.
  if (!g) return;
  run.levelChange().hooks().addRoamingMerchant = [g](const RoamingMerchantEntry&) { g->addRoamingMerchant(); };
}

}  // namespace

void plugActivityPanels(Run& run, ActivityRegistry& registry, ActLayer& tab) {
  Run* r = &run;
  ActLayer* t = &tab;
  ActivityRegistry* g = &registry;
  // Both panels take a copy of this closure, so their help buttons lead to the same handler on the
  // tab.
  auto help = [t] { t->onActHelpClick(); };

  // The body runs when the registry makes the panel, not at plugging, so the deps are put together
  // then. The captured registry and tab must live as long as the panel can be used.
  registry.plugPanel(ACT_KIND_LEVEL, kEvents, [r, t, g, help](const ActivityPanelContext& c) {
    WorldLevelDeps d;
    d.setView(RunView::of(*r));
    d.timeDown = [r] { return &r->part<TimeDown>(); };
    d.registry = [g] { return g; };
    d.expPerHour = [r]() -> std::optional<double> {
      BattleView* view = currentBattleView(*r);
      // No battle view gives no rate at all instead of a rate of 0, so the panel can tell the two
      // apart.
      return view ? view->ExpPerHour : std::nullopt;
    };
    d.sendRoleList = [r](int kind) { r->part<GameListLayer>().sendRoleList(kind); };
    d.SetUserLevelInfo = [r](const json& expinfo) { r->levelChange().SetUserLevelInfo(expinfo); };
    d.CommonGoldNeed = [r] { r->constants().CommonGoldNeed(); };
    d.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
    d.help = help;
    ActivityPanel panel = WorldLevelPanel::make(c, std::move(d));
    // The tab gets a plain pointer to the layer while the returned panel keeps the ownership.
    t->addPanelNode("mActLevel", panel.layer.get());
    return panel;
  });

  registry.plugPanel(ACT_KIND_EXC, kEvents, [r, t, g, help](const ActivityPanelContext& c) {
    ExchangeDeps d;
    d.setView(RunView::of(*r));
    d.registry = [g] { return g; };
    // The frame is looked up once, as the panel is made, and a missing one makes the note function
    // return null.
    MainFrame* f = r->findPart<MainFrame>();
    d.setButtonNote = [f](engine::Node& on, engine::Vec2 pos, float scale) -> engine::Node* {
      return f ? f->seams.setButtonNote(on, pos, scale) : nullptr;
    };
    d.help = help;
    ActivityPanel panel = ExchangePanel::make(c, std::move(d));
    t->addPanelNode("mActExc", panel.layer.get());
    return panel;
  });
}

void addEventsBuilders(RunBuilders& builders) {
  // This goes into `screens` before the builders appended below, because the event panels' builder
  // gives up when it finds no registry.
  builders.screens.push_back(buildEvents);
  builders.late.push_back(connectEventsLate);
  // The roaming merchant plugs its panel into the registry these builders make.
  addMerchantBuilders(builders);
  // The charge activities and the event panels plug theirs the same way.
  addChargeActivityBuilders(builders);
  addEventPanelBuilders(builders);
}
