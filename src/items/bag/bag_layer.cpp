/*
 * Shows the player's equipment and props as two icon grids that share one area of the frame's bag
 * tab. Each icon gets a number, which is written into its record and also keys a map of weak
 * handles, so records can be sorted without losing their icons. A refresh first decides which
 * numbers show and in what order, then the layout places them. The patch methods add, replace or
 * remove single icons and do not lay the grid out again, so a refresh has to follow them. Nothing
 * is drawn until the bag has been entered once.
 */
#include "items/bag/bag_layer.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "items/icon/equip_helper.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;
using engine::Vec2;

namespace {

constexpr const char* kLayout = "items/bag/BagLayer";
// Where an icon made between layouts waits: left of the view, so it neither shows nor takes a tap.
constexpr float kWaitingX = -100;

// Rounds up: one item more than a full line gives two rows, and an empty list gives none.
std::size_t rowsOf(std::size_t n) { return (n + BAG_LINE_MAX - 1) / BAG_LINE_MAX; }

// Each state holds its own title, so a caption set for one alone would be missing when the tab is
// pressed or selected.
void setCaptions(engine::Button* button, const std::string& caption) {
  if (!button) return;
  for (auto state : {engine::Button::State::Normal, engine::Button::State::Disabled, engine::Button::State::Highlighted})
    button->setTitle(state, caption);
}

}  // namespace

// The names have to be bound before build() loads the layout, because the code after the load uses
// the members it fills. The tools bind into this object too, since their controls are in the same
// layout.
BagLayer::BagLayer() {
  bindMember("mBagScrollLayer", mBagScrollLayer);
  bindMember("mBagLayerEquipBtn", mBagLayerEquipBtn);
  bindMember("mEquipLayerThing", mEquipLayerThing);
  bindMember("mBagLayerCapbility", mBagLayerCapbility);
  bindMember("mboardCapacityBg", mboardCapacityBg);
  bindHandler("onBagLayerEquipBtnClick", &BagLayer::onBagLayerEquipBtnClick);
  bindHandler("onBagLayerThingBtnClick", &BagLayer::onBagLayerThingBtnClick);
  tools.bindInto(*this);
}

// The pointer leads into the live player data, so changes made through it change the bag itself.
// Null when the user info, its data or the list is missing.
json* BagLayer::bagList(const char* name) const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* data = info ? info->data() : nullptr;
  return data ? jsonx::arrayAt(*data, name) : nullptr;
}

std::optional<std::int64_t> BagLayer::cellOf(const json& record) {
  return record.is_object() ? jsonx::integer<std::int64_t>(record, "bagBtn") : std::nullopt;
}

// Null for a record that never got a number, for a number no longer in the map, and for an icon
// whose node is gone.
BagItem* BagLayer::iconOf(const json& record) const {
  const auto cell = cellOf(record);
  if (!cell) return nullptr;
  auto it = cells_.find(*cell);
  return it == cells_.end() ? nullptr : it->second.get();
}

// A record without "attr" is a prop. One with it is equipment and counts only while its holder is
// the bag, so a piece held elsewhere gets no icon.
BagLayer::List BagLayer::routeOf(const json& record) {
  if (!record.is_object()) return List::None;
  if (!jsonx::present(record, "attr")) return List::Prop;
  return jsonx::numberOr(record, "obj", 0) == HOLDER_BAG ? List::Equip : List::None;
}

// ---- building

void BagLayer::BagLayerEnter() {
  if (deps_.resetHandGuide) deps_.resetHandGuide();
  if (!isCreated) {
    build();
  } else if (built()) {
    root->setVisible(true);
  }
  if (!built()) return;
  // Forgetting the old count makes the next layout start at the top, so each entry shows the first
  // row. The list is refreshed before the layer because the layer places what the list selected.
  oldEquipCount.reset();
  refreshEquipList();
  refreshEquipLayer();
  oldPropCount.reset();
  refreshPropLayer();
}

