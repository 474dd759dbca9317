/*
 * Answers an account's shop and market requests and changes its state in place. shopsReply picks a
 * handler by interface name. The shop handlers go through shopState, which starts the day's counts
 * again, and then offerOf, which rolls an offer when none is stored; both work on Account::shops.
 * The market handlers share one array of listings in DevState::market, filled on first use.
 * Purchases check the balance before they take anything, so a refused request leaves currency and
 * items as they were.
 */
#include "devserver/shops_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr int kLuckShop = 3;
constexpr int kMerchant = 5;
constexpr int kMerchantLevel = 25;
constexpr int kMarketFetch = 15;
constexpr int kMarketSlots = 6;
// Lowest VIP level for each selling slot, indexed by slot number minus one: slot 1 needs 0, slot 4
// needs 6.
constexpr int kSlotVip[kMarketSlots] = {0, 1, 3, 6, 10, 15};
constexpr const char* kExtraKeys[] = {"str", "int", "agi", "sta"};

// Returns a reference into the document, so writes through it change the account directly. A
// missing or non-object "info" is first replaced by an empty object, so callers can assign fields
// without checking.
json& info(Account& account) {
  json& document = account.document;
  if (!document.contains("info") || !document["info"].is_object()) document["info"] = json::object();
  return document["info"];
}

// A grade-5 item of equipment whose extra attributes lie close together: one the market takes.
json marketableEquipment(const GameDataIndex& data, int place, int role, int64_t id) {
  // The first fitting row in table order wins, so the same place and role give the same item each
  // time. Role 0, on either side, fits any role.
  const json* found = nullptr;
  for (const json& row : data.table("prop")) {
    if (inum(row, "ptype") != 7 || inum(row, "color") != 5 || inum(row, "place") != place) continue;
    const int rowRole = inum(row, "role");
    if (role == 0 || rowRole == 0 || rowRole == role) {
      found = &row;
      break;
    }
  }
  if (!found) return nullptr;
  const int level = std::max(1, inum(*found, "level", 1));
  // The extras stay within 2 of each other, below the gap of 5 that sellable needs before it
  // refuses. Level 10 and place 2 give a base of 22, hence str 22, int 22, agi 23 and sta 24.
  const double base = level * 2.0 + place;
  json extra = json::object();
  for (int i = 0; i < 4; ++i) extra[kExtraKeys[i]] = base + (i < 2 ? 0 : i - 1);
  return equipmentRecord(*found, extra, id);
}

// Reads the document itself because info may insert and needs a non-const account. A missing role,
// or one outside 1 to 3, becomes 1.
int roleOf(const Account& account) {
  const json& document = account.document;
  const int role = document.contains("info") ? inum(document["info"], "role") : 0;
  return role >= 1 && role <= 3 ? role : 1;
}

// The sale key is left out when no value is given; payment goes by cost alone. attr starts as
// null, which deliver takes to mean ordinary goods.
json goods(int id, int propId, int type, double cost, double amount, std::optional<double> sale) {
  json entry = {{"id", id}, {"prop_id", propId}, {"type", type}, {"cost", cost}, {"amount", amount}, {"attr", nullptr}};
  if (sale) entry["sale"] = *sale;
  return entry;
}

// Names the document field that holds the balance for a price type. The null for an unknown type
// makes affordable refuse the entry.
const char* currencyOfType(int type) {
  switch (type) {
    case 1:
      return "gold";
    case 2:
      return "cash";
    case 6:
      return "coupon";
    default:
      return nullptr;
  }
}

// The account's shop state, the day's counts started again on a new server day.
json& shopState(Account& account, double now) {
  json& s = account.shops;
  if (!s.is_object()) s = json::object();
  // Days are whole blocks of 86400 seconds: 172799 falls in day 1, 172800 in day 2. The default of
  // -1 differs from the day of any non-negative time, so a fresh state is set up at once.
  const auto day = static_cast<int64_t>(std::floor(now / 86400));
  if (s.value("day", int64_t{-1}) != day) {
    s["day"] = day;
    json& luck = s["luck"];
    if (!luck.is_object()) luck = json::object();
    // Only the two daily counts go back to zero; the luck total, rolls and the stored offer carry
    // over.
    luck["refresh_num"] = 0;
    luck["buy_gold"] = 0;
  }
  return s;
}

