/*
 * Runs the equipment popup from its opening to the server's reply. Opening loads the layout,
 * copies the record, then chooses the buttons and lays out the description and gem row from that
 * copy. Take off and lock close the popup at once and finish in static functions that hold copied
 * dependencies plus the id and holder sent. A sale leaves it open while it waits, so its reply is
 * guarded by a lifetime token and the sellPending flag. Replies find the record again in the
 * player document before they change it, and score comparisons are placed around those changes in
 * a fixed order.
 */
#include "items/detail/item_detail.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/reply_changes.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "items/detail/item_description.h"
#include "items/icon/equip_helper.h"
#include "items/items_seams.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"

using nlohmann::json;
using engine::Vec2;

namespace {

constexpr const char* kLayout = "items/detail/ItemDetail";
constexpr float kGemRowWidth = 200, kGemRowHeight = 45;
constexpr float kDescRightMargin = 10;

std::string text(const RunView& view, const std::string& key) { return view.text(key); }
std::string khText(const RunView& view, const std::string& key) { return view.khText(key); }

// Gives the three states one title, so the text stays the same while the button is pressed or
// disabled. A null button is skipped.
void caption(engine::Button* button, const std::string& title) {
  if (!button) return;
  for (auto s : {engine::Button::State::Normal, engine::Button::State::Highlighted, engine::Button::State::Disabled})
    button->setTitle(s, title);
}
void show(engine::Node* node, bool on) {
  if (node) node->setVisible(on);
}

// Only a missing or null stone member and an empty array or object count as no gems. A value of
// any other kind counts as gems and so refuses the sale.
bool hasGems(const json& record) {
  const json* stones = record.is_object() && record.contains("stone") ? &record["stone"] : nullptr;
  return stones && !stones->is_null() && !(stones->is_array() && stones->empty()) &&
         !(stones->is_object() && stones->empty());
}

// The holder of a record: 0 the bag, 1 the player, a companion id.
int holderOf(const json& record) { return jsonx::integerOr<int>(record, "obj", HOLDER_BAG); }

// The kinds a member's value can have, numbers of every sort counted as one.
int kindOf(const json& v) {
  // The json library keeps signed, unsigned and floating numbers apart; one code for all of them
  // lets a reply's 5.0 replace a held 5. Null ends at 0.
  if (v.is_number()) return 1;
  if (v.is_string()) return 2;
  if (v.is_boolean()) return 3;
  if (v.is_array()) return 4;
  if (v.is_object()) return 5;
  return 0;
}

// The record as held with the members of `fresh` that carry a value: a member the server left out, sent as
// null or sent as another kind than the record holds keeps the record's value.
json withFieldsOf(json held, const json& fresh) {
  // A reply without a record object leaves the held copy as it is.
  if (!fresh.is_object()) return held;
  for (const auto& [key, value] : fresh.items()) {
    if (value.is_null()) continue;
    // A member that the record lacks or holds as null accepts a value of any kind; otherwise the
    // kinds must agree. With the number 3 held, the string "4" is skipped and the number 4 is
    // taken.
    const json* old = jsonx::member(held, key);
    if (old && !old->is_null() && kindOf(*old) != kindOf(value)) continue;
    held[key] = value;
  }
  return held;
}

}  // namespace

void applySaleGains(const RunView& view, UserInfo& info, const json& gains) {
  // The whole list is added here in one call; the loop below only writes notes and changes no
  // counts.
  info.addProp(gains, true);
  if (!gains.is_array()) return;
  for (const json& gain : gains) {
    if (jsonx::numberOr(gain, "prop_id", 0) != PROP_ID_JINGHUA) continue;
    CommonNote(text(view, "GEML_return") + jsonx::textOrNumber(gain, "num") + " " +
                   text(view, "prop_name_" + std::to_string(PROP_ID_JINGHUA)),
               COLOR_YELLOW);
  }
}

