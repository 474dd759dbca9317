#pragma once
// The numbers that rate equipment and characters: an item's grade and strengthen percent, its equipment score
// (which sorts and compares items), and the fight number that sums up a character's final attributes and opens
// features. All arithmetic is double precision in the order the game defines, rounding only where it rounds,
// so the client shows the same numbers the server's tables were tuned with.
#include <nlohmann/json.hpp>

#include "core/player/attr_table.h"

// 1 plus the number of entries of the item's `extra` map (1 when it is absent, null or not a map).
double getEquipGrade(const nlohmann::json& e);
// The item's cached `grade` when it has one, else getEquipGrade.
double recordGrade(const nlohmann::json& e);

// P = sum over i = 1..strengthen of grade x (1 + ceil(i / 5)); 0 for strengthen 0 or less.
double getStrengthPercent(const nlohmann::json& e);
// The same for a strengthen level and grade already read from the record.
double strengthPercent(double strengthen, double grade);

// Twice the sum of the `extra` values plus, per `attr` entry, w = ceil(v x (1 + P / 100)) weighted: damage
// ceil(w x 1.5), hp and mp ceil(w x 0.1), others w. 0 for anything that is not a record.
double CalEquipScore(const nlohmann::json& e);
// The same score as if the item were not strengthened (P = 0); better-equipment checks compare these.
double CalEquipScoreForZero(const nlohmann::json& e);
// The item's cached `score` when it has one, else CalEquipScore.
double recordScore(const nlohmann::json& e);

// Sets e.grade, then e.score (which uses that grade). Does nothing to a value that is not a record.
void setEquipGradeAndScore(nlohmann::json& e);

// The fight number of final attributes `a` at level `level` (the player's level, for companions too).
double CalFightNum(const AttrTable& a, double level);
