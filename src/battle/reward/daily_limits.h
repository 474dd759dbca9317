#pragma once
// The daily counts that premium currency buys on the stage screens (fast fights, boss attempts): what the
// player's VIP level allows a day and what the next purchase of the day costs.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class GameData;

// The static VIP row of a VIP level (`vip` row level + 1); null when the table lacks it.
const nlohmann::json* vipRowOf(const GameData* data, double vipLevel);
// The field of that VIP row (0 without the row).
double vipAllowance(const GameData* data, double vipLevel, const std::string& field);
// The price in premium currency of the next purchase after `usedToday` (`consume` row usedToday + 1); none when
// the table has no row for it.
std::optional<double> nextPrice(const GameData* data, double usedToday, const std::string& field);