// Decides visibility from data alone and touches no widget. A missing static row counts as level
// 0, which hides refine. Example: a bag item that is not red, with static level 10 and grade 3,
// gets sell, refine, inlay, strengthen and lock; at level 9 or grade 2 refine is gone.
ItemDetailButtons itemDetailButtons(const json& record, const json* staticRow, bool bOnlyShow) {
  ItemDetailButtons b;
  if (bOnlyShow) return b;
  const bool red = EquipHelper::isRedEquip(record);
  const double level = staticRow ? jsonx::numberOr(*staticRow, "level", 0) : 0;
  const bool worn = holderOf(record) != HOLDER_BAG;
  b.takeoff = worn;
  b.change = worn;
  b.sell = !worn;
  b.devour = red;
  b.inherit = red;
  b.refine = level >= 10 && EquipHelper::getEquipGrade(record) > 2;
  b.inlay = b.strengthen = b.lock = true;
  return b;
}

// The first reason that applies wins: a red item that is also locked and carries gems gets the red
// item's note.
std::optional<const char*> sellRefusal(const json& record) {
  if (EquipHelper::isRedEquip(record)) return "itemDetail_desc1";
  if (jsonx::numberOr(record, "locked", 0) == 1) return "itemDetail_desc_lock";
  if (hasGems(record)) return "itemDetail_desc2";
  return std::nullopt;
}

// These names tie the layout's nodes and actions to this object, so a name changed in the layout
// must change here too. The binding has to be done before ItemDetailEnter hands the object to
// loadLayout.
ItemDetail::ItemDetail() {
  bindMember("mItemDetailBgLayer", mItemDetailBgLayer);
  bindMember("sp_board_empty", sp_board_empty);
  bindMember("mItemDetailName", mItemDetailName);
  bindMember("mTitleItemDetail", mTitleItemDetail);
  bindMember("mItemDetailDesc", mItemDetailDesc);
  bindMember("mItemDetailXiangqian", mItemDetailXiangqian);
  bindMember("mItemDetailTunshi", mItemDetailTunshi);
  bindMember("mItemDetailChuancheng", mItemDetailChuancheng);
  bindMember("mItemDetailQianghua", mItemDetailQianghua);
  bindMember("mItemDetailXilian", mItemDetailXilian);
  bindMember("mItemDetailTakeoff", mItemDetailTakeoff);
  bindMember("mItemDetailChange", mItemDetailChange);
  bindMember("mItemDetailSell", mItemDetailSell);
  bindMember("mItemDetailSuoding", mItemDetailSuoding);
  bindMember("mItemDetailClose", mItemDetailClose);
  bindHandler("onItemDetailXiangqian", &ItemDetail::onItemDetailXiangqian);
  bindHandler("onItemDetailTunshi", &ItemDetail::onItemDetailTunshi);
  bindHandler("onItemDetailChuancheng", &ItemDetail::onItemDetailChuancheng);
  bindHandler("onItemDetailQianghua", &ItemDetail::onItemDetailQianghua);
  bindHandler("onItemDetailXilian", &ItemDetail::onItemDetailXilian);
  bindHandler("onItemDetailTakeoff", &ItemDetail::onItemDetailTakeoff);
  bindHandler("onItemDetailChange", &ItemDetail::onItemDetailChange);
  bindHandler("onItemDetailSell", &ItemDetail::onItemDetailSell);
  bindHandler("onItemDetailSuoding", &ItemDetail::onItemDetailSuoding);
  bindHandler("onItemDetailClose", &ItemDetail::onItemDetailClose);
}

