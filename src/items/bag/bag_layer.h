#pragma once
// The bag tab (tab 4): the player's bag as a grid of item icons, five to a row, in two lists switched by two tab
// buttons: the equipment that no one wears, sorted red items first, then by grade, level, place, score and id,
// with the capacity label; and the prop stacks, by prop id. The screen is built once, while the entering screen
// still shows after login, and from then on only shown and laid out again.
//
// Every bag record carries its icon: `bagBtn` holds the number of its cell, which this screen resolves to the
// icon. Whoever changes the bag patches the one icon concerned (`AddNewItem`, `UpdateItem`, `RemoveItem`; the
// player document's own operations do so through its views) and asks for a layout (`RefreshBagScrollLayer`).
// A layout only moves icons, a filter only hides and shows them; an icon made between layouts waits outside the
// view until the next layout places it. The lists themselves belong to the player document; apart from
// `removePropFromBag` the screen never adds or removes entries.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "items/bag/bag_tools.h"
#include "items/icon/bag_item.h"

inline constexpr int kBagTab = 4;
// Cells per row (the system header limits.h owns the name LINE_MAX).
inline constexpr int BAG_LINE_MAX = 5;
inline constexpr float GRID_HEIGHT = 135;
inline constexpr int kEquipFilterAll = 17;
// The most icons the bag builds, both lists together. A bag holds at most 500 items of equipment (its slots) and a
// stack per kind of prop, far below this; a document that lists more keeps its records, past this many without
// an icon, so a broken "user/info" cannot make the bag build without limit.
inline constexpr std::size_t kBagIconsMost = 5000;

struct BagLayerDeps : RunView {
  // The frame's bag tab layer (`CommonBagLayer`), which the screen's root joins.
  std::function<engine::Node*()> bagTabLayer;
  // The running scene, which carries the delayed end of the entering screen.
  std::function<engine::Node*()> scene;
  std::function<void()> GameEnteringFinish;
  std::function<void()> resetHandGuide;
  // For the bag tools: the shortage note of premium currency and the bag-full mark.
  std::function<void()> CommonCashNeed;
  std::function<void()> SetBagFullEffect;
};

class BagLayer : public engine::LayoutOwner {
 public:
  BagLayer();
  BagLayer(const BagLayer&) = delete;
  BagLayer& operator=(const BagLayer&) = delete;

  void configure(BagLayerDeps deps) { deps_ = std::move(deps); }
  BagLayerDeps& deps() { return deps_; }

  // Builds the screen on its first call; on every call lays both lists out from the top.
  void BagLayerEnter();
  void BagLayerExit();
  // Lays the selected list out again after a change; nothing before the first build.
  void RefreshBagScrollLayer();
  // Applies a filter (1 to 17; none keeps the current one; any other value: nothing happens), sorts and sets the
  // capacity label.
  void refreshEquipList(std::optional<int> filter = std::nullopt);
  void refreshEquipLayer();
  void refreshPropLayer();

  // The icon patches; each does nothing before the first build and for worn equipment.
  void AddNewItem(nlohmann::json& record);
  void UpdateItem(nlohmann::json& record);
  void RemoveItem(nlohmann::json& record);
  // Lowers the stack with that instance id by n; at 0 or below it leaves the list with its icon. The stack (a
  // copy, as it was after the change), or none when no stack has that id.
  std::optional<nlohmann::json> removePropFromBag(double instanceId, double n);

  void setTagButtonState(bool isEquip);
  void refrehBagCapCapbility();

  void onBagLayerEquipBtnClick(engine::Node& sender);
  void onBagLayerThingBtnClick(engine::Node& sender);
  // Shows or hides the controls that act on the equipment list.
  void showEquipControls(bool shown);

  // The icon of a record (through its `bagBtn`), or null.
  BagItem* iconOf(const nlohmann::json& record) const;
  std::size_t iconCount() const { return cells_.size(); }

  bool isCreated = false;
  bool selectedEquip = true;
  int equipFilterSelectFlag = kEquipFilterAll;
  // The cells of the shown equipment, in shown order.
  std::vector<std::int64_t> equipList;
  std::size_t selectEquipCount = 0;
  std::optional<std::size_t> oldEquipCount;
  std::optional<std::size_t> oldPropCount;
  float GRID_WIDTH = 0;

  engine::Node* root = nullptr;
  engine::Node* equipLayer = nullptr;
  engine::Node* propLayer = nullptr;
  engine::ScrollView* bagEquipScroll = nullptr;
  engine::ScrollView* bagItemScroll = nullptr;

  // Layout members.
  engine::Node* mBagScrollLayer = nullptr;
  engine::Button* mBagLayerEquipBtn = nullptr;
  engine::Button* mEquipLayerThing = nullptr;
  engine::Label* mBagLayerCapbility = nullptr;
  engine::Node* mboardCapacityBg = nullptr;
  // The filter, batch-sell and expansion tools of the equipment list.
  BagTools tools;

 private:
  enum class List { None, Prop, Equip };
  // Where a record's icon lives: props have no `attr`; equipment with holder 0 is in the bag; worn: none.
  static List routeOf(const nlohmann::json& record);
  void build();
  void createBagScrollLayer();
  BagItem* makeIcon(nlohmann::json& record, List list, std::optional<std::int64_t> cell);
  void layout(engine::ScrollView& view, engine::Node& content, const std::vector<std::int64_t>& cells,
              std::optional<std::size_t>& remembered);
  nlohmann::json* bagList(const char* name) const;
  static std::optional<std::int64_t> cellOf(const nlohmann::json& record);

  // Built, and its root still in the frame (pointers into the subtree are good exactly while it is).
  bool built() const { return isCreated && rootHandle_.alive(); }

  BagLayerDeps deps_;
  engine::WeakHandle<engine::Node> rootHandle_;
  std::unordered_map<std::int64_t, engine::WeakHandle<BagItem>> cells_;
  std::int64_t nextCell_ = 1;
  bool iconsCapped_ = false;
  std::optional<engine::Rect> viewRect_;
};
