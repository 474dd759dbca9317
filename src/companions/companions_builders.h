#pragma once
// The companions subsystem's builders, the only place that fills its seams: the skill tab, the companion page,
// the mastery books, the wings and the hero tokens plug into the frame and the item screens from here.
#include "core/run.h"

// Appends the companion screens' builders to `builders`; after the items and battle builders.
void addCompanionsBuilders(RunBuilders& builders);
