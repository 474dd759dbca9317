/*
 * Answers the activity tab's requests with envelopes built from fixed tables and the account's own
 * record. eventPanelRequest matches the interface name and passes the request to one handler. The
 * flash sale and the hunt call today() before they use any count, because it clears what is left
 * from another day. The three purchases (offer, hunt, gem) run all their checks before they take
 * cash, and only then hand out items through gain. Counts and aim live in account.eventPanels,
 * which the two converters turn into saved JSON and back.
 */
#include "devserver/event_panels_service.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "devserver/activity_service.h"
#include "devserver/game_service.h"
#include "devserver/player_document.h"

using nlohmann::json;

namespace devserver {

json eventPanelsToJson(const EventPanelsRecord& r) {
  json bought = json::object();
  for (const auto& [id, n] : r.bought) bought[std::to_string(id)] = n;
  return {{"day", r.day},
          {"bought", bought},
          {"huntsToday", r.huntsToday},
          {"freeHuntsToday", r.freeHuntsToday},
          {"aim", r.aim}};
}

// Starts from a default record, so a value that is not an object gives the defaults and a missing
// member gets the fallback named on its line. Purchase counts that are not integers are skipped.
EventPanelsRecord eventPanelsFromJson(const json& saved) {
  EventPanelsRecord r;
  if (!saved.is_object()) return r;
  r.day = saved.value("day", int64_t{0});
  if (const auto b = saved.find("bought"); b != saved.end() && b->is_object())
    for (const auto& [id, n] : b->items())
      if (n.is_number_integer()) r.bought[std::atoi(id.c_str())] = n.get<int>();
  r.huntsToday = saved.value("huntsToday", 0);
  r.freeHuntsToday = saved.value("freeHuntsToday", 0);
  // The aim is 1-based and hunt() indexes the prizes with aim - 1, so a saved 0 or negative value
  // is raised to 1.
  r.aim = std::max(1, saved.value("aim", 1));
  return r;
}

namespace {

// price is only listed, while priceCo is the cash buyOffer takes. rnUser limits one account's
// purchases in a day; rnServer is the stock, counted against the fixed othersBought plus the
// account's own purchases.
struct Offer {
  int id, type;
  double price, priceCo;
  int rnUser, rnServer, othersBought, vipMin;
  std::vector<std::pair<int, double>> items;
};

// Two single gems of level 4 (the first sold out on the server, which a single item ignores) and two bundles (the
// first with five items, one more than its popup shows; the second from VIP 1).
const std::vector<Offer>& offers() {
  // Offer 4 runs out before its personal limit: with 19 of 20 bought by others the first purchase
  // passes, but for the second 19 + 1 reaches 20, although rnUser allows two. Ids must be unique
  // and not 0, since buyOffer takes the first match and reads a missing id as 0.
  static const std::vector<Offer> kOffers = {
      {1, 2, 40, 20, 3, 10, 10, 0, {{101104, 1}}},
      {2, 1, 120, 60, 1, 50, 12, 0, {{100002, 20000}, {100005, 2}, {100006, 1}, {100009, 1}, {100012, 1}}},
      {3, 2, 30, 15, 2, 100, 3, 0, {{101204, 1}}},
      {4, 1, 300, 150, 2, 20, 19, 1, {{100001, 30}, {100801, 1}, {100300, 2}}},
  };
  return kOffers;
}

// The advanced prizes, three items each, aimed at in turn.
const json& huntPrizes() {
  static const json kPrizes = json::array({
      {{"items", json::array({{{"prop_id", 100001}, {"num", 50}},
                              {{"prop_id", 100801}, {"num", 1}},
                              {{"prop_id", 101405}, {"num", 1}}})}},
      {{"items", json::array({{{"prop_id", 100002}, {"num", 100000}},
                              {{"prop_id", 100010}, {"num", 1}},
                              {{"prop_id", 100304}, {"num", 2}}})}},
  });
  return kPrizes;
}

// The ordinary items, one a hunt, in turn by the day's hunt count.
const std::vector<std::pair<int, double>>& huntPool() {
  static const std::vector<std::pair<int, double>> kPool = {{100002, 5000}, {100005, 1},    {100009, 1},
                                                            {100300, 1},    {100002, 8000}, {100006, 1}};
  return kPool;
}

// The ranking's stand-in rivals, ranked with the accounts by level (the power list) and by arena rank (each
// class's list).
struct Rival {
  const char* name;
  int level, role, arenaRank;
};
constexpr Rival kRivals[] = {{"Brannoc", 48, 1, 1}, {"Ilsa", 44, 2, 1},    {"Torvald", 41, 3, 1},
                             {"Mirela", 37, 1, 2},  {"Kestrin", 33, 2, 2}, {"Odo", 29, 3, 2}};

// Only the amounts of 100002 and 100001 follow the scale: at 0.5, row 6 gives 5000 and "10". The
// amount of 100001 is sent as text, cut to a whole number. Rows 1 to 3 add 3, 2 and 1 of 100801 at
// any scale.
json rewardTable(double scale) {
  json table = json::object();
  const double silver[] = {300000, 200000, 100000, 50000, 30000, 10000};
  const double cash[] = {500, 300, 200, 100, 50, 20};
  for (int row = 1; row <= 6; ++row) {
    json rewards = {{"100002", silver[row - 1] * scale},
                    {"100001", std::to_string(static_cast<int>(cash[row - 1] * scale))}};
    if (row <= 3) rewards["100801"] = 4 - row;
    if (row == 1) rewards["100010"] = 1;
    table[std::to_string(row)] = rewards;
  }
  return table;
}

// Absent or empty text, trailing characters as in "10x", infinities and NaN give 0, so callers
// must treat 0 as no usable input.
double number(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(text->c_str(), &end);
  return end && *end == '\0' && std::isfinite(v) ? v : 0;
}

// Moves the record to the current day, the number of whole 86400-second spans in now, and returns
// it. Any change of day, backwards too, clears the purchases and both hunt counts. The aim is
// kept, so the turn of the prizes goes on across days.
EventPanelsRecord& today(Account& account, double now) {
  EventPanelsRecord& r = account.eventPanels;
  const auto day = static_cast<int64_t>(std::floor(now / 86400));
  if (r.day != day) {
    r.day = day;
    r.bought.clear();
    r.huntsToday = 0;
    r.freeHuntsToday = 0;
  }
  return r;
}

json rankInfo(const DevState& state) {
  struct Entry {
    std::string name;
    int level, role, arenaRank;
    int64_t uid;
  };
  std::vector<Entry> all;
  for (const Rival& r : kRivals) all.push_back({r.name, r.level, r.role, r.arenaRank, 0});
  for (const auto& [id, a] : state.accounts()) {
    const json& info = a.document.value("info", json::object());
    const std::string name = info.value("name", std::string());
    if (name.empty()) continue;
    all.push_back({name, inum(info, "level", 1), inum(info, "role"), a.arenaRank, a.uid});
  }
  std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
    // Rivals carry uid 0, so at equal level they come before accounts with a positive uid.
    return a.level != b.level ? a.level > b.level : a.uid < b.uid;
  });
  auto entry = [](const Entry& e) { return json{{"name", e.name}, {"level", e.level}}; };
  json lists = json::array();
  // rankList holds roles 1, 2 and 3 at indexes 0 to 2 and the power list at index 3, so the order
  // of the pushes is part of the reply's format.
  for (int role = 1; role <= 3; ++role) {
    std::vector<Entry> ranked;
    for (const Entry& e : all)
      if (e.role == role) ranked.push_back(e);
    // Ranked arena places first, in order; the unranked after them, by level.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Entry& a, const Entry& b) {
      // A rank of 0 or less counts as 1 << 30, behind the real ranks. The sort is stable and its
      // input is already ordered by level, so ties keep the higher level first.
      const int ra = a.arenaRank > 0 ? a.arenaRank : 1 << 30, rb = b.arenaRank > 0 ? b.arenaRank : 1 << 30;
      return ra < rb;
    });
    json list = json::array();
    for (const Entry& e : ranked) list.push_back(entry(e));
    lists.push_back(list);
  }
  json power = json::array();
  for (const Entry& e : all) power.push_back(entry(e));
  lists.push_back(power);
  return envelope(codes::kOk, "ok",
                  {{"power_config", rewardTable(1)}, {"arena_config", rewardTable(0.5)}, {"rankList", lists}});
}

