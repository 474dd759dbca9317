/*
 * Trains, re-skills, stars up and equips companions by changing the account's document in place.
 * companionGrowthRequest picks a handler by interface name, and the handler checks the request
 * against the document and the game data, takes the price, writes the result and answers with the
 * new values. Training spans two requests: train leaves its roll in account.growth.proposals, and
 * saveTraining moves it into the companion's record. Level, currencies and the day's counts are
 * shared through the document's `info` object. Payment comes after the last check that can refuse,
 * so a refusal costs the player nothing.
 */
#include "devserver/companion_growth_service.h"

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

constexpr std::array<const char*, 4> kTrainKeys = {"str", "int", "agi", "sta"};
// Indexed by the kind minus 2, because kind 1 is paid in gold: kind 3 costs kTrainCash[1], which
// is 60 cash.
constexpr std::array<double, 3> kTrainCash = {20, 60, 200};
// The roll of each kind: the change of one trained value lies within [low, high].
constexpr std::array<std::pair<int, int>, 4> kTrainRoll = {{{-6, 10}, {-4, 14}, {-2, 18}, {0, 24}}};
constexpr std::array<int, 4> kSlotLevels = {5, 15, 25, 35};
// Goes by a companion's position in the game data's list, not by its id; from the fourth companion
// on there is no level limit here.
constexpr std::array<int, 3> kCompanionLevels = {15, 20, 25};
constexpr std::array<int, 4> kPills = {100304, 100303, 100302, 100301};  // the order of "num="
constexpr int kStarMax = 10;
struct Merge {
  int input;
  double count;
  const char* field;
  double amount;
};
// The order matters: a step yields the input of the step after it, and the last step yields
// kTopPill.
constexpr std::array<Merge, 4> kMerges = {{{100300, 5, "gold", 50000},
                                           {100301, 3, "cash", 10},
                                           {100302, 3, "cash", 25},
                                           {100303, 3, "cash", 60}}};
constexpr int kTopPill = 100304;
// The star level needed and the price in gold, indexed by the request's auraIndex.
constexpr std::array<std::pair<int, double>, 3> kAuras = {{{3, 200000}, {6, 500000}, {10, 1500000}}};

// Returns the array under the key, first putting an empty one in place of a missing value or one
// of another type, so that callers can append at once. A parent that is no object is replaced as
// well, which drops what it held.
json& listIn(json& parent, const char* key) {
  if (!parent.is_object()) parent = json::object();
  if (!parent.contains(key) || !parent[key].is_array()) parent[key] = json::array();
  return parent[key];
}

json& objectIn(json& parent, const char* key) {
  if (!parent.is_object()) parent = json::object();
  if (!parent.contains(key) || !parent[key].is_object()) parent[key] = json::object();
  return parent[key];
}

// "a,b,c" as numbers; none when a part is no number. An empty text is an empty list.
std::optional<std::vector<int64_t>> numberList(const std::string& text) {
  std::vector<int64_t> out;
  if (text.empty()) return out;
  size_t from = 0;
  // The <= lets a text that ends in a comma yield one more, empty part for parseInteger to judge.
  // For "1,2" the parts start at 0 and 2, then from becomes 4, past the size of 3, and the loop
  // ends.
  while (from <= text.size()) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::optional<int64_t> n = parseInteger(text.substr(from, comma - from));
    if (!n) return std::nullopt;
    out.push_back(*n);
    from = comma + 1;
  }
  return out;
}

json& info(Account& account) { return objectIn(account.document, "info"); }
int level(Account& account) { return inum(info(account), "level", 1); }

// Counts the thresholds reached: level 20 has passed 5 and 15, so two slots are open.
int openSlots(int lv) {
  int n = 0;
  for (int at : kSlotLevels) n += lv >= at ? 1 : 0;
  return n;
}

// The companion's record and static row when it exists and is open at the player's level.
struct Companion {
  // Points into the document's "hero" array, so it is good only while that array neither grows nor
  // shrinks.
  json* record = nullptr;
  const json* row = nullptr;
};
std::optional<Companion> companion(Account& account, const GameDataIndex& data, std::optional<int64_t> id) {
  if (!id) return std::nullopt;
  const std::vector<const json*> rows = data.companions();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (inum(*rows[i], "id") != *id) continue;
    // A companion still closed at this level gives the same empty result as an unknown id, so the
    // handlers answer kNoCompanion for both.
    if (i < kCompanionLevels.size() && level(account) < kCompanionLevels[i]) return std::nullopt;
    for (json& h : listIn(account.document, "hero"))
      if (h.is_object() && inum(h, "id") == *id) return Companion{&h, rows[i]};
  }
  return std::nullopt;
}

