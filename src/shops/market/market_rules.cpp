/*
 * Holds the market's arithmetic and yes-or-no rules as functions without shared state: the screens
 * pass in counts, prices or item records and act on the answer. Paging takes two steps, a plan
 * before a fetch and a test after it.
 */
#include "shops/market/market_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/net/json_access.h"

using nlohmann::json;

std::string marketFilterParam(const MarketFilter& filter) {
  std::string out = "filter=";
  for (size_t i = 0; i < filter.size(); ++i) {
    if (i) out += ",";
    out += std::to_string(filter[i]);
  }
  return out;
}

void toggleMarketFilter(MarketFilter& filter, int group, int value) {
  if (group < 0 || group >= static_cast<int>(filter.size())) return;
  int& v = filter[static_cast<size_t>(group)];
  // Tapping 3 in a group set to 3 gives 0; tapping 4 gives 4.
  v = v == value ? 0 : value;
}

int marketPageFirst(int page) { return MARKET_COUNT * (page - 1) + 1; }

MarketPagePlan planMarketPage(int current, int move, int held) {
  if (move == 0 || current + move <= 0) return {MarketPageStep::Redraw, current};
  const int target = current + move;
  // A full target page is required here: on page 2 with 25 held, page 3 needs 30, so more are
  // fetched first. marketPageReached later accepts the 25.
  if (held >= MARKET_COUNT * target) return {MarketPageStep::Show, target};
  return {MarketPageStep::Fetch, target};
}

bool marketPageReached(int target, int held) { return held >= marketPageFirst(target); }

PriceBand marketPriceBand(const json& equip) {
  const bool red = jsonx::present(equip, "master") || jsonx::present(equip, "glyph");
  return red ? PriceBand{1000, 10000} : PriceBand{100, 1000};
}

double marketListingFee(double price) { return 200 * price + 2000; }

// Rounded up in the seller's favour: a price of 101 gives 80.8, so 81.
double marketSellerShare(double price) { return std::ceil(price * (100 - kMarketCutPercent) / 100); }

std::optional<int> parseMarketPrice(const std::string& text, const PriceBand& band) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  // Nine digits at most, so stoll cannot overflow and the value fits an int.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const long long value = std::stoll(digits);
  if (!band.holds(value)) return std::nullopt;
  return static_cast<int>(value);
}

namespace {

bool hasGem(const json& equip) {
  const json* stone = jsonx::member(equip, "stone");
  if (!stone || stone->is_null()) return false;
  if (stone->is_array()) {
    // An array of zeros means empty gem slots.
    return std::any_of(stone->begin(), stone->end(), [](const json& g) { return jsonx::numberOr(g, 0) > 0; });
  }
  return stone->is_object() && !stone->empty();
}

}  // namespace

// Never an item that was worked on (strengthened, more than two gem slots, a gem set, an artifact or glyph bonus
// raised past its first level, or both bonuses); never one below grade 5; and of the rest only those whose extra
// attributes lie close together: the largest below 1.2 times the smallest, or less than 5 above it.
bool isMarketSellable(const json& equip) {
  if (jsonx::numberOr(equip, "strengthen", 0) > 0) return false;
  if (jsonx::numberOr(equip, "slots", 0) > 2) return false;
  if (hasGem(equip)) return false;
  const bool master = jsonx::present(equip, "master");
  const bool glyph = jsonx::present(equip, "glyph");
  if (master && jsonx::numberOr(equip, "master_level", 0) > 1) return false;
  if (glyph && jsonx::numberOr(equip, "glyph_level", 0) > 1) return false;
  if (master && glyph) return false;
  const json& extra = jsonx::objectOrEmpty(equip, "extra");
  // The grade is one more than the number of extra attributes, so at least four are needed.
  if (1 + static_cast<int>(extra.size()) < 5) return false;
  double lo = 10000;
  double hi = 0;
  for (const auto& [key, value] : extra.items()) {
    const double v = jsonx::numberOr(value, 0);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Refused only when both limits are passed: 20 and 25 fail (25 is over 24, the gap is 5), while
  // 10 and 14 pass because the gap is 4.
  return !(hi >= 1.2 * lo && hi - lo >= 5);
}

bool marketSlotOpen(int slot, double vip) {
  if (slot < 1 || slot > kMarketSlots) return false;
  return vip >= kMarketSlotVip[static_cast<size_t>(slot - 1)];
}
