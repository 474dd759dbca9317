/*
 * Carries a bonus transfer from the two item slots to the applied reply. Opening stores the source
 * as an ItemRef and draws an empty target slot; a target arrives through setInheritEquipData and
 * appears once MasterEquipInheritLayerRefreshItem runs. Both record accessors look the item up
 * again on each call, so redraws and the request use the record stored at that moment. The button
 * sends the request, and a reply that applyInheritReply accepts closes the screen. That function
 * needs only the deps, not an open screen.
 */
#include "workshop/artifact/master_equip_inherit_layer.h"

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "workshop/artifact/artifact_panel.h"
#include "workshop/artifact/artifact_rules.h"

using nlohmann::json;
using workshop::caption;
using workshop::text;

namespace {

constexpr const char* kLayout = "workshop/artifact/MasterEquipInheritLayer";



}  // namespace

// Both records are checked before the first one is written, so the loop never starts on a reply
// that could replace just one of them. The computed cost is only handed on to the charge step; it
// plays no part in accepting the reply.
bool applyInheritReply(const WorkshopDeps& deps, const json& reply, double computedCost) {
  const Reply r(reply);
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  if (!r.succeeded() || !info) return false;
  // Both records or neither: a bonus that left the source must show on the target.
  if (!workshop::replacesStored(*info, r.object("obj_equip")) || !workshop::replacesStored(*info, r.object("equip"))) {
    engine::logLine("equip/inherit: the reply does not carry both stored records; nothing is applied");
    return false;
  }
  UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr;
  bool inBag = false;
  for (const char* key : {"obj_equip", "equip"}) {
    if (json* stored = info->setEquipByIdAndObj(r.object(key))) {
      // The holder is read from the stored record after the replacement. A record without obj
      // counts as lying in the bag, the same default ItemRef::of uses.
      const double holder = jsonx::numberOr(*stored, "obj", HOLDER_BAG);
      inBag = inBag || holder == HOLDER_BAG;
      if (attr) attr->equipAttrChange(holder);
    }
  }
  artifact::chargeReported(*info, r, computedCost);
  // Runs once after both records are in place, so the lists are not rebuilt while only one side of
  // the transfer has changed.
  if (inBag && deps.RefreshBagScrollLayer) deps.RefreshBagScrollLayer();
  return true;
}

// The names must be registered before Enter passes this object to loadLayout, which fills the
// members and connects the handlers by them.
MasterEquipInheritLayer::MasterEquipInheritLayer() {
  bindMember("mMasterEquipInheritItemLayer0", mMasterEquipInheritItemLayer0);
  bindMember("mMasterEquipInheritItemLayer1", mMasterEquipInheritItemLayer1);
  bindMember("mMasterInheritCost", mMasterInheritCost);
  bindMember("mInheritDesc", mInheritDesc);
  bindMember("mInheritResultTitle", mInheritResultTitle);
  bindMember("mInheritTargetTitle", mInheritTargetTitle);
  bindMember("mInheritResult", mInheritResult);
  bindMember("mInheritTarget", mInheritTarget);
  bindMember("mButtonTunshi", mButtonTunshi);
  bindMember("mButtonClose", mButtonClose);
  bindMember("mTitleEquipInherit", mTitleEquipInherit);
  bindHandler("onMasterEquipInheritBtnClick", &MasterEquipInheritLayer::onMasterEquipInheritBtnClick);
  bindHandler("onMasterInheritHelpBtnClick", &MasterEquipInheritLayer::onMasterInheritHelpBtnClick);
  bindHandler("onCloseMasterInheritBtnClick", &MasterEquipInheritLayer::onCloseMasterInheritBtnClick);
}

// Exit leaves item_ set, so the isOpen test is what makes this null on a closed screen. The
// pointer leads into the player document: fetch it again after a reply rather than keeping it.
json* MasterEquipInheritLayer::selectMasterEquipData() const {
  return isOpen() && item_ ? workshop::recordOf(deps_, *item_) : nullptr;
}

json* MasterEquipInheritLayer::inheritEquipData() const {
  return isOpen() && target_ ? workshop::recordOf(deps_, *target_) : nullptr;
}

// Only remembers where the target lies; nothing is redrawn until
// MasterEquipInheritLayerRefreshItem is called. A record without a numeric id clears the target
// just as no record does.
void MasterEquipInheritLayer::setInheritEquipData(const std::optional<json>& record) {
  target_ = record ? ItemRef::of(*record) : std::nullopt;
}

