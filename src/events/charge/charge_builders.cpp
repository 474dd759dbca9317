/*
 * Connects the charge panels to a run by filling a set of hooks from its parts and handing them to
 * the panel plugs and the recharge seams. The panels reach the frame, the tab and the clock
 * through these hooks alone, each looked up or read when called.
 */
#include "events/charge/charge_builders.h"

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "events/charge/charge_panels.h"
#include "events/tab/act_layer.h"
#include "shops/recharge/charge_activity_seams.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/time_down.h"

using nlohmann::json;

namespace {

void buildChargeActivities(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  ActivityRegistry* registry = run.findPart<ActivityRegistry>();
  ActLayer* tab = run.findPart<ActLayer>();
  // All three parts must exist by now, so this builder has to come after the ones that make them;
  // otherwise no charge panel is plugged in.
  if (!frame || !registry || !tab) return;
  // The hooks keep bare pointers to the run and its parts, so they must not be called after the
  // run has ended.
  Run* r = &run;
  ChargeDeps d;
  d.setView(RunView::of(run));
  d.registry = [registry] { return registry; };
  d.timeDown = [r] { return &r->part<TimeDown>(); };
  // Reads the tag at each call; a copy taken here would stay at the entry shown during the build.
  d.showTag = [tab] { return tab->GameActShowTag; };
  d.onMainPay = [frame](const json& flag) { frame->nav.onMainPay(flag); };
  d.help = [tab] { tab->onActHelpClick(); };
  d.showHelp = [](const std::string& key) { HelpPopup(key); };
  d.CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
  d.useCash = [](double amount) { UseCash(amount); };
  d.closeHomeMore = [frame] { frame->nav.closeHomeMore(); };
  plugChargePanels(*registry, *tab, run.part<ChargePanels>(), d);
  fillChargeSeams(run.part<ChargeActivitySeams>(), *registry, *tab, "charge");
}

}  // namespace

void addChargeActivityBuilders(RunBuilders& builders) { builders.screens.push_back(buildChargeActivities); }
