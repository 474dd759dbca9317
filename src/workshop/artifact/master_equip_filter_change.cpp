/*
 * Lets the player pick items from a list, either several to feed or one to receive a transfer, and
 * hands the choice back to the screen that asked. Opening builds the board and the header, then
 * scrollRefresh gathers the candidates, takes over that screen's present choice and empties it
 * there. Taps change only the selection held here and the ticks; closing writes the selection back
 * and has the screen recompute. A row's tag is its index into masterEquipList, rows and
 * tickButtons alike, so the three are rebuilt together.
 */
#include "workshop/artifact/master_equip_filter_change.h"

#include <algorithm>

#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/screen_events.h"
#include "items/detail/item_description.h"
#include "items/icon/bag_item.h"
#include "items/icon/equip_helper.h"
#include "items/picker/picker_row.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"
#include "workshop/artifact/master_equip_eat_layer.h"
#include "workshop/artifact/master_equip_inherit_layer.h"

using nlohmann::json;
using engine::Vec2;

namespace {

// Marks the tick among a row's children, so that showTick can find it again.
constexpr int kTickTag = 101;
// Rows are centred in the list by this width: a view 520 wide leaves (520 - 496) / 2 = 12 on the
// left. The x positions below are measured inside the row.
constexpr float kRowWidth = 496;
constexpr float kTickX = 445;
constexpr float kIconX = 55;
constexpr float kDescriptionX = 115;

}  // namespace

// Both screens are plain pointers that are not owned here and may be null; the code tests them
// before use.
void MasterEquipFilterChange::configure(WorkshopDeps deps, MasterEquipEatLayer* eat, MasterEquipInheritLayer* inherit) {
  deps_ = std::move(deps);
  eat_ = eat;
  inherit_ = inherit;
}

// The type picks the mode: the feed type lists items to be fed to main, another value lists items
// that may receive main's bonuses.
void MasterEquipFilterChange::MasterEquipFilterChangeEnter(const json& main, int type) {
  if (isOpen() || !main.is_object()) return;
  for (const char* sheet : {kItemIconSheet, "Tasks", "Home", "Goods"}) engine::SpriteFrameCache::instance().loadSheet(sheet);
  std::unique_ptr<engine::Layer> board = createEquipPopupBoard(2);
  if (engine::Node* blocker = board->getChildByTag(kBoardBlockerTag))
    SetTouchEventForLayer(*blocker, [](const engine::Touch&) {});
  engine::Node* inner = board->getChildByTag(kBoardTag);
  filterLayer = inner ? inner->getChildByTag(kBoardFilterTag) : nullptr;
  auto* ok = inner ? dynamic_cast<engine::Button*>(inner->getChildByTag(kBoardButtonTag)) : nullptr;
  // Without the list area nothing is shown: the board is still owned locally and is destroyed on
  // return.
  if (!filterLayer) return;
  engine::LifetimeToken alive = life_.token();
  if (ok) {
    ok->setName("masterPickerOk");
    ok->setOnTouchUpInside([this, alive](engine::Button&) {
      if (alive) onMasterEquipFilterChangeClose();
    });
  }
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(filterLayer->getContentSize());
  filterScroll = CreateScrollViewByFather(*filterLayer, std::move(content), Vec2(0, 0), std::nullopt, {}, true);
  PopupRoot* root = CommonCreatePopup(std::move(board), "");
  if (!root) return;
  // The OK button also serves as the popup's back button, and its handler is the one that hands
  // the selection back.
  if (ok) root->setBackButton(ok);
  topNode_ = engine::WeakHandle<engine::Node>(root);

  // A copy, so the header and the candidate rules keep working on the same record if the
  // document's own moves.
  main_ = main;
  masterFilterType = type;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* row = data ? EquipHelper::staticDataOf(main_, data) : nullptr;
  // Only the transfer list uses the place; it is 0 when the item has no static data.
  MasterEquipType = row ? jsonx::numberOr(*row, "place", 0) : 0;

  // The header: the main item, its short description, at the top of the list area.
  const engine::Size area = filterLayer->getContentSize();
  auto header = makePickerRow(deps_, main_, kChangeRowStyle, true, {});
  const float headerHeight = header->getContentSize().height;
  header->setPosition((area.width - kRowWidth) / 2, area.height - headerHeight);
  equipedLayer = filterLayer->addChild(std::move(header));
  // The header takes its height off the top of the list: in an area 600 high a header of 120
  // stands at 480, and the list keeps the 480 below it. The size has to be set before
  // scrollRefresh, which lays the rows out by it.
  filterScroll->setViewSize({area.width, std::max(0.0f, area.height - headerHeight)});
  scrollRefresh();
  engine::popupShown("MasterEquipFilterChange");
}

