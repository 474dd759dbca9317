/*
 * Pays out the claims tied to charging and keeps counters they are checked against. A credited
 * charge raises day counts, totals and spins in the account's document; a tier claim then compares
 * itself with those counters and with the mark of earlier claims, which is a bit mask, a map or a
 * list, sets the mark and passes the rewards to give. The new-day call resets the daily total and
 * reopens the card's daily payout. A refused claim leaves the counters as they were.
 */
#include "devserver/charge_activity_service.h"

#include <cmath>
#include <cstdlib>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

using nlohmann::json;

namespace devserver {

namespace {

// The five first-charge tiers by key "101".."105": the gift a claim gives (the client's preview).
struct FirstTier {
  // key - 100 is also the tier's bit number in the account's firstpay mask. A pair with id 0 is
  // padding and is skipped.
  int key;
  int items[4][2];
};
constexpr FirstTier kFirstTiers[] = {
    {105, {{100003, 50}, {100009, 5}, {0, 0}, {0, 0}}},
    {104, {{100013, 3}, {100010, 5}, {100003, 100}, {0, 0}}},
    {103, {{100013, 15}, {100010, 10}, {100003, 200}, {110003, 200}}},
    {102, {{100013, 25}, {100011, 5}, {100003, 300}, {110003, 300}}},
    {101, {{100013, 35}, {100011, 10}, {100003, 300}, {110003, 500}}},
};

// Accepts fractions too, which prices need; callers that want an index check for a whole number
// themselves. Missing text, trailing characters, infinity and NaN give none.
std::optional<double> wholeOf(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text->c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The decimal text of a price, as the claim maps key it ("300", "2.5").
std::string keyOf(double price) {
  // The size limit keeps the cast to an integer in range. Other prices lose their trailing zeros,
  // so 2.500000 becomes 2.5.
  if (price == std::floor(price) && std::fabs(price) < 1e15) return std::to_string(static_cast<long long>(price));
  std::string s = std::to_string(price);
  while (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

// Bits count from 1, so a mask of 5 holds 1 and 3. The mask is read as a double, which holds each
// integer exactly only up to 2^53, hence the limit of 52.
bool bitSet(const json& mask, int n) {
  const double v = mask.is_number() ? mask.get<double>() : 0;
  if (v < 0 || n < 1 || n > 52) return false;
  return (static_cast<uint64_t>(v) >> (n - 1) & 1) != 0;
}
// A mask that is negative or no number starts from 0; adding bit 3 to a mask of 1 gives 5.
json withBit(const json& mask, int n) {
  const double v = mask.is_number() ? mask.get<double>() : 0;
  return static_cast<uint64_t>(v < 0 ? 0 : v) | (uint64_t{1} << (n - 1));
}

// The pointer goes into the live document, so writes through it are kept; null means the account
// has no record of that activity.
json* record(Account& account, const char* name) {
  json& block = account.document["activity"];
  if (!block.is_object()) return nullptr;
  auto it = block.find(name);
  return it != block.end() && it->is_object() ? &*it : nullptr;
}

bool listHolds(const json& list, int id) {
  if (!list.is_array()) return false;
  for (const json& v : list)
    if (v.is_number() && v.get<double>() == id) return true;
  return false;
}

// The gains of a reward list (entries `prop_id` or `id`, and `num`) into the document, as RewardItems.
json give(Account& account, const GameDataIndex& data, const json& rewards) {
  json items = json::array();
  Rng rng(account.rng);
  if (!rewards.is_array()) return items;
  for (const json& r : rewards) {
    // prop_id wins when an entry has both names; an entry whose id is 0 gives nothing.
    const int id = r.contains("prop_id") ? inum(r, "prop_id") : inum(r, "id");
    if (id != 0) items.push_back(gain(account.document, data, id, num(r, "num"), rng, account.nextItemId));
  }
  return items;
}

json ok(json data) { return envelope(codes::kOk, "ok", std::move(data)); }
json nothing() { return envelope(codes::kChargeNothing, "nothing to claim"); }

// Day n pays the nth reward row once the day count has reached n, and the mask remembers it. A day
// that is no whole number from 1 is a bad parameter; one past the rows, not yet reached or already
// taken is nothing to claim.
json conpayAward(Account& account, const GameDataIndex& data, const SignedForm& form, bool oldServer) {
  json& info = account.document["info"];
  json* run = record(account, oldServer ? "actconpay" : "conpay");
  const auto day = wholeOf(formValue(form, "days"));
  const char* daysKey = oldServer ? "actconpay_days" : "conpay_days";
  const char* maskKey = oldServer ? "actconpay_reward" : "conpay_reward";
  if (!run || !day || *day < 1 || *day != std::floor(*day)) return envelope(codes::kBadParameter, "no such day");
  const int n = static_cast<int>(*day);
  // value returns a copy, so the rows stay as they are while give changes the document.
  const json& rows = run->value("reward", json::array());
  if (!rows.is_array() || static_cast<std::size_t>(n) > rows.size() || n > num(info, daysKey) ||
      bitSet(info.value(maskKey, json(0)), n))
    return nothing();
  info[maskKey] = withBit(info.value(maskKey, json(0)), n);
  return ok({{"items", give(account, data, rows[static_cast<std::size_t>(n) - 1])}, {"days", n}});
}

json dailyPayAward(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json* daily = record(account, "daily_pay");
  const auto id = wholeOf(formValue(form, "id"));
  if (!daily || !id || *id < 1 || *id != std::floor(*id)) return envelope(codes::kBadParameter, "no such row");
  const int n = static_cast<int>(*id);
  const json& rows = daily->value("reward", json::array());
  if (!rows.is_array() || static_cast<std::size_t>(n) > rows.size()) return nothing();
  const json& row = rows[static_cast<std::size_t>(n) - 1];
  // A row opens when the day's total reaches its price, equality included. chargeActivitiesNewDay
  // clears both the total and the mask, so the rows can be claimed again on another day.
  if (num(row, "price") > num(*daily, "accpay") || bitSet(daily->value("accpay_reward", json(0)), n)) return nothing();
  (*daily)["accpay_reward"] = withBit(daily->value("accpay_reward", json(0)), n);
  return ok({{"items", give(account, data, row.value("items", json::array()))}, {"idx", n}});
}

json firstPayReward(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& info = account.document["info"];
  const auto key = wholeOf(formValue(form, "itemid"));
  for (const FirstTier& tier : kFirstTiers) {
    if (!key || *key != tier.key) continue;
    json& extra = info["firstpay_extra"];
    if (!extra.is_object()) extra = json::object();
    const std::string k = std::to_string(tier.key);
    // The tier's bit must be set in firstpay and its claim must not yet stand in firstpay_extra.
    // Key 103 looks at bit 3, value 4.
    if (!bitSet(info.value("firstpay", json(0)), tier.key - 100) || num(extra, k.c_str()) == 1) return nothing();
    extra[k] = 1;
    json rewards = json::array();
    for (const auto& item : tier.items)
      if (item[0] != 0) rewards.push_back({{"prop_id", item[0]}, {"num", item[1]}});
    return ok({{"items", give(account, data, rewards)}});
  }
  return envelope(codes::kBadParameter, "no such tier");
}

// Serves two activities with the same logic under different field names. A tier is found by its
// exact price, and the total has to have reached that price.
json accumulatedReward(Account& account, const GameDataIndex& data, const SignedForm& form, bool newServer) {
  json* run = record(account, newServer ? "newserver_pay" : "accpay");
  const auto price = wholeOf(formValue(form, "price"));
  if (!run || !price) return envelope(codes::kBadParameter, "no such tier");
  const double charged = num(*run, newServer ? "count" : "accpay");
  for (const json& tier : run->value(newServer ? "config" : "award", json::array())) {
    if (num(tier, "price") != *price) continue;
    json& claimed = (*run)["reward"];
    if (!claimed.is_object()) claimed = json::object();
    const std::string k = keyOf(*price);
    if (charged < *price || num(claimed, k.c_str()) == 1) return nothing();
    claimed[k] = 1;
    return ok({{"items", give(account, data, tier.value("items", json::array()))}});
  }
  return envelope(codes::kBadParameter, "no such tier");
}

json lottery(Account& account, const GameDataIndex& data, int times) {
  json* wheel = record(account, "daily_lottery");
  // Ten spins need ten left; a short balance is refused as a whole instead of spinning what
  // remains.
  if (!wheel || num(*wheel, "countdown") <= 0 || num(*wheel, "left") < times) return envelope(codes::kChargeNoSpins, "no spins");
  const json& prizes = wheel->value("award", json::array());
  if (!prizes.is_array() || prizes.empty()) return envelope(codes::kChargeNoSpins, "no prizes");
  Rng rng(account.rng);
  json won = json::array();
  int idx = 1;
  for (int i = 0; i < times; ++i) {
    // Only the first eight prizes can be drawn, however long the list. idx keeps the last draw, so
    // a ten-spin reply names the place of its tenth prize.
    idx = rng.range(1, static_cast<int>(std::min<std::size_t>(prizes.size(), 8)));
    won.push_back(prizes[static_cast<std::size_t>(idx) - 1]);
  }
  (*wheel)["left"] = num(*wheel, "left") - times;
  (*wheel)["count"] = num(*wheel, "count") + times;
  json reply = {{times == 10 ? "items" : "item", give(account, data, won)},
                {"idx", idx},
                {"count", (*wheel)["count"]},
                {"left", (*wheel)["left"]}};
  return ok(reply);
}

// Unlike record, this makes the block when it is missing, so the card's flags have somewhere to be
// written.
json& block(Account& account) {
  json& b = account.document["activity"];
  if (!b.is_object()) b = json::object();
  return b;
}

json lifeCardInfo(Account& account) {
  const json& b = block(account);
  return ok({{"actived", num(b, "has_life_vip_card")},
             {"pay", num(account.document["info"], "pay_cash_count")},
             {"rewarded", num(b, "life_vip_card")}});
}

json lifeCardMake(Account& account) {
  json& b = block(account);
  json& info = account.document["info"];
  // A card is made once, and only after pay_cash_count has reached kLifeCardFrom; short cash has a
  // code of its own below.
  if (num(b, "has_life_vip_card") == 1 || num(info, "pay_cash_count") < kLifeCardFrom)
    return envelope(codes::kChargeCardState, "card not to be made");
  if (num(info, "cash") < kLifeCardPrice) return envelope(codes::kNotEnoughCash, "not enough cash");
  info["cash"] = num(info, "cash") - kLifeCardPrice;
  b["has_life_vip_card"] = 1;
  // Starts untaken, so the first payout is open as soon as the card is made.
  b["life_vip_card"] = 0;
  return ok(json::object());
}

json lifeCardTake(Account& account) {
  json& b = block(account);
  // life_vip_card is 1 once the day's payout is taken; chargeActivitiesNewDay sets it back to 0.
  if (num(b, "has_life_vip_card") != 1 || num(b, "life_vip_card") == 1)
    return envelope(codes::kChargeCardState, "nothing to take");
  json& info = account.document["info"];
  info["cash"] = num(info, "cash") + kLifeCardDaily;
  b["life_vip_card"] = 1;
  return ok({{"cash", kLifeCardDaily}});
}

json vipBenefit(Account& account, const GameDataIndex& data) {
  json& info = account.document["info"];
  const int vip = inum(info, "vip");
  const json& table = data.table("vip_benefit");
  // The rows start at VIP 1, so VIP 3 takes the row at index 2 and VIP 0 has none. A vip_benefit
  // other than 0 blocks a second claim.
  if (vip <= 0 || num(info, "vip_benefit") != 0 || !table.is_array() || static_cast<std::size_t>(vip) > table.size())
    return nothing();
  info["vip_benefit"] = 1;
  return ok({{"items", give(account, data, table[static_cast<std::size_t>(vip) - 1])}, {"benefit", 1}});
}

json vipGift(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& info = account.document["info"];
  const auto id = wholeOf(formValue(form, "id"));
  const json& gifts = data.table("vipgift");
  // The upper bound is checked before the cast, so n is a valid place in the list from here on.
  if (!id || *id < 1 || *id != std::floor(*id) || !gifts.is_array() || *id > static_cast<double>(gifts.size()))
    return envelope(codes::kBadParameter, "no such gift");
  const int n = static_cast<int>(*id);
  json& bought = info["vip_gift"];
  if (!bought.is_array()) bought = json::array();
  if (listHolds(bought, n)) return nothing();
  // Gift n needs VIP n - 1: gift 1 is open at VIP 0, gift 4 at VIP 3.
  if (num(info, "vip") + 1 < n) return envelope(codes::kChargeGate, "VIP level too low");
  const json& gift = gifts[static_cast<std::size_t>(n) - 1];
  const double price = num(gift, "cash");
  if (num(info, "cash") < price) return envelope(codes::kNotEnoughCash, "not enough cash");
  info["cash"] = num(info, "cash") - price;
  bought.push_back(n);
  // The price paid also counts towards the day's total, so buying a gift can open daily_pay rows.
  if (json* daily = record(account, "daily_pay")) (*daily)["accpay"] = num(*daily, "accpay") + price;
  return ok({{"items", give(account, data, gift.value("items", json::array()))}, {"id", n}, {"cash", price}});
}

json freeCard(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& info = account.document["info"];
  const auto id = wholeOf(formValue(form, "id"));
  if (!id || (*id != 1 && *id != 2 && *id != 3)) return envelope(codes::kBadParameter, "no such card");
  const int n = static_cast<int>(*id);
  // Card 1 has no gate. The gate is checked before the claimed list, so a gated card answers
  // kChargeGate even if it was claimed earlier.
  if ((n == 2 && num(info, "level") < 15) || (n == 3 && num(info, "vip") < 4))
    return envelope(codes::kChargeGate, "card gated");
  json& claimed = info["free_card"];
  if (!claimed.is_array()) claimed = json::array();
  if (listHolds(claimed, n)) return nothing();
  claimed.push_back(n);
  // Card 1 diamonds, card 2 silver, card 3 prestige.
  const json gifts[] = {json::array({{{"prop_id", 100001}, {"num", 50}}}),
                        json::array({{{"prop_id", 100002}, {"num", 50000}}}),
                        json::array({{{"prop_id", 110003}, {"num", 200}}})};
  return ok({{"items", give(account, data, gifts[n - 1])}, {"id", n}});
}

}  // namespace

void chargeActivitiesCredited(Account& account, double cash) {
  json& info = account.document["info"];
  // The continuous charge counts each server day once.
  if (account.charge.lastChargeDay != account.resetDay) {
    // A second charge on the same day adds no day, but its cash still counts in the totals below.
    account.charge.lastChargeDay = account.resetDay;
    if (record(account, "conpay")) info["conpay_days"] = num(info, "conpay_days") + 1;
    if (record(account, "actconpay")) info["actconpay_days"] = num(info, "actconpay_days") + 1;
  }
  if (json* run = record(account, "newserver_pay")) (*run)["count"] = num(*run, "count") + cash;
  if (json* run = record(account, "accpay")) (*run)["accpay"] = num(*run, "accpay") + cash;
  // Spins are rounded down for each charge and the rest is not carried over, so two charges of
  // half a spin's price add none.
  if (json* wheel = record(account, "daily_lottery"))
    (*wheel)["left"] = num(*wheel, "left") + std::floor(cash / kCashPerSpin);
}

// Reads through copies and creates nothing in the document. An account without the blocks gets day
// counts of 0 and no entries for the activities it lacks.
void addChargeActivityPayInfo(const Account& account, json& reply) {
  const json& info = account.document.value("info", json::object());
  reply["conpay_days"] = num(info, "conpay_days");
  reply["actconpay_days"] = num(info, "actconpay_days");
  const json& b = account.document.value("activity", json::object());
  if (!b.is_object()) return;
  if (b.contains("newserver_pay")) reply["newserver_pay"] = b["newserver_pay"];
  if (b.contains("accpay") && b["accpay"].is_object()) reply["accpay"] = num(b["accpay"], "accpay");
  if (b.contains("daily_lottery") && b["daily_lottery"].is_object())
    reply["daily_lottery"] = {{"left", num(b["daily_lottery"], "left")}};
}

// The run totals, the day counts and the spins are left alone; only the daily pay and the payout
// of a card already held start again.
void chargeActivitiesNewDay(Account& account) {
  if (json* daily = record(account, "daily_pay")) {
    (*daily)["accpay"] = 0;
    (*daily)["accpay_reward"] = 0;
  }
  json& b = block(account);
  if (num(b, "has_life_vip_card") == 1) b["life_vip_card"] = 0;
}

// None tells the caller that the interface is not one of these; a name matched here gets an
// envelope, even for a refusal.
std::optional<json> chargeActivityReply(Account& account, const GameDataIndex& data, const std::string& interfaceName,
                                        const SignedForm& form) {
  if (interfaceName == "activity/conpayaward") return conpayAward(account, data, form, false);
  if (interfaceName == "activity/actconpayaward") return conpayAward(account, data, form, true);
  if (interfaceName == "activity/dailypayaward") return dailyPayAward(account, data, form);
  if (interfaceName == "activity/dailypayinfo") {
    // Without the activity the total is answered as 0 rather than refused.
    json* daily = record(account, "daily_pay");
    return ok({{"accpay", daily ? num(*daily, "accpay") : 0}});
  }
  if (interfaceName == "activity/rewardFirstPay") return firstPayReward(account, data, form);
  if (interfaceName == "activity/rewardNServerPay") return accumulatedReward(account, data, form, true);
  if (interfaceName == "activity/rewardAccPay") return accumulatedReward(account, data, form, false);
  if (interfaceName == "activity/lottery") return lottery(account, data, 1);
  if (interfaceName == "activity/lotteryTen") return lottery(account, data, 10);
  if (interfaceName == "activity/lifeVipCardInfo") return lifeCardInfo(account);
  if (interfaceName == "activity/activeLifeVipCard") return lifeCardMake(account);
  if (interfaceName == "activity/rewardLifeVipCard") return lifeCardTake(account);
  if (interfaceName == "activity/vip") return vipBenefit(account, data);
  if (interfaceName == "shop/buyvipgift") return vipGift(account, data, form);
  if (interfaceName == "activity/freecard") return freeCard(account, data, form);
  return std::nullopt;
}

}  // namespace devserver
