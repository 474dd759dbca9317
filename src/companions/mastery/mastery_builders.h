#pragma once
// The builder of the mastery popup: the skill tab's mastery button opens it.
#include "core/run.h"

struct MasteryDeps;

void addMasteryBuilders(RunBuilders& builders);
// The deps of the mastery popup of a run.
MasteryDeps masteryDepsOf(Run& run);
