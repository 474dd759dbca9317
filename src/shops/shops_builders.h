#pragma once
// The shops subsystem's builders, the only place that fills its seams: the frame's shop record ("shop/info" of
// the luck shop) and the shop tab's enter and exit, and the market screen behind the home tab's market button
// and the shop tab's market button. The exchange shop popup's builder
// (arena and guild) is called from here too.
#include "core/run.h"

// Appends the recharge store and the exchange shop (their own builders), the luck shop and the market to
// `screens`; after the guild's builders.
void addShopsBuilders(RunBuilders& builders);

class LuckShopLayer;
class MarketLayer;
// The run's luck shop and market, or null before their builders ran.
LuckShopLayer* currentLuckShop(Run& run);
MarketLayer* currentMarketLayer(Run& run);
