#pragma once
// The recharge group's builders, the only place that fills its seams: the frame's recharge store
// (`showPayShop`, the store's close) and VIP popup (`onVipClick`), the Google Play completion
// (`googlePlayRefreshDiamond`), the compensation page's `sendRefreshCash`, and the native part's store calls back
// (`googleBuySuccess`, `AppStoreBuyOrderid`), and the frame's `resendKeptReceipts` at each login.
#include "core/run.h"
#include "engine/scene/lifetime.h"

class PayRefresh;
class StorePurchaseInbox;

// Appends the recharge store's builders to `builders`; after the login, items, battle and guild builders.
void addRechargeBuilders(RunBuilders& builders);

// The run's refresh serves the store's calls back while `alive` holds; the process-wide inbox hands it first what
// came while no run served them (a purchase that finished during a restart's update screen).
void attachStorePurchases(StorePurchaseInbox& inbox, PayRefresh& refresh, engine::LifetimeToken alive);
