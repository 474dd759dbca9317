// Equipment grade, strengthen percent, equipment score and fight number, against values worked out by hand.
#include "core/player/equip_score.h"

#include <gtest/gtest.h>

#include <cmath>

using nlohmann::json;

namespace {

// An empty brace passed for `attr` becomes a null json, not an empty object, so the rows written
// as item({}, ...) also cover a null attribute map. The record has no "grade" key, which forces
// the grade to be worked out from `extra`.
json item(json attr, json extra, json strengthen) {
  return {{"id", 1},
          {"prop_id", 2001},
          {"attr", std::move(attr)},
          {"extra", std::move(extra)},
          {"strengthen", std::move(strengthen)}};
}

// The grade is one more than the number of extra entries, so the loop starts at 1: grade 3 yields
// k1 and k2, grade 1 an empty map.
json extraOfGrade(int grade) {
  json extra = json::object();
  for (int i = 1; i < grade; ++i) extra["k" + std::to_string(i)] = 0;
  return extra;
}

struct PercentCase {
  const char* name;
  json record;
  double percent;
};

// Each level i adds grade x (1 + ceil(i / 5)) percent. Grade 3 at strengthen 6: levels 1 to 5 add
// 3 x 2 each and level 6 adds 3 x 3, so 30 + 9 = 39.
TEST(StrengthPercent, SumsGradeTimesOnePlusCeilOfLevelOverFive) {
  // Unusable input counts as no strengthening: a negative or absent level, a level held as text
  // and a null record all give 0. The cached-grade row gives 4 x 2 = 8, where its null extra map
  // alone would mean grade 1 and 2 percent.
  const PercentCase cases[] = {
      {"strengthen 0", item({}, nullptr, 0), 0},
      {"grade 1, levels 1..5 give 2 each", item({}, nullptr, 5), 10},
      {"grade 1, levels 6..10 give 3 each", item({}, nullptr, 10), 25},
      {"grade 1, levels 11..15 give 4 each", item({}, nullptr, 15), 45},
      {"grade 3, strengthen 6: 6 x 5 + 9", item({}, extraOfGrade(3), 6), 39},
      {"grade 2, strengthen 15: 45 x 2", item({}, extraOfGrade(2), 15), 90},
      {"grade 5, strengthen 1", item({}, extraOfGrade(5), 1), 10},
      {"a cached grade wins over the extra map", json{{"grade", 4}, {"strengthen", 1}, {"extra", nullptr}}, 8},
      {"negative strengthen", item({}, nullptr, -3), 0},
      {"strengthen missing", json{{"attr", json::object()}}, 0},
      {"strengthen not a number", item({}, nullptr, "7"), 0},
      {"not a record", json(nullptr), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(getStrengthPercent(c.record), c.percent) << c.name;
}

TEST(StrengthPercent, HugeLevelFromACorruptRecordStaysFinite) {
  // Would be a loop of a trillion steps if summed term by term.
  double p = getStrengthPercent(item({}, nullptr, 1e12));
  EXPECT_TRUE(std::isfinite(p));
  // The sum grows as about level squared / 10, here 1e23, so the bound leaves ample room for
  // rounding in double.
  EXPECT_GT(p, 1e22);
}

TEST(EquipGrade, OnePlusExtraEntries) {
  EXPECT_EQ(getEquipGrade(item({}, nullptr, 0)), 1);
  EXPECT_EQ(getEquipGrade(json{{"attr", json::object()}}), 1);
  EXPECT_EQ(getEquipGrade(item({}, {{"str", 4}, {"agi", 3}}, 0)), 3);
  EXPECT_EQ(getEquipGrade(item({}, json::array({1, 2}), 0)), 1);  // not a map
  // A numeric stored grade wins even where the extra map disagrees. A grade held as text is passed
  // over and the entries are counted instead: 1 + 1 = 2 in the next check.
  EXPECT_EQ(recordGrade(json{{"grade", 5}, {"extra", nullptr}}), 5);
  EXPECT_EQ(recordGrade(json{{"grade", "5"}, {"extra", {{"str", 1}}}}), 2);
}

struct ScoreCase {
  const char* name;
  json record;
  double score;
  double zeroScore;
};

// Each attribute is rounded up twice, after strengthening and again after its weight, so the order
// of the steps shows in the result. Extra entries are not strengthened: the 14 they add is the
// same in both columns.
TEST(EquipScore, WeightsEachAttributeAfterStrengthening) {
  const ScoreCase cases[] = {
      // P 39: ceil(100 x 1.39) = 139, ceil(139 x 1.5) = 209; unstrengthened ceil(100 x 1.5) = 150.
      {"damage at grade 3, strengthen 6", json{{"grade", 3}, {"attr", {{"damage", 100}}}, {"strengthen", 6}}, 209, 150},
      // The same item with its two extra entries: + 2 x (4 + 3).
      {"with extra", item({{"damage", 100}}, {{"str", 4}, {"agi", 3}}, 6), 223, 164},
      {"hp weighs a tenth, rounded up", item({{"hp", 45}}, nullptr, 0), 5, 5},
      {"mp weighs a tenth", item({{"mp", 11}}, nullptr, 0), 2, 2},
      {"other keys count once", item({{"armor", 7}, {"str", 3}}, nullptr, 0), 10, 10},
      // 1 + 10 / 100 is 1.1000000000000001 in double, so 100 x it lies above 110 and rounds up to 111.
      {"double precision in the written order", item({{"str", 100}}, nullptr, 5), 111, 100},
      {"attr and extra null", item(nullptr, nullptr, 3), 0, 0},
      {"attr of the wrong type", item("broken", json::array(), 3), 0, 0},
      {"non-numeric values skipped", item({{"str", "9"}, {"agi", 2}}, {{"hp", nullptr}}, 0), 2, 2},
      {"not a record", json(nullptr), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CalEquipScore(c.record), c.score) << c.name;
    EXPECT_EQ(CalEquipScoreForZero(c.record), c.zeroScore) << c.name;
  }
}

TEST(EquipScore, SetGradeAndScoreRecomputesBothFromTheRecord) {
  json e = item({{"damage", 100}}, {{"str", 4}, {"agi", 3}}, 6);
  // Strengthening prefers a stored grade, so the grade has to be replaced before the score is
  // computed: with 1 kept, strengthen 6 would give 13 percent instead of 39.
  e["grade"] = 1;  // stale
  e["score"] = 0;
  setEquipGradeAndScore(e);
  EXPECT_EQ(e["grade"], 3);
  EXPECT_EQ(e["score"], 223);
  EXPECT_EQ(recordScore(e), 223);

  json plain = {{"attr", {{"hp", 45}}}};
  setEquipGradeAndScore(plain);
  EXPECT_EQ(plain["grade"], 1);
  EXPECT_EQ(plain["score"], 5);

  // Indexing a json array with a text key throws, so a value that is no object has to be left
  // alone before any write.
  json notARecord = json::array();
  setEquipGradeAndScore(notARecord);
  EXPECT_EQ(notARecord, json::array());
}

struct FightCase {
  const char* name;
  double level;
  AttrTable attr;
  double fight;
};

// `levels` fills the bonus level counters only; bonus values have to be set by the caller, as the
// next test does for hp.
AttrTable with(std::initializer_list<std::pair<BasicAttr, double>> basic,
               std::initializer_list<std::pair<MasterAttr, double>> levels = {}) {
  AttrTable a;
  for (auto [k, v] : basic) a[k] = v;
  for (auto [k, v] : levels) a.bonusLevel(k) = v;
  return a;
}

TEST(FightNum, FormulaTermByTerm) {
  using B = BasicAttr;
  using M = MasterAttr;
  AttrTable onlyMainAndBonus = with({{B::str, 1000}, {B::agi, 1000}, {B::int_, 1000}, {B::sta, 1000}});
  onlyMainAndBonus.bonus(M::hp) = 5;
  onlyMainAndBonus.bonusLevel(M::hp) = 5;
  // The whole character sums hp 28 + mp 7.82 + damage 6 + pr 30 + mr 14 + crit 16 + hit 98 + dodge
  // 5 x 4 + tough 28 = 247.82, rounded up to 248. In the life-steal row the factor is 0.15213 x 20
  // - 1.5 + 8 x 0.06 = 2.0226, so 100 damage gives 203.
  const FightCase cases[] = {
      {"hp 100 at level 1", 1, with({{B::hp, 100}}), 10},
      {"dodge weighs 5", 1, with({{B::hp, 100}, {B::dodge, 1}}), 15},
      {"below level 11 the damage factor is 0.1", 10, with({{B::damage, 100}}), 10},
      {"level 11: 0.15213 x 11 - 1.5 = 0.17343", 11, with({{B::damage, 100}}), 18},
      {"life-steal counter adds 0.06 a level", 20, with({{B::damage, 100}}, {{M::lifesteal, 8}}), 203},
      {"mp at level 10: 0.168 - 0.0116", 10, with({{B::mp, 100}}), 16},
      {"armour with shake-off counter", 1, with({{B::armor, 10}}, {{M::odebuff, 5}}), 14},
      {"pr with return counter", 1, with({{B::pr, 10}}, {{M::ret, 1}}), 11},
      {"mr with magic penetration counter", 1, with({{B::mr, 10}}, {{M::mrp, 1}}), 11},
      {"crit with critical damage counter", 1, with({{B::crit, 10}}, {{M::critdamage, 1}}), 11},
      {"tough with regeneration counter", 1, with({{B::tough, 10}}, {{M::hr, 1}}), 11},
      {"hit with the aura's armour penetration", 1, with({{B::hit, 100}}, {{M::arp, 3.75}}), 130},
      // 1 + 0.3 + 0.1 is 1.4000000000000001 in double: 14.000000000000002 rounds up to 15.
      {"hit with both penetration counters", 1, with({{B::hit, 10}}, {{M::arp, 3.75}, {M::prp, 1.25}}), 15},
      {"main attributes and bonus values do not enter", 30, onlyMainAndBonus, 0},
      // The sect-1 level-10 player of the fixture without equipment (see user_attr_test).
      {"a whole character", 10,
       with({{B::hp, 280},
             {B::mp, 50},
             {B::damage, 60},
             {B::pr, 30},
             {B::mr, 14},
             {B::crit, 16},
             {B::hit, 98},
             {B::dodge, 4},
             {B::tough, 28}}),
       248},
  };
  for (const auto& c : cases) EXPECT_EQ(CalFightNum(c.attr, c.level), c.fight) << c.name;
}

}  // namespace
