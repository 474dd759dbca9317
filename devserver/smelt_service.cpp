/*
 * Answers the melting and forging requests of a player by changing the account's document and
 * smelting record in place. smeltReply picks the handler by interface name; handlers check first
 * and then charge and grant, so a refusal leaves the bag and the balances as they were. Melting
 * raises the `fusion` balance in `info`, and both forges spend it. The shop's offer and the
 * special list are drawn when first needed and kept in the account's SmeltRecord, so a purchase is
 * matched against what an earlier reply showed.
 */
#include "devserver/smelt_service.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <sstream>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr int kForgeShop = 1;
constexpr int kEssence = 100003;
constexpr double kEssencePerLevel = 2;
constexpr double kForgeCostPerQuality = 200;
constexpr int kRedQuality = 5;
constexpr std::array<const char*, 4> kGlyphKeys = {"hp", "damage", "armor", "crit"};

json refuse(int code, const char* why) { return envelope(code, why, nullptr); }
json ok(json data) { return envelope(codes::kOk, "ok", std::move(data)); }

// Gives a reference into the document, creating `info` when it is absent and replacing it when it
// is not an object, so callers can write fields without a type error.
json& self(json& document) {
  json& i = document["info"];
  if (!i.is_object()) i = json::object();
  return i;
}

json& bagOf(json& document) {
  json& bag = document["bag_equip"];
  if (!bag.is_array()) bag = json::array();
  return bag;
}

// A null or missing `extra` counts as no attributes and gives grade 1; two attributes give grade
// 3.
int gradeOf(const json& record) {
  const auto extra = record.find("extra");
  return 1 + ((extra != record.end() && extra->is_object()) ? static_cast<int>(extra->size()) : 0);
}

bool present(const json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && !it->is_null();
}

// An item of equipment of the player's sect, at most the player's level, with extra attributes by its quality.
json drawEquipment(const GameDataIndex& data, const json& info, Rng& rng, std::optional<int> quality, int64_t id) {
  const int level = std::max(1, inum(info, "level", 1));
  // Of the wanted quality, or the best quality below it that the player's level reaches.
  const std::vector<const json*> all = data.equipmentUpTo(level, inum(info, "role", 0));
  // With a wanted quality of 5 and reachable rows of qualities 1 to 3, best becomes 3. It has no
  // effect when no quality is asked for, since the second pass then takes the whole list.
  int best = 0;
  for (const json* row : all)
    if (!quality || inum(*row, "color") <= *quality) best = std::max(best, inum(*row, "color"));
  std::vector<const json*> rows;
  for (const json* row : all)
    if (!quality || inum(*row, "color") == best) rows.push_back(row);
  // Null tells the callers that no row fits; they test for it before adding their own fields.
  if (rows.empty()) return nullptr;
  const json& row = *rows[static_cast<std::size_t>(rng.range(0, static_cast<int>(rows.size()) - 1))];
  const int color = std::max(1, inum(row, "color", 1));
  json extra = nullptr;
  if (color >= 2) {
    extra = json::object();
    static constexpr std::array<const char*, 4> kExtra = {"str", "int", "agi", "sta"};
    // One attribute per quality step above 1, in the fixed order of kExtra. Quality 3 at level 10
    // gets `str` and `int`, each 20 plus a draw from 0 to 5.
    for (int i = 0; i < color - 1 && i < 4; ++i) extra[kExtra[static_cast<std::size_t>(i)]] = level * 2.0 + rng.range(0, 5);
  }
  return equipmentRecord(row, extra, id);
}

json forgeOffer(SmeltRecord& smelt, const GameDataIndex& data, json& document) {
  Rng rng(smelt.rng);
  // The offer id advances with each draw, so a purchase that names a replaced offer no longer
  // matches.
  json record = drawEquipment(data, self(document), rng, std::nullopt, ++smelt.nextOfferId);
  if (record.is_null()) return nullptr;
  const json* row = data.prop(inum(record, "prop_id"));
  // The price follows the static row's quality, counted as 1 without a row: quality 4 costs 800.
  record["cost"] = kForgeCostPerQuality * std::max(1, row ? inum(*row, "color", 1) : 1);
  return record;
}

json& currentOffer(Account& account, const GameDataIndex& data) {
  SmeltRecord& smelt = account.smelt;
  // A draw that found nothing leaves null here, so the next request tries again.
  if (!smelt.forgeOffer.is_object()) smelt.forgeOffer = forgeOffer(smelt, data, account.document);
  return smelt.forgeOffer;
}