int boughtOf(const EventPanelsRecord& r, int id) {
  const auto it = r.bought.find(id);
  return it == r.bought.end() ? 0 : it->second;
}

json offerJson(const Offer& o, const EventPanelsRecord& r) {
  json items = json::array();
  for (const auto& [propId, n] : o.items) items.push_back({{"prop_id", propId}, {"num", n}});
  // Added to othersBought this gives the same sum that buyOffer tests for type 1, so the listed
  // stock and the refusal agree.
  const int mine = boughtOf(r, o.id);
  return {{"id", o.id},
          {"type", o.type},
          {"price", o.price},
          {"price_co", o.priceCo},
          {"items", items},
          {"userBought", mine},
          {"rn_user", o.rnUser},
          {"serverBought", o.othersBought + mine},
          {"rn_server", o.rnServer},
          {"vip_min", o.vipMin}};
}

json buyOffer(Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  EventPanelsRecord& r = today(account, now);
  const double id = number(formValue(form, "buyId"));
  // The id stays a double for the comparison, so "1.5" matches no offer instead of being cut to 1.
  const auto it = std::find_if(offers().begin(), offers().end(), [id](const Offer& o) { return o.id == id; });
  if (it == offers().end()) return envelope(codes::kNoSuchOffer, "no such offer");
  const Offer& o = *it;
  json& info = account.document["info"];
  const int mine = boughtOf(r, o.id);
  // The refusals all come before the first change to cash or counts, so a refused purchase costs
  // nothing.
  if (num(info, "vip") < o.vipMin) return envelope(codes::kEventLimit, "vip level too low");
  if (mine >= o.rnUser) return envelope(codes::kEventLimit, "bought up");
  // Only type 1 can sell out. Offer 1 has type 2 and stays on sale at 10 of 10 until the account
  // has bought its three.
  if (o.type == 1 && o.othersBought + mine >= o.rnServer) return envelope(codes::kEventLimit, "sold out");
  if (num(info, "cash") < o.priceCo) return envelope(codes::kNotEnoughCash, "not enough cash");
  info["cash"] = num(info, "cash") - o.priceCo;
  r.bought[o.id] = mine + 1;
  json items = json::array();
  Rng rng(account.rng);
  for (const auto& [propId, n] : o.items)
    items.push_back(gain(account.document, data, propId, n, rng, account.nextItemId));
  return envelope(codes::kOk, "ok", {{"items", items}, {"cost_cash", o.priceCo}});
}

