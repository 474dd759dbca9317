/*
 * Looks up static game data rows for a VIP level and for the day's next purchase; missing game
 * data is treated like a missing row.
 */
#include "battle/reward/daily_limits.h"

#include "core/data/game_data.h"
#include "core/net/json_access.h"

const nlohmann::json* vipRowOf(const GameData* data, double vipLevel) {
  return data ? data->getTableRow("vip", vipLevel + 1) : nullptr;
}

double vipAllowance(const GameData* data, double vipLevel, const std::string& field) {
  const nlohmann::json* row = vipRowOf(data, vipLevel);
  return row ? jsonx::numberOr(*row, field, 0) : 0;
}

// With 2 purchases used today, row 3 gives the price.
std::optional<double> nextPrice(const GameData* data, double usedToday, const std::string& field) {
  const nlohmann::json* row = data ? data->getTableRow("consume", usedToday + 1) : nullptr;
  if (!row) return std::nullopt;
  return jsonx::number(*row, field);
}
