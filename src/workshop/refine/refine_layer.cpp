/*
 * Shows an item's extra attributes as up to four rows and sends either of two requests that change
 * them: a plain one paid in silver, or an advanced one paid in cash that carries the names of the
 * locked rows. `create` stores the item and loads the layout before `initUI` fills it. `myextra`
 * and `locks_` run in parallel, and a row's index also picks its widgets, so the two must keep the
 * same length. A reply is checked as a whole before the charge is taken, the arrows are drawn
 * against the old values and the record is stored.
 */
#include "workshop/refine/refine_layer.h"

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/equip_score.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "items/icon/equip_helper.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_context.h"

using nlohmann::json;
using workshop::caption;
using workshop::text;

namespace {

constexpr const char* kLayout = "workshop/refine/RefineLayer";
// The order counts twice: it is the order of the rows on screen, and `drawRow` uses a key's
// position as the index into `MAIN_ATTR_DESC`.
constexpr std::array<const char*, 4> kExtraKeys = {"str", "int", "agi", "sta"};
// The number of rows that must stay unlocked. Four rows allow two locks, three allow one, two or
// fewer allow none.
constexpr int kRowsAlwaysOpen = 2;

// Takes null because a widget the layout lacks leaves its member null.
void show(engine::Node* node, bool on) {
  if (node) node->setVisible(on);
}
int lockedCount(const std::vector<bool>& locks) {
  int n = 0;
  for (bool l : locks) n += l ? 1 : 0;
  return n;
}

}  // namespace

// Rows follow `kExtraKeys`, not the order in the record, and a key without a number gives no row.
// An item with only sta and str gives str as row 0 and sta as row 1, so a row index is not a key
// index. A record without an extra object gives no rows.
std::vector<RefineRow> refineRows(const json& record) {
  std::vector<RefineRow> rows;
  const json* extra = record.is_object() && record.contains("extra") ? &record["extra"] : nullptr;
  if (!extra || !extra->is_object()) return rows;
  for (const char* key : kExtraKeys)
    if (const std::optional<double> v = jsonx::number(*extra, key)) rows.push_back({key, *v});
  return rows;
}

// A level 20 item costs 4500 + 10000 = 14500 silver. An item without a static row counts as level
// 0 and costs 4500.
double refineSilver(double staticLevel) { return 4500 + 500 * staticLevel; }
// Each lock adds 5 to a base of 10, so two locked rows cost 20.
double advancedRefineCash(int lockedRows) { return 10 + 5 * static_cast<double>(lockedRows); }

// Taking a lock off is always allowed; setting one needs more than two open rows at that moment.
// With four rows and one lock, three are open and a second lock passes; with two locks, two are
// open and a third is refused. An index beyond the rows is refused as well.
bool canToggleLock(const std::vector<bool>& locks, std::size_t i) {
  if (i >= locks.size()) return false;
  if (locks[i]) return true;
  return static_cast<int>(locks.size()) - lockedCount(locks) > kRowsAlwaysOpen;
}

// With str, int and agi shown and the first and third locked, this gives "str,agi". No lock gives
// an empty string. The loop stops at the shorter of the two lists.
std::string lockString(const std::vector<RefineRow>& rows, const std::vector<bool>& locks) {
  std::string out;
  for (std::size_t i = 0; i < rows.size() && i < locks.size(); ++i) {
    if (!locks[i]) continue;
    if (!out.empty()) out += ",";
    out += rows[i].name;
  }
  return out;
}

RefineLayer::RefineLayer() {
  bindMember("mTitleEquipRefine", mTitleEquipRefine);
  bindMember("mEquipRefine", mEquipRefine);
  bindMember("mEquipHighRefine", mEquipHighRefine);
  bindMember("mEquipStrengthenPercent", mEquipStrengthenPercent);
  bindMember("mEquipStrengthenDesc1", mEquipStrengthenDesc1);
  bindMember("mEquipStrengthenDesc2", mEquipStrengthenDesc2);
  bindMember("mEquipStrengthenDesc3", mEquipStrengthenDesc3);
  bindMember("mEquipStrengthenDesc4", mEquipStrengthenDesc4);
  bindMember("sp_board_empty", sp_board_empty);
  bindMember("lbName", lbName);
  bindMember("lbClass", lbClass);
  bindMember("lbGrade", lbGrade);
  bindMember("btClose", btClose);
  // Widget names count from 1 while the arrays count from 0, so row 0 is bound to `lyBattle1`,
  // `lbBattle1` and so on.
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    bindMember("lyBattle" + n, lyBattle[i]);
    bindMember("lbBattle" + n, lbBattle[i]);
    bindMember("imChoose" + n, imChoose[i]);
    bindMember("icon_up_" + n, iconUp[i]);
    bindMember("icon_down_" + n, iconDown[i]);
  }
  bindHandler("onClickClose", &RefineLayer::onClickClose);
  bindHandler("onClickHelp", &RefineLayer::onClickHelp);
  bindHandler("onEquipRefine", &RefineLayer::onEquipRefine);
  bindHandler("onEquipHighRefine", &RefineLayer::onEquipHighRefine);
  bindHandler("onClickChoose1", &RefineLayer::onClickChoose1);
  bindHandler("onClickChoose2", &RefineLayer::onClickChoose2);
  bindHandler("onClickChoose3", &RefineLayer::onClickChoose3);
  bindHandler("onClickChoose4", &RefineLayer::onClickChoose4);
}

