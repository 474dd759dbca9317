/*
 * Shows the first-charge tiers or one of two accumulated-charge lists in the same layout, chosen
 * by the kind in the context. make builds the layer, and fill later sets the header and creates
 * one AwardCell per tier. A cell draws its row and passes a press to the claim function it was
 * given; the layer sends the request, applies the gains, marks the tier as claimed and updates the
 * cell and the registry. The layer owns the cell objects while the scroll layer holds their nodes,
 * so requests under way watch the lifetime of both layer and cell.
 */
#include "events/charge/first/prepaid_gift_layer.h"

#include <utility>

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "events/registry/claim_records.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// The tier rows' icons open the prop's detail when tapped, as every reward icon of a shop does.
ItemRowDeps tierRowDeps(const ChargeDeps& deps) {
  ItemRowDeps rowDeps = itemRowDepsOf(deps);
  rowDeps.iconType = BAG_ITEM_TYPE_GET_AWARD;
  // Each icon stands at 0.7 in a holder 105 wide.
  rowDeps.nameWidth = 105 / 0.7f - 6;
  // nameWidth comes to 144: 105 / 0.7 is 150 in the icon's unscaled units, less 6. At scale 0.7
  // that is about 101, inside the holder's 105.
  return rowDeps;
}

}  // namespace

AwardCell::AwardCell() {
  bindMember("lbPurchases", lbPurchases);
  bindMember("buttonclike", buttonclike);
  bindMember("itemLayer1", itemLayer1);
  bindMember("itemLayer2", itemLayer2);
  bindMember("itemLayer3", itemLayer3);
  bindMember("itemLayer4", itemLayer4);
  bindHandler("onClickButton", &AwardCell::onClickButton);
}

// Returns the row's node to the caller while this object stays its handler, so the cell has to be
// kept as long as the node can be pressed. The widget pointers are usable only after loadLayout.
std::unique_ptr<engine::Node> AwardCell::create(Data data) {
  data_ = std::move(data);
  loadChargeSheets();
  engine::LayoutResult loaded = engine::loadLayout("events/charge/first/Lingqujiangli", *this);
  lbPurchases->setString(data_.caption);
  const std::string caption = uiText(awardCellCaption(data_.state));
  // awardCellCaption has already chosen the text for the state, so the same caption is passed for
  // both the open and the collected look.
  setClaimButton(*buttonclike, data_.state, caption, caption);
  // Lets a touch on the button also reach what lies beneath it, such as the list the row sits in.
  buttonclike->setSwallowTouches(false);
  buttonclike->setName("awardClaim" + std::to_string(data_.row));
  engine::Node* holders[] = {itemLayer1, itemLayer2, itemLayer3, itemLayer4};
  const json& items = data_.items.is_array() ? data_.items : json::array();
  // There are four holders, so a fifth item and later ones are not drawn.
  for (std::size_t i = 0; i < items.size() && i < 4; ++i) {
    // Each item is wrapped in a list of its own, which gives one icon per holder instead of a row
    // of icons in the first.
    auto icon = createRewardLayer(json::array({items[i]}), data_.rowDeps);
    icon->setScale(0.7f);
    icon->setAnchorPoint({0.5f, 0.5f});
    icon->setPosition(Pos(holders[i]->getContentSize(), 0.5, 0.62));
    holders[i]->addChild(std::move(icon));
  }
  return std::move(loaded.root);
}

void AwardCell::onClickButton(engine::Node&) {
  // The button's handler is bound in every state; this test is what keeps an unreached or
  // collected row from sending a claim.
  if (data_.claim && data_.state == ClaimRowState::Claimable) data_.claim(*this);
}

void AwardCell::markClaimed() {
  // Set first, since the caption and the button's look are read from it and onClickButton refuses
  // further presses by it.
  data_.state = ClaimRowState::Claimed;
  const std::string caption = uiText(awardCellCaption(data_.state));
  setClaimButton(*buttonclike, data_.state, caption, caption);
}

