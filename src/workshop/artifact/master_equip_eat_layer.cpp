/*
 * Feeds up to six bag items to one red item: it shows the chosen items and the silver they cost,
 * sends the request and writes the server's answer into the player document. Selection and main
 * item are kept as references of id and holder, and records are looked up again when needed, since
 * a stored record can move or be replaced. A change to the slots is followed by a refresh, which
 * sums the fed experience, derives the cost and redraws; the send button relies on that stored
 * cost. The reply is applied to the document first, then to the screen if it is still open.
 */
#include "workshop/artifact/master_equip_eat_layer.h"

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"
#include "workshop/artifact/artifact_panel.h"

using nlohmann::json;
using workshop::caption;
using workshop::text;
using artifact::Kind;

namespace {

constexpr const char* kLayout = "workshop/artifact/MasterEquipEatLayer";

// The sheets the screen draws from: item pictures, the boards, the two experience bars.
void loadSheets() {
  for (const char* sheet : {kItemIconSheet, "Tasks", "Guild", "Wings"}) engine::SpriteFrameCache::instance().loadSheet(sheet);
}



}  // namespace

// Checks the whole reply before the first write, so a rejected one leaves the document untouched.
// The writes then run in a fixed order: fed records, score marks, main record, silver, bag lists.
SwallowResult applySwallowReply(const WorkshopDeps& deps, const json& reply, const std::vector<double>& fedIds,
                                double computedCost) {
  const Reply r(reply);
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  // The default result has applied false, which tells the caller to keep the selection and show no
  // success note.
  if (!r.succeeded() || r.payload().is_null() || !info) return {};
  // The fed records and the main one go together: without the main item's new record the feed shows nothing of
  // what it did, and a fed list that is no list of records cannot be told from a broken reply. Either applies
  // nothing, and the screen keeps its selection.
  const json& equip = r.object("equip");
  // An absent or null list is accepted and means there are no fed records to store; another type
  // that is not an array is refused.
  const json* fedList = jsonx::member(r.payload(), "swallow_equip");
  bool fedOk = !fedList || fedList->is_null() || fedList->is_array();
  // One entry that is no object spoils the whole list: [{...}, 5] leaves fedOk false, and the
  // valid first record is not stored either.
  if (fedOk && fedList && fedList->is_array())
    for (const json& e : *fedList) fedOk = fedOk && e.is_object();
  if (!workshop::replacesStored(*info, equip) || !fedOk) {
    engine::logLine(
        "equip/swallow: the reply carries no stored main record or no list of fed records; nothing is applied");
    return {};
  }
  UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr;
  if (fedList && fedList->is_array())
    for (const json& e : *fedList) info->setEquipByIdAndObj(e);
  // Only now, with the server's word that they were fed, do the fed items stop counting as better equipment.
  if (attr)
    for (double id : fedIds) attr->compareAaEquipScore(id);
  // From here the feed counts as applied, even if storing the main record below yields nothing;
  // main then stays empty and the caller keeps its old reference.
  SwallowResult result{true, std::nullopt};
  std::optional<ItemRef>& main = result.main;
  {
    const std::optional<ItemRef> where = ItemRef::of(equip);
    const json* before = where ? info->getEquipByIdAndObj(where->id, where->holder) : nullptr;
    // The two levels are copied out before the new record is stored, because afterwards the old
    // values could no longer be read through this pointer. Without an old record the value is
    // null, which differs from the pair built below, so the attributes are recomputed.
    const json levels = before ? json{jsonx::numberOr(*before, "master_level", 0), jsonx::numberOr(*before, "glyph_level", 0)}
                               : json();
    if (json* stored = info->setEquipByIdAndObj(equip)) {
      main = ItemRef::of(*stored);
      const json now = {jsonx::numberOr(*stored, "master_level", 0), jsonx::numberOr(*stored, "glyph_level", 0)};
      // Levels 3 and 2 becoming 4 and 2 trigger the recomputation for the holder; a feed that only
      // adds experience within the level leaves the pairs equal and skips it.
      if (attr && main && now != levels) attr->equipAttrChange(main->holder, true);
    }
  }
  artifact::chargeReported(*info, r, computedCost);
  // The bag lists are refreshed last, when the records and the silver already have their new
  // values.
  if (deps.RefreshBagScrollLayer) deps.RefreshBagScrollLayer();
  return result;
}