void BagLayer::BagLayerExit() {
  // Only hides the tree; the icons, the chosen tab and the filter are still there at the next
  // entry.
  if (built()) root->setVisible(false);
}

void BagLayer::build() {
  isCreated = true;
  // The entering screen gives way to the frame once the bag has its icons.
  if (engine::Node* scene = deps_.scene ? deps_.scene() : nullptr) {
    // Scheduled before the tab check, so the entering screen ends even when the frame has no bag
    // tab. The timer belongs to the scene and may fire after this object is gone, hence the token
    // tested first.
    scene->scheduleOnce(
        [this, alive = ownerToken()] {
          if (alive && deps_.GameEnteringFinish) deps_.GameEnteringFinish();
        },
        0.01f);
  }
  engine::Node* tab = deps_.bagTabLayer ? deps_.bagTabLayer() : nullptr;
  if (!tab) {
    engine::logLine("BagLayer: the frame has no bag tab layer");
    return;
  }
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  root = tab->addChild(std::move(layout.root));
  rootHandle_ = engine::WeakHandle<engine::Node>(root);
  createBagScrollLayer();
  // The cell width comes from the loaded view and must be set before the first layout. The icons
  // made just above do not need it, as they still wait outside the view.
  GRID_WIDTH = mBagScrollLayer->getContentSize().width / BAG_LINE_MAX;
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  // Without language tables the key itself serves as the caption.
  auto text = [lan](const char* key) { return lan ? lan->MultiLan(key) : std::string(key); };
  setCaptions(mBagLayerEquipBtn, text("lan_equip"));
  setCaptions(mEquipLayerThing, text("lan_item"));
  BagToolsDeps toolDeps;
  toolDeps.setView(deps_);
  toolDeps.CommonCashNeed = deps_.CommonCashNeed;
  toolDeps.SetBagFullEffect = deps_.SetBagFullEffect;
  BagToolsHost host;
  host.applyFilter = [this](int filter) {
    refreshEquipList(filter);
    refreshEquipLayer();
  };
  // Resets the equipment count only: with the props tab open, the props keep their scroll
  // position.
  host.relayoutFromTop = [this] {
    oldEquipCount.reset();
    RefreshBagScrollLayer();
  };
  host.refrehBagCapCapbility = [this] { refrehBagCapCapbility(); };
  tools.configure(std::move(toolDeps), std::move(host));
  tools.attach();
}

void BagLayer::createBagScrollLayer() {
  const engine::Size view = mBagScrollLayer->getContentSize();
  auto content = [&view] {
    auto layer = std::make_unique<engine::Node>();
    layer->setContentSize(view);
    return layer;
  };
  bagEquipScroll = CreateScrollViewByFather(*mBagScrollLayer, content(), Vec2(0, 0));
  equipLayer = bagEquipScroll->getContainer();
  bagItemScroll = CreateScrollViewByFather(*mBagScrollLayer, content(), Vec2(0, 0), std::nullopt, {}, true);
  propLayer = bagItemScroll->getContainer();
  bagItemScroll->setVisible(false);
  // Needed before the loops below, because makeIcon hands this rectangle to the icons it creates.
  viewRect_ = CommonScrollViewRect(*bagEquipScroll);

  cells_.clear();
  iconsCapped_ = false;
  if (json* equips = bagList("bag_equip")) {
    for (json& record : *equips) makeIcon(record, List::Equip, std::nullopt);
  }
  if (json* props = bagList("bag_prop")) {
    for (json& record : *props) makeIcon(record, List::Prop, std::nullopt);
  }
  // Matches the visibility set above: equipment shows first and props stay hidden.
  setTagButtonState(true);
}

