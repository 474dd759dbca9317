/*
 * Lets the player choose which bag items fill the melt slots. Opening builds the popup and then
 * runs a refresh, which takes the current slots over as picks, empties them and builds one row per
 * candidate. Taps on a row or its tick button edit the pick list by candidate index, and closing
 * writes that list back into the slots. In between, the picks are held only here, so closing has
 * to go through the exit method for the slots to be filled again. With no candidates, closing
 * takes the smelting popup down too.
 */
#include "workshop/smelt/equip_melt_filter_layer.h"

#include <algorithm>

#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "items/picker/picker_row.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;
using engine::Vec2;

namespace {

constexpr const char* kLayout = "workshop/smelt/EquipMeltFilterLayer";
constexpr engine::Size kTickSize{50, 50};
constexpr engine::Size kTickButtonSize{45, 45};

}  // namespace

EquipMeltFilterLayer::EquipMeltFilterLayer() {
  bindMember("mTitleFilterLabel", mTitleFilterLabel);
  bindMember("mButtonOk", mButtonOk);
  bindMember("mEquipMeltFilterChoose", mEquipMeltFilterChoose);
  bindHandler("onEquipMeltFilterLayerClose", &EquipMeltFilterLayer::onEquipMeltFilterLayerClose);
}

void EquipMeltFilterLayer::EquipMeltFilterLayerEnter() {
  if (isOpen()) return;
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::SpriteFrameCache::instance().loadSheet("Tasks");
  engine::SpriteFrameCache::instance().loadSheet("Home");
  engine::SpriteFrameCache::instance().loadSheet("Goods");
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  // The plain pointer is taken before the move below empties layout.root; the backdrop still needs
  // the board afterwards.
  engine::Node* board = layout.root.get();
  PopupRoot* root = CommonCreatePopup(std::move(layout.root), "EquipMeltFilterLayer");
  if (!root) return;
  root->setBackButton(mButtonOk);
  topNode_ = engine::WeakHandle<engine::Node>(root);
  workshop::caption(mButtonOk, deps_.text("button_ok"));
  if (mTitleFilterLabel) mTitleFilterLabel->setString(deps_.khText("equip_title_filter"));
  // The backdrop swallows; it closes the picker only while there is nothing to pick.
  engine::LifetimeToken alive = life_.token();
  if (board)
    addBackdrop(*board, "mEquipMeltFilterSwallowLayer", [this, alive](const engine::Touch&) {
      if (alive && !CanMeltFilter) EquipMeltFilterLayerExit();
    });
  filterScroll = nullptr;
  if (mEquipMeltFilterChoose)
    filterScroll = CreateScrollViewByFather(*mEquipMeltFilterChoose, std::make_unique<engine::Layer>(), Vec2(0, 0));
  EquipMeltFilterLayerRefresh();
}

