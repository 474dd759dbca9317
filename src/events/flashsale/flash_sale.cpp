/*
 * Runs the flash sale from the fetched offers to the applied purchase. Opening the panel requests
 * the offers and `build` turns them into rows; a row hands its own copy of the offer back to the
 * panel, which opens the bundle popup or buys at once. Both ways meet in `buy`, which checks the
 * reply, adds the items, lowers the cash and fetches the list again. Rows and popups hold a plain
 * pointer to the panel, and replaced ones are kept for one more round so that a running handler
 * does not lose its object.
 */
#include "events/flashsale/flash_sale.h"

#include <algorithm>

#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// The pointer leads into the offer itself, so it is good for as long as the offer is neither
// changed nor destroyed.
const json* firstItem(const json& offer) {
  const json& items = jsonx::arrayOrEmpty(offer, "items");
  return items.empty() ? nullptr : &items[0];
}

// An absent key gives a null value, which the text formatter receives in place of the number.
json member(const json& record, const char* key) {
  const json* m = jsonx::member(record, key);
  return m ? *m : json();
}

// A name the layout lacks, or one that is not a label, is passed over silently.
void setLabel(const engine::NodeTable& nodes, const std::string& name, const std::string& text) {
  if (auto* l = nodes.nodeAs<engine::Label>(name)) l->setString(text);
}

void setShown(const engine::NodeTable& nodes, const std::string& name, bool on) {
  if (engine::Node* n = nodes.node(name)) n->setVisible(on);
}

}  // namespace

double flashSaleLeft(const json& offer, const char* limit, const char* used) {
  // A missing limit counts as 0, so it leaves nothing to buy. A limit of 5 with 2 used leaves 3; 5
  // with 7 used leaves 0.
  return std::max(0.0, jsonx::numberOr(offer, limit, 0) - jsonx::numberOr(offer, used, 0));
}

bool flashSaleBuyable(const json& offer, double vip) {
  const int type = jsonx::integerOr<int>(offer, "type", 0);
  if (type != kFlashSaleBundle && type != kFlashSaleSingle) return false;
  if (vip < jsonx::numberOr(offer, "vip_min", 0)) return false;
  if (!(flashSaleLeft(offer, "rn_user", "userBought") > 0)) return false;
  // For example, with `rn_user` 3, `userBought` 1, `rn_server` 10 and `serverBought` 10, a bundle
  // is refused because the stock is gone, while a single item with the same numbers is open.
  return type == kFlashSaleSingle || flashSaleLeft(offer, "rn_server", "serverBought") > 0;
}

// ---- the row

FlashSaleCell::FlashSaleCell() {
  bindHandler("onClickRButton", &FlashSaleCell::onClickRButton);
  bindHandler("onClickButtonHear", &FlashSaleCell::onClickButtonHear);
}