// Takes the state from shopState and returns the stored shop by reference, so callers edit the
// saved offer. rolls, 0 for a new shop, selects which offer is made.
json& offerOf(json& state, const GameDataIndex& data, const Account& account, int shopId) {
  json& shop = state[shopId == kLuckShop ? "luck" : "merchant"];
  if (!shop.is_object()) shop = json::object();
  if (!shop.contains("list") || !shop["list"].is_array())
    shop["list"] = rollOffer(data, account, shopId, shop.value("rolls", 0));
  return shop;
}

std::optional<int> shopIdOf(const SignedForm& form) {
  auto id = formInteger(form, "id");
  // The comparison is made on the 64-bit value before the cast, so a huge id cannot wrap round to
  // 3 or 5.
  if (!id || (*id != kLuckShop && *id != kMerchant)) return std::nullopt;
  return static_cast<int>(*id);
}

// Pays for one entry and hands its goods over; the gain for the reply.
json deliver(Account& account, const GameDataIndex& data, const json& entry, json& spends) {
  json& self = info(account);
  const char* field = currencyOfType(inum(entry, "type"));
  const double cost = num(entry, "cost");
  // Nothing is checked here: the caller must have passed this entry through affordable, both for
  // the funds and for a non-null field.
  self[field] = num(self, field) - cost;
  bool merged = false;
  // Keeps one item per currency, so entries of 6000 and 4000 gold are reported as a single use of
  // 10000.
  for (json& s : spends) {
    if (s["use_type"] == field) {
      s["use_num"] = num(s, "use_num") + cost;
      merged = true;
    }
  }
  if (!merged) spends.push_back({{"use_type", field}, {"use_num", cost}});
  // Equipment goes into the bag as its own record: the price fields are stripped, and the id,
  // until now the entry's number in the offer, becomes a fresh item id. Other goods go through
  // gain.
  if (entry.contains("attr") && entry["attr"].is_object()) {
    json record = entry;
    for (const char* key : {"type", "cost", "amount", "sale"}) record.erase(key);
    record["id"] = account.nextItemId++;
    record["obj"] = 0;
    account.document["bag_equip"].push_back(record);
    return {{"prop_id", inum(entry, "prop_id")}, {"num", 1}, {"obj", record}};
  }
  Rng rng(account.rng);
  return gain(account.document, data, inum(entry, "prop_id"), num(entry, "amount", 1), rng, account.nextItemId);
}

bool affordable(const json& self, const json& entry) {
  const char* field = currencyOfType(inum(entry, "type"));
  return field && num(self, field) >= num(entry, "cost");
}

json shopInfo(Account& account, const GameDataIndex& data, int shopId, double now) {
  if (shopId == kMerchant && inum(info(account), "level") < kMerchantLevel)
    return envelope(shopcodes::kNotOffered, "the merchant comes at level 25");
  json& state = shopState(account, now);
  json& shop = offerOf(state, data, account, shopId);
  json reply = {{"info", {{"list", shop["list"]}}}};
  if (shopId == kLuckShop) {
    reply["luck"] = shop.value("luck", 0);
    reply["refresh_num"] = shop.value("refresh_num", 0);
    reply["buy_gold"] = shop.value("buy_gold", 0);
  }
  return envelope(codes::kOk, "ok", reply);
}

