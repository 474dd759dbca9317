/*
 * Pure rules of the hero tokens: grades, bag counts, refusals and task lists, worked out from the
 * arguments without touching any screen or player state. Malformed entries are skipped or give 0
 * instead of failing.
 */
#include "companions/tokens/token_rules.h"

#include <cmath>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "items/taps/item_taps.h"

using nlohmann::json;

double tokenPropId(int grade) { return kTokenBaseId + grade; }

std::string tokenFrame(int grade) {
  if (grade < 1 || grade > kTokenGrades) return {};
  return FRAME_ICON_ARR[static_cast<std::size_t>(grade - 1)];
}

int tokenGradeOf(double propId) {
  const double g = propId - kTokenBaseId;
  // 100703 gives 3; 100700, 100706 and a fractional id such as 100701.5 give 0.
  if (g < 1 || g > kTokenGrades || g != std::floor(g)) return 0;
  return static_cast<int>(g);
}

TokenCounts tokenCountsOf(const json& bagProps, const GameData& data) {
  TokenCounts counts{};
  if (!bagProps.is_array()) return counts;
  for (const json& stack : bagProps) {
    if (!stack.is_object()) continue;
    const json* row = data.getPropDataTable(jsonx::numberOr(stack, "prop_id", 0));
    if (!row || jsonx::numberOr(*row, "ptype", 0) != kHeroTokenPtype) continue;
    const double grade = jsonx::numberOr(*row, "color", 0);
    // The grade becomes an array index, so it must be a whole number from 1 to 5 before the cast.
    if (grade < 1 || grade > kTokenGrades || grade != std::floor(grade)) continue;
    counts[static_cast<std::size_t>(grade)] += jsonx::numberOr(stack, "amount", 0);
  }
  return counts;
}

TokenAcceptRefusal tokenAcceptRefusal(double dayLimit, double held) {
  if (dayLimit >= kTokenDailyLimit) return TokenAcceptRefusal::DailyLimit;
  // Written as a negation so that NaN is refused too.
  if (!(held > 0)) return TokenAcceptRefusal::NoToken;
  return TokenAcceptRefusal::None;
}

// At the top grade the cost and count are not looked at, and a lack of both cash and tokens
// reports cash.
TokenMergeRefusal tokenMergeRefusal(int grade, double needCash, double cash, double held) {
  if (grade >= kTokenGrades) return TokenMergeRefusal::TopGrade;
  if (needCash > cash) return TokenMergeRefusal::Cash;
  if (held < kTokenMergeCount) return TokenMergeRefusal::Count;
  return TokenMergeRefusal::None;
}

std::vector<TokenTask> tokenTasksOf(const json& list) {
  std::vector<TokenTask> tasks;
  if (!list.is_array()) return tasks;
  for (const json& e : list) {
    // The cap counts accepted rows; skipped entries do not use it up.
    if (tasks.size() >= kTokenTaskCap) break;
    if (!e.is_object()) continue;
    tasks.push_back({jsonx::numberOr(e, "prop_id", 0), jsonx::numberOr(e, "num", 0), jsonx::numberOr(e, "total", 0)});
  }
  return tasks;
}
