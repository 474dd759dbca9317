#pragma once
// The static game-data document (`GameData.infoTable`): every rule and item definition the client reads, one JSON
// object of tables, decoded once per run by the loading step and left unchanged until the next reset.
//
// Lookups return a pointer into the document, or nullptr when nothing matches; the caller decides what a missing
// row means. Ids and levels are game numbers (double); a row matches only when its field is a number equal to the
// argument. Linear lookups keep the first-match rule: with duplicate ids the earliest row wins.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <map>
#include <unordered_map>
#include <utility>
#include <unordered_set>

// The hash of a game id (a whole number held in a double): its bits, mixed, rather than its bytes hashed one by
// one. 0 and -0 are one key, as they compare equal.
struct GameIdHash {
  std::size_t operator()(double id) const noexcept;
};

class GameData {
 public:
  // Decodes the document's JSON text into the same value that nlohmann::json::parse gives (numbers, strings,
  // last of repeated keys), about twice as fast, which keeps the loading step short on a large document.
  // Malformed text throws std::runtime_error with the byte offset, so the start stops with a script error.
  static nlohmann::json decodeDocument(std::string_view text);

  // Keeps the decoded document and indexes the prop table (id -> first row), so getPropDataTable is O(1).
  void setGameDataTable(nlohmann::json document);
  // The whole document (JSON null before the loading step); callers index its tables directly.
  const nlohmann::json& getGameDataTable() const { return infoTable_; }
  bool loaded() const { return infoTable_.is_object(); }
  // Changes with every document handed over (and differs between GameData objects), so what is derived from the
  // document can be kept until it changes.
  std::uint64_t revision() const { return revision_; }
  // About how much memory the document and its indexes take (the resident-size report).
  std::size_t approximateBytes() const;

  // First `prop` row with that id. A missing row is logged as "prop not found <id>", once per id.
  const nlohmann::json* getPropDataTable(double id) const;
  // The same for an id taken from a reply: null, absent or not a number is logged and yields none.
  const nlohmann::json* getPropDataTable(const nlohmann::json& id) const;
  // First `prop` row whose place, ptype and level all equal the arguments.
  const nlohmann::json* getPropDataTableByLevel(double place, double ptype, double level) const;

  // Row id-1000 of `pass` (1001 is the first stage).
  const nlohmann::json* getPass(double id) const;
  // Bisection by `id` over the tables sorted by ascending id.
  const nlohmann::json* getMonster(double id) const;
  const nlohmann::json* getSkill(double id) const;
  const nlohmann::json* getFamilyBoss(double id) const;

  // `hero`: first row with that id / with htype 1 and that role / with htype 2 and that id (the last two through
  // indexes made with the document).
  const nlohmann::json* getRoleDataById(double id) const;
  const nlohmann::json* getUserRoleData(double role) const;
  const nlohmann::json* getHeroRoleData(double id) const;

  // First `wings` row with that lv and role, through an index made with the document.
  const nlohmann::json* getWingsByLevelAndRole(double level, double role) const;
  const nlohmann::json* getStoneUpGradeByLevel(double level) const;
  // The member "role_<role>" of `hero_star`: the star rows of that companion role.
  const nlohmann::json* getHeroStarTable(double role) const;
  const nlohmann::json* getQuest(double id) const;
  const nlohmann::json* getMainTask(double id) const;

  // Row `index` (counted from 1) of an array table, as the tables keyed by position are read (vip row v+1 for VIP
  // level v, exp row L for level L, union row L, skill_upgrade row L, vipgift, vip_benefit). None when the table
  // is absent, the index is not a whole number or it lies outside the rows.
  const nlohmann::json* getTableRow(const std::string& table, double index) const;
  // The `consume` row that prices the next purchase after `todayCount` purchases today (row todayCount+1);
  // none means the daily limit is reached.
  const nlohmann::json* getConsumeRow(double todayCount) const;

  // First row of an array table whose `field` is a number equal to `value`; the building block of the lookups
  // above, for the tables that have no named lookup.
  const nlohmann::json* findFirst(const std::string& table, const std::string& field, double value) const;
  // Bisection by `id` exactly as the game does it (rounded-up middle probe), for tables sorted by ascending id.
  const nlohmann::json* bisectById(const std::string& table, double id) const;

 private:
  const nlohmann::json* table(const std::string& name) const;

  nlohmann::json infoTable_;
  std::uint64_t revision_ = 0;
  std::unordered_map<double, std::size_t, GameIdHash> propIndex_;
  // First row of a table by two number fields, for the lookups that every attribute computation makes.
  using PairIndex = std::map<std::pair<double, double>, std::size_t>;
  static PairIndex indexByPair(const nlohmann::json* rows, const char* first, const char* second);
  const nlohmann::json* rowByPair(const PairIndex& index, const std::string& table, double first, double second) const;
  PairIndex wingsByLevelRole_;  // wings: (lv, role)
  PairIndex heroByTypeId_;      // hero: (htype, id)
  PairIndex heroByTypeRole_;    // hero: (htype, role)
  mutable std::unordered_set<double, GameIdHash> unknownProps_;
};