json shopPayload(const json& offer) {
  return {{"id", kForgeShop}, {"list", offer.is_object() ? json::array({offer}) : json::array()}};
}

json melt(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& document = account.document;
  json& bag = bagOf(document);
  std::vector<int64_t> ids;
  std::stringstream list(formValue(form, "ids").value_or(""));
  for (std::string part; std::getline(list, part, ',');)
    if (const auto id = parseInteger(part)) ids.push_back(*id);
  json melted = json::array();
  double fusion = 0, essence = 0;
  for (int64_t id : ids) {
    for (auto it = bag.begin(); it != bag.end(); ++it) {
      if (!it->is_object() || static_cast<int64_t>(num(*it, "id")) != id) continue;
      // The id was found but may not melt, so the search ends and the item stays in the bag.
      if (!meltableRecord(*it)) break;
      fusion += meltValueOf(*it, data);
      essence += kEssencePerLevel * num(*it, "strengthen");
      melted.push_back(id);
      // Erasing invalidates the iterator, so the loop must end right after it. As the item is
      // gone, an id repeated in the request does not find it again and is not paid twice.
      bag.erase(it);
      break;
    }
  }
  if (melted.empty()) return refuse(smelt_codes::kNothingMelted, "nothing of that may melt");
  json& info = self(document);
  info["fusion"] = num(info, "fusion") + fusion;
  json items = nullptr;
  // The essence of all melted items is granted as one gain: strengthen levels 3 and 4 give 14.
  // Without any, `items` stays null.
  if (essence > 0) items = json::array({gainProp(document, kEssence, essence, account.nextItemId)});
  return ok({{"fusion_ids", melted}, {"fusion", fusion}, {"items", items}});
}

// A name other than the info and refresh ones is treated as a purchase, so the caller must pass
// only the three shop names.
json forgeRequest(Account& account, const GameDataIndex& data, const std::string& name, const SignedForm& form) {
  SmeltRecord& smelt = account.smelt;
  json& document = account.document;
  json& info = self(document);
  if (name == "shop/info") return ok({{"info", shopPayload(currentOffer(account, data))}, {"refresh_num", smelt.freeRefreshes}});
  if (name == "shop/refresh") {
    // Free refreshes are used up before cash is touched, and a refused paid refresh keeps the
    // current offer.
    if (smelt.freeRefreshes > 0) {
      --smelt.freeRefreshes;
    } else {
      if (num(info, "cash") < kSmeltRefreshCash) return refuse(smelt_codes::kNoCash, "too few diamonds");
      info["cash"] = num(info, "cash") - kSmeltRefreshCash;
    }
    smelt.forgeOffer = forgeOffer(smelt, data, document);
    return ok({{"info", shopPayload(smelt.forgeOffer)}, {"refresh_num", smelt.freeRefreshes}});
  }
  // shop/buy
  json& offer = currentOffer(account, data);
  const auto item = formInteger(form, "itemid");
  if (!offer.is_object() || !item || static_cast<int64_t>(num(offer, "id")) != *item)
    return refuse(smelt_codes::kForgeOfferGone, "that offer is not on show");
  // `offer` refers to the stored offer, which is overwritten further down, so the cost and the
  // record are copied out first.
  const double cost = num(offer, "cost");
  if (num(info, "fusion") < cost) return refuse(smelt_codes::kNoFusion, "too few melt points");
  json& bag = bagOf(document);
  if (static_cast<double>(bag.size()) >= num(info, "bagslots", 50)) return refuse(smelt_codes::kBagFull, "the bag is full");
  json record = offer;
  // The cost belongs to the offer alone; the bag item also swaps the offer id for one from the
  // account's item counter.
  record.erase("cost");
  record["id"] = account.nextItemId++;
  record["obj"] = 0;
  bag.push_back(record);
  info["fusion"] = num(info, "fusion") - cost;
  smelt.forgeOffer = forgeOffer(smelt, data, document);
  return ok({{"item", json::array({{{"prop_id", record["prop_id"]}, {"num", 1}, {"obj", record}}})},
             {"newinfo", shopPayload(smelt.forgeOffer)}});
}

