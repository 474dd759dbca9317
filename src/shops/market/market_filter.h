#pragma once
// The market's filter popup: four groups of options (sect, kind, level band, place), each a check box that holds
// at most one choice; the popup edits a copy, and only its OK hands the new filter on.
#include <functional>
#include <string>

#include "engine/scene/node.h"
#include "shops/market/market_rules.h"

// Opens the popup over `current`; text looks a key up. The root of the popup.
engine::Node* openMarketFilterPopup(const MarketFilter& current, const std::function<std::string(const std::string&)>& text,
                                    std::function<void(const MarketFilter& chosen)> onOk);