// The root is bound as `topNode` although the layout names it "mActPrepaid"; the fillers show the
// panel through it.
PrepaidGiftLayer::PrepaidGiftLayer() {
  bindMember("mActPrepaid", topNode);
  bindMember("mActPayBack", mActPayBack);
  bindMember("bt_on_buy", bt_on_buy);
  bindMember("im_desc", im_desc);
  bindMember("lb_desc", lb_desc);
  bindMember("lbActchonghaoliTitle", lbActchonghaoliTitle);
  bindMember("layertimedesc", layertimedesc);
  bindMember("lbpaydesc", lbpaydesc);
  bindMember("lbpaydescnum", lbpaydescnum);
  bindMember("lbtimedesc", lbtimedesc);
  bindMember("lbtimenum", lbtimenum);
  bindMember("scrollLayer", scrollLayer);
  bindHandler("onActPayBack", &PrepaidGiftLayer::onActPayBack);
  bindHandler("omClickBuy", &PrepaidGiftLayer::omClickBuy);
}

ActivityPanel PrepaidGiftLayer::make(const ActivityPanelContext& context, ChargeDeps deps) {
  auto object = std::make_unique<PrepaidGiftLayer>();
  // Taken before the object is moved into layoutPanel, to reach the layer afterwards. Deps and
  // context are set first because fill depends on both.
  PrepaidGiftLayer* self = object.get();
  self->deps_ = std::move(deps);
  self->context_ = context;
  loadChargeSheets();
  ActivityPanel panel =
      layoutPanel(context, std::move(object), "events/charge/first/shouchonghaoli", &PrepaidGiftLayer::fill);
  // Without an object the layer was not kept and `self` must not be used, so the button titles
  // come after this test.
  if (!panel.object) return panel;
  self->bt_on_buy->setTitle(engine::Button::State::Normal, uiText("lifetime_button1"));
  self->mActPayBack->setTitle(engine::Button::State::Normal, uiText("button_back"));
  return panel;
}

void PrepaidGiftLayer::fill() {
  switch (context_.kind) {
    case ACT_KIND_FIRST:
      setFirstAct();
      break;
    case ACT_KIND_PAY:
      setPayAct();
      break;
    case ACT_KIND_PAY_TEMP:
      setPayTempAct();
      break;
    default:
      break;
  }
}

void PrepaidGiftLayer::setFirstAct() {
  json* me = selfOf(deps_);
  if (!me) return;
  // The claim record is the player record's own map: a record without one (or with null) gets an empty one, so
  // the first claim has somewhere to go.
  if (!jsonx::member(*me, "firstpay_extra") || !(*me)["firstpay_extra"].is_object())
    (*me)["firstpay_extra"] = json::object();
  topNode->setVisible(true);
  im_desc->setSpriteFrame("board_schaoli.png");
  layActTitle(*im_desc, ACT_KIND_FIRST);
  lb_desc->setString(uiText("award_cell_desc"));
  lb_desc->setVisible(true);
  lbActchonghaoliTitle->setString(uiTitleText("title_dalaisc"));
  // All three kinds use one layout, so each filler sets both the description and the time block:
  // here the text shows and the time is hidden, in setAccumulated the reverse.
  layertimedesc->setVisible(false);
  // A missing firstpay counts as 0, which leaves all five tiers uncharged.
  const json firstpay = jsonx::member(*me, "firstpay") ? (*me)["firstpay"] : json(0);
  // Dropping the old cells ends their lifetimes, so a reply still under way finds its cell token
  // expired and leaves the pointer alone.
  cells.clear();
  std::vector<std::unique_ptr<engine::Node>> rows;
  engine::LifetimeToken alive = life_.token();
  for (int row = 1; row <= 5; ++row) {
    const FirstChargeTier& tier = kFirstChargeTiers[static_cast<std::size_t>(row) - 1];
    AwardCell::Data d;
    d.caption = formatTextOf(uiText("awardcelldesc"), tier.price);
    d.items = json::array();
    // Stops at previewCount, so the {0, 0} entries that pad the table never become icons: row 1
    // has two items, row 3 four.
    for (int i = 0; i < tier.previewCount; ++i)
      d.items.push_back({{"prop_id", tier.preview[static_cast<std::size_t>(i)][0]},
                         {"num", tier.preview[static_cast<std::size_t>(i)][1]}});
    // With firstpay at 24 (bits 3 and 4) and key "105" at 1, row 1 is claimed, row 2 can be
    // claimed and rows 3 to 5 are not charged.
    d.state = firstChargeRowState(firstpay, (*me)["firstpay_extra"], row);
    d.rowDeps = tierRowDeps(deps_);
    d.row = row;
    d.claim = [this, alive, row](AwardCell& cell) {
      if (alive) claimFirst(cell, row);
    };
    auto cell = std::make_unique<AwardCell>();
    rows.push_back(cell->create(std::move(d)));
    rows.back()->setName("awardCell" + std::to_string(row));
    // Moving the pointer leaves the cell at the same address, so the handlers bound to it still
    // hold.
    cells.push_back(std::move(cell));
  }
  placeRows(*scrollLayer, std::move(rows), kAwardCellHeight);
}

