#pragma once
// What the item screens open in the subsystems built above them: the workshop's screens (strengthen, refine,
// gems, melt, feed, transfer), the companions' pages (hero tokens, pill merge, wings) and the gem-workshop
// event. Each is one slot that its subsystem fills from its builders file when it is built; until then a slot
// logs its name once and does nothing, so the item screens' doors into those screens stay harmless. The slots
// are one part of the run (`run().part<ItemsSeams>()`).
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/scene/node.h"
#include "ui/frame/frame_seams.h"

// The strengthen popup's mode for a plain strengthen.
inline constexpr int EQUIP_STRENGTHEN = 1;
// Kinds of the artifact picker: feed material, transfer target.
inline constexpr int MASTER_FILTER_FEED = 1;
inline constexpr int MASTER_FILTER_INHERIT = 2;

struct ItemsSeams {
  // ---- the equipment workshop
  FrameSeam<void(const nlohmann::json& record, int mode)> EquipStrengthenEnter{"EquipStrengthen:EquipStrengthenEnter"};
  // A new refine popup for the record; its root goes onto the popup layer.
  FrameSeam<std::unique_ptr<engine::Node>(const nlohmann::json& record)> createRefineLayer{"RefineLayer:create"};
  FrameSeam<void(const nlohmann::json& record)> EquipStoneSetEnter{"EquipStoneSet:EquipStoneSetEnter"};
  FrameSeam<void(int pore)> EquipOpenStoneClick{"EquipStoneSet:EquipOpenStoneClick"};
  FrameSeam<void(const nlohmann::json& gemStack)> EquipStoneClick{"EquipStoneSet:EquipStoneClick"};
  FrameSeam<void(const nlohmann::json& gemStack)> StoneUpGradeLayerEnter{"StoneUpGradeLayer:StoneUpGradeLayerEnter"};
  FrameSeam<void()> EquipMeltFilterLayerEnter{"EquipMeltFilterLayer:EquipMeltFilterLayerEnter"};
  FrameSeam<void(const nlohmann::json& record)> EquipMeltLayerRemoveItem{"EquipMeltLayer:EquipMeltLayerRemoveItem"};
  FrameSeam<void(const nlohmann::json& record)> MasterEquipEatLayerEnter{"MasterEquipEatLayer:MasterEquipEatLayerEnter"};
  FrameSeam<void(const nlohmann::json& record)> MasterEquipEatLayerRemoveItem{
      "MasterEquipEatLayer:MasterEquipEatLayerRemoveItem"};
  FrameSeam<void(const nlohmann::json& record)> MasterEquipInheritLayerEnter{
      "MasterEquipInheritLayer:MasterEquipInheritLayerEnter"};
  FrameSeam<void(const nlohmann::json& mainRecord, int kind)> MasterEquipFilterChangeEnter{
      "MasterEquipFilterChange:MasterEquipFilterChangeEnter"};
  // The feed screen's main item and the transfer screen's source item (null while none).
  FrameSeam<nlohmann::json()> selectEquipMaster{"MasterEquipEatLayer.selectEquipMaster"};
  FrameSeam<nlohmann::json()> selectMasterEquipData{"MasterEquipInheritLayer.selectMasterEquipData"};

  // ---- companions, skills and wings
  // A new hero-token popup for the stack; its root goes onto the popup layer.
  FrameSeam<std::unique_ptr<engine::Node>(const nlohmann::json& stack)> createHeroTokenLayer{"HeroTokenLayer:create"};
  FrameSeam<void(double propId)> PillMergePopup{"PillMergePopup"};
  // A new wing screen; its root goes into the equipment tab's wing host.
  FrameSeam<std::unique_ptr<engine::Node>()> createWingLayer{"WingLayer:create"};
  // The wing screen's upgrade button, for the guide's hand (null while there is none).
  FrameSeam<engine::Node*(engine::Node& wingRoot)> wingUpgradeButton{"WingLayer.btUpdate"};

  // ---- activities and events
  FrameSeam<void(const nlohmann::json& gemStack)> onClickChoseJewel{"jewelayer:onClickChoseJewel"};
};