BagItem* BagLayer::makeIcon(json& record, List list, std::optional<std::int64_t> cell) {
  if (!record.is_object() || list == List::None) return nullptr;
  if (cells_.size() >= kBagIconsMost) {
    // Logged once, not for each surplus record; createBagScrollLayer clears the flag.
    if (!iconsCapped_) engine::logLine("BagLayer: more bag records than the bag shows; the rest get no icon");
    iconsCapped_ = true;
    return nullptr;
  }
  auto icon = BagItem::create();
  icon->setItemType(list == List::Prop ? BAG_ITEM_TYPE_THING : BAG_ITEM_TYPE_EQUIP);
  icon->setItemInfoTable(&record);
  if (viewRect_) icon->setScrollViewRect(*viewRect_);
  icon->setPosition(kWaitingX, 0);
  // Named by the record's id, so a play can press the icon of a given item.
  icon->setName("bagItem" + jsonx::textOrNumber(record, "id"));
  BagItem* made = (list == List::Prop ? propLayer : equipLayer)->addChild(std::move(icon));
  // The counter steps even when a cell is passed in, because the argument of value_or is evaluated
  // either way. The numbers only have to differ; gaps do no harm.
  const std::int64_t id = cell.value_or(nextCell_++);
  cells_[id] = engine::WeakHandle<BagItem>(made);
  // Stored in the record so that the number travels with it when sorting moves the record to
  // another place in the list.
  record["bagBtn"] = id;
  return made;
}

// ---- layouts

void BagLayer::layout(engine::ScrollView& view, engine::Node& content, const std::vector<std::int64_t>& cells,
                      std::optional<std::size_t>& remembered) {
  const engine::Size viewSize = view.getViewSize();
  const std::size_t n = cells.size();
  const std::size_t rows = rowsOf(n);
  const float height = GRID_HEIGHT * static_cast<float>(rows);
  for (std::size_t i = 0; i < n; ++i) {
    auto it = cells_.find(cells[i]);
    BagItem* icon = it == cells_.end() ? nullptr : it->second.get();
    // A number without a live icon leaves its place in the grid empty; the other icons do not
    // close up.
    if (!icon) continue;
    const std::size_t column = i % BAG_LINE_MAX, row = i / BAG_LINE_MAX;
    // Heights count from the bottom of the content, so the first row gets the largest: with three
    // rows the centres lie at 2.5, 1.5 and 0.5 cell heights.
    icon->setPosition((static_cast<float>(column) + 0.5f) * GRID_WIDTH,
                      (static_cast<float>(rows - row) - 0.5f) * GRID_HEIGHT);
  }
  content.setContentSize({viewSize.width, std::max(viewSize.height, height)});
  const bool scrolls = height > viewSize.height;
  view.setTouchEnabled(scrolls);

  // The offset that shows row 1 at the top of the view; the rows on screen keep their place when rows come or go.
  const float top = viewSize.height - height;
  float offset = view.getContentOffset().y;
  if (!remembered) {
    remembered = n;
    offset = top;
  } else {
    const std::size_t before = rowsOf(*remembered);
    if (before != rows) {
      // A new row raises the content's top by one cell height, so the offset goes down by the same
      // amount. Going from 10 to 11 rows subtracts one GRID_HEIGHT, and three rows fewer add
      // three.
      offset += -GRID_HEIGHT * (static_cast<float>(rows) - static_cast<float>(before));
      // Updating only when the row count changes is enough, because the remembered value is read
      // only through rowsOf.
      remembered = n;
    }
  }
  // A list that shrank under a view scrolled far down would show no row: the view comes back inside the list.
  offset = scrolls ? std::clamp(offset, top, 0.0f) : top;
  view.setContentOffset(Vec2(0, offset));
}

