#pragma once
// The roaming merchant's builder: its panel, and the slot of the shop tab's merchant button that opens it. Until
// the activity registry lists the merchant (from level 25, `setShopAct` as its entry's callback), the shop tab's
// button is the way in.
#include "core/run.h"

class MerchantPanel;

// Appends the merchant's builder to `screens`; after the shops' builders.
void addMerchantBuilders(RunBuilders& builders);
// The run's merchant panel, or null before its builder ran.
MerchantPanel* currentMerchantPanel(Run& run);