void MasterEquipInheritLayer::MasterEquipInheritLayerEnter(const json& record) {
  if (isOpen()) return;
  item_ = ItemRef::of(record);
  if (!item_) return;
  for (const char* sheet : {kItemIconSheet, "Tasks"}) engine::SpriteFrameCache::instance().loadSheet(sheet);
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  PopupRoot* root = CommonCreatePopup(std::move(layout.root), "MasterEquipInheritLayer");
  if (!root) return;
  root->setBackButton(mButtonClose);
  // Must be set before the source icon is filled and the slot cleared below: selectMasterEquipData
  // and refreshEquipInheritValue both test isOpen and would yield nothing without it.
  topNode_ = engine::WeakHandle<engine::Node>(root);
  if (mInheritDesc) mInheritDesc->setString(text(deps_, "inherit_desc3"));
  if (mInheritResultTitle) mInheritResultTitle->setString(text(deps_, "inherit_desc4"));
  if (mInheritTargetTitle) mInheritTargetTitle->setString(text(deps_, "inherit_desc5"));
  caption(mButtonTunshi, text(deps_, "eat_button3"));
  if (mTitleEquipInherit) mTitleEquipInherit->setString(workshop::khText(deps_, "mTitleEquipInherit"));
  inheritItem = artifact::iconIn(mMasterEquipInheritItemLayer1, 1, BAG_ITEM_TYPE_EMPTY_INHERITEQUIP, true);
  if (inheritItem) inheritItem->setName("inheritSlot");
  inheritSelectItem = artifact::iconIn(mMasterEquipInheritItemLayer0, 0, BAG_ITEM_TYPE_INHERITEQUIP, false);
  if (inheritSelectItem)
    if (const json* source = selectMasterEquipData()) inheritSelectItem->setItemInfoTable(*source);
  // Draws the first state: no target, cost 0 and the preview for the source alone.
  MasterEquipInheritLayerClearItem();
}

// The icon pointers refer to nodes under the popup root, so they are dropped together with it. On
// a closed screen this removes nothing and only resets the fields.
void MasterEquipInheritLayer::MasterEquipInheritLayerExit() {
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  inheritItem = inheritSelectItem = nullptr;
  target_.reset();
  inheritCost = 0;
}

void MasterEquipInheritLayer::MasterEquipInheritLayerClearItem() {
  if (inheritItem) {
    inheritItem->setItemType(BAG_ITEM_TYPE_EMPTY_INHERITEQUIP);
    inheritItem->setItemInfoTable(json::object());
  }
  target_.reset();
  inheritCost = 0;
  refreshEquipInheritValue(0);
}

// The cost starts at 0 and is computed only when both records are found, so a target that has left
// its holder's list leaves no old price behind. In that case the slot's picture is not touched.
void MasterEquipInheritLayer::MasterEquipInheritLayerRefreshItem() {
  inheritCost = 0;
  const json* source = selectMasterEquipData();
  const json* target = inheritEquipData();
  if (source && target) {
    if (inheritItem) {
      inheritItem->setItemType(BAG_ITEM_TYPE_INHERITEQUIP);
      inheritItem->setItemInfoTable(*target);
    }
    inheritCost = artifact::transferCost(*source, *target, artifact::staticLevel(deps_, *source), artifact::staticLevel(deps_, *target));
  }
  refreshEquipInheritValue(inheritCost);
}

// A missing target is passed on as null, so the result list can still be drawn for the source
// alone; a missing source gives an empty list. The title of the target's present bonuses is hidden
// when there are none, so no heading stands over an empty list.
void MasterEquipInheritLayer::refreshEquipInheritValue(double cost) {
  if (!isOpen()) return;
  artifact::drawCostLine(deps_, mMasterInheritCost, cost);
  const json* source = selectMasterEquipData();
  const json* target = inheritEquipData();
  artifact::drawBonusList(mInheritResult, source ? artifact::transferResultLines(deps_, *source, target)
                                                 : std::vector<std::string>{});
  const std::vector<std::string> present = target ? artifact::bonusLines(deps_, *target) : std::vector<std::string>{};
  artifact::drawBonusList(mInheritTarget, present);
  if (mInheritTargetTitle) mInheritTargetTitle->setVisible(!present.empty());
}

void MasterEquipInheritLayer::onMasterEquipInheritBtnClick(engine::Node&) {
  const json* source = selectMasterEquipData();
  const json* target = inheritEquipData();
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!source || !info) return;
  if (!target) {
    CommonNote(text(deps_, "inherit_desc1"));
    return;
  }
  // Silver equal to the cost is enough: with a cost of 5000, a player holding 5000 goes on to the
  // request and one holding 4999 gets the note.
  if (inheritCost > info->getGold()) {
    CommonNote(text(deps_, "CD_propIsNotEnough_3"));
    return;
  }
  setSDKEvent("Equip_Transfer");
  // Copied because inheritCost may be reset or recomputed before the answer comes, while the
  // charge must be compared with the price at the time of sending.
  const double cost = inheritCost;
  engine::LifetimeToken alive = life_.token();
  HttpSend("equip/inherit", {"id=" + jsonx::textOrNumber(*source, "id"), "obj_id=" + jsonx::textOrNumber(*target, "id")},
           [this, alive, cost](const json& reply) {
             if (alive) transferred(reply, cost);
           });
}

// A reply that is not applied leaves the screen open with its source and target as they were. The
// note and the main task step follow only an applied transfer.
void MasterEquipInheritLayer::transferred(const json& reply, double cost) {
  if (!applyInheritReply(deps_, reply, cost)) return;
  MasterEquipInheritLayerExit();
  CommonNote(text(deps_, "inherit_desc2"));
  if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(11);
}

void MasterEquipInheritLayer::onMasterInheritHelpBtnClick(engine::Node&) { HelpPopup("equipinherit"); }

void MasterEquipInheritLayer::onCloseMasterInheritBtnClick(engine::Node&) { MasterEquipInheritLayerExit(); }
