#pragma once
// The feed and transfer screens of one run and the doors of the item screens into them: the detail popup's
// devour and inherit buttons, a tap on a filled feed slot, and what the picker reads of the two screens.
#include "items/items_seams.h"
#include "workshop/artifact/master_equip_eat_layer.h"
#include "workshop/artifact/master_equip_inherit_layer.h"
#include "workshop/common/workshop_common.h"

// The artifact screens of a run (a part of it).
struct ArtifactScreens {
  MasterEquipEatLayer eat;
  MasterEquipInheritLayer inherit;
};

// Configures the screens and fills the item screens' doors into them.
void wireArtifactScreens(ArtifactScreens& screens, const WorkshopDeps& deps, ItemsSeams& seams);
