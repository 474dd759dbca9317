#include "devserver/stage_rewards.h"

#include <optional>

#include "devserver/blessing_service.h"
#include "devserver/game_service.h"
#include "devserver/player_document.h"
#include "devserver/stage_fight.h"

namespace devserver {

using nlohmann::json;

namespace {

// A field of the static row of a VIP level (row level + 1 of the vip table); 0 without the row.
double vipAllowance(const GameDataIndex& data, const json& info, const char* field) {
  const json& rows = data.table("vip");
  const int level = inum(info, "vip");
  if (!rows.is_array() || level < 0 || static_cast<size_t>(level) >= rows.size()) return 0;
  return num(rows[static_cast<size_t>(level)], field);
}

// The price of the purchase after `used` of the day (consume row used + 1); none past the table's end.
std::optional<double> priceAfter(const GameDataIndex& data, double used, const char* field) {
  const json& rows = data.table("consume");
  if (!rows.is_array() || used < 0 || used >= static_cast<double>(rows.size())) return std::nullopt;
  return num(rows[static_cast<size_t>(used)], field);
}

// Today's next purchase of a counted kind (fast fights, boss attempts): refused when the VIP level's number of
// the day is used or the table prices no more, or for want of premium currency; else paid and counted. The
// refusal, or null with the price paid.
json payNext(const GameDataIndex& data, json& info, const char* count, const char* field, int usedUp, double& price) {
  const double used = num(info, count);
  auto cost = priceAfter(data, used, field);
  if (used >= vipAllowance(data, info, field) || !cost) return envelope(usedUp, "none left today");
  if (num(info, "cash") < *cost) return envelope(codes::kNotEnoughCash, "not enough cash");
  info["cash"] = num(info, "cash") - *cost;
  info[count] = used + 1;
  price = *cost;
  return nullptr;
}

// The pass a request names, when the account has opened it.
std::optional<int> openedPass(const json& document, const GameDataIndex& data, const SignedForm& form) {
  auto id = formInteger(form, "id");
  const int newest = inum(document.value("pve", json::object()), "id", data.firstPassId());
  if (!id || *id < data.firstPassId() || *id > newest) return std::nullopt;
  return static_cast<int>(*id);
}

// The position in the bag of the ticket stack with that instance id.
std::optional<size_t> ticketAt(const json& document, int64_t id) {
  const json& bag = document.value("bag_prop", json::array());
  for (size_t i = 0; bag.is_array() && i < bag.size(); ++i) {
    if (inum(bag[i], "prop_id") == kPropBossTicket && num(bag[i], "id") == static_cast<double>(id)) return i;
  }
  return std::nullopt;
}

json fastFight(Account& account, const GameDataIndex& data, const SignedForm& form) {
  json& document = account.document;
  json& info = document["info"];
  auto pass = openedPass(document, data, form);
  if (!pass) return envelope(codes::kStageLocked, "stage not open");
  double price = 0;
  if (json refused = payNext(data, info, "fast_fight", "fast_fight", codes::kFastFightsUsed, price); !refused.is_null())
    return refused;
  Rng rng(account.rng);
  json reward = offlineReward(document, data, *pass, kFastFightSeconds, rng, account.nextItemId);
  reward["cash"] = price;
  reward["fast_fight"] = info["fast_fight"];
  return envelope(codes::kOk, "ok", reward);
}

json sweep(Account& account, const GameDataIndex& data, const SignedForm& form, double now) {
  json& document = account.document;
  json& info = document["info"];
  auto pass = openedPass(document, data, form);
  const int newest = inum(document["pve"], "id", data.firstPassId());
  if (!pass || *pass >= newest || inum(info, "vip") < 1) return envelope(codes::kSweepClosed, "no sweep here");
  if (num(info, "boss_num") <= 0) return envelope(codes::kNoBossAttempts, "no boss attempts left");
  info["boss_num"] = num(info, "boss_num") - 1;
  Rng rng(account.rng);
  json reward = winReward(document, data, *pass, true, rng, account.nextItemId, blessingDay(account, now));
  // The sweep's reward names no sold equipment: what a full bag could not keep was paid out as silver.
  reward.erase("sell");
  reward.erase("sellgold");
  return envelope(codes::kOk, "ok", reward);
}

json buyBossAttempt(Account& account, const GameDataIndex& data) {
  json& info = account.document["info"];
  double price = 0;
  if (json refused = payNext(data, info, "buy_boss_num", "boss", codes::kBossPurchasesUsed, price); !refused.is_null())
    return refused;
  info["boss_num"] = num(info, "boss_num") + 1;
  return envelope(codes::kOk, "ok", {{"boss_num", info["boss_num"]}, {"buy_boss_num", info["buy_boss_num"]}});
}

// The item type of a boss ticket, which the reply of its use names as every item use does.
constexpr int kTicketItemType = 4;

json useTicket(Account& account, const SignedForm& form) {
  json& document = account.document;
  auto id = formInteger(form, "id");
  auto n = formInteger(form, "n");
  auto at = id ? ticketAt(document, *id) : std::nullopt;
  if (!at || !n || *n < 1) return envelope(codes::kNoTicket, "no such ticket");
  json& bag = document["bag_prop"];
  const double left = num(bag[*at], "amount") - static_cast<double>(*n);
  if (left < 0) return envelope(codes::kNoTicket, "not that many tickets");
  // The named stack itself, not the first of the prop.
  if (left == 0) {
    bag.erase(bag.begin() + static_cast<std::ptrdiff_t>(*at));
  } else {
    bag[*at]["amount"] = left;
  }
  json& info = document["info"];
  info["boss_num"] = num(info, "boss_num") + static_cast<double>(*n);
  return envelope(codes::kOk, "ok", {{"id", *id}, {"n", *n}, {"t", kTicketItemType}});
}

}  // namespace

bool isBossTicketUse(const Account& account, const SignedForm& form) {
  auto id = formInteger(form, "id");
  return id && ticketAt(account.document, *id).has_value();
}

json stageReward(Account& account, const GameDataIndex& data, const std::string& interfaceName, const SignedForm& form,
                 double now) {
  if (num(account.document["info"], "role") == 0) return envelope(codes::kNoCharacter, "no character");
  if (interfaceName == "pve/fast") return fastFight(account, data, form);
  if (interfaceName == "pve/fastboss") return sweep(account, data, form, now);
  if (interfaceName == "shop/buybossnum") return buyBossAttempt(account, data);
  return useTicket(account, form);
}

}  // namespace devserver
