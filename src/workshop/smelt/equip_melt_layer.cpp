/*
 * Runs the smelting popup: item ids sit in slots, a press sends them to the server, and the reply
 * is applied to the player's data before the slots are filled anew. The id slots are the state
 * shared with the picker; one refresh method draws the icons from them and drops ids that no
 * longer resolve to a bag item, so slots are changed first and redrawn after. The object can
 * outlive its popup, while the node pointers hold only as long as the popup stands. Callbacks
 * therefore check a lifetime token, and a melt reply also checks whether the popup is open.
 */
#include "workshop/smelt/equip_melt_layer.h"

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/ui_context.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;
using workshop::caption;

namespace {

constexpr const char* kLayout = "workshop/smelt/EquipMeltLayer";
// The grade from which a melt asks first.
constexpr int kAskFromGrade = 5;
// The confirmations' label box.
constexpr engine::Size kAskBox{460, 160};

}  // namespace

engine::Node* addBackdrop(engine::Node& board, const std::string& name, LayerTouchHandler onTouch) {
  // Below the board (a child at z -1 hears touches after the board itself) and over the whole screen.
  const engine::Size screen = uiWinSize();
  const engine::Size own = board.getContentSize();
  auto backdrop = std::make_unique<engine::Layer>();
  backdrop->setContentSize(screen);
  // Half the size difference centres the backdrop on the board: a board 600 wide on a 640 screen
  // gives x = -20, leaving 20 on each side.
  backdrop->setPosition((own.width - screen.width) / 2, (own.height - screen.height) / 2);
  backdrop->setName(name);
  SetTouchEventForLayer(*backdrop, std::move(onTouch));
  return board.addChild(std::move(backdrop), -1);
}

void showMeltNotes(const std::vector<melt::Note>& notes) {
  if (notes.empty()) return;
  std::vector<std::string> texts;
  std::vector<engine::Color3> colours;
  // Texts and colours are filled in step, so entry i of one belongs to entry i of the other.
  for (const melt::Note& n : notes) {
    texts.push_back(n.text);
    colours.push_back(n.colour);
  }
  CommonNote(texts, NoteColours(colours));
}

EquipMeltLayer::EquipMeltLayer() {
  bindMember("mTitleEquipMelt", mTitleEquipMelt);
  bindMember("mMeltValue", mMeltValue);
  bindMember("mButtonMelt", mButtonMelt);
  bindMember("mButtonMakeNormal", mButtonMakeNormal);
  bindMember("mButtonMakeSpe", mButtonMakeSpe);
  bindMember("btnBatchMelt", btnBatchMelt);
  bindMember("mButtonClose", mButtonClose);
  bindMember("mMeltBackLayer", mMeltBackLayer);
  // Layout names count from 1, array slots from 0.
  for (int i = 0; i < MELTEQUIP_MAX; ++i)
    bindMember("mEquipMeltItemLayer" + std::to_string(i + 1), mEquipMeltItemLayer[static_cast<std::size_t>(i)]);
  bindHandler("onEquipMeltBtnClick", &EquipMeltLayer::onEquipMeltBtnClick);
  bindHandler("onNormalForgeBtnClick", &EquipMeltLayer::onNormalForgeBtnClick);
  bindHandler("onSpecialForgeBtnClick", &EquipMeltLayer::onSpecialForgeBtnClick);
  bindHandler("onBatchMeltBtnClick", &EquipMeltLayer::onBatchMeltBtnClick);
  bindHandler("onMeltHelpBtnClick", &EquipMeltLayer::onMeltHelpBtnClick);
  bindHandler("onCloseEquipMeltBtnClick", &EquipMeltLayer::onCloseEquipMeltBtnClick);
}