json shopBuy(Account& account, const GameDataIndex& data, int shopId, const SignedForm& form, double now) {
  json& state = shopState(account, now);
  json& shop = offerOf(state, data, account, shopId);
  json& list = shop["list"];
  json& self = info(account);
  const bool vip = num(self, "vip") > 0;
  // Ids are collected first and looked up again at delivery, since each erase from the list
  // invalidates iterators into it.
  std::vector<int> chosen;
  if (shopId == kLuckShop && formValue(form, "all").value_or("") == "1") {
    // Every entry in silver or premium currency, in id order, while the money lasts.
    json spare = self;
    // Spending is rehearsed on the copy, so the real balance is untouched until all choices are
    // made. With 14000 gold, entry 2 at 6000 leaves 8000, entry 3 at 9000 is passed over and entry
    // 6 at 4000 still fits. Coupon entries are left out, and entry 1 needs VIP.
    for (const json& e : list) {
      const int type = inum(e, "type");
      if ((type != 1 && type != 2) || (inum(e, "id") == 1 && !vip) || !affordable(spare, e)) continue;
      const char* field = currencyOfType(type);
      spare[field] = num(spare, field) - num(e, "cost");
      chosen.push_back(inum(e, "id"));
    }
    if (chosen.empty()) return envelope(shopcodes::kNotEnough, "nothing affordable");
  } else {
    auto itemId = formInteger(form, "itemid");
    // A missing or unreadable itemid matches nothing and ends as not offered.
    auto it = std::find_if(list.begin(), list.end(), [&](const json& e) { return itemId && inum(e, "id") == *itemId; });
    if (it == list.end()) return envelope(shopcodes::kNotOffered, "no such entry");
    if (inum(*it, "id") == 1 && !vip) return envelope(shopcodes::kVipOnly, "for VIP players");
    if (!affordable(self, *it)) return envelope(shopcodes::kNotEnough, "not enough");
    chosen.push_back(inum(*it, "id"));
  }
  json items = json::array(), spends = json::array(), bought = json::array();
  for (int id : chosen) {
    auto it = std::find_if(list.begin(), list.end(), [&](const json& e) { return inum(e, "id") == id; });
    if (it == list.end()) continue;
    items.push_back(deliver(account, data, *it, spends));
    bought.push_back(id);
    list.erase(it);
  }
  json reply = {{"item", items}, {"buy", bought}, {"use", spends}};
  if (shopId == kLuckShop) {
    // Luck grows by one per entry bought, whatever its price.
    shop["luck"] = shop.value("luck", 0) + static_cast<int>(bought.size());
    reply["luck"] = shop["luck"];
  }
  // Buying the last entry brings the next offer at no charge. rolls moves on but refresh_num does
  // not, so selling out uses up none of the day's refreshes. list refers into shop, so the
  // assignment also stores the new offer.
  if (list.empty()) {
    shop["rolls"] = shop.value("rolls", 0) + 1;
    list = rollOffer(data, account, shopId, shop["rolls"].get<int>());
    reply["newinfo"] = {{"list", list}};
  }
  return envelope(codes::kOk, "ok", reply);
}

json shopRefresh(Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  if (shopIdOf(form) != kLuckShop) return envelope(codes::kBadParameter, "only the luck shop refreshes here");
  json& state = shopState(account, now);
  json& shop = offerOf(state, data, account, kLuckShop);
  const int done = shop.value("refresh_num", 0);
  const json& consume = data.table("consume");
  // The refreshes done today serve as the row index of the next price: the first uses row 0, and
  // the limit is reached when the rows run out.
  if (!consume.is_array() || done >= static_cast<int>(consume.size())) return envelope(shopcodes::kDailyLimit, "limit");
  const double price = num(consume[static_cast<size_t>(done)], "cash_shop");
  json& self = info(account);
  if (num(self, "cash") < price) return envelope(shopcodes::kNotEnough, "not enough diamonds");
  self["cash"] = num(self, "cash") - price;
  // refresh_num starts again daily while rolls runs on, so the cycle of offers continues across
  // days.
  shop["refresh_num"] = done + 1;
  shop["rolls"] = shop.value("rolls", 0) + 1;
  shop["list"] = rollOffer(data, account, kLuckShop, shop["rolls"].get<int>());
  return envelope(codes::kOk, "ok",
                  {{"use_type", "cash"}, {"use_num", price}, {"info", {{"list", shop["list"]}}},
                   {"refresh_num", done + 1}});
}

