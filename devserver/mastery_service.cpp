/*
 * Answers the three skill-tome requests against the account's player document. masteryReply picks
 * lottery, fusion or exchange by interface name; each checks its parameters and the player's means
 * first, then takes the price and adds the gain, so a refusal comes before any payment. tomeRow is
 * the common test for what counts as a tome. Lottery and fusion take their random numbers from the
 * account's mastery state and share drawTome to turn a class and level into a prop id.
 */
#include "devserver/mastery_service.h"

#include <map>

#include "devserver/bag_stacks.h"
#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr int kTomePtype = 16;
constexpr int kTopTomeLevel = 5;
// Indexed by the request's type, so entry 0 is only a filler.
constexpr int kTomesPerDraw[3] = {0, 1, 10};
// The chance of each tome level in a draw, level 1 first, in hundredths.
constexpr int kLevelWeights[kTopTomeLevel] = {55, 28, 12, 4, 1};

// Null both for an unknown prop and for one of another kind, so callers need a single test.
const json* tomeRow(const GameDataIndex& data, int propId) {
  const json* row = data.prop(propId);
  return row && inum(*row, "ptype") == kTomePtype ? row : nullptr;
}

// A tome of the class and level with the draws' skill; the class's first tome of the level when the drawn one is
// missing from the game data.
int drawTome(const GameDataIndex& data, int role, int level, Rng& rng) {
  const int n = rng.range(1, 4);
  // The id is built from its digits: role 2, n 3 and level 4 give 102000 + 200 + 30 + 4 = 102234.
  // If that is no tome, the fallback uses n = 1, here 102214, and is returned without a lookup, so
  // the game data has to contain it.
  const int id = 102000 + role * 100 + n * 10 + level;
  return tomeRow(data, id) ? id : 102000 + role * 100 + 10 + level;
}

// Subtracts the weights from the roll until it reaches zero or less. A roll of 90 leaves 35 after
// level 1, 7 after level 2 and -5 after level 3, so it gives level 3.
int drawLevel(Rng& rng) {
  int roll = rng.range(1, 100);
  for (int level = 1; level <= kTopTomeLevel; ++level) {
    roll -= kLevelWeights[level - 1];
    if (roll <= 0) return level;
  }
  // The weights add up to 100, so a roll of at most 100 has returned by now. Keep that sum when
  // changing them, or the remainder falls to level 1.
  return 1;
}

json lottery(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> type = formInteger(form, "type");
  // Also guards the index into kTomesPerDraw below.
  if (!type || (*type != 1 && *type != 2)) return envelope(codes::kBadParameter, "no type");
  json& doc = account.document;
  json& info = doc["info"];
  if (inum(info, "level") < kMasteryLevel) return envelope(masterycodes::kLocked, "locked");
  // Must be taken before the counter rises, since drawPrice reads that same counter; afterwards a
  // free draw would cost 280.
  const double price = drawPrice(info, static_cast<int>(*type));
  if (num(info, "cash") < price) return envelope(masterycodes::kNotEnough, "not enough");
  info["cash"] = num(info, "cash") - price;
  const char* counter = *type == 1 ? "free_book" : "skill_book";
  info[counter] = num(info, counter) + 1;
  const int role = std::max(1, inum(info, "role", 1));
  Rng rng(account.mastery.rng);
  json items = json::array();
  json display = json::array();
  int best = 0, bestLevel = 0;
  for (int i = 0; i < kTomesPerDraw[*type]; ++i) {
    const int level = drawLevel(rng);
    const int id = drawTome(data, role, level, rng);
    items.push_back(gainInto(doc, id, 1, account.nextItemId));
    display.push_back({{"prop_id", id}});
    // The strict comparison keeps the first of several tomes of the same best level.
    if (level > bestLevel) best = id, bestLevel = level;
  }
  if (*type == 2 && bestLevel >= 3) display.push_back({{"prop_id", best}});
  json reply = {{"item", items}, {"display", display}};
  if (price > 0) reply.update({{"use_type", "cash"}, {"use_num", price}});
  return envelope(codes::kOk, "ok", reply);
}