void ItemDetail::ItemDetailEnter(const json& record, bool bOnlyShow, bool bShowOthers) {
  // Loading the layout again would overwrite the node pointers of the popup that is on screen.
  if (isOpen()) return;
  // Item sprites are made by frame name further down, so the icon sheet is loaded before any of
  // them.
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::SpriteFrameCache::instance().loadSheet("Tasks");
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  PopupRoot* root = CommonCreatePopup(std::move(layout.root), "ItemDetail");
  // Without a root topNode_ is not set, so isOpen stays false and a later call can try again.
  if (!root) return;
  root->setBackButton(mItemDetailClose);
  topNode_ = engine::WeakHandle<engine::Node>(root);
  sellPending = false;

  caption(mItemDetailXiangqian, text(deps_, "button_xiangqian"));
  caption(mItemDetailTunshi, text(deps_, "button_tunshi"));
  caption(mItemDetailChuancheng, text(deps_, "button_chuancheng"));
  caption(mItemDetailQianghua, text(deps_, "button_strengthen"));
  caption(mItemDetailXilian, text(deps_, "button_refine"));
  caption(mItemDetailTakeoff, text(deps_, "button_takeoff"));
  caption(mItemDetailChange, text(deps_, "button_change"));
  caption(mItemDetailSell, text(deps_, "button_equip_sell"));
  if (mTitleItemDetail) mTitleItemDetail->setString(khText(deps_, "mTitleItemDetail"));

  auto made = BagItem::create();
  made->setCanTouch(false);
  made->setItemType(BAG_ITEM_TYPE_EQUIP);
  // The empty board only marks where the icon goes: its position is read before it is removed, and
  // its pointer is cleared because removal can destroy the node. A layout without it puts the icon
  // at 100, 100.
  made->setPosition(sp_board_empty ? sp_board_empty->getPosition() : Vec2(100, 100));
  if (sp_board_empty) sp_board_empty->removeFromParent();
  sp_board_empty = nullptr;
  // The layer owns the icon from here on; the member is a borrowed pointer that ItemDetailExit
  // clears.
  icon = mItemDetailBgLayer->addChild(std::move(made));
  // The icon is given the address of the member, which outlives the popup, and not that of the
  // caller's record.
  itemInfo = record.is_object() ? record : json::object();
  icon->setItemInfoTable(&itemInfo);

  setItemDetail(itemInfo, bOnlyShow);
  buildDescription(bShowOthers);
}

void ItemDetail::setItemDetail(const json& record, bool bOnlyShow) {
  // ItemDetailEnter passes itemInfo itself. The conditional makes a new json before the
  // assignment, so the record survives, and the member's address, already given to the icon, does
  // not change. Anything but an object becomes an empty object, whose members then read as
  // missing.
  itemInfo = record.is_object() ? record : json::object();
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* row = EquipHelper::getStaticData(itemInfo, data);
  const ItemDetailButtons b = itemDetailButtons(itemInfo, row, bOnlyShow);
  show(mItemDetailTakeoff, b.takeoff);
  show(mItemDetailChange, b.change);
  show(mItemDetailSell, b.sell);
  show(mItemDetailTunshi, b.devour);
  show(mItemDetailChuancheng, b.inherit);
  show(mItemDetailXilian, b.refine);
  show(mItemDetailXiangqian, b.inlay);
  show(mItemDetailQianghua, b.strengthen);
  show(mItemDetailSuoding, b.lock);
  // This is the same test that onItemDetailSuoding uses to choose its request, so caption and
  // action agree. A missing member counts as unlocked.
  caption(mItemDetailSuoding, khText(deps_, jsonx::numberOr(itemInfo, "locked", 0) == 1 ? "mItemDetailSuoding2"
                                                                                        : "mItemDetailSuoding1"));
  if (mItemDetailName) {
    const double place = row ? jsonx::numberOr(*row, "place", 0) : 0;
    mItemDetailName->setString(text(deps_, "equip_place_" + jsonx::numberText(place)));
    mItemDetailName->setColor(COLOR_ORANGE);
  }
  if (icon) icon->setItemSprite(propFrameName(itemInfo.value("prop_id", json())));
}