json shopGold(Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  json& state = shopState(account, now);
  json& shop = offerOf(state, data, account, kLuckShop);
  json& self = info(account);
  const int used = shop.value("buy_gold", 0);
  const json& vipRows = data.table("vip");
  const auto vip = static_cast<size_t>(std::max(0, inum(self, "vip")));
  // The VIP level is the row number in the vip table; a level past its end gets a quota of 0.
  const int quota = vip < vipRows.size() ? inum(vipRows[vip], "buy_gold") : 0;
  // "all" asks for whatever is left: a quota of 5 with 3 used gives 2, with 5 used 0, which is
  // then refused.
  const int count = formValue(form, "all").value_or("") == "1" ? quota - used : 1;
  if (count <= 0 || used + count > quota) return envelope(shopcodes::kDailyLimit, "no purchase left today");
  const json& consume = data.table("consume");
  double price = 0, silver = 0;
  const double level = num(self, "level", 1);
  // Each purchase takes the price of its own row, counted on from those made today. Nothing is
  // charged inside the loop, so running out of rows halfway refuses the whole batch.
  for (int n = used; n < used + count; ++n) {
    if (!consume.is_array() || n >= static_cast<int>(consume.size())) return envelope(shopcodes::kDailyLimit, "limit");
    const double p = num(consume[static_cast<size_t>(n)], "buy_gold");
    price += p;
    // Silver rises with every full 50 diamonds of the price: at level 10, a price of 49 yields 10
    // * 2000 = 20000 and 100 yields 10 * (2000 + 3000) = 50000.
    silver += level * (2000 + 1500 * std::floor(p / 50));
  }
  if (num(self, "cash") < price) return envelope(shopcodes::kNotEnough, "not enough diamonds");
  self["cash"] = num(self, "cash") - price;
  json silverGain = gainCurrency(account.document, kPropGold, silver);
  shop["buy_gold"] = used + count;
  return envelope(codes::kOk, "ok",
                  {{"count", used + count}, {"prop", json::array({silverGain})}, {"use_type", "cash"}, {"use_num", price}});
}

// ---- the market

json& market(DevState& state, const GameDataIndex& data, double now) {
  json& m = state.market;
  // The key alone marks the market as set up, so an array that has become empty is not filled
  // again.
  if (m.is_object() && m.contains("listings")) return m;
  m = {{"next_id", 1}, {"listings", json::array()}};
  for (int k = 0; k < kStandInListings; ++k) {
    // Places run from 5 to 10 and roles from 1 to 3. An item that no row fits is skipped before an
    // id is taken, so the ids stay consecutive.
    json obj = marketableEquipment(data, 5 + k % 6, 1 + k % 3, 800000 + k);
    if (obj.is_null()) continue;
    const int id = m["next_id"].get<int>();
    m["next_id"] = id + 1;
    // Prices climb from 100 at k = 0 to 750 at k = 13. pos 0 lies outside the players' slots,
    // which start at 1.
    m["listings"].push_back({{"id", id},
                             {"price", 100 + 50 * k},
                             {"listed_at", now},
                             {"name", "Trader " + std::to_string(k + 1)},
                             {"obj", obj},
                             {"seller", 0},
                             {"pos", 0},
                             {"sold", false}});
  }
  return m;
}

// A non-null master or glyph, whatever its level, makes an item red; marketSell then applies the
// higher price band.
bool redItem(const json& equip) {
  auto present = [&](const char* key) { return equip.contains(key) && !equip[key].is_null(); };
  return present("master") || present("glyph");
}