MasterEquipEatLayer::MasterEquipEatLayer() {
  // The loop includes its upper bound: node 0 holds the main item and nodes 1 to 6 the feed slots,
  // so slot k uses node k here but index k - 1 in eatItemTable and slots_.
  for (int i = 0; i <= artifact::EATEQUIP_MAX; ++i)
    bindMember("mMasterEquipEatItemLayer" + std::to_string(i), mMasterEquipEatItemLayer[static_cast<std::size_t>(i)]);
  bindMember("mMasterEatLevel", mMasterEatLevel);
  bindMember("mMasterEatExp", mMasterEatExp);
  bindMember("mMsterExpBar", mMsterExpBar);
  bindMember("mGlyphEatLevel", mGlyphEatLevel);
  bindMember("mGlyphEatExp", mGlyphEatExp);
  bindMember("mGlyphExpBar", mGlyphExpBar);
  bindMember("mMasterEatBonus", mMasterEatBonus);
  bindMember("mMasterEquipEatCost", mMasterEquipEatCost);
  bindMember("mDesc1", mDesc1);
  bindMember("mButtonTunshi", mButtonTunshi);
  bindMember("mButtonAuto", mButtonAuto);
  bindMember("mButtonClose", mButtonClose);
  bindMember("mTitleEquipEat", mTitleEquipEat);
  bindHandler("onMasterEquipEatBtnClick", &MasterEquipEatLayer::onMasterEquipEatBtnClick);
  bindHandler("onAutoSelectMasterBtnClick", &MasterEquipEatLayer::onAutoSelectMasterBtnClick);
  bindHandler("onMasterEatHelpBtnClick", &MasterEquipEatLayer::onMasterEatHelpBtnClick);
  bindHandler("onCloseMasterEatBtnClick", &MasterEquipEatLayer::onCloseMasterEatBtnClick);
}

// The pointer leads into the player document and is meant for immediate use; storing or sorting
// records can make it stale.
json* MasterEquipEatLayer::selectEquipMaster() const {
  return isOpen() && item_ ? workshop::recordOf(deps_, *item_) : nullptr;
}

// Opens the screen for the given record. A call while it is open is ignored, so switching to
// another main item needs an exit first.
void MasterEquipEatLayer::MasterEquipEatLayerEnter(const json& record) {
  if (isOpen()) return;
  item_ = ItemRef::of(record);
  if (!item_) return;
  loadSheets();
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  PopupRoot* root = CommonCreatePopup(std::move(layout.root), "MasterEquipEatLayer");
  if (!root) return;
  root->setBackButton(mButtonClose);
  // This handle is what isOpen tests, so it has to be set before the refresh and draw calls below;
  // otherwise selectEquipMaster would return null and the screen would show no main item.
  topNode_ = engine::WeakHandle<engine::Node>(root);
  if (mDesc1) mDesc1->setString(text(deps_, "eat_desc6"));
  caption(mButtonTunshi, text(deps_, "eat_button1"));
  caption(mButtonAuto, text(deps_, "eat_button2"));
  if (mTitleEquipEat) mTitleEquipEat->setString(workshop::khText(deps_, "mTitleEquipEat"));
  if (mMasterEatLevel) mMasterEatLevel->setColor(COLOR_CYAN);
  if (mGlyphEatLevel) mGlyphEatLevel->setColor(COLOR_PURPLE);
  for (int i = 1; i <= artifact::EATEQUIP_MAX; ++i) {
    BagItem* slot = artifact::iconIn(mMasterEquipEatItemLayer[static_cast<std::size_t>(i)], i, BAG_ITEM_TYPE_EMPTY_EATEQUIP, true);
    if (slot) slot->setName("eatSlot" + std::to_string(i));
    eatItemTable[static_cast<std::size_t>(i - 1)] = slot;
  }
  eatSelectItem = artifact::iconIn(mMasterEquipEatItemLayer[0], 0, BAG_ITEM_TYPE_EATEQUIP, false);
  MasterEquipEatLayerRefreshMasterItem();
  MasterEquipEatLayerClearItem();
  // The bars are created here and hung into the layout's placeholder nodes, so they have to exist
  // before the first draw sets their percentage.
  MasterEatPer = mMsterExpBar ? mMsterExpBar->addChild(CreateCommonBar("pic_equiptiao02.png")) : nullptr;
  GlyphEatPer = mGlyphExpBar ? mGlyphExpBar->addChild(CreateCommonBar("pic_equiptiao03.png")) : nullptr;
  for (engine::ProgressBar* bar : {MasterEatPer, GlyphEatPer}) {
    if (!bar) continue;
    const engine::Size s = bar->getParent()->getContentSize();
    bar->setPosition(s.width / 2, s.height / 2);
  }
  draw(0);
}