std::unique_ptr<engine::Node> FlashSaleCell::create(const json& offer, FlashSaleLayer& panel, double vip,
                                                    const GameData* data) {
  // The row keeps a copy because its buttons are pressed after the reply that carried the offer is
  // gone.
  info = offer;
  panel_ = &panel;
  // Loading fills this owner's node table, so it has to come before the labels and pictures are
  // looked up.
  engine::LayoutResult layout = engine::loadLayout("events/flashsale/FlashSaleCell", *this);
  setLabel(*this, "lbPurchases",
           formatTextOf(uiText("flashsale_desc_1"), member(offer, "userBought"), member(offer, "rn_user")));
  setLabel(*this, "lbWas", formatTextOf(uiText("flashsale_desc_2"), member(offer, "price")));
  setLabel(*this, "lbNow", formatTextOf(uiText("flashsale_desc_3"), member(offer, "price_co")));
  setLabel(*this, "lbStock", uiText("flashsale_desc_4"));
  setLabel(*this, "lbStockNum", jsonx::numberText(flashSaleLeft(offer, "rn_server", "serverBought")));
  setLabel(*this, "lbCanbuy", formatTextOf(uiText("flashsale_desc_5"), member(offer, "vip_min")));
  setLabel(*this, "lbButtonclike", uiText("flashsale_button"));
  auto* picture = nodeAs<engine::Sprite>("imHend");
  const bool bundle = jsonx::integerOr<int>(offer, "type", 0) == kFlashSaleBundle;
  setShown(*this, "lbStock", bundle);
  setShown(*this, "lbStockNum", bundle);
  setShown(*this, "lbNum", !bundle);
  setShown(*this, "ico_flash_biankuang", !bundle);
  const std::string id = jsonx::textOrNumber(offer, "id");
  // A bundle takes its picture and name from the offer's id: id 12 uses `flashsale_12.png` and
  // `flashsale_name_12`. Otherwise both come from the first item, and an offer without items keeps
  // what the layout shows.
  if (bundle) {
    if (picture) picture->setSpriteFrame("flashsale_" + id + ".png");
    setLabel(*this, "lbName", uiText("flashsale_name_" + id));
  } else if (const json* item = firstItem(offer)) {
    // The sheet is loaded before a frame of it is set by name.
    engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
    const json propId = member(*item, "prop_id");
    if (picture) picture->setSpriteFrame(propFrameName(propId));
    setLabel(*this, "lbName", uiText("prop_name_" + jsonx::textOrNumber(*item, "prop_id")));
    setLabel(*this, "lbNum", "x" + jsonx::textOrNumber(*item, "num"));
    if (auto* frame = nodeAs<engine::Sprite>("ico_flash_biankuang"))
      frame->setSpriteFrame(qualityFrame(data ? data->getPropDataTable(propId) : nullptr));
  }
  // The state is fixed when the row is built; a changed VIP level or purchase count shows after
  // the next build.
  if (auto* button = nodeAs<engine::Button>("buttonclike")) button->setEnabled(flashSaleBuyable(offer, vip));
  // `layout.root` is a member, not a local variable, so it needs the explicit move to be returned
  // as a unique pointer.
  return std::move(layout.root);
}

void FlashSaleCell::onClickRButton(engine::Node&) {
  if (panel_) panel_->refreshFlashSela(info);
}

void FlashSaleCell::onClickButtonHear(engine::Node&) {
  if (panel_) panel_->showFlasjsela(info);
}

// ---- the bundle popup

FlashSaleTan::FlashSaleTan() {
  bindHandler("onClickBtTanBuy", &FlashSaleTan::onClickBtTanBuy);
  bindHandler("onClickBtTanCancel", &FlashSaleTan::onClickBtTanCancel);
  bindHandler("onClickBtTanClose", &FlashSaleTan::onClickBtTanClose);
  // The index is captured by value, giving each slot's handler its own number, from
  // `onclickButton1` up to the slot count.
  for (int i = 1; i <= kFlashSaleSlots; ++i)
    addHandler("onclickButton" + std::to_string(i), [this, i](engine::Node&) { onclickButton(i); });
}

std::unique_ptr<engine::Node> FlashSaleTan::create(const json& offer, Mode mode, FlashSaleLayer& panel,
                                                   const GameData* data) {
  info = offer;
  type = mode;
  panel_ = &panel;
  engine::LayoutResult layout = engine::loadLayout("events/flashsale/FlashSaleTan", *this);
  if (engine::Node* swallow = node("swallowLayerSmall")) SetTouchEventForLayer(*swallow, [](const engine::Touch&) {});
  setLabel(*this, "lbTanClose", uiText("button_close"));
  setLabel(*this, "lbTanBuy", uiText("button_ok"));
  setLabel(*this, "lbTanCancel", uiText("button_cancel"));
  // The popup's title is left empty for an offer that is not a bundle.
  setLabel(*this, "lbTanTitle",
           jsonx::integerOr<int>(offer, "type", 0) == kFlashSaleBundle
               ? uiText("flashsale_name_" + jsonx::textOrNumber(offer, "id"))
               : std::string());
  // The mode picks the buttons: viewing shows the close button alone, buying shows the buy and
  // cancel pair.
  setShown(*this, "btTanClose", mode == View);
  setShown(*this, "btTanBuy", mode == Buy);
  setShown(*this, "btTanCancel", mode == Buy);
  const json& items = jsonx::arrayOrEmpty(offer, "items");
  for (int i = 1; i <= kFlashSaleSlots; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) - 1;
    // Slots past the end of the list are drawn with null, so two items leave slots 3 and 4 without
    // one; items beyond the last slot are not drawn.
    drawItemSlot(*this, i, at < items.size() ? &items[at] : nullptr, data);
  }
  return std::move(layout.root);
}