// The same rule the client applies before it offers an item.
bool sellable(const json& e) {
  if (num(e, "strengthen") > 0 || num(e, "slots") > 2) return false;
  if (e.contains("stone") && e["stone"].is_array())
    for (const json& g : e["stone"])
      if (g.is_number() && g.get<double>() > 0) return false;
  const bool master = e.contains("master") && !e["master"].is_null();
  const bool glyph = e.contains("glyph") && !e["glyph"].is_null();
  // Either master or glyph is accepted up to level 1, but not both together.
  if ((master && num(e, "master_level") > 1) || (glyph && num(e, "glyph_level") > 1) || (master && glyph)) return false;
  // At least four extras are required: size() + 1 < 5 holds for three or fewer.
  if (!e.contains("extra") || !e["extra"].is_object() || e["extra"].size() + 1 < 5) return false;
  double lo = 10000, hi = 0;
  for (const auto& [key, value] : e["extra"].items()) {
    const double v = value.is_number() ? value.get<double>() : 0;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Refused only when the spread is wide both in ratio and in points: 20 and 26 fail (26 >= 24,
  // gap 6), 10 and 13 pass on their gap of 3, 100 and 110 pass on the ratio.
  return !(hi >= 1.2 * lo && hi - lo >= 5);
}

// Returns four numbers whatever the text holds, so passes can index them directly. "1,,3" becomes
// 1, 0, 3, 0: from_chars leaves v at 0 for an empty or unreadable part, and 0 means no filter.
std::vector<int> filterOf(const SignedForm& form) {
  std::vector<int> values(4, 0);
  const std::string text = formValue(form, "filter").value_or("");
  size_t start = 0;
  for (int i = 0; i < 4 && start <= text.size(); ++i) {
    const size_t end = std::min(text.find(',', start), text.size());
    int v = 0;
    std::from_chars(text.data() + start, text.data() + end, v);
    values[static_cast<size_t>(i)] = v;
    start = end + 1;
  }
  return values;
}

// A prop without a row counts as role 0, level 0 and place 0, so it fits any role filter and falls
// in band 1.
bool passes(const GameDataIndex& data, const json& obj, const std::vector<int>& filter) {
  const json* row = data.prop(inum(obj, "prop_id"));
  const int role = row ? inum(*row, "role") : 0;
  const int level = row ? inum(*row, "level") : 0;
  const int place = row ? inum(*row, "place") : 0;
  if (filter[0] && role != 0 && role != filter[0]) return false;
  // 2 asks for red items, any other non-zero value for the rest.
  if (filter[1] && (filter[1] == 2) != redItem(obj)) return false;
  if (filter[2]) {
    // Upper bounds are inclusive: level 20 is band 1, 21 is band 2, 81 and above band 5.
    const int band = level <= 20 ? 1 : level <= 40 ? 2 : level <= 60 ? 3 : level <= 80 ? 4 : 5;
    if (band != filter[2]) return false;
  }
  return !filter[3] || place == filter[3];
}

// mtime is the time left of the 48 hours, held at 0 once they are over: listed 3600 seconds ago
// gives 172800 - 3600 = 169200.
json shown(const json& listing, double now, bool own) {
  json out = {{"id", listing["id"]},
              {"price", listing["price"]},
              {"mtime", std::max(0.0, kListingSeconds - (now - num(listing, "listed_at")))},
              {"name", listing["name"]},
              {"obj", listing["obj"]}};
  if (own) out["pos"] = listing["pos"];
  return out;
}

json marketInfo(DevState& state, Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  json& m = market(state, data, now);
  // idx is a cursor: listings are appended with rising ids, so sending the last id received brings
  // the next page.
  const int64_t after = formInteger(form, "idx").value_or(0);
  const std::vector<int> filter = filterOf(form);
  json equip = json::array();
  for (const json& l : m["listings"]) {
    if (l.value("sold", false) || l.value("seller", int64_t{0}) == account.uid) continue;
    if (l.value("id", int64_t{0}) <= after || !passes(data, l["obj"], filter)) continue;
    equip.push_back(shown(l, now, false));
    if (static_cast<int>(equip.size()) >= kMarketFetch) break;
  }
  if (equip.empty()) return envelope(codes::kOk, "ok", {{"status", 1}});
  return envelope(codes::kOk, "ok", {{"status", 0}, {"equip", equip}});
}

json marketBuy(DevState& state, Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  json& m = market(state, data, now);
  const auto id = formInteger(form, "id");
  json* listing = nullptr;
  for (json& l : m["listings"])
    if (id && l.value("id", int64_t{0}) == *id && !l.value("sold", false)) listing = &l;
  if (!listing || listing->value("seller", int64_t{0}) == account.uid)
    return envelope(shopcodes::kNotOffered, "no such listing");
  json& self = info(account);
  // The buyer pays this in full, while the seller's share is rounded up: 101 coupons give 80.8,
  // hence 81.
  const double price = num(*listing, "price");
  if (num(self, "coupon") < price) return envelope(shopcodes::kNotEnough, "not enough coupons");
  self["coupon"] = num(self, "coupon") - price;
  (*listing)["sold"] = true;
  // The listing stays in the array, marked sold, and holds the seller's slot until marketOff
  // removes it. The buyer's copy gets an id from the buyer's own counter, because the old one was
  // not drawn from it and could match an item already in the bag.
  json record = (*listing)["obj"];
  record["id"] = account.nextItemId++;
  record["obj"] = 0;
  account.document["bag_equip"].push_back(record);
  // The seller's share, after the market's cut, in coupons.
  if (Account* seller = state.byUid(listing->value("seller", int64_t{0})))
    gainCurrency(seller->document, kPropCoupon, std::ceil(price * 80 / 100));
  return envelope(codes::kOk, "ok",
                  {{"items", json::array({{{"prop_id", record["prop_id"]}, {"num", 1}, {"obj", record}}})},
                   {"use", price}});
}

json marketSellInfo(DevState& state, Account& account, const GameDataIndex& data, double now) {
  json equip = json::array();
  for (const json& l : market(state, data, now)["listings"])
    if (l.value("seller", int64_t{0}) == account.uid) equip.push_back(shown(l, now, true));
  return envelope(codes::kOk, "ok", {{"equip", equip}});
}

json marketSell(DevState& state, Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  json& m = market(state, data, now);
  const auto id = formInteger(form, "id");
  const auto price = formInteger(form, "price");
  const auto pos = formInteger(form, "pos");
  json& bag = account.document["bag_equip"];
  auto it = std::find_if(bag.begin(), bag.end(), [&](const json& e) { return id && e.value("id", int64_t{0}) == *id; });
  if (!id || !price || !pos || it == bag.end()) return envelope(shopcodes::kNotOffered, "no such item");
  if (!sellable(*it)) return envelope(shopcodes::kNotSellable, "the market does not take this item");
  const bool red = redItem(*it);
  // Both ends are allowed: 100 to 1000 for ordinary items, 1000 to 10000 for red ones.
  if (*price < (red ? 1000 : 100) || *price > (red ? 10000 : 1000)) return envelope(shopcodes::kPriceOutside, "price");
  json& self = info(account);
  // The range test must come first, because pos - 1 indexes kSlotVip.
  if (*pos < 1 || *pos > kMarketSlots || num(self, "vip") < kSlotVip[*pos - 1])
    return envelope(shopcodes::kSlotUnavailable, "slot locked");
  // Sold listings count too, so a slot is free again only after marketOff.
  for (const json& l : m["listings"])
    if (l.value("seller", int64_t{0}) == account.uid && l.value("pos", int64_t{0}) == *pos)
      return envelope(shopcodes::kSlotUnavailable, "slot taken");
  // Listing costs silver up front: a price of 100 takes 200 * 100 + 2000 = 22000.
  const double fee = 200.0 * static_cast<double>(*price) + 2000;
  if (num(self, "gold") < fee) return envelope(shopcodes::kNotEnough, "not enough silver");
  self["gold"] = num(self, "gold") - fee;
  // Copied before erase invalidates the iterator. The copy keeps its bag id, so marketOff gives
  // back the same record.
  json obj = *it;
  bag.erase(it);
  const int listingId = m["next_id"].get<int>();
  m["next_id"] = listingId + 1;
  json listing = {{"id", listingId}, {"price", *price}, {"listed_at", now}, {"name", self.contains("name") && self["name"].is_string() ? self["name"] : json("Player")},
                  {"obj", obj},      {"seller", account.uid}, {"pos", *pos}, {"sold", false}};
  m["listings"].push_back(listing);
  // The outer id is the bag item's; the listing's own id is inside equip.
  return envelope(codes::kOk, "ok", {{"use", fee}, {"id", *id}, {"equip", shown(listing, now, true)}});
}

json marketOff(DevState& state, Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  json& listings = market(state, data, now)["listings"];
  const auto pos = formInteger(form, "pos");
  auto it = std::find_if(listings.begin(), listings.end(), [&](const json& l) {
    return pos && l.value("seller", int64_t{0}) == account.uid && l.value("pos", int64_t{0}) == *pos;
  });
  if (it == listings.end()) return envelope(shopcodes::kNotOffered, "no listing in that slot");
  // Both values are read before the erase. A sold listing only frees its slot, as marketBuy has
  // already handled item and payment; an unsold one returns to the bag, but the fee does not come
  // back.
  const bool sold = it->value("sold", false);
  json obj = (*it)["obj"];
  listings.erase(it);
  if (sold) return envelope(codes::kOk, "ok", {{"status", 1}});
  account.document["bag_equip"].push_back(obj);
  return envelope(codes::kOk, "ok",
                  {{"status", 0}, {"items", json::array({{{"prop_id", obj["prop_id"]}, {"num", 1}, {"obj", obj}}})}});
}

}  // namespace

json rollOffer(const GameDataIndex& data, const Account& account, int shopId, int refreshes) {
  // Offers repeat every three refreshes: for the same role and tables, counts 0, 3 and 6 give the
  // same list.
  const int step = refreshes % 3;
  // Armour, helmet and gloves by turns; the stand-in sellers list other places, so what a player lists is
  // found by its place alone.
  const int place = 2 + refreshes % 3;
  json list = json::array();
  const bool luck = shopId == kLuckShop;
  auto sale = [luck](double s) { return luck ? std::optional<double>(s) : std::nullopt; };
  if (luck) {
    list.push_back(goods(1, 100012, 2, 30, 2 + step, sale(1)));
    list.push_back(goods(2, kPropCoupon, 1, 6000, 300 + 100 * step, sale(0.8)));
    // prop_id 0 is a placeholder, replaced at the end of this function.
    list.push_back(goods(3, 0, 1, 9000, 1, sale(0.5)));
    list.push_back(goods(4, 100003, 2, 20, 20 + 5 * step, sale(0.45)));
    list.push_back(goods(5, 100300, 6, 60, 5, sale(1)));
    list.push_back(goods(6, 100600, 1, 4000, 1 + step, sale(0.9)));
  } else {
    list.push_back(goods(1, 100013, 2, 50, 1, std::nullopt));
    list.push_back(goods(2, kPropCoupon, 1, 12000, 500, std::nullopt));
    list.push_back(goods(3, 0, 1, 15000, 1, std::nullopt));
    list.push_back(goods(4, 100301, 2, 15, 3 + step, std::nullopt));
    list.push_back(goods(5, 100700, 6, 40, 5, std::nullopt));
    list.push_back(goods(6, 100004, 1, 5000, 2, std::nullopt));
  }
  // The third entry is an item of equipment the market takes.
  json item = marketableEquipment(data, place, roleOf(account), 0);
  json& equipment = list[2];
  // Without a fitting item the entry becomes ordinary goods: attr stays null, so deliver takes the
  // gain path.
  if (item.is_null()) {
    equipment["prop_id"] = 100003;
    return list;
  }
  // The entry keeps id 3, by which shopBuy finds it; the item's real id is given on delivery.
  for (const auto& [key, value] : item.items())
    if (key != "id" && key != "obj") equipment[key] = value;
  return list;
}

std::optional<json> shopsReply(DevState& state, Account& account, const GameDataIndex& data,
                               const std::string& interfaceName, const SignedForm& form, double now) {
  // rfind with position 0 tests for the prefix. An unknown market name yields none instead of an
  // error envelope.
  if (interfaceName.rfind("market/", 0) == 0) {
    if (interfaceName == "market/info") return marketInfo(state, account, data, form, now);
    if (interfaceName == "market/buy") return marketBuy(state, account, data, form, now);
    if (interfaceName == "market/sellinfo") return marketSellInfo(state, account, data, now);
    if (interfaceName == "market/sell") return marketSell(state, account, data, form, now);
    if (interfaceName == "market/off") return marketOff(state, account, data, form, now);
    return std::nullopt;
  }
  // Handled before the shop id is read, so a silver purchase needs none.
  if (interfaceName == "shop/gold") return shopGold(account, data, form, now);
  if (interfaceName == "shop/refresh") {
    if (shopIdOf(form) != kLuckShop) return std::nullopt;
    return shopRefresh(account, data, form, now);
  }
  const auto shopId = shopIdOf(form);
  if (!shopId) return std::nullopt;
  if (interfaceName == "shop/info") return shopInfo(account, data, *shopId, now);
  if (interfaceName == "shop/buy") return shopBuy(account, data, *shopId, form, now);
  return std::nullopt;
}

}  // namespace devserver