// Without an argument the last filter stays in force. A value out of range returns before anything
// changes.
void BagLayer::refreshEquipList(std::optional<int> filter) {
  if (filter && (*filter < 1 || *filter > kEquipFilterAll)) return;
  if (filter) equipFilterSelectFlag = *filter;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  json* equips = bagList("bag_equip");
  const int f = equipFilterSelectFlag;

  auto shown = [&](json& record) {
    if (f == kEquipFilterAll) return true;
    // Filters up to 10 compare the item's place, and 11 to 15 stand for colours 1 to 5, so 13
    // selects colour 3. Red pieces are kept out of the colour filters and have the one that
    // remains.
    if (f <= 10) {
      const json* row = EquipHelper::getStaticData(record, data);
      // A piece without a static row cannot be placed and stays hidden under these filters.
      return row && jsonx::numberOr(*row, "place", 0) == f;
    }
    if (f <= 15) return !EquipHelper::isRedEquip(record) && EquipHelper::getEquipColor(record).second == f - 10;
    return EquipHelper::isRedEquip(record);
  };
  std::vector<json*> list;
  if (equips) {
    for (json& record : *equips) {
      const bool on = shown(record);
      // Filtered icons are hidden, not removed, so changing the filter creates no icons.
      if (BagItem* icon = iconOf(record)) icon->setVisible(on);
      if (on) list.push_back(&record);
    }
  }
  // The order reads the static rows; without game data the list keeps its order.
  if (data) {
    const std::vector<std::size_t> order = bagOrderOf(*data, std::vector<const json*>(list.begin(), list.end()));
    if (f == kEquipFilterAll && equips) {
      // Every record shows: the bag's own list takes the order.
      json::array_t sorted;
      sorted.reserve(order.size());
      // The records are moved, not copied, so order must hold each index exactly once: a record
      // left out would vanish from the bag.
      for (std::size_t i : order) sorted.push_back(std::move(*list[i]));
      equips->get_ref<json::array_t&>() = std::move(sorted);
      // The old pointers lead into the array that was just replaced, so the list is collected
      // again from the new one.
      list.clear();
      for (json& record : *equips) list.push_back(&record);
    } else {
      // Under a filter only the pointers are put in order; the bag's own list keeps its sequence,
      // since the hidden records have no place in this order.
      std::vector<json*> sorted;
      sorted.reserve(order.size());
      for (std::size_t i : order) sorted.push_back(list[i]);
      list = std::move(sorted);
    }
  }
  equipList.clear();
  for (json* record : list) {
    if (auto cell = cellOf(*record)) equipList.push_back(*cell);
  }
  // Counts the records that pass the filter, including those that got no icon.
  selectEquipCount = list.size();
  refrehBagCapCapbility();
}

void BagLayer::refreshEquipLayer() {
  if (!built()) return;
  layout(*bagEquipScroll, *equipLayer, equipList, oldEquipCount);
}

void BagLayer::refreshPropLayer() {
  if (!built()) return;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  // The order comes from the user info, and there is no filter on this tab.
  json* props = info ? info->sortPropById() : nullptr;
  std::vector<std::int64_t> cells;
  if (props) {
    for (const json& stack : *props) {
      if (auto cell = cellOf(stack)) cells.push_back(*cell);
    }
  }
  layout(*bagItemScroll, *propLayer, cells, oldPropCount);
}

// Refreshes only the tab in front; the other one is brought up to date when its button is pressed.
void BagLayer::RefreshBagScrollLayer() {
  if (!built()) return;
  if (selectedEquip) {
    refreshEquipList();
    refreshEquipLayer();
  } else {
    refreshPropLayer();
  }
}

// ---- patches

void BagLayer::AddNewItem(json& record) {
  if (!built()) return;
  // The new icon waits left of the view until a refresh places it. A record that belongs to
  // neither list gets none.
  makeIcon(record, routeOf(record), std::nullopt);
}

void BagLayer::UpdateItem(json& record) {
  if (!built()) return;
  const List list = routeOf(record);
  const auto cell = cellOf(record);
  if (list == List::None || !cell) return;
  auto it = cells_.find(*cell);
  BagItem* old = it == cells_.end() ? nullptr : it->second.get();
  if (!old) return;
  // Position and visibility are read first, because the old icon may be destroyed once it leaves
  // its parent.
  const Vec2 at = old->getPosition();
  const bool visible = old->isVisible();
  old->removeFromParent();
  // The replacement takes over the old number, so the lists of cells already collected still lead
  // to it.
  if (BagItem* fresh = makeIcon(record, list, *cell)) {
    fresh->setPosition(at);
    fresh->setVisible(visible);
  }
}