// The login record's free hunts follow the day's count, so the list's dot is right at the next login.
void syncHuntRecord(Account& account, const EventPanelsRecord& r) {
  json& activity = account.document["activity"];
  // A document without a hunt record is not given one; only an existing record is brought up to
  // date.
  if (!activity.is_object() || !activity.contains("Indiana_Jones") || !activity["Indiana_Jones"].is_object()) return;
  activity["Indiana_Jones"]["free_per_day"] = kHuntFreePerDay;
  activity["Indiana_Jones"]["free_used_today"] = r.freeHuntsToday;
}

json huntInfo(Account& account, double now) {
  EventPanelsRecord& r = today(account, now);
  syncHuntRecord(account, r);
  return envelope(codes::kOk, "ok",
                  {{"info",
                    {{"free_per_day", kHuntFreePerDay},
                     {"max_per_day", kHuntMaxPerDay},
                     {"price_one", kHuntPriceOne},
                     {"price_ten", kHuntPriceTen},
                     {"adv_items", huntPrizes()}}},
                   {"today_used", r.huntsToday},
                   {"free_used_today", r.freeHuntsToday},
                   {"aim_adv_id", r.aim}});
}

json hunt(Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  EventPanelsRecord& r = today(account, now);
  const double times = number(formValue(form, "times"));
  if (times != 1 && times != 10) return envelope(codes::kBadParameter, "one or ten hunts");
  const int n = static_cast<int>(times);
  // A batch must fit whole: after 21 hunts 9 are left, so ten are refused while a single one still
  // passes.
  if (kHuntMaxPerDay - r.huntsToday < n) return envelope(codes::kEventLimit, "no hunts left today");
  json& info = account.document["info"];
  // Only a single hunt can be free. A batch of ten costs its full price and leaves the free hunt
  // unused.
  const bool free = n == 1 && r.freeHuntsToday < kHuntFreePerDay;
  const double cost = free ? 0 : (n == 1 ? kHuntPriceOne : kHuntPriceTen);
  if (num(info, "cash") < cost) return envelope(codes::kNotEnoughCash, "not enough cash");
  info["cash"] = num(info, "cash") - cost;
  if (free) ++r.freeHuntsToday;
  Rng rng(account.rng);
  json normal = json::array();
  // One flag is enough because ten hunts in a row cross exactly one multiple of 10: from 7 the
  // counts run 8 to 17. With a smaller kHuntPrizeEvery a batch could cross two and would still
  // give one prize.
  bool won = false;
  for (int k = 0; k < n; ++k) {
    // The count before the increment picks the item and the count after it decides the prize. At 9
    // hunts the item is index 9 % 6 = 3, then the count becomes 10 and wins.
    const auto& [propId, amount] = huntPool()[static_cast<std::size_t>(r.huntsToday) % huntPool().size()];
    normal.push_back(gain(account.document, data, propId, amount, rng, account.nextItemId));
    ++r.huntsToday;
    won = won || r.huntsToday % kHuntPrizeEvery == 0;
  }
  const int prizes = static_cast<int>(huntPrizes().size());
  json adv = json::array();
  const int aimed = r.aim;
  if (won) {
    for (const json& item : huntPrizes()[static_cast<std::size_t>(r.aim - 1)]["items"])
      adv.push_back(gain(account.document, data, inum(item, "prop_id"), num(item, "num"), rng, account.nextItemId));
    // With two prizes the aim alternates: 1 % 2 + 1 = 2, then 2 % 2 + 1 = 1. The reply needs both
    // values, so aimed was saved before this step.
    r.aim = r.aim % prizes + 1;
  }
  syncHuntRecord(account, r);
  return envelope(codes::kOk, "ok",
                  {{"cost_cash", cost},
                   {"normal_items", normal},
                   {"got_adv_id", won ? aimed : 0},
                   {"adv_items", adv},
                   {"new_adv_id", r.aim},
                   {"free_used_today", r.freeHuntsToday}});
}

