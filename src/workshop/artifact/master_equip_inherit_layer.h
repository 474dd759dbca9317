#pragma once
// `MasterEquipInheritLayer`: the transfer screen. It moves the artifact bonus, the glyph bonus or both of one red
// item (the source, in the bag or worn) onto another item of the same place that lacks that kind (the target,
// chosen through the picker), for silver, with "equip/inherit". It shows the source, the target slot, the
// bonuses the target will carry, the target's present bonuses and the cost. The server moves the bonuses and
// returns both records, which replace the player document's; the screen then closes.
//
// The screen keeps where its items lie (instance id and holder) and finds the records afresh at each redraw and
// reply. Built on each opening, removed on closing.
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "items/icon/bag_item.h"
#include "workshop/common/workshop_common.h"

// Applies a reply of "equip/inherit" whose cost the client computed: the target's and the source's new records
// replace theirs (each holder recomputed without notes, bag cells redrawn), the silver falls by what the reply
// charged (a note shows both figures when they differ), and the bag lists are refreshed when either item lies in
// the bag. False, with nothing changed, unless the result code is 0.
bool applyInheritReply(const WorkshopDeps& deps, const nlohmann::json& reply, double computedCost);

class MasterEquipInheritLayer : public engine::LayoutOwner {
 public:
  MasterEquipInheritLayer();
  void configure(WorkshopDeps deps) { deps_ = std::move(deps); }
  WorkshopDeps& deps() { return deps_; }

  void MasterEquipInheritLayerEnter(const nlohmann::json& record);
  void MasterEquipInheritLayerExit();
  // Shows the target slot empty, forgets the target, draws cost 0 and the preview.
  void MasterEquipInheritLayerClearItem();
  // Shows the chosen target, computes the cost, draws cost and preview.
  void MasterEquipInheritLayerRefreshItem();
  void refreshEquipInheritValue(double cost);

  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }
  // The source and the target as the player document holds them now (null while none).
  nlohmann::json* selectMasterEquipData() const;
  nlohmann::json* inheritEquipData() const;
  // The picker's choice: no record or one.
  void setInheritEquipData(const std::optional<nlohmann::json>& record);

  void onMasterEquipInheritBtnClick(engine::Node& sender);
  void onMasterInheritHelpBtnClick(engine::Node& sender);
  void onCloseMasterInheritBtnClick(engine::Node& sender);

  double inheritCost = 0;
  BagItem* inheritSelectItem = nullptr;
  BagItem* inheritItem = nullptr;

  engine::Node* mMasterEquipInheritItemLayer0 = nullptr;
  engine::Node* mMasterEquipInheritItemLayer1 = nullptr;
  engine::Label* mMasterInheritCost = nullptr;
  engine::Label* mInheritDesc = nullptr;
  engine::Label* mInheritResultTitle = nullptr;
  engine::Label* mInheritTargetTitle = nullptr;
  engine::Node* mInheritResult = nullptr;
  engine::Node* mInheritTarget = nullptr;
  engine::Button* mButtonTunshi = nullptr;
  engine::Button* mButtonClose = nullptr;
  engine::Label* mTitleEquipInherit = nullptr;

 private:
  void transferred(const nlohmann::json& reply, double cost);

  WorkshopDeps deps_;
  std::optional<ItemRef> item_;
  std::optional<ItemRef> target_;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