void EquipMeltLayer::EquipMeltLayerEnter() {
  // Building again would point the bound members at a second popup while the first still stands,
  // so an open one just gets its guide call.
  if (isOpen()) {
    if (deps_.forgeGuide) deps_.forgeGuide();
    return;
  }
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::SpriteFrameCache::instance().loadSheet("Tasks");
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  PopupRoot* root = CommonCreatePopup(std::move(layout.root), "EquipMeltLayer");
  if (!root) return;
  root->setBackButton(mButtonClose);
  topNode_ = engine::WeakHandle<engine::Node>(root);
  // Around the board a touch closes the popup; the board itself swallows, so a tap on it never does.
  if (mMeltBackLayer) {
    SetTouchEventForLayer(*mMeltBackLayer, TouchSwallow);
    engine::LifetimeToken alive = life_.token();
    addBackdrop(*mMeltBackLayer, "mEquipMeltSwallowLayer", [this, alive](const engine::Touch&) {
      if (alive) EquipMeltLayerExit();
    });
  }
  caption(mButtonMelt, deps_.text("melt_melt"));
  caption(mButtonMakeNormal, deps_.text("melt_make_normal"));
  caption(mButtonMakeSpe, deps_.text("melt_make_spe"));
  caption(btnBatchMelt, deps_.text("melt_melt1"));
  if (mTitleEquipMelt) mTitleEquipMelt->setString(deps_.khText("equip_melt_title"));
  refreshEquipMeltValue();
  for (int i = 0; i < MELTEQUIP_MAX; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    // Cleared before the host check, so a slot without a host keeps no icon from an earlier
    // opening.
    meltItemTable[slot] = nullptr;
    engine::Node* host = mEquipMeltItemLayer[slot];
    if (!host) continue;
    auto icon = BagItem::create();
    icon->setTag(i + 1);
    icon->setName("meltSlot" + std::to_string(i + 1));
    icon->setPosition(host->getContentSize().width / 2, host->getContentSize().height / 2);
    meltItemTable[slot] = host->addChild(std::move(icon));
  }
  // Comes after the icons exist, as the selection draws itself into them at once.
  EquipMeltLayerAutoSelectItem();
  if (deps_.forgeGuide) deps_.forgeGuide();
}

void EquipMeltLayer::EquipMeltLayerExit() {
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  // The icons go with the root; null pointers make a refresh after closing skip the drawing while
  // it still checks the ids.
  meltItemTable.fill(nullptr);
}

void EquipMeltLayer::EquipMeltLayerRemoveItem(const json& record) {
  const std::optional<double> id = jsonx::number(record, "id");
  if (!id) return;
  // id holds a value here, so an empty slot never compares equal to it.
  for (std::optional<double>& slot : meltEquipDataTable)
    if (slot == id) slot.reset();
  EquipMeltLayerRefreshItem();
}

void EquipMeltLayer::EquipMeltLayerClearItem() {
  meltEquipDataTable.fill(std::nullopt);
  EquipMeltLayerRefreshItem();
}

void EquipMeltLayer::EquipMeltLayerRefreshItem() {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  for (int i = 0; i < MELTEQUIP_MAX; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    // An item that left the bag meanwhile leaves its slot empty.
    const json* record = nullptr;
    if (meltEquipDataTable[slot] && info) record = info->getEquipByIdAndObj(*meltEquipDataTable[slot], HOLDER_BAG);
    if (!record) meltEquipDataTable[slot].reset();
    BagItem* icon = meltItemTable[slot];
    if (!icon) continue;
    if (record) {
      icon->setItemType(BAG_ITEM_TYPE_MELTEQUIP);
      icon->setItemInfoTable(*record);
    } else {
      icon->setItemType(BAG_ITEM_TYPE_EMPTY_MELTEQUIP);
      // An empty slot's icon carries just its place, counted from 1.
      icon->setItemInfoTable(json{{"place", i + 1}});
    }
  }
}

void EquipMeltLayer::refreshEquipMeltValue() {
  if (!mMeltValue || !isOpen()) return;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  mMeltValue->setString(deps_.text("GEFL_currentForge") + jsonx::numberText(self ? jsonx::numberOr(*self, "fusion", 0) : 0));
}

void EquipMeltLayer::EquipMeltLayerAutoSelectItem() {
  // Clearing first means that a bag with nothing to select ends with empty slots and a note, not
  // with the former choice.
  EquipMeltLayerClearItem();
  // The choice sends nothing, so a request out (an idle fight's, sent between the smith's press and its release)
  // holds it back no more than it would a tap: skipped then, it was never made and the popup stayed empty.
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* bag = info ? info->SortEquipBag() : nullptr;
  const std::vector<double> ids = bag ? melt::autoSelection(*bag) : std::vector<double>{};
  if (ids.empty()) {
    CommonNote(deps_.text("GEML_noMeltEquip"));
    return;
  }
  for (std::size_t i = 0; i < ids.size(); ++i) meltEquipDataTable[i] = ids[i];
  EquipMeltLayerRefreshItem();
}

