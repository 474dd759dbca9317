#include "items/picker/equip_filter_layer.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "items/equip/equip_layer.h"
#include "items/icon/equip_helper.h"
#include "items/picker/picker_row.h"
#include "login/guide/game_guide.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;
using engine::Vec2;

namespace {

constexpr const char* kLayout = "items/picker/EquipFilterLayer";

std::string text(const RunView& view, const std::string& key) { return view.text(key); }

double playerLevel(const RunView& view) {
  UserInfo* info = view.userInfo ? view.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::numberOr(*self, "level", 1) : 1;
}

// Whether the level rule lets the player wear that record.
bool wearableNow(const RunView& view, const json& record) {
  const GameData* data = view.gameData ? view.gameData() : nullptr;
  return wearLevelAllowed(EquipHelper::staticDataOf(record, data), playerLevel(view));
}

// The bag record of that id passes the level test; else the note, and false.
bool levelAllows(const RunView& view, double id) {
  UserInfo* info = view.userInfo ? view.userInfo() : nullptr;
  json* record = info ? info->getEquipByIdAndObj(id, HOLDER_BAG) : nullptr;
  const GameData* data = view.gameData ? view.gameData() : nullptr;
  const json* row = record ? EquipHelper::getStaticData(*record, data) : nullptr;
  if (wearLevelAllowed(row, playerLevel(view))) return true;
  CommonNote(text(view, "EFC_note1"));
  return false;
}

// Rows of the candidates for (place, sect), in candidate order, each wear button calling wear(id) with the id as
// the record holds it (every digit of it goes into the request); wearable, when given, says for each button
// whether the level rule lets the player wear its item.
std::vector<std::unique_ptr<engine::Node>> candidateRows(const RunView& view, double place, double sect,
                                                         const PickerRowStyle& style,
                                                         const std::function<void(const json&)>& wear,
                                                         std::vector<engine::Button*>& buttons,
                                                         std::vector<bool>* wearable = nullptr) {
  std::vector<std::unique_ptr<engine::Node>> rows;
  buttons.clear();
  if (wearable) wearable->clear();
  UserInfo* info = view.userInfo ? view.userInfo() : nullptr;
  if (!info) return rows;
  const json candidates = info->sortBagEquipByScore(place, sect);
  for (const json& record : candidates) {
    if (rows.size() >= kPickerRowsMost) break;
    const json* held = jsonx::member(record, "id");
    const json id = held ? *held : json(0);
    engine::Button* button = nullptr;
    rows.push_back(makePickerRow(view, record, style, false, [wear, id] { wear(id); }, &button));
    buttons.push_back(button);
    if (wearable) wearable->push_back(wearableNow(view, record));
  }
  return rows;
}

// Scrolls the list so that the row holding node stands in view, at the view's bottom edge where it can.
void scrollRowIntoView(engine::ScrollView& view, engine::Node& node) {
  engine::Node* content = view.getContainer();
  engine::Node* row = &node;
  while (row->getParent() && row->getParent() != content) row = row->getParent();
  if (row->getParent() != content) return;
  const float lowest = view.getViewSize().height - content->getContentSize().height;
  view.setContentOffset(Vec2(0, std::clamp(-row->getPositionY(), std::min(lowest, 0.0f), 0.0f)));
}

}  // namespace

// ---- replies

void equipLoaded(const PickerDeps& deps, const json& reply, const WearRequest& asked) {
  const Reply r(reply);
  if (!r.succeeded()) {
    // The picker closed at the press: the guided wear that the server refuses would only be refused again, so the
    // equipment chain ends here rather than lead the player back round to it.
    if (asked.wearer == HOLDER_PLAYER)
      if (GameGuide* g = deps.guide ? deps.guide() : nullptr) g->skipHandChain(GUIDE_STEP_WEAR);
    return;
  }
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr;
  const double id = r.number("id").value_or(asked.id);
  const int wearer = jsonx::integer<int>(r.payload(), "obj").value_or(asked.wearer);
  if (!info || wearer == HOLDER_BAG) return;
  // The worn item's better-item notes go once it has moved: a refused or lost request keeps them.
  if (std::optional<json> record = info->removeEquipByIdAndObj(id, HOLDER_BAG)) {
    info->addEquipByObj(*record, wearer);
    if (attr) attr->compareAaEquipScore(id);
  }
  if (attr) attr->equipAttrChange(wearer, true);
  if (wearer == HOLDER_PLAYER) {
    if (GameGuide* g = deps.guide ? deps.guide() : nullptr) g->handStepClick(GUIDE_STEP_WEAR);
  }
}

