#pragma once
// The companion growth popups' builders: the companion page's training, skill refresh, aura and star-up doors
// and the bag's pill merge door lead to the popups from here.
#include "companions/growth/growth_deps.h"
#include "core/run.h"

class HeroPage;

// The run's hooks for the growth popups, with the page that they redraw.
GrowthDeps growthDepsOf(Run& run, HeroPage& page);
// Fills the page's four doors; each opens its popup on the companion at the tapped place, whatever the page shows
// later. Also points the shared star-up and pill merge openers at the popups.
void wireCompanionGrowth(HeroPage& page, GrowthDeps deps);
// After the companion screens' builder.
void addCompanionGrowthBuilders(RunBuilders& builders);