// Removes the popup and drops the pointers to its icons and bars together with the selection. A
// reply that is still under way can arrive afterwards and is applied to the document all the same.
void MasterEquipEatLayer::MasterEquipEatLayerExit() {
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  eatItemTable = {};
  eatSelectItem = nullptr;
  MasterEatPer = GlyphEatPer = nullptr;
  slots_ = {};
  MasterEatCost = 0;
}

// Leaves the cost and the text lines as they are; the caller redraws them.
void MasterEquipEatLayer::MasterEquipEatLayerClearItem() {
  slots_ = {};
  for (std::size_t i = 0; i < eatItemTable.size(); ++i) {
    BagItem* slot = eatItemTable[i];
    if (!slot) continue;
    slot->setItemType(BAG_ITEM_TYPE_EMPTY_EATEQUIP);
    slot->setItemInfoTable(json{{"place", static_cast<int>(i) + 1}});
  }
}

void MasterEquipEatLayer::MasterEquipEatLayerRemoveItem(const json& record) {
  const std::optional<ItemRef> ref = ItemRef::of(record);
  if (!ref) return;
  for (std::optional<ItemRef>& slot : slots_) {
    // The id alone decides; the holder is not compared.
    if (slot && slot->id == ref->id) {
      slot.reset();
      break;
    }
  }
  MasterEquipEatLayerRefreshItem();
}

// Returns copies, so the caller may keep them while the document changes.
std::vector<json> MasterEquipEatLayer::eatEquipDataTable() const {
  std::vector<json> out;
  for (const std::optional<ItemRef>& slot : slots_)
    if (slot)
      if (const json* r = workshop::recordOf(deps_, *slot)) out.push_back(*r);
  return out;
}

std::vector<double> MasterEquipEatLayer::eatIds() const {
  std::vector<double> out;
  for (const json& r : eatEquipDataTable()) out.push_back(jsonx::numberOr(r, "id", 0));
  return out;
}

void MasterEquipEatLayer::setEatEquipData(const std::vector<json>& records) {
  slots_ = {};
  std::size_t k = 0;
  for (const json& r : records) {
    // A record that gives no reference is skipped without using up a slot, so the filled slots
    // stay contiguous from the first.
    if (k >= slots_.size()) break;
    if (std::optional<ItemRef> ref = ItemRef::of(r)) slots_[k++] = ref;
  }
}

// Has to run after the selection changes by hand or through the picker, since the send button
// compares and passes on the cost computed here.
void MasterEquipEatLayer::MasterEquipEatLayerRefreshItem() {
  const json* main = selectEquipMaster();
  double fedExp = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    BagItem* slot = eatItemTable[i];
    // A slot whose item has left the document is drawn empty and adds nothing to the experience.
    const json* r = slots_[i] ? workshop::recordOf(deps_, *slots_[i]) : nullptr;
    if (r) {
      if (main) fedExp += artifact::fedExperience(*main, *r);
      if (slot) {
        slot->setItemType(BAG_ITEM_TYPE_EATEQUIP);
        slot->setItemInfoTable(*r);
      }
    } else if (slot) {
      slot->setItemType(BAG_ITEM_TYPE_EMPTY_EATEQUIP);
      slot->setItemInfoTable(json{{"place", static_cast<int>(i) + 1}});
    }
  }
  const double level = main ? artifact::staticLevel(deps_, *main) : 0;
  // At static level 10, a fed item with one shared kind at level 3 and experience 2 brings 4 + 2 +
  // 1 = 7, so the cost is 10 x 10 x 7 x 100 = 70000. Without a main item both factors are 0 and so
  // is the cost.
  MasterEatCost = artifact::feedCost(level, fedExp);
  draw(MasterEatCost);
}

void MasterEquipEatLayer::MasterEquipEatLayerRefreshMasterItem() {
  if (eatSelectItem)
    if (const json* main = selectEquipMaster()) eatSelectItem->setItemInfoTable(*main);
}

