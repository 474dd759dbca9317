/*
 * Puts bag equipment on sale and takes it back through popups stacked on each other: the selling
 * slots, a chooser of sellable items, and the chosen item's price. Each step leaves state for the
 * next: the slot is remembered when the chooser opens, the item and its price when the detail
 * opens, and putOnSale sends all three. The player's record and SellingItems change only in the
 * reply handlers, which then close or redraw the popups. An empty SellingItems optional means not
 * fetched yet, while an empty array means nothing is on sale.
 */
#include "shops/market/market_sell.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/data/constants.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/scene/log.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/scroll_view.h"
#include "items/icon/equip_helper.h"
#include "items/picker/picker_row.h"
#include "shops/market/create_mxn.h"
#include "shops/market/equip_static_icon.h"
#include "shops/market/market_rules.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr engine::Size kSlotCell{170, 232};
// Holds four columns of 120 and four rows of 110 before the chooser has to scroll.
constexpr engine::Size kChooserArea{480, 440};
constexpr float kChooserRow = 110;
}  // namespace

// A handle may still give a node that has already been cleaned up; such a popup counts as closed,
// so callers get null for it.
engine::Node* MarketSell::alive(const engine::WeakHandle<engine::Node>& h) {
  engine::Node* n = h.get();
  return n && !n->isCleanedUp() ? n : nullptr;
}

std::string MarketSell::text(const std::string& key) const {
  return deps_.text(key);
}

// Finds the listing by its "pos", since the order of the array says nothing about slots. Null
// means a free slot or a list not fetched yet. The pointer goes into SellingItems and must not be
// kept across a change of that array.
const json* MarketSell::listingAt(int slot) const {
  if (!SellingItems || !SellingItems->is_array()) return nullptr;
  for (const json& listing : *SellingItems)
    if (jsonx::integerOr<int>(listing, "pos", 0) == slot) return &listing;
  return nullptr;
}

// Looks the item up in the bag as it is now; null when there is no user or the item has left. The
// pointer belongs to the bag, so a caller that needs the item for longer copies it.
const json* MarketSell::bagItem(const json& id) const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* bag = info ? info->getBagEquip() : nullptr;
  return bag ? searchArrayById(*bag, id) : nullptr;
}

void MarketSell::onMarketSell() {
  // Once fetched, the list is reused and kept up to date by sold and takenOff, until MarketEnter
  // clears it.
  if (SellingItems) {
    MarketSellPopup();
    return;
  }
  fetchPayload("market/sellinfo", {}, life_.token(), [this](const json& payload) {
    // The own listings, one per selling slot: whatever else a server sends has no slot to stand in.
    SellingItems = json::array();
    for (const json& listing : jsonx::arrayOrEmpty(payload, "equip")) {
      const int slot = jsonx::integerOr<int>(listing, "pos", 0);
      // listingAt searches what has been accepted so far, so the first listing of a slot wins: of
      // positions 2, 2 and 7, only the first is kept.
      if (slot >= 1 && slot <= kMarketSlots && !listingAt(slot)) SellingItems->push_back(listing);
    }
    MarketSellPopup();
  });
}

