#pragma once
// The workshop subsystem's builders, the only place that fills its seams: strengthening, refining, pores and
// gems, smelting, forging and feeding open from the item and prop detail popups through the doors filled here.
#include "core/run.h"

// Appends the workshop's builders to `builders`; after the items and companions builders.
void addWorkshopBuilders(RunBuilders& builders);