json& specialOffers(Account& account, const GameDataIndex& data) {
  SmeltRecord& smelt = account.smelt;
  // A filled list is returned as it is, so its items keep the level they were drawn at even after
  // the player has risen. An empty one is drawn anew.
  if (smelt.specialOffers.is_array() && !smelt.specialOffers.empty()) return smelt.specialOffers;
  smelt.specialOffers = json::array();
  Rng rng(smelt.rng);
  for (int i = 0; i < kSpecialForgeOffers; ++i) {
    // Quality 5 is an upper bound here: a player whose level reaches less gets the best quality
    // available. The ids are 1 to 3, the position in the list.
    json record = drawEquipment(data, self(account.document), rng, kRedQuality, i + 1);
    if (record.is_null()) break;
    json glyph = json::object();
    // The first offer carries two glyph bonuses, the others one.
    for (int k = 0; k < (i == 0 ? 2 : 1); ++k) glyph[kGlyphKeys[static_cast<std::size_t>((i + k) % 4)]] = 0.03;
    // The glyph also makes the item unfit for melting, as meltableRecord turns down records that
    // have one.
    record["glyph"] = glyph;
    record["glyph_level"] = 1;
    smelt.specialOffers.push_back(record);
  }
  return smelt.specialOffers;
}

json make(Account& account, const GameDataIndex& data, const SignedForm& form) {
  // Draws the list if need be, so the purchase does not depend on an earlier `equip/makeinfo`.
  json& offers = specialOffers(account, data);
  const auto id = formInteger(form, "id");
  const auto propId = formInteger(form, "prop_id");
  const json* chosen = nullptr;
  // Both the id and the prop id must match, as the ids alone are mere list positions.
  for (const json& o : offers)
    if (id && propId && static_cast<int64_t>(num(o, "id")) == *id && static_cast<int64_t>(num(o, "prop_id")) == *propId)
      chosen = &o;
  if (!chosen) return refuse(smelt_codes::kNoSuchOffer, "no such offer");
  json& document = account.document;
  json& info = self(document);
  if (num(info, "fusion") < kSpecialForgeFusion) return refuse(smelt_codes::kNoFusion, "too few melt points");
  if (num(info, "prestige") < kSpecialForgePrestige) return refuse(smelt_codes::kNoPrestige, "too little prestige");
  json& bag = bagOf(document);
  if (static_cast<double>(bag.size()) >= num(info, "bagslots", 50)) return refuse(smelt_codes::kBagFull, "the bag is full");
  // A copy goes to the bag and the offer stays on the list, so it can be bought again; the new
  // item id tells the copies apart.
  json record = *chosen;
  record["id"] = account.nextItemId++;
  record["obj"] = 0;
  bag.push_back(record);
  info["fusion"] = num(info, "fusion") - kSpecialForgeFusion;
  info["prestige"] = num(info, "prestige") - kSpecialForgePrestige;
  return ok(json::array({{{"prop_id", record["prop_id"]}, {"num", 1}, {"obj", record}}}));
}

}  // namespace

bool meltableRecord(const json& record) {
  if (!record.is_object() || present(record, "master") || present(record, "glyph")) return false;
  const auto stone = record.find("stone");
  // A null or an empty array means no gem; any other value of `stone` blocks melting.
  if (stone != record.end() && !stone->is_null() && !(stone->is_array() && stone->empty())) return false;
  return num(record, "locked") == 0;
}

double meltValueOf(const json& record, const GameDataIndex& data) {
  const int grade = gradeOf(record);
  const json* row = data.prop(inum(record, "prop_id"));
  // A record with two extra attributes and a static level of 20 gives 10 x 3 x 3 + 20 = 110.
  // Without a static row the level part is 0.
  return 10.0 * grade * grade + (row ? num(*row, "level") : 0);
}

std::optional<json> smeltReply(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                               const SignedForm& form) {
  if (interfaceName == "equip/fusion") return melt(account, data, form);
  if (interfaceName == "equip/makeinfo") return ok(specialOffers(account, data));
  if (interfaceName == "equip/make") return make(account, data, form);
  if (interfaceName == "shop/info" || interfaceName == "shop/refresh" || interfaceName == "shop/buy") {
    // A missing id also differs from the forge's shop number, so such a request gets no reply from
    // here.
    if (formInteger(form, "id") != kForgeShop) return std::nullopt;
    return forgeRequest(account, data, interfaceName, form);
  }
  return std::nullopt;
}

}  // namespace devserver
