// The hero tokens' rules: prop ids and frames by grade, the counts per grade from the bag, the accept's quota and
// the merge's refusals in their order, and the task list from short, empty and null replies.
#include "companions/tokens/token_rules.h"

#include <gtest/gtest.h>

#include "core/data/game_data.h"
#include "engine/layout/resources.h"

namespace {

using nlohmann::json;

// The token rules are called as plain functions, most of them over tables of cases placed on each
// side of a limit. A token's prop id is 100700 plus its grade, from 1 to 5, and this link also
// sorts the bag's stacks into the counts. The two refusal checks return one reason, so their cases
// include inputs that fail on two grounds to fix which is named first.
TEST(TokenGrades, PropIdsFramesAndBack) {
  const char* frames[] = {"frame_grey.png", "frame_green.png", "frame_blue.png", "frame_violet.png", "frame_yellow.png"};
  for (int g = 1; g <= 5; ++g) {
    EXPECT_EQ(tokenPropId(g), 100700 + g);
    EXPECT_EQ(tokenFrame(g), frames[g - 1]);
    EXPECT_EQ(tokenGradeOf(100700 + g), g);
  }
  EXPECT_EQ(tokenFrame(0), "");
  EXPECT_EQ(tokenFrame(6), "");
  // The ids next to the range on either side belong to no grade, and 100701.5 is not cut down to
  // grade 1.
  EXPECT_EQ(tokenGradeOf(100700), 0);
  EXPECT_EQ(tokenGradeOf(100706), 0);
  EXPECT_EQ(tokenGradeOf(100701.5), 0);
}

TEST(TokenAccept, TheDailyQuotaComesBeforeTheCount) {
  // dayLimit is the number already used today: 4 still passes and 5 is refused. The case 7 with no
  // token held fails on both grounds and reports the daily limit.
  const struct {
    double dayLimit, held;
    TokenAcceptRefusal refusal;
  } cases[] = {{0, 1, TokenAcceptRefusal::None},       {4, 3, TokenAcceptRefusal::None},
               {5, 3, TokenAcceptRefusal::DailyLimit}, {7, 0, TokenAcceptRefusal::DailyLimit},
               {2, 0, TokenAcceptRefusal::NoToken},    {2, -1, TokenAcceptRefusal::NoToken}};
  for (const auto& c : cases) EXPECT_EQ(tokenAcceptRefusal(c.dayLimit, c.held), c.refusal) << c.dayLimit << " " << c.held;
}

TEST(TokenMerge, TheCurrencyIsTestedBeforeTheCount) {
  // A merge takes four tokens of a grade, and cash equal to the need is enough. With 39 of 40 cash
  // and three tokens both tests fail, and Cash is the answer. Grade 5 is refused whatever is held,
  // since there is no grade above it.
  const struct {
    int grade;
    double need, cash, held;
    TokenMergeRefusal refusal;
  } cases[] = {{2, 40, 100, 3, TokenMergeRefusal::Count}, {2, 40, 39, 4, TokenMergeRefusal::Cash},
               {2, 40, 39, 3, TokenMergeRefusal::Cash},   {2, 40, 40, 4, TokenMergeRefusal::None},
               {5, 0, 999, 9, TokenMergeRefusal::TopGrade}};
  for (const auto& c : cases)
    EXPECT_EQ(tokenMergeRefusal(c.grade, c.need, c.cash, c.held), c.refusal) << c.grade << " " << c.cash << " " << c.held;
}

TEST(TokenTasks, OnlyTheRecordsOfAListCount) {
  EXPECT_TRUE(tokenTasksOf(json(nullptr)).empty());
  EXPECT_TRUE(tokenTasksOf(json::array()).empty());
  EXPECT_TRUE(tokenTasksOf(json::object()).empty());
  const auto tasks = tokenTasksOf(json::array({{{"prop_id", 100701}, {"num", 200}, {"total", 200}}, nullptr, 3,
                                               {{"prop_id", 100702}, {"num", "399"}, {"total", 400}}, {{"prop_id", 100703}}}));
  // The null and the bare 3 are dropped. A record with missing or mistyped fields still counts, so
  // three of the five entries remain.
  ASSERT_EQ(tasks.size(), 3u);
  // 200 of 200 is complete; reaching the total is enough.
  EXPECT_TRUE(tasks[0].collectable());
  EXPECT_FALSE(tasks[1].collectable());
  // An absent total reads as 0.
  EXPECT_EQ(tasks[2].total, 0);
}

TEST(TokenTasks, AListLongerThanAnyPlayerHoldsIsCutAtTheCap) {
  // Every entry is a valid record, so only the cap can shorten the list.
  json list = json::array();
  for (int i = 0; i < 5000; ++i) list.push_back({{"prop_id", 100701}, {"num", i}, {"total", 10}});
  EXPECT_EQ(tokenTasksOf(list).size(), kTokenTaskCap);
}

TEST(TokenCounts, EveryStackOfAGradeCountsAndOtherPropsDoNot) {
  GameData data;
  auto text = engine::readResourceText("jsonconf");
  // The counts need the real game data, so a missing resource ends the test before it is decoded.
  ASSERT_TRUE(text.has_value());
  data.setGameDataTable(GameData::decodeDocument(*text));
  const json bag = json::array({{{"id", 1}, {"prop_id", 100701}, {"amount", 3}},
                                {{"id", 2}, {"prop_id", 100700}, {"amount", 50}},
                                {{"id", 3}, {"prop_id", 100701}, {"amount", 2}},
                                {{"id", 4}, {"prop_id", 100705}, {"amount", 1}},
                                {{"id", 5}, {"prop_id", 999999}, {"amount", 8}},
                                nullptr});
  const TokenCounts counts = tokenCountsOf(bag, data);
  // Stacks 1 and 3 share prop 100701, so 3 + 2 = 5. The 50 of prop 100700, just below the first
  // grade, go nowhere, and the null entry is passed over.
  EXPECT_EQ(counts[1], 5);
  EXPECT_EQ(counts[2], 0);
  EXPECT_EQ(counts[5], 1);
  // A bag that is null gives zero for each grade.
  EXPECT_EQ(tokenCountsOf(json(nullptr), data), TokenCounts{});
}

}  // namespace
