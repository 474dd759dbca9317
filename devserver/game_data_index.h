#pragma once
// The servers' read-only view of the game-data document `jsonconf` that the client ships: the few lookups that
// the player document and the stage fights need. Every lookup answers none for a missing row, so the servers
// still run (with plain defaults) on a document that lacks a table.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class GameDataIndex {
 public:
  GameDataIndex() = default;
  explicit GameDataIndex(nlohmann::json document);
  // Reads <resources>/jsonconf; an empty index (and the reason) when it is missing or does not decode.
  static GameDataIndex fromResources(const std::string& resourcesDir, std::string* error);

  bool loaded() const { return document_.is_object() && !document_.empty(); }
  const nlohmann::json& document() const { return document_; }

  const nlohmann::json* prop(int id) const;
  const nlohmann::json* pass(int id) const;  // row id - 1000 of `pass`
  const nlohmann::json* monster(int id) const;
  const nlohmann::json* playerRole(int role) const;       // the `hero` row of htype 1 and that role
  std::vector<const nlohmann::json*> companions() const;  // the `hero` rows of htype 2, in table order
  std::vector<int> monstersOfPass(int passId) const;      // ordinary monsters of a stage, in id order
  std::vector<const nlohmann::json*> skillsOfRole(int role, int level) const;  // learnable at that level
  // Experience needed to leave a level; none at the top level or past the table.
  std::optional<double> expToLeave(int level) const;
  int firstPassId() const;
  int lastPassId() const;
  // Equipment rows (`ptype` 7) for a place at most this level, wearable by the role (0 = any).
  std::vector<const nlohmann::json*> equipmentUpTo(int level, int role) const;
  const nlohmann::json& table(const std::string& name) const;

 private:
  nlohmann::json document_ = nlohmann::json::object();
  std::map<int, size_t> propById_;  // first row of each id
  std::map<int, size_t> monsterById_;
};

// Small accessors over the game's JSON numbers, which may come as integers or doubles.
double num(const nlohmann::json& object, const char* key, double fallback = 0);
int inum(const nlohmann::json& object, const char* key, int fallback = 0);

}  // namespace devserver
