#pragma once
// The registry as the battle sync sees it: the sync block's activity part (the newbie slot emptied after day 8,
// the daily spend, the turntable's spins, the accumulated charge's countdown) reaches the entries through this
// seam of the battle loop.
#include <functional>
#include <nlohmann/json.hpp>

#include "battle/loop/battle_sync.h"
#include "events/registry/activity_registry.h"

// activeInfo is `UserActiveInfo`; setActButtonNote refreshes the home activity button's dot.
ActivitySeam battleSyncSeam(ActivityRegistry& registry, std::function<nlohmann::json*()> activeInfo,
                            std::function<void()> setActButtonNote);
