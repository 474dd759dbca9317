/*
 * Sells goods for arena honour or guild contribution. exchangeShopRequest expects a request that
 * isExchangeShopRequest has accepted, and splits by shop id. The honour offer is kept in the
 * account, so a bought entry disappears for that account alone; the guild's stock is kept in the
 * guild record under shopLeft and shrinks for its members together. Both branches check the
 * balance before they take the cost, then add the item through gain.
 */
#include "devserver/exchange_shops.h"

#include <charconv>
#include <cmath>

#include "devserver/game_service.h"
#include "devserver/guild_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr int kArenaGoodsPerOffer = 6;

// cost is honour in the arena table and contribution in the guild table. Only guildOffer reads
// stock, so the zeros in the arena table have no effect.
struct Goods {
  int propId;
  double cost, amount, stock;
};
constexpr Goods kArenaGoods[] = {{100005, 30, 1, 0}, {100006, 60, 1, 0},    {100007, 120, 1, 0}, {100009, 80, 2, 0},
                                 {100012, 50, 5, 0}, {100002, 20, 5000, 0}, {100010, 150, 1, 0}, {100013, 40, 3, 0}};
constexpr Goods kGuildGoods[] = {{100005, 20, 1, 5},  {100006, 40, 1, 3},     {100009, 60, 2, 2},
                                 {100012, 30, 5, 10}, {100002, 10, 2000, 20}, {100010, 100, 1, 1}};

// Takes six of the eight goods, starting at refreshNum and wrapping round: refresh 3 gives indexes
// 3 to 7 and then 0, with ids 301 to 306. The ids differ between refresh numbers, so an id from
// the offer just replaced no longer matches.
json arenaOffer(int refreshNum) {
  json list = json::array();
  for (int k = 0; k < kArenaGoodsPerOffer; ++k) {
    const Goods& g = kArenaGoods[(refreshNum + k) % std::size(kArenaGoods)];
    list.push_back({{"id", 100 * refreshNum + k + 1}, {"prop_id", g.propId}, {"cost", g.cost}, {"amount", g.amount}});
  }
  return list;
}

// A new day resets only the refresh count, and with it the price row. The stored offer stays as it
// was left, even if empty, and is built here only when there is no array yet.
void arenaDay(Account& account, double now) {
  const auto day = static_cast<int64_t>(std::floor(now / 86400));
  if (account.exchange.day != day) {
    account.exchange.day = day;
    account.exchange.refreshNum = 0;
  }
  if (!account.exchange.honourOffer.is_array()) account.exchange.honourOffer = arenaOffer(0);
}

json guildOffer(json& guild) {
  json& left = guild["shopLeft"];
  json list = json::array();
  int id = 0;
  for (const Goods& g : kGuildGoods) {
    // The position in kGuildGoods is both the id and the key of the saved stock, so reordering the
    // table would attach saved counts to other goods. Stock is filled in only when the key is
    // absent, so a count of 0 stays 0.
    const std::string key = std::to_string(++id);
    if (!left.contains(key)) left[key] = g.stock;
    list.push_back({{"id", id}, {"prop_id", g.propId}, {"cost", g.cost}, {"amount", g.amount}, {"left", left[key]}});
  }
  return list;
}

json refuse(const std::string& why) { return envelope(codes::kBadParameter, why); }

}  // namespace

bool isExchangeShopRequest(const std::string& name, const SignedForm& form) {
  if (name != "shop/info" && name != "shop/buy" && name != "shop/refresh") return false;
  auto id = formInteger(form, "id");
  return id && (*id == kShopArena || *id == kShopGuild);
}

json exchangeShopRequest(DevState& state, Account& account, const GameDataIndex& data, const std::string& name,
                         const SignedForm& form, double now) {
  auto ok = [](json d) { return envelope(codes::kOk, "ok", std::move(d)); };
  const int64_t shop = formInteger(form, "id").value_or(0);
  json& document = account.document;
  json& self = document["info"];
  Rng rng(account.rng);

  // Any id other than kShopArena, a missing one included, goes on to the guild branch.
  if (shop == kShopArena) {
    arenaDay(account, now);
    json& offer = account.exchange.honourOffer;
    if (name == "shop/info") return ok({{"info", {{"list", offer}}}, {"refresh_num", account.exchange.refreshNum}});
    if (name == "shop/refresh") {
      const json& consume = data.table("consume");
      // The refreshes already made today pick the price row, so the table's length is also the
      // daily limit.
      const auto row = static_cast<size_t>(account.exchange.refreshNum);
      if (!consume.is_array() || row >= consume.size()) return refuse("no refreshes left today");
      const double price = num(consume[row], "honor_shop");
      if (num(self, "honor") < price) return refuse("not enough honour");
      self["honor"] = num(self, "honor") - price;
      ++account.exchange.refreshNum;
      offer = arenaOffer(account.exchange.refreshNum);
      return ok({{"use_type", "honor"},
                 {"use_num", price},
                 {"info", {{"list", offer}}},
                 {"refresh_num", account.exchange.refreshNum}});
    }
    // shop/buy
    auto item = formInteger(form, "itemid");
    for (auto it = offer.begin(); item && it != offer.end(); ++it) {
      if ((*it).value("id", int64_t{0}) != *item) continue;
      const double cost = num(*it, "cost");
      if (num(self, "honor") < cost) return refuse("not enough honour");
      self["honor"] = num(self, "honor") - cost;
      json gained =
          gain(document, data, static_cast<int>(num(*it, "prop_id")), num(*it, "amount", 1), rng, account.nextItemId);
      // This follows the last read of the entry, and the loop is left at once, because erase
      // invalidates the iterator.
      offer.erase(it);
      return ok({{"state", 0},
                 {"item", json::array({gained})},
                 {"use", json::array({{{"use_type", "honor"}, {"use_num", cost}}})},
                 {"buy", json::array({*item})}});
    }
    return refuse("no such goods");
  }

  json* guild = guildOfAccount(state, account);
  json* me = memberOfAccount(state, account);
  if (!guild || !me) return envelope(codes::kGuildRefused, "not in a guild");
  json list = guildOffer(*guild);
  if (name == "shop/info") return ok({{"info", {{"list", list}}}});
  if (name != "shop/buy") return refuse("the guild shop has no refresh");
  auto item = formInteger(form, "itemid");
  for (const json& entry : list) {
    if (!item || entry.value("id", int64_t{0}) != *item) continue;
    const std::string key = std::to_string(*item);
    json& left = (*guild)["shopLeft"][key];
    json stock = json::array({{{"id", *item}, {"left", left}}});
    // Sold out is a normal answer with state 1 and the current stock, and nothing is charged.
    if (num(entry, "left") <= 0) return ok({{"state", 1}, {"left", stock}});
    const double cost = num(entry, "cost");
    if (num(*me, "contribution") < cost) return refuse("not enough contribution");
    (*me)["contribution"] = num(*me, "contribution") - cost;
    left = num(entry, "left") - 1;
    // stock holds a copy of the count from before the sale, so it is updated too: from 5 it must
    // report 4.
    stock[0]["left"] = left;
    json gained =
        gain(document, data, static_cast<int>(num(entry, "prop_id")), num(entry, "amount", 1), rng, account.nextItemId);
    return ok({{"state", 0},
               {"item", json::array({gained})},
               {"use", json::array({{{"use_type", "contribution"}, {"use_num", cost}}})},
               {"left", stock}});
  }
  return refuse("no such goods");
}

}  // namespace devserver
