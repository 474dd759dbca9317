#pragma once
// The charge activities' builder: their panels plugged into the activity registry that the events' builders make,
// and the payment refresh's redraws of the panel on show.
#include "core/run.h"

// Appends the builder to `screens`; after the events' own builder.
void addChargeActivityBuilders(RunBuilders& builders);
