#pragma once
// `EquipMeltLayer`: the smelting popup of the smith button. Six melt slots that fill themselves with the weakest
// meltable bag items; a tap on a filled slot empties it, a tap on an empty one opens the melt picker; the melt
// button melts the chosen items with one request. It is also the door to the forge, the special forge and batch
// melt, which open above it.
//
// The slots keep instance ids, never pointers into the player document: a record is looked up at each redraw,
// and the id list of a melt is built afresh at each press, so a press after a cancelled confirmation sends each
// id once. The better-item marks of an item go only when a melt reply names it as melted.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/widget_builders.h"
#include "workshop/smelt/melt_rules.h"
#include "workshop/smelt/smelt_deps.h"

// Where the popup's buttons lead (the builders fill them).
struct SmeltDoors {
  std::function<void(const nlohmann::json& shopData)> EquipForgeLayerEnter;
  std::function<void(const nlohmann::json& offers)> SpecialForgeLayerEnter;
  std::function<void()> openBatchMelt;
};

class EquipMeltLayer : public engine::LayoutOwner {
 public:
  EquipMeltLayer();
  void configure(SmeltDeps deps, SmeltDoors doors) {
    deps_ = std::move(deps);
    doors_ = std::move(doors);
  }
  const SmeltDeps& deps() const { return deps_; }

  void EquipMeltLayerEnter();
  void EquipMeltLayerExit();
  // Empties every slot that holds that item; later slots keep their places.
  void EquipMeltLayerRemoveItem(const nlohmann::json& record);
  void EquipMeltLayerClearItem();
  void EquipMeltLayerRefreshItem();
  void refreshEquipMeltValue();
  // Refills the slots with the first six meltable items in melt order, whether or not a request is out.
  void EquipMeltLayerAutoSelectItem();
  // A melt reply (of this popup or of batch melt): applied, announced, and the slots refilled when open. False
  // unless it succeeded.
  bool onMeltReply(const nlohmann::json& reply);

  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }

  // The chosen items by slot (index 0 is slot 1); the melt picker reads and replaces it.
  std::array<std::optional<double>, MELTEQUIP_MAX> meltEquipDataTable{};
  std::array<BagItem*, MELTEQUIP_MAX> meltItemTable{};

  void onEquipMeltBtnClick(engine::Node& sender);
  void onNormalForgeBtnClick(engine::Node& sender);
  void onSpecialForgeBtnClick(engine::Node& sender);
  void onBatchMeltBtnClick(engine::Node& sender);
  void onMeltHelpBtnClick(engine::Node& sender);
  void onCloseEquipMeltBtnClick(engine::Node& sender);

  engine::Label* mTitleEquipMelt = nullptr;
  engine::Label* mMeltValue = nullptr;
  engine::Button* mButtonMelt = nullptr;
  engine::Button* mButtonMakeNormal = nullptr;
  engine::Button* mButtonMakeSpe = nullptr;
  engine::Button* btnBatchMelt = nullptr;
  engine::Button* mButtonClose = nullptr;
  engine::Node* mMeltBackLayer = nullptr;
  std::array<engine::Node*, MELTEQUIP_MAX> mEquipMeltItemLayer{};

 private:
  void sendMelt(std::vector<double> ids);

  SmeltDeps deps_;
  SmeltDoors doors_;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};

// A full-screen touch layer under a popup's board (named for a play): touches beside the board reach it.
engine::Node* addBackdrop(engine::Node& board, const std::string& name, LayerTouchHandler onTouch);

// Shows a melt reply's notes as one list of floating notes with their colours.
void showMeltNotes(const std::vector<melt::Note>& notes);
