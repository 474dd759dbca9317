#include "core/data/game_data.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/data/constants.h"
#include "engine/net/server_data.h"
#include "engine/scene/log.h"

namespace {

using nlohmann::json;

// A field matches only when it is a number equal to the wanted value; texts or missing fields never do.
bool numberEquals(const json& row, const std::string& field, double value) {
  if (!row.is_object()) return false;
  auto it = row.find(field);
  return it != row.end() && it->is_number() && it->get<double>() == value;
}

}  // namespace

void GameData::setGameDataTable(nlohmann::json document) {
  infoTable_ = std::move(document);
  propIndex_.clear();
  unknownProps_.clear();
  const json* props = table("prop");
  if (!props) return;
  propIndex_.reserve(props->size());
  for (std::size_t i = 0; i < props->size(); ++i) {
    const json& row = (*props)[i];
    if (!row.is_object()) continue;
    auto it = row.find("id");
    if (it == row.end() || !it->is_number()) continue;
    // emplace keeps an existing entry, so a repeated id still names its first row.
    propIndex_.emplace(it->get<double>(), i);
  }
}

const json* GameData::table(const std::string& name) const {
  if (!infoTable_.is_object()) return nullptr;
  auto it = infoTable_.find(name);
  if (it == infoTable_.end() || !it->is_array()) return nullptr;
  return &*it;
}

const json* GameData::getPropDataTable(double id) const {
  auto it = propIndex_.find(id);
  if (it == propIndex_.end()) {
    // Once per id: a bag of icons for an id the document lacks would otherwise repeat it at every redraw.
    if (unknownProps_.insert(id).second) engine::logLine("prop not found " + formatGameNumber(id));
    return nullptr;
  }
  return &(*table("prop"))[it->second];
}

const json* GameData::getPropDataTable(const json& id) const {
  if (!id.is_number()) {
    engine::logLine("prop id absent");
    return nullptr;
  }
  return getPropDataTable(id.get<double>());
}

const json* GameData::getPropDataTableByLevel(double place, double ptype, double level) const {
  const json* props = table("prop");
  if (!props) return nullptr;
  for (const json& row : *props) {
    if (numberEquals(row, "place", place) && numberEquals(row, "ptype", ptype) && numberEquals(row, "level", level))
      return &row;
  }
  return nullptr;
}

const json* GameData::getTableRow(const std::string& name, double index) const {
  const json* t = table(name);
  if (!t || !(index >= 1) || index != std::floor(index) || index > static_cast<double>(t->size())) return nullptr;
  return &(*t)[static_cast<std::size_t>(index) - 1];
}

const json* GameData::getPass(double id) const { return getTableRow("pass", id - 1000); }

const json* GameData::getConsumeRow(double todayCount) const { return getTableRow("consume", todayCount + 1); }

const json* GameData::findFirst(const std::string& name, const std::string& field, double value) const {
  const json* t = table(name);
  if (!t) return nullptr;
  for (const json& row : *t) {
    if (numberEquals(row, field, value)) return &row;
  }
  return nullptr;
}

const json* GameData::bisectById(const std::string& name, double id) const {
  const json* t = table(name);
  if (!t || t->empty()) return nullptr;
  // Signed bounds: the upper one may drop below zero when the id is smaller than every row's.
  long long low = 0;
  long long high = static_cast<long long>(t->size()) - 1;
  while (low <= high) {
    long long mid = (low + high + 1) / 2;  // the rounded-up middle
    const json& row = (*t)[static_cast<std::size_t>(mid)];
    if (!row.is_object()) return nullptr;
    auto it = row.find("id");
    if (it == row.end() || !it->is_number()) return nullptr;  // an unsorted or broken table ends the search
    double probe = it->get<double>();
    if (id > probe) {
      low = mid + 1;
    } else if (id < probe) {
      high = mid - 1;
    } else {
      return &row;
    }
  }
  return nullptr;
}

const json* GameData::getMonster(double id) const { return bisectById("monster", id); }
const json* GameData::getSkill(double id) const { return bisectById("skill", id); }
const json* GameData::getFamilyBoss(double id) const { return bisectById("union_boss", id); }

const json* GameData::getRoleDataById(double id) const { return findFirst("hero", "id", id); }

const json* GameData::getUserRoleData(double role) const {
  const json* t = table("hero");
  if (!t) return nullptr;
  for (const json& row : *t) {
    if (numberEquals(row, "htype", 1) && numberEquals(row, "role", role)) return &row;
  }
  return nullptr;
}

const json* GameData::getHeroRoleData(double id) const {
  const json* t = table("hero");
  if (!t) return nullptr;
  for (const json& row : *t) {
    if (numberEquals(row, "htype", 2) && numberEquals(row, "id", id)) return &row;
  }
  return nullptr;
}

const json* GameData::getWingsByLevelAndRole(double level, double role) const {
  const json* t = table("wings");
  if (!t) return nullptr;
  for (const json& row : *t) {
    if (numberEquals(row, "lv", level) && numberEquals(row, "role", role)) return &row;
  }
  return nullptr;
}

const json* GameData::getStoneUpGradeByLevel(double level) const { return findFirst("stone_upgrade", "level", level); }

const json* GameData::getHeroStarTable(double role) const {
  if (!infoTable_.is_object()) return nullptr;
  auto stars = infoTable_.find("hero_star");
  if (stars == infoTable_.end() || !stars->is_object()) return nullptr;
  auto it = stars->find("role_" + formatGameNumber(role));
  return it == stars->end() ? nullptr : &*it;
}

const json* GameData::getQuest(double id) const { return findFirst("quest", "id", id); }
const json* GameData::getMainTask(double id) const { return findFirst("main_task", "id", id); }

json GameData::decodeDocument(std::string_view text) {
  std::string why;
  std::optional<json> doc = engine::decodeServerData(text, engine::ServerDataFormat::Json, &why);
  if (!doc) throw std::runtime_error("game data undecodable: " + why);
  return std::move(*doc);
}
