#pragma once
// `MasterEquipFilterChange`: the picker of the feed and the transfer screens. In feed mode (type 1) it lists the bag
// items that may be fed to the feed screen's main item, weakest first, and lets the player tick up to six; in
// transfer mode (type 2) it lists the items of the source's place, in the bag and worn, that lack a kind the source
// carries, best first, and lets the player tick one. It shows the main item at the top; its one button hands the
// selection back to the calling screen, which redraws its slots and cost. It makes no request.
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/scroll_view.h"
#include "workshop/artifact/artifact_rules.h"
#include "workshop/common/master_filter_item.h"
#include "workshop/common/workshop_common.h"

class MasterEquipEatLayer;
class MasterEquipInheritLayer;

inline constexpr int MASTER_FILTER_TYPE_FEED = 1;
inline constexpr int MASTER_FILTER_TYPE_INHERIT = 2;

class MasterEquipFilterChange {
 public:
  void configure(WorkshopDeps deps, MasterEquipEatLayer* eat, MasterEquipInheritLayer* inherit);

  // Opens the picker for the main item (the feed screen's main item or the transfer screen's source) unless it is
  // open already; the calling screen shows its slots empty meanwhile.
  void MasterEquipFilterChangeEnter(const nlohmann::json& main, int type);
  // The board's button: writes the selection back and closes.
  void onMasterEquipFilterChangeClose();
  void MasterEquipFilterChangeExit();
  // Every row's callback and every tick button: toggles the row's candidate.
  void MasterItemExternFun(MasterFilterItem& row);
  // The position (from 1) in the selection of candidate `index`, or 0.
  int checkHasSelect(int index) const;

  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }
  const std::vector<nlohmann::json>& selection() const { return selection_.records(); }

  int masterFilterType = MASTER_FILTER_TYPE_FEED;
  // The main item's static place.
  double MasterEquipType = 0;
  std::vector<nlohmann::json> masterEquipList;
  std::vector<MasterFilterItem*> rows;
  std::vector<engine::Button*> tickButtons;
  engine::Node* equipedLayer = nullptr;
  engine::Node* filterLayer = nullptr;
  engine::ScrollView* filterScroll = nullptr;

 private:
  void scrollRefresh();
  std::unique_ptr<MasterFilterItem> makeRow(int index);
  void toggle(int index);
  void showTick(int index, bool on);

  WorkshopDeps deps_;
  MasterEquipEatLayer* eat_ = nullptr;
  MasterEquipInheritLayer* inherit_ = nullptr;
  nlohmann::json main_;
  artifact::PickerSelection selection_;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
