#pragma once
// The activities subsystem's builders, the only place that fills its seams: the frame's activity registry and
// activity tab (`InitActArr`, `ActEnter`, `ActExit`), the home banner's registry and its way into the tab, the
// guide's activity mark, the daily spend of `UseCash`, the battle sync's reach into the registry and the
// roaming merchant's arrival at the level-up; and the panels of the kinds built so far, plugged into the registry.
#include "core/run.h"

class ActivityRegistry;
class ActLayer;

// Appends the activity tab's builder to `screens` and its late step to `late`; after the guild builders.
void addEventsBuilders(RunBuilders& builders);

// Plugs the panels of the kinds that have one into the registry, once per run. A kind nothing plugs gets the
// tab's stand-in panel. (The roaming merchant plugs its panel here too, for ACT_KIND_SHOP.)
void plugActivityPanels(Run& run, ActivityRegistry& registry, ActLayer& tab);