void MasterEquipEatLayer::drawKind(Kind kind, const json* main, engine::Label* level, engine::Label* exp,
                                   engine::ProgressBar* bar, const char* levelKey, const char* expKey) {
  // A kind the main item lacks has its two labels and bar hidden, not shown as level 1.
  const bool shown = main && artifact::has(*main, kind);
  for (engine::Node* n : {static_cast<engine::Node*>(level), static_cast<engine::Node*>(exp),
                          static_cast<engine::Node*>(bar)})
    if (n) n->setVisible(shown);
  if (!shown) return;
  const double lv = jsonx::numberOr(*main, artifact::levelField(kind), 1);
  const double e = jsonx::numberOr(*main, artifact::expField(kind), 0);
  if (level) level->setString(text(deps_, levelKey) + "Lv" + jsonx::numberText(lv));
  // Level 3 with experience 2 reads 2/5, as rising from level 3 takes 2 x 3 - 1 = 5, and the bar
  // stands at 40 percent.
  if (exp) exp->setString(text(deps_, expKey) + jsonx::numberText(e) + "/" + jsonx::numberText(artifact::expToRise(lv)));
  if (bar) bar->setPercentage(static_cast<float>(artifact::expPercent(lv, e)));
}

void MasterEquipEatLayer::draw(double cost) {
  if (!isOpen()) return;
  const json* main = selectEquipMaster();
  drawKind(Kind::Master, main, mMasterEatLevel, mMasterEatExp, MasterEatPer, "eat_desc1", "eat_desc2");
  drawKind(Kind::Glyph, main, mGlyphEatLevel, mGlyphEatExp, GlyphEatPer, "eat_desc7", "eat_desc8");
  artifact::drawCostLine(deps_, mMasterEquipEatCost, cost);
  artifact::drawBonusList(mMasterEatBonus, main ? artifact::bonusLines(deps_, *main) : std::vector<std::string>{});
}

void MasterEquipEatLayer::onAutoSelectMasterBtnClick(engine::Node&) {
  // The old choice is dropped first, so the auto-select replaces a selection made by hand and does
  // not add to it.
  MasterEquipEatLayerClearItem();
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  json* bag = info ? info->getBagEquip() : nullptr;
  const json* main = selectEquipMaster();
  if (!bag || !data || !main) return;
  const json mainRecord = *main;  // the sort below may move the main item itself when it lies in the bag
  const std::vector<std::size_t> taken = artifact::autoSelect(*data, *bag, mainRecord);
  if (taken.empty()) {
    CommonNote(text(deps_, "eat_desc3"));
    draw(0);
    return;
  }
  // The positions refer to the bag as just sorted, so they are turned into references at once. At
  // most six come back, which keeps k inside slots_.
  for (std::size_t k = 0; k < taken.size(); ++k) slots_[k] = ItemRef::of((*bag)[taken[k]]);
  MasterEquipEatLayerRefreshItem();
}

void MasterEquipEatLayer::onMasterEquipEatBtnClick(engine::Node&) {
  const std::vector<double> ids = eatIds();
  const json* main = selectEquipMaster();
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!main || !info) return;
  if (ids.empty()) {
    CommonNote(text(deps_, "eat_desc4"));
    return;
  }
  // Silver exactly equal to the cost is enough.
  if (MasterEatCost > info->getGold()) {
    CommonNote(text(deps_, "CD_propIsNotEnough_3"));
    return;
  }
  std::string list;
  for (double id : ids) list += (list.empty() ? "" : ",") + requestNumber(id);
  // Ids and cost are copied for the reply, because the selection can change while the request is
  // under way.
  const double cost = MasterEatCost;
  engine::LifetimeToken alive = life_.token();
  HttpSend("equip/swallow", {"id=" + jsonx::textOrNumber(*main, "id"), "ids=" + list},
           [this, alive, ids, cost](const json& reply) {
             // The token guards the captured this: once the screen object is gone, the reply is
             // dropped. Closing the popup alone does not end the object.
             if (alive) fed(reply, ids, cost);
           });
}

void MasterEquipEatLayer::fed(const json& reply, const std::vector<double>& ids, double cost) {
  const SwallowResult result = applySwallowReply(deps_, reply, ids, cost);
  // After a failed feed the slots and the cost stay, so the player can send the same selection
  // again.
  if (!result.applied) return;
  // The reference is taken from the record as stored, so the redraws below find the new one.
  if (result.main && isOpen()) item_ = result.main;
  if (isOpen()) {
    MasterEquipEatLayerRefreshMasterItem();
    MasterEquipEatLayerClearItem();
    MasterEatCost = 0;
    draw(0);
  }
  // The note and the task step belong to the feed itself and also run when the popup was closed
  // meanwhile.
  CommonNote(text(deps_, "eat_desc5"));
  if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(10);
}

void MasterEquipEatLayer::onMasterEatHelpBtnClick(engine::Node&) { HelpPopup("equipswallow"); }

void MasterEquipEatLayer::onCloseMasterEatBtnClick(engine::Node&) { MasterEquipEatLayerExit(); }
