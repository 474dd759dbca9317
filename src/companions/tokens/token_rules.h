#pragma once
// What the hero-token screens decide without drawing: the prop id and frame of a grade, the counts per grade
// rebuilt from the bag, the daily quota, the merge's checks, and the accepted tasks of a "wing/info" list.
#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class GameData;

inline constexpr int kTokenGrades = 5;
inline constexpr double kTokenBaseId = 100700;
inline constexpr double kTokenDailyLimit = 5;
inline constexpr double kTokenMergeCount = 4;

// 100700 + grade.
double tokenPropId(int grade);
// The frame of a grade 1..5; empty for anything else (the layout's frame stays).
std::string tokenFrame(int grade);
// The grade of a token prop id (1..5), or 0 for any other prop.
int tokenGradeOf(double propId);

// Counts per grade 1..5 (index 0 unused): the amounts of the bag stacks whose static row has the token type,
// summed per grade (its `color`), so that two stacks of one grade count both.
using TokenCounts = std::array<double, kTokenGrades + 1>;
TokenCounts tokenCountsOf(const nlohmann::json& bagProps, const GameData& data);

// The reasons an accept is refused, in the order they are tested.
enum class TokenAcceptRefusal { None, DailyLimit, NoToken };
TokenAcceptRefusal tokenAcceptRefusal(double dayLimit, double held);

enum class TokenMergeRefusal { None, TopGrade, Cash, Count };
// The top grade cannot be merged (its button is disabled); then too little premium currency, then fewer than
// four tokens.
TokenMergeRefusal tokenMergeRefusal(int grade, double needCash, double cash, double held);

// One accepted task of the server's list.
struct TokenTask {
  double prop_id = 0;
  double num = 0;
  double total = 0;
  bool collectable() const { return num >= total; }
};
// The records of a task list in order; none for JSON null or anything that is not a list. At most
// kTokenTaskCap rows: five tokens a day are accepted, so a player holds far fewer tasks, and a longer list is
// cut there rather than built whole.
inline constexpr std::size_t kTokenTaskCap = 200;
std::vector<TokenTask> tokenTasksOf(const nlohmann::json& list);
