#pragma once
// The builders of the wing screen and the hero-token screens: the equipment tab's wing door, the bag's token
// popup, the home tab's hero-token button and the task rows' jumps into them.
#include "core/run.h"

void addWingsBuilders(RunBuilders& builders);

// The deps of the wing screen and of the hero-token screens of a run.
struct WingDeps;
struct TokenDeps;
WingDeps wingDepsOf(Run& run);
TokenDeps tokenDepsOf(Run& run);
