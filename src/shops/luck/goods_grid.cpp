/*
 * Turns the shop's list into cells inside a scroll view and keeps both in step while purchases
 * take entries away. A tap reaches the shop as the button's tag, which is rewritten after each
 * removal so that it stays the entry's 1-based position. applyBuyReply checks a reply, adds the
 * gains, hands the bought ids to runPurchase and then applies the spends. runPurchase schedules
 * one removal per id and calls back after the last one. Scene nodes are held weakly and tested
 * before use, so entries can still leave the list when the grid is gone.
 */
#include "shops/luck/goods_grid.h"

#include <algorithm>
#include <memory>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "core/start/sound.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

// A purple that reads on the dark goods board.
constexpr engine::Color3 kGoodsNameColour{200, 150, 255};
constexpr engine::Size kCellSize{200, kGoodsRowHeight};

}  // namespace

std::string GoodsGrid::text(const std::string& key) const {
  return deps_.text(key);
}

// The text key is the name of the prop's table row. Without a table or a row it is made from the
// id, so prop_id 12 gives "prop_name_12".
std::string GoodsGrid::propName(const json& entry) const {
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* row = data ? data->getPropDataTable(jsonx::numberOr(entry, "prop_id", 0)) : nullptr;
  return text(row ? jsonx::textOr(*row, "name") : "prop_name_" + jsonx::textOrNumber(entry, "prop_id"));
}

void GoodsGrid::build(engine::Node& area) {
  cells_.clear();
  json* list = deps_.list ? deps_.list() : nullptr;
  // Entries past kMaxGoodsShown get no cell, so cells_ may be shorter than the list; it then
  // matches the list's first entries.
  const int n = list && list->is_array() ? static_cast<int>(std::min(list->size(), kMaxGoodsShown)) : 0;
  const float viewHeight = area.getContentSize().height;
  auto container = std::make_unique<engine::Node>();
  container->setContentSize({kGoodsContentWidth, goodsContentHeight(n, viewHeight)});
  engine::Node* content = container.get();
  // The offset puts the content's top edge at the view's top edge: a view of 600 over a content of
  // 900 gives -300. layOut uses the same formula.
  engine::ScrollView* scroll = CreateScrollViewByFather(area, std::move(container),
                                                        engine::Vec2(0, viewHeight - goodsContentHeight(n, viewHeight)));
  scroll_ = engine::WeakHandle<engine::ScrollView>(scroll);
  content_ = engine::WeakHandle<engine::Node>(content);
  scroll->setTouchEnabled(goodsGridScrolls(n, viewHeight));
  const engine::Rect clip = CommonScrollViewRect(*scroll);
  for (int p = 1; p <= n; ++p) {
    engine::Button* buy = nullptr;
    engine::Node* cell = content->addChild(makeCell((*list)[static_cast<size_t>(p - 1)], p, clip, buy));
    cells_.push_back({engine::WeakHandle<engine::Node>(cell), engine::WeakHandle<engine::Button>(buy)});
  }
  layOut();
}

