#pragma once
// The battle subsystem's builders, the only place that fills its seams: the frame's battle seams
// (BattleEnter, the battle buttons, the activity day) and the level change's effect, on this run's screens.
#include "core/run.h"

class BattleView;

// Appends the battle view's builder to `screens` and its late step to `late`; after the login builders.
void addBattleBuilders(RunBuilders& builders);

// The run's battle view, or null before the frame's BattleEnter made it.
BattleView* currentBattleView(Run& run);
