#include "core/data/game_data.h"

#include <bit>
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

namespace {
std::uint64_t gNextRevision = 0;
}  // namespace

std::size_t GameIdHash::operator()(double id) const noexcept {
  std::uint64_t z = std::bit_cast<std::uint64_t>(id == 0 ? 0.0 : id);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::size_t>(z ^ (z >> 31));
}

void GameData::setGameDataTable(nlohmann::json document) {
  infoTable_ = std::move(document);
  revision_ = ++gNextRevision;
  propIndex_.clear();
  unknownProps_.clear();
  wingsByLevelRole_ = indexByPair(table("wings"), "lv", "role");
  heroByTypeId_ = indexByPair(table("hero"), "htype", "id");
  heroByTypeRole_ = indexByPair(table("hero"), "htype", "role");
  const json* props = table("prop");
  if (!props) return;
  propIndex_.reserve(props->size());
  // Finding a row's id walks a few of its members, and with a table larger than the cache each step waits on
  // memory. The reader made each row's members together and the rows one after another, so the memory from one
  // row's start to the next row's start holds that row: it is asked for a few rows ahead, which turns the waits
  // into one sweep. (Only a hint: rows made elsewhere just go unfetched.)
  constexpr std::size_t kAhead = 3, kMaxRowBytes = 4096;
  auto rowStart = [props](std::size_t i) {
    return reinterpret_cast<std::uintptr_t>((*props)[i].get_ptr<const json::object_t*>());
  };
  for (std::size_t i = 0; i < props->size(); ++i) {
    if (i + kAhead + 1 < props->size()) {
      const std::uintptr_t from = rowStart(i + kAhead), to = rowStart(i + kAhead + 1);
      if (from != 0 && to > from && to - from <= kMaxRowBytes)
        for (std::uintptr_t a = from; a < to; a += 64) __builtin_prefetch(reinterpret_cast<const void*>(a));
    }
    const json& row = (*props)[i];
    if (!row.is_object()) continue;
    auto it = row.find("id");
    if (it == row.end() || !it->is_number()) continue;
    // A repeated id still names its first row (and costs no entry made and thrown away).
    propIndex_.try_emplace(it->get<double>(), i);
  }
}

GameData::PairIndex GameData::indexByPair(const json* rows, const char* first, const char* second) {
  PairIndex index;
  if (!rows) return index;
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const json& row = (*rows)[i];
    if (!row.is_object()) continue;
    auto a = row.find(first), b = row.find(second);
    if (a == row.end() || b == row.end() || !a->is_number() || !b->is_number()) continue;
    // emplace keeps an existing entry: the first matching row wins, as a scan finds it.
    index.emplace(std::make_pair(a->get<double>(), b->get<double>()), i);
  }
  return index;
}

const json* GameData::rowByPair(const PairIndex& index, const std::string& name, double first, double second) const {
  const json* t = table(name);
  // NaN equals no row (and has no place in the index's order).
  if (!t || std::isnan(first) || std::isnan(second)) return nullptr;
  auto it = index.find({first, second});
  return it == index.end() ? nullptr : &(*t)[it->second];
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

const json* GameData::getUserRoleData(double role) const { return rowByPair(heroByTypeRole_, "hero", 1, role); }

const json* GameData::getHeroRoleData(double id) const { return rowByPair(heroByTypeId_, "hero", 2, id); }

const json* GameData::getWingsByLevelAndRole(double level, double role) const {
  return rowByPair(wingsByLevelRole_, "wings", level, role);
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

namespace {

// Each allocation is counted with the allocator's own bookkeeping; a value's 16 bytes belong to its container.
constexpr std::size_t kPerAllocation = 16;

std::size_t heldBy(const json& v) {
  switch (v.type()) {
    case json::value_t::object: {
      std::size_t n = sizeof(json::object_t) + kPerAllocation;
      for (auto it = v.begin(); it != v.end(); ++it) {
        // A map node: its links, the key and the value.
        n += 32 + sizeof(std::string) + sizeof(json) + kPerAllocation;
        if (it.key().capacity() > 15) n += it.key().capacity() + 1 + kPerAllocation;
        n += heldBy(*it);
      }
      return n;
    }
    case json::value_t::array: {
      const auto& items = v.get_ref<const json::array_t&>();
      std::size_t n = sizeof(json::array_t) + items.capacity() * sizeof(json) + 2 * kPerAllocation;
      for (const json& item : items) n += heldBy(item);
      return n;
    }
    case json::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      return sizeof(std::string) + kPerAllocation + (s.capacity() > 15 ? s.capacity() + 1 + kPerAllocation : 0);
    }
    default:
      return 0;
  }
}

}  // namespace

std::size_t GameData::approximateBytes() const {
  return sizeof(json) + heldBy(infoTable_) + propIndex_.size() * (sizeof(double) + sizeof(std::size_t) + 32);
}

json GameData::decodeDocument(std::string_view text) {
  std::string why;
  std::optional<json> doc = engine::decodeServerData(text, engine::ServerDataFormat::Json, &why);
  if (!doc) throw std::runtime_error("game data undecodable: " + why);
  return std::move(*doc);
}