// Needs itemInfo to be set already. Without the description node neither the text nor the gem row
// is built.
void ItemDetail::buildDescription(bool bShowOthers) {
  if (!mItemDetailDesc) return;
  const engine::Size area = mItemDetailDesc->getContentSize();
  // The popup's description panel is wider than the pickers' rows: the text runs across it.
  auto rich = itemDescriptionText(deps_, itemInfo, false, bShowOthers, area.width - kDescRightMargin);
  const float textHeight = rich->getLaidOutSize().height;
  // The extra 60 keeps room under the text for the gem row, which is 45 high. In a panel of 300, a
  // text of 200 gives content of 300 and no scrolling. A text of 280 gives 340: the content starts
  // at 300 - 340 = -40, which brings its top into view, and scrolling is switched on.
  const float height = std::max(area.height, textHeight + 60);

  auto content = std::make_unique<engine::Node>();
  content->setContentSize({area.width, height});
  // Anchored by its upper left corner to the top of the content, so spare height falls below the
  // text.
  rich->setAnchorPoint({0, 1});
  rich->setPosition(0, height);
  content->addChild(std::move(rich));

  // The gem row: a pore back per pore, then each gem of the list on the pore of its position.
  auto row = std::make_unique<engine::Node>();
  row->setContentSize({kGemRowWidth, kGemRowHeight});
  // Between 0 and 4 pores are drawn, whatever the record says, since the row is 200 wide and each
  // pore takes 50. Their centres lie at 22.5, 72.5, 122.5 and 172.5.
  const int slots = std::clamp(jsonx::integerOr<int>(itemInfo, "slots", 0), 0, 4);
  auto at = [](int i) { return Vec2(static_cast<float>(i) * 50 + 22.5f, 22); };
  for (int i = 0; i < slots; ++i) {
    auto back = std::make_unique<engine::Sprite>("board_baseboard.png");
    back->setScale(0.5f);
    back->setPosition(at(i));
    row->addChild(std::move(back));
  }
  if (const json* stones = itemInfo.contains("stone") ? &itemInfo["stone"] : nullptr; stones && stones->is_array()) {
    int i = 0;
    for (const json& gem : *stones) {
      // Gems have a limit of their own, apart from the number of pores: entries after the fourth
      // are not drawn.
      if (i >= 4) break;
      // An entry may be an object with a prop_id or the bare id.
      const json id = gem.is_object() ? gem.value("prop_id", json()) : gem;
      auto sprite = std::make_unique<engine::Sprite>(propFrameName(id));
      sprite->setScale(0.5f);
      sprite->setPosition(at(i++));
      row->addChild(std::move(sprite));
    }
  }
  row->setPosition(0, 0);
  content->addChild(std::move(row));
  mItemDetailDesc->removeAllChildren();
  descScroll = CreateScrollViewByFather(*mItemDetailDesc, std::move(content), Vec2(0, area.height - height));
  descScroll->setTouchEnabled(height > area.height);
}

// Removing the root takes the icon and the scroll view out with it, so both pointers are cleared.
// itemInfo keeps its record, and handlers can still read it after the exit. With nothing open,
// only the pointers are reset.
void ItemDetail::ItemDetailExit() {
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  icon = nullptr;
  descScroll = nullptr;
}

void ItemDetail::onItemDetailClose(engine::Node&) { ItemDetailExit(); }

// ---- doors into the workshop

void ItemDetail::onItemDetailXiangqian(engine::Node&) {
  // The popup closes before the workshop call, and the local copy keeps the record unchanged even
  // if itemInfo is filled again during that call.
  const json record = itemInfo;
  ItemDetailExit();
  if (ItemsSeams* s = seams()) s->EquipStoneSetEnter(record);
}

void ItemDetail::onItemDetailTunshi(engine::Node&) {
  // Here the other screen is entered first, while the popup still stands, so itemInfo is passed
  // directly.
  if (ItemsSeams* s = seams()) s->MasterEquipEatLayerEnter(itemInfo);
  ItemDetailExit();
}

void ItemDetail::onItemDetailChuancheng(engine::Node&) {
  if (ItemsSeams* s = seams()) s->MasterEquipInheritLayerEnter(itemInfo);
  ItemDetailExit();
}

