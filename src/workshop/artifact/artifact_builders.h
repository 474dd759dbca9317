#pragma once
// The feed and transfer screens of one run and the doors of the item screens into them: the detail popup's
// devour and inherit buttons, a tap on a filled feed slot, the empty feed slots' and the target slot's picker, and
// what the item icons' tap dispatch reads of the two screens.
#include "items/items_seams.h"
#include "workshop/artifact/master_equip_eat_layer.h"
#include "workshop/artifact/master_equip_filter_change.h"
#include "workshop/artifact/master_equip_inherit_layer.h"
#include "workshop/common/workshop_common.h"

// The artifact screens of a run (a part of it).
struct ArtifactScreens {
  MasterEquipEatLayer eat;
  MasterEquipInheritLayer inherit;
  MasterEquipFilterChange picker;
};

// Configures the screens and fills the item screens' doors into them.
void wireArtifactScreens(ArtifactScreens& screens, const WorkshopDeps& deps, ItemsSeams& seams);