std::unique_ptr<engine::Node> GoodsGrid::makeCell(json& entry, int p, const engine::Rect& clip, engine::Button*& buyOut) {
  auto cell = std::make_unique<engine::Node>();
  cell->setContentSize(kCellSize);
  cell->setAnchorPoint({0.5f, 0.5f});
  const float cx = kCellSize.width / 2;
  auto board = CreateLayerBackSprite("board_pvpgoods.png", {184, 2 * kGoodsBoardHalfHeight}, engine::Vec2(cx, 125));
  cell->addChild(std::move(board));

  engine::LifetimeToken alive = life_.token();
  auto buy = CreateCommonButton("Event_btn_05.png", engine::Vec2(cx, 33), {144, 46},
                                [this, alive](engine::Button& sender) {
                                  // The tag is read at the tap, not captured as p: when entry 2
                                  // has left, the button made for entry 3 must report 2.
                                  if (alive && deps_.onBuy) deps_.onBuy(sender.getTag());
                                },
                                ButtonTitle{text("button_buy"), 22, std::nullopt});
  // Named by the entry, for a play to press.
  buy->setName("goods_buy_" + jsonx::textOrNumber(entry, "id"));
  buy->setTag(p);
  // The touch is also left to the scroll view, so a drag that begins on a button can still scroll;
  // the clip rectangle keeps a button scrolled out of view from taking taps.
  buy->setSwallowTouches(false);
  buy->setTouchClipRect(clip);
  buyOut = cell->addChild(std::move(buy));

  auto icon = BagItem::create();
  // An entry with an attr is a piece of hero equipment and its icon takes no touches; any other
  // entry is an ordinary item.
  const bool equipment = jsonx::present(entry, "attr");
  icon->setItemType(equipment ? BAG_ITEM_TYPE_HERO_EQUIP : BAG_ITEM_TYPE_THING_SHOP);
  icon->setItemInfoTable(&entry);
  if (equipment) {
    icon->setCanTouch(false);
  } else {
    // The cell writes the name in its own label further down, so the icon's is left empty.
    icon->setItemName(std::string());
  }
  icon->setScrollViewRect(clip);
  icon->setName("goods_icon_" + jsonx::textOrNumber(entry, "id"));  // for a play to press
  icon->setPosition(cx, 180);
  cell->addChild(std::move(icon));

  if (badges_) {
    if (jsonx::integerOr<int>(entry, "id", 0) == kVipOnlyGoodsId) {
      engine::Node* vip = cell->addChild(CreateCommonSprite("pic_vipicon.png", engine::Vec2(158, 222)));
      vip->addChild(CreateCommonLabel("VIP", Pos(vip->getContentSize()), 16, COLOR_WHITE));
    }
    // A missing sale counts as 1. The slanted label is made only when discountBadge gives a
    // picture to put it on.
    const double sale = jsonx::numberOr(entry, "sale", 1);
    if (auto badge = discountBadge(sale)) {
      cell->addChild(CreateCommonSprite(*badge, engine::Vec2(40, 212)));
      const bool saving = deps_.showSaving && deps_.showSaving();
      auto label = CreateCommonLabel(formatTextOf(text("shop_desc3"), discountText(sale, saving)),
                                     engine::Vec2(33, 219), 15, COLOR_WHITE);
      label->setRotation(-45);
      cell->addChild(std::move(label));
    }
  }
  cell->addChild(CreateCommonLabel(propName(entry), engine::Vec2(cx, 100), 18, kGoodsNameColour));
  // Anchored at its left edge, the price starts at x 104 and grows to the right, so a long number
  // never runs into the currency icon centred at 82.
  auto cost = CreateCommonLabel(jsonx::textOrNumber(entry, "cost"), engine::Vec2(cx + 4, 71), 20, COLOR_WHITE,
                                engine::Vec2(0, 0.5f));
  if (auto currency = goodsCurrencyIcon(jsonx::integerOr<int>(entry, "type", 0))) {
    cell->addChild(CreateCommonSprite(*currency, engine::Vec2(cx - 18, 71)));
  }
  cell->addChild(std::move(cost));
  return cell;
}

// Works from the number of cells, not of list entries, and brings the scroll back to the top row.
// Callers must have erased the cell from cells_ first.
void GoodsGrid::layOut() {
  const int n = static_cast<int>(cells_.size());
  engine::ScrollView* scroll = scroll_.get();
  const float viewHeight = popupStanding(scroll) ? scroll->getViewSize().height : kGoodsAreaHeight;
  if (engine::Node* content = content_.get(); popupStanding(content))
    content->setContentSize({kGoodsContentWidth, goodsContentHeight(n, viewHeight)});
  if (popupStanding(scroll)) {
    scroll->setContentOffset({0, viewHeight - goodsContentHeight(n, viewHeight)});
    scroll->setTouchEnabled(goodsGridScrolls(n, viewHeight));
  }
  // Each position depends on n as well as p, so every cell is placed again, even those before the
  // removed one.
  for (int p = 1; p <= n; ++p) {
    const Cell& c = cells_[static_cast<size_t>(p - 1)];
    if (engine::Node* node = c.node.get(); popupStanding(node)) node->setPosition(goodsCellCentre(geometry_, p, n));
    if (engine::Button* b = c.button.get(); popupStanding(b)) b->setTag(p);
  }
}

// Searches by id at each call because earlier removals shift the indices. Of two entries with the
// same id one call takes only the first, so an id bought twice needs two calls.
bool GoodsGrid::removeEntry(const json& id) {
  json* list = deps_.list ? deps_.list() : nullptr;
  if (!list || !list->is_array()) return false;
  const auto wanted = jsonx::number(id);
  for (size_t i = 0; i < list->size(); ++i) {
    if (jsonx::number((*list)[i], "id") != wanted) continue;
    // The bought entry leaves the shop's record whether or not its grid still stands; the cell goes with it when
    // it does. Cells and entries stay parallel, so entry i has cell i.
    list->erase(i);
    // An entry beyond the shown ones has no cell; it leaves the list alone and the layout stays as
    // it is.
    if (i < cells_.size()) {
      if (engine::Node* node = cells_[i].node.get(); popupStanding(node)) removeSelf(node);
      cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(i));
      layOut();
    }
    return true;
  }
  return false;
}

