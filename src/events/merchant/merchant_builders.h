#pragma once
// The roaming merchant's builder: its panel, plugged into the activity registry's merchant kind (its row, from
// level 25, runs `setShopAct`), and the shop tab's merchant button, which opens the same panel.
#include "core/run.h"

class MerchantPanel;

// Appends the merchant's builder to `screens`; after the shops' and the events' builders.
void addMerchantBuilders(RunBuilders& builders);
// The run's merchant panel, or null before its builder ran.
MerchantPanel* currentMerchantPanel(Run& run);