void equipSwapped(const PickerDeps& deps, const json& reply, const WearRequest& asked) {
  const Reply r(reply);
  if (!r.succeeded()) return;
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr;
  const std::optional<double> off = r.number("id") ? r.number("id") : asked.off;
  const double on = r.number("obj_id").value_or(asked.id);
  const int wearer = jsonx::integer<int>(r.payload(), "obj").value_or(asked.wearer);
  if (!info || !off || wearer == HOLDER_BAG) return;
  // Both records are found before either moves: a change the document cannot follow whole changes nothing.
  if (!info->getEquipByIdAndObj(on, HOLDER_BAG) || !info->getEquipByIdAndObj(*off, wearer)) {
    engine::logLine("equip/swap: the document lacks an item of the change; nothing moved");
    return;
  }
  if (std::optional<json> record = info->removeEquipByIdAndObj(on, HOLDER_BAG)) info->addEquipByObj(*record, wearer);
  if (attr) attr->compareAaEquipScore(on);
  json takenOff;
  if (std::optional<json> record = info->removeEquipByIdAndObj(*off, wearer)) {
    if (json* inBag = info->addEquipByObj(*record, HOLDER_BAG)) takenOff = *inBag;
  }
  if (!attr) return;
  attr->equipAttrChange(wearer, true);
  if (takenOff.is_null()) return;
  if (wearer == HOLDER_PLAYER) {
    attr->compareAllyEquipScore(takenOff);
  } else {
    attr->compareEquipScore(takenOff);
    attr->compareAllyEquipScore(takenOff, wearer);
  }
}

// ---- the wear picker

EquipFilterLayer::EquipFilterLayer() {
  bindMember("mTitleFilterLabel", mTitleFilterLabel);
  bindMember("mEquipFilterChoose", mEquipFilterChoose);
  bindMember("mEquipFilterNoEquip", mEquipFilterNoEquip);
  bindMember("mButtonClose", mButtonClose);
  bindHandler("onEquipFilterLayerClose", &EquipFilterLayer::onEquipFilterLayerClose);
}

bool EquipFilterLayer::shown() const {
  const engine::Node* root = topNode_.get();
  return root && root->isVisible();
}

void EquipFilterLayer::EquipFilterLayerEnter(double wearer, double place, double sect) {
  // The picker belongs to the frame's popup layer; a new frame builds it anew.
  if (isCreated && !topNode_.alive()) isCreated = false;
  if (!isCreated) {
    engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
    engine::SpriteFrameCache::instance().loadSheet("Tasks");
    engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
    PopupRoot* root = CommonCreatePopup(std::move(layout.root), "");
    if (!root) return;
    root->setBackButton(mButtonClose);
    topNode_ = engine::WeakHandle<engine::Node>(root);
    isCreated = true;
    if (mButtonClose) mButtonClose->setTitle(engine::Button::State::Normal, text(deps_, "button_close"));
  } else if (engine::Node* root = topNode_.get()) {
    root->setVisible(true);
  }
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  if (mTitleFilterLabel) mTitleFilterLabel->setString(lan ? lan->KHMultiLan("equip_title_filter") : "");
  actorType = wearer;
  equipType = place;
  roleType = sect;
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(mEquipFilterChoose->getContentSize());
  filterScroll = CreateScrollViewByFather(*mEquipFilterChoose, std::move(content), Vec2(0, 0));
  fill();
  engine::popupShown("EquipFilterLayer");
}

void EquipFilterLayer::fill() {
  std::vector<bool> wearable;
  auto rows = candidateRows(
      deps_, equipType, roleType, kWearRowStyle, [this](const json& id) { wear(id); }, wearButtons, &wearable);
  const bool none = rows.empty();
  if (mEquipFilterNoEquip) {
    mEquipFilterNoEquip->setVisible(none);
    if (none) mEquipFilterNoEquip->setString(text(deps_, "EFC_noFitEquip"));
  }
  fillPickerList(*filterScroll, std::move(rows), wearButtons);
  // The guide points at the lowest row whose item the level rule lets the player wear (the lowest row of all
  // when it may be worn); a hand on a button that can only answer "level too low" would leave the player under
  // the mask with nothing to do.
  guidedButton_ = nullptr;
  for (size_t i = wearButtons.size(); i-- > 0;) {
    if (!wearable[i]) continue;
    guidedButton_ = wearButtons[i];
    break;
  }
  // With nothing here that can be worn no hand comes: the picker's close (or the back key) leads on, and ends
  // the chain.
  GameGuide* g = deps_.guide ? deps_.guide() : nullptr;
  if (!g || g->HandGuideStep != GUIDE_STEP_WEAR || !guidedButton_) return;
  // The row the hand stands on is brought into view, so that it is there to be pressed (the rows' clip keeps a
  // button out of view from taking a tap).
  scrollRowIntoView(*filterScroll, *guidedButton_);
  g->setHandGuide(GUIDE_STEP_WEAR, guidedButton_);
}

void EquipFilterLayer::wear(const json& id) {
  if (!levelAllows(deps_, jsonx::numberOr(id, 0))) return;
  PickerDeps deps = deps_;
  const WearRequest asked{id, jsonx::integerOr<int>(actorType, HOLDER_BAG), std::nullopt};
  HttpSend("equip/load", {requestItem("id", id), requestItem("obj", actorType)},
           [deps, asked](const json& reply) { equipLoaded(deps, reply, asked); });
  EquipFilterLayerExit();
}

