/*
 * Changes the player's skill sets, skill levels and the companion that fights, directly in the
 * account's document. companionRequest chooses one of three handlers by interface name; they read
 * class and level from `info`, look up rows in the game data and answer an envelope. The checks
 * come before the first change to skills, books or status, so a refused request leaves those as
 * they were.
 */
#include "devserver/companions_service.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr std::array<int, 4> kSlotLevels = {5, 15, 25, 35};
// Matched to a companion's position in the game data's list, not to its id.
constexpr std::array<int, 3> kCompanionLevels = {15, 20, 25};

int openSlots(int level) {
  int n = 0;
  for (int at : kSlotLevels) n += level >= at ? 1 : 0;
  return n;
}

// Indexing by key creates a missing entry as null, which is then replaced by an empty object, so
// the result can be read and written at once.
json& info(json& document) {
  json& i = document["info"];
  if (!i.is_object()) i = json::object();
  return i;
}

json& list(json& parent, const char* key) {
  json& l = parent[key];
  if (!l.is_array()) l = json::array();
  return l;
}

const json* skillRow(const GameDataIndex& data, int64_t id) {
  for (const json& row : data.table("skill"))
    if (row.is_object() && inum(row, "id") == id) return &row;
  return nullptr;
}

// The pointer leads into the "skill" array and is lost once that array grows.
json* skillRecord(json& document, int64_t id) {
  for (json& r : list(document, "skill"))
    if (r.is_object() && inum(r, "id") == id) return &r;
  return nullptr;
}

json setSkills(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> set = formInteger(form, "t");
  const std::optional<std::string> text = formValue(form, "s");
  if (!set || (*set != 1 && *set != 2) || !text) return envelope(codes::kBadParameter, "t");
  json& self = info(account.document);
  const int role = inum(self, "role"), level = inum(self, "level", 1);
  json ids = json::array();
  std::vector<int64_t> seen;
  size_t from = 0;
  // An empty text skips the loop and so stores an empty set. A comma at the very end also ends the
  // loop without a further part, which is why it is tested separately below.
  while (from < text->size()) {
    size_t comma = text->find(',', from);
    if (comma == std::string::npos) comma = text->size();
    const std::optional<int64_t> id = parseInteger(text->substr(from, comma - from));
    if (!id) return envelope(codes::kBadParameter, "s");
    const json* row = skillRow(data, *id);
    if (!row || inum(*row, "role") != role) return envelope(companion_codes::kNotYourSkill, "class");
    if (inum(*row, "level") > level) return envelope(companion_codes::kSkillLocked, "level");
    if (std::find(seen.begin(), seen.end(), *id) != seen.end()) return envelope(companion_codes::kTooManySkills, "twice");
    seen.push_back(*id);
    ids.push_back(*id);
    from = comma + 1;
  }
  if (!text->empty() && text->back() == ',') return envelope(codes::kBadParameter, "s");
  // At level 15 two slots are open, so a third skill is refused even when the class and level of
  // each one fit.
  if (static_cast<int>(ids.size()) > openSlots(level)) return envelope(companion_codes::kTooManySkills, "slots");
  self[*set == 1 ? "pve_skill" : "pvp_skill"] = ids;
  return envelope(codes::kOk, "ok", {{"t", *set}, {"s", ids}});
}

double bookCount(const json& document) {
  double n = 0;
  if (!document.contains("bag_prop") || !document["bag_prop"].is_array()) return 0;
  for (const json& stack : document["bag_prop"])
    if (stack.is_object() && inum(stack, "prop_id") == kSkillBookId) n += num(stack, "amount");
  return n;
}