// Draws a slot in one of three forms: locked with the VIP level it needs, occupied by a listing,
// or free. The lock is tested first, so a slot the current level does not open looks locked even
// if a listing names it.
std::unique_ptr<engine::Node> MarketSell::slotCell(int slot, double vip) {
  auto cell = CreateLayer(kSlotCell);
  const engine::Vec2 mid = Pos(kSlotCell);
  engine::LifetimeToken alive = life_.token();
  if (!marketSlotOpen(slot, vip)) {
    cell->addChild(CreateLayerBackSprite("board_sjsmsuodi.png", {164, 226}, mid));
    cell->addChild(CreateCommonLabel(formatTextOf(text("lan_need_vip_n"), kMarketSlotVip[static_cast<size_t>(slot - 1)]),
                                     mid, 20, COLOR_WHITE));
    return cell;
  }
  if (const json* listing = listingAt(slot)) {
    cell->addChild(CreateLayerBackSprite("board_sjdaisjia.png", {164, 226}, mid));
    cell->addChild(CreateLayerBackSprite("board_sjsmwup.png", {150, 120}, engine::Vec2(85, 166)));
    auto icon = EquipStaticIcon(jsonx::objectOrEmpty(*listing, "obj"));
    icon->setPosition(85, 172);
    cell->addChild(std::move(icon));
    cell->addChild(CreateCommonSprite("icon_drafts.png", engine::Vec2(52, 88)));
    cell->addChild(CreateCommonLabel(jsonx::textOrNumber(*listing, "price"), engine::Vec2(72, 88), 19, COLOR_WHITE,
                                     engine::Vec2(0, 0.5f)));
    const double mtime = jsonx::numberOr(*listing, "mtime", 0);
    cell->addChild(CreateCommonLabel(text("market_desc3") + (deps_.hoursLeft ? deps_.hoursLeft(mtime) : std::string()),
                                     engine::Vec2(85, 62), 16, COLOR_WHITE));
    // The handler keeps the slot number, which still names the right listing after others have
    // been added or removed.
    auto off = CreateCommonButton("Event_btn_01.png", engine::Vec2(85, 28), {140, 44},
                                  [this, alive, slot](engine::Button&) {
                                    if (alive) takeOff(slot);
                                  },
                                  ButtonTitle{text("market_button_down"), 18, std::nullopt});
    off->setName("market_off_" + std::to_string(slot));
    cell->addChild(std::move(off));
    return cell;
  }
  // The board and the smaller button on it both open the chooser; openChooser ignores a call while
  // one is open, so they cannot stack two.
  auto board = CreateCommonButton("board_sjdaisjia.png", mid, {164, 226}, [this, alive, slot](engine::Button&) {
    if (alive) openChooser(slot);
  });
  board->setName("market_slot_" + std::to_string(slot));
  cell->addChild(std::move(board));
  cell->addChild(CreateCommonLabel(text("market_button_up"), engine::Vec2(85, 140), 22, COLOR_WHITE));
  auto up = CreateCommonButton("Event_btn_01.png", engine::Vec2(85, 40), {140, 44},
                               [this, alive, slot](engine::Button&) {
                                 if (alive) openChooser(slot);
                               },
                               ButtonTitle{text("market_button_up"), 18, std::nullopt});
  cell->addChild(std::move(up));
  return cell;
}

void MarketSell::MarketSellPopup() {
  // The popup is not updated in place: it is closed and built again, so one at most stands and its
  // cells match SellingItems at that moment.
  if (engine::Node* old = popup()) closePopupOf(*old);
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  // Without a user the level is 0, which opens only the first slot.
  const double vip = self ? jsonx::numberOr(*self, "vip", 0) : 0;
  auto content = CreateLayer(POPUP_SIZE_BIG, std::nullopt, Pos(POPUP_SIZE_BIG));
  auto slots = CreateLayer({3 * kSlotCell.width, 2 * kSlotCell.height}, std::nullopt,
                           engine::Vec2(POPUP_SIZE_BIG.width / 2, 520));
  std::vector<std::unique_ptr<engine::Node>> cells;
  for (int slot = 1; slot <= kMarketSlots; ++slot) cells.push_back(slotCell(slot, vip));
  CreateMxN(*slots, 3, 2, std::move(cells), std::nullopt, slots->getContentSize());
  content->addChild(std::move(slots));
  auto notes = CreateLayer({480, 150}, std::nullopt, engine::Vec2(POPUP_SIZE_BIG.width / 2, 195));
  std::vector<RichTextItem> lines = {{text("market_sell_desc1"), 18, COLOR_WHITE}, {"", std::nullopt, std::nullopt},
                                     {text("market_sell_desc2"), 18, COLOR_WHITE}, {"", std::nullopt, std::nullopt},
                                     {text("market_sell_desc3"), 18, COLOR_WHITE}};
  CreateRichtextByFather(*notes, &lines);
  content->addChild(std::move(notes));
  engine::Node* contentNode = content.get();
  auto close = CreateCommonButton("Event_btn_01.png", engine::Vec2(POPUP_SIZE_BIG.width / 2, 75), {170, 60},
                                  [contentNode](engine::Button&) { closePopupOf(*contentNode); },
                                  ButtonTitle{text("button_close"), 22, std::nullopt});
  close->setName("market_sell_close");
  content->addChild(std::move(close));
  popup_ = engine::WeakHandle<engine::Node>(CommonCreatePopupBig("sjjishou", std::move(content), true));
}