void EquipMeltFilterLayer::EquipMeltFilterLayerRefresh() {
  bagEquipList.clear();
  meltEquipFilterDataTable.clear();
  rows_.clear();
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* bag = info ? info->getBagEquip() : nullptr;
  std::vector<const json*> order;
  if (bag && data) order = melt::meltOrder(*data, *bag);
  // The cut is made at the end, so the first items in melt order stay. An item past the limit gets
  // no row, and a slot holding it is not carried over as a pick.
  if (order.size() > kPickerRowsMost) order.resize(kPickerRowsMost);
  for (const json* e : order) bagEquipList.push_back(jsonx::numberOr(*e, "id", 0));
  if (melt_) {
    // Slot order becomes pick order: slots {41, empty, 17} give picks {41, 17} if both are
    // candidates.
    for (const std::optional<double>& slot : melt_->meltEquipDataTable)
      if (slot && std::find(bagEquipList.begin(), bagEquipList.end(), *slot) != bagEquipList.end())
        meltEquipFilterDataTable.push_back(*slot);
    // Clearing has to follow the copy above, or the picks would be lost.
    melt_->EquipMeltLayerClearItem();
  }
  CanMeltFilter = !bagEquipList.empty();
  if (!CanMeltFilter || !filterScroll) return;

  std::vector<std::unique_ptr<engine::Node>> built;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Tags count from 1, so tag 1 is bagEquipList[0]; checkHasSelect and MeltItemExternFun
    // subtract the 1 again.
    const int index = static_cast<int>(i) + 1;
    std::unique_ptr<engine::Node> content = makePickerRow(deps_, *order[i], kChangeRowStyle, true, {});
    const engine::Size size = content->getContentSize();
    auto row = makeMasterFilterItem();
    row->setContentSize(size);
    row->setTag(index);
    row->setName("meltRow" + std::to_string(index));
    row->addChild(std::move(content));
    auto tick = CreateCommonSprite("pic_hook.png", Vec2(size.width - 60, size.height / 2));
    const engine::Size own = tick->getContentSize();
    // Each axis is scaled on its own to reach 50 x 50: a 40 x 25 sprite gets 1.25 and 2. The check
    // avoids a division by zero.
    if (own.width > 0 && own.height > 0) tick->setScale(kTickSize.width / own.width, kTickSize.height / own.height);
    tick->setTag(kMeltTickTag);
    tick->setVisible(checkHasSelect(index) > 0);
    row->addChild(std::move(tick), 2);
    // A plain pointer, as ownership passes to the list later; the button that captures it is a
    // child of the same row.
    MasterFilterItem* r = row.get();
    engine::LifetimeToken alive = life_.token();
    auto button = CreateCommonButton("board_skill03.png", Vec2(size.width - 60, size.height / 2), kTickButtonSize,
                                     [this, alive, r](engine::Button&) {
                                       if (alive) MeltItemExternFun(*r);
                                     });
    button->setTag(index);
    button->setName("meltTick" + std::to_string(index));
    row->addChild(std::move(button), 1);
    row->setExternFun([this, alive](MasterFilterItem& pressed) {
      if (alive) MeltItemExternFun(pressed);
    });
    rows_.push_back(r);
    built.push_back(std::move(row));
  }
  fillPickerList(*filterScroll, std::move(built), {});
  const engine::Rect clip = CommonScrollViewRect(*filterScroll);
  for (MasterFilterItem* r : rows_) {
    r->setTouchClipRect(clip);
    for (const auto& child : r->getChildren())
      if (auto* b = dynamic_cast<engine::Button*>(child.get())) b->setTouchClipRect(clip);
  }
}

int EquipMeltFilterLayer::checkHasSelect(int index) const {
  if (index < 1 || index > static_cast<int>(bagEquipList.size())) return 0;
  const double id = bagEquipList[static_cast<std::size_t>(index - 1)];
  // Ids are compared, not indexes: with candidates {17, 30, 41} and picks {41, 17}, index 1 gives
  // place 2 and index 2 gives 0.
  const auto it = std::find(meltEquipFilterDataTable.begin(), meltEquipFilterDataTable.end(), id);
  return it == meltEquipFilterDataTable.end() ? 0 : static_cast<int>(it - meltEquipFilterDataTable.begin()) + 1;
}

void EquipMeltFilterLayer::MeltItemExternFun(MasterFilterItem& row) {
  const int index = row.getTag();
  if (index < 1 || index > static_cast<int>(bagEquipList.size())) return;
  engine::Node* tick = row.getChildByTag(kMeltTickTag);
  if (const int place = checkHasSelect(index); place > 0) {
    // Later picks move up one place: {41, 17, 30} without 41 becomes {17, 30}, so 17 goes to the
    // first slot on closing.
    meltEquipFilterDataTable.erase(meltEquipFilterDataTable.begin() + (place - 1));
    if (tick) tick->setVisible(false);
    return;
  }
  // Checked after the untick branch, so a full list can still be reduced; a further pick is
  // ignored without a note.
  if (static_cast<int>(meltEquipFilterDataTable.size()) >= MELTEQUIP_MAX) return;
  meltEquipFilterDataTable.push_back(bagEquipList[static_cast<std::size_t>(index - 1)]);
  if (tick) tick->setVisible(true);
}

void EquipMeltFilterLayer::EquipMeltFilterLayerExit() {
  if (melt_) {
    if (CanMeltFilter) {
      // Emptying first leaves no old id behind a shorter list: two picks fill slots 1 and 2, and
      // the rest stay empty. The refresh that follows drops ids whose item has left the bag.
      melt_->meltEquipDataTable.fill(std::nullopt);
      for (std::size_t i = 0; i < meltEquipFilterDataTable.size() && i < MELTEQUIP_MAX; ++i)
        melt_->meltEquipDataTable[i] = meltEquipFilterDataTable[i];
      melt_->EquipMeltLayerRefreshItem();
    } else {
      melt_->EquipMeltLayerExit();
    }
  }
  if (engine::Node* root = topNode_.get()) root->removeFromParent();
  topNode_ = {};
  filterScroll = nullptr;
  rows_.clear();
}

void EquipMeltFilterLayer::onEquipMeltFilterLayerClose(engine::Node&) { EquipMeltFilterLayerExit(); }
