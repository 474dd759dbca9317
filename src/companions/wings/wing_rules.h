#pragma once
// What the wing screen decides without drawing: the row of a level, the price of the next attempt and whether the
// player can pay it, the stars and the stage picture of a level, the bonus gains to the next level, the
// penetration line, the luck bar's fill, and whether an upgrade-all run sends another attempt.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class GameData;

inline constexpr int kWingLevelMax = 50;
inline constexpr double PROP_ID_FEATHER = 100700;
// At most this many attempts per press of upgrade-all.
inline constexpr int kWingRunMax = 10;
// The luck value that fills the bar.
inline constexpr double kWingLuckFull = 100;
// The ranking page builds at most this many rows, whatever the server sends.
inline constexpr std::size_t kWingRankMaxRows = 100;

// The fields of one `wings` row that the screen reads (absent fields read 0).
struct WingsRow {
  double lv = 0;
  double hp = 0;
  double damage = 0;
  double prp = 0;
  double mrp = 0;
  double wing = 0;    // feathers an attempt from this level costs
  double ctype = 0;   // 1 silver, otherwise premium currency
  double cvalue = 0;  // amount of that currency
  bool paysSilver() const { return ctype == 1; }
};

// The row of (level, sect), or none when the table lacks it.
std::optional<WingsRow> wingsRowOf(const GameData& data, double level, double role);
WingsRow wingsRowFrom(const nlohmann::json& row);

// What the player holds towards an attempt.
struct WingMeans {
  double feathers = 0;
  double gold = 0;
  double cash = 0;
};
// The feathers of the bag: every stack of the feather prop counts, as the server charges across stacks.
double feathersHeld(const nlohmann::json& bagProps);
// The row's currency held by the player.
double heldCurrency(const WingsRow& row, const WingMeans& means);
// Feathers and the row's currency both cover the row's price.
bool wingAffordable(const WingsRow& row, const WingMeans& means);

// Filled star slots at a level: none at 0, else 1..10 within its stage of ten levels.
int wingStars(double level);
// The stage (1..5) a level's picture shows; level 0 shows stage 1.
int wingStage(double level);
std::string wingStagePicture(double level);

// Half the damage, rounded up: the minimum damage the screen shows.
double wingMinDamage(double damage);

// The penetration line of a bonus pair: which key it names ("attr_artifact_prp" or "attr_artifact_mrp"), the
// value at the current row and its gain; no key when neither row has that penetration (the line is hidden).
// Without a next row (the top level), only the current row decides and there is no gain.
struct PenetrationLine {
  std::string key;
  double value = 0;
  std::optional<double> gain;
};
PenetrationLine wingPenetration(const WingsRow& current, const std::optional<WingsRow>& next);

// The luck bar's percentage for a luck value: within 0 and 100 whatever the server sends.
float wingLuckPercent(double luck);

// After a reply of an upgrade-all run: whether to send the next attempt. `replies` counts the replies so far
// (this one included); `nextAffordable` is the test of the new level's row.
bool wingRunContinues(int replies, double newLevel, bool nextAffordable);