// Drops the icon and its map entry but leaves the record to the caller. A cell list that still
// holds the number does no harm, as the layout skips numbers it cannot find.
void BagLayer::RemoveItem(json& record) {
  if (!built()) return;
  if (routeOf(record) == List::None) return;
  const auto cell = cellOf(record);
  if (!cell) return;
  auto it = cells_.find(*cell);
  if (it == cells_.end()) return;
  if (BagItem* icon = it->second.get()) icon->removeFromParent();
  cells_.erase(it);
}

// Takes n from the stack with this id and returns a copy of the record as it stands afterwards; no
// value when no stack matches. Taking 3 from 5 leaves 2 and renews the icon, while taking 5
// removes both the icon and the stack.
std::optional<json> BagLayer::removePropFromBag(double instanceId, double n) {
  json* props = bagList("bag_prop");
  if (!props) return std::nullopt;
  for (std::size_t i = 0; i < props->size(); ++i) {
    json& stack = (*props)[i];
    // A stack without a numeric id compares as unequal and is passed over.
    if (jsonx::number(stack, "id") != instanceId) continue;
    stack["amount"] = jsonx::numberOr(stack, "amount", 0) - n;
    json result = stack;
    if (jsonx::numberOr(stack, "amount", 0) <= 0) {
      // Has to come before the erase: it reads the icon's number from the record, and the
      // reference is no longer valid afterwards. The result was copied earlier for the same
      // reason.
      RemoveItem(stack);
      props->erase(props->begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      UpdateItem(stack);
      result = stack;
    }
    return result;
  }
  return std::nullopt;
}

// ---- tab buttons and the label

void BagLayer::setTagButtonState(bool isEquip) {
  selectedEquip = isEquip;
  // The selected tab shows its "on" picture, which the layout gives the disabled state.
  if (mBagLayerEquipBtn) mBagLayerEquipBtn->setEnabled(!isEquip);
  if (mEquipLayerThing) mEquipLayerThing->setEnabled(isEquip);
}

void BagLayer::refrehBagCapCapbility() {
  if (!built() || !mBagLayerCapbility) return;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  const std::string slots = self ? jsonx::textOrNumber(*self, "bagslots") : std::string();
  // The count follows the filter: 12 matching pieces in a bag of 60 slots read "12/60". If the
  // slots are unknown, nothing stands after the slash.
  mBagLayerCapbility->setString(jsonx::numberText(static_cast<double>(selectEquipCount)) + "/" + slots);
}

// The filter, batch sell, expansion and capacity belong to the equipment list: on the props tab they would act on
// a list the player cannot see.
void BagLayer::showEquipControls(bool shown) {
  const std::initializer_list<engine::Node*> controls = {mBagLayerCapbility, mboardCapacityBg, tools.mBagLayerEquipFilter,
                                                         tools.mBagLayerBatchSell, tools.mBagEnlargeBt};
  for (engine::Node* n : controls)
    if (n) n->setVisible(shown);
}

void BagLayer::onBagLayerEquipBtnClick(engine::Node&) {
  if (!built()) return;
  bagEquipScroll->setVisible(true);
  bagItemScroll->setVisible(false);
  setTagButtonState(true);
  showEquipControls(true);
  // The bag may have changed while the other tab was in front, so the list is built again. The
  // remembered count is kept, and the view returns to where it was scrolled.
  refreshEquipList();
  refreshEquipLayer();
}

void BagLayer::onBagLayerThingBtnClick(engine::Node&) {
  if (!built()) return;
  bagItemScroll->setVisible(true);
  bagEquipScroll->setVisible(false);
  setTagButtonState(false);
  // Hidden controls come back only through the equipment button.
  showEquipControls(false);
  refreshPropLayer();
}
