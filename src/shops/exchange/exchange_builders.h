#pragma once
// The exchange shop popup's builder: makes the popup a run part and fills the arena's honour-shop seam and the
// guild's contribution-shop slot with it. Called from the shops' builders, after the battle's and the guild's.
#include "core/run.h"

void addExchangeShopBuilders(RunBuilders& builders);