void FlashSaleTan::onclickButton(int i) {
  const json& items = jsonx::arrayOrEmpty(info, "items");
  // The subtraction is unsigned: slot 0 would wrap to a huge index, which the size test below
  // rejects along with empty slots.
  const std::size_t at = static_cast<std::size_t>(i) - 1;
  if (panel_ && at < items.size()) panel_->showItem(items[at]);
}

void FlashSaleTan::onClickBtTanBuy(engine::Node&) {
  // The cash is tested again here, since it may have changed after the row's test opened the
  // popup. A shortage leaves the popup open.
  if (!panel_ || !panel_->hasCashFor(info)) return;
  // The reply may come after this popup was replaced: it closes the popup it was bought from.
  engine::NodeHandle shown = root;
  panel_->buy(info, [shown] { removeSelf(shown.get()); });
}

// Closing takes the node off the screen but leaves the object in the panel's `tan_`; `popup()`
// therefore looks at the node and its parent.
void FlashSaleTan::close() { removeSelf(root.get()); }

// ---- the panel

FlashSaleLayer::FlashSaleLayer() {
  bindMember("scrollLayer", scrollLayer);
  bindHandler("onActPayBack", &FlashSaleLayer::onActPayBack);
  bindHandler("onActHelpClick", &FlashSaleLayer::onActHelpClick);
}

ActivityPanel FlashSaleLayer::make(const ActivityPanelContext& context, EventPanelDeps deps) {
  return EventPanel::make<FlashSaleLayer>(context, std::move(deps), "events/flashsale/FlashSaleLayer",
                                          &FlashSaleLayer::setFlashSela);
}

void FlashSaleLayer::initUI() {
  setText("lbActFlashTitle", uiTitleText("act_title_flashsale"));
  setText("lbTimeDesc", uiText("GAL_flashsale_desc1"));
  setText("lbTimeName", uiText("GAL_flashsale_desc2"));
  setText("lbActPayBack", uiText("button_back"));
}

// Serves both as the opening action and as the refresh after a purchase. The time and title change
// at once, while the old rows stay until a usable reply arrives.
void FlashSaleLayer::setFlashSela() {
  engine::Node* top = topNode();
  if (!top) return;
  top->setVisible(true);
  setText("lbTime", timeLeftText());
  if (auto* pic = named<engine::Sprite>("pic_Title_ActFlash")) setActTitle(*pic, actTitlePicture(ACT_KIND_FLASH));
  // The token tells the callback whether the panel still exists; it is tested before any member is
  // touched.
  engine::LifetimeToken alive = life_.token();
  HttpSend("activity/limitPurchaseInfo", {}, [this, alive](const json& envelope) {
    const Reply reply(envelope);
    if (!alive || !reply.confirmed()) return;
    // A reply without its list of offers keeps the rows on show.
    const json* offers = jsonx::member(reply.payload(), "info");
    if (offers && offers->is_array()) build(*offers);
  });
}

void FlashSaleLayer::build(const json& all) {
  if (!scrollLayer) return;
  // At most kMaxFlashSaleOffers rows: a sale shows a handful of offers.
  const json offers = all.size() > kMaxFlashSaleOffers
                          ? json(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kMaxFlashSaleOffers))
                          : all;
  // The content is placed so that its top meets the view's top. Three offers make 450 units: in a
  // view 600 high the content starts at 150, and its rows sit at 300, 150 and 0. Eight offers make
  // 1200 and start at -600.
  const float height = kFlashSaleCellHeight * static_cast<float>(offers.size());
  const engine::Size view = scrollLayer->getContentSize();
  auto content = CreateLayer({kFlashSaleCellWidth, height});
  // The plain pointer is taken before the content moves into the scroll view, as the rows are
  // added through it afterwards.
  engine::Node* rows = content.get();
  CreateScrollViewByFather(*scrollLayer, std::move(content),
                           {(view.width - kFlashSaleCellWidth) / 2, view.height - height});
  const json* me = self();
  const double vip = me ? jsonx::numberOr(*me, "vip", 0) : 0;
  // The old rows' nodes have left with the old view; their owners wait one more build, since a row's own
  // handler may be what asked for this one.
  retired_ = std::move(cells_);
  // A moved-from vector is not promised to be empty, so it is cleared before the new rows go in.
  cells_.clear();
  for (std::size_t i = 0; i < offers.size(); ++i) {
    auto cell = std::make_unique<FlashSaleCell>();
    auto node = cell->create(offers[i], *this, vip, gameData());
    node->setPosition({0, height - kFlashSaleCellHeight * static_cast<float>(i + 1)});
    rows->addChild(std::move(node));
    cells_.push_back(std::move(cell));
  }
}