// Takes n books from the stacks in list order; an emptied stack leaves the bag.
void takeBooks(json& document, double n) {
  json& bag = list(document, "bag_prop");
  // The index moves on only past a stack that stays, because erasing one shifts the next into its
  // place. Taking 4 from stacks of 3 and 5 removes the first and leaves 4 in the second.
  for (size_t i = 0; i < bag.size() && n > 0;) {
    json& stack = bag[i];
    if (!stack.is_object() || inum(stack, "prop_id") != kSkillBookId) {
      ++i;
      continue;
    }
    const double take = std::min(n, num(stack, "amount"));
    stack["amount"] = num(stack, "amount") - take;
    n -= take;
    if (num(stack, "amount") <= 0) {
      bag.erase(bag.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

json levelSkill(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> id = formInteger(form, "id");
  if (!id) return envelope(codes::kBadParameter, "id");
  json& self = info(account.document);
  const int role = inum(self, "role"), level = inum(self, "level", 1);
  const json* row = skillRow(data, *id);
  if (!row || inum(*row, "role") != role) return envelope(companion_codes::kNotYourSkill, "class");
  if (inum(*row, "level") > level) return envelope(companion_codes::kSkillLocked, "level");
  if (inum(*row, "levelup") != 1) return envelope(companion_codes::kCannotLevel, "fixed");
  json* record = skillRecord(account.document, *id);
  // A skill without a record counts as level 1; its record is written only once the books are
  // paid.
  const int current = record ? inum(*record, "level", 1) : 1;
  if (current >= level) return envelope(companion_codes::kSkillAtLevel, "level");
  const json& costs = data.table("skill_upgrade");
  if (current < 1 || static_cast<size_t>(current) > costs.size()) return envelope(companion_codes::kCannotLevel, "table");
  // The row for the present level holds the price of the next: going from 3 to 4 reads row 2.
  const double cost = num(costs[static_cast<size_t>(current - 1)], "num");
  if (bookCount(account.document) < cost) return envelope(companion_codes::kNoBooks, "books");
  // Only "bag_prop" changes here, so the record pointer into "skill" stays valid.
  takeBooks(account.document, cost);
  if (!record) {
    list(account.document, "skill").push_back({{"id", *id}, {"level", 1}, {"master", 0}});
    // Taken anew from the array, since the lookup found nothing to point at.
    record = &account.document["skill"].back();
  }
  (*record)["level"] = current + 1;
  return envelope(codes::kOk, "ok", {{"use_num", cost}, {"skill", *record}});
}

json companionStatus(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> hero = formInteger(form, "hero");
  const std::optional<int64_t> status = formInteger(form, "status");
  if (!hero || !status || (*status != 0 && *status != 1)) return envelope(codes::kBadParameter, "hero");
  const std::vector<const json*> rows = data.companions();
  std::optional<size_t> index;
  for (size_t i = 0; i < rows.size(); ++i)
    if (inum(*rows[i], "id") == *hero) index = i;
  json& heroes = list(account.document, "hero");
  json* record = nullptr;
  for (json& h : heroes)
    if (h.is_object() && inum(h, "id") == *hero) record = &h;
  // The companion must be both in the game data and among the account's own.
  if (!index || !record) return envelope(companion_codes::kNoSuchCompanion, "hero");
  const int level = inum(info(account.document), "level", 1);
  if (*index < kCompanionLevels.size() && level < kCompanionLevels[*index])
    return envelope(companion_codes::kCompanionLocked, "level");
  // Clearing the others first keeps at most one companion fighting. A request for status 0 touches
  // only the named one.
  if (*status == 1) {
    for (json& h : heroes)
      if (h.is_object()) h["status"] = 0;
  }
  (*record)["status"] = *status;
  return envelope(codes::kOk, "ok", {{"hero", *hero}, {"status", *status}});
}

}  // namespace

// Lists the names companionRequest can answer; keep the two in step.
bool isCompanionInterface(const std::string& interfaceName) {
  return interfaceName == "hero/skill" || interfaceName == "skill/levelup" || interfaceName == "hire/status";
}

json companionRequest(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                      const SignedForm& form) {
  if (interfaceName == "hero/skill") return setSkills(account, data, form);
  if (interfaceName == "skill/levelup") return levelSkill(account, data, form);
  // Reached for any name not matched above, so callers must first ask isCompanionInterface.
  return companionStatus(account, data, form);
}

}  // namespace devserver
