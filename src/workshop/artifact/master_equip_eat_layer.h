#pragma once
// `MasterEquipEatLayer`: the feed screen. It raises the artifact and glyph bonuses of one red item (in the bag or
// worn) by feeding it up to six other red items of the bag, chosen by hand through the picker or at once by the
// auto-select; it shows the main item's levels, experience and bonuses and the silver the chosen feed costs, and
// sends "equip/swallow". The server performs the feed and returns the records of the main item and of the fed
// items, which replace the player document's.
//
// The screen keeps where its items lie (instance id and holder), never a pointer into the player document, and
// finds the records afresh at each redraw and reply. Built on each opening, removed on closing.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "items/icon/bag_item.h"
#include "workshop/artifact/artifact_rules.h"
#include "workshop/common/workshop_common.h"

// Applies a reply of "equip/swallow" for a feed of the ids sent whose cost the client computed: the returned
// records replace the fed items' and the main item's, the fed items lose their better-item marks, the main item's
// holder is recomputed with notes when a level rose, the silver falls by what the reply charged (a note shows
// both figures when they differ) and the bag lists are refreshed. A failure or a null payload changes nothing.
struct SwallowResult {
  bool applied = false;
  // Where the main item's new record lies (none when the reply carried no record the document had).
  std::optional<ItemRef> main;
};
SwallowResult applySwallowReply(const WorkshopDeps& deps, const nlohmann::json& reply,
                                         const std::vector<double>& fedIds, double computedCost);

class MasterEquipEatLayer : public engine::LayoutOwner {
 public:
  MasterEquipEatLayer();
  void configure(WorkshopDeps deps) { deps_ = std::move(deps); }
  WorkshopDeps& deps() { return deps_; }

  void MasterEquipEatLayerEnter(const nlohmann::json& record);
  void MasterEquipEatLayerExit();
  // Shows the six slots empty and empties the selection.
  void MasterEquipEatLayerClearItem();
  // Takes the record out of the first slot that holds it; the other slots keep their places.
  void MasterEquipEatLayerRemoveItem(const nlohmann::json& record);
  // Redraws the slots from the selection and computes the cost.
  void MasterEquipEatLayerRefreshItem();
  void MasterEquipEatLayerRefreshMasterItem();

  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }
  // The main item as the player document holds it now (null while closed or when it went).
  nlohmann::json* selectEquipMaster() const;
  // The records of the filled slots in slot order (a slot whose item went is left out).
  std::vector<nlohmann::json> eatEquipDataTable() const;
  // Fills slots 1 to n with the records (the picker's selection), the rest empty; at most six.
  void setEatEquipData(const std::vector<nlohmann::json>& records);
  // The ids of the filled slots, in slot order.
  std::vector<double> eatIds() const;

  void onMasterEquipEatBtnClick(engine::Node& sender);
  void onAutoSelectMasterBtnClick(engine::Node& sender);
  void onMasterEatHelpBtnClick(engine::Node& sender);
  void onCloseMasterEatBtnClick(engine::Node& sender);

  // The silver of the current selection.
  double MasterEatCost = 0;
  std::array<BagItem*, artifact::EATEQUIP_MAX> eatItemTable{};
  BagItem* eatSelectItem = nullptr;
  engine::ProgressBar* MasterEatPer = nullptr;
  engine::ProgressBar* GlyphEatPer = nullptr;

  std::array<engine::Node*, artifact::EATEQUIP_MAX + 1> mMasterEquipEatItemLayer{};
  engine::Label* mMasterEatLevel = nullptr;
  engine::Label* mMasterEatExp = nullptr;
  engine::Node* mMsterExpBar = nullptr;
  engine::Label* mGlyphEatLevel = nullptr;
  engine::Label* mGlyphEatExp = nullptr;
  engine::Node* mGlyphExpBar = nullptr;
  engine::Node* mMasterEatBonus = nullptr;
  engine::Label* mMasterEquipEatCost = nullptr;
  engine::Label* mDesc1 = nullptr;
  engine::Button* mButtonTunshi = nullptr;
  engine::Button* mButtonAuto = nullptr;
  engine::Button* mButtonClose = nullptr;
  engine::Label* mTitleEquipEat = nullptr;

 private:
  // The levels, experience, bars, cost line and bonus list, with the given cost.
  void draw(double cost);
  void drawKind(artifact::Kind kind, const nlohmann::json* main, engine::Label* level, engine::Label* exp,
                engine::ProgressBar* bar, const char* levelKey, const char* expKey);
  void fed(const nlohmann::json& reply, const std::vector<double>& ids, double cost);

  WorkshopDeps deps_;
  std::optional<ItemRef> item_;
  // Slot k - 1: the fed item of slot k (a bag item), or none.
  std::array<std::optional<ItemRef>, artifact::EATEQUIP_MAX> slots_{};
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