std::unique_ptr<RefineLayer> RefineLayer::create(WorkshopDeps deps, const json& record) {
  std::optional<ItemRef> ref = ItemRef::of(record);
  // A record that gives no item reference yields no layer, so the caller has to test the result.
  if (!ref) return nullptr;
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::SpriteFrameCache::instance().loadSheet("Tasks");
  engine::SpriteFrameCache::instance().loadSheet("Workshop");
  auto layer = std::make_unique<RefineLayer>();
  // These three are set before `initUI`, which reads the texts, the static row and the silver
  // price through them.
  layer->deps_ = std::move(deps);
  layer->item_ = *ref;
  layer->propId_ = jsonx::numberOr(record, "prop_id", 0);
  // Fills the bound members, so it has to come before the back button and `initUI`, which use
  // them.
  engine::LayoutResult layout = engine::loadLayout(kLayout, *layer);
  // Laid out as every popup of the kit: the design canvas at the popup scale, centred, over a black veil, and
  // swallowing every touch that begins on it.
  layer->setContentSize(CommonSize);
  layer->setScale(uiCommonScale());
  layer->setAnchorPoint({0.5f, 0.5f});
  layer->setPosition(320, 480);
  layer->addChild(CreateCommonColorLayer(engine::Color4{0, 0, 0, COMMON_SWALLOW_OPACITY}, uiWinSize(), engine::Vec2(320, 480)));
  layout.root->setAnchorPoint({0.5f, 0.5f});
  layout.root->setPosition(320, 480);
  layer->addChild(std::move(layout.root));
  SetTouchEventForLayer(*layer, TouchSwallow);
  layer->setBackButton(layer->btClose);
  layer->setName("RefineLayer");
  layer->initUI(record);
  engine::popupShown("RefineLayer");
  // The layer has no parent yet: the caller owns it and has to add it to a node for it to appear.
  return layer;
}

double RefineLayer::staticLevel() const {
  const json* row = workshop::staticRow(deps_, propId_);
  return row ? jsonx::numberOr(*row, "level", 0) : 0;
}

// The count of open rows, the same difference that `canToggleLock` compares with its minimum.
int RefineLayer::extranum() const { return static_cast<int>(locks_.size()) - lockedCount(locks_); }

