#pragma once
// `EquipMeltFilterLayer`: the melt picker, opened by a tap on an empty melt slot. It lists every meltable bag item
// (the weakest at the top), starts with the items of the melt slots ticked, lets the player tick up to six rows
// and, when it closes, its picks become the melt slots in the order they were picked. It sends no request.
//
// Rows are picker rows (MasterFilterItem): a tap toggles, a drag across the list toggles nothing. The picks are
// instance ids; a row's tag is its candidate's index.
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "workshop/common/master_filter_item.h"
#include "workshop/smelt/equip_melt_layer.h"

// The tag of a row's tick sprite.
inline constexpr int kMeltTickTag = 101;

class EquipMeltFilterLayer : public engine::LayoutOwner {
 public:
  EquipMeltFilterLayer();
  void configure(SmeltDeps deps, EquipMeltLayer* melt) {
    deps_ = std::move(deps);
    melt_ = melt;
  }

  void EquipMeltFilterLayerEnter();
  void EquipMeltFilterLayerExit();
  // The place (1 to the count) of candidate `index` among the picks; 0 when it is not picked.
  int checkHasSelect(int index) const;
  // Toggles the candidate of the row (tick button taps pass the row as well).
  void MeltItemExternFun(MasterFilterItem& row);

  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }
  const std::vector<double>& candidates() const { return bagEquipList; }
  const std::vector<double>& picks() const { return meltEquipFilterDataTable; }
  const std::vector<MasterFilterItem*>& rows() const { return rows_; }

  void onEquipMeltFilterLayerClose(engine::Node& sender);

  engine::Label* mTitleFilterLabel = nullptr;
  engine::Button* mButtonOk = nullptr;
  engine::Node* mEquipMeltFilterChoose = nullptr;
  engine::ScrollView* filterScroll = nullptr;
  bool CanMeltFilter = false;

 private:
  void EquipMeltFilterLayerRefresh();

  SmeltDeps deps_;
  EquipMeltLayer* melt_ = nullptr;
  // Candidate ids in melt order; picks in the order they were picked.
  std::vector<double> bagEquipList;
  std::vector<double> meltEquipFilterDataTable;
  std::vector<MasterFilterItem*> rows_;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