// Rebuilds candidates, selection and rows, in that order, since a new row reads the selection to
// decide on its tick.
void MasterEquipFilterChange::scrollRefresh() {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  masterEquipList.clear();
  if (info && data) {
    if (masterFilterType == MASTER_FILTER_TYPE_FEED) {
      if (const json* bag = info->getBagEquip())
        for (std::size_t i : artifact::feedCandidates(*data, *bag, main_)) masterEquipList.push_back((*bag)[i]);
    } else if (const json* document = info->data()) {
      masterEquipList = artifact::transferCandidates(*data, *document, main_, MasterEquipType);
    }
  }
  // The candidates arrive sorted, so the cut drops the strongest in feed mode and the weakest in
  // transfer mode.
  if (masterEquipList.size() > kPickerRowsMost) masterEquipList.resize(kPickerRowsMost);
  if (masterFilterType == MASTER_FILTER_TYPE_FEED) {
    // The present choice is read before the next statement clears it; the other way round the
    // picker would open with nothing ticked.
    selection_.reset(artifact::EATEQUIP_MAX, eat_ ? eat_->eatEquipDataTable() : std::vector<json>{});
    if (eat_) eat_->MasterEquipEatLayerClearItem();
  } else {
    const json* target = inherit_ ? inherit_->inheritEquipData() : nullptr;
    // The target is copied into the selection before the transfer screen is told to clear its
    // item.
    selection_.reset(1, target ? std::vector<json>{*target} : std::vector<json>{});
    if (inherit_) inherit_->MasterEquipInheritLayerClearItem();
  }

  engine::Node* container = filterScroll->getContainer();
  container->removeAllChildren();
  // Sized before the rows are made, because makeRow writes its button into tickButtons by index.
  rows.assign(masterEquipList.size(), nullptr);
  tickButtons.assign(masterEquipList.size(), nullptr);
  std::vector<std::unique_ptr<MasterFilterItem>> made;
  float total = 0;
  // Runs from the last candidate to the first, as y grows upwards and the first belongs on top.
  // Heights of 80, 100 and 90 give the third row y 0, the second 90 and the first 190, with a
  // total of 270.
  for (std::size_t i = masterEquipList.size(); i-- > 0;) {
    made.push_back(makeRow(static_cast<int>(i)));
    made.back()->setPosition((filterScroll->getViewSize().width - kRowWidth) / 2, total);
    total += made.back()->getContentSize().height;
  }
  const engine::Size view = filterScroll->getViewSize();
  const float height = std::max(total, view.height);
  container->setContentSize({view.width, height});
  // Rows stand from the bottom of their own height; a short list is lifted to the top of the view.
  const float lift = height - total;
  for (auto& r : made) {
    r->setPosition(r->getPosition().x, r->getPosition().y + lift);
    // The made rows are in reverse order, so the tag, not the loop position, gives the index.
    const int index = r->getTag();
    rows[static_cast<std::size_t>(index)] = container->addChild(std::move(r));
  }
  // Shows the top of the list first: 270 of rows in a view of 200 give an offset of -70. A short
  // list gets 0 and, below, no scrolling.
  filterScroll->setContentOffset(Vec2(0, view.height - height));
  filterScroll->setTouchEnabled(total > view.height);
  // Rows and buttons are clipped to the visible part, so that one scrolled under the header does
  // not take a tap meant for something else.
  const engine::Rect clip = CommonScrollViewRect(*filterScroll);
  for (MasterFilterItem* r : rows) {
    if (!r) continue;
    r->setTouchClipRect(clip);
  }
  for (engine::Button* b : tickButtons)
    if (b) b->setTouchClipRect(clip);
}