void ItemDetail::onItemDetailQianghua(engine::Node&) {
  const json record = itemInfo;
  ItemDetailExit();
  if (ItemsSeams* s = seams()) s->EquipStrengthenEnter(record, EQUIP_STRENGTHEN);
}

void ItemDetail::onItemDetailXilian(engine::Node&) {
  const json record = itemInfo;
  ItemDetailExit();
  ItemsSeams* s = seams();
  if (!s) return;
  // The seam only builds the refine layer; putting it on the popup layer is done here. If there is
  // no popup layer, the unique_ptr destroys it again.
  if (std::unique_ptr<engine::Node> refine = s->createRefineLayer(record)) {
    if (engine::Layer* layer = popupLayer()) layer->addChild(std::move(refine));
  }
}

void ItemDetail::onItemDetailChange(engine::Node&) {
  if (deps_.EquipFilterChangeEnter) deps_.EquipFilterChangeEnter(itemInfo);
  ItemDetailExit();
}

// ---- take off

void ItemDetail::onItemDetailTakeoff(engine::Node&) {
  // The reply comes after the popup has closed: it works on the player document only.
  ItemDetailDeps deps = deps_;
  // Id and holder are read now, because itemInfo may describe another item by the time the reply
  // arrives.
  const std::optional<double> id = jsonx::number(itemInfo, "id");
  const int holder = holderOf(itemInfo);
  HttpSend("equip/unload", {requestItem("id", itemInfo, "id")}, [deps, id, holder](const json& reply) {
    if (id) unloaded(deps, reply, *id, holder);
  });
  ItemDetailExit();
}

// Moves the record from the wearer's list to the bag. The order matters: removal, bag entry, the
// wearer's attributes, then the comparisons, which therefore run on a document where the item is
// no longer worn.
void ItemDetail::unloaded(const ItemDetailDeps& deps, const json& reply, double askedId, int askedHolder) {
  const Reply r(reply);
  if (!r.succeeded()) return;
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr;
  const double id = r.number("id").value_or(askedId);
  const int holder = jsonx::integer<int>(r.payload(), "obj").value_or(askedHolder);
  // An item whose holder is the bag is already where this move would put it.
  if (!info || holder == HOLDER_BAG) return;
  // Only the record that left the holder's list goes to the bag: a reply for an item the holder no longer
  // wears adds nothing (never a second copy of a worn item) and compares nothing.
  std::optional<json> moved = info->removeEquipByIdAndObj(id, holder);
  if (!moved) return;
  json* inBag = info->addEquipByObj(*moved, HOLDER_BAG);
  if (!attr) return;
  attr->equipAttrChange(holder, true);
  if (!inBag) return;
  // The comparisons get a copy, so no change to the bag's list can leave them with a dangling
  // reference.
  const json record = *inBag;
  // An item taken off the player goes through the ally comparison only. One taken off a companion
  // goes through both, and the former wearer's id is passed along.
  if (holder == HOLDER_PLAYER) {
    attr->compareAllyEquipScore(record);
  } else {
    attr->compareEquipScore(record);
    attr->compareAllyEquipScore(record, holder);
  }
}

// ---- sell

void ItemDetail::onItemDetailSell(engine::Node&) {
  if (sellPending) return;
  // A refused item closes the popup along with the note, and no request is sent.
  if (std::optional<const char*> refusal = sellRefusal(itemInfo)) {
    CommonNote(text(deps_, *refusal));
    ItemDetailExit();
    return;
  }
  if (EquipHelper::getEquipColor(itemInfo).second >= 5) {
    engine::LifetimeToken alive = life_.token();
    auto content = CreateCommonLabel(text(deps_, "itemDetail_desc3"), std::nullopt, FontSize4);
    // The confirmation may be answered after the popup has closed or this object has gone. The
    // token is tested first, because isOpen already reads the object.
    CreateSmallPopupWithCancel(std::string("selleq"), std::move(content), [this, alive] {
      if (alive && isOpen()) sendSell();
    }, true);
    return;
  }
  sendSell();
}