void PrepaidGiftLayer::claimFirst(AwardCell& cell, int row) {
  // Row 1 sends "105" and row 5 "101". The same key goes to the server and into firstpay_extra,
  // where firstChargeRowState looks for it.
  const std::string key = kFirstChargeTiers[static_cast<std::size_t>(row) - 1].key;
  engine::LifetimeToken alive = life_.token();
  // The layer and the cell are watched apart: a refill can replace the cell while the layer lives
  // on, and then the gains and the claim are still recorded but no button is changed.
  engine::LifetimeToken cellAlive = cell.ownerToken();
  AwardCell* c = &cell;
  HttpSend("activity/rewardFirstPay", {"itemid=" + key}, [this, alive, cellAlive, c, key](const json& envelope) {
    const Reply reply(envelope);
    if (!alive || !reply.confirmed()) return;
    json* me = selfOf(deps_);
    if (!me) return;
    ReplyChanges changes(reply, "activity/rewardFirstPay");
    // If the gains cannot be applied, the tier stays unmarked and its button stays as it is.
    if (!applyGains(deps_, changes.gains("items"), reply.array("items"))) return;
    // Has to come before the registry call below, whose predicate reads the player record.
    // setFirstAct made sure that the map is an object.
    ClaimPriceMap::markClaimed((*me)["firstpay_extra"], key);
    if (cellAlive) c->markClaimed();
    if (ActivityRegistry* reg = registryOf(deps_)) reg->claimed(ACT_KIND_FIRST, IsShouchongCanReward(*me));
  });
}

// The two accumulated kinds name their fields differently: this one keeps the amount in "count"
// and the tiers in "config", the other in "accpay" and "award".
void PrepaidGiftLayer::setPayAct() { setAccumulated(ACT_KIND_PAY, "title_nebigljcz", "count", "config"); }

void PrepaidGiftLayer::setPayTempAct() { setAccumulated(ACT_KIND_PAY_TEMP, "title_bigljcz", "accpay", "award"); }

