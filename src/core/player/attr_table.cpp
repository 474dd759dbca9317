/*
 * Looks attributes up by name, exports them as JSON and adds JSON maps into them. Names are
 * resolved to array positions by the key indexes, and unknown ones are ignored or read as 0.
 */
#include "core/player/attr_table.h"

#include <string>

double AttrTable::value(std::string_view key) const {
  auto k = basicAttrByKey(key);
  return k ? (*this)[*k] : 0;
}

double AttrTable::masterValue(std::string_view key) const {
  // The whole key is tried first, then the key without its suffix: "hplevel" is no bonus key, so
  // "hp" is looked up and its counter returned. A bare "level" gives 0.
  if (auto k = masterAttrByKey(key)) return bonus(*k);
  constexpr std::string_view suffix = "level";
  if (key.size() > suffix.size() && key.substr(key.size() - suffix.size()) == suffix) {
    if (auto k = masterAttrByKey(key.substr(0, key.size() - suffix.size()))) return bonusLevel(*k);
  }
  return 0;
}

nlohmann::json AttrTable::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  for (std::size_t i = 0; i < kBasicAttrCount; ++i) out[std::string(kBasicAttrKeys[i])] = basic[i];
  nlohmann::json m = nlohmann::json::object();
  for (std::size_t i = 0; i < kMasterAttrCount; ++i) {
    std::string key(kMasterAttrKeys[i]);
    m[key] = master[i];
    m[key + "level"] = masterLevel[i];
  }
  out["masterAttr"] = std::move(m);
  return out;
}

void AttrTableMerge(AttrTable& target, const nlohmann::json& source) {
  if (!source.is_object()) return;
  for (auto it = source.begin(); it != source.end(); ++it) {
    // Also skips a nested "masterAttr" map, so merging a toJson result adds its basic values only.
    if (!it->is_number()) continue;
    if (auto k = basicAttrByKey(it.key())) target[*k] += it->get<double>();
  }
}

void AttrTableMerge(AttrTable& target, const nlohmann::json& source, double count) {
  if (!source.is_object()) return;
  for (auto it = source.begin(); it != source.end(); ++it) {
    if (!it->is_number()) continue;
    if (auto k = masterAttrByKey(it.key())) {
      // With count 3, a source {"hp": 2} adds 6 to the hp bonus and 3 to its counter.
      target.bonus(*k) += it->get<double>() * count;
      target.bonusLevel(*k) += count;
    }
  }
}
