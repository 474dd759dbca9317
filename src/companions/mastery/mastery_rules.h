#pragma once
// The rules of the mastery popup that need no screen: the two draw offers' prices from the player record's
// counters and the counter a taken draw raises, the book pictures, the fusion's chance line, its warning test and
// request, the exchange's book list and price, the player's mastery points, and the reveal's grid cells.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/scene/types.h"

class GameData;
class UserInfo;

inline constexpr int kMasteryDrawSingle = 1, kMasteryDrawTen = 2;
inline constexpr double kMasterySinglePrice = 280, kMasteryTenPrice = 2500, kMasteryTenDiscount = 0.6;
inline constexpr double PROP_ID_MASTERY_POINT = 110005;
inline constexpr int kMasteryBookPtype = 16;
inline constexpr int kFusionSlots = 5;
inline constexpr int kMasteryTopBookLevel = 5;
inline constexpr int GUIDE_STEP_MASTERY_DRAW = 32;
inline constexpr double DAILY_TASK_MASTERY_DRAW = 14;
inline constexpr double MAIN_TASK_MASTERY_DRAW = 32, MAIN_TASK_MASTERY_FUSION = 34, MAIN_TASK_MASTERY_EXCHANGE = 35;

// The offers as the player record's counters set them: the single draw is free while `free_book` is 0, the
// ten-draw at 0.6 of its price while `skill_book` is 0 (an absent counter counts as used).
struct DrawOffers {
  bool freeSingle = false;
  bool discountTen = false;
  double price1 = kMasterySinglePrice;
  double price2 = kMasteryTenPrice;
  double priceOf(int tag) const { return tag == kMasteryDrawTen ? price2 : price1; }
};
DrawOffers drawOffers(const nlohmann::json* self);
// The counter that a taken draw of that kind raises by one: `free_book` for a single draw, `skill_book` for a
// ten-draw; the other stays, so a free single draw leaves the ten-draw discount standing and the other way round.
const char* drawCounter(int tag);
void raiseDrawCounter(nlohmann::json& self, int tag);

// "prop_<id>.png", or the unknown-item picture for a prop the game data lacks.
std::string bookFrame(const GameData* data, double propId);
// The five pictures of the pictures view for a class (1 to 3; others show class 1's).
std::vector<std::string> shelfFrames(double role);

// The fusion's chance line for n books of a level: levels 1 to 4 the chance in percent, 20 a book; level 5 the
// points it gives, 200 a book.
std::string chanceLine(const RunView& view, int level, int n);
// True when the book may be fused without the warning: a book of another class, or one whose skill the player
// has a record of with a mastery at least its level (absent mastery 0, absent level 1).
bool checkBookMerge(const nlohmann::json& bookRow, double playerRole, const nlohmann::json* document);
// The fusion's one parameter: "ids=" and the prop ids joined by commas.
std::string fusionParam(const std::vector<double>& propIds);

// The static rows of the books of a class and level, in table order.
std::vector<const nlohmann::json*> exchangeBooks(const GameData* data, double role, double level);
// The points an exchange of that book costs (`skill_master.compose_num`), or none without a row.
std::optional<double> exchangePrice(const GameData* data, double propId);
// The amount of the player's mastery-point stack (0 without one).
double masteryPoints(UserInfo* info);

// The centre of book i (0-based) of a reveal of `count` books in an area of that size: one book in the middle,
// or five columns and two rows, the first five in the top row from the left.
engine::Vec2 revealCell(int index, int count, engine::Size area);
