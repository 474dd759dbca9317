/*
 * Raises an item's strengthen level through a request and redraws the popup from the result.
 * Opening stores an ItemRef, the redraw looks the record up and leaves the essence need in
 * strengJin, and a press tests that need against what the player holds now before sending. The
 * reply changes the player document first and the popup after it, so the redraw shows the new
 * level, costs and holdings. Applying a reply needs no popup, which lets a level paid for still
 * count once the popup is closed.
 */
#include "workshop/strengthen/equip_strengthen.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/equip_score.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "items/detail/item_description.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"

using nlohmann::json;
using workshop::caption;
using workshop::text;

namespace {

constexpr const char* kLayout = "workshop/strengthen/EquipStrengthen";


}  // namespace

// Figures are for the level after the record's own: a record at strengthen 4 gives targetLevel 5,
// and one without the field counts as 0 and gives 1. The top level is not checked here, so a
// record already there still gets figures; strengthenRefusal is what stops the press. Without a
// static row, strprop is 0.
StrengthenFigures strengthenFigures(const json& record, const json* row) {
  StrengthenFigures f;
  const int level = jsonx::integerOr<int>(record, "strengthen", 0);
  const double grade = recordGrade(record);
  const double strprop = row ? jsonx::numberOr(*row, "strprop", 0) : 0;
  f.targetLevel = level + 1;
  f.bonus = workshop::strengthenBonus(f.targetLevel, grade);
  f.essence = workshop::strengthenEssence(f.targetLevel, strprop, grade);
  f.silver = f.essence * workshop::kSilverPerEssence;
  return f;
}

// The level is tested first, so an item at the top gets that note even when essence is short too.
// Holding exactly the need passes. The silver need is the same product as in strengthenFigures, so
// the popup and this test agree.
std::optional<const char*> strengthenRefusal(const json& record, double essenceNeed, double essenceHeld,
                                             double silverHeld) {
  if (jsonx::numberOr(record, "strengthen", 0) >= EQUIP_STRENGTHEN_MAX) return "ES_strenthFail_3";
  if (essenceHeld < essenceNeed) return "ES_strenthFail_1";
  if (silverHeld < essenceNeed * workshop::kSilverPerEssence) return "ES_strenthFail_2";
  return std::nullopt;
}

void applyStrengthenReply(const WorkshopDeps& deps, const json& reply, const ItemRef& sent) {
  const Reply r(reply);
  if (!r.succeeded()) return;
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  if (!info) return;
  // The reply's gold is the amount charged, not the new balance: 1000 held and a reply of 300
  // leave 700.
  if (const std::optional<double> gold = r.number("gold")) info->setGold(info->getGold() - *gold);
  if (const std::optional<double> prop = r.number("prop_id"))
    info->removepropByPropId(*prop, r.numberOr("prop_num", 0));
  // Id and holder fall back separately, so a reply naming just one of them takes the other from
  // the request.
  const int holder = jsonx::integer<int>(r.payload(), "obj").value_or(sent.holder);
  if (json* record = info->getEquipByIdAndObj(r.number("idx").value_or(sent.id), holder)) {
    (*record)["strengthen"] = std::min(jsonx::numberOr(*record, "strengthen", 0) + 1, double{EQUIP_STRENGTHEN_MAX});
    setEquipGradeAndScore(*record);
    if (holder == HOLDER_BAG && info->views().updateItem) info->views().updateItem(*record);
  }
  // Runs even when no record was found, as do the tab refresh and the task mark below.
  if (UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr) attr->equipAttrChange(holder, true);
  if (deps.EquipLayerRefreshItem) deps.EquipLayerRefreshItem();
  if (deps.setMainTaskByIndex) deps.setMainTaskByIndex(8);
}

EquipStrengthen::EquipStrengthen() {
  bindMember("mTitleEquipStrengthen", mTitleEquipStrengthen);
  bindMember("mEquipStrengthenBtn", mEquipStrengthenBtn);
  bindMember("mEquipStrengthenClose", mEquipStrengthenClose);
  bindMember("mEquipStrengthenPercent", mEquipStrengthenPercent);
  bindMember("mEquipStrengthenDesc1", mEquipStrengthenDesc1);
  bindMember("mEquipStrengthenDesc2", mEquipStrengthenDesc2);
  bindMember("mEquipStrengthenLayer", mEquipStrengthenLayer);
  bindHandler("onEquipStrengthen", &EquipStrengthen::onEquipStrengthen);
  bindHandler("onEquipStrengthenClose", &EquipStrengthen::onEquipStrengthenClose);
  bindHandler("onEquipStrengthenHelp", &EquipStrengthen::onEquipStrengthenHelp);
}