bool FlashSaleLayer::hasCashFor(const json& offer) {
  // Exact cash is enough: 100 buys at a price of 100. A shortage also triggers the cash prompt, so
  // this is more than a plain query.
  if (cash() >= jsonx::numberOr(offer, "price_co", 0)) return true;
  if (deps_.CommonCashNeed) deps_.CommonCashNeed();
  return false;
}

void FlashSaleLayer::refreshFlashSela(const json& offer) {
  // The cash test comes first, so a player who is short sees the prompt instead of a bundle's buy
  // popup.
  if (!hasCashFor(offer)) return;
  const int type = jsonx::integerOr<int>(offer, "type", 0);
  if (type == kFlashSaleBundle) {
    openPopup(offer, FlashSaleTan::Buy);
  } else if (type == kFlashSaleSingle) {
    buy(offer);
  }
}

// Viewing asks for no cash: a bundle opens its contents, a single offer shows its first item, and
// other types do nothing.
void FlashSaleLayer::showFlasjsela(const json& offer) {
  const int type = jsonx::integerOr<int>(offer, "type", 0);
  if (type == kFlashSaleBundle) {
    openPopup(offer, FlashSaleTan::View);
  } else if (const json* item = firstItem(offer); item && type == kFlashSaleSingle) {
    showPropDetail(*item);
  }
}

void FlashSaleLayer::openPopup(const json& offer, FlashSaleTan::Mode mode) {
  engine::Layer* layer = popupLayer();
  if (!layer) return;
  if (tan_) removeSelf(tan_->root.get());
  // The old popup object is parked, not destroyed, because one of its own handlers may still be
  // running; it goes when yet another popup opens.
  retiredTan_ = std::move(tan_);
  tan_ = std::make_unique<FlashSaleTan>();
  // The handle is made from the added node, so it follows the node while the layer owns it.
  tan_->root = engine::NodeHandle(layer->addChild(tan_->create(offer, mode, *this, gameData())));
}

void FlashSaleLayer::buy(const json& offer, std::function<void()> bought) {
  engine::LifetimeToken alive = life_.token();
  HttpSend("activity/buyLimitPurchase", {"buyId=" + jsonx::textOrNumber(offer, "id")},
           [this, alive, bought = std::move(bought)](const json& envelope) {
             const Reply reply(envelope);
             if (!alive || !reply.succeeded()) return;
             // The offer's items and its price go in together, or nothing is shown as bought.
             UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
             ReplyChanges check(reply, "activity/buyLimitPurchase");
             // The item list and the cost are verified before anything is applied, which lets the
             // lines below read both without further tests. A missing user info also stops here,
             // before the cash is lowered.
             if (!check.gains("items").require("cost_cash", ReplyField::Number).ok() || !info) return;
             info->addProp(reply.payload()["items"]);
             info->addPropNote(reply.array("items"));
             // The callback closes the bundle popup, if there was one, after the items are in the
             // bag; a failed purchase never gets here and the popup stays.
             if (bought) bought();
             // The amount taken is the one the reply charged, not the offer's `price_co`.
             lowerCash(reply.numberOr("cost_cash", 0));
             // The offers' new counts are fetched while the sale is on show; the next opening fetches anyway.
             if (engine::Node* top = topNode(); top && top->isVisible()) setFlashSela();
           });
}
