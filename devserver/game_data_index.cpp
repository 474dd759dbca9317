/*
 * Answers lookups over one parsed JSON document by row id, position or field value. The
 * constructor fills the id maps once, and later calls hand out pointers and references into the
 * stored document, so those are good only while that document lives. Lookups go through table(),
 * which turns a missing or non-array table into an empty one, so loops over it simply find
 * nothing.
 */
#include "devserver/game_data_index.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace devserver {

using nlohmann::json;

// The fallback covers a non-object, an absent key and a value of another type, so the text "5"
// also reads as the fallback.
double num(const json& object, const char* key, double fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fallback;
  return it->get<double>();
}

// Rounds to the nearest whole number instead of cutting off: 6.9999 gives 7, where a plain cast
// would give 6.
int inum(const json& object, const char* key, int fallback) {
  return static_cast<int>(std::llround(num(object, key, fallback)));
}

GameDataIndex::GameDataIndex(json document) : document_(std::move(document)) {
  if (!document_.is_object()) document_ = json::object();
  const json& props = table("prop");
  // emplace keeps the first row when an id repeats, and a row without an id is filed under 0.
  for (size_t i = 0; i < props.size(); ++i) propById_.emplace(inum(props[i], "id"), i);
  const json& monsters = table("monster");
  for (size_t i = 0; i < monsters.size(); ++i) monsterById_.emplace(inum(monsters[i], "id"), i);
}

GameDataIndex GameDataIndex::fromResources(const std::string& resourcesDir, std::string* error) {
  std::string path = resourcesDir + "/jsonconf";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "no game data at " + path;
    return GameDataIndex();
  }
  std::stringstream text;
  text << in.rdbuf();
  // The false argument turns parse exceptions off, so bad text comes back as a discarded value and
  // is reported through error.
  json document = json::parse(text.str(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    if (error) *error = path + " is not a JSON object";
    return GameDataIndex();
  }
  return GameDataIndex(std::move(document));
}

const json& GameDataIndex::table(const std::string& name) const {
  // Static, because callers receive a reference that must outlive this call.
  static const json kEmpty = json::array();
  auto it = document_.find(name);
  if (it == document_.end() || !it->is_array()) return kEmpty;
  return *it;
}

const json* GameDataIndex::prop(int id) const {
  auto it = propById_.find(id);
  return it == propById_.end() ? nullptr : &table("prop")[it->second];
}

const json* GameDataIndex::pass(int id) const {
  const json& passes = table("pass");
  // Stages are found by position, not by their id field: 1001 is row 1 and so index 0, while 1000
  // gives row 0 and none.
  int row = id - 1000;
  if (row < 1 || static_cast<size_t>(row) > passes.size()) return nullptr;
  return &passes[static_cast<size_t>(row - 1)];
}

const json* GameDataIndex::monster(int id) const {
  auto it = monsterById_.find(id);
  return it == monsterById_.end() ? nullptr : &table("monster")[it->second];
}

const json* GameDataIndex::playerRole(int role) const {
  for (const json& row : table("hero")) {
    if (inum(row, "htype") == 1 && inum(row, "role") == role) return &row;
  }
  return nullptr;
}

std::vector<const json*> GameDataIndex::companions() const {
  std::vector<const json*> rows;
  for (const json& row : table("hero")) {
    if (inum(row, "htype") == 2) rows.push_back(&row);
  }
  return rows;
}

std::vector<int> GameDataIndex::monstersOfPass(int passId) const {
  std::vector<int> ids;
  for (const json& row : table("monster")) {
    if (inum(row, "pass_id") == passId) ids.push_back(inum(row, "id"));
  }
  return ids;
}

std::vector<const json*> GameDataIndex::skillsOfRole(int role, int level) const {
  std::vector<const json*> rows;
  for (const json& row : table("skill")) {
    // The level limit is inclusive, and a row without a level counts as level 0.
    if (inum(row, "role") == role && inum(row, "level") <= level) rows.push_back(&row);
  }
  return rows;
}

std::optional<double> GameDataIndex::expToLeave(int level) const {
  const json& rows = table("exp");
  // Levels start at 1, so level 1 reads index 0. A zero or missing exp also means there is no next
  // level.
  if (level < 1 || static_cast<size_t>(level) > rows.size()) return std::nullopt;
  double needed = num(rows[static_cast<size_t>(level - 1)], "exp", 0);
  if (needed <= 0) return std::nullopt;
  return needed;
}

int GameDataIndex::firstPassId() const { return table("pass").empty() ? 1001 : inum(table("pass")[0], "id", 1001); }

// Counts rows to match the positional rule of pass(): 40 rows make 1040 the last stage.
int GameDataIndex::lastPassId() const {
  const json& passes = table("pass");
  return passes.empty() ? 1001 : 1000 + static_cast<int>(passes.size());
}

std::vector<const json*> GameDataIndex::equipmentUpTo(int level, int role) const {
  std::vector<const json*> rows;
  for (const json& row : table("prop")) {
    if (inum(row, "ptype") != 7) continue;
    if (inum(row, "level") > level) continue;
    // A row without a role reads as 0 and so fits every role.
    int rowRole = inum(row, "role");
    if (rowRole != 0 && rowRole != role) continue;
    rows.push_back(&row);
  }
  return rows;
}

}  // namespace devserver