// The last step writes through a pointer to lock, so the flag must live at least as long as this
// grid.
void GoodsGrid::runPurchase(const std::vector<json>& bought, const json& newOffer, bool& lock,
                            std::function<void(const json& newOffer)> onLastStep) {
  lock = true;
  bool* held = &lock;
  // Each step holds a copy of finish and the offer in it, since the reply is gone when the steps
  // run. The callback comes before the lock opens, so no tap can buy from a list that is about to
  // be replaced.
  auto finish = [held, newOffer, onLastStep = std::move(onLastStep)] {
    if (onLastStep) onLastStep(newOffer);
    *held = false;
  };
  // With nothing to remove no step would ever open the lock, so finish runs here, before this call
  // returns.
  if (bought.empty()) {
    finish();
    return;
  }
  // The notes name the entries as they stand now: each step takes one entry away.
  std::vector<std::string> notes;
  if (json* list = deps_.list ? deps_.list() : nullptr) {
    for (const json& id : bought) {
      const json* entry = searchArrayById(*list, id);
      notes.push_back(formatTextOf(text("shop_desc1"), entry ? propName(*entry) : std::string()));
    }
  }
  // Without a list no notes were made; this fills up with empty ones so that notes[k] exists for
  // every step.
  notes.resize(bought.size());
  auto& scheduler = engine::director().scheduler();
  for (size_t k = 0; k < bought.size(); ++k) {
    const bool last = k + 1 == bought.size();
    // Three entries run at 0, 0.2 and 0.4 seconds. The steps are bound to life_, so none may run
    // on a destroyed grid.
    scheduler.scheduleOnce(
        [this, id = bought[k], note = notes[k], last, finish] {
          if (deps_.note) deps_.note(note);
          if (deps_.playEffect) deps_.playEffect(kBuySucceedSound);
          // An id that the list no longer holds still had its note and sound; the removal then
          // changes nothing.
          removeEntry(id);
          if (last) finish();
        },
        life_.token(), kGoodsNoteInterval * static_cast<float>(k));
  }
}

bool GoodsGrid::applyBuyReply(UserInfo* info, const Reply& reply, bool& lock,
                              const std::function<void(double)>& useCash,
                              std::function<void(const json& newOffer)> takeNewOffer) {
  const json& payload = reply.payload();
  ReplyChanges check(reply, "shop/buy");
  check.gains("item").spends("use").require("buy", ReplyField::List);
  const json* newInfo = jsonx::member(payload, "newinfo");
  // A newinfo without a list is no error, it only means that the present offer stays.
  const bool hasNewOffer = newInfo && newInfo->is_object() && newInfo->contains("list");
  if (!check.ok() || !info) return false;
  if (hasNewOffer && !(*newInfo)["list"].is_array()) {
    engine::logLine("reply of shop/buy not applied: list of newinfo is not a list");
    return false;
  }
  // Nothing is refused from here on, so any new check belongs above this line.
  info->addProp(payload["item"]);
  json* list = deps_.list ? deps_.list() : nullptr;
  // The ids are worked out against the list while it still holds the bought entries.
  const std::vector<json> ids = boughtIds(jsonx::arrayOrEmpty(payload, "buy"), list ? *list : json::array());
  runPurchase(ids, hasNewOffer ? jsonx::arrayOrEmpty(*newInfo, "list") : json(), lock,
              [hasNewOffer, take = std::move(takeNewOffer)](const json& offer) {
                // runPurchase calls back even without a new offer, passing null; the test keeps
                // that null from replacing the list.
                if (hasNewOffer && take) take(offer);
              });
  applyGoodsSpends(*info, jsonx::arrayOrEmpty(payload, "use"), useCash);
  return true;
}

// Null covers both a position outside the grid and a cell whose node no longer stands.
engine::Node* GoodsGrid::cell(int p) const {
  if (p < 1 || static_cast<size_t>(p) > cells_.size()) return nullptr;
  engine::Node* node = cells_[static_cast<size_t>(p - 1)].node.get();
  return popupStanding(node) ? node : nullptr;
}

engine::Button* GoodsGrid::button(int p) const {
  if (p < 1 || static_cast<size_t>(p) > cells_.size()) return nullptr;
  engine::Button* b = cells_[static_cast<size_t>(p - 1)].button.get();
  return popupStanding(b) ? b : nullptr;
}