void MarketSell::openChooser(int slot) {
  // A second chooser would overwrite slot_ while the first was still being used.
  if (chooser()) return;
  // putOnSale sends this slot much later, after the item and the price have been chosen.
  slot_ = slot;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* bag = info ? info->SortEquipBag() : nullptr;
  // Ids are kept, not pointers to the items, because the bag may change while the chooser is open;
  // each pick then looks its item up again.
  std::vector<json> ids;
  if (bag) {
    for (const json& e : *bag) {
      // The limit counts the sellable items collected, not the bag entries looked at.
      if (ids.size() >= kPickerRowsMost) break;
      if (isMarketSellable(e) && jsonx::member(e, "id")) ids.push_back(e["id"]);
    }
  }
  auto content = CreateLayer(POPUP_SIZE_MID, std::nullopt, Pos(POPUP_SIZE_MID));
  auto warning = CreateLayer({480, 60}, std::nullopt, engine::Vec2(POPUP_SIZE_MID.width / 2, 549));
  std::vector<RichTextItem> lines = {{text("market_sell_desc4"), 18, COLOR_RED}};
  CreateRichtextByFather(*warning, &lines);
  content->addChild(std::move(warning));
  auto area = CreateLayer(kChooserArea, std::nullopt, engine::Vec2(POPUP_SIZE_MID.width / 2, 300));
  engine::Node* areaNode = area.get();
  content->addChild(std::move(area));
  if (!ids.empty()) {
    // Rounded up to whole rows of four: 9 items give (9 + 3) / 4 = 3 rows.
    const int rows = (static_cast<int>(ids.size()) + 3) / 4;
    // Never lower than the area, so a few items still start at the top: 3 rows need 330 and get
    // 440, while 5 rows get 550.
    const float height = std::max(kChooserArea.height, kChooserRow * static_cast<float>(rows));
    auto container = std::make_unique<engine::Node>();
    container->setContentSize({kChooserArea.width, height});
    engine::LifetimeToken alive = life_.token();
    for (size_t k = 0; k < ids.size(); ++k) {
      const json* e = bagItem(ids[k]);
      if (!e) continue;
      const float x = (static_cast<float>(k % 4) + 0.5f) * kChooserArea.width / 4;
      // y grows upwards, so rows are counted down from the top. With a height of 440, item index 5
      // lies in column 1, row 1: x = 1.5 x 120 = 180 and y = 440 - 165 = 275.
      const float y = height - (static_cast<float>(k / 4) + 0.5f) * kChooserRow;
      auto icon = EquipStaticIcon(*e);
      icon->setPosition(x, y);
      container->addChild(std::move(icon));
      auto pick = CreateCommonButton("pic_suiyiaaa.png", engine::Vec2(x, y), {100, 100},
                                     [this, alive, id = ids[k]](engine::Button&) {
                                       if (alive) openItemDetail(id);
                                     });
      pick->setOpacity(0);
      pick->setSwallowTouches(false);
      pick->setName("market_pick_" + std::to_string(k + 1));
      container->addChild(std::move(pick));
    }
    // The offset lines up the container's top with the area's top: a height of 550 starts at 440 -
    // 550 = -110, which shows the first row. Scrolling is switched on only when the content is
    // taller than the area.
    engine::ScrollView* scroll =
        CreateScrollViewByFather(*areaNode, std::move(container), engine::Vec2(0, kChooserArea.height - height));
    scroll->setTouchEnabled(height > kChooserArea.height);
  }
  engine::Node* contentNode = content.get();
  auto close = CreateCommonButton("Event_btn_01.png", engine::Vec2(POPUP_SIZE_MID.width / 2, 80), {170, 60},
                                  [contentNode](engine::Button&) { closePopupOf(*contentNode); },
                                  ButtonTitle{text("button_close"), 22, std::nullopt});
  close->setName("market_chooser_close");
  content->addChild(std::move(close));
  chooser_ = engine::WeakHandle<engine::Node>(CommonCreatePopupMid("sjxuanwp", std::move(content)));
}