void RefineLayer::initUI(const json& source) {
  json record = source;
  if (mTitleEquipRefine) mTitleEquipRefine->setString(workshop::khText(deps_, "equip_refine_title"));
  caption(mEquipRefine, text(deps_, "button_refine"));
  caption(mEquipHighRefine, text(deps_, "button_advrefine"));
  if (mEquipStrengthenPercent) mEquipStrengthenPercent->setString(text(deps_, "Refine_desc_5"));
  if (mEquipStrengthenDesc1) mEquipStrengthenDesc1->setString(text(deps_, "Refine_desc_1"));
  if (mEquipStrengthenDesc4) mEquipStrengthenDesc4->setString(text(deps_, "Refine_desc_4"));
  // The silver price needs only the item's level, so it can be drawn here. The cash price counts
  // the locks and waits until `locks_` is filled at the end of this method.
  RefreshLbGold();

  auto icon = BagItem::create();
  icon->setItemType(BAG_ITEM_TYPE_EQUIP);
  icon->setCanTouch(false);
  icon->setItemInfoTable(record);
  // The placeholder only marks where the icon goes. Its position and parent are read before it is
  // removed, and its pointer is cleared so that nothing reaches for the removed node later.
  if (sp_board_empty) {
    icon->setPosition(sp_board_empty->getPosition());
    engine::Node* parent = sp_board_empty->getParent();
    sp_board_empty->removeFromParent();
    sp_board_empty = nullptr;
    if (parent) itemIcon = parent->addChild(std::move(icon));
  }

  const json* row = workshop::staticRow(deps_, propId_);
  const double level = row ? jsonx::numberOr(*row, "level", 0) : 0;
  // Builds a title such as "Lv20 name +3"; the last part is left out when the item has not been
  // strengthened.
  std::string name = "Lv" + jsonx::numberText(level) + " " +
                     (row ? text(deps_, jsonx::textOr(*row, "name")) : std::string());
  const double strengthen = jsonx::numberOr(record, "strengthen", 0);
  if (strengthen > 0) name += " +" + jsonx::numberText(strengthen);
  if (lbName) {
    lbName->setString(name);
    lbName->setColor(EquipHelper::getEquipColor(record).first);
  }
  const double role = row ? jsonx::numberOr(*row, "role", 0) : 0;
  if (lbClass) {
    // A role of 0, also used when the static row is missing, hides the class line.
    lbClass->setVisible(role != 0);
    if (role != 0)
      lbClass->setString(formatTextOf(text(deps_, "EH_equipCarrer"), text(deps_, "role_career_" + jsonx::numberText(role))));
  }
  if (lbGrade) lbGrade->setString(text(deps_, "EH_equipScore") + jsonx::numberText(EquipHelper::getEquipScore(record)));

  // Rows and locks are set together, one open lock for each row. An item with three attributes
  // shows the first three lines and hides the fourth.
  myextra = refineRows(record);
  locks_.assign(myextra.size(), false);
  for (std::size_t i = 0; i < 4; ++i) {
    show(lyBattle[i], i < myextra.size());
    show(imChoose[i], false);
    if (i < myextra.size()) drawRow(i);
  }
  hideArrows();
  RefreshLbCash();
}

void RefineLayer::drawRow(std::size_t i) {
  if (i >= myextra.size() || !lbBattle[i]) return;
  const UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  std::string name = myextra[i].name;
  // The key itself is the fallback name, used when there are no user attributes or the description
  // is empty. The description is found by key because the row index may differ from the key index.
  if (attr) {
    for (std::size_t k = 0; k < kExtraKeys.size(); ++k)
      if (name == kExtraKeys[k] && !attr->MAIN_ATTR_DESC[k].empty()) name = attr->MAIN_ATTR_DESC[k];
  }
  lbBattle[i]->setString(name + ": " + jsonx::numberText(myextra[i].num));
}

void RefineLayer::hideArrows() {
  for (std::size_t i = 0; i < 4; ++i) {
    show(iconUp[i], false);
    show(iconDown[i], false);
  }
}

void RefineLayer::RefreshLbGold() {
  if (!mEquipStrengthenDesc2) return;
  const UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const double need = refineSilver(staticLevel());
  const double held = info ? info->getGold() : 0;
  mEquipStrengthenDesc2->setString(formatTextOf(text(deps_, "Refine_desc_2"), need, held));
  // Holding exactly the price stays white, the same rule by which `onEquipRefine` lets the tap
  // through.
  mEquipStrengthenDesc2->setColor(held < need ? COLOR_RED : COLOR_WHITE);
}

void RefineLayer::RefreshLbCash() {
  if (!mEquipStrengthenDesc3) return;
  const UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  // The price depends on the locks, so whatever changes `locks_` has to call this method again.
  const double need = advancedRefineCash(lockedCount(locks_));
  const double held = info ? info->getCash() : 0;
  mEquipStrengthenDesc3->setString(formatTextOf(text(deps_, "Refine_desc_3"), need, held));
  mEquipStrengthenDesc3->setColor(held < need ? COLOR_RED : COLOR_WHITE);
}

void RefineLayer::toggle(std::size_t i) {
  // A refused toggle leaves the lock and its mark as they were, and the cash line is then redrawn
  // with the same price.
  if (canToggleLock(locks_, i)) {
    locks_[i] = !locks_[i];
    show(imChoose[i], locks_[i]);
  }
  RefreshLbCash();
}

void RefineLayer::onClickClose(engine::Node&) { removeFromParent(); }

void RefineLayer::onClickHelp(engine::Node&) { HelpPopup("equiprefine"); }

// Compares each new value with the one on screen and only then overwrites it; the other way round
// no arrow would ever show. Going from 12 to 15 shows the up arrow, and an equal value hides both.
void RefineLayer::showMoves(const json& extra) {
  for (std::size_t i = 0; i < myextra.size(); ++i) {
    const std::optional<double> v = extra.is_object() ? jsonx::number(extra, myextra[i].name) : std::nullopt;
    if (!v) continue;  // a value the reply lacks stays as it was
    show(iconDown[i], *v < myextra[i].num);
    show(iconUp[i], *v > myextra[i].num);
    myextra[i].num = *v;
    drawRow(i);
  }
}

