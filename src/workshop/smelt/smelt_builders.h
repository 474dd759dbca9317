#pragma once
// The smelting group's part of the workshop's builders: the smith button's smelting popup, its melt picker and
// batch melt, the forge and the special forge, wired to the main frame's smith seam and the item screens' slot
// taps.
#include "core/run.h"
#include "workshop/forge/equip_forge_layer.h"
#include "workshop/forge/special_forge_layer.h"
#include "workshop/smelt/equip_batch_filter_layer.h"
#include "workshop/smelt/equip_melt_filter_layer.h"
#include "workshop/smelt/equip_melt_layer.h"

struct ItemsSeams;
struct FrameSeams;
class GameGuide;

// The smelting popups of one run (a part of it).
struct SmeltScreens {
  EquipMeltLayer melt;
  EquipMeltFilterLayer picker;
  EquipForgeLayer forge;
  SpecialForgeLayer special;
  // The batch melt popup last made (each press makes a new one).
  std::weak_ptr<EquipBatchFilterLayer> batch;
};

// Appends the smelting group's builder (after the workshop's and the items' builders).
void addSmeltBuilders(RunBuilders& builders);
// The smelting popup's guide hooks as a run fills them: each opening enters the forge guide, and every press of the
// melt button takes the guide's hand off it and ends the active guide. guide is asked at each call (null: none).
void wireSmeltGuide(SmeltDeps& deps, const EquipMeltLayer& melt, std::function<GameGuide*()> guide);
// Configures the popups with the deps and fills the smith seam and the melt slots' doors.
void wireSmelt(SmeltScreens& screens, const SmeltDeps& deps, FrameSeams& frame, ItemsSeams& items);