void MarketSell::openItemDetail(const json& itemId) {
  // One detail at a time, and only over an open chooser, since slot_ belongs to that chooser.
  if (detail() || !chooser()) return;
  const json* e = bagItem(itemId);
  if (!e) return;  // it left the bag while the chooser was open
  // A copy of the bag's record, so the price band and the sale request keep working on this item
  // whatever happens to the bag.
  item_ = *e;
  // The lowest price of the band, so the item can be put on sale without setting a price first.
  price_ = marketPriceBand(item_).low;
  auto content = CreateLayer(POPUP_SIZE_MID, std::nullopt, Pos(POPUP_SIZE_MID));
  json described = item_;
  addItemDescription(*content, deps_, described);
  const float left = 50;
  content->addChild(CreateCommonLabel(text("market_sell_desc5"), engine::Vec2(left, 262), 22, COLOR_WHITE,
                                      engine::Vec2(0, 0.5f)));
  content->addChild(CreateCommonSprite("icon_drafts.png", engine::Vec2(left + 150, 262)));
  // This label and the fee and share labels belong to the popup. The plain pointers are usable
  // only while the detail stands, which redrawPrice tests before touching them.
  priceLabel_ = content->addChild(
      CreateCommonLabel("", engine::Vec2(left + 172, 262), 22, COLOR_GREEN, engine::Vec2(0, 0.5f)));
  engine::LifetimeToken alive = life_.token();
  auto set = CreateCommonButton(
      "button_sjsmjg.png", engine::Vec2(430, 262), {150, 48},
      [this, alive](engine::Button&) {
        if (!alive) return;
        auto field = CreateLayer({480, 160});
        field->addChild(CreateCommonLabel(text("market_sell_desc6"), engine::Vec2(240, 120), 22, COLOR_GREEN));
        auto box = std::make_unique<engine::EditBox>(engine::Size(240, 50), "ease.png", engine::Insets(7));
        box->setPosition(240, 55);
        box->setName("market_price_box");
        box->setReturnType(engine::EditBox::ReturnType::Send);
        box->setText(std::to_string(price_));
        engine::EditBox* boxNode = field->addChild(std::move(box));
        // The price box lives in its own small popup, so the OK handler reaches it through a weak
        // handle and does nothing if the box has gone.
        engine::WeakHandle<engine::Node> typed(boxNode);
        CreateSmallPopupWithCancel("wupinjs", std::move(field), [this, alive, typed] {
          auto* edit = dynamic_cast<engine::EditBox*>(typed.get());
          if (alive && edit) setPriceText(edit->getText());
        });
      },
      ButtonTitle{text("market_button_setprice"), 18, std::nullopt});
  set->setName("market_set_price");
  content->addChild(std::move(set));
  feeLabel_ = content->addChild(CreateCommonLabel("", engine::Vec2(left, 222), 20, COLOR_WHITE, engine::Vec2(0, 0.5f)));
  content->addChild(CreateCommonLabel(text("market_sell_desc8") + jsonx::numberText(kMarketCutPercent) + "%",
                                      engine::Vec2(left, 192), 20, COLOR_WHITE, engine::Vec2(0, 0.5f)));
  shareLabel_ = content->addChild(CreateCommonLabel("", engine::Vec2(left, 162), 20, COLOR_GREEN, engine::Vec2(0, 0.5f)));
  auto put = CreateCommonButton("Event_btn_01.png", engine::Vec2(POPUP_SIZE_MID.width / 2, 80), {190, 60},
                                [this, alive](engine::Button&) {
                                  if (alive) putOnSale();
                                },
                                ButtonTitle{text("market_button_puton"), 22, std::nullopt});
  put->setName("market_put_on");
  content->addChild(std::move(put));
  detail_ = engine::WeakHandle<engine::Node>(CommonCreatePopupMid("wupinjs", std::move(content), true));
  // Has to come after detail_ is set, because redrawPrice returns at once without a standing
  // detail and the three labels would stay blank.
  redrawPrice();
}

void MarketSell::redrawPrice() {
  if (!detail()) return;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  // At a price of 500 the fee is 200 x 500 + 2000 = 102000 and the seller's share is 400.
  const double fee = marketListingFee(price_);
  priceLabel_->setString(std::to_string(price_));
  feeLabel_->setString(text("market_sell_desc7") + jsonx::numberText(fee) + " " +
                       text("prop_name_" + std::to_string(PROP_ID_GOLD)));
  // The red colour only warns; putOnSale makes its own test of the gold.
  feeLabel_->setColor(info && info->getGold() < fee ? COLOR_RED : COLOR_WHITE);
  // Changes only the name shown after the share, not the amount; with the hook unset the share is
  // named as cash.
  const bool coupons = deps_.showSellerShareInCoupons && deps_.showSellerShareInCoupons();
  shareLabel_->setString(text("market_sell_desc9") + jsonx::numberText(marketSellerShare(price_)) + " " +
                         text("prop_name_" + std::to_string(coupons ? PROP_ID_COUPON : PROP_ID_CASH)));
}

// Takes the typed price only if it parses and lies in the band of the current item. Otherwise a
// note is shown, and the old price and its labels stay as they were.
bool MarketSell::setPriceText(const std::string& typed) {
  auto price = parseMarketPrice(typed, marketPriceBand(item_));
  if (!price) {
    CommonNote(text("market_note4"));
    return false;
  }
  price_ = *price;
  redrawPrice();
  return true;
}