// With the popup already open, the build is skipped and the new item is drawn into the existing
// nodes. A record that yields no ItemRef leaves item_ empty, and then redraws and presses do
// nothing.
void EquipStrengthen::EquipStrengthenEnter(const json& record) {
  item_ = ItemRef::of(record);
  if (!item_) return;
  if (!isOpen()) {
    engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
    engine::SpriteFrameCache::instance().loadSheet("Tasks");
    engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
    PopupRoot* root = CommonCreatePopup(std::move(layout.root), "EquipStrengthen");
    if (!root) return;
    root->setBackButton(mEquipStrengthenClose);
    topNode_ = engine::WeakHandle<engine::Node>(root);
    caption(mEquipStrengthenBtn, text(deps_, "button_strengthen"));
    if (mTitleEquipStrengthen) mTitleEquipStrengthen->setString(workshop::khText(deps_, "equip_strengthen_title"));
    auto icon = BagItem::create();
    icon->setItemType(BAG_ITEM_TYPE_EQUIP);
    icon->setCanTouch(false);
    icon->setPosition(80, 340);
    itemIcon = mEquipStrengthenLayer ? mEquipStrengthenLayer->addChild(std::move(icon)) : nullptr;
    // The new tree has no description yet; an old pointer here would make the redraw remove a node
    // of an earlier popup.
    itemRichtext = nullptr;
  }
  RefreshEquipStrengthenInfo();
}

void EquipStrengthen::RefreshEquipStrengthenInfo() {
  if (!isOpen() || !item_) return;
  json* found = workshop::recordOf(deps_, *item_);
  if (!found) return;  // the item went meanwhile: the popup keeps what it showed
  // Works on a copy, so drawing cannot alter the player document.
  json record = *found;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const StrengthenFigures f =
      strengthenFigures(record, workshop::staticRow(deps_, jsonx::numberOr(record, "prop_id", 0)));
  strengJin = f.essence;
  const double held = info ? workshop::propHeld(*info, PROP_ID_JINGHUA) : 0;
  const double gold = info ? info->getGold() : 0;
  if (mEquipStrengthenPercent)
    mEquipStrengthenPercent->setString(text(deps_, "ES_nextLvlAdd") + jsonx::numberText(f.bonus) + "%");
  if (mEquipStrengthenDesc1) {
    mEquipStrengthenDesc1->setString(text(deps_, "ES_propNeeded_1") + jsonx::numberText(f.essence) +
                                     text(deps_, "ES_propNeeded_2") + jsonx::numberText(held) + ")");
    // Red means need above held, the same limit the press uses: 50 needed and 50 held stays white
    // and may be sent.
    mEquipStrengthenDesc1->setColor(f.essence > held ? COLOR_RED : COLOR_WHITE);
  }
  if (mEquipStrengthenDesc2) {
    mEquipStrengthenDesc2->setString(text(deps_, "ES_propNeeded_3") + jsonx::numberText(f.silver) + "\r\n" +
                                     text(deps_, "ES_propNeeded_2") + jsonx::numberText(gold) +
                                     text(deps_, "ES_propNeeded_4"));
    mEquipStrengthenDesc2->setColor(f.silver > gold ? COLOR_RED : COLOR_WHITE);
  }
  if (itemIcon) itemIcon->setItemInfoTable(record);
  if (!mEquipStrengthenLayer) return;
  // The icon is updated in place, but the description is built anew each time, so the old one must
  // go first or the two would overlap.
  if (itemRichtext) itemRichtext->removeFromParent();
  auto rich = itemDescriptionText(deps_, record, true);
  rich->setAnchorPoint({0, 1});
  rich->setPosition(170, 400);
  itemRichtext = mEquipStrengthenLayer->addChild(std::move(rich));
}

// The icon and description belong to the removed tree, so their pointers are cleared along with
// the handle. Calling this on a closed popup is harmless.
void EquipStrengthen::EquipStrengthenExit() {
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  itemIcon = nullptr;
  itemRichtext = nullptr;
}

void EquipStrengthen::onEquipStrengthenClose(engine::Node&) { EquipStrengthenExit(); }

void EquipStrengthen::onEquipStrengthenHelp(engine::Node&) { HelpPopup("equipstrengthen"); }

void EquipStrengthen::onEquipStrengthen(engine::Node&) {
  if (!item_) return;
  const json* record = workshop::recordOf(deps_, *item_);
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!record || !info) return;
  // The need dates from the last redraw, while record, essence and silver are read at the press.
  if (std::optional<const char*> refusal =
          strengthenRefusal(*record, strengJin, workshop::propHeld(*info, PROP_ID_JINGHUA), info->getGold())) {
    CommonNote(text(deps_, *refusal));
    return;
  }
  setSDKEvent("Equip_Enhance");
  // deps and sent are copied because the reply may come after the popup is destroyed, or after it
  // has been opened on another item; the level must still go to the item that was sent.
  WorkshopDeps deps = deps_;
  engine::LifetimeToken alive = life_.token();
  const ItemRef sent = *item_;
  HttpSend("equip/strengthen", {"id=" + jsonx::textOrNumber(*record, "id")},
           [this, alive, deps, sent](const json& reply) {
             applyStrengthenReply(deps, reply, sent);
             // alive is tested before isOpen(), which reads a member: once the popup object is
             // gone, this must not be touched. If another item is shown by now, that one is
             // redrawn.
             if (alive && isOpen()) RefreshEquipStrengthenInfo();
           });
}