void EquipFilterLayer::EquipFilterLayerExit() {
  if (engine::Node* root = topNode_.get()) root->setVisible(false);
  if (filterScroll) filterScroll->removeFromParent();
  filterScroll = nullptr;
  wearButtons.clear();
  guidedButton_ = nullptr;
}

void EquipFilterLayer::onEquipFilterLayerClose(engine::Node&) {
  const bool nothingToWear = !guidedButton_;
  EquipFilterLayerExit();
  GameGuide* g = deps_.guide ? deps_.guide() : nullptr;
  if (!g || g->HandGuideStep != GUIDE_STEP_WEAR) return;
  // Back to the slot, unless the picker had nothing the player can wear: then the slot would only open it again.
  if (nothingToWear) return g->skipHandChain(GUIDE_STEP_WEAR);
  g->HandGuideStep = GUIDE_STEP_EMPTY_SLOT;
  g->setHandGuide(GUIDE_STEP_EMPTY_SLOT, deps_.firstSlot ? deps_.firstSlot() : nullptr);
}

// ---- the change picker

bool EquipFilterChange::shown() const {
  const engine::Node* root = topNode_.get();
  return root && root->isVisible();
}

void EquipFilterChange::EquipFilterChangeEnter(const json& worn) {
  if (isCreated && !topNode_.alive()) isCreated = false;
  if (!isCreated) {
    engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
    engine::SpriteFrameCache::instance().loadSheet("Tasks");
    std::unique_ptr<engine::Layer> board = createEquipPopupBoard(1);
    if (engine::Node* blocker = board->getChildByTag(kBoardBlockerTag)) {
      SetTouchEventForLayer(*blocker, [](const engine::Touch&) {});
    }
    engine::Node* inner = board->getChildByTag(kBoardTag);
    filterLayer = inner->getChildByTag(kBoardFilterTag);
    if (auto* close = dynamic_cast<engine::Button*>(inner->getChildByTag(kBoardButtonTag))) {
      close->setName("mEquipFilterChangeClose");
      close->setOnTouchUpInside([this](engine::Button&) { EquipFilterChangeExit(); });
    }
    auto note = CreateCommonLabel(text(deps_, "EFC_noFitEquip"), Pos(filterLayer->getContentSize()), FontSize4,
                                  COLOR_RED);
    label = filterLayer->addChild(std::move(note));
    auto content = std::make_unique<engine::Node>();
    content->setContentSize(filterLayer->getContentSize());
    filterScroll = CreateScrollViewByFather(*filterLayer, std::move(content), Vec2(0, 0), std::nullopt, {}, true);
    PopupRoot* root = CommonCreatePopup(std::move(board), "");
    if (!root) return;
    if (auto* close = dynamic_cast<engine::Button*>(inner->getChildByTag(kBoardButtonTag))) root->setBackButton(close);
    topNode_ = engine::WeakHandle<engine::Node>(root);
    isCreated = true;
  } else if (engine::Node* root = topNode_.get()) {
    root->setVisible(true);
  }
  itemInfo = worn;
  role = pickerSect(deps_, jsonx::numberOr(worn, "obj", 0));

  // The header: the worn item, short description, no button, at the top of the list area.
  if (equipedLayer) equipedLayer->removeFromParent();
  const engine::Size area = filterLayer->getContentSize();
  auto header = makePickerRow(deps_, itemInfo, kChangeRowStyle, true, {});
  const float headerHeight = header->getContentSize().height;
  header->setPosition((area.width - kPickerRowWidth) / 2, area.height - headerHeight);
  equipedLayer = filterLayer->addChild(std::move(header));

  filterScroll->setViewSize({area.width, std::max(0.0f, area.height - headerHeight)});
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* row = EquipHelper::staticDataOf(itemInfo, data);
  const double place = row ? jsonx::numberOr(*row, "place", 0) : 0;
  auto rows = candidateRows(
      deps_, place, role, kChangeRowStyle, [this](const json& id) { wear(id); }, wearButtons);
  label->setVisible(rows.empty());
  fillPickerList(*filterScroll, std::move(rows), wearButtons);
  engine::popupShown("EquipFilterChange");
}

void EquipFilterChange::wear(const json& id) {
  if (!levelAllows(deps_, jsonx::numberOr(id, 0))) return;
  PickerDeps deps = deps_;
  const WearRequest asked{id, jsonx::integerOr<int>(itemInfo, "obj", HOLDER_BAG), jsonx::number(itemInfo, "id")};
  HttpSend("equip/swap", {requestItem("id", itemInfo, "id"), requestItem("obj_id", id)},
           [deps, asked](const json& reply) { equipSwapped(deps, reply, asked); });
  EquipFilterChangeExit();
}

void EquipFilterChange::EquipFilterChangeExit() {
  if (engine::Node* root = topNode_.get()) root->setVisible(false);
}
