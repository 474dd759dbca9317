/*
 * Leads the companion page's four doors and the bag's pill merge to their popups. One set of hooks
 * is built per run and copied into each door, and all copies point to the same `GrowthShared`.
 * Ownership runs one way: the doors hold that shared part strongly, while its own openers and the
 * bag's seam hold it weakly.
 */
#include "companions/growth/growth_builders.h"

#include "companions/auras/hero_aura_layer.h"
#include "companions/companions_builders.h"
#include "companions/pills/pill_merge_popup.h"
#include "companions/refresh/hero_skill_layer.h"
#include "companions/starup/hero_starup_layer.h"
#include "companions/training/hero_train_layer.h"
#include "core/data/constants.h"
#include "items/bag/bag_layer.h"
#include "items/items_builders.h"

namespace {

constexpr const char* kGrowth = "companions.growth";

// Needs the companion screens to exist already; the item screens are optional, and without them
// only the bag's door is left out.
void buildGrowth(Run& run) {
  CompanionScreens* screens = run.findPart<CompanionScreens>();
  if (!screens) return;
  GrowthDeps deps = growthDepsOf(run, screens->hero);
  wireCompanionGrowth(screens->hero, deps);
  if (ItemScreens* items = run.findPart<ItemScreens>()) {
    std::weak_ptr<GrowthShared> shared = deps.shared;
    items->seams.PillMergePopup.fill(kGrowth, [shared](double propId) {
      // Does nothing once the shared part is gone or while its opener is unset.
      if (auto s = shared.lock(); s && s->openPillMerge) s->openPillMerge(propId);
    });
  }
}

}  // namespace

GrowthDeps growthDepsOf(Run& run, HeroPage& page) {
  Run* r = &run;
  HeroPage* p = &page;
  GrowthDeps d;
  d.setView(RunView::of(run));
  d.goldNeed = [r] { r->constants().CommonGoldNeed(); };
  d.cashNeed = [r] { r->constants().CommonCashNeed(); };
  // The bag is looked up at each call, and the redraw is skipped unless it exists and has been
  // created.
  d.refreshBag = [r] {
    if (BagLayer* bag = currentBagLayer(*r); bag && bag->isCreated) bag->refreshPropLayer();
  };
  d.updateHeroInfo = [p] { p->UpdateHeroInfo(); };
  d.updateHeroSkill = [p] { p->UpdateHeroSkill(); };
  d.heroTabShown = [p] { return p->shown(); };
  return d;
}

// Call this after the page is configured, because it writes the doors into the page's existing
// deps.
void wireCompanionGrowth(HeroPage& page, GrowthDeps deps) {
  HeroPage* p = &page;
  if (!deps.shared) deps.shared = std::make_shared<GrowthShared>();
  std::shared_ptr<GrowthShared> shared = deps.shared;
  // The openers live in the shared part; they hold it weakly so that it does not keep itself alive.
  GrowthDeps base = deps;
  // Only the copy gives up its strong reference; `deps` keeps its own for the doors below.
  base.shared.reset();
  std::weak_ptr<GrowthShared> weak = shared;
  // Rebuilds full deps for one opening. If the shared part has gone, `shared` comes back null and
  // the opener stops there.
  auto withShared = [base, weak] {
    GrowthDeps d = base;
    d.shared = weak.lock();
    return d;
  };
  shared->openStarup = [withShared](GrowthCompanion c) {
    GrowthDeps d = withShared();
    if (d.shared) HeroStarupLayer::onHeroStarup(d, c);
  };
  shared->openPillMerge = [withShared](std::optional<double> propId) {
    GrowthDeps d = withShared();
    if (d.shared) PillMergePopup::open(d, propId);
  };
  // Turns a tapped place into a fixed pair of place and id, so the popup keeps its companion even
  // if the page moves on. A place without a companion gives nothing, and its door stays shut.
  auto companionAt = [p](int index) -> std::optional<GrowthCompanion> {
    const std::optional<int> id = p->companionId(index);
    if (!id) return std::nullopt;
    return GrowthCompanion{index, *id};
  };
  HeroPageDeps& pd = page.deps();
  pd.openTrain = [deps, companionAt](int index) {
    if (auto c = companionAt(index)) HeroTrainLayer::onHeroTrain(deps, *c);
  };
  // The door's second argument is not used; the popup gets only the companion.
  pd.openSkill = [deps, companionAt](int index, int) {
    if (auto c = companionAt(index)) HeroSkillLayer::onHeroSkill(deps, *c);
  };
  pd.openAura = [deps, companionAt](int index, double star) {
    if (auto c = companionAt(index)) HeroAuraLayer::create(deps, *c, star);
  };
  pd.openStarup = [deps, companionAt](int index) {
    if (auto c = companionAt(index)) HeroStarupLayer::onHeroStarup(deps, *c);
  };
}

void addCompanionGrowthBuilders(RunBuilders& builders) { builders.screens.push_back(buildGrowth); }