void ItemDetail::sendSell() {
  // Tested again because sellPending stays false while a confirmation is shown, so a sale may have
  // started by another way before it is answered.
  if (sellPending) return;
  sellPending = true;
  engine::LifetimeToken alive = life_.token();
  const std::optional<double> id = jsonx::number(itemInfo, "id");
  HttpSend("item/sell", {requestItem("id", itemInfo, "id"), "num=1"}, [this, alive, id](const json& reply) {
    if (alive) sold(reply, id);
  });
}

void ItemDetail::sold(const json& reply, std::optional<double> askedId) {
  // Cleared ahead of every early return, so a failed sale can be tried again.
  sellPending = false;
  const Reply r(reply);
  if (reply.is_null() || !r.succeeded()) return;  // the popup stays open
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  const json& data = r.payload();
  // A success without a payload skips all changes to the document but still refreshes the list and
  // closes the popup.
  if (!data.is_null() && info) {
    // Gains the client cannot read: neither they nor the removal are applied, and the popup stays.
    ReplyChanges changes(r, "item/sell");
    if (!changes.gains("prop", ReplyNeed::Optional).ok()) return;
    applySaleGains(deps_, *info, r.array("prop"));
    // The record sold is the one the reply names, or else the one the request named: a success sold it.
    const std::optional<double> id = r.number("sell") ? r.number("sell") : askedId;
    // This call gets nothing but the id, so it runs while the record is still in the bag.
    if (attr && askedId) attr->compareAaEquipScore(*askedId);
    if (id) info->removeEquipByIdAndObj(*id, HOLDER_BAG);
  }
  if (deps_.RefreshBagScrollLayer) deps_.RefreshBagScrollLayer();
  ItemDetailExit();
}

// ---- lock

void ItemDetail::onItemDetailSuoding(engine::Node&) {
  // One reading decides both the request and the state to store: an item locked now sends unlock
  // and passes lock as false.
  const bool locked = jsonx::numberOr(itemInfo, "locked", 0) == 1;
  ItemDetailDeps deps = deps_;
  const std::optional<double> id = jsonx::number(itemInfo, "id");
  const int holder = holderOf(itemInfo);
  HttpSend(locked ? "equip/unlock" : "equip/lock", {requestItem("id", itemInfo, "id")},
           [deps, id, holder, lock = !locked](const json& reply) {
             if (id) lockChanged(deps, reply, *id, holder, lock);
           });
  ItemDetailExit();
}

// Works on a copy and stores it in one piece, so a check that fails leaves the document untouched.
// Example: a lock request for item 7 answered with a record that holds only id 7 sets locked to 1
// and keeps the other members.
void ItemDetail::lockChanged(const ItemDetailDeps& deps, const json& reply, double askedId, int askedHolder,
                             bool lock) {
  const Reply r(reply);
  if (!r.confirmed()) return;
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  if (!info) return;
  const json& record = r.object("prop");
  // A record of another item is no answer to this request.
  if (const std::optional<double> id = jsonx::number(record, "id"); id && *id != askedId) return;
  const int holder = jsonx::integer<int>(record, "obj").value_or(askedHolder);
  const json* held = info->getEquipByIdAndObj(askedId, holder);
  // The item may have moved or been sold since the request; then there is nothing to update.
  if (!held) return;
  json updated = withFieldsOf(*held, record);
  // The server confirmed the state the request asked for, whether or not its record says so.
  if (!jsonx::number(record, "locked")) updated["locked"] = lock ? 1 : 0;
  // Written after the merge, so the record keeps the id and holder under which it was found,
  // whatever the reply carried.
  updated["id"] = askedId;
  updated["obj"] = holder;
  // Attributes are recalculated only once the changed record is in the document.
  if (!info->setEquipByIdAndObj(std::move(updated))) return;
  if (UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr) attr->equipAttrChange(holder);
}