// The VIP level is itself the row number. A level outside the table gives null, which train
// answers with a refusal and starUp treats as a quota of zero.
const json* vipRow(Account& account, const GameDataIndex& data) {
  const json& rows = data.table("vip");
  const int vip = inum(info(account), "vip");
  return vip >= 0 && static_cast<size_t>(vip) < rows.size() ? &rows[static_cast<size_t>(vip)] : nullptr;
}

// Takes the amount from a currency in `info`, or returns false and leaves it as it was. A balance
// equal to the amount is enough.
bool spendField(Account& account, const char* field, double amount) {
  json& self = info(account);
  if (num(self, field) < amount) return false;
  self[field] = num(self, field) - amount;
  return true;
}

json train(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> kind = formInteger(form, "type");
  const auto c = companion(account, data, formInteger(form, "hero"));
  if (!c) return envelope(growth_codes::kNoCompanion, "hero");
  if (!kind || *kind < 1 || *kind > 4) return envelope(codes::kBadParameter, "type");
  const json* vip = vipRow(account, data);
  // The row's hire_train is the highest kind that VIP level may use.
  if (!vip || inum(*vip, "hire_train") < *kind) return envelope(growth_codes::kVipKind, "vip");
  const int lv = level(account);
  const char* field = *kind == 1 ? "gold" : "cash";
  // Kind 1 at level 20 costs 20 * 500 = 10000 gold; the other kinds have a fixed cash price
  // whatever the level.
  const double price = *kind == 1 ? lv * kTrainSilverPerLevel : kTrainCash[static_cast<size_t>(*kind - 2)];
  if (!spendField(account, field, price)) return envelope(growth_codes::kNotEnough, field);
  Rng rng(account.growth.rng);
  const json& trained = c->record->contains("attr") ? (*c->record)["attr"] : json::object();
  const auto [low, high] = kTrainRoll[static_cast<size_t>(*kind - 1)];
  json proposal = json::object();
  for (const char* key : kTrainKeys) {
    const double value = num(trained, key) + rng.range(low, high);
    // Keeps the result between 0 and the level's cap. At level 20 the cap is 600, so 595 with a
    // roll of 10 is proposed as 600, not 605.
    proposal[key] = std::clamp(value, 0.0, lv * kTrainCapPerLevel);
  }
  // Only the proposal is written, the record keeps its old values. Training again before a save
  // rolls from those old values and replaces the earlier proposal.
  account.growth.proposals[std::to_string(inum(*c->record, "id"))] = proposal;
  return envelope(codes::kOk, "ok", {{"use_type", field}, {"use_num", price}, {"attr", proposal}});
}

json saveTraining(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const auto c = companion(account, data, formInteger(form, "hero"));
  if (!c) return envelope(growth_codes::kNoCompanion, "hero");
  const std::string key = std::to_string(inum(*c->record, "id"));
  json& proposals = account.growth.proposals;
  if (!proposals.is_object() || !proposals.contains(key)) return envelope(growth_codes::kNoProposal, "nothing to save");
  (*c->record)["attr"] = proposals[key];
  // Erased once stored, so the same roll cannot be saved twice; a repeated save is answered with
  // kNoProposal.
  proposals.erase(key);
  return envelope(codes::kOk, "ok", {{"attr", (*c->record)["attr"]}});
}