void RefineLayer::storeRecord(const json& record) {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  // A record without an id is not stored, and the attributes are not told of a change either.
  if (!info || !jsonx::number(record, "id")) return;
  // The record goes in before the attributes are told that its holder's equipment changed. A
  // record that names no holder counts as lying in the bag.
  info->setEquipByIdAndObj(record);
  if (UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr)
    attr->equipAttrChange(jsonx::numberOr(record, "obj", HOLDER_BAG), false);
}

void RefineLayer::onEquipRefine(engine::Node&) {
  hideArrows();
  // The plain refine sends no locks. While any are set, a tap only clears them, brings the cash
  // price back to 10 and returns; the next tap sends the request.
  if (lockedCount(locks_) > 0) {
    locks_.assign(locks_.size(), false);
    for (engine::Node* mark : imChoose) show(mark, false);
    RefreshLbCash();
    return;
  }
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info) return;
  const double need = refineSilver(staticLevel());
  if (info->getGold() < need) {
    CommonNote(text(deps_, "ES_washFail"));
    return;
  }
  setSDKEvent("Equip_Refine");
  // The token is tested before anything else in the callback, since `this` may be gone by then.
  // `need` is copied in because this reply is not asked for a price: the amount checked here is
  // the amount taken later.
  engine::LifetimeToken alive = life_.token();
  HttpSend("equip/refine", {"id=" + requestNumber(item_.id)}, [this, alive, need](const json& reply) {
    if (!alive || !Reply(reply).confirmed()) return;
    const json& record = Reply(reply).payload();
    UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
    // The new record with its extra attributes is the refine: without one that replaces the stored item, no silver
    // is taken either.
    const json* extra = jsonx::member(record, "extra");
    if (!info || !workshop::replacesStored(*info, record) || !extra || !extra->is_object()) {
      engine::logLine("equip/refine: the reply carries no stored record; nothing is applied");
      return;
    }
    info->setGold(info->getGold() - need);
    showMoves(record.value("extra", json()));
    // After the charge, so that the line shows the balance that is left and turns red if it no
    // longer covers another refine.
    RefreshLbGold();
    storeRecord(record);
    if (deps_.setPreTaskById) deps_.setPreTaskById(11);
    if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(12);
  });
}

void RefineLayer::onEquipHighRefine(engine::Node&) {
  // The names come from the locks as they stand at the tap. They are not cleared here or in the
  // reply, so another advanced refine keeps the same choice and price.
  const std::string lockstr = lockString(myextra, locks_);
  hideArrows();
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info) return;
  // With two locks the player needs at least 20 cash; exactly 20 passes.
  if (info->getCash() < advancedRefineCash(lockedCount(locks_))) {
    CommonNote(text(deps_, "CD_propIsNotEnough_4"));
    return;
  }
  setSDKEvent("Equip_Adv_Refine");
  engine::LifetimeToken alive = life_.token();
  // This request names the item as `idx` where the plain one uses `id`. The lock list is sent even
  // when it is empty.
  HttpSend("equip/advrefine", {"idx=" + requestNumber(item_.id), "lockstr=" + lockstr},
           [this, alive](const json& reply) {
             if (!alive || !Reply(reply).confirmed()) return;
             const Reply r(reply);
             // Here the record lies under `equip`, beside the charge, whereas the payload of a
             // plain refine is the record itself.
             const json& record = r.object("equip");
             UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
             // The record and its charge together; a charge the reply does not report is not taken.
             const json* cost = jsonx::member(r.payload(), "cost_cash");
             const json* extra = jsonx::member(record, "extra");
             if (!info || !workshop::replacesStored(*info, record) || !extra || !extra->is_object() ||
                 (cost && !cost->is_null() && !cost->is_number())) {
               engine::logLine("equip/advrefine: the reply carries no stored record or no charge; nothing is applied");
               return;
             }
             // The amount comes from the reply, not from `advancedRefineCash`: 100 held and a
             // reported 20 leave 80.
             if (const std::optional<double> charged = r.number("cost_cash")) info->setCash(info->getCash() - *charged);
             showMoves(record.value("extra", json()));
             // Follows the charge for the same reason as the silver line, and prices the locks
             // that are still set.
             RefreshLbCash();
             storeRecord(record);
             if (deps_.setPreTaskById) deps_.setPreTaskById(11);
             if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(13);
           });
}