bool EquipMeltLayer::onMeltReply(const json& reply) {
  std::vector<melt::Note> notes;
  // A reply that fails to apply leaves the slots and the shown value as they are, and false tells
  // the batch popup to skip its recount.
  if (!melt::applyReply(deps_, reply, notes)) return false;
  showMeltNotes(notes);
  // The player's data is updated by now, so the new selection comes from the bag after the melt. A
  // closed popup is skipped; its next opening selects afresh.
  if (isOpen()) {
    EquipMeltLayerClearItem();
    refreshEquipMeltValue();
    EquipMeltLayerAutoSelectItem();
  }
  return true;
}

void EquipMeltLayer::onEquipMeltBtnClick(engine::Node&) {
  if (deps_.meltHandOff) deps_.meltHandOff();
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  // The list of this press alone.
  std::vector<double> ids;
  bool ask = false;
  for (const std::optional<double>& slot : meltEquipDataTable) {
    // Slots are resolved again at the press, so an id whose item has left the bag is not sent.
    const json* record = slot && info ? info->getEquipByIdAndObj(*slot, HOLDER_BAG) : nullptr;
    if (!record) continue;
    ids.push_back(*slot);
    // One item is enough: grades 2, 3 and 5 ask, while grades 2, 3 and 4 are sent at once.
    if (equipGradeOf(*record) >= kAskFromGrade) ask = true;
  }
  if (ids.empty()) {
    CommonNote(deps_.text("GEML_selectMeltEquip"));
    return;
  }
  if (!ask) {
    sendMelt(std::move(ids));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  // The callback keeps its own copy of the ids, so what is confirmed is the list of this press
  // even if the slots change while the question stands.
  CreateSmallPopupWithCancel("smelt",
                             CreateCommonLabel(deps_.text("GEML_sureOfOrange"), std::nullopt, FontSize3, std::nullopt,
                                               std::nullopt, kAskBox),
                             [this, alive, ids] {
                               if (alive) sendMelt(ids);
                             });
}

void EquipMeltLayer::sendMelt(std::vector<double> ids) {
  setSDKEvent("Forge_Forge");
  engine::LifetimeToken alive = life_.token();
  // The token follows this object, not the popup: a reply that comes after closing is still
  // applied, and onMeltReply then leaves out the redraw.
  HttpSend("equip/fusion", {melt::idsParam(ids)}, [this, alive](const json& reply) {
    if (alive) onMeltReply(reply);
  });
}

void EquipMeltLayer::onNormalForgeBtnClick(engine::Node&) {
  engine::LifetimeToken alive = life_.token();
  HttpSend("shop/info", {"id=1"}, [this, alive](const json& reply) {
    const Reply r(reply);
    if (!alive || !r.succeeded()) return;
    const json& shop = r.object("info");
    // A missing id reads as 0 and fails the test, so the door opens only for shop 1 with a list.
    // It is handed the whole payload, not just info.
    if (jsonx::numberOr(shop, "id", 0) != 1 || jsonx::isNull(shop, "list")) return;
    if (doors_.EquipForgeLayerEnter) doors_.EquipForgeLayerEnter(r.payload());
  });
}

void EquipMeltLayer::onSpecialForgeBtnClick(engine::Node&) {
  engine::LifetimeToken alive = life_.token();
  HttpSend("equip/makeinfo", {}, [this, alive](const json& reply) {
    const Reply r(reply);
    // Success alone is not enough: with a null payload the door stays shut, so it is never handed
    // null.
    if (!alive || !r.succeeded() || r.payload().is_null()) return;
    if (doors_.SpecialForgeLayerEnter) doors_.SpecialForgeLayerEnter(r.payload());
  });
}

void EquipMeltLayer::onBatchMeltBtnClick(engine::Node&) {
  // The doors are optional callbacks; an unset one makes the press do nothing.
  if (doors_.openBatchMelt) doors_.openBatchMelt();
}

void EquipMeltLayer::onMeltHelpBtnClick(engine::Node&) { HelpPopup("melt"); }

void EquipMeltLayer::onCloseEquipMeltBtnClick(engine::Node&) { EquipMeltLayerExit(); }
