#pragma once
// The screens of the login subsystem in the order every run builds them, so that the app and the tests that
// walk the whole road wire one and the same client.

#include "core/run.h"

// Appends the main frame, the feature gates, the guide and sign-in, the task model, the home, tasks, mail and
// compensation screens and the login road to `screens`, and to `late` the step that points the player
// document and the level change at them.
void addLoginBuilders(RunBuilders& builders);

// The late step alone: once the player document exists, its redraws and the level change's guide and main-task
// hooks reach this run's screens (a screen that is not built is skipped).
void connectLoginViews(Run& run);
