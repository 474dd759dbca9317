#pragma once
// The goods entry that every shop sends (`ShopGoodsInfo`) and the rules the luck shop and the roaming merchant
// share about it: which currency pays an entry and whether the player holds enough of it, the discount badge,
// the grid places of the cells, the ids a buy reply names, and the spends (`SpendEntry`) a reply lists.
//
// Everything here reads the entry and the player record and changes nothing but what its name says, so the
// screens that show goods stay thin and the rules are tested on their own.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/types.h"

class GameData;
class UserInfo;

// The sheets the shops' screens draw from: their own and the item pictures.
void loadShopSheets();

// The currency of an entry's price (`type`).
inline constexpr int kGoodsPaidInSilver = 1;
inline constexpr int kGoodsPaidInCash = 2;
inline constexpr int kGoodsPaidInCoupons = 6;
// The entry of the luck shop and the roaming merchant that only VIP players may buy.
inline constexpr int kVipOnlyGoodsId = 1;
// Shop ids of the "shop/" requests.
inline constexpr int kLuckShopId = 3;
inline constexpr int kMerchantShopId = 5;

// The icon of an entry's currency; none for a type that no grid shows.
std::optional<std::string> goodsCurrencyIcon(int type);

// What the player lacks to buy the entry: nothing, or the currency whose shortage note shows. A type that no
// shop prices in is not tested.
enum class GoodsShortage { None, Silver, Cash, Coupons };
GoodsShortage goodsShortage(const nlohmann::json& entry, const nlohmann::json& self);
// The shortage notes of the three currencies.
struct GoodsShortageNotes {
  std::function<void()> silver;
  std::function<void()> cash;
  std::function<void()> coupons;
};
// True when the player cannot pay for the entry; the note of the missing currency is shown.
bool refuseForShortage(const nlohmann::json& entry, const nlohmann::json& self, const GoodsShortageNotes& notes);
// Whether buy-all has something to buy: an entry in silver or premium currency that the player can pay for
// (coupon prices never count).
bool anyGoodsAffordable(const nlohmann::json& list, const nlohmann::json& self);

// The discount badge of a price factor below 1, none at 1 or above.
std::optional<std::string> discountBadge(double sale);
// The number written on the badge: the factor in percent, or on the channels that show the saving, the saving.
std::string discountText(double sale, bool showSaving);

// id ascending, ties by prop id (`SortTableById`), stable.
void sortGoods(nlohmann::json& list);
// The ids of `buy`, in order, that name an entry of the list: at most as many as the list holds, and at most
// kMaxGoodsShown.
std::vector<nlohmann::json> boughtIds(const nlohmann::json& buy, const nlohmann::json& list);

// The places of a goods grid of three columns with cells of 200 x 250: entry p (1 = first) of n sits in row
// ceil(p / 3) from the top and column p - 3(row - 1), centred at x = xStep k + xBase, y = 250 (R - j + 1) + yBase.
// Each row has a band of 250, its cell (board 238 high, buy button at its foot) in the band's middle, so no board
// or button reaches out of the content.
struct GoodsGridGeometry {
  float xStep = 200;
  float xBase = -100;
  float yBase = -125;
};
inline constexpr GoodsGridGeometry kLuckShopGrid{200, -100, -125};
// The merchant's columns stand closer; its rows sit as the luck shop's.
inline constexpr GoodsGridGeometry kMerchantGrid{190, -80, -125};
inline constexpr float kGoodsAreaHeight = 535;
inline constexpr float kGoodsRowHeight = 250;
// How far a cell's board reaches up and down from its centre.
inline constexpr float kGoodsBoardHalfHeight = 119;
// The most entries a goods grid (the luck shop's, the merchant's, an exchange shop's) draws: a shop offers a few
// rows of goods, so no real offer comes near it.
inline constexpr size_t kMaxGoodsShown = 120;
inline constexpr float kGoodsContentWidth = 600;
engine::Vec2 goodsCellCentre(const GoodsGridGeometry& g, int p, int n);
// max(the area's height, 250 R).
float goodsContentHeight(int n, float areaHeight = kGoodsAreaHeight);
// The grid scrolls only when its rows are higher than the area.
bool goodsGridScrolls(int n, float areaHeight = kGoodsAreaHeight);

// The new offer of a reply (`list` of `info`): the list, or null when the reply has none that is a list (an
// empty map counts as the empty list), with a log line naming the request.
const nlohmann::json* offerListOf(const nlohmann::json& payload, const char* request);

// Applies one spend a reply names and, for premium currency, reports it to the daily spend (`UseCash`).
// Only the fields the player document accepts are changed (UserInfo::applySpendEntry).
void applyGoodsSpend(UserInfo& info, const nlohmann::json& entry, const std::function<void(double)>& useCash);
// Every entry of a `use` list; anything that is not a list changes nothing.
void applyGoodsSpends(UserInfo& info, const nlohmann::json& use, const std::function<void(double)>& useCash);