std::unique_ptr<MasterFilterItem> MasterEquipFilterChange::makeRow(int index) {
  json record = masterEquipList[static_cast<std::size_t>(index)];
  auto desc = itemDescriptionText(deps_, record);
  // The 30 is a margin of 15 above and below the text, whose top edge is put at height - 15; a
  // text 90 high makes a row of 120.
  const float height = desc->getLaidOutSize().height + 30;
  std::unique_ptr<MasterFilterItem> row = makeMasterFilterItem();
  row->setContentSize({kRowWidth, height});
  row->setTag(index);
  row->addChild(CreateLayerBackSprite("board_equipchoose.png", {kRowWidth, height}, Vec2(kRowWidth / 2, height / 2)));
  desc->setAnchorPoint({0, 1});
  desc->setPosition(kDescriptionX, height - 15);
  row->addChild(std::move(desc));
  EquipHelper::setEquipPlaceNameLabel(deps_, *row, record);
  auto icon = BagItem::create();
  icon->setCanTouch(false);
  icon->setItemType(BAG_ITEM_TYPE_EQUIP);
  icon->setItemInfoTable(&record);
  icon->setScale(0.9f);
  icon->setPosition(kIconX, height / 2);
  row->addChild(std::move(icon));
  engine::LifetimeToken alive = life_.token();
  auto button = CreateCommonButton("board_skill03.png", Vec2(kTickX, height / 2), {45, 45},
                                   [this, alive, index](engine::Button&) {
                                     // The button and the row itself both end in toggle with the
                                     // row's index, so a tap on either has the same effect.
                                     if (alive) toggle(index);
                                   });
  button->setName("masterPick" + jsonx::textOrNumber(record, "id"));
  tickButtons[static_cast<std::size_t>(index)] = row->addChild(std::move(button));
  auto tick = CreateCommonSprite("pic_hook.png", Vec2(kTickX, height / 2));
  tick->setVisible(checkHasSelect(index) > 0);
  row->addChild(std::move(tick), 1, kTickTag);
  row->setExternFun([this, alive](MasterFilterItem& r) {
    if (alive) MasterItemExternFun(r);
  });
  return row;
}

// An index outside the list counts as not selected.
int MasterEquipFilterChange::checkHasSelect(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= masterEquipList.size()) return 0;
  return selection_.checkHasSelect(masterEquipList[static_cast<std::size_t>(index)]);
}

void MasterEquipFilterChange::showTick(int index, bool on) {
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size() || !rows[static_cast<std::size_t>(index)]) return;
  if (engine::Node* tick = rows[static_cast<std::size_t>(index)]->getChildByTag(kTickTag)) tick->setVisible(on);
}

void MasterEquipFilterChange::MasterItemExternFun(MasterFilterItem& row) { toggle(row.getTag()); }

void MasterEquipFilterChange::toggle(int index) {
  if (!isOpen() || index < 0 || static_cast<std::size_t>(index) >= masterEquipList.size()) return;
  const json& candidate = masterEquipList[static_cast<std::size_t>(index)];
  // With a limit of 1 a new choice replaces the old one, so the other ticks go out first. Tapping
  // the chosen row again skips this and just takes it out.
  if (selection_.checkHasSelect(candidate) == 0 && selection_.limit() == 1)
    for (std::size_t i = 0; i < rows.size(); ++i) showTick(static_cast<int>(i), false);
  selection_.toggle(candidate);
  // The tick follows what the selection now holds, not the tap: with six chosen, a seventh tap is
  // refused and its tick stays off.
  showTick(index, selection_.checkHasSelect(candidate) > 0);
}

void MasterEquipFilterChange::onMasterEquipFilterChangeClose() { MasterEquipFilterChangeExit(); }

// Closing hands the choice over before the popup is removed; a second call finds it closed and
// does nothing, so an empty selection cannot overwrite the one handed back.
void MasterEquipFilterChange::MasterEquipFilterChangeExit() {
  if (!isOpen()) return;
  const std::vector<json> chosen = selection_.records();
  if (masterFilterType == MASTER_FILTER_TYPE_FEED) {
    if (eat_) {
      // The records go in first, then the refresh draws them and computes the cost.
      eat_->setEatEquipData(chosen);
      eat_->MasterEquipEatLayerRefreshItem();
    }
  } else if (inherit_) {
    // No choice is passed on as an empty value, which differs from leaving the earlier target in
    // place.
    inherit_->setInheritEquipData(chosen.empty() ? std::nullopt : std::optional<json>(chosen.front()));
    inherit_->MasterEquipInheritLayerRefreshItem();
  }
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  // These nodes belong to the removed popup, so the pointers are dropped with it.
  equipedLayer = filterLayer = nullptr;
  filterScroll = nullptr;
  rows.clear();
  tickButtons.clear();
}