void PrepaidGiftLayer::setAccumulated(ActKind kind, const char* title, const char* chargedField,
                                      const char* tiersField) {
  ActivityRegistry* reg = registryOf(deps_);
  const json* e = reg ? reg->entryOf(kind) : nullptr;
  json* record = reg ? reg->info(kind) : nullptr;
  // Leaves before the panel is made visible, so an absent kind shows no half-filled header.
  if (!e || !record) return;
  topNode->setVisible(true);
  im_desc->setSpriteFrame(jsonx::textOr(*e, "back"));
  layActTitle(*im_desc, kind);
  lb_desc->setVisible(false);
  layertimedesc->setVisible(true);
  lbActchonghaoliTitle->setString(uiTitleText(title));
  const double charged = jsonx::numberOr(*record, chargedField, 0);
  setCaptionAndValue(lbpaydesc, uiText("GAL_Chargeday_3"), lbpaydescnum, jsonx::numberText(charged));
  setCaptionAndValue(lbtimedesc, uiText("GAL_remindTime"), lbtimenum,
                     TurnSecendsToDay(secondsLeft(deps_, reg->timerId(kind)), 1, uiText));
  // Claims are written into this map later, so a missing or non-object value is replaced by an
  // empty one.
  if (!jsonx::member(*record, "reward") || !(*record)["reward"].is_object()) (*record)["reward"] = json::object();
  cells.clear();
  std::vector<std::unique_ptr<engine::Node>> rows;
  engine::LifetimeToken alive = life_.token();
  int row = 0;
  for (const json& tier : jsonx::arrayOrEmpty(*record, tiersField)) {
    // Tiers past the limit are left out. `row` serves only for names here; the claim goes by
    // price.
    if (row >= kMaxChargeRows) break;
    ++row;
    const double price = jsonx::numberOr(tier, "price", 0);
    AwardCell::Data d;
    d.caption = formatTextOf(uiText("awardleijicelldesc"), jsonx::numberText(price));
    d.items = json::array();
    // An item that is no object is an item of nothing (json's value() would throw on it).
    for (const json& item : jsonx::arrayOrEmpty(tier, "items")) {
      // A missing id or num becomes 0, so the item keeps its place in the row.
      const json* id = jsonx::member(item, "id");
      const json* num = jsonx::member(item, "num");
      d.items.push_back({{"prop_id", id ? *id : json(0)}, {"num", num ? *num : json(0)}});
    }
    // With 100 charged and tiers at 50, 100 and 200, of which 50 was collected, the rows are
    // claimed, claimable and not reached; an amount equal to the price is enough.
    d.state = accumulatedRowState(charged, price, (*record)["reward"]);
    d.rowDeps = tierRowDeps(deps_);
    d.row = row;
    // Captures kind and price by value, as `tier` belongs to a record that may change before the
    // press.
    d.claim = [this, alive, kind, price](AwardCell& cell) {
      if (alive) claimAccumulated(cell, kind, price);
    };
    auto cell = std::make_unique<AwardLeijiCell>();
    rows.push_back(cell->create(std::move(d)));
    rows.back()->setName("awardCell" + std::to_string(row));
    cells.push_back(std::move(cell));
  }
  placeRows(*scrollLayer, std::move(rows), kAwardCellHeight);
}

void PrepaidGiftLayer::claimAccumulated(AwardCell& cell, ActKind kind, double price) {
  engine::LifetimeToken alive = life_.token();
  engine::LifetimeToken cellAlive = cell.ownerToken();
  AwardCell* c = &cell;
  // accumulatedRowState builds its key with the same function, so a tier marked by this key is
  // found again on the next fill.
  const std::string key = ClaimPriceMap::keyOf(price);
  HttpSend(kind == ACT_KIND_PAY ? "activity/rewardNServerPay" : "activity/rewardAccPay", {"price=" + key},
           [this, alive, cellAlive, c, kind, key](const json& envelope) {
             const Reply reply(envelope);
             if (!alive || !reply.confirmed()) return;
             ActivityRegistry* reg = registryOf(deps_);
             json* record = reg ? reg->info(kind) : nullptr;
             // The record is fetched anew for the reply. If the kind has gone, it returns before
             // the gains are applied, as there would be nowhere to mark the claim.
             if (!record) return;
             ReplyChanges changes(reply, kind == ACT_KIND_PAY ? "activity/rewardNServerPay" : "activity/rewardAccPay");
             if (!applyGains(deps_, changes.gains("items"), reply.array("items"))) return;
             ClaimPriceMap::markClaimed((*record)["reward"], key);
             if (cellAlive) c->markClaimed();
             // Each kind has its own predicate, run on the record just marked, to tell the
             // registry whether another tier is waiting.
             reg->claimed(kind, kind == ACT_KIND_PAY ? IsLeijiCanReward(record) : IsLaofuLeijiCanReward(record));
           });
}

void PrepaidGiftLayer::onActPayBack(engine::Node&) {
  // The callback is optional; the panel is hidden here whether or not one is set.
  if (context_.resetActLayer) context_.resetActLayer();
  topNode->setVisible(false);
}

void PrepaidGiftLayer::omClickBuy(engine::Node&) { openStore(deps_); }
