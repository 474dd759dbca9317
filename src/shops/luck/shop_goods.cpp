/*
 * Decides what a player can pay for, how an entry is badged and placed, and what a shop reply
 * changes. goodsShortage holds the price rule, and both the refusal before a purchase and the
 * buy-all test build on it, so the two agree. Cell positions, content height and scrolling share
 * one row count from rowsOf. The functions that read replies check the shape first and leave out
 * what they cannot use. No state is kept between calls.
 */
#include "shops/luck/shop_goods.h"

#include <algorithm>
#include <cmath>

#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/text_helpers.h"

using nlohmann::json;

void loadShopSheets() {
  engine::SpriteFrameCache::instance().loadSheet("Goods");
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
}

std::optional<std::string> goodsCurrencyIcon(int type) {
  switch (type) {
    case kGoodsPaidInSilver:
      return "icon_silver.png";
    case kGoodsPaidInCash:
      return "icon_gold.png";
    case kGoodsPaidInCoupons:
      return "icon_drafts.png";
    default:
      return std::nullopt;
  }
}

// A missing cost or balance counts as 0, and a balance equal to the cost is enough: 300 silver
// buys an entry costing 300.
GoodsShortage goodsShortage(const json& entry, const json& self) {
  const double cost = jsonx::numberOr(entry, "cost", 0);
  switch (jsonx::integerOr<int>(entry, "type", 0)) {
    case kGoodsPaidInSilver:
      return jsonx::numberOr(self, "gold", 0) < cost ? GoodsShortage::Silver : GoodsShortage::None;
    case kGoodsPaidInCash:
      return jsonx::numberOr(self, "cash", 0) < cost ? GoodsShortage::Cash : GoodsShortage::None;
    case kGoodsPaidInCoupons:
      return jsonx::numberOr(self, "coupon", 0) < cost ? GoodsShortage::Coupons : GoodsShortage::None;
    default:
      return GoodsShortage::None;
  }
}

bool refuseForShortage(const json& entry, const json& self, const GoodsShortageNotes& notes) {
  const std::function<void()>* note = nullptr;
  switch (goodsShortage(entry, self)) {
    case GoodsShortage::Silver:
      note = &notes.silver;
      break;
    case GoodsShortage::Cash:
      note = &notes.cash;
      break;
    case GoodsShortage::Coupons:
      note = &notes.coupons;
      break;
    case GoodsShortage::None:
      return false;
  }
  // The note is optional but the refusal is not: with no callback set the purchase is still turned
  // down.
  if (*note) (*note)();
  return true;
}

bool anyGoodsAffordable(const json& list, const json& self) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(), [&self](const json& e) {
    const int type = jsonx::integerOr<int>(e, "type", 0);
    // The type has to be tested here as well, because goodsShortage answers None for a type it
    // does not know, and such an entry would otherwise count as affordable.
    return (type == kGoodsPaidInSilver || type == kGoodsPaidInCash) && goodsShortage(e, self) == GoodsShortage::None;
  });
}

std::optional<std::string> discountBadge(double sale) {
  if (!(sale < 1)) return std::nullopt;
  // A factor of 0.8 gets the first picture and 0.3 the second; exactly 0.5 still belongs to the
  // first.
  return sale >= 0.5 ? "pic_discount02.png" : "pic_discount01.png";
}

std::string discountText(double sale, bool showSaving) {
  // 0.85 x 100 is 85.00000000000001 in doubles: rounding to 14 significant digits writes 85.
  return numberText(showSaving ? (1 - sale) * 100 : sale * 100);
}

void sortGoods(json& list) {
  if (list.is_array()) std::stable_sort(list.begin(), list.end(), SortTableById);
}

std::vector<json> boughtIds(const json& buy, const json& list) {
  std::vector<json> ids;
  if (!buy.is_array() || !list.is_array()) return ids;
  // Each bought id takes one entry away, one step and note each: more than the list holds take nothing, and a
  // purchase is of goods a grid shows.
  const std::size_t most = std::min(list.size(), kMaxGoodsShown);
  // A repeated id is kept each time it comes, up to the limit. With entries 1 and 4 in the list, a
  // reply of 4, 9, 4, 1 gives 4, 4: 9 names nothing, and the limit of two ends the loop before 1.
  for (const json& id : buy) {
    if (ids.size() >= most) break;
    auto wanted = jsonx::number(id);
    // Two empty optionals compare equal, so without this test an unreadable id would match an
    // entry that has no readable id itself.
    if (!wanted) continue;
    const bool named = std::any_of(list.begin(), list.end(),
                                   [&](const json& e) { return jsonx::number(e, "id") == wanted; });
    if (named) ids.push_back(id);
  }
  return ids;
}

namespace {
int rowsOf(int n) { return n <= 0 ? 0 : (n + 2) / 3; }
}  // namespace

// In the luck shop's grid, entry 5 of 7 has 3 rows, row j = 2 and column k = 2, so its centre is x
// = 200 x 2 - 100 = 300 and y = 250 x 2 - 125 = 375. Rows count down from the top while y grows
// upwards, hence rows - j.
engine::Vec2 goodsCellCentre(const GoodsGridGeometry& g, int p, int n) {
  const int rows = rowsOf(n);
  const int j = (p + 2) / 3;
  const int k = p - 3 * (j - 1);
  return {g.xStep * static_cast<float>(k) + g.xBase, kGoodsRowHeight * static_cast<float>(rows - j + 1) + g.yBase};
}

float goodsContentHeight(int n, float areaHeight) {
  return std::max(areaHeight, kGoodsRowHeight * static_cast<float>(rowsOf(n)));
}

// With the default area of 535, six entries need 500 and stay still, while a seventh opens a third
// row, needs 750 and makes the grid scroll.
bool goodsGridScrolls(int n, float areaHeight) { return kGoodsRowHeight * static_cast<float>(rowsOf(n)) > areaHeight; }

const json* offerListOf(const json& payload, const char* request) {
  // Static, because its address is returned and has to stay valid after the call.
  static const json kEmpty = json::array();
  const json* offer = jsonx::member(jsonx::objectOrEmpty(payload, "info"), "list");
  if (offer && offer->is_array()) return offer;
  if (offer && offer->is_object() && offer->empty()) return &kEmpty;
  engine::logLine(std::string("reply of ") + request + " not applied: list of info is not a list");
  return nullptr;
}

void applyGoodsSpend(UserInfo& info, const json& entry, const std::function<void(double)>& useCash) {
  // A spend the player record does not accept is not reported to useCash either, so the daily
  // spend counts only what was applied.
  if (!info.applySpendEntry(entry)) return;
  if (jsonx::textOr(entry, "use_type") == "cash" && useCash) useCash(jsonx::numberOr(entry, "use_num", 0));
}

void applyGoodsSpends(UserInfo& info, const json& use, const std::function<void(double)>& useCash) {
  if (!use.is_array()) return;
  for (const json& entry : use) applyGoodsSpend(info, entry, useCash);
}