json refreshSkills(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const auto c = companion(account, data, formInteger(form, "hero"));
  if (!c) return envelope(growth_codes::kNoCompanion, "hero");
  const std::optional<std::vector<int64_t>> locks = numberList(formValue(form, "lock").value_or(""));
  if (!locks) return envelope(codes::kBadParameter, "lock");
  const int lv = level(account);
  if (lv < kSkillRefreshLevel) return envelope(growth_codes::kLevel, "level");
  json& skills = listIn(*c->record, "skill");
  std::vector<int64_t> seen;
  for (int64_t slot : *locks) {
    // Slots count from 1 in the request and from 0 in the list. The range is tested first, so that
    // the list is not indexed outside its bounds, and a slot holding null cannot be locked.
    const bool holds = slot >= 1 && static_cast<size_t>(slot) <= skills.size() && skills[static_cast<size_t>(slot - 1)].is_number();
    if (!holds || std::find(seen.begin(), seen.end(), slot) != seen.end()) return envelope(growth_codes::kAllLocked, "lock");
    seen.push_back(slot);
  }
  const int open = openSlots(lv);
  // At least one open slot must stay unlocked, or the player would pay for a refresh that draws
  // nothing.
  if (static_cast<int>(locks->size()) >= open) return envelope(growth_codes::kAllLocked, "all locked");
  json& self = info(account);
  const int count = inum(self, "skill_refresh");
  const json& consume = data.table("consume");
  if (count < 0 || static_cast<size_t>(count) >= consume.size()) return envelope(growth_codes::kDailyLimit, "daily limit");
  // The refreshes already made today choose the row. With two locks and a row price of 10, the
  // refresh costs 10 * 3 = 30 cash.
  const double price = num(consume[static_cast<size_t>(count)], "skill_refresh") * static_cast<double>(locks->size() + 1);
  if (!spendField(account, "cash", price)) return envelope(growth_codes::kNotEnough, "cash");
  std::vector<int64_t> pool;
  for (const json* row : data.skillsOfRole(inum(*c->row, "role"), lv)) pool.push_back(inum(*row, "id"));
  Rng rng(account.growth.rng);
  while (skills.size() < static_cast<size_t>(open)) skills.push_back(nullptr);
  // The list was padded with nulls up to the open slots, so each slot here can be indexed. Nulls
  // left at its end are trimmed after the loop.
  for (int slot = 1; slot <= open; ++slot) {
    if (std::find(locks->begin(), locks->end(), slot) != locks->end()) continue;
    std::vector<int64_t> free;
    for (int64_t id : pool) {
      bool used = false;
      // Looks at the other slots only, locked ones and ones not yet redrawn included, so no skill
      // ends up in two slots. The slot's own present skill stays a candidate and can be drawn
      // again.
      for (size_t k = 0; k < skills.size(); ++k)
        used = used || (static_cast<int>(k) != slot - 1 && skills[k].is_number() && skills[k].get<int64_t>() == id);
      if (!used) free.push_back(id);
    }
    // With no candidate left the slot keeps what it had.
    if (free.empty()) continue;
    skills[static_cast<size_t>(slot - 1)] = free[static_cast<size_t>(rng.range(0, static_cast<int>(free.size()) - 1))];
  }
  while (!skills.empty() && skills.back().is_null()) skills.erase(skills.end() - 1);
  // Moves the next refresh of the day on to the following `consume` row.
  self["skill_refresh"] = count + 1;
  return envelope(codes::kOk, "ok", {{"skill", skills}, {"lock", *locks}, {"count", count + 1}, {"cash", price}});
}

json starUp(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const auto c = companion(account, data, formInteger(form, "hero"));
  if (!c) return envelope(growth_codes::kNoCompanion, "hero");
  if (level(account) < kStarUpLevel) return envelope(growth_codes::kLevel, "level");
  const std::optional<std::vector<int64_t>> counts = numberList(formValue(form, "num").value_or(""));
  // One count per entry of kPills is required, zeros included: "0,0,2,1" means two of 100302 and
  // one of 100301. A missing "num" becomes an empty list and is refused here.
  if (!counts || counts->size() != kPills.size()) return envelope(codes::kBadParameter, "num");
  double total = 0, exp = 0;
  for (size_t k = 0; k < kPills.size(); ++k) {
    const int64_t n = (*counts)[k];
    if (n < 0) return envelope(codes::kBadParameter, "num");
    if (n > 0 && propAmount(account.document, kPills[k]) < static_cast<double>(n)) return envelope(growth_codes::kNotEnough, "pills");
    const json* row = data.prop(kPills[k]);
    total += static_cast<double>(n);
    exp += static_cast<double>(n) * (row ? num(*row, "attr_value") : 0);
  }
  if (total <= 0) return envelope(codes::kBadParameter, "no pills");
  json& today = objectIn(info(account), "hero_star");
  const std::string key = "hero_" + std::to_string(inum(*c->record, "id"));
  const json* vip = vipRow(account, data);
  const double quota = vip ? num(*vip, "hire_star") : 0;
  // The quota counts pills of all four sorts together, for this companion alone, with those
  // already used today.
  if (num(today, key.c_str()) + total > quota) return envelope(growth_codes::kQuota, "daily pills");
  const json& starTable = data.document().value("hero_star", json::object());
  const json& rows = starTable.value("role_" + std::to_string(inum(*c->row, "role")), json::array());
  int star = std::clamp(inum(*c->record, "star_level"), 0, kStarMax);
  double e = num(*c->record, "star_exp") + exp;
  // Row `star` holds the experience for going from that star to the next. With 130 experience at
  // star 2 and needs of 50 and then 120, the companion reaches star 3 and keeps 80.
  while (star < kStarMax && static_cast<size_t>(star) < rows.size()) {
    const double need = num(rows[static_cast<size_t>(star)], "exp");
    // A need of zero or less ends the climb, so that a row without a usable price does not give
    // stars for free.
    if (need <= 0 || e < need) break;
    e -= need;
    ++star;
  }
  json used = json::array();
  // Pills are spent in a second pass, after the first has checked every sort and the quota has
  // been met; otherwise a refusal could come with some pills already gone.
  for (size_t k = 0; k < kPills.size(); ++k) {
    if ((*counts)[k] <= 0) continue;
    spendProp(account.document, kPills[k], static_cast<double>((*counts)[k]));
    used.push_back({{"prop_id", kPills[k]}, {"num", (*counts)[k]}});
  }
  (*c->record)["star_level"] = star;
  (*c->record)["star_exp"] = e;
  today[key] = num(today, key.c_str()) + total;
  return envelope(codes::kOk, "ok",
                  {{"star_level", star}, {"star_exp", e}, {"pill_use", today[key]}, {"use_items", used}});
}

