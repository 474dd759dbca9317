/*
 * Turns one row of the wing table and the player's holdings into the values shown for a level and
 * the tests that allow an upgrade. A row is first copied from JSON into a `WingsRow`, and the
 * price tests and penetration line work on that copy. The functions share no state, and odd level
 * and luck values are bounded here before they become an int or a percentage.
 */
#include "companions/wings/wing_rules.h"

#include <algorithm>
#include <cmath>

#include "core/data/game_data.h"
#include "core/net/json_access.h"

WingsRow wingsRowFrom(const nlohmann::json& row) {
  WingsRow w;
  w.lv = jsonx::numberOr(row, "lv", 0);
  w.hp = jsonx::numberOr(row, "hp", 0);
  w.damage = jsonx::numberOr(row, "damage", 0);
  w.prp = jsonx::numberOr(row, "prp", 0);
  w.mrp = jsonx::numberOr(row, "mrp", 0);
  w.wing = jsonx::numberOr(row, "wing", 0);
  w.ctype = jsonx::numberOr(row, "ctype", 0);
  w.cvalue = jsonx::numberOr(row, "cvalue", 0);
  return w;
}

std::optional<WingsRow> wingsRowOf(const GameData& data, double level, double role) {
  const nlohmann::json* row = data.getWingsByLevelAndRole(level, role);
  if (!row || !row->is_object()) return std::nullopt;
  return wingsRowFrom(*row);
}

double feathersHeld(const nlohmann::json& bagProps) {
  double sum = 0;
  if (!bagProps.is_array()) return sum;
  for (const nlohmann::json& stack : bagProps)
    if (jsonx::numberOr(stack, "prop_id", 0) == PROP_ID_FEATHER) sum += jsonx::numberOr(stack, "amount", 0);
  return sum;
}

double heldCurrency(const WingsRow& row, const WingMeans& means) { return row.paysSilver() ? means.gold : means.cash; }

bool wingAffordable(const WingsRow& row, const WingMeans& means) {
  return heldCurrency(row, means) >= row.cvalue && means.feathers >= row.wing;
}

// The level comes from the server as any number: both work on it as a double so that a huge or non-finite
// value never reaches an integer conversion.
int wingStars(double level) {
  // The negated test also rejects NaN, which fails every comparison. Level 23 gives 3 stars; level
  // 20 leaves remainder 0, which means a full stage of 10.
  if (!(level >= 1) || !std::isfinite(level)) return 0;
  const int n = static_cast<int>(std::fmod(std::floor(level), 10.0));
  return n == 0 ? 10 : n;
}

int wingStage(double level) {
  if (!(level > 0)) return 1;
  // Rounding up keeps a stage's last level in that stage: 10 gives 1 and 11 gives 2. The clamp
  // comes before the cast, so even infinity gives 5.
  return static_cast<int>(std::clamp(std::ceil(level / 10), 1.0, 5.0));
}

std::string wingStagePicture(double level) { return "tianyu_cb_" + std::to_string(wingStage(level)) + ".png"; }

double wingMinDamage(double damage) { return std::ceil(damage / 2); }

PenetrationLine wingPenetration(const WingsRow& current, const std::optional<WingsRow>& next) {
  PenetrationLine line;
  const double nextPrp = next ? next->prp : 0;
  const double nextMrp = next ? next->mrp : 0;
  // The first kind wins when both are present. Testing the next row as well shows a bonus about to
  // start: prp 0 now and 30 next gives value 0 and gain 30.
  if (current.prp != 0 || nextPrp != 0) {
    line.key = "attr_artifact_prp";
    line.value = current.prp;
    if (next) line.gain = next->prp - current.prp;
  } else if (current.mrp != 0 || nextMrp != 0) {
    line.key = "attr_artifact_mrp";
    line.value = current.mrp;
    if (next) line.gain = next->mrp - current.mrp;
  }
  return line;
}

float wingLuckPercent(double luck) {
  if (!(luck > 0)) return 0;  // also a luck that is not a number
  return static_cast<float>(std::min(luck, kWingLuckFull) / kWingLuckFull * 100);
}

bool wingRunContinues(int replies, double newLevel, bool nextAffordable) {
  return nextAffordable && replies < kWingRunMax && newLevel < kWingLevelMax;
}
