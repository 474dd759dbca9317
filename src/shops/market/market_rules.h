#pragma once
// The market's rules on the device: the filter and the pages of listings held, the price band of an item, the
// listing fee and the seller's share, which bag equipment may be put on sale, and the selling slots that the VIP
// level opens. Pure functions over the records, so the screens stay thin and the rules are tested on their own.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

inline constexpr int MARKET_COUNT = 10;  // listings on one page
inline constexpr int kMarketSlots = 6;
// The most listings the market holds for one filter: paging appends each fetch, and a player pages through ten at a
// time, so no one comes near a hundred pages; a server that keeps sending stops growing the list here.
inline constexpr size_t kMaxMarketListings = 1000;
// The VIP level that opens each selling slot.
inline constexpr std::array<int, kMarketSlots> kMarketSlotVip = {0, 1, 3, 6, 10, 15};
inline constexpr double kMarketCutPercent = 20;

// Sect, kind, level band, place; 0 is "any".
using MarketFilter = std::array<int, 4>;
// The option counts of the four filter groups.
inline constexpr std::array<int, 4> kMarketFilterOptions = {3, 2, 5, 10};
// "filter=" followed by the four values joined by commas.
std::string marketFilterParam(const MarketFilter& filter);
// A tap on option `value` of group `group` (0-based): the option, or "any" when it was the group's value.
void toggleMarketFilter(MarketFilter& filter, int group, int value);

// The listings of page p (1-based) are held listings 10(p - 1) + 1 to 10p.
int marketPageFirst(int page);
// What a move of the page asks for, given the listings held: show page t at once, fetch more first, or nothing.
enum class MarketPageStep { Redraw, Show, Fetch };
struct MarketPagePlan {
  MarketPageStep step;
  int page;  // the page to show (Redraw: the current one)
};
MarketPagePlan planMarketPage(int current, int move, int held);
// After a fetch for target page t: whether t now holds a listing.
bool marketPageReached(int target, int held);

// The coupon price band of an item: 1000 to 10000 for an artifact or glyph item, else 100 to 1000.
struct PriceBand {
  int low;
  int high;
  bool holds(long long price) const { return price >= low && price <= high; }
};
PriceBand marketPriceBand(const nlohmann::json& equip);
// Silver paid to put an item on sale at that price.
double marketListingFee(double price);
// What the seller receives once the market's cut is taken: ceil(price x 80 / 100).
double marketSellerShare(double price);
// The typed price: spaces removed, then one or more decimal digits inside the band; none otherwise.
std::optional<int> parseMarketPrice(const std::string& text, const PriceBand& band);

// Whether bag equipment may be put on sale (see market_rules.cpp for the rule).
bool isMarketSellable(const nlohmann::json& equip);
// Whether slot i (1-based) is open at that VIP level.
bool marketSlotOpen(int slot, double vip);