json fusion(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<std::vector<int>> ids = fusionIds(formValue(form, "ids").value_or(""));
  if (!ids) return envelope(codes::kBadParameter, "no ids");
  json& doc = account.document;
  // Counts repeated ids, so naming a tome twice requires two of it. Level 0 means no tome has been
  // seen yet; the first one sets the level the others must match.
  std::map<int, int> wanted;
  int level = 0;
  for (const int id : *ids) {
    const json* row = tomeRow(data, id);
    if (!row || (level && inum(*row, "level") != level)) return envelope(masterycodes::kNotATome, "not tomes of one level");
    level = inum(*row, "level");
    ++wanted[id];
  }
  // Every stock is checked before the first is spent, so a shortage of the last tome does not cost
  // the player the others.
  for (const auto& [id, n] : wanted)
    if (heldAcross(doc, id) < n) return envelope(masterycodes::kNotEnough, "tomes short");
  json used = json::array();
  for (const auto& [id, n] : wanted) {
    spendAcross(doc, id, n);
    used.push_back({{"prop_id", id}, {"num", n}});
  }
  const int count = static_cast<int>(ids->size());
  // The class comes from the first tome named, not from the player. The lookup cannot be null, as
  // the loop above has checked each id and fusionIds returns at least one.
  const int role = inum(*tomeRow(data, ids->front()), "role", 1);
  Rng rng(account.mastery.rng);
  json gain;
  bool success = false;
  // The level test comes first, so top-level tomes make no roll. Three tomes give 0.6.
  if (level < kTopTomeLevel && rng.chance(0.2 * count)) {
    success = true;
    gain = gainInto(doc, drawTome(data, role, level + 1, rng), 1, account.nextItemId);
  } else {
    // Four tomes of level 3 pay 10 * 3 * 4 = 120 points, four of the top level 200 * 4 = 800.
    const double points = level >= kTopTomeLevel ? 200.0 * count : 10.0 * level * count;
    gain = gainInto(doc, static_cast<int>(kMasteryPointProp), points, account.nextItemId);
  }
  return envelope(codes::kOk, "ok", {{"use_prop", used}, {"item", json::array({gain})}, {"success", success ? 1 : 0}});
}

json exchange(Account& account, const GameDataIndex& data, const SignedForm& form) {
  const std::optional<int64_t> id = formInteger(form, "id");
  if (!id) return envelope(codes::kBadParameter, "no id");
  json& doc = account.document;
  const json* row = tomeRow(data, static_cast<int>(*id));
  const json* price = nullptr;
  // The loop runs to the end, so the last row naming the id sets the price.
  for (const json& r : data.table("skill_master"))
    if (inum(r, "prop_id") == *id) price = &r;
  if (!row || !price || inum(*row, "role") != inum(doc["info"], "role"))
    return envelope(masterycodes::kNotATome, "no such tome to exchange");
  const double cost = num(*price, "compose_num");
  const int points = static_cast<int>(kMasteryPointProp);
  if (heldAcross(doc, points) < cost) return envelope(masterycodes::kNotEnough, "points short");
  spendAcross(doc, points, cost);
  json gain = gainInto(doc, static_cast<int>(*id), 1, account.nextItemId);
  return envelope(codes::kOk, "ok",
                  {{"item", json::array({gain})}, {"use_prop", json::array({{{"prop_id", points}, {"num", cost}}})}});
}

}  // namespace

// Only reads the counters; lottery raises them. Any type other than 2 is priced as a single draw.
double drawPrice(const json& info, int type) {
  if (type == 2) return num(info, "skill_book") == 0 ? 2500 * 0.6 : 2500;
  return num(info, "free_book") == 0 ? 0 : 280;
}

std::optional<std::vector<int>> fusionIds(const std::string& text) {
  std::vector<int> ids;
  size_t start = 0;
  // The <= lets a trailing comma run one more round with an empty part, so "12," is refused just
  // like "12,,13".
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Nine digits at most keep the value within int, so std::stoi cannot throw.
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    ids.push_back(std::stoi(part));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (ids.empty() || ids.size() > 5) return std::nullopt;
  return ids;
}

std::optional<json> masteryReply(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                                 const SignedForm& form) {
  if (interfaceName == "skill/lottery") return lottery(account, data, form);
  if (interfaceName == "skill/fusion") return fusion(account, data, form);
  if (interfaceName == "skill/exchange") return exchange(account, data, form);
  return std::nullopt;
}

}  // namespace devserver