// Joins two gems of equal level into one of the next. The first gem sets the place of the result;
// the second must match in level, and its place decides which price applies.
json makeStone(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& document = account.document;
  const int from = static_cast<int>(number(formValue(form, "fromPropId")));
  const int to = static_cast<int>(number(formValue(form, "toPropId")));
  const json* gem = data.prop(from);
  const json* material = data.prop(to);
  const json& config =
      document.value("activity", json::object()).value("stone_maker", json::object()).value("config", json::object());
  if (!gem || !material || inum(*gem, "ptype") != 6 || inum(*material, "ptype") != 6)
    return envelope(codes::kNoSuchOffer, "not a pair of gems");
  const int level = inum(*gem, "level");
  const json price = config.value(std::to_string(level), json());
  if (inum(*material, "level") != level || !price.is_object()) return envelope(codes::kNoSuchOffer, "no such craft");
  // 0 means no row found. The scan does not stop at a match, so of several matching rows the last
  // one counts.
  int next = 0;
  const json& rows = data.document();
  if (const auto props = rows.find("prop"); props != rows.end() && props->is_array())
    for (const json& row : *props)
      if (inum(row, "ptype") == 6 && inum(row, "place") == inum(*gem, "place") && inum(row, "level") == level + 1)
        next = inum(row, "id");
  if (next == 0) return envelope(codes::kNoSuchOffer, "no gem of the next level");
  // The same gem on both sides needs two of it. Testing each side for one would let a single gem
  // pass, and then two would be spent.
  if (from == to ? propAmount(document, from) < 2
                 : propAmount(document, from) < 1 || propAmount(document, to) < 1)
    return envelope(codes::kNotEnoughProps, "not enough gems");
  const double cost = num(price, inum(*gem, "place") == inum(*material, "place") ? "s" : "ns");
  json& info = document["info"];
  if (num(info, "cash") < cost) return envelope(codes::kNotEnoughCash, "not enough cash");
  info["cash"] = num(info, "cash") - cost;
  spendProp(document, from, 1);
  spendProp(document, to, 1);
  Rng rng(account.rng);
  json stone = json::array({gain(document, data, next, 1, rng, account.nextItemId)});
  return envelope(codes::kOk, "ok", {{"newStone", stone}, {"cost_cash", cost}});
}

}  // namespace

// The account is const, so the day cannot be rolled over here. Counts are listed as stored, which
// is why the request path calls today() first.
json flashSaleOffers(const Account& account) {
  json list = json::array();
  for (const Offer& o : offers()) list.push_back(offerJson(o, account.eventPanels));
  return list;
}

std::optional<json> eventPanelRequest(const DevState& state, Account& account, const GameDataIndex& data,
                                      const std::string& interfaceName, const SignedForm& form, double now,
                                      bool refuse) {
  static const char* const kInterfaces[] = {"activity/rankInfo",         "activity/limitPurchaseInfo",
                                            "activity/buyLimitPurchase", "activity/IndianaJonesInfo",
                                            "activity/buyIndianaJones",  "activity/makeStone"};
  // The name is tested before refuse, so a request for any other interface gets nullopt and not a
  // refusal.
  if (std::none_of(std::begin(kInterfaces), std::end(kInterfaces), [&](const char* i) { return interfaceName == i; }))
    return std::nullopt;
  if (refuse) return envelope(codes::kActivityRefused, "activity refused");
  if (interfaceName == "activity/rankInfo") return rankInfo(state);
  if (interfaceName == "activity/limitPurchaseInfo") {
    today(account, now);
    return envelope(codes::kOk, "ok", {{"info", flashSaleOffers(account)}});
  }
  if (interfaceName == "activity/buyLimitPurchase") return buyOffer(account, data, form, now);
  if (interfaceName == "activity/IndianaJonesInfo") return huntInfo(account, now);
  if (interfaceName == "activity/buyIndianaJones") return hunt(account, data, form, now);
  // Reached by elimination: a name added to kInterfaces needs its own branch above, or it ends up
  // here.
  return makeStone(account, data, form);
}

}  // namespace devserver