json mergePills(Account& account, const SignedForm& form) {
  const std::optional<int64_t> id = formInteger(form, "id");
  if (id && *id == kTopPill) return envelope(growth_codes::kTopStep, "top pill");
  const Merge* merge = nullptr;
  size_t step = 0;
  for (size_t i = 0; i < kMerges.size(); ++i)
    if (id && kMerges[i].input == *id) merge = &kMerges[i], step = i;
  if (!merge) return envelope(codes::kBadParameter, "id");
  // Pills and currency are checked together before either is taken, which is why the result of
  // spendField below needs no test.
  if (propAmount(account.document, merge->input) < merge->count || num(info(account), merge->field) < merge->amount)
    return envelope(growth_codes::kNotEnough, "merge");
  spendField(account, merge->field, merge->amount);
  spendProp(account.document, merge->input, merge->count);
  // Merging 100302 takes three of them and 25 cash and gives one 100303; merging 100303, the last
  // step, gives kTopPill.
  const int next = step + 1 < kMerges.size() ? kMerges[step + 1].input : kTopPill;
  json gained = gainProp(account.document, next, 1, account.nextItemId);
  return envelope(codes::kOk, "ok",
                  {{"items", json::array({gained})},
                   {"use_prop_id", merge->input},
                   {"use_prop_num", merge->count},
                   {"use_type", merge->field},
                   {"use_num", merge->amount}});
}

json activateAura(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const auto c = companion(account, data, formInteger(form, "hid"));
  if (!c) return envelope(growth_codes::kNoCompanion, "hid");
  const std::optional<int64_t> index = formInteger(form, "auraIndex");
  if (!index || *index < 0 || *index >= static_cast<int64_t>(kAuras.size())) return envelope(codes::kBadParameter, "auraIndex");
  const auto [star, silver] = kAuras[static_cast<size_t>(*index)];
  if (inum(*c->record, "star_level") < star) return envelope(growth_codes::kStarTooLow, "star level");
  json& auras = listIn(*c->record, "aura");
  while (auras.size() < kAuras.size()) auras.push_back(0);
  const json& entry = auras[static_cast<size_t>(*index)];
  // The list is padded with zeros to one entry per aura, and 1 marks an active one. This test
  // precedes the payment, so an active aura is not paid for again.
  if (entry.is_number() && entry.get<double>() == 1)
    return envelope(growth_codes::kAuraActive, "active");
  if (!spendField(account, "gold", silver)) return envelope(growth_codes::kNotEnough, "gold");
  auras[static_cast<size_t>(*index)] = 1;
  return envelope(codes::kOk, "ok", {{"cost_gold", silver}});
}

}  // namespace

// Must name the same interfaces as companionGrowthRequest; a new one has to be added in both.
bool isCompanionGrowthInterface(const std::string& interfaceName) {
  return interfaceName == "hire/ctrain" || interfaceName == "hire/csave" || interfaceName == "hire/srefresh" ||
         interfaceName == "hire/star" || interfaceName == "hire/propup" || interfaceName == "hire/auraActive";
}

json companionGrowthRequest(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                            const SignedForm& form) {
  if (interfaceName == "hire/ctrain") return train(account, data, form);
  if (interfaceName == "hire/csave") return saveTraining(account, data, form);
  if (interfaceName == "hire/srefresh") return refreshSkills(account, data, form);
  if (interfaceName == "hire/star") return starUp(account, data, form);
  if (interfaceName == "hire/propup") return mergePills(account, form);
  // The last interface is not compared by name, so any other name would land here too. Callers ask
  // isCompanionGrowthInterface first.
  return activateAura(account, data, form);
}

}  // namespace devserver