void MarketSell::putOnSale() {
  if (!marketPriceBand(item_).holds(price_)) {
    CommonNote(text("market_note4"));
    return;
  }
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  // No user is treated like too little gold. The fee is worked out from price_ again, so the test
  // matches the price being sent.
  if (!info || info->getGold() < marketListingFee(price_)) {
    if (deps_.CommonGoldNeed) deps_.CommonGoldNeed();
    return;
  }
  engine::LifetimeToken alive = life_.token();
  // Nothing is deducted or moved here; the fee, the bag and the slot change in sold, once the
  // server has agreed.
  HttpSend(
      "market/sell",
      {"id=" + jsonx::textOrNumber(item_, "id"), "price=" + std::to_string(price_), "pos=" + std::to_string(slot_)},
      [this, alive](const json& envelope) {
        const Reply reply(envelope);
        if (alive && reply.succeeded()) sold(reply);
      });
}

void MarketSell::closeAll() {
  // Closed from the top down, in the reverse of the order they were opened in; those already gone
  // are skipped.
  for (engine::Node* n : {detail(), chooser(), popup()})
    if (n) closePopupOf(*n);
}

void MarketSell::sold(const Reply& reply) {
  // The fee, the item leaving the bag and the new listing go in together: a reply that does not name the item or
  // the listing's slot changes nothing and shows nothing as put on sale.
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  ReplyChanges changes(reply, "market/sell");
  // The demands are chained and judged together by ok() below, before any of them has changed the
  // player's record.
  changes.spendOf("gold", "use").require("id", ReplyField::Integer).require("equip", ReplyField::Object);
  const json& listing = reply.object("equip");
  const int slot = jsonx::integerOr<int>(listing, "pos", 0);
  if (!changes.ok() || !info) return;
  // A listing outside slots 1 to 6 would be drawn in no cell, so the reply is refused before the
  // fee is booked or the item removed.
  if (slot < 1 || slot > kMarketSlots) {
    engine::logLine("reply of market/sell not applied: its listing has no selling slot");
    return;
  }
  changes.apply(*info);
  // The item leaves the bag only now that the server has it on sale.
  info->removeEquipByIdAndObj(reply.numberOr("id", 0), HOLDER_BAG);
  if (!SellingItems || !SellingItems->is_array()) SellingItems = json::array();
  // Keeps to one listing per slot: if the slot is already filled, the listing held there stays.
  if (!listingAt(slot)) SellingItems->push_back(listing);
  CommonNote(text("market_note6"));
  // The selling popup is drawn again with the new listing only while the player still has it open.
  const bool shown = popup() != nullptr;
  closeAll();
  if (shown) MarketSellPopup();
}

// Asks first, then sends the slot. A token is tested when OK is pressed and another when the reply
// arrives, since this object may be gone by either moment.
void MarketSell::takeOff(int slot) {
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("prompt", CreateCommonLabel(text("market_note3"), std::nullopt, 24), [this, alive, slot] {
    if (!alive) return;
    engine::LifetimeToken done = life_.token();
    HttpSend("market/off", {"pos=" + std::to_string(slot)}, [this, done, slot](const json& envelope) {
      const Reply reply(envelope);
      if (done && reply.succeeded()) takenOff(slot, reply);
    });
  });
}

void MarketSell::takenOff(int slot, const Reply& reply) {
  const json& payload = reply.payload();
  // The item coming back is checked first: a listing whose item cannot be read stays where it is.
  const bool soldMeanwhile = jsonx::integerOr<int>(payload, "status", 0) == 1;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  ReplyChanges changes(reply, "market/off");
  if (!soldMeanwhile) changes.gains("items");
  // Returning here leaves the listing, the bag and the popup as they were.
  if (!changes.ok() || !info) return;
  if (SellingItems && SellingItems->is_array()) {
    for (size_t i = 0; i < SellingItems->size(); ++i) {
      if (jsonx::integerOr<int>((*SellingItems)[i], "pos", 0) != slot) continue;
      SellingItems->erase(i);
      // Slots are unique in the array, and erasing moves the later entries down, so the loop ends
      // with the first match.
      break;
    }
  }
  if (soldMeanwhile) {
    CommonNote(text("market_note1"));
  } else {
    CommonNote(text("market_note2"));
    // Applied only when the item really returns to the bag; after a sale there is nothing to add.
    changes.apply(*info);
  }
  // Redrawn only if the player still has the popup open, so a late reply does not bring it back.
  // The slot then appears free.
  if (engine::Node* p = popup()) {
    closePopupOf(*p);
    MarketSellPopup();
  }
}
