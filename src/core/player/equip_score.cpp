#include "core/player/equip_score.h"

#include <algorithm>
#include <cmath>

#include "core/net/json_access.h"

using nlohmann::json;

double getEquipGrade(const json& e) {
  const json* extra = jsonx::member(e, "extra");
  if (!extra || !extra->is_object()) return 1;
  return 1 + static_cast<double>(extra->size());
}

double recordGrade(const json& e) {
  if (auto g = jsonx::number(e, "grade")) return *g;
  return getEquipGrade(e);
}

double strengthPercent(double strengthen, double grade) {
  double level = std::floor(strengthen);
  if (!(level >= 1)) return 0;
  // The sum in closed form, so a corrupt strengthen level cannot stall the client in a loop. Every level adds
  // grade x (1 + ceil(i / 5)); with q full blocks of five and r levels beyond, the ceil terms sum to
  // 5 x q(q+1)/2 + r x (q+1). All terms are whole numbers, so the double result equals the term-by-term sum.
  double q = std::floor(level / 5);
  double r = level - 5 * q;
  double ceilSum = 5 * q * (q + 1) / 2 + r * (q + 1);
  return grade * (level + ceilSum);
}

double getStrengthPercent(const json& e) { return strengthPercent(jsonx::numberOr(e, "strengthen", 0), recordGrade(e)); }

namespace {

double scoreWith(const json& e, double percent) {
  if (!e.is_object()) return 0;
  double score = 0;
  const json& extra = jsonx::objectOrEmpty(e, "extra");
  for (const auto& v : extra) {
    if (v.is_number()) score += 2 * v.get<double>();
  }
  const json& attr = jsonx::objectOrEmpty(e, "attr");
  for (auto it = attr.begin(); it != attr.end(); ++it) {
    if (!it->is_number()) continue;
    double w = std::ceil(it->get<double>() * (1 + percent / 100));
    const std::string& k = it.key();
    if (k == "damage") {
      score += std::ceil(w * 1.5);
    } else if (k == "hp" || k == "mp") {
      score += std::ceil(w * 0.1);
    } else {
      score += w;
    }
  }
  return score;
}

}  // namespace

double CalEquipScore(const json& e) { return scoreWith(e, getStrengthPercent(e)); }

double CalEquipScoreForZero(const json& e) { return scoreWith(e, 0); }

double recordScore(const json& e) {
  if (auto s = jsonx::number(e, "score")) return *s;
  return CalEquipScore(e);
}

void setEquipGradeAndScore(json& e) {
  if (!e.is_object()) return;
  e["grade"] = getEquipGrade(e);
  e["score"] = CalEquipScore(e);
}

double CalFightNum(const AttrTable& a, double level) {
  using B = BasicAttr;
  using M = MasterAttr;
  const double L = level;
  // One term per line, summed in this order.
  // clang-format off
  double f = a[B::hp] * 0.1
           + a[B::mp] * (0.0168 * L - 0.0116)
           + a[B::damage] * (std::max(0.1, 0.15213 * L - 1.5) + a.bonusLevel(M::lifesteal) * 0.06)
           + a[B::armor] * (1 + a.bonusLevel(M::odebuff) * 0.08)
           + a[B::pr] * (1 + a.bonusLevel(M::ret) * 0.08)
           + a[B::mr] * (1 + a.bonusLevel(M::mrp) * 0.08)
           + a[B::crit] * (1 + a.bonusLevel(M::critdamage) * 0.08)
           + a[B::hit] * (1 + a.bonusLevel(M::arp) * 0.08 + a.bonusLevel(M::prp) * 0.08)
           + a[B::dodge] * 5
           + a[B::tough] * (1 + a.bonusLevel(M::hr) * 0.08);
  // clang-format on
  return std::ceil(f);
}
